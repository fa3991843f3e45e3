// The sound of a join made mostly by copying: clip A's AAC packets up to the last frame boundary
// before the crossfade, clip B's from the first boundary after it, and only the frames between
// encoded again from the crossfaded sound. An AAC frame (1024 samples) cannot be cut, and A's
// frame boundaries and B's fall where they fall, so B's sound is moved against its pictures by
// less than half a frame (under 11 ms at 48 kHz) to make its frames meet the encoded ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/vek/soundpackets.h"

namespace vektool {

class soundjoin {
  public:
    // Plans the sound of A then B: B's first sample at the join's sample `overlapstart` and A
    // sounding until `overlapend`, at the clips' own rate. False, with reason saying why in a
    // few words, when their sound cannot be joined so.
    bool plan(std::string const& apath, std::string const& bpath, std::int64_t overlapstart,
              std::int64_t overlapend, std::string& reason);

    // The join's samples [firstsample, endsample) are the ones encoded again.
    std::int64_t firstsample() const { return cuta; }
    std::int64_t endsample() const { return cutb; }
    // How many samples later (earlier when negative) B's sound runs than its pictures.
    std::int64_t moved() const { return shift; }

    // The join's sound packets: A's, those encoded from the crossfade, B's.
    bool make(soundpackets& joined, std::string& problem);

  private:
    bool encodespan(soundpackets& joined, std::string& problem) const;

    std::string apath;
    std::string bpath;
    soundpackets a;
    soundpackets b;
    int rate = 0;
    std::int64_t overlapstart = 0;
    std::int64_t overlapend = 0;
    std::size_t acut = 0; // A's packets [0, acut) are copied
    std::size_t bcut = 0; // B's packets [bcut, end) are copied
    std::int64_t cuta = 0;
    std::int64_t cutb = 0;
    std::int64_t shift = 0;
};

} // namespace vektool
