// The picture loader fixture module: what it offers, the pictures it delivers and its lines.
#pragma once

#include <cstdint>

// Two media loaders (type 2), each working for the media element it modifies:
//   "Test Pictures"  file types "tst pic", desc "Numbered test pictures"
//   "Test Anims"     file types "anm tga", desc "Numbered test animations"
// beginsequence: when the modify target is a media element whose file exists (its contents
//   are not read), reports the clock rate 2500, scale 100, length 5000 (50 frames at 25 per
//   second, the position kept) through media::settime and returns true; otherwise records
//   the failure and returns false, and render delivers nothing.
// render: fills media::getimage() afresh with a picture of 8 x 4 pixels, type 18 (BGRA),
//   row order 2, row alignment 4, in a buffer the image owns: every pixel has blue = the
//   frame number (position / 100, 0 for a negative position) modulo 256, green = the column,
//   red = the row, alpha 255.
// endsequence: closes; render delivers nothing until the next beginsequence.
//
// Lines recorded in vektest::calllog (<tag> is "pictures" or "anims", <name> the element's
// name in decimal):
//   "loader load" / "loader unload"
//   "<tag> <name> create" / "<tag> <name> destroy"
//   "<tag> <name> beginsequence <file>", "<tag> <name> beginsequence nomedia",
//   "<tag> <name> beginsequence missing <file>"
//   "<tag> <name> render <position>" (only when a picture is delivered)
//   "<tag> <name> endsequence"
namespace vektest::loader {

inline constexpr char const picturesname[] = "Test Pictures";
inline constexpr char const picturestypes[] = "tst pic";
inline constexpr char const animsname[] = "Test Anims";
inline constexpr char const animstypes[] = "anm tga";
inline constexpr std::int32_t rate = 2500;
inline constexpr std::int32_t scale = 100;
inline constexpr std::int32_t length = 5000;
inline constexpr std::uint32_t width = 8;
inline constexpr std::uint32_t height = 4;
inline constexpr std::uint8_t pixeltype = 18;

// The pixel at column x, row y of the picture delivered for a position.
inline void expectedpixel(long position, unsigned x, unsigned y, std::uint8_t out[4]) {
    long const frame = position < 0 ? 0 : position / scale;
    out[0] = std::uint8_t(frame % 256);
    out[1] = std::uint8_t(x);
    out[2] = std::uint8_t(y);
    out[3] = 255;
}

} // namespace vektest::loader
