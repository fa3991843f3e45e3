// `vek check EFFECT`: the faults that would make an effect render wrongly.
#include "tools/vek/checkcommand.h"

#include <cstdio>

#include "tools/vek/effectcheck.h"
#include "tools/vek/effectsource.h"
#include "tools/vek/product.h"
#include "tools/vek/renderhost.h"
#include "vek/render/render.h"

namespace vektool {

std::string checkusage() {
    return "usage: vek check EFFECT\n"
           "\n"
           "Lists what would make the effect render wrongly, element by element: errors (a\n"
           "missing or damaged mesh file, a camera that cannot project, keys that are not\n"
           "numbers or of an unknown type, a missing media file), which stop \"vek render\",\n"
           "and warnings (an envelope that drives nothing), which it prints and goes past.\n"
           "\n"
           "  EFFECT  an effect file (.vek), its JSON source (.json) or the name of an\n"
           "          installed effect\n"
           "\n"
           "Exit status: 0 no errors, 1 errors found or the effect cannot be read, 2 bad\n"
           "arguments.\n";
}

// Runs in stages, each of which ends the command when it fails. The findings and their totals go
// to stdout, and whatever keeps the check from running goes to stderr.
int checkcommand(std::vector<std::string> const& args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(checkusage().c_str(), stdout);
        return 0;
    }
    // A lone "-" is taken as an effect name, because only longer words that start with a dash
    // count as options.
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) {
        // The argument count is tested first, so args[0] is read only when there is exactly one.
        std::string const problem = args.empty()      ? "no effect given"
                                    : args.size() > 1 ? "more than one effect given"
                                                      : "unknown option '" + args[0] + "'";
        std::fprintf(stderr, "vek check: %s\n%s", problem.c_str(), checkusage().c_str());
        return 2;
    }
    std::string problem;
    // An empty result is the failure signal, and problem then holds the text to print.
    if (useproduct(problem).empty()) {
        std::fprintf(stderr, "vek: %s\n", problem.c_str());
        return 1;
    }
    renderhost host;
    effectorigin origin;
    // This refers to the effect inside the host's render, so host must stay in scope for as long
    // as effect is used.
    vek::effect& effect = *host.getrender()->geteffect();
    if (!loadeffect(host, args[0], effect, origin, problem)) {
        std::fprintf(stderr, "vek: %s\n", problem.c_str());
        return 1;
    }
    std::vector<effectproblem> const problems = checkeffect(effect);
    unsigned long errors = 0;
    for (effectproblem const& p : problems) {
        std::printf("%s\n", problemline(p).c_str());
        errors += p.error ? 1 : 0;
    }
    // What is not an error is a warning: 11 problems with 9 errors leave 2.
    unsigned long const warnings = problems.size() - errors;
    std::printf("%s: %lu error%s, %lu warning%s\n", origin.shown.c_str(), errors,
                errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
    // Warnings alone still give status 0, so scripts can rely on the status to tell whether errors
    // were found.
    return errors == 0 ? 0 : 1;
}

} // namespace vektool
