// The crossfaded sound of a join.
#include "tools/vek/soundcrossfade.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vektool {

soundcrossfade::soundcrossfade(soundreader& a, soundreader& b, int rate, std::int64_t overlapstart,
                               std::int64_t overlapend)
    : a(a), b(b), rate(rate), overlapstart(overlapstart), overlapend(overlapend) {}

void soundcrossfade::mix(float* samples, std::size_t frames) {
    std::int64_t const end = position + std::int64_t(frames);
    // Clip A sounds before overlapend, clip B from overlapstart on.
    std::int64_t const astop = std::clamp(overlapend, position, end);
    // Clamping to this block makes each reader give only what the block uses. With an overlap of
    // [1000, 3000) and a block of [0, 1024), A gives 1024 samples and B its first 24.
    std::int64_t const bstart = std::clamp(overlapstart, position, end);
    std::fill(samples, samples + 2 * frames, 0.0f);
    std::vector<float> part;
    if (astop > position) {
        a.read(samples, std::size_t(astop - position), rate);
    }
    if (end > bstart) {
        part.resize(std::size_t(2 * (end - bstart)));
        b.read(part.data(), std::size_t(end - bstart), rate);
    }
    double const length = double(std::max<std::int64_t>(1, overlapend - overlapstart));
    for (std::int64_t n = bstart; n < end; ++n) {
        float* out = samples + 2 * (n - position);
        float const* in = part.data() + 2 * (n - bstart);
        // These gains hold past the overlap, where B plays alone at full level.
        double gaina = 0.0;
        double gainb = 1.0;
        if (n < overlapend) {
            // The angle runs from 0 towards a quarter turn. At sample 2000 of that overlap it is
            // pi/4, so both gains are about 0.707 and their squares add up to 1.
            double const angle = double(n - overlapstart) / length * std::numbers::pi / 2.0;
            gaina = std::cos(angle);
            gainb = std::sin(angle);
        }
        out[0] = float(out[0] * gaina + in[0] * gainb);
        out[1] = float(out[1] * gaina + in[1] * gainb);
    }
    // The next call goes on from here, in step with the readers.
    position = end;
}

} // namespace vektool
