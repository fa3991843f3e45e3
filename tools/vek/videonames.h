// The names by which the command tells video files and codecs, in every build.
#pragma once

#include <string>

namespace vektool {

// The extension of path, from its last dot, in lower case; empty when it has none.
std::string lowerextension(std::string const& path);
// Whether path names a video file: the extension .mp4 .mkv .mov .webm or .avi, in any case.
bool isvideoname(std::string const& path);
// Whether --codec accepts the name: h264 hevc vp9 prores ffv1 png.
bool isvideocodec(std::string const& name);

} // namespace vektool
