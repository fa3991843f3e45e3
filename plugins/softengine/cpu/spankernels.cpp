// The portable span kernels: one pixel at a time, the definition the others follow.
#include "plugins/softengine/cpu/spankernels.h"

#include <algorithm>

#include "plugins/softengine/cpu/texelmath.h"

namespace softengine {

namespace {

// Lays colour c (alpha byte 0) over pixel x, or does nothing where the depth test fails.
[[gnu::always_inline]] inline void cover(spancover const& s, int x, float z, std::uint32_t c) {
    if (s.tinted) {
        c = modulate(c, s.tintr, s.tintg, s.tintb);
    }
    c |= 0xFF000000u;
    if (s.blended) {
        s.row[x] = lerp(s.row[x], c, std::uint32_t(s.alpha));
    } else {
        s.row[x] = c;
        // passes has filled z whenever depth is not null, for untested spans too, so the value
        // stored here is the pixel's own.
        if (s.depth != nullptr) {
            s.depth[x] = z;
        }
    }
}

// Sets z only when there is a depth row; without one the caller's value stays and must not be
// used.
[[gnu::always_inline]] inline bool passes(spancover const& s, int x, float& z) {
    if (s.depth == nullptr) {
        return true;
    }
    z = s.z0 + s.dz * (float(x) + 0.5f);
    // Written as a negated "greater" so that equal depths pass and so does a comparison with NaN;
    // z <= depth would reject NaN.
    return !s.tested || !(z > s.depth[x]);
}

void texturedportable(texturedspan const& t) {
    spancover const& s = t.cover;
    texelsteps const* piece = t.pieces;
    // A span of 20 pixels with piecelength 8 takes three pieces, of 8, 8 and 4 pixels. piecelength
    // must be above 0 or the loop would not advance; with last below first no piece is read.
    for (int start = s.first; start <= s.last; start += t.piecelength, ++piece) {
        int const end = std::min(s.last, start + t.piecelength - 1);
        std::int64_t si = piece->s, qi = piece->q;
        // The positions step in the loop header, so a pixel skipped by the depth test still moves
        // them on.
        for (int x = start; x <= end; ++x, si += piece->ds, qi += piece->dq) {
            float z = 0.0f;
            if (!passes(s, x, z)) {
                continue;
            }
            int const sp = texelposition(si), qp = texelposition(qi);
            cover(s, x, z,
                  piece->inside ? sampleinside(*t.tex, sp, qp)
                                : samplefixed(*t.tex, sp, qp, t.repeatu, t.repeatv));
        }
    }
}

void copiedportable(copiedspan const& c) {
    spancover const& s = c.cover;
    for (int x = s.first; x <= s.last; ++x) {
        std::size_t const i = std::size_t(x - s.first);
        // The under layer goes down before the depth test, so it shows even where the source pixel
        // is then rejected.
        if (c.under != nullptr) {
            s.row[x] = c.under[i] | 0xFF000000u;
        }
        float z = 0.0f;
        if (passes(s, x, z)) {
            cover(s, x, z, c.source[i] & 0x00FFFFFFu);
        }
    }
}

// Blue with red and green with alpha are summed two at a time in the halves of a word.
void averagedportable(std::uint32_t const* top, std::uint32_t const* bottom, std::uint32_t* out,
                      int count) {
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        std::uint32_t const square[4] = {top[2 * i], top[2 * i + 1], bottom[2 * i],
                                         bottom[2 * i + 1]};
        // Each half starts at 2, half the divisor, to round to nearest: 255 + 1 + 0 + 2 + 2 = 260,
        // and 260 >> 2 = 65. A half reaches at most 4 * 255 + 2 = 1022, so it never carries into
        // the other.
        std::uint32_t br = 0x00020002u, ga = 0x00020002u;
        for (std::uint32_t p : square) {
            br += p & 0x00FF00FFu;
            ga += (p >> 8) & 0x00FF00FFu;
        }
        out[i] = (br >> 2 & 0x00FF00FFu) | (ga >> 2 & 0x00FF00FFu) << 8;
    }
}

// The divisions of all the pieces' ends come first, so that they overlap.
void perspectiveportable(texture const& t, rowvalues const& r, int first, int last, int length,
                         int count, texelsteps* pieces, bool* stepped) {
    constexpr int batch = 64;
    double ends[2 * batch], weights[2 * batch];
    for (int from = 0; from < count; from += batch) {
        int const n = std::min(batch, count - from);
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            int const x = first + (from + int(i)) * length;
            ends[2 * i] = double(x) + 0.5;
            ends[2 * i + 1] = double(std::min(last, x + length - 1)) + 0.5;
        }
        for (int i = 0; i < 2 * n; ++i) {
            weights[i] = r.weight(ends[i]);
        }
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            int const x = first + (from + int(i)) * length;
            // The last piece may be short: with first 10, length 16 and last 30, piece 1 starts at
            // 26 and has 5 pixels.
            int const pixels = std::min(last, x + length - 1) - x + 1;
            texturestep step{};
            bool const ok = stepwith(t, r, ends[2 * i], ends[2 * i + 1], weights[2 * i],
                                     weights[2 * i + 1], pixels, step);
            stepped[from + i] = ok;
            if (ok) {
                pieces[from + i] = {step.s, step.q, step.ds, step.dq, step.inside(t, pixels)};
            }
        }
    }
}

template <bool modulated, bool specular> void litportableas(litspan const& l) {
    for (int i = 0; i < l.count; ++i) {
        // Centre of the block in pixels: block 3 of size 2 covers pixels 6 and 7 and gives 7.0.
        float const cx = float((l.first + i) * l.size) + float(l.size) * 0.5f;
        std::uint32_t& c = l.colours[i];
        // Flat light takes 1.0f without calling weight.
        c = litcolour<modulated, specular>(l.light, cx, l.light.flat ? 1.0f : l.light.weight(cx),
                                           c);
    }
}

// The two flags are tested once per row here, so the loop over the blocks is compiled without
// them.
void litportable(litspan const& l) {
    if (l.modulated) {
        (l.specular ? litportableas<true, true> : litportableas<true, false>)(l);
    } else {
        (l.specular ? litportableas<false, true> : litportableas<false, false>)(l);
    }
}

} // namespace

spankernels portablespans() {
    return {"portable",       texturedportable,    copiedportable,
            averagedportable, perspectiveportable, litportable};
}

spankernels const& chosenspans() {
    // Built on the first call and kept. It is a copy, since the vector is a temporary, and back()
    // needs spanvariants to return at least one entry.
    static spankernels const best = spanvariants().back();
    return best;
}

} // namespace softengine
