// Test fixtures: the standard path form of a test folder.
#pragma once

#include <filesystem>
#include <string>

namespace vektest {

// The standard form of a native absolute path ("/tmp/a" is "Z:tmp:a", "C:\\tmp\\a" is
// "C:tmp:a"); folder adds the ":".
inline std::string standardpath(std::filesystem::path const& native, bool folder) {
    std::string out = native.has_root_name() ? native.root_name().string() : "Z:";
    bool first = true;
    for (auto const& part : native.relative_path()) {
        if (part.empty()) {
            continue;
        }
        if (!first) {
            out += ':';
        }
        out += part.string();
        first = false;
    }
    return folder ? out + ":" : out;
}

} // namespace vektest
