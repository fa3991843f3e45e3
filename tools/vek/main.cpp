// The vek command: renders transitions between clips and inspects and converts effect files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vek/checkcommand.h"
#include "tools/vek/convertcommand.h"
#include "tools/vek/democommand.h"
#include "tools/vek/infocommand.h"
#include "tools/vek/joincommand.h"
#include "tools/vek/listcommand.h"
#include "tools/vek/panelcommand.h"
#include "tools/vek/rendercommand.h"

namespace {

using commandfunc = int (*)(std::vector<std::string> const& args);

// One row of the dispatch table. run is a plain function pointer, so a lambda given for it must
// capture nothing.
struct command {
    char const* name;
    commandfunc run;
    char const* summary;
};

// Every command of the program, in the order the help lists them. A command takes the
// arguments after its name and returns the exit status. "vek" alone runs the first one
// without arguments.
command const commands[] = {
    {"render", vektool::rendercommand,
     "render a transition between two clips into a video or PNG frames"},
    {"join", vektool::joincommand,
     "join two video clips with a transition over their overlap, sound crossfaded"},
    {"list", vektool::listcommand, "list the installed effects by group, with their descriptions"},
    {"check", vektool::checkcommand,
     "list what would make an effect render wrongly: errors and warnings by element"},
    {"info", [](std::vector<std::string> const& args) { return vektool::infocommand(args); },
     "print what an effect, mesh or image file holds"},
    {"convert", [](std::vector<std::string> const& args) { return vektool::convertcommand(args); },
     "convert an effect, mesh or image file to its JSON source and back"},
    {"demo", vektool::democommand, "show how an envelope of keys is evaluated"},
    {"panel", vektool::panelcommand, "show a plug-in's settings panel, or write its picture"},
};

// The caller picks the stream: stdout when help was asked for, stderr after an unknown command.
// The command lines come from the table, so a new entry shows up here by itself.
void usage(std::FILE* to) {
    std::fputs("usage: vek [COMMAND [ARGUMENTS]]\n"
               "\n"
               "With no command, vek renders the default transition between two built-in test\n"
               "pictures into the folder out (the same as \"vek render\").\n"
               "\n"
               "Commands:\n",
               to);
    for (command const& c : commands) {
        std::fprintf(to, "  %-8s %s\n", c.name, c.summary);
    }
    std::fputs("\n\"vek COMMAND --help\" tells more about a command; \"vek --version\" gives the\n"
               "version.\n",
               to);
}

} // namespace

int main(int argc, char** argv) {
    // Runs the first table entry with no arguments. The help text promises that this is "vek
    // render", so render has to stay first.
    if (argc < 2) {
        return commands[0].run({});
    }
    std::string const name = argv[1];
    // The program's own options are matched before the table, so a command named "help" could
    // never be reached.
    if (name == "--version" || name == "-V") {
        std::printf("vek %s\n", VEK_VERSION);
        return 0;
    }
    if (name == "--help" || name == "-h" || name == "help") {
        usage(stdout);
        return 0;
    }
    for (command const& c : commands) {
        if (name == c.name) {
            // argc is at least 2 here, so the range is valid and is empty when only the command
            // name was given. The command's result becomes the exit status.
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    // Nothing matched, and names must match in full: "rend" ends here too. Status 2 is also what
    // "vek list" returns for bad arguments.
    std::fprintf(stderr, "vek: unknown command '%s'\n", name.c_str());
    usage(stderr);
    return 2;
}
