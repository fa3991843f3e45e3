// The fuzz targets' sandbox folder and its drive mappings.
#include "fuzz/support/fuzzfiles.h"

#include "vek/util/filesys.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

namespace vekfuzz {

// Gives the process one private folder, made on the first call and deleted when static objects are
// destroyed at exit. The constructor points the drive and registry variables at it before it
// registers the product path; write() and remove() then work on paths relative to it.
sandbox& sandbox::get() {
    static sandbox instance;
    return instance;
}

sandbox::sandbox() {
    std::random_device random;
    std::filesystem::path const base = std::filesystem::temp_directory_path();
    // create_directory() returns false for a folder that already exists, so new names are drawn
    // until one is unused.
    do {
        root = base / ("vek-fuzz-" + std::to_string(random()) + std::to_string(random()));
    } while (!std::filesystem::create_directory(root));
    std::filesystem::create_directories(root / "product" / "orgs");
    std::filesystem::create_directories(root / "registry");
    ::setenv("VEK_DRIVE_X", root.c_str(), 1);
    ::setenv("VEK_DRIVE_Z", root.c_str(), 1);
    ::setenv("VEK_REGISTRY", (root / "registry").c_str(), 1);
    ::unsetenv("VEK_NETWORK_ROOT");
    vekutil::filesys::addpath("prodpath", "X:product:");
}

sandbox::~sandbox() {
    // With an error code the removal reports failure without throwing, which would end the process
    // from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string sandbox::write(std::string const& relative, std::uint8_t const* data,
                           std::size_t size) const {
    // The path must not start with "/", since an absolute right-hand side replaces the root.
    std::filesystem::path const target = root / relative;
    std::filesystem::create_directories(target.parent_path());
    // Truncating matters when a name is reused: a shorter input must not keep the tail of a longer
    // one.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(data), std::streamsize(size));
    // For example, "product/orgs/effects.org" becomes "X:product:orgs:effects.org".
    std::string name = "X:" + relative;
    for (char& c : name) {
        c = c == '/' ? ':' : c;
    }
    return name;
}

void sandbox::remove(std::string const& relative) const {
    std::error_code ignored;
    std::filesystem::remove_all(root / relative, ignored);
}

} // namespace vekfuzz
