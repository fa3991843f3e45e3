// Video clips made for tests with the ffmpeg command: frames that carry their own number.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "vek/util/image.h"

namespace vekvideotest {

// A clip of frames whose number is written into their top rows as eight black-or-white
// blocks (the lowest bit at the left); the rest of each frame is mid grey.
struct clipspec {
    int width = 160;
    int height = 120;
    int frames = 30;
    std::string rate = "25";
    // Arguments between the raw input and the output file.
    std::vector<std::string> output = {"-c:v", "libx264", "-preset", "ultrafast", "-g",
                                       "10",   "-bf",     "2",       "-pix_fmt",  "yuv420p"};
};

// Runs ffmpeg with the arguments (quiet, overwriting); true when it succeeds.
bool runffmpeg(std::vector<std::string> const& arguments);

// Writes the numbered clip described by spec to path; false when ffmpeg fails.
bool makenumberedclip(std::filesystem::path const& path, clipspec const& spec = {});

// The number written into a BGRA picture (row 0 the top row) of a numbered clip's size, or -1
// when a block is neither black nor white.
int readnumber(vekutil::image const& picture);
int readnumber(unsigned char const* bgra, std::size_t stride, int width);

} // namespace vekvideotest
