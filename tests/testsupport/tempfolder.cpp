// Test fixtures: temporary folders and scoped environment variables.
#include "tests/testsupport/tempfolder.h"

#include "tests/testsupport/configstores.h"
#include "tests/testsupport/environment.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <system_error>

namespace vektest {

// Makes a randomly named folder for a test and deletes it afterwards, reads and writes files below
// it, and changes an environment variable for the lifetime of an object. The folder's methods all
// work from root, which the constructor settles.
tempfolder::tempfolder() {
    std::random_device seed;
    std::mt19937_64 generator(seed());
    auto const base = std::filesystem::temp_directory_path();
    for (;;) {
        std::ostringstream name;
        name << "vektest-" << std::hex << generator();
        root = base / name.str();
        // False means that the folder already exists, so another name is drawn; other errors
        // throw.
        if (std::filesystem::create_directory(root)) {
            return;
        }
    }
}

tempfolder::~tempfolder() {
    std::error_code ignored;
    // Gives the owner's rights on the folder back first, as remove_all could not empty it without
    // them. Errors are ignored here and in the removal.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root, ignored);
    removeconfigstores(root);
}

std::filesystem::path tempfolder::writefile(std::string const& relative,
                                            std::string const& bytes) const {
    auto const target = root / relative;
    // Makes the folders in between, so "a/b.txt" works in a fresh folder.
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return target;
}

std::string tempfolder::readfile(std::string const& relative) const {
    std::ifstream in(root / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void linkfile(std::filesystem::path const& from, std::filesystem::path const& to) {
    std::error_code failed;
    std::filesystem::create_symlink(from, to, failed);
    // Where no link can be made the file is copied instead, and a failure of the copy throws.
    if (failed) {
        std::filesystem::copy_file(from, to);
    }
}

scopedenv::scopedenv(char const* variable, std::string const& value) : name(variable) {
    // A variable that was not set leaves previous without a value, so the destructor removes it
    // rather than setting it to an empty string.
    if (char const* old = std::getenv(variable)) {
        previous = old;
    }
    setvariable(variable, value.c_str());
}

scopedenv::~scopedenv() {
    if (previous) {
        setvariable(name.c_str(), previous->c_str());
    } else {
        unsetvariable(name.c_str());
    }
}

} // namespace vektest
