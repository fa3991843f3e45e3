// The sound of a join: clip A, then A fading out under B fading in over the overlap with equal
// power (cosine and sine gains, so the loudness holds), then B.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/vek/soundreader.h"

namespace vektool {

class soundcrossfade {
  public:
    // Samples count at `rate` from the start of the join; the overlap runs from sample
    // `overlapstart` (B's first sample) to `overlapend` (A's end). The readers stay the
    // caller's.
    soundcrossfade(soundreader& a, soundreader& b, int rate, std::int64_t overlapstart,
                   std::int64_t overlapend);

    // Goes on from the join's sample `at`, where the readers are: A's at its sample `at` and
    // B's at its start, `at` being before `overlapstart`.
    void startat(std::int64_t at) { position = at; }

    // The next `frames` stereo samples, left and right interleaved.
    void mix(float* samples, std::size_t frames);

  private:
    soundreader& a;
    soundreader& b;
    int rate;
    std::int64_t overlapstart;
    std::int64_t overlapend;
    std::int64_t position = 0;
};

} // namespace vektool
