// What a frei0r module file stands for.
#include "plugins/frei0r/moduleeffect.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "plugins/frei0r/modulename.h"
#include "vek/render/effectorg.h"
#include "vek/scene/effect.h"
#include "vek/util/filesys.h"
#include "vek/util/modulefile.h"
#include "vek/util/nativepath.h"

namespace vekfrei0r {

namespace fs = std::filesystem;

namespace {

// Works out which installed effect a module file stands for, from the file's own name and the
// product folder near it. findeffect locates that folder, registers it as "prodpath", looks for an
// effect whose modulename equals the file's stem, and reads its header. A failure at one of these
// steps ends the lookup with problem set and file empty. The registration is shared by the whole
// process, so it is checked before it is made; thiseffect keeps one result for the module.
bool isfolder(fs::path const& folder) {
    std::error_code error;
    return fs::is_directory(folder, error);
}

// The native product folder, empty when none is found; looked says where the search went.
fs::path findproduct(fs::path const& modulefolder, std::string& looked) {
    // A set VEK_PRODUCT settles the search even when it names no folder: nothing else is tried. An
    // empty value counts as unset.
    if (char const* named = std::getenv("VEK_PRODUCT"); named != nullptr && *named != '\0') {
        looked = std::string(named) + " (named by VEK_PRODUCT)";
        return isfolder(named) ? fs::path(named) : fs::path();
    }
    fs::path const installed = (modulefolder / VEK_FREI0R_INSTALLED_PRODUCT).lexically_normal();
    fs::path const built = (modulefolder / VEK_FREI0R_BUILD_PRODUCT).lexically_normal();
    looked = installed.string() + " and " + built.string();
    // The build tree has a folder named like the installed product: the library's.
    for (fs::path const& candidate : {installed, built}) {
        // Testing for "effects" inside the candidate, not just for the candidate, is what rejects
        // that library folder.
        if (isfolder(candidate / "effects")) {
            return candidate;
        }
    }
    return fs::path();
}

vekutil::text standardform(std::string const& native) {
    std::string const system = vekutil::systemform(native);
    return system.empty() ? vekutil::text() : vekutil::filesys::tostandard(system.c_str());
}

} // namespace

std::string nativeform(vekutil::text const& standard) {
    std::string native;
    // tosystem expands the standard form first; nativepath then says whether the result is a
    // native place.
    if (!vekutil::nativepath(vekutil::filesys::tosystem(standard).cstring(), native)) {
        return standard.cstring();
    }
    return native;
}

namespace {

// Registers the folder as "prodpath"; false with problem set when it cannot be named or when
// another product folder is registered in this process.
bool registerproduct(fs::path const& folder, std::string& problem) {
    std::string const native = folder.string() + "/";
    std::string const system = vekutil::systemform(native);
    if (system.empty()) {
        problem =
            "the product folder " + folder.string() + " cannot be named in the library's path form";
        return false;
    }
    // With no folder registered, the placeholder comes back unexpanded, so finding "{prodpath}" in
    // the result below means that the name is still free.
    std::string const current = vekutil::filesys::tosystem("{prodpath}:").cstring();
    // The comparison is of exact text, which is why native gets its closing slash before
    // conversion.
    if (current == system) {
        return true;
    }
    if (current.find("{prodpath}") == std::string::npos) {
        problem = "this process already uses the product folder " + current +
                  " for vek transitions; " + folder.string() + " cannot be used beside it";
        return false;
    }
    vekutil::filesys::addpath("prodpath", standardform(native));
    return true;
}

// The effect file of the installed effect whose module name is `name`: the first in the
// catalogue's order.
vekutil::text effectfile(std::string const& name) {
    vek::effectorg effects;
    for (unsigned long g = 0; g < effects.getgroupcount(); ++g) {
        vekutil::text const& group = effects.getgroupname(g);
        for (unsigned long i = 0; i < effects.getitemcount(group); ++i) {
            vekutil::text const& item = effects.getitemname(group, i);
            // modulename loses case and punctuation, so it cannot be undone; each item is
            // converted and compared instead. "Page Turn" and "page-turn" both give
            // "vek_page_turn", and the one listed first wins.
            if (modulename(item.cstring()) == name) {
                return effects.getfilename(item);
            }
        }
    }
    return vekutil::text();
}

} // namespace

moduleeffect findeffect(std::string const& modulepath) {
    moduleeffect found;
    // Made absolute so that a bare "vek_cube.so" still has a parent folder to search from; its
    // stem is "vek_cube".
    fs::path const path = fs::absolute(fs::path(modulepath));
    found.name = path.stem().string();
    std::string looked;
    fs::path const product = findproduct(path.parent_path(), looked);
    if (product.empty()) {
        found.problem = "no product folder (looked in " + looked + "); set VEK_PRODUCT";
    } else if (registerproduct(product, found.problem)) {
        found.file = effectfile(found.name);
        vek::effect header;
        if (found.file.length() == 0) {
            found.problem = "no installed effect in " + product.string() + "/effects is named " +
                            found.name + " (run vek frei0r to make the modules again)";
        } else if (!header.readheader(found.file)) {
            // The message needs the file's path, so it is built before file is emptied.
            found.problem =
                "the effect file " + nativeform(found.file) + " is damaged or is no effect file";
            found.file = vekutil::text();
        } else {
            found.explanation = header.getdesc().cstring();
        }
    }
    if (!found.problem.empty()) {
        found.explanation = "vek transition that cannot be used: " + found.problem;
    }
    return found;
}

moduleeffect const& thiseffect() {
    // The address of a static in this module lets modulefile tell which loaded file holds this
    // code.
    static char const marker = 0;
    static moduleeffect const found = findeffect(vekutil::modulefile(&marker));
    return found;
}

} // namespace vekfrei0r
