// Seeds of the video-file target, as (file name, bytes) pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vekfuzz {

// Small clips written through FFmpeg's muxers and encoders, one per container and codec the
// video loader reads; a pair whose encoder is missing from the installed libraries is left out.
std::vector<std::pair<std::string, std::string>> videoseeds();

} // namespace vekfuzz
