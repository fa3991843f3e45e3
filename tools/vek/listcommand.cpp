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

std::string display(vekutil::text const& t) {
    return displaytext(std::string(t.cstring(), t.length()));
}

void listgroup(vek::effectorg& org, vekutil::text const& group, vek::effect& scratch) {
    std::printf("%s\n", display(group).c_str());
    for (unsigned long i = 0; i < org.getitemcount(group); ++i) {
        vekutil::text const& item = org.getitemname(group, i);
        // A fresh header for each file: one without a header must not show the last one's.
        scratch.setname("");
        scratch.setdesc("");
        scratch.readheader(org.getfilename(item));
        std::printf("  %-16s %s\n", display(item).c_str(), display(scratch.getname()).c_str());
        if (scratch.getdesc().length() != 0) {
            std::printf("  %-16s %s\n", "", display(scratch.getdesc()).c_str());
        }
    }
}

} // namespace

std::string displaytext(std::string const& bytes) {
    std::string const utf8 = textvalue(bytes).get<std::string>();
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char const c = static_cast<unsigned char>(utf8[i]);
        // C1 controls are U+0080 to U+009F: C2 80 to C2 9F in UTF-8.
        bool const c1 = c == 0xC2 && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            unsigned const code = c1 ? static_cast<unsigned char>(utf8[++i]) : c;
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            out += escaped;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

int listcommand(std::vector<std::string> const& args) {
    for (std::string const& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        std::fprintf(stderr, "vek list: unknown argument '%s'\n%s", arg.c_str(), usage);
        return 2;
    }
    std::string looked;
    std::string const product = findproduct(looked);
    if (product.empty()) {
        std::fprintf(stderr,
                     "vek: no product folder (looked in %s); build the project or set "
                     "VEK_PRODUCT\n",
                     looked.c_str());
        return 1;
    }
    if (!registerproduct(product)) {
        std::fprintf(stderr,
                     "vek: the product folder '%s' cannot be named in the library's path "
                     "form\n",
                     product.c_str());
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
