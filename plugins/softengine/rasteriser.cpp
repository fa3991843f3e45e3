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

std::uint32_t lerp(std::uint32_t a, std::uint32_t b, std::uint32_t f) { // f from 0 to 256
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

int to256(float v) { // 0..1 to 0..256, rounded
    float const c = std::clamp(v, 0.0f, 1.0f) * 256.0f + 0.5f;
    return int(c);
}

std::uint32_t modulate(std::uint32_t c, int r, int g, int b) {
    std::uint32_t const bb = ((c & 0xFFu) * std::uint32_t(b)) >> 8;
    std::uint32_t const gg = (((c >> 8) & 0xFFu) * std::uint32_t(g)) >> 8;
    std::uint32_t const rr = (((c >> 16) & 0xFFu) * std::uint32_t(r)) >> 8;
    return bb | gg << 8 | rr << 16;
}

std::uint32_t reorder(std::uint32_t p, swizzle order) {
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

int wrap(int i, int n) {
    int const r = i % n;
    return r < 0 ? r + n : r;
}

std::uint32_t texel(texture const& t, int x, int y) {
    std::uint32_t p;
    std::memcpy(&p, t.top + std::ptrdiff_t(y) * t.stride + std::ptrdiff_t(x) * 4, 4);
    return p;
}

// Bilinear between pixel centres; coordinates are rounded to 1/256 pixel first, so a sample
// that falls on a pixel centre gives that pixel exactly.
std::uint32_t sample(texture const& t, float u, float v, bool repeatu, bool repeatv) {
    float const s = std::clamp(u * t.spanx - 0.5f, -4.0e6f, 4.0e6f);
    float const q = std::clamp((1.0f - v) * t.spany - 0.5f, -4.0e6f, 4.0e6f);
    int const si = int(std::lrint(s * 256.0f));
    int const qi = int(std::lrint(q * 256.0f));
    int const ix = si >> 8, fx = si & 255;
    int const iy = qi >> 8, fy = qi & 255;
    int x0, x1, y0, y1;
    if (repeatu) {
        x0 = wrap(ix, t.width);
        x1 = x0 + 1 == t.width ? 0 : x0 + 1;
    } else {
        x0 = std::clamp(ix, 0, t.width - 1);
        x1 = std::clamp(ix + 1, 0, t.width - 1);
    }
    if (repeatv) {
        y0 = wrap(iy, t.height);
        y1 = y0 + 1 == t.height ? 0 : y0 + 1;
    } else {
        y0 = std::clamp(iy, 0, t.height - 1);
        y1 = std::clamp(iy + 1, 0, t.height - 1);
    }
    std::uint32_t p;
    if ((fx | fy) == 0) {
        p = texel(t, x0, y0);
    } else {
        std::uint32_t const upper = lerp(texel(t, x0, y0), texel(t, x1, y0), std::uint32_t(fx));
        std::uint32_t const lower = lerp(texel(t, x0, y1), texel(t, x1, y1), std::uint32_t(fx));
        p = lerp(upper, lower, std::uint32_t(fy));
    }
    return reorder(p, t.order) & 0x00FFFFFFu;
}

} // namespace

struct rasteriser::setup {
    std::int64_t a[3], b[3], c[3]; // edge i: a * px + b * py + c, in 1/256 pixels
    int bias[3];                   // 1 where a pixel exactly on the edge is outside
    int xmin, xmax, ymin, ymax;    // pixel bounds inside the target
    plane z, iw, u, v, r, g, bl, al, sr, sg, sb;
    bool perspective;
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
    if (m.tex != nullptr && m.tex->empty()) {
        s.m.tex = nullptr;
    }
    s.kernel = (s.m.tex != nullptr ? 1 : 0) | (m.modulate ? 2 : 0) | (m.blend ? 4 : 0) |
               (m.specular ? 8 : 0);
    triangles.push_back(s);
}

namespace {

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
    for (int x = first; x <= last; ++x) {
        float const cx = float(x) + 0.5f;
        float const z = z0 + s.z.dx * cx;
        if (z > depth[x]) {
            continue;
        }
        float const w = perspective ? 1.0f / (iw0 + s.iw.dx * cx) : 1.0f;
        std::uint32_t c = 0xFFFFFFu;
        if constexpr (textured) {
            c = sample(*tex, (u0 + s.u.dx * cx) * w, (v0 + s.v.dx * cx) * w, s.m.repeatu,
                       s.m.repeatv);
        }
        int alpha = 256;
        if constexpr (modulated) {
            c = modulate(c, to256((r0 + s.r.dx * cx) * w), to256((g0 + s.g.dx * cx) * w),
                         to256((b0 + s.bl.dx * cx) * w));
            alpha = to256((a0 + s.al.dx * cx) * w);
        }
        if constexpr (specular) {
            std::uint32_t const add =
                std::uint32_t(to256((sb0 + s.sb.dx * cx) * w) * 255 >> 8) |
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
    // Enough bands for the threads to share out evenly, few enough to keep each worth a job.
    int const wanted = int(pool.size()) * 8;
    int const perband = std::clamp(units / std::max(1, wanted), 1, std::max(1, 64 / unit));
    int const bands = (units + perband - 1) / perband;
    pool.run(unsigned(bands), [&](unsigned band) {
        int const first = int(band) * perband * unit;
        int const end = std::min(t.height, first + perband * unit);
        drawband(t, background, first, end);
        finish(first, end);
    });
}

} // namespace softengine
