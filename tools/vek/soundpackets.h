// A sound track's compressed packets held in memory in decoding order, with what decoding them
// needs: the codec's parameters and the time base of their timestamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/video/videodecoder.h"

struct AVCodecParameters;
struct AVPacket;

namespace vektool {

class soundpackets {
  public:
    soundpackets();
    ~soundpackets();
    soundpackets(soundpackets const&) = delete;
    soundpackets& operator=(soundpackets const&) = delete;

    // Reads every packet of the file's first sound track, timestamps as they stand. A file
    // without sound reads as no track. False, with problem set, when it cannot be read.
    bool read(std::string const& path, std::string& problem);
    // Starts an empty track of these parameters, its timestamps counting `timebase`.
    void start(AVCodecParameters const& parameters, vekvideo::rational timebase);
    // Appends a copy of the packet, presented (and decoded) at `pts` for `duration`.
    void add(AVPacket const& packet, std::int64_t pts, std::int64_t duration);

    // Null for no track.
    AVCodecParameters const* parameters() const;
    vekvideo::rational timebase() const;
    std::vector<AVPacket*> const& packets() const;
    // The samples the decoder drops at the start, as the first packet asks.
    std::int64_t skipped() const;

  private:
    struct record;
    record* m;
};

} // namespace vektool
