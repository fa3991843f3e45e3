// `vek frei0r`: the modules vek_<item>.so, copies of the product's frei0r/transition.so, and
// their Kdenlive descriptions.
#include "tools/vek/frei0rcommand.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "plugins/frei0r/modulename.h"
#include "tools/vek/kdenlivedescription.h"
#include "tools/vek/product.h"
#include "vek/render/effectorg.h"
#include "vek/scene/effect.h"

namespace vektool {

namespace {

namespace fs = std::filesystem;

// Makes a copy of the product's frei0r/transition.so and an XML description for each installed
// effect whose header can be read. The arguments become a job, and the folders it leaves empty are
// filled in once the product folder is known. Then run walks the effect groups, derives a module
// name from each item, and writes the module before its description. Both kinds of file are
// written under a temporary name and renamed into place. A failed write ends the run with status
// 1, while a name clash or an unreadable header just skips that effect.
struct frei0rjob {
    std::string modules;  // empty: the folder beside the product folder
    std::string kdenlive; // likewise
    bool quiet = false;
    bool help = false;
};

// Returns exit status 1, so that run can report and leave in one statement.
int fail(std::string const& message) {
    std::fprintf(stderr, "vek frei0r: %s\n", message.c_str());
    return 1;
}

// Compares what the paths lead to, not their spelling, so a symbolic link or a trailing slash
// still matches. An error, such as a folder that does not exist, counts as different.
bool samefolder(std::string const& a, std::string const& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// The folders for the modules and the descriptions that go with the product folder: the build
// tree's own beside its product, else those the installed layout puts beside it.
void defaultfolders(std::string const& product, frei0rjob& job) {
    bool const built = samefolder(product, VEK_BUILD_PRODUCT);
    fs::path const folder(product);
    // Each folder is filled in by itself, so giving just --modules leaves the Kdenlive folder at
    // its default.
    if (job.modules.empty()) {
        // The path is tidied as text without touching the disk, so the folder need not exist yet:
        // /usr/lib/vek joined with ../frei0r-1 would become /usr/lib/frei0r-1.
        job.modules = built ? VEK_BUILD_FREI0R
                            : (folder / VEK_FREI0R_BESIDE_PRODUCT).lexically_normal().string();
    }
    if (job.kdenlive.empty()) {
        job.kdenlive = built ? VEK_BUILD_KDENLIVE
                             : (folder / VEK_KDENLIVE_BESIDE_PRODUCT).lexically_normal().string();
    }
}

// Puts a file into place through a temporary file beside it, so that a module a host has
// loaded keeps its old file and no half-written file is ever seen.
bool replacewith(fs::path const& target, fs::path const& temporary, std::error_code& error) {
    fs::rename(temporary, target, error);
    if (error) {
        // The rename's reason stays in error for the caller's message, because this removal does
        // not write to it.
        fs::remove(temporary);
        return false;
    }
    return true;
}

bool copymodule(fs::path const& from, fs::path const& to, std::error_code& error) {
    // For /m/vek_cube.so this is /m/.vek_cube.so.new. It lies in the target's own folder because a
    // rename cannot cross file systems.
    fs::path const temporary = to.parent_path() / ("." + to.filename().string() + ".new");
    // A temporary file left by an interrupted run is overwritten instead of stopping this one.
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
    // A failed copy is not renamed, so the target keeps its old contents.
    return !error && replacewith(to, temporary, error);
}

bool writetext(fs::path const& to, std::string const& text) {
    fs::path const temporary = to.parent_path() / ("." + to.filename().string() + ".new");
    {
        // The stream lives in an inner block so that it is closed before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing brings out a write error, such as a full disk, while the old target is still in
        // place. A stream that could not be opened fails here too.
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code error;
    return replacewith(to, temporary, error);
}

bool makefolder(std::string const& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // The outcome is judged by what now exists, so a folder that was already there passes and a
    // plain file of that name does not.
    return fs::is_directory(folder, error);
}

// Stops at the first bad argument with its reason in problem. A repeated option keeps its last
// folder, and --help does not end the parsing, so a bad argument after it is still an error.
bool parse(std::vector<std::string> const& args, frei0rjob& job, std::string& problem) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string const& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            job.help = true;
        } else if (arg == "--quiet") {
            job.quiet = true;
        } else if (arg == "--modules" || arg == "--kdenlive") {
            // The size is tested first to keep i + 1 in range. An empty folder is refused because
            // an empty string in the job means the default.
            if (i + 1 == args.size() || args[i + 1].empty()) {
                problem = "option " + arg + " needs a folder";
                return false;
            }
            (arg == "--modules" ? job.modules : job.kdenlive) = args[++i];
        } else {
            problem = "unexpected argument '" + arg + "'";
            return false;
        }
    }
    return true;
}

// The effect that holds a module name, kept so that a later clash can name it.
struct made {
    std::string item;
    std::string file;
};

// Takes the job by value because defaultfolders completes it here.
int run(frei0rjob job) {
    std::string problem;
    std::string const product = useproduct(problem);
    if (product.empty()) {
        return fail(problem);
    }
    fs::path const module = fs::path(product) / "frei0r" / "transition.so";
    std::error_code error;
    // Tested before any folder is made, so an incomplete product leaves no empty folders behind.
    if (!fs::is_regular_file(module, error)) {
        return fail("the product folder has no transition module " + module.string() +
                    " (is the product installed completely?)");
    }
    defaultfolders(product, job);
    if (!makefolder(job.modules)) {
        return fail("cannot make the module folder '" + job.modules + "'");
    }
    if (!makefolder(job.kdenlive)) {
        return fail("cannot make the Kdenlive folder '" + job.kdenlive + "'");
    }

    vek::effectorg effects;
    // Keyed by module name, both to find clashes and to give the summary a sorted list.
    std::map<std::string, made> names;
    for (unsigned long g = 0; g < effects.getgroupcount(); ++g) {
        vekutil::text const& group = effects.getgroupname(g);
        for (unsigned long i = 0; i < effects.getitemcount(group); ++i) {
            std::string const item = effects.getitemname(group, i).cstring();
            std::string const name = vekfrei0r::modulename(item);
            vekutil::text const file = effects.getfilename(item.c_str());
            // Different items can share a module name: by the rule in the usage text, "Cube Spin"
            // and "cube-spin" both become vek_cube_spin. The first one met keeps it, and the clash
            // does not change the exit status.
            if (auto const taken = names.find(name); taken != names.end()) {
                std::fprintf(stderr,
                             "vek frei0r: the effect \"%s\" has no module: \"%s\" already is %s\n",
                             item.c_str(), taken->second.item.c_str(), name.c_str());
                continue;
            }
            vek::effect header;
            // The name is not recorded for a skipped effect, so a later item may still take it.
            if (!header.readheader(file)) {
                continue;
            }
            fs::path const target = fs::path(job.modules) / (name + ".so");
            if (!copymodule(module, target, error)) {
                return fail("cannot write " + target.string() + ": " + error.message());
            }
            fs::path const xml = fs::path(job.kdenlive) / kdenlivefilename(name);
            if (!writetext(xml, kdenlivedescription(name, header.getname().cstring(),
                                                    header.getdesc().cstring()))) {
                return fail("cannot write " + xml.string());
            }
            // Recorded once both files are in place, so the summary counts complete pairs.
            names[name] = made{item, target.string()};
        }
    }
    if (!job.quiet) {
        std::string list;
        for (auto const& [name, m] : names) {
            list += (list.empty() ? "" : ", ") + name;
        }
        std::printf("vek: made %zu frei0r transition modules in %s (%s) and their Kdenlive "
                    "descriptions in %s\n",
                    names.size(), job.modules.c_str(), list.empty() ? "none" : list.c_str(),
                    job.kdenlive.c_str());
    }
    return 0;
}

} // namespace

std::string frei0rusage() {
    return "usage: vek frei0r [--modules DIR] [--kdenlive DIR] [--quiet]\n"
           "\n"
           "Makes a frei0r transition module for every installed effect, for video editors\n"
           "built on MLT (melt, Kdenlive, Shotcut) and for GStreamer: DIR/vek_<item>.so, the\n"
           "effect's name in lower case with other characters as _ (\"Cube\" is vek_cube.so,\n"
           "frei0r.vek_cube in MLT, frei0r-mixer-vek-cube in GStreamer), each a copy of the\n"
           "product's frei0r/transition.so that finds its effect from its own file name. Also\n"
           "writes Kdenlive's description of each transition, frei0r_vek_<item>.xml. Run it\n"
           "again after adding effects to the product folder.\n"
           "\n"
           "  --modules DIR   where the modules go; default the frei0r folder beside the\n"
           "                  product folder (lib/frei0r-1 beside lib/vek, build/<preset>/frei0r\n"
           "                  for the build tree's product)\n"
           "  --kdenlive DIR  where the descriptions go; default share/kdenlive/transitions\n"
           "                  of the same tree, build/<preset>/kdenlive for the build tree\n"
           "  --quiet         no summary\n"
           "\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.\n";
}

int frei0rcommand(std::vector<std::string> const& args) {
    frei0rjob job;
    std::string problem;
    // Bad arguments give status 2 with the usage on standard error; help that was asked for goes
    // to standard output with status 0.
    if (!parse(args, job, problem)) {
        std::fprintf(stderr, "vek frei0r: %s\n%s", problem.c_str(), frei0rusage().c_str());
        return 2;
    }
    if (job.help) {
        std::fputs(frei0rusage().c_str(), stdout);
        return 0;
    }
    return run(job);
}

} // namespace vektool
