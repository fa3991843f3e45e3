// The pictures of one clip for the frames of a render or a join, fitted to the frame size and,
// for a video, decoded ahead on a thread of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/video/videodecoder.h"
#include "tools/vek/picturefitter.h"
#include "vek/util/image.h"

namespace vektool {

// Frames are counted from 0 and asked for in increasing order. A still picture shows in every
// frame; a video's frame i shows its picture at (start + i) / rate seconds after its first
// picture, the first picture before that and the last one after its end.
class clipfeed {
  public:
    // How many frames a video feed may decode ahead of the oldest one not released.
    static constexpr unsigned long depth = 4;

    clipfeed();
    ~clipfeed();
    clipfeed(clipfeed const&) = delete;
    clipfeed& operator=(clipfeed const&) = delete;

    // A still picture (any type with a channel layout) fitted once.
    bool showpicture(vekutil::image const& picture, std::uint32_t width, std::uint32_t height,
                     fitmode mode, std::string& problem);
    // The open video from tick `start` of a clock of `rate` for `frames` frames, fitted to a
    // frame whose pixels are `framepixel` wide for their height; the decoding thread starts at
    // once.
    void showvideo(std::unique_ptr<vekvideo::videodecoder> video, std::int64_t start,
                   vekvideo::rational rate, unsigned long frames, std::uint32_t width,
                   std::uint32_t height, fitmode mode, vekvideo::rational framepixel);

    // The BGRA picture (type 18, top row first) of frame i, once it is ready; null when the
    // video could not be decoded (problem() says why), i lies past the frames or was
    // released. The picture stays as it is until release(i).
    vekutil::image const* frame(unsigned long i);
    // Frame i is no longer needed (whether it was asked for or not); every frame must be
    // released for the ones `depth` later to be made. Any thread may call it.
    void release(unsigned long i);

    std::string problem() const;
    // Pictures the decoder concealed or could not decode, known once the feed has ended.
    std::int64_t concealedcount() const;

  private:
    struct record;
    std::unique_ptr<record> m;
};

} // namespace vektool
