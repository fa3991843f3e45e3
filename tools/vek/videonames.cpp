// Video file and codec names.
#include "tools/vek/videonames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vektool {

// Tells files and codecs apart by spelling alone, without opening anything; isvideoname relies on
// lowerextension, so "CLIP.MP4" gives ".mp4" and matches.
std::string lowerextension(std::string const& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // std::tolower is undefined for negative values, which a non-ASCII byte in a plain char can
    // be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

bool isvideoname(std::string const& path) {
    std::string const extension = lowerextension(path);
    for (char const* known : {".mp4", ".mkv", ".mov", ".webm", ".avi"}) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

bool isvideocodec(std::string const& name) {
    // Compared as typed: "H264" is refused.
    for (char const* known : {"h264", "hevc", "vp9", "prores", "ffv1", "png"}) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

} // namespace vektool
