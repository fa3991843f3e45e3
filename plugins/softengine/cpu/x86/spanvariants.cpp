// The span kernels on x86-64: eight pixels a step with AVX2 where the processor has it, the
// blends and tints in 16-bit lanes (every intermediate fits: at most 255 x 256), so that the
// pixels are exactly those of the portable kernels. Spans these forms do not cover (pictures
// with another byte order, repeats that wrap, pictures of 2 GB or more) go to the portable ones.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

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

// What a span does with its colours, fixed when a kernel is compiled, so that its loop holds
// neither branches nor the registers of the cases it does not draw. Depths are not kept (0),
// tested (1), or written without a test (2).
template <bool tint, bool blend, int depths> struct spanform {
    static constexpr bool tinted = tint, blended = blend;
    static constexpr bool depth = depths != 0, tested = depths == 1;
};

// The form numbered tinted 1, blended 2, depths 4 times their kind, and the number of a span's.
template <int n> using formnumbered = spanform<(n & 1) != 0, (n & 2) != 0, n / 4>;
inline int formof(spancover const& s) {
    int const depths = s.depth == nullptr ? 0 : s.tested ? 1 : 2;
    return (s.tinted ? 1 : 0) | (s.blended ? 2 : 0) | depths * 4;
}
constexpr int formcount = 12;

// A kernel for each form, indexed by formof.
template <typename S, template <typename> class K, int... n>
constexpr std::array<void (*)(S const&), sizeof...(n)> forms(std::integer_sequence<int, n...>) {
    return {&K<formnumbered<n>>::draw...};
}

// Tint, opacity and the blend over the old row pixels, for colours in 16-bit channels.
struct coverer {
    __m256i tint, alpha, opaque, colourmask;

    [[VEK_AVX2]] explicit coverer(spancover const& s)
        : tint(_mm256_setr_epi16(short(s.tintb), short(s.tintg), short(s.tintr), 0, short(s.tintb),
                                 short(s.tintg), short(s.tintr), 0, short(s.tintb), short(s.tintg),
                                 short(s.tintr), 0, short(s.tintb), short(s.tintg), short(s.tintr),
                                 0)),
          alpha(_mm256_set1_epi16(short(s.alpha))), opaque(_mm256_set1_epi32(int(0xFF000000u))),
          colourmask(_mm256_set1_epi32(0x00FFFFFF)) {}

    // The colour laid over the old pixels, before the depth test picks.
    template <typename F> [[VEK_AVX2]] inline __m256i over(__m256i c, __m256i old) const {
        __m256i p;
        if constexpr (F::tinted) {
            wide const w = widen(c);
            p = narrow({_mm256_srli_epi16(_mm256_mullo_epi16(w.lo, tint), 8),
                        _mm256_srli_epi16(_mm256_mullo_epi16(w.hi, tint), 8)});
        } else {
            p = _mm256_and_si256(c, colourmask);
        }
        p = _mm256_or_si256(p, opaque);
        if constexpr (!F::blended) {
            return p;
        } else {
            wide const o = widen(old), n = widen(p);
            return narrow({mix(o.lo, n.lo, alpha), mix(o.hi, n.hi, alpha)});
        }
    }
};

// Draws eight pixels from x with colours c (alpha bytes ignored) over the row's pixels, or over
// `under` laid first, under the depth test.
template <typename F>
[[VEK_AVX2]] inline void put8(spancover const& s, coverer const& k, int x, __m256i c,
                              __m256i const* under = nullptr) {
    std::uint32_t* const row = s.row + x;
    __m256i const old = under != nullptr ? *under : F::blended || F::tested ? load8(row) : c;
    __m256i const drawn = k.over<F>(c, old);
    if constexpr (!F::depth) {
        store8(row, drawn);
    } else {
        __m256 const cx =
            _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(
                              _mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
                          _mm256_set1_ps(0.5f));
        __m256 const z =
            _mm256_add_ps(_mm256_set1_ps(s.z0), _mm256_mul_ps(_mm256_set1_ps(s.dz), cx));
        float* const depth = s.depth + x;
        if constexpr (!F::tested) {
            store8(row, drawn);
            if constexpr (!F::blended) {
                _mm256_storeu_ps(depth, z);
            }
            return;
        }
        __m256 const held = _mm256_loadu_ps(depth);
        __m256 const pass = _mm256_cmp_ps(z, held, _CMP_NGT_UQ);
        store8(row, _mm256_blendv_epi8(old, drawn, _mm256_castps_si256(pass)));
        if constexpr (!F::blended) {
            _mm256_storeu_ps(depth, _mm256_blendv_ps(held, z, pass));
        }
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

// Two neighbouring texels of four pixels, each pair read as one 8-byte word at address + offset,
// split into the first texels and the second ones.
[[VEK_AVX2]] inline void splitpairs(__m256i addresses, std::ptrdiff_t offset, __m128& first,
                                    __m128& second) {
    __m128i const low = _mm256_castsi256_si128(addresses);
    __m128i const high = _mm256_extracti128_si256(addresses, 1);
    auto const pair = [&](std::int64_t address) {
        return reinterpret_cast<__m64 const*>(reinterpret_cast<unsigned char const*>(address) +
                                              offset);
    };
    __m128 const a = _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(
                                      pair(_mm_cvtsi128_si64(low))))),
                                  pair(_mm_extract_epi64(low, 1)));
    __m128 const b = _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(
                                      pair(_mm_cvtsi128_si64(high))))),
                                  pair(_mm_extract_epi64(high, 1)));
    first = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    second = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

[[VEK_AVX2]] inline __m256i join(__m128 low, __m128 high) {
    return _mm256_castps_si256(_mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1));
}

// The texels of positions at least one pixel inside the far edges, from their byte offsets:
// plain loads, which this processor serves sooner than gathers.
[[VEK_AVX2]] inline texels pairs(texture const& tex, __m256i offsets) {
    __m256i const top = _mm256_set1_epi64x(reinterpret_cast<std::int64_t>(tex.top));
    __m256i const low =
        _mm256_add_epi64(top, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(offsets)));
    __m256i const high =
        _mm256_add_epi64(top, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(offsets, 1)));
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

// A textured span of form F, piece by piece, eight pixels at a time; the rest of each piece goes
// to the portable kernel.
template <typename F> struct texturedas {
    texturedspan const& t;
    texture const& tex;
    coverer k;
    __m256i stride;

    [[gnu::target("avx2")]] static void draw(texturedspan const& t) {
        texturedas const drawer{t, *t.tex, coverer(t.cover), _mm256_set1_epi32(int(t.tex->stride))};
        spancover const& s = t.cover;
        texelsteps const* piece = t.pieces;
        for (int start = s.first; start <= s.last; start += t.piecelength, ++piece) {
            int const last = std::min(s.last, start + t.piecelength - 1);
            if (piece->inside) {
                drawer.piece<true>(*piece, start, last);
            } else {
                drawer.piece<false>(*piece, start, last);
            }
        }
    }

    template <bool inside>
    [[VEK_AVX2]] inline void piece(texelsteps const& piece, int first, int last) const {
        int const length = last - first + 1;
        int const groups = inside || (!t.repeatu && !t.repeatv) ? length / 8 : 0;
        std::int64_t const ds = piece.ds, dq = piece.dq;
        __m256i se =
            _mm256_setr_epi64x(piece.s, piece.s + 2 * ds, piece.s + 4 * ds, piece.s + 6 * ds);
        __m256i so = _mm256_add_epi64(se, _mm256_set1_epi64x(ds));
        __m256i qe =
            _mm256_setr_epi64x(piece.q, piece.q + 2 * dq, piece.q + 4 * dq, piece.q + 6 * dq);
        __m256i qo = _mm256_add_epi64(qe, _mm256_set1_epi64x(dq));
        __m256i const sstep = _mm256_set1_epi64x(8 * ds), qstep = _mm256_set1_epi64x(8 * dq);
        for (int g = 0; g < groups; ++g) {
            prefetch(piece, std::int64_t(g) * 8 + 96);
            __m256i const si = positions(se, so), qi = positions(qe, qo);
            se = _mm256_add_epi64(se, sstep);
            so = _mm256_add_epi64(so, sstep);
            qe = _mm256_add_epi64(qe, qstep);
            qo = _mm256_add_epi64(qo, qstep);
            put8<F>(t.cover, k, first + 8 * g, sample8<inside>(si, qi));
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
    template <bool inside> [[VEK_AVX2]] inline __m256i sample8(__m256i si, __m256i qi) const {
        __m256i const ix = _mm256_srai_epi32(si, 8), iy = _mm256_srai_epi32(qi, 8);
        texels q;
        if constexpr (inside) {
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
    static constexpr auto kernels =
        forms<texturedspan, texturedas>(std::make_integer_sequence<int, formcount>{});
    texture const& tex = *t.tex;
    bool const simple = tex.order == swizzle::bgra &&
                        std::int64_t(tex.height) * std::abs(tex.stride) < (std::int64_t(1) << 31);
    if (!simple) {
        portablespans().textured(t);
        return;
    }
    kernels[std::size_t(formof(t.cover))](t);
}

// Copied spans of form F.
template <typename F> struct copiedas {
    // A long layer over an underlying picture row with no depth test, written past the caches:
    // the row is the frame's and is not read again while the frame is drawn, so fetching its old
    // bytes first would only double the traffic.
    [[VEK_AVX2]] static inline void streamed(copiedspan const& c) {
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
            __m256i const drawn = k.over<F>(load8(c.source + i), under);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(s.row + x), drawn);
        }
        _mm_sfence();
        part.cover.first = x;
        part.cover.last = s.last;
        part.source = c.source + (x - s.first);
        part.under = c.under + (x - s.first);
        portablespans().copied(part);
    }

    [[gnu::target("avx2")]] static void draw(copiedspan const& c) {
        spancover const& s = c.cover;
        int const length = s.last - s.first + 1;
        if constexpr (!F::depth) {
            if (c.under != nullptr && length >= 256 &&
                reinterpret_cast<std::uintptr_t>(s.row) % 4 == 0) {
                streamed(c);
                return;
            }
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
                put8<F>(s, k, x, source, &under);
            } else {
                put8<F>(s, k, x, source);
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
};

[[gnu::target("avx2")]] void copiedavx2(copiedspan const& c) {
    static constexpr auto kernels =
        forms<copiedspan, copiedas>(std::make_integer_sequence<int, formcount>{});
    kernels[std::size_t(formof(c.cover))](c);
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

// The nearest 64-bit integers to v, rounding as llrint does, for |v| below 2^51: added to 1.5 x
// 2^52, each value is rounded to a whole number held in the low bits of the sum.
[[VEK_AVX2]] inline __m256i rounded(__m256d v) {
    __m256d const magic = _mm256_set1_pd(6755399441055744.0);
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(v, magic)),
                            _mm256_castpd_si256(magic));
}

[[VEK_AVX2]] inline __m256d magnitude(__m256d v) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

// a times b in each 64-bit lane, for b from 0 to 2^32 - 1, wrapping as 64-bit integers do.
[[VEK_AVX2]] inline __m256i times(__m256i a, __m256i b) {
    __m256i const high = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), b);
    return _mm256_add_epi64(_mm256_mul_epu32(a, b), _mm256_slli_epi64(high, 32));
}

// texelposition of four 32.32 positions, as four 32-bit integers.
[[VEK_AVX2]] inline __m128i texelpositions(__m256i v) {
    __m256i const shifted =
        _mm256_srli_epi64(_mm256_add_epi64(v, _mm256_set1_epi64x(std::int64_t(1) << 23)), 24);
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(shifted, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// Which of four pieces, from s0, q0 to s1, q1, lie at least one pixel inside the picture's far
// edges, as texturestep::inside tells, one bit each.
[[VEK_AVX2]] inline int insidepieces(texture const& t, __m256i s0, __m256i q0, __m256i s1,
                                     __m256i q1) {
    __m128i const a = texelpositions(s0), b = texelpositions(s1);
    __m128i const c = texelpositions(q0), d = texelpositions(q1);
    __m128i const zero = _mm_setzero_si128();
    __m128i const outside = _mm_or_si128(
        _mm_or_si128(_mm_cmpgt_epi32(zero, _mm_min_epi32(a, b)),
                     _mm_cmpgt_epi32(_mm_max_epi32(a, b), _mm_set1_epi32((t.width - 2) * 256))),
        _mm_or_si128(_mm_cmpgt_epi32(zero, _mm_min_epi32(c, d)),
                     _mm_cmpgt_epi32(_mm_max_epi32(c, d), _mm_set1_epi32((t.height - 2) * 256))));
    return ~_mm_movemask_ps(_mm_castsi128_ps(outside)) & 15;
}

// Four pieces at a time through the same double operations as the portable kernel, in the same
// order; four whose positions are too large to round this way go to the portable kernel. The
// lanes of the last four that lie past the last piece are found and dropped.
// (c + d x) w for four x and w.
[[VEK_AVX2]] inline __m256d weighted(double c, double d, __m256d x, __m256d w) {
    return _mm256_mul_pd(_mm256_add_pd(_mm256_set1_pd(c), _mm256_mul_pd(_mm256_set1_pd(d), x)), w);
}

[[VEK_AVX2]] inline __m256d less(__m256d a, __m256d b) {
    return _mm256_cmp_pd(a, b, _CMP_LT_OQ);
}

[[gnu::target("avx2")]] void perspectiveavx2(texture const& t, rowvalues const& r, int first,
                                             int last, int length, int count, texelsteps* pieces,
                                             bool* stepped) {
    __m256d const half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1.0),
                  reach = _mm256_set1_pd(1048576.0);
    __m256d const fixed = _mm256_set1_pd(4294967296.0),
                  roundable = _mm256_set1_pd(2251799813685248.0);
    __m256d const spanx = _mm256_set1_pd(double(t.spanx)), spany = _mm256_set1_pd(double(t.spany));
    __m128i const lanes = _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(length));
    if (!r.perspective) {
        portablespans().perspective(t, r, first, last, length, count, pieces, stepped);
        return;
    }
    for (int i = 0; i < count; i += 4) {
        int const held = std::min(4, count - i); // lanes past the last piece are not kept
        __m128i const x = _mm_add_epi32(_mm_set1_epi32(first + i * length), lanes);
        __m128i const end =
            _mm_min_epi32(_mm_set1_epi32(last), _mm_add_epi32(x, _mm_set1_epi32(length - 1)));
        __m128i const pixels = _mm_add_epi32(_mm_sub_epi32(end, x), _mm_set1_epi32(1));
        __m256d const xa = _mm256_add_pd(_mm256_cvtepi32_pd(x), half);
        __m256d const xb = _mm256_add_pd(_mm256_cvtepi32_pd(end), half);
        __m256d const wa = _mm256_div_pd(
            one, _mm256_add_pd(_mm256_set1_pd(r.iw), _mm256_mul_pd(_mm256_set1_pd(r.diw), xa)));
        __m256d const wb = _mm256_div_pd(
            one, _mm256_add_pd(_mm256_set1_pd(r.iw), _mm256_mul_pd(_mm256_set1_pd(r.diw), xb)));
        __m256d const ua = weighted(r.u, r.du, xa, wa), ub = weighted(r.u, r.du, xb, wb);
        __m256d const va = weighted(r.v, r.dv, xa, wa), vb = weighted(r.v, r.dv, xb, wb);
        __m256d const n = _mm256_cvtepi32_pd(
            _mm_max_epi32(_mm_sub_epi32(pixels, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
        __m256d const du = _mm256_div_pd(_mm256_sub_pd(ub, ua), n);
        __m256d const dv = _mm256_div_pd(_mm256_sub_pd(vb, va), n);
        __m256d const s0 = _mm256_sub_pd(_mm256_mul_pd(ua, spanx), half);
        __m256d const q0 = _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(one, va), spany), half);
        __m256d const sd = _mm256_mul_pd(du, spanx);
        __m256d const qd = _mm256_mul_pd(_mm256_xor_pd(dv, _mm256_set1_pd(-0.0)), spany);
        __m256d const len = _mm256_cvtepi32_pd(pixels);
        __m256d const ok =
            _mm256_and_pd(_mm256_and_pd(less(magnitude(s0), reach), less(magnitude(q0), reach)),
                          _mm256_and_pd(less(_mm256_mul_pd(magnitude(sd), len), reach),
                                        less(_mm256_mul_pd(magnitude(qd), len), reach)));
        __m256d const sv = _mm256_mul_pd(s0, fixed), qv = _mm256_mul_pd(q0, fixed);
        __m256d const dsv = _mm256_mul_pd(sd, fixed), dqv = _mm256_mul_pd(qd, fixed);
        __m256d const exact = _mm256_and_pd(
            _mm256_and_pd(less(magnitude(sv), roundable), less(magnitude(qv), roundable)),
            _mm256_and_pd(less(magnitude(dsv), roundable), less(magnitude(dqv), roundable)));
        int const steppable = _mm256_movemask_pd(ok) & ((1 << held) - 1);
        if ((steppable & ~_mm256_movemask_pd(exact)) != 0) {
            portablespans().perspective(t, r, first + i * length, last, length, held, pieces + i,
                                        stepped + i);
            continue;
        }
        __m256i const s = rounded(sv), q = rounded(qv), ds = rounded(dsv), dq = rounded(dqv);
        __m256i const sq02 = _mm256_unpacklo_epi64(s, q), sq13 = _mm256_unpackhi_epi64(s, q);
        __m256i const d02 = _mm256_unpacklo_epi64(ds, dq), d13 = _mm256_unpackhi_epi64(ds, dq);
        __m256i const piece[4] = {
            _mm256_permute2x128_si256(sq02, d02, 0x20), _mm256_permute2x128_si256(sq13, d13, 0x20),
            _mm256_permute2x128_si256(sq02, d02, 0x31), _mm256_permute2x128_si256(sq13, d13, 0x31)};
        __m256i const steps = _mm256_cvtepi32_epi64(_mm_sub_epi32(pixels, _mm_set1_epi32(1)));
        int const inside = steppable & insidepieces(t, s, q, _mm256_add_epi64(s, times(ds, steps)),
                                                    _mm256_add_epi64(q, times(dq, steps)));
        for (int k = 0; k < held; ++k) {
            texelsteps& p = pieces[i + k];
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(&p.s), piece[k]);
            stepped[i + k] = (steppable >> k & 1) != 0;
            p.inside = (inside >> k & 1) != 0;
        }
    }
}

// The lighting arithmetic of litcolour for eight pixels, operation for operation in the same
// order, so that every value rounds as it does there.
struct lighter {
    lightrow const& l;

    [[VEK_AVX2]] static inline __m256 along(float v0, float dv, __m256 cx) {
        return _mm256_add_ps(_mm256_set1_ps(v0), _mm256_mul_ps(_mm256_set1_ps(dv), cx));
    }
    // to256: clamped as std::clamp does (a NaN stays), scaled, truncated.
    [[VEK_AVX2]] static inline __m256i to256v(__m256 v) {
        __m256 const zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
        v = _mm256_blendv_ps(v, zero, _mm256_cmp_ps(v, zero, _CMP_LT_OQ));
        v = _mm256_blendv_ps(v, one, _mm256_cmp_ps(one, v, _CMP_LT_OQ));
        return _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(256.0f)), _mm256_set1_ps(0.5f)));
    }
    // modulate, in 32-bit lanes as it wraps.
    [[VEK_AVX2]] static inline __m256i modulated(__m256i c, __m256i r, __m256i g, __m256i b) {
        __m256i const byte = _mm256_set1_epi32(0xFF);
        __m256i const bb = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(c, byte), b), 8);
        __m256i const gg = _mm256_srli_epi32(
            _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(c, 8), byte), g), 8);
        __m256i const rr = _mm256_srli_epi32(
            _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(c, 16), byte), r), 8);
        return _mm256_or_si256(
            bb, _mm256_or_si256(_mm256_slli_epi32(gg, 8), _mm256_slli_epi32(rr, 16)));
    }
    // One channel of highlightof.
    [[VEK_AVX2]] static inline __m256i highlight(__m256 v) {
        return _mm256_srai_epi32(_mm256_mullo_epi32(to256v(v), _mm256_set1_epi32(255)), 8);
    }

    template <bool modulate, bool specular>
    [[VEK_AVX2]] inline __m256i lit(__m256i c, __m256 cx) const {
        __m256 const w = l.flat || !l.perspective
                             ? _mm256_set1_ps(1.0f)
                             : _mm256_div_ps(_mm256_set1_ps(1.0f), along(l.iw0, l.diw, cx));
        if constexpr (modulate) {
            if (l.flat) {
                c = modulated(c, _mm256_set1_epi32(l.flatr), _mm256_set1_epi32(l.flatg),
                              _mm256_set1_epi32(l.flatb));
            } else {
                c = modulated(c, to256v(_mm256_mul_ps(along(l.r0, l.dr, cx), w)),
                              to256v(_mm256_mul_ps(along(l.g0, l.dg, cx), w)),
                              to256v(_mm256_mul_ps(along(l.b0, l.db, cx), w)));
            }
        }
        if constexpr (specular) {
            __m256i add;
            if (l.flat) {
                add = _mm256_set1_epi32(int(l.flatspecular));
            } else {
                __m256i const b = highlight(_mm256_mul_ps(along(l.sb0, l.dsb, cx), w));
                __m256i const g = highlight(_mm256_mul_ps(along(l.sg0, l.dsg, cx), w));
                __m256i const r = highlight(_mm256_mul_ps(along(l.sr0, l.dsr, cx), w));
                add = _mm256_or_si256(
                    b, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(r, 16)));
            }
            c = _mm256_adds_epu8(c, _mm256_and_si256(add, _mm256_set1_epi32(0x00FFFFFF)));
        }
        return _mm256_or_si256(c, _mm256_set1_epi32(int(0xFF000000u)));
    }
};

template <bool modulate, bool specular> [[gnu::target("avx2")]] void litavx2as(litspan const& l) {
    lighter const k{l.light};
    int i = 0;
    for (; i + 8 <= l.count; i += 8) {
        __m256i const blocks = _mm256_add_epi32(_mm256_set1_epi32(l.first + i),
                                                _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        __m256 const cx =
            _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi32(blocks, _mm256_set1_epi32(l.size))),
                          _mm256_set1_ps(float(l.size) * 0.5f));
        store8(l.colours + i, k.lit<modulate, specular>(load8(l.colours + i), cx));
    }
    litspan rest = l;
    rest.colours += i;
    rest.first += i;
    rest.count -= i;
    portablespans().lit(rest);
}

[[gnu::target("avx2")]] void litavx2(litspan const& l) {
    if (l.modulated) {
        (l.specular ? litavx2as<true, true> : litavx2as<true, false>)(l);
    } else {
        (l.specular ? litavx2as<false, true> : litavx2as<false, false>)(l);
    }
}

#undef VEK_AVX2

} // namespace

std::vector<spankernels> spanvariants() {
    __builtin_cpu_init();
    std::vector<spankernels> variants{portablespans()};
    if (__builtin_cpu_supports("avx2")) {
        variants.push_back(
            {"avx2", texturedavx2, copiedavx2, averagedavx2, perspectiveavx2, litavx2});
    }
    return variants;
}

} // namespace softengine
