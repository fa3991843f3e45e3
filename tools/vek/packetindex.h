// The video stream of a file as its packets give it: the stream's parameters and, in decoding
// order, each packet's place in presentation order and whether decoding can begin there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/video/videodecoder.h"

struct AVCodecParameters;

namespace vektool {

struct packetfacts {
    std::int64_t shown = 0; // the frame it shows, counted from the stream's first frame
    bool key = false;       // flagged as a keyframe
    bool idr = false;       // an H.264 picture that refers to nothing before it
};

class packetindex {
  public:
    packetindex();
    ~packetindex();
    packetindex(packetindex const&) = delete;
    packetindex& operator=(packetindex const&) = delete;

    // Reads every packet of the file's first video stream. False, with problem set, when the
    // file cannot be read or its frames are not evenly spaced at fps.
    bool read(std::string const& path, vekvideo::rational fps, std::string& problem);

    AVCodecParameters const* parameters() const;
    std::vector<packetfacts> const& packets() const;

    // Whether the packets before decoding position j show exactly frames 0 to j - 1, so that
    // the stream can be cut there into two streams of whole frames.
    bool cutsat(std::size_t j) const;
    // The last position at or before `limit` where the stream cuts: the packets before it
    // decode by themselves, as they refer only to packets before them.
    std::size_t lastcut(std::size_t limit) const;
    // The first IDR picture at or after frame `from` where the stream cuts; packets().size()
    // when none.
    std::size_t firstidrcut(std::size_t from) const;
    // How many places the packets in decoding positions [first, last) run ahead of the
    // frames they show, at most.
    std::int64_t reorderdepth(std::size_t first, std::size_t last) const;

  private:
    struct record;
    record* m;
};

} // namespace vektool
