// A clip named on the command line: a still picture or a video file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/video/videodecoder.h"
#include "vek/util/image.h"

namespace vektool {

struct clipfile {
    std::string path;
    vekutil::image picture;                        // a still picture, or empty
    std::unique_ptr<vekvideo::videodecoder> video; // an open video, or null

    bool isvideo() const { return video != nullptr; }
    // The size as stored: pictures of a video may be stored narrower or wider than shown.
    int width() const;
    int height() const;
    // The width the clip is shown at, unstretched: the stored width times the width of a pixel
    // over its height (rounded to an even number when the stored width is even, so that a clip
    // any codec takes gives a frame it takes too; at most vekvideo::maxpictureside).
    int displaywidth() const;
    // A video's length in frames of the rate: its frame count at its own rate, else its
    // duration in frames of the rate, rounded.
    std::int64_t framesat(vekvideo::rational fps) const;
};

// Opens the file at a native path: a TGA, PNG or JPEG picture by its extension (any case),
// anything else as a video. False, with problem saying what is wrong, when it can be read as
// neither. A video decodes on `threads` threads (0: one per core).
bool openclipfile(std::string const& path, unsigned threads, clipfile& clip, std::string& problem);

} // namespace vektool
