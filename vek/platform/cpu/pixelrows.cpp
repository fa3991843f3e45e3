// Platform layer: the portable row primitives of the picture converter, words at a time.
#include "vek/platform/cpu/pixelrows.h"

#include <bit>
#include <cstring>

namespace vek::platform {

namespace {

// Converts rows between three-byte and four-byte pixels by gathering several pixels in integer
// words and moving them with shifts and masks. Each converter runs its block loop first and then a
// byte loop that finishes the leftover pixels. The shifts take the first byte in memory as the
// lowest bits, so on any other byte order the byte loop does the whole row. The two converters are
// handed out together as a table of function pointers.
constexpr bool littleendian = std::endian::native == std::endian::little;

// Going through memcpy lets a word start at any address; dereferencing a cast pointer would break
// the alignment and aliasing rules.
std::uint32_t load32(unsigned char const* p) {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void store32(unsigned char* p, std::uint32_t w) {
    std::memcpy(p, &w, sizeof w);
}

std::uint64_t load64(unsigned char const* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void store64(unsigned char* p, std::uint64_t w) {
    std::memcpy(p, &w, sizeof w);
}

// Eight pixels at a time: three 64-bit words of three-byte pixels make four words of two
// four-byte pixels each.
void addalphaportable(unsigned char const* s, unsigned char* d, std::uint32_t width) {
    constexpr std::uint64_t low = 0x0000000000ffffffu, high = 0x00ffffff00000000u;
    constexpr std::uint64_t opaque2 = 0xff000000ff000000u;
    std::uint32_t x = 0;
    if constexpr (littleendian) {
        for (; x + 8 <= width; x += 8, s += 24, d += 32) {
            std::uint64_t const q0 = load64(s), q1 = load64(s + 8), q2 = load64(s + 16);
            store64(d, (q0 & low) | ((q0 << 8) & high) | opaque2);
            // Pixel 2 straddles two words: its bytes 6 and 7 are the top of q0 and its byte 8 is
            // the bottom of q1. Pixel 5 is split the same way between q1 and q2.
            store64(d + 8, (q0 >> 48) | ((q1 << 16) & 0x0000000000ff0000u) | ((q1 << 24) & high) |
                               opaque2);
            store64(d + 16, ((q1 >> 32) & low) | ((q1 >> 24) & 0x000000ff00000000u) |
                                ((q2 << 40) & 0x00ffff0000000000u) | opaque2);
            store64(d + 24, ((q2 >> 16) & low) | ((q2 >> 8) & high) | opaque2);
        }
    }
    for (; x < width; ++x, s += 3, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
    }
}

void dropalphaportable(unsigned char const* s, unsigned char* d, std::uint32_t width) {
    std::uint32_t x = 0;
    if constexpr (littleendian) {
        for (; x + 4 <= width; x += 4, s += 16, d += 12) {
            std::uint32_t const w0 = load32(s), w1 = load32(s + 4), w2 = load32(s + 8),
                                w3 = load32(s + 12);
            // The shift by 24 keeps only the first byte of w1 and pushes its alpha out, so it
            // needs no mask; the other two colour bytes open the next word.
            store32(d, (w0 & 0x00ffffffu) | (w1 << 24));
            store32(d + 4, ((w1 >> 8) & 0x0000ffffu) | (w2 << 16));
            store32(d + 8, ((w2 >> 16) & 0x000000ffu) | (w3 << 8));
        }
    }
    for (; x < width; ++x, s += 4, d += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

} // namespace

pixelrowkernels portablepixelrows() {
    return {"portable", addalphaportable, dropalphaportable};
}

} // namespace vek::platform
