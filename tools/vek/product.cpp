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

} // namespace

std::string findproduct(std::string& looked) {
    if (char const* named = std::getenv("VEK_PRODUCT"); named != nullptr && *named != '\0') {
        looked = std::string(named) + " (named by VEK_PRODUCT)";
        return isfolder(named) ? named : "";
    }
    looked = std::string(VEK_BUILD_PRODUCT) + " and " + VEK_INSTALLED_PRODUCT;
    for (char const* candidate : {VEK_BUILD_PRODUCT, VEK_INSTALLED_PRODUCT}) {
        if (isfolder(candidate)) {
            return candidate;
        }
    }
    return "";
}

bool openproduct(std::string& product, std::string& problem) {
    std::string looked;
    product = findproduct(looked);
    if (product.empty()) {
        problem =
            "no product folder (looked in " + looked + "); build the project or set VEK_PRODUCT";
        return false;
    }
    if (!registerproduct(product)) {
        problem = "the product folder '" + product + "' cannot be named in the library's path form";
        return false;
    }
    return true;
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

} // namespace vektool
