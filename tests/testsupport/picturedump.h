// Test helper: writes a picture as a PPM file, so a failed pixel check can be looked at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vektest {

// Writes width x height pixels, each given by rgbat(x, y) as 0x00bbggrr, to
// <temporary folder>/vek-pictures/<name>.ppm and returns the file's path (empty on failure).
std::filesystem::path dumpppm(std::string const& name, long width, long height,
                              std::function<std::uint32_t(long, long)> const& rgbat);

} // namespace vektest
