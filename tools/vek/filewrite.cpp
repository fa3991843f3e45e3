// Files written under a temporary name and renamed when complete.
#include "tools/vek/filewrite.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vektool {

namespace {

namespace fs = std::filesystem;

std::string reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

std::string partialname(std::string const& path) {
    fs::path const place(path);
    return (place.parent_path() / ("." + place.filename().string() + ".partial")).string();
}

bool writewholefile(std::string const& path, void const* data, std::size_t size,
                    std::string& problem) {
    std::string const partial = partialname(path);
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        problem = reason(errno);
        return false;
    }
    int error = 0;
    if (std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0) {
        error = errno;
    }
    if (std::fclose(file) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        problem = reason(error);
        droppartial(path);
        return false;
    }
    return commitpartial(path, problem);
}

bool commitpartial(std::string const& path, std::string& problem) {
    std::error_code error;
    fs::rename(partialname(path), path, error);
    if (error) {
        problem = error.message();
        droppartial(path);
        return false;
    }
    return true;
}

bool samefile(std::string const& a, std::string const& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, error) && !error;
}

void droppartial(std::string const& path) {
    std::error_code ignored;
    fs::remove(partialname(path), ignored);
}

} // namespace vektool
