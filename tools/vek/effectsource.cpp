// The effect that an EFFECT argument names.
#include "tools/vek/effectsource.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "tools/vek/chunkscan.h"
#include "tools/vek/effectjson.h"
#include "tools/vek/jsonerror.h"
#include "tools/vek/jsonvalue.h"
#include "tools/vek/product.h"
#include "tools/vek/renderhost.h"
#include "vek/render/effectorg.h"

namespace vektool {

namespace {

namespace fs = std::filesystem;

// Turns an effect argument into a loaded vek::effect, with loadeffect as the entry point. A JSON
// source is written out as a chunk file in the scratch folder and read back from there. Anything
// else goes to locateeffect, which settles on a file on disk or an installed effect, and then to
// readwhole, which scans the file's chunks before the library reads it. Both routes end in the
// same test for a name, and a false return comes with its message in problem.
constexpr std::uint32_t effectmagic = 0x454B4556; // "VEKE"

std::string inquotes(std::string const& s) {
    return "'" + s + "'";
}

std::string installedeffects(vek::effectorg& effects) {
    std::string names;
    for (unsigned long g = 0; g < effects.getgroupcount(); ++g) {
        vekutil::text const& group = effects.getgroupname(g);
        for (unsigned long i = 0; i < effects.getitemcount(group); ++i) {
            names +=
                (names.empty() ? "" : ", ") + quotedtext(effects.getitemname(group, i).cstring());
        }
    }
    return names.empty() ? "none" : names;
}

// The effect file that the argument names, in standard form: a file on disk, else an
// installed effect of that name.
bool locateeffect(renderhost& host, std::string const& argument, effectorigin& origin,
                  std::string& problem) {
    std::error_code error;
    // The error_code overloads return false on a failed lookup instead of throwing, so such an
    // argument goes on to the name tests below.
    if (fs::exists(argument, error)) {
        if (fs::is_directory(argument, error)) {
            problem = "the effect " + inquotes(argument) + " is a folder, not an effect file";
            return false;
        }
        origin.file = standardform(argument);
        origin.shown = argument;
        // Written before the outcome is known, so problem can hold text after a true return; it
        // has meaning only after false.
        problem =
            "the effect file " + inquotes(argument) + " cannot be named in the library's path form";
        return origin.file.length() != 0;
    }
    // An argument that looks like a path is reported as a missing file and not looked up in the
    // catalogue: "fx/glow" and "glow.vek" stop here, a bare "glow" goes on.
    if (argument.find('/') != std::string::npos || fs::path(argument).extension() == ".vek" ||
        issourcefile(argument)) {
        problem = "no effect file " + inquotes(argument);
        return false;
    }
    origin.file = host.geteffectorg()->getfilename(argument.c_str());
    if (origin.file.length() == 0) {
        problem = "no effect file or installed effect named " + inquotes(argument) +
                  " (installed effects: " + installedeffects(*host.geteffectorg()) + ")";
        return false;
    }
    origin.shown = userform(origin.file);
    return true;
}

// A file in the system's scratch folder that is removed when this goes.
class scratchfile {
  public:
    scratchfile() {
        std::error_code error;
        std::random_device random;
        path_ = fs::temp_directory_path(error) / ("vek-source-" + std::to_string(random()) + "-" +
                                                  std::to_string(random()) + ".vek");
    }
    // Removal uses the error_code overload because a destructor must not throw; a file that was
    // never written is no error either.
    ~scratchfile() {
        std::error_code error;
        fs::remove(path_, error);
    }
    // A copy would share the path, and the first of the two to go would delete the other's file.
    scratchfile(scratchfile const&) = delete;
    scratchfile& operator=(scratchfile const&) = delete;
    fs::path const& path() const { return path_; }

  private:
    fs::path path_;
};

bool readwhole(vek::effect& effect, vekutil::text const& file, std::string const& shown,
               std::string& problem) {
    std::string scan;
    if (!scanchunkfile(userform(file), effectmagic, "an effect", scan)) {
        problem = "the effect file " + inquotes(shown) + ": " + scan;
        return false;
    }
    if (!effect.read(file)) {
        problem = "the effect file " + inquotes(shown) + " is damaged or is no effect file";
        return false;
    }
    return true;
}

bool readsource(vek::effect& effect, std::string const& argument, std::string& problem) {
    // Declared outside the try block so that the file lasts until effect.read is done; each return
    // then removes it.
    scratchfile scratch;
    try {
        writechunkfile(readsourcefile(argument), argument, scratch.path().string());
    } catch (jsonerror const& e) {
        problem = e.what();
        return false;
    }
    vekutil::text const file = standardform(scratch.path().string());
    if (file.length() == 0 || !effect.read(file)) {
        problem = "the effect source " + inquotes(argument) + " does not give an effect";
        return false;
    }
    return true;
}

} // namespace

bool loadeffect(renderhost& host, std::string const& argument, vek::effect& effect,
                effectorigin& origin, std::string& problem) {
    std::error_code error;
    // A source that is missing or is a folder fails this test and gets its message from
    // locateeffect.
    if (issourcefile(argument) && fs::is_regular_file(argument, error)) {
        origin = {vekutil::text(), argument};
        if (!readsource(effect, argument, problem)) {
            return false;
        }
    } else if (!locateeffect(host, argument, origin, problem) ||
               !readwhole(effect, origin.file, origin.shown, problem)) {
        return false;
    }
    if (effect.getname().length() == 0) {
        problem =
            "the effect " + inquotes(origin.shown) + " holds no effect (its header has no name)";
        return false;
    }
    return true;
}

} // namespace vektool
