// The product folder of the vek command and the standard form of the paths people give it.
#include "tools/vek/product.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "vek/util/filesys.h"
#include "vek/util/nativepath.h"

namespace vektool {

namespace {

bool isfolder(std::string const& native) {
    std::error_code error;
    return !native.empty() && std::filesystem::is_directory(native, error);
}

// The product folder of an installed tree, found from where the running program lies (so that
// the tree works wherever it is installed or moved); empty where the program cannot be found.
std::string besideprogram() {
    std::error_code error;
    std::filesystem::path const program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "";
    }
    return (program.parent_path() / VEK_PRODUCT_BESIDE).lexically_normal().string();
}

} // namespace

std::string findproduct(std::string& looked) {
    if (char const* named = std::getenv("VEK_PRODUCT"); named != nullptr && *named != '\0') {
        looked = std::string(named) + " (named by VEK_PRODUCT)";
        return isfolder(named) ? named : "";
    }
    std::string const beside = besideprogram();
    looked =
        (beside.empty() ? "" : beside + ", ") + VEK_BUILD_PRODUCT + " and " + VEK_INSTALLED_PRODUCT;
    for (std::string const& candidate :
         {beside, std::string(VEK_BUILD_PRODUCT), std::string(VEK_INSTALLED_PRODUCT)}) {
        if (isfolder(candidate)) {
            return candidate;
        }
    }
    return "";
}

std::string useproduct(std::string& problem) {
    std::string looked;
    std::string product = findproduct(looked);
    if (product.empty()) {
        problem =
            "no product folder (looked in " + looked + "); build the project or set VEK_PRODUCT";
        return "";
    }
    if (!registerproduct(product)) {
        problem = "the product folder '" + product + "' cannot be named in the library's path form";
        return "";
    }
    return product;
}

bool registerproduct(std::string const& native) {
    std::string folder = native;
    if (folder.back() != '/') {
        folder += '/';
    }
    vekutil::text const standard = standardform(folder);
    if (standard.length() == 0) {
        return false;
    }
    return vekutil::filesys::addpath("prodpath", standard);
}

vekutil::text standardform(std::string const& native) {
    std::string const system = vekutil::systemform(native);
    if (system.empty()) {
        return vekutil::text();
    }
    return vekutil::filesys::tostandard(system.c_str());
}

std::string userform(vekutil::text const& standard) {
    std::string native;
    if (!vekutil::nativepath(vekutil::filesys::tosystem(standard).cstring(), native)) {
        return standard.cstring();
    }
    return native;
}

} // namespace vektool
