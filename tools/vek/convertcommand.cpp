// `vek convert IN OUT`: effect, mesh, image and option files to their JSON source and back.
#include "tools/vek/convertcommand.h"

#include "tools/vek/effectjson.h"
#include "tools/vek/jsonerror.h"

namespace vektool {

namespace {

bool issource(std::string const& path) {
    return path.size() >= 5 && (path.compare(path.size() - 5, 5, ".json") == 0 ||
                                path.compare(path.size() - 5, 5, ".JSON") == 0);
}

} // namespace

int convertcommand(std::vector<std::string> const& args, std::ostream&, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: vek convert IN OUT\n"
               "  IN.json to an effect (.vek), mesh (.vko), image (.vki) or option (.opt) "
               "file, or such a file to OUT.json\n";
        return 2;
    }
    std::string const& in = args[0];
    std::string const& out = args[1];
    if (issource(in) == issource(out)) {
        err << "vek: convert turns a .json source into its file or a file into its .json "
               "source: one of IN and OUT must end in .json\n";
        return 2;
    }
    try {
        if (issource(in)) {
            writechunkfile(readsourcefile(in), in, out);
        } else {
            writesourcefile(readchunkfile(in), out);
        }
    } catch (jsonerror const& e) {
        err << "vek: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace vektool
