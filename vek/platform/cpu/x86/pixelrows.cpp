// Platform layer: the row primitives on x86-64, byte shuffles of SSSE3 and AVX2 chosen by what
// the processor offers when the first row is converted.
#include "vek/platform/cpu/pixelrows.h"

#include <immintrin.h>

namespace vek::platform {

namespace {

constexpr char z = -1; // a shuffle index that yields a zero byte

[[gnu::target("ssse3"), gnu::always_inline]] inline __m128i load16(unsigned char const* p) {
    return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
}

[[gnu::target("ssse3"), gnu::always_inline]] inline void store16(unsigned char* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Sixteen three-byte pixels (48 bytes) into sixteen four-byte pixels. The last load starts at
// byte 32 so that nothing past the block is read.
[[gnu::target("ssse3"), gnu::always_inline]] inline void addalpha16(unsigned char const* s,
                                                                    unsigned char* d) {
    __m128i const spread = _mm_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z);
    __m128i const spreadlate = _mm_setr_epi8(4, 5, 6, z, 7, 8, 9, z, 10, 11, 12, z, 13, 14, 15, z);
    __m128i const opaque = _mm_set1_epi32(int(0xff000000u));
    store16(d, _mm_or_si128(_mm_shuffle_epi8(load16(s), spread), opaque));
    store16(d + 16, _mm_or_si128(_mm_shuffle_epi8(load16(s + 12), spread), opaque));
    store16(d + 32, _mm_or_si128(_mm_shuffle_epi8(load16(s + 24), spread), opaque));
    store16(d + 48, _mm_or_si128(_mm_shuffle_epi8(load16(s + 32), spreadlate), opaque));
}

// The three 16-byte words of sixteen three-byte pixels, made from four words of four-byte
// pixels a, b, c, e; each source word's twelve colour bytes are split where the output words
// meet. Written for one 128-bit lane, so that the AVX2 form can run it on two blocks at once.
struct dropalphamasks {
    __m128i first, secondlate, secondearly, thirdlate, thirdearly, fourth;
};

[[gnu::target("ssse3"), gnu::always_inline]] inline dropalphamasks makedropalphamasks() {
    return {
        _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, z, z, z, z),
        _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, 0, 1, 2, 4),
        _mm_setr_epi8(5, 6, 8, 9, 10, 12, 13, 14, z, z, z, z, z, z, z, z),
        _mm_setr_epi8(z, z, z, z, z, z, z, z, 0, 1, 2, 4, 5, 6, 8, 9),
        _mm_setr_epi8(10, 12, 13, 14, z, z, z, z, z, z, z, z, z, z, z, z),
        _mm_setr_epi8(z, z, z, z, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14),
    };
}

// Sixteen four-byte pixels (64 bytes) into sixteen three-byte pixels.
[[gnu::target("ssse3"), gnu::always_inline]] inline void dropalpha16(unsigned char const* s,
                                                                     unsigned char* d) {
    dropalphamasks const m = makedropalphamasks();
    __m128i const a = load16(s), b = load16(s + 16), c = load16(s + 32), e = load16(s + 48);
    store16(d, _mm_or_si128(_mm_shuffle_epi8(a, m.first), _mm_shuffle_epi8(b, m.secondlate)));
    store16(d + 16,
            _mm_or_si128(_mm_shuffle_epi8(b, m.secondearly), _mm_shuffle_epi8(c, m.thirdlate)));
    store16(d + 32, _mm_or_si128(_mm_shuffle_epi8(c, m.thirdearly), _mm_shuffle_epi8(e, m.fourth)));
}

[[gnu::target("ssse3")]] void addalphassse3(unsigned char const* s, unsigned char* d,
                                            std::uint32_t width) {
    std::uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        addalpha16(s + 3 * std::size_t(x), d + 4 * std::size_t(x));
    }
    portablepixelrows().addalpha(s + 3 * std::size_t(x), d + 4 * std::size_t(x), width - x);
}

[[gnu::target("ssse3")]] void dropalphassse3(unsigned char const* s, unsigned char* d,
                                             std::uint32_t width) {
    std::uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        dropalpha16(s + 4 * std::size_t(x), d + 3 * std::size_t(x));
    }
    portablepixelrows().dropalpha(s + 4 * std::size_t(x), d + 3 * std::size_t(x), width - x);
}

// Two 16-byte loads, one for each 128-bit lane.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load2x16(unsigned char const* low,
                                                                    unsigned char const* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load16(low)), load16(high), 1);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i bothlanes(__m128i mask) {
    return _mm256_broadcastsi128_si256(mask);
}

// Eight pixels a step: bytes 0-15 feed the low lane and bytes 8-23 the high lane, so that
// nothing past the 24 source bytes is read.
[[gnu::target("avx2")]] void addalphaavx2(unsigned char const* s, unsigned char* d,
                                          std::uint32_t width) {
    __m256i const spread = _mm256_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z, //
                                            4, 5, 6, z, 7, 8, 9, z, 10, 11, 12, z, 13, 14, 15, z);
    __m256i const opaque = _mm256_set1_epi32(int(0xff000000u));
    std::uint32_t x = 0;
    for (; x + 8 <= width; x += 8, s += 24, d += 32) {
        __m256i const pixels = _mm256_shuffle_epi8(load2x16(s, s + 8), spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_or_si256(pixels, opaque));
    }
    portablepixelrows().addalpha(s, d, width - x);
}

// Thirty-two pixels a step: the sixteen-pixel block of the SSSE3 form runs in each lane, the low
// lane on pixels 0-15 and the high lane on pixels 16-31, and the lanes are put back in order.
[[gnu::target("avx2")]] void dropalphaavx2(unsigned char const* s, unsigned char* d,
                                           std::uint32_t width) {
    dropalphamasks const m = makedropalphamasks();
    __m256i const first = bothlanes(m.first), secondlate = bothlanes(m.secondlate),
                  secondearly = bothlanes(m.secondearly), thirdlate = bothlanes(m.thirdlate),
                  thirdearly = bothlanes(m.thirdearly), fourth = bothlanes(m.fourth);
    std::uint32_t x = 0;
    for (; x + 32 <= width; x += 32, s += 128, d += 96) {
        __m256i const a = load2x16(s, s + 64), b = load2x16(s + 16, s + 80),
                      c = load2x16(s + 32, s + 96), e = load2x16(s + 48, s + 112);
        __m256i const o0 =
            _mm256_or_si256(_mm256_shuffle_epi8(a, first), _mm256_shuffle_epi8(b, secondlate));
        __m256i const o1 =
            _mm256_or_si256(_mm256_shuffle_epi8(b, secondearly), _mm256_shuffle_epi8(c, thirdlate));
        __m256i const o2 =
            _mm256_or_si256(_mm256_shuffle_epi8(c, thirdearly), _mm256_shuffle_epi8(e, fourth));
        auto* const out = reinterpret_cast<__m256i*>(d);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(o0, o1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(o2, o0, 0x30));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(o1, o2, 0x31));
    }
    if (x + 16 <= width) {
        dropalpha16(s, d);
        x += 16, s += 64, d += 48;
    }
    portablepixelrows().dropalpha(s, d, width - x);
}

pixelrowkernels const& chosen() {
    static pixelrowkernels const best = pixelrowvariants().back();
    return best;
}

} // namespace

void addalpharow(unsigned char const* source, unsigned char* destination, std::uint32_t width) {
    chosen().addalpha(source, destination, width);
}

void dropalpharow(unsigned char const* source, unsigned char* destination, std::uint32_t width) {
    chosen().dropalpha(source, destination, width);
}

std::vector<pixelrowkernels> pixelrowvariants() {
    __builtin_cpu_init();
    std::vector<pixelrowkernels> variants{portablepixelrows()};
    if (__builtin_cpu_supports("ssse3")) {
        variants.push_back({"ssse3", addalphassse3, dropalphassse3});
    }
    if (__builtin_cpu_supports("avx2")) {
        variants.push_back({"avx2", addalphaavx2, dropalphaavx2});
    }
    return variants;
}

} // namespace vek::platform
