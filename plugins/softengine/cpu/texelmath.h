// Pixel arithmetic shared by the rasteriser and the portable span kernels: blends in 1/256
// steps, tints, byte orders, and bilinear sampling in fixed point.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plugins/softengine/texture.h"

namespace softengine {

// a to b by f/256, f from 0 to 256, each of the four bytes on its own.
[[gnu::always_inline]] inline std::uint32_t lerp(std::uint32_t a, std::uint32_t b,
                                                 std::uint32_t f) {
    std::uint32_t const g = 256 - f;
    std::uint32_t const rb = (((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    std::uint32_t const ag =
        (((a >> 8) & 0xFF00FFu) * g + ((b >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

// Blue, green and red times b/256, g/256, r/256; the alpha byte becomes 0.
[[gnu::always_inline]] inline std::uint32_t modulate(std::uint32_t c, int r, int g, int b) {
    std::uint32_t const bb = ((c & 0xFFu) * std::uint32_t(b)) >> 8;
    std::uint32_t const gg = (((c >> 8) & 0xFFu) * std::uint32_t(g)) >> 8;
    std::uint32_t const rr = (((c >> 16) & 0xFFu) * std::uint32_t(r)) >> 8;
    return bb | gg << 8 | rr << 16;
}

[[gnu::always_inline]] inline std::uint32_t reorder(std::uint32_t p, swizzle order) {
    switch (order) {
    case swizzle::bgra:
        return p;
    case swizzle::rgba:
        return (p & 0x0000FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    case swizzle::abgr:
        return p >> 8;
    case swizzle::argb:
        return ((p >> 24) & 0xFFu) | ((p >> 8) & 0xFF00u) | ((p << 8) & 0xFF0000u);
    }
    return p;
}

[[gnu::always_inline]] inline int wrap(int i, int n) {
    if (unsigned(i) < unsigned(n)) {
        return i;
    }
    int const r = i % n;
    return r < 0 ? r + n : r;
}

// Bilinear between pixel centres at (si, qi), picture pixels in 1/256 with 0 at the centre of
// the top-left pixel; a sample on a pixel centre gives that pixel exactly. The alpha byte is 0.
[[gnu::always_inline]] inline std::uint32_t samplefixed(texture const& t, int si, int qi,
                                                        bool repeatu, bool repeatv) {
    int const ix = si >> 8, fx = si & 255;
    int const iy = qi >> 8, fy = qi & 255;
    int x0, x1, y0, y1;
    if (repeatu) {
        x0 = wrap(ix, t.width);
        x1 = x0 + 1 == t.width ? 0 : x0 + 1;
    } else {
        x0 = std::clamp(ix, 0, t.width - 1);
        x1 = std::min(x0 + 1, t.width - 1);
        x1 = ix < 0 ? 0 : x1;
    }
    if (repeatv) {
        y0 = wrap(iy, t.height);
        y1 = y0 + 1 == t.height ? 0 : y0 + 1;
    } else {
        y0 = std::clamp(iy, 0, t.height - 1);
        y1 = std::min(y0 + 1, t.height - 1);
        y1 = iy < 0 ? 0 : y1;
    }
    unsigned char const* const r0 = t.top + std::ptrdiff_t(y0) * t.stride;
    std::uint32_t p;
    std::memcpy(&p, r0 + std::ptrdiff_t(x0) * 4, 4);
    if ((fx | fy) != 0) {
        unsigned char const* const r1 = t.top + std::ptrdiff_t(y1) * t.stride;
        std::uint32_t p01, p10, p11;
        std::memcpy(&p01, r0 + std::ptrdiff_t(x1) * 4, 4);
        std::memcpy(&p10, r1 + std::ptrdiff_t(x0) * 4, 4);
        std::memcpy(&p11, r1 + std::ptrdiff_t(x1) * 4, 4);
        p = lerp(lerp(p, p01, std::uint32_t(fx)), lerp(p10, p11, std::uint32_t(fx)),
                 std::uint32_t(fy));
    }
    return (t.order == swizzle::bgra ? p : reorder(p, t.order)) & 0x00FFFFFFu;
}

// The same for a position known to lie at least one pixel inside the picture's far edges.
[[gnu::always_inline]] inline std::uint32_t sampleinside(texture const& t, int si, int qi) {
    int const ix = si >> 8, fx = si & 255;
    int const iy = qi >> 8, fy = qi & 255;
    unsigned char const* const r0 = t.top + std::ptrdiff_t(iy) * t.stride + std::ptrdiff_t(ix) * 4;
    std::uint32_t p00, p01, p10, p11;
    std::memcpy(&p00, r0, 4);
    std::memcpy(&p01, r0 + 4, 4);
    std::memcpy(&p10, r0 + t.stride, 4);
    std::memcpy(&p11, r0 + t.stride + 4, 4);
    std::uint32_t const p = lerp(lerp(p00, p01, std::uint32_t(fx)),
                                 lerp(p10, p11, std::uint32_t(fx)), std::uint32_t(fy));
    return (t.order == swizzle::bgra ? p : reorder(p, t.order)) & 0x00FFFFFFu;
}

// A texture position of 32.32 fixed point in 1/256 pixel, rounded.
[[gnu::always_inline]] inline int texelposition(std::int64_t v) {
    return int((v + (std::int64_t(1) << 23)) >> 24);
}

} // namespace softengine
