// A video file made of runs of H.264 packets copied from other files, one after the other, with
// timestamps that run on from run to run, and a sound track of packets held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plugins/video/videodecoder.h"
#include "tools/vek/packetindex.h"
#include "tools/vek/soundpackets.h"

struct AVCodecParameters;

namespace vektool {

// Written under a temporary name beside the path and renamed there by finish; abandoned, the
// temporary file is removed. Used from one thread at a time.
class packetsplicer {
  public:
    packetsplicer();
    ~packetsplicer();
    packetsplicer(packetsplicer const&) = delete;
    packetsplicer& operator=(packetsplicer const&) = delete;

    // Starts the file: one video stream of the parameters given at fps, its packets reordered
    // at most `depth` places, and the sound track when it has one (the caller's, kept until
    // finish).
    bool open(std::string const& path, AVCodecParameters const& video, vekvideo::rational fps,
              std::int64_t depth, soundpackets const& sound, std::string& problem);
    // Copies the source's video packets in decoding positions [first, last) (positions where
    // its stream cuts), its frame `first` becoming the file's frame `at`. The first packet is
    // led by the source's parameter sets, so that decoders switch to them.
    bool copy(std::string const& source, packetindex const& index, std::size_t first,
              std::size_t last, std::int64_t at, std::string& problem);
    // Writes the rest of the sound, completes the file and renames it to the path.
    bool finish(std::string& problem);

  private:
    struct record;
    record* m;
};

} // namespace vektool
