// Pixel arithmetic shared by the rasteriser and the portable span kernels: blends in 1/256
// steps, tints, byte orders, bilinear sampling in fixed point, and lighting.
#pragma once

#include <algorithm>
#include <cmath>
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

// Texture positions stepped along a span in 32.32 fixed point, for triangles whose texture
// coordinates are affine on the screen; false when the values are too large for it.
struct texturestep {
    std::int64_t s, q, ds, dq;
    bool set(texture const& t, double u, double du, double v, double dv, int length) {
        double const s0 = u * t.spanx - 0.5, q0 = (1.0 - v) * t.spany - 0.5;
        double const sd = du * t.spanx, qd = -dv * t.spany;
        double const reach = 1048576.0; // texels
        if (!(std::fabs(s0) < reach && std::fabs(q0) < reach && std::fabs(sd) * length < reach &&
              std::fabs(qd) * length < reach)) {
            return false;
        }
        constexpr double one = 4294967296.0;
        s = std::llrint(s0 * one);
        q = std::llrint(q0 * one);
        ds = std::llrint(sd * one);
        dq = std::llrint(qd * one);
        return true;
    }
    // Whether every position of a run of length steps lies at least one pixel inside the
    // picture's far edges, so that sampling needs no clamping or wrapping.
    bool inside(texture const& t, int length) const {
        int const s0 = texelposition(s), q0 = texelposition(q);
        int const s1 = texelposition(s + ds * (length - 1));
        int const q1 = texelposition(q + dq * (length - 1));
        int const wmax = (t.width - 2) * 256, hmax = (t.height - 2) * 256;
        return std::min(s0, s1) >= 0 && std::max(s0, s1) <= wmax && std::min(q0, q1) >= 0 &&
               std::max(q0, q1) <= hmax;
    }
};

// 0..1 to 0..256, rounded.
[[gnu::always_inline]] inline int to256(float v) {
    return int(std::clamp(v, 0.0f, 1.0f) * 256.0f + 0.5f);
}

// Blue, green and red of a plus those of b, each at most 255; a's alpha byte kept.
[[gnu::always_inline]] inline std::uint32_t addsaturated(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        std::uint32_t const s = ((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu);
        out |= std::min(s, 255u) << shift;
    }
    return out | (a & 0xFF000000u);
}

// The bytes a highlight of red, green and blue (0..1) adds to a pixel.
[[gnu::always_inline]] inline std::uint32_t highlightof(float r, float g, float b) {
    return std::uint32_t(to256(b) * 255 >> 8) | std::uint32_t(to256(g) * 255 >> 8) << 8 |
           std::uint32_t(to256(r) * 255 >> 8) << 16;
}

// A triangle's colour and highlight along one line of it: each value v0 + dv * cx at pixel centre
// cx, times the weight there, 1 / (iw0 + diw * cx) under perspective and 1 without; or, flat, the
// same colour and highlight everywhere.
struct lightrow {
    float iw0 = 1.0f, diw = 0.0f;
    float r0 = 1.0f, dr = 0.0f, g0 = 1.0f, dg = 0.0f, b0 = 1.0f, db = 0.0f;
    float sr0 = 0.0f, dsr = 0.0f, sg0 = 0.0f, dsg = 0.0f, sb0 = 0.0f, dsb = 0.0f;
    bool perspective = false;
    bool flat = true;
    int flatr = 256, flatg = 256, flatb = 256; // 0..256
    std::uint32_t flatspecular = 0;            // as highlightof gives it

    float weight(float cx) const { return perspective ? 1.0f / (iw0 + diw * cx) : 1.0f; }
};

// Colour c at cx, with weight w, times the colour there and with the highlight there added; the
// alpha byte 0xFF.
template <bool modulated, bool specular>
[[gnu::always_inline]] inline std::uint32_t litcolour(lightrow const& l, float cx, float w,
                                                      std::uint32_t c) {
    if constexpr (modulated) {
        c = l.flat ? modulate(c, l.flatr, l.flatg, l.flatb)
                   : modulate(c, to256((l.r0 + l.dr * cx) * w), to256((l.g0 + l.dg * cx) * w),
                              to256((l.b0 + l.db * cx) * w));
    }
    if constexpr (specular) {
        c = addsaturated(c, l.flat ? l.flatspecular
                                   : highlightof((l.sr0 + l.dsr * cx) * w, (l.sg0 + l.dsg * cx) * w,
                                                 (l.sb0 + l.dsb * cx) * w));
    }
    return c | 0xFF000000u;
}

// What a row's perspective steps are found from: 1/w and the texture coordinates times it at
// x = 0 of the line, and their steps along it.
struct rowvalues {
    double iw, u, v, diw, du, dv;
    bool perspective;
    // 1/w at x: the weight of the coordinates there.
    double weight(double x) const { return perspective ? 1.0 / (iw + diw * x) : 1.0; }
};

// The stepped positions of count points evenly spaced from xa to xb on the row, exact at both
// ends, given the weights wa and wb there; false when they are too large to step.
inline bool stepwith(texture const& t, rowvalues const& r, double xa, double xb, double wa,
                     double wb, int count, texturestep& step) {
    double const ua = (r.u + r.du * xa) * wa;
    double const ub = (r.u + r.du * xb) * wb;
    double const va = (r.v + r.dv * xa) * wa;
    double const vb = (r.v + r.dv * xb) * wb;
    double const n = count > 1 ? double(count - 1) : 1.0;
    return step.set(t, ua, (ub - ua) / n, va, (vb - va) / n, count);
}

} // namespace softengine
