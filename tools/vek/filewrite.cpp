// Files written under a temporary name and renamed when complete.
#include "tools/vek/filewrite.h"

#include <filesystem>
#include <system_error>

namespace vektool {

namespace fs = std::filesystem;

// Derives a sibling name for the unfinished file, then renames that file over the final path or
// removes it. Both steps recompute the name, so callers pass the same path throughout.
std::string partialname(std::string const& path) {
    fs::path const place(path);
    return (place.parent_path() / ("." + place.filename().string() + ".partial")).string();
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
    // A missing file counts as no match, since the error from equivalent also gives false.
    return !a.empty() && !b.empty() && fs::equivalent(a, b, error) && !error;
}

void droppartial(std::string const& path) {
    std::error_code ignored;
    fs::remove(partialname(path), ignored);
}

} // namespace vektool
