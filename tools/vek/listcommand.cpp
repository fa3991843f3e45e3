// `vek list`: the product's effect catalogue, read through the library.
#include "tools/vek/listcommand.h"

#include <cstdio>

#include "tools/vek/jsonvalue.h"
#include "tools/vek/product.h"
#include "vek/render/effectorg.h"
#include "vek/scene/effect.h"

namespace vektool {

namespace {

char const usage[] = "usage: vek list\n"
                     "\n"
                     "Lists the installed effects by group: for each effect the name that\n"
                     "\"vek render\" takes, its title and its description.\n"
                     "\n"
                     "Exit status: 0 done, 1 no product folder, 2 bad arguments.\n";

std::string bytesof(vekutil::text const& t) {
    return std::string(t.cstring(), t.length());
}

// A group or item name as it stands when it is plain, quoted and escaped when it is not.
std::string name(vekutil::text const& t) {
    std::string const plain = bytesof(t);
    std::string const quoted = quotedtext(plain);
    return quoted == "\"" + plain + "\"" ? plain : quoted;
}

void listgroup(vek::effectorg& org, vekutil::text const& group, vek::effect& scratch) {
    std::printf("%s\n", name(group).c_str());
    for (unsigned long i = 0; i < org.getitemcount(group); ++i) {
        vekutil::text const& item = org.getitemname(group, i);
        // A fresh header for each file: one without a header must not show the last one's.
        scratch.setname("");
        scratch.setdesc("");
        scratch.readheader(org.getfilename(item));
        std::printf("  %-16s %s\n", name(item).c_str(),
                    quotedtext(bytesof(scratch.getname())).c_str());
        if (scratch.getdesc().length() != 0) {
            std::printf("  %-16s %s\n", "", quotedtext(bytesof(scratch.getdesc())).c_str());
        }
    }
}

} // namespace

int listcommand(std::vector<std::string> const& args) {
    for (std::string const& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        std::fprintf(stderr, "vek list: unknown argument '%s'\n%s", arg.c_str(), usage);
        return 2;
    }
    std::string problem;
    std::string const product = useproduct(problem);
    if (product.empty()) {
        std::fprintf(stderr, "vek: %s\n", problem.c_str());
        return 1;
    }
    vek::effectorg org;
    vek::effect scratch;
    for (unsigned long g = 0; g < org.getgroupcount(); ++g) {
        listgroup(org, org.getgroupname(g), scratch);
    }
    if (org.getgroupcount() == 0) {
        std::printf("no effects are installed in %s/effects\n", product.c_str());
    }
    return 0;
}

} // namespace vektool
