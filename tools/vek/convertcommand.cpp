// `vek convert IN OUT`: effect, mesh, image and option files to their JSON source and back.
#include "tools/vek/convertcommand.h"

#include "tools/vek/effectjson.h"
#include "tools/vek/jsonerror.h"

namespace vektool {

// Runs the convert subcommand and holds its help text. The arguments are checked before a file is
// touched; then a source is parsed and written as a chunk file, or a chunk file is read and
// written as a source, by the functions of effectjson.h. A jsonerror from either way becomes one
// message on err and exit status 1.
std::string convertusage() {
    return "usage: vek convert IN OUT\n"
           "\n"
           "Turns the JSON source IN.json into an effect (.vek), mesh (.vko), image (.vki) or\n"
           "option defaults (.opt) file OUT, whose extension must be the one of the source's\n"
           "format; or turns such a file IN into its source OUT.json. OUT is replaced only\n"
           "once it is written whole.\n"
           "\n"
           "Exit status: 0 done, 1 a file could not be read, converted or written, 2 bad\n"
           "arguments.\n";
}

int convertcommand(std::vector<std::string> const& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << convertusage();
        return 0;
    }
    if (args.size() != 2) {
        err << convertusage();
        return 2;
    }
    std::string const& in = args[0];
    std::string const& output = args[1];
    // Equal answers mean that both names end in .json or that neither does, so there is no
    // direction to take: a.vek with b.vek is refused just like a.json with b.json.
    if (issourcefile(in) == issourcefile(output)) {
        err << "vek: convert turns a .json source into its file or a file into its .json "
               "source: one of IN and OUT must end in .json\n";
        return 2;
    }
    try {
        if (issourcefile(in)) {
            writechunkfile(readsourcefile(in), in, output);
        } else {
            writesourcefile(readchunkfile(in), output);
        }
    } catch (jsonerror const& e) {
        err << "vek: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace vektool
