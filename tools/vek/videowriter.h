// A video file written through FFmpeg's libraries: BGRA frames encoded as H.264, HEVC, VP9,
// ProRes, FFV1 or PNG, with an optional stereo sound track (AAC, or Opus in WebM).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plugins/video/videodecoder.h"
#include "vek/util/image.h"

namespace vektool {

// An H.264 stream that the encoded video must be able to go between, decoded as one: its
// profile, level, colour tags and pixel shape, and no reordered pictures.
struct streammatch {
    std::string profile; // baseline, main or high; empty: no stream to match
    int level = 0;
    int primaries = 2; // colour tags as H.264 numbers them; 2 unspecified
    int transfer = 2;
    int matrix = 2;
    vekvideo::rational sampleaspect{0, 1};
};

struct videosettings {
    std::string path; // native; the file appears there only when finish succeeds
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    vekvideo::rational fps{25, 1};
    std::string codec; // h264 hevc vp9 prores ffv1 png; empty: the container's own choice
    int crf = -1;      // -1: the codec's default (18; 31 for VP9)
    int threads = 0;   // encoding threads, 0: one per core
    int soundrate = 0; // 0: no sound track; otherwise stereo sound at about this rate
    streammatch match; // for H.264
};

// Writes one video file. The frames and sound go into a temporary file beside the path, which
// finish renames to the path; a writer destroyed or abandoned before that removes it, so no
// partial file is ever left at the path. Used from one thread at a time.
class videowriter {
  public:
    videowriter();
    ~videowriter();
    videowriter(videowriter const&) = delete;
    videowriter& operator=(videowriter const&) = delete;

    // Sets up the encoders and starts the temporary file. False with problem set for a codec
    // that the container cannot hold or that is not installed, or a file that cannot be made.
    bool open(videosettings const& settings, std::string& problem);
    // The rate of the sound track as opened (Opus takes 48000), 0 without sound.
    int soundrate() const;

    // Encodes the next frame: a BGRA picture (type 18) of the opened size, any row order.
    bool writeframe(vekutil::image const& picture, std::string& problem);
    // Encodes the next stereo samples, interleaved left and right, at soundrate().
    bool writesound(float const* samples, std::size_t frames, std::string& problem);

    // Drains the encoders, completes the file and renames it to the path.
    bool finish(std::string& problem);
    // Stops and removes the temporary file.
    void abandon();

  private:
    struct record;
    record* m;
};

} // namespace vektool
