// Files written whole or not at all.
#include "tools/vek/wholefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace vektool {

namespace {

namespace fs = std::filesystem;

// A name in the target's folder that no other writer picks: ".NAME.partial-NUMBER".
fs::path scratchname(fs::path const& target) {
    std::random_device random;
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "." + a string.
    std::string name(1, '.');
    name += target.filename().string();
    name += ".partial-";
    name += std::to_string(random());
    return target.parent_path() / name;
}

std::string reason(int error) {
    return error == 0 ? "the write failed" : std::strerror(error);
}

bool writescratch(fs::path const& scratch, std::string_view bytes, std::string& problem) {
    errno = 0;
    std::FILE* f = std::fopen(scratch.string().c_str(), "wb");
    if (f == nullptr) {
        problem = reason(errno);
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    written = written && std::fflush(f) == 0;
    int const error = errno;
    written = std::fclose(f) == 0 && written;
    if (!written) {
        problem = reason(error != 0 ? error : errno);
    }
    return written;
}

} // namespace

bool writewholefile(std::string const& path, std::string_view bytes, std::string& problem) {
    fs::path const target(path);
    fs::path const scratch = scratchname(target);
    std::error_code error;
    if (!writescratch(scratch, bytes, problem)) {
        fs::remove(scratch, error);
        return false;
    }
    fs::rename(scratch, target, error);
    if (error) {
        problem = error.message();
        std::error_code ignored;
        fs::remove(scratch, ignored);
        return false;
    }
    return true;
}

} // namespace vektool
