// Where a join can copy its clips' compressed pictures as they are: A's up to the overlap (up to
// the last point before it where A's stream cuts into whole pictures) and B's from its first IDR
// picture after it, with only the span between rendered and encoded again.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/video/videodecoder.h"
#include "tools/vek/packetindex.h"
#include "tools/vek/videowriter.h"

namespace vektool {

struct smartjoinplan {
    packetindex a;
    packetindex b;
    std::int64_t acut = 0;  // A's frames [0, acut) are copied
    std::int64_t bcut = 0;  // B's frames [bcut, end) are copied
    std::int64_t depth = 0; // the copied packets' reordering depth, in frames
    streammatch match;      // what the encoded span must be to go between them

    // Plans the join of A and B (A's `aframes` frames at fps, the last `overlap` of them under
    // B's first) into `out`. False, with reason saying why in a few words, when the clips
    // cannot be joined by copying: another codec or container, differing parameters, or
    // frames not evenly spaced.
    bool make(std::string const& apath, std::string const& bpath, std::string const& out,
              vekvideo::rational fps, std::int64_t aframes, std::int64_t overlap,
              std::string& reason);
};

} // namespace vektool
