// The span kernels on x86-64: eight pixels a step with AVX2 where the processor has it, the
// blends and tints in 16-bit lanes (every intermediate fits: at most 255 x 256), so that the
// pixels are exactly those of the portable kernels. Spans these forms do not cover (pictures
// with another byte order, repeats that wrap, pictures of 2 GB or more) go to the portable ones.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "plugins/softengine/cpu/spankernels.h"
#include "plugins/softengine/cpu/texelmath.h"

namespace softengine {

namespace {

#define VEK_AVX2 gnu::target("avx2"), gnu::always_inline

// Pixels x0..x0+7 of a row.
[[VEK_AVX2]] inline __m256i load8(std::uint32_t const* p) {
    return _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p));
}
[[VEK_AVX2]] inline void store8(std::uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// The two halves of eight pixels as 16-bit channels: pixels 0, 1, 4, 5 and 2, 3, 6, 7.
struct wide {
    __m256i lo, hi;
};
[[VEK_AVX2]] inline wide widen(__m256i p) {
    __m256i const zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(p, zero), _mm256_unpackhi_epi8(p, zero)};
}
[[VEK_AVX2]] inline __m256i narrow(wide w) {
    return _mm256_packus_epi16(w.lo, w.hi);
}

// (a * (256 - f) + b * f) >> 8 in each channel.
// Written as a * 256 + (b - a) * f, whose 16-bit wrap-around sum is the exact value.
[[VEK_AVX2]] inline __m256i mix(__m256i a, __m256i b, __m256i f) {
    __m256i const scaled = _mm256_slli_epi16(a, 8);
    return _mm256_srli_epi16(
        _mm256_add_epi16(scaled, _mm256_mullo_epi16(_mm256_sub_epi16(b, a), f)), 8);
}
[[VEK_AVX2]] inline wide mix(wide a, wide b, wide f) {
    return {mix(a.lo, b.lo, f.lo), mix(a.hi, b.hi, f.hi)};
}

// A weight per pixel (eight 32-bit values) spread over the pixel's four channels.
[[VEK_AVX2]] inline wide weights(__m256i f) {
    __m256i const twice = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    return {_mm256_unpacklo_epi32(twice, twice), _mm256_unpackhi_epi32(twice, twice)};
}

// Tint, opacity and the blend over the old row pixels, for colours in 16-bit channels.
struct coverer {
    bool tinted, blended;
    __m256i tint, alpha, opaque, colourmask;

    [[VEK_AVX2]] explicit coverer(spancover const& s)
        : tinted(s.tinted), blended(s.blended),
          tint(_mm256_setr_epi16(short(s.tintb), short(s.tintg), short(s.tintr), 0, short(s.tintb),
                                 short(s.tintg), short(s.tintr), 0, short(s.tintb), short(s.tintg),
                                 short(s.tintr), 0, short(s.tintb), short(s.tintg), short(s.tintr),
                                 0)),
          alpha(_mm256_set1_epi16(short(s.alpha))), opaque(_mm256_set1_epi32(int(0xFF000000u))),
          colourmask(_mm256_set1_epi32(0x00FFFFFF)) {}

    // The colour laid over the old pixels, before the depth test picks.
    [[VEK_AVX2]] inline __m256i over(__m256i c, __m256i old) const {
        __m256i p;
        if (tinted) {
            wide const w = widen(c);
            p = narrow({_mm256_srli_epi16(_mm256_mullo_epi16(w.lo, tint), 8),
                        _mm256_srli_epi16(_mm256_mullo_epi16(w.hi, tint), 8)});
        } else {
            p = _mm256_and_si256(c, colourmask);
        }
        p = _mm256_or_si256(p, opaque);
        if (!blended) {
            return p;
        }
        wide const o = widen(old), n = widen(p);
        return narrow({mix(o.lo, n.lo, alpha), mix(o.hi, n.hi, alpha)});
    }
};

// Draws eight pixels from x with colours c (alpha bytes ignored) over the row's pixels, or over
// `under` laid first, under the depth test.
[[VEK_AVX2]] inline void put8(spancover const& s, coverer const& k, int x, __m256i c,
                              __m256i const* under = nullptr) {
    std::uint32_t* const row = s.row + x;
    __m256i const old = under != nullptr ? *under : load8(row);
    __m256i const drawn = k.over(c, old);
    if (s.depth == nullptr) {
        store8(row, drawn);
        return;
    }
    __m256 const cx =
        _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(
                          _mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
                      _mm256_set1_ps(0.5f));
    __m256 const z = _mm256_add_ps(_mm256_set1_ps(s.z0), _mm256_mul_ps(_mm256_set1_ps(s.dz), cx));
    float* const depth = s.depth + x;
    __m256 const held = _mm256_loadu_ps(depth);
    __m256 const pass = _mm256_cmp_ps(z, held, _CMP_NGT_UQ);
    store8(row, _mm256_blendv_epi8(old, drawn, _mm256_castps_si256(pass)));
    if (!s.blended) {
        _mm256_storeu_ps(depth, _mm256_blendv_ps(held, z, pass));
    }
}

// The rounded 1/256-pixel positions of eight pixels from the 32.32 positions of the even
// pixels (0, 2, 4, 6) and the odd ones.
[[VEK_AVX2]] inline __m256i positions(__m256i even, __m256i odd) {
    __m256i const half = _mm256_set1_epi64x(std::int64_t(1) << 23);
    __m256i const e = _mm256_srli_epi64(_mm256_add_epi64(even, half), 24);
    __m256i const o = _mm256_srli_epi64(_mm256_add_epi64(odd, half), 24);
    return _mm256_blend_epi32(e, _mm256_slli_epi64(o, 32), 0xAA);
}

// Texel columns or rows i and i + 1 as samplefixed picks them without repeat.
[[VEK_AVX2]] inline void clampedpair(__m256i i, int n, __m256i& i0, __m256i& i1) {
    __m256i const last = _mm256_set1_epi32(n - 1);
    __m256i const zero = _mm256_setzero_si256();
    i0 = _mm256_min_epi32(_mm256_max_epi32(i, zero), last);
    i1 = _mm256_min_epi32(_mm256_add_epi32(i0, _mm256_set1_epi32(1)), last);
    i1 = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, i), i1);
}

// The four texels around eight sample positions.
struct texels {
    __m256i p00, p01, p10, p11;
};

// Two neighbouring texels of four pixels, each pair read as one 8-byte word, split into the
// first texels and the second ones.
[[VEK_AVX2]] inline void splitpairs(unsigned char const* const (&at)[4], std::ptrdiff_t offset,
                                    __m128& first, __m128& second) {
    auto const pair = [&](int i) { return reinterpret_cast<__m64 const*>(at[i] + offset); };
    __m128 const a = _mm_loadh_pi(
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(pair(0)))), pair(1));
    __m128 const b = _mm_loadh_pi(
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(pair(2)))), pair(3));
    first = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    second = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

[[VEK_AVX2]] inline __m256i join(__m128 low, __m128 high) {
    return _mm256_castps_si256(_mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1));
}

// The texels of positions at least one pixel inside the far edges, from their byte offsets:
// plain loads, which this processor serves sooner than gathers.
[[VEK_AVX2]] inline texels pairs(texture const& tex, __m256i offsets) {
    alignas(32) int off[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(off), offsets);
    unsigned char const* const low[4] = {tex.top + off[0], tex.top + off[1], tex.top + off[2],
                                         tex.top + off[3]};
    unsigned char const* const high[4] = {tex.top + off[4], tex.top + off[5], tex.top + off[6],
                                          tex.top + off[7]};
    __m128 a0, a1, b0, b1, c0, c1, d0, d1;
    splitpairs(low, 0, a0, a1);
    splitpairs(high, 0, b0, b1);
    splitpairs(low, tex.stride, c0, c1);
    splitpairs(high, tex.stride, d0, d1);

    return {join(a0, b0), join(a1, b1), join(c0, d0), join(c1, d1)};
}

// The texels of clamped columns x0, x1 and row offsets r0, r1, gathered.
[[VEK_AVX2]] inline texels gathered(int const* top, __m256i x0, __m256i x1, __m256i r0,
                                    __m256i r1) {
    __m256i const c0 = _mm256_slli_epi32(x0, 2), c1 = _mm256_slli_epi32(x1, 2);
    return {_mm256_i32gather_epi32(top, _mm256_add_epi32(r0, c0), 1),
            _mm256_i32gather_epi32(top, _mm256_add_epi32(r0, c1), 1),
            _mm256_i32gather_epi32(top, _mm256_add_epi32(r1, c0), 1),
            _mm256_i32gather_epi32(top, _mm256_add_epi32(r1, c1), 1)};
}

// One piece of a textured span, pixels first to last, eight at a time; the rest of the piece
// goes to the portable kernel.
struct texturedpiece {
    texture const& tex;
    spancover const& s;
    coverer const& k;
    __m256i stride;

    [[VEK_AVX2]] inline void draw(texturedspan const& t, texelsteps const& piece, int first,
                                  int last) const {
        int const length = last - first + 1;
        int const groups = piece.inside || (!t.repeatu && !t.repeatv) ? length / 8 : 0;
        std::int64_t const ds = piece.ds, dq = piece.dq;
        __m256i se =
            _mm256_setr_epi64x(piece.s, piece.s + 2 * ds, piece.s + 4 * ds, piece.s + 6 * ds);
        __m256i so = _mm256_add_epi64(se, _mm256_set1_epi64x(ds));
        __m256i qe =
            _mm256_setr_epi64x(piece.q, piece.q + 2 * dq, piece.q + 4 * dq, piece.q + 6 * dq);
        __m256i qo = _mm256_add_epi64(qe, _mm256_set1_epi64x(dq));
        __m256i const sstep = _mm256_set1_epi64x(8 * ds), qstep = _mm256_set1_epi64x(8 * dq);
        for (int g = 0; g < groups; ++g) {
            prefetch(piece, std::int64_t(g) * 8 + 16);
            __m256i const si = positions(se, so), qi = positions(qe, qo);
            se = _mm256_add_epi64(se, sstep);
            so = _mm256_add_epi64(so, sstep);
            qe = _mm256_add_epi64(qe, qstep);
            qo = _mm256_add_epi64(qo, qstep);
            put8(s, k, first + 8 * g, sample8(si, qi, piece.inside));
        }
        if (groups * 8 < length) {
            texelsteps rest = piece;
            rest.s += std::int64_t(groups) * 8 * ds;
            rest.q += std::int64_t(groups) * 8 * dq;
            texturedspan tail = t;
            tail.cover.first = first + groups * 8;
            tail.cover.last = last;
            tail.pieces = &rest;
            tail.piecelength = length;
            portablespans().textured(tail);
        }
    }

    // Asks early for the texels that pixel i of the piece reads, on both rows.
    [[VEK_AVX2]] inline void prefetch(texelsteps const& piece, std::int64_t i) const {
        int const x = std::clamp(texelposition(piece.s + i * piece.ds) >> 8, 0, tex.width - 1);
        int const y = std::clamp(texelposition(piece.q + i * piece.dq) >> 8, 0, tex.height - 1);
        unsigned char const* const p =
            tex.top + std::ptrdiff_t(y) * tex.stride + std::ptrdiff_t(x) * 4;
        _mm_prefetch(reinterpret_cast<char const*>(p), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<char const*>(p + (y + 1 < tex.height ? tex.stride : 0)),
                     _MM_HINT_T0);
    }

    // Eight bilinear samples at positions si, qi in 1/256 pixel.
    [[VEK_AVX2]] inline __m256i sample8(__m256i si, __m256i qi, bool inside) const {
        __m256i const ix = _mm256_srai_epi32(si, 8), iy = _mm256_srai_epi32(qi, 8);
        texels q;
        if (inside) {
            q = pairs(tex,
                      _mm256_add_epi32(_mm256_mullo_epi32(iy, stride), _mm256_slli_epi32(ix, 2)));
        } else {
            __m256i x0, x1, y0, y1;
            clampedpair(ix, tex.width, x0, x1);
            clampedpair(iy, tex.height, y0, y1);
            q = gathered(reinterpret_cast<int const*>(tex.top), x0, x1,
                         _mm256_mullo_epi32(y0, stride), _mm256_mullo_epi32(y1, stride));
        }
        wide const p00 = widen(q.p00), p01 = widen(q.p01), p10 = widen(q.p10), p11 = widen(q.p11);
        __m256i const low = _mm256_set1_epi32(255);
        wide const fx = weights(_mm256_and_si256(si, low));
        wide const fy = weights(_mm256_and_si256(qi, low));
        return narrow(mix(mix(p00, p01, fx), mix(p10, p11, fx), fy));
    }
};

[[gnu::target("avx2")]] void texturedavx2(texturedspan const& t) {
    texture const& tex = *t.tex;
    bool const simple = tex.order == swizzle::bgra &&
                        std::int64_t(tex.height) * std::abs(tex.stride) < (std::int64_t(1) << 31);
    if (!simple) {
        portablespans().textured(t);
        return;
    }
    spancover const& s = t.cover;
    coverer const k(s);
    texturedpiece const drawer{tex, s, k, _mm256_set1_epi32(int(tex.stride))};
    texelsteps const* piece = t.pieces;
    for (int start = s.first; start <= s.last; start += t.piecelength, ++piece) {
        drawer.draw(t, *piece, start, std::min(s.last, start + t.piecelength - 1));
    }
}

// A long layer over an underlying picture row with no depth test, written past the caches: the
// row is the frame's and is not read again while the frame is drawn, so fetching its old bytes
// first would only double the traffic.
[[gnu::target("avx2")]] void streamedavx2(copiedspan const& c) {
    spancover const& s = c.cover;
    auto const address = reinterpret_cast<std::uintptr_t>(s.row + s.first);
    int const head = int((32 - address % 32) % 32 / 4);
    copiedspan part = c;
    part.cover.last = s.first + head - 1;
    portablespans().copied(part);
    coverer const k(s);
    __m256i const opaque = _mm256_set1_epi32(int(0xFF000000u));
    int x = s.first + head;
    for (; x + 8 <= s.last + 1; x += 8) {
        std::size_t const i = std::size_t(x - s.first);
        __m256i const under = _mm256_or_si256(load8(c.under + i), opaque);
        __m256i const drawn = k.over(load8(c.source + i), under);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(s.row + x), drawn);
    }
    _mm_sfence();
    part.cover.first = x;
    part.cover.last = s.last;
    part.source = c.source + (x - s.first);
    part.under = c.under + (x - s.first);
    portablespans().copied(part);
}

[[gnu::target("avx2")]] void copiedavx2(copiedspan const& c) {
    spancover const& s = c.cover;
    int const length = s.last - s.first + 1;
    if (c.under != nullptr && s.depth == nullptr && length >= 256 &&
        reinterpret_cast<std::uintptr_t>(s.row) % 4 == 0) {
        streamedavx2(c);
        return;
    }
    int const groups = length / 8;
    coverer const k(s);
    __m256i const opaque = _mm256_set1_epi32(int(0xFF000000u));
    for (int g = 0; g < groups; ++g) {
        int const x = s.first + 8 * g;
        std::ptrdiff_t const at = x - s.first;
        __m256i const source = load8(c.source + at);
        if (c.under != nullptr) {
            __m256i const under = _mm256_or_si256(load8(c.under + at), opaque);
            put8(s, k, x, source, &under);
        } else {
            put8(s, k, x, source);
        }
    }
    int const done = groups * 8;
    if (done < length) {
        copiedspan rest = c;
        rest.cover.first = s.first + done;
        rest.source += done;
        rest.under = c.under != nullptr ? c.under + done : nullptr;
        portablespans().copied(rest);
    }
}

// Four output pixels' sums of their squares as 16-bit channels, from eight pixels of each row:
// those of pixels 0 and 1 in the low lane, 2 and 3 in the high one.
[[VEK_AVX2]] inline __m256i squaresums(__m256i top, __m256i bottom) {
    wide const t = widen(top), b = widen(bottom);
    __m256i const lo = _mm256_add_epi16(t.lo, b.lo); // samples 0, 1 | 4, 5
    __m256i const hi = _mm256_add_epi16(t.hi, b.hi); // samples 2, 3 | 6, 7
    return _mm256_add_epi16(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi));
}

[[gnu::target("avx2")]] void averagedavx2(std::uint32_t const* top, std::uint32_t const* bottom,
                                          std::uint32_t* out, int count) {
    __m256i const half = _mm256_set1_epi16(2);
    std::ptrdiff_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i const first = squaresums(load8(top + 2 * i), load8(bottom + 2 * i));
        __m256i const second = squaresums(load8(top + 2 * i + 8), load8(bottom + 2 * i + 8));
        __m256i const packed = _mm256_packus_epi16(
            _mm256_srli_epi16(_mm256_add_epi16(first, half), 2),
            _mm256_srli_epi16(_mm256_add_epi16(second, half), 2)); // pixels 0, 1, 4, 5, 2, 3, 6, 7
        store8(out + i, _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    portablespans().averaged(top + 2 * i, bottom + 2 * i, out + i, count - int(i));
}

#undef VEK_AVX2

} // namespace

std::vector<spankernels> spanvariants() {
    __builtin_cpu_init();
    std::vector<spankernels> variants{portablespans()};
    if (__builtin_cpu_supports("avx2")) {
        variants.push_back({"avx2", texturedavx2, copiedavx2, averagedavx2});
    }
    return variants;
}

} // namespace softengine
