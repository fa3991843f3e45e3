// Test helper: writes a picture as a PPM file, so a failed pixel check can be looked at.
#include "tests/testsupport/picturedump.h"

#include <fstream>
#include <system_error>

namespace vektest {

// Writes a text header and then three bytes for each pixel, row by row from y = 0. A folder that
// cannot be made ends the call early with an empty path.
std::filesystem::path dumpppm(std::string const& name, long width, long height,
                              std::function<std::uint32_t(long, long)> const& rgbat) {
    std::error_code ec;
    std::filesystem::path const folder = std::filesystem::temp_directory_path(ec) / "vek-pictures";
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return {};
    }
    // Separators become underscores, so "a/b" gives a_b.ppm directly in the folder.
    std::string safe = name;
    for (char& ch : safe) {
        if (ch == '/' || ch == '\\') {
            ch = '_';
        }
    }
    std::filesystem::path const file = folder / (safe + ".ppm");
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            std::uint32_t const c = rgbat(x, y);
            // Red is the lowest byte: 0x00332211 is written as 11 22 33, in hexadecimal.
            out.put(static_cast<char>(c & 0xff));
            out.put(static_cast<char>((c >> 8) & 0xff));
            out.put(static_cast<char>((c >> 16) & 0xff));
        }
    }
    return out ? file : std::filesystem::path{};
}

} // namespace vektest
