// The triangle rasteriser.
//
// Corners are snapped to 1/256 pixel and coverage is decided with exact integer edge functions
// and a top-left rule, so triangles sharing an edge cover every pixel along it exactly once.
// Each row's span is found by solving the three edge inequalities for x, then the span's
// pixels are shaded by one of sixteen specialised loops.
#include "plugins/softengine/rasteriser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "plugins/softengine/threadpool.h"

namespace softengine {

namespace {

constexpr int subpixel = 256;

// A value across the triangle: c + dx * x + dy * y at pixel centre coordinates.
struct plane {
    float c = 0.0f, dx = 0.0f, dy = 0.0f;
    float at(float x, float y) const { return c + dx * x + dy * y; }
};

plane planeof(double const (&x)[3], double const (&y)[3], double f0, double f1, double f2) {
    double const x10 = x[1] - x[0], y10 = y[1] - y[0];
    double const x20 = x[2] - x[0], y20 = y[2] - y[0];
    double const area = x10 * y20 - x20 * y10;
    double const dx = ((f1 - f0) * y20 - (f2 - f0) * y10) / area;
    double const dy = ((f2 - f0) * x10 - (f1 - f0) * x20) / area;
    return {float(f0 - dx * x[0] - dy * y[0]), float(dx), float(dy)};
}

std::int64_t floordiv(std::int64_t n, std::int64_t d) { // d > 0
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

[[gnu::always_inline]] inline std::uint32_t lerp(std::uint32_t a, std::uint32_t b,
                                                 std::uint32_t f) { // f from 0 to 256
    std::uint32_t const g = 256 - f;
    std::uint32_t const rb = (((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    std::uint32_t const ag =
        (((a >> 8) & 0xFF00FFu) * g + ((b >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

std::uint32_t addsaturated(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        std::uint32_t const s = ((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu);
        out |= std::min(s, 255u) << shift;
    }
    return out | (a & 0xFF000000u);
}

[[gnu::always_inline]] inline int to256(float v) { // 0..1 to 0..256, rounded
    return int(std::clamp(v, 0.0f, 1.0f) * 256.0f + 0.5f);
}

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

// floor(v + 0.5) for values well inside the int range, without a library call.
[[gnu::always_inline]] inline int roundnearest(float v) {
    float const h = v + 0.5f;
    int const i = int(h);
    return i - (float(i) > h ? 1 : 0);
}

// Bilinear between pixel centres at (si, qi), picture pixels in 1/256 with 0 at the centre of
// the top-left pixel; a sample on a pixel centre gives that pixel exactly.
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

// The same at texture coordinates (u, v): u = 0..1 spans the picture left to right, v = 0..1
// bottom to top.
[[gnu::always_inline]] inline std::uint32_t sample(texture const& t, float u, float v, bool repeatu,
                                                   bool repeatv) {
    float const s = std::clamp(u * t.spanx - 0.5f, -4.0e6f, 4.0e6f);
    float const q = std::clamp((1.0f - v) * t.spany - 0.5f, -4.0e6f, 4.0e6f);
    return samplefixed(t, roundnearest(s * 256.0f), roundnearest(q * 256.0f), repeatu, repeatv);
}

} // namespace

struct rasteriser::setup {
    std::int64_t a[3], b[3], c[3]; // edge i: a * px + b * py + c, in 1/256 pixels
    int bias[3];                   // 1 where a pixel exactly on the edge is outside
    int xmin, xmax, ymin, ymax;    // pixel bounds inside the target
    plane z, iw, u, v, r, g, bl, al, sr, sg, sb;
    bool perspective;
    bool flat; // one colour, opacity and highlight over the whole triangle
    int flatr, flatg, flatb, flata;
    std::uint32_t flatspecular;
    material m;
    int kernel; // which span loop
};

rasteriser::rasteriser() = default;
rasteriser::~rasteriser() = default;

void rasteriser::begin(int w, int h) {
    triangles.clear();
    width = w;
    height = h;
}

std::size_t rasteriser::count() const {
    return triangles.size();
}

void rasteriser::add(screenvertex const (&corners)[3], material const& m) {
    std::int64_t fx[3], fy[3];
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y) ||
            std::fabs(corners[i].x) > 1.0e7f || std::fabs(corners[i].y) > 1.0e7f) {
            return;
        }
        fx[i] = std::llrint(double(corners[i].x) * subpixel);
        fy[i] = std::llrint(double(corners[i].y) * subpixel);
    }
    std::int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
    if (area == 0) {
        return;
    }
    int order[3] = {0, 1, 2};
    if (area < 0) {
        std::swap(order[1], order[2]);
        area = -area;
    }
    setup s{};
    std::int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = fx[order[i]];
        y[i] = fy[order[i]];
    }
    std::int64_t const minx = std::min({x[0], x[1], x[2]});
    std::int64_t const maxx = std::max({x[0], x[1], x[2]});
    std::int64_t const miny = std::min({y[0], y[1], y[2]});
    std::int64_t const maxy = std::max({y[0], y[1], y[2]});
    // Pixels whose centre (256 i + 128) can lie inside.
    s.xmin = int(std::max<std::int64_t>(0, floordiv(minx - 128, subpixel)));
    s.xmax = int(std::min<std::int64_t>(width - 1, floordiv(maxx - 128, subpixel) + 1));
    s.ymin = int(std::max<std::int64_t>(0, floordiv(miny - 128, subpixel)));
    s.ymax = int(std::min<std::int64_t>(height - 1, floordiv(maxy - 128, subpixel) + 1));
    if (s.xmin > s.xmax || s.ymin > s.ymax) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        int const j = (i + 1) % 3;
        std::int64_t const dx = x[j] - x[i];
        std::int64_t const dy = y[j] - y[i];
        s.a[i] = -dy;
        s.b[i] = dx;
        s.c[i] = dy * x[i] - dx * y[i];
        bool const topleft = dy < 0 || (dy == 0 && dx > 0);
        s.bias[i] = topleft ? 0 : 1;
    }

    double px[3], py[3];
    screenvertex const* v[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = &corners[order[i]];
        px[i] = double(x[i]) / subpixel;
        py[i] = double(y[i]) / subpixel;
    }
    s.perspective = !(v[0]->iw == v[1]->iw && v[1]->iw == v[2]->iw);
    auto value = [&](auto field) {
        double f[3];
        for (int i = 0; i < 3; ++i) {
            double const w = s.perspective ? double(v[i]->iw) : 1.0;
            f[i] = double(v[i]->*field) * w;
        }
        return planeof(px, py, f[0], f[1], f[2]);
    };
    s.z = planeof(px, py, v[0]->z, v[1]->z, v[2]->z);
    s.iw = planeof(px, py, v[0]->iw, v[1]->iw, v[2]->iw);
    s.u = value(&screenvertex::u);
    s.v = value(&screenvertex::v);
    s.r = value(&screenvertex::r);
    s.g = value(&screenvertex::g);
    s.bl = value(&screenvertex::b);
    s.al = value(&screenvertex::a);
    s.sr = value(&screenvertex::sr);
    s.sg = value(&screenvertex::sg);
    s.sb = value(&screenvertex::sb);
    s.m = m;
    auto same = [&](float screenvertex::*field) {
        return v[0]->*field == v[1]->*field && v[1]->*field == v[2]->*field;
    };
    s.flat = same(&screenvertex::r) && same(&screenvertex::g) && same(&screenvertex::b) &&
             same(&screenvertex::a) && same(&screenvertex::sr) && same(&screenvertex::sg) &&
             same(&screenvertex::sb);
    s.flatr = to256(v[0]->r);
    s.flatg = to256(v[0]->g);
    s.flatb = to256(v[0]->b);
    s.flata = to256(v[0]->a);
    s.flatspecular = std::uint32_t(to256(v[0]->sb) * 255 >> 8) |
                     std::uint32_t(to256(v[0]->sg) * 255 >> 8) << 8 |
                     std::uint32_t(to256(v[0]->sr) * 255 >> 8) << 16;
    if (m.tex != nullptr && m.tex->empty()) {
        s.m.tex = nullptr;
    }
    s.kernel = (s.m.tex != nullptr ? 1 : 0) | (m.modulate ? 2 : 0) | (m.blend ? 4 : 0) |
               (m.specular ? 8 : 0);
    triangles.push_back(s);
}

namespace {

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
        int const s0 = at(s), q0 = at(q);
        int const s1 = at(s + ds * (length - 1)), q1 = at(q + dq * (length - 1));
        int const wmax = (t.width - 2) * 256, hmax = (t.height - 2) * 256;
        return std::min(s0, s1) >= 0 && std::max(s0, s1) <= wmax && std::min(q0, q1) >= 0 &&
               std::max(q0, q1) <= hmax;
    }
    // The current position in 1/256 pixel, rounded.
    static int at(std::int64_t v) { return int((v + (std::int64_t(1) << 23)) >> 24); }
};

// A span whose texture positions fall on the pixel centres of one picture row, one pixel
// further for each pixel of the span (a picture shown at its own size, as full-frame and
// sliding layers are): the pixels are copied, with one colour and opacity for the triangle.
template <bool modulated, bool blended>
void copyspan(std::uint32_t const* src, int first, int last, float z0, float dz, int r, int g,
              int b, int alpha, std::uint32_t* row, float* depth) {
    bool const tinted = modulated && (r & g & b) != 256;
    // Written without branches so that the compiler can work on several pixels at once.
    for (int x = first; x <= last; ++x) {
        float const z = z0 + dz * (float(x) + 0.5f);
        bool const pass = z <= depth[x];
        std::uint32_t c;
        std::memcpy(&c, src + (x - first), 4);
        if (tinted) {
            c = modulate(c, r, g, b);
        }
        c |= 0xFF000000u;
        std::uint32_t const old = row[x];
        if constexpr (blended) {
            std::uint32_t const mixed = lerp(old, c, std::uint32_t(alpha));
            row[x] = pass ? mixed : old;
        } else {
            row[x] = pass ? c : old;
            depth[x] = pass ? z : depth[x];
        }
    }
}

// Whether the stepped span can be copied from the picture; src then points at its first pixel.
bool copyable(texturestep const& step, texture const& t, int length, std::uint32_t const*& src) {
    if (t.order != swizzle::bgra) {
        return false;
    }
    int const s0 = texturestep::at(step.s);
    int const q0 = texturestep::at(step.q);
    int const s1 = texturestep::at(step.s + step.ds * (length - 1));
    int const q1 = texturestep::at(step.q + step.dq * (length - 1));
    // Rounding is monotonic along the span, so exact ends one pixel apart per step mean every
    // position between them is exact too.
    if (((s0 | q0) & 255) != 0 || s1 - s0 != 256 * (length - 1) || q1 != q0) {
        return false;
    }
    int const x = s0 >> 8, y = q0 >> 8;
    if (x < 0 || x + length > t.width || y < 0 || y >= t.height) {
        return false;
    }
    src = reinterpret_cast<std::uint32_t const*>(t.top + std::ptrdiff_t(y) * t.stride) + x;
    return true;
}

template <bool textured, bool modulated, bool blended, bool specular, typename S>
void shadespan(S const& s, int y, int first, int last, std::uint32_t* row, float* depth) {
    float const cy = float(y) + 0.5f;
    float const z0 = s.z.c + s.z.dy * cy;
    float const iw0 = s.iw.c + s.iw.dy * cy;
    float const u0 = s.u.c + s.u.dy * cy, v0 = s.v.c + s.v.dy * cy;
    float const r0 = s.r.c + s.r.dy * cy, g0 = s.g.c + s.g.dy * cy;
    float const b0 = s.bl.c + s.bl.dy * cy, a0 = s.al.c + s.al.dy * cy;
    float const sr0 = s.sr.c + s.sr.dy * cy, sg0 = s.sg.c + s.sg.dy * cy;
    float const sb0 = s.sb.c + s.sb.dy * cy;
    texture const* const tex = s.m.tex;
    bool const perspective = s.perspective;
    bool const flat = s.flat;
    texturestep step{};
    bool stepped = false;
    bool safe = false;
    if constexpr (textured) {
        double const cx = double(first) + 0.5;
        stepped =
            !perspective && step.set(*tex, double(u0) + double(s.u.dx) * cx, s.u.dx,
                                     double(v0) + double(s.v.dx) * cx, s.v.dx, last - first + 1);
        safe = stepped && step.inside(*tex, last - first + 1);
        std::uint32_t const* src = nullptr;
        if constexpr (!specular) {
            if (stepped && (!modulated || flat) && copyable(step, *tex, last - first + 1, src)) {
                copyspan<modulated, blended>(src, first, last, z0, s.z.dx, s.flatr, s.flatg,
                                             s.flatb, modulated ? s.flata : 256, row, depth);
                return;
            }
        }
    }
    // Under perspective the texture position is exact every few pixels and stepped evenly
    // between, which keeps divisions out of the loop.
    constexpr int chunk = 16;
    int chunkend = perspective ? first - 1 : last;
    bool const colourvaries = (modulated || specular) && !flat;
    for (int x = first; x <= last; ++x) {
        float const cx = float(x) + 0.5f;
        if constexpr (textured) {
            if (x > chunkend) {
                chunkend = std::min(last, x + chunk - 1);
                double const xa = double(x) + 0.5, xb = double(chunkend) + 0.5;
                double const wa = 1.0 / (double(iw0) + double(s.iw.dx) * xa);
                double const wb = 1.0 / (double(iw0) + double(s.iw.dx) * xb);
                double const ua = (double(u0) + double(s.u.dx) * xa) * wa;
                double const ub = (double(u0) + double(s.u.dx) * xb) * wb;
                double const va = (double(v0) + double(s.v.dx) * xa) * wa;
                double const vb = (double(v0) + double(s.v.dx) * xb) * wb;
                double const n = chunkend > x ? double(chunkend - x) : 1.0;
                stepped = step.set(*tex, ua, (ub - ua) / n, va, (vb - va) / n, chunkend - x + 1);
                safe = stepped && step.inside(*tex, chunkend - x + 1);
            }
        }
        float const z = z0 + s.z.dx * cx;
        if (z > depth[x]) {
            if constexpr (textured) {
                step.s += step.ds;
                step.q += step.dq;
            }
            continue;
        }
        float const w =
            perspective && (colourvaries || !stepped) ? 1.0f / (iw0 + s.iw.dx * cx) : 1.0f;
        std::uint32_t c = 0xFFFFFFu;
        if constexpr (textured) {
            if (safe) {
                c = sampleinside(*tex, texturestep::at(step.s), texturestep::at(step.q));
                step.s += step.ds;
                step.q += step.dq;
            } else if (stepped) {
                c = samplefixed(*tex, texturestep::at(step.s), texturestep::at(step.q), s.m.repeatu,
                                s.m.repeatv);
                step.s += step.ds;
                step.q += step.dq;
            } else {
                c = sample(*tex, (u0 + s.u.dx * cx) * w, (v0 + s.v.dx * cx) * w, s.m.repeatu,
                           s.m.repeatv);
            }
        }
        int alpha = 256;
        if constexpr (modulated) {
            if (flat) {
                c = modulate(c, s.flatr, s.flatg, s.flatb);
                alpha = s.flata;
            } else {
                c = modulate(c, to256((r0 + s.r.dx * cx) * w), to256((g0 + s.g.dx * cx) * w),
                             to256((b0 + s.bl.dx * cx) * w));
                alpha = to256((a0 + s.al.dx * cx) * w);
            }
        }
        if constexpr (specular) {
            std::uint32_t const add =
                flat ? s.flatspecular
                     : std::uint32_t(to256((sb0 + s.sb.dx * cx) * w) * 255 >> 8) |
                           std::uint32_t(to256((sg0 + s.sg.dx * cx) * w) * 255 >> 8) << 8 |
                           std::uint32_t(to256((sr0 + s.sr.dx * cx) * w) * 255 >> 8) << 16;
            c = addsaturated(c, add);
        }
        c |= 0xFF000000u;
        if constexpr (blended) {
            row[x] = lerp(row[x], c, std::uint32_t(alpha));
        } else {
            row[x] = c;
            depth[x] = z;
        }
    }
}

template <typename S> using spanfunc = void (*)(S const&, int, int, int, std::uint32_t*, float*);

template <typename S, int k> constexpr spanfunc<S> kernelof() {
    return &shadespan<(k & 1) != 0, (k & 2) != 0, (k & 4) != 0, (k & 8) != 0, S>;
}

template <typename S, int... k> constexpr auto kerneltable(std::integer_sequence<int, k...>) {
    return std::array<spanfunc<S>, sizeof...(k)>{kernelof<S, k>()...};
}

} // namespace

void rasteriser::drawband(target const& t, std::uint32_t background, int first, int end) const {
    static constexpr auto kernels = kerneltable<setup>(std::make_integer_sequence<int, 16>{});
    for (int y = first; y < end; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(t.top + std::ptrdiff_t(y) * t.stride);
        std::fill_n(row, t.width, background);
        std::fill_n(t.depth + std::ptrdiff_t(y) * t.width, t.width,
                    std::numeric_limits<float>::infinity());
    }
    for (setup const& s : triangles) {
        int const y0 = std::max(first, s.ymin);
        int const y1 = std::min(end - 1, s.ymax);
        auto const shade = kernels[std::size_t(s.kernel)];
        for (int y = y0; y <= y1; ++y) {
            std::int64_t const py = std::int64_t(y) * subpixel + subpixel / 2;
            std::int64_t lo = s.xmin;
            std::int64_t hi = s.xmax;
            for (int i = 0; i < 3 && lo <= hi; ++i) {
                // Inside where a * (256 x + 128) + b * py + c - bias >= 0.
                std::int64_t const a = s.a[i] * subpixel;
                std::int64_t const k = s.a[i] * (subpixel / 2) + s.b[i] * py + s.c[i] - s.bias[i];
                if (a > 0) {
                    lo = std::max(lo, -floordiv(k, a));
                } else if (a < 0) {
                    hi = std::min(hi, floordiv(k, -a));
                } else if (k < 0) {
                    hi = lo - 1;
                }
            }
            if (lo > hi) {
                continue;
            }
            auto* row = reinterpret_cast<std::uint32_t*>(t.top + std::ptrdiff_t(y) * t.stride);
            shade(s, y, int(lo), int(hi), row, t.depth + std::ptrdiff_t(y) * t.width);
        }
    }
}

void rasteriser::draw(threadpool& pool, target const& t, std::uint32_t background, int rowunit,
                      std::function<void(int, int)> const& finish) const {
    if (t.height <= 0 || t.width <= 0) {
        return;
    }
    int const unit = std::max(1, rowunit);
    int const units = (t.height + unit - 1) / unit;
    // Enough bands for the threads to share out evenly, and small enough that a band's colour
    // and depth rows stay in the processor's cache while its triangles are drawn.
    int const wanted = int(pool.size()) * 8;
    int const perband = std::clamp(units / std::max(1, wanted), 1, std::max(1, 16 / unit));
    int const bands = (units + perband - 1) / perband;
    pool.run(unsigned(bands), [&](unsigned band) {
        int const first = int(band) * perband * unit;
        int const end = std::min(t.height, first + perband * unit);
        drawband(t, background, first, end);
        finish(first, end);
    });
}

} // namespace softengine
