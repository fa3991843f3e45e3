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

#include "plugins/softengine/cpu/spankernels.h"
#include "plugins/softengine/cpu/texelmath.h"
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

// floor(v + 0.5) for values well inside the int range, without a library call.
[[gnu::always_inline]] inline int roundnearest(float v) {
    float const h = v + 0.5f;
    int const i = int(h);
    return i - (float(i) > h ? 1 : 0);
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

void rasteriser::begin(int w, int h, int shadingblock) {
    triangles.clear();
    width = w;
    height = h;
    block = std::max(1, shadingblock);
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
    s.flatspecular = highlightof(v[0]->sr, v[0]->sg, v[0]->sb);
    if (m.tex != nullptr && m.tex->empty()) {
        s.m.tex = nullptr;
    }
    s.kernel = (s.m.tex != nullptr ? 1 : 0) | (m.modulate ? 2 : 0) | (m.blend ? 4 : 0) |
               (m.specular ? 8 : 0);
    triangles.push_back(s);
}

namespace {

// Under perspective the texture position is exact every few pixels and stepped evenly between,
// which keeps divisions out of the loop.
constexpr int perspectivechunk = 16;

template <typename S> rowvalues rowvaluesof(S const& s, float cy) {
    float const iw0 = s.iw.c + s.iw.dy * cy;
    float const u0 = s.u.c + s.u.dy * cy, v0 = s.v.c + s.v.dy * cy;
    return {double(iw0),    double(u0),     double(v0),   double(s.iw.dx),
            double(s.u.dx), double(s.v.dx), s.perspective};
}

// The stepped positions of count points evenly spaced from xa to xb on the line cy, exact at both
// ends; false when they are too large to step.
template <typename S>
bool stepbetween(S const& s, float cy, double xa, double xb, int count, texturestep& step) {
    rowvalues const r = rowvaluesof(s, cy);
    return stepwith(*s.m.tex, r, xa, xb, r.weight(xa), r.weight(xb), count, step);
}

// The stepped positions of pixels a to b of row y under perspective.
template <typename S> bool perspectivestep(S const& s, int y, int a, int b, texturestep& step) {
    return stepbetween(s, float(y) + 0.5f, double(a) + 0.5, double(b) + 0.5, b - a + 1, step);
}

// The coordinate at which pixel i's colour is found, with colours shared by blocks of n pixels.
[[gnu::always_inline]] inline float shadedat(int i, int n) {
    return n == 1 ? float(i) + 0.5f : float(i - i % n) + float(n) * 0.5f;
}

// Pixels first to last of a row; first > last: none.
using pixelrange = std::pair<int, int>;
constexpr pixelrange nothing{0, -1};

// Sets row[0] to row[width - 1] to value, but for the ranges a and b.
template <typename T> void fillaround(T* row, int width, T value, pixelrange a, pixelrange b) {
    if (b.first < a.first) {
        std::swap(a, b);
    }
    int x = 0;
    for (pixelrange const& kept : {a, b}) {
        if (kept.first <= kept.second) {
            std::fill(row + x, row + std::clamp(kept.first, x, width), value);
            x = std::clamp(kept.second + 1, x, width);
        }
    }
    std::fill(row + x, row + width, value);
}

// What is known of one row of a band while its triangles are drawn. Its colour is written only
// when a span needs the pixels beneath it: until then the row is the background, and a piece of
// it (from, to) may be a picture row laid opaquely over it, still to be copied. That piece grows
// while the halves of a picture's quad lay their spans side by side, and a blended layer over it
// reads both pictures and writes the row once. Its depth likewise is one value with one piece of
// another until a span leaves depths that differ; the depths of opaque spans that pass everywhere
// are kept as their planes, the row's depths written only when a span is tested against them.
// Pixels that spans have laid side by side, first to last: none while first > last.
struct laidrange {
    int first = 0, last = -1;
    bool empty() const { return first > last; }
    // Adds pixels lo..hi, unless they would leave a gap.
    bool extend(int lo, int hi) {
        if (empty()) {
            first = lo, last = hi;
            return true;
        }
        if (hi + 1 < first || lo > last + 1) {
            return false;
        }
        first = std::min(first, lo);
        last = std::max(last, hi);
        return true;
    }
    pixelrange pixels() const { return {first, last}; }
};

// The depths z0 + dz * (x + 0.5) of pixels first to last.
struct depthplane {
    int first = 0, last = -1;
    float z0 = 0.0f, dz = 0.0f;
};

void writeplane(float* row, depthplane const& p) {
    for (int x = p.first; x <= p.last; ++x) {
        row[x] = p.z0 + p.dz * (float(x) + 0.5f);
    }
}

struct rowstate {
    bool background = true; // the pixels but the piece's and the drawn ones are the background
    std::uint32_t const* under = nullptr; // the piece's pixels; null: no piece
    int from = 0, to = -1;
    laidrange drawn; // drawn over the background before any of it was filled in

    bool depthwritten = false; // the depth row holds every depth
    float depth = std::numeric_limits<float>::infinity();
    float depthin = std::numeric_limits<float>::infinity(); // over depthfrom..depthto
    int depthfrom = 0, depthto = -1;
    // Planes of spans laid over those depths, in the order of their pixels, none overlapping.
    static constexpr int heldplanes = 8;
    std::array<depthplane, heldplanes> planes;
    int planecount = 0;

    // Whether no pixel from lo to hi, with depths between zlo and zhi, fails the depth test.
    bool passes(int lo, int hi, float zlo, float zhi) const {
        auto const below = [&](float d) { return !(zlo > d) && !(zhi > d); };
        bool const touchesin = depthfrom <= depthto && depthfrom <= hi && lo <= depthto;
        bool const touchesout = !(depthfrom <= lo && hi <= depthto);
        return !depthwritten && !touchesplanes(lo, hi) && (!touchesin || below(depthin)) &&
               (!touchesout || below(depth));
    }
    bool touchesplanes(int lo, int hi) const {
        return std::any_of(planes.begin(), planes.begin() + planecount,
                           [&](depthplane const& p) { return p.first <= hi && lo <= p.last; });
    }
    // Keeps the depths of an opaque span that passed everywhere and touches no held plane as its
    // plane; false when no more planes can be held.
    bool hold(depthplane const& p) {
        if (planecount == heldplanes) {
            return false;
        }
        int i = planecount++;
        for (; i > 0 && planes[std::size_t(i - 1)].first > p.first; --i) {
            planes[std::size_t(i)] = planes[std::size_t(i - 1)];
        }
        planes[std::size_t(i)] = p;
        return true;
    }
    // Notes an opaque span of one depth z from lo to hi that passed everywhere; false when the
    // depths can no longer be told by two values.
    bool lay(int lo, int hi, float z, int width) {
        if (lo == 0 && hi == width - 1) {
            depth = z;
            depthfrom = 0, depthto = -1;
        } else if (depthfrom > depthto) {
            depthin = z;
            depthfrom = lo, depthto = hi;
        } else if (z == depthin && lo == depthto + 1) {
            depthto = hi;
        } else if (z == depthin && hi + 1 == depthfrom) {
            depthfrom = lo;
        } else {
            return false;
        }
        return true;
    }
    // Writes every depth of the row.
    void writedepth(float* row, int width) {
        if (depthwritten) {
            return;
        }
        int x = 0;
        for (int i = 0; i < planecount; ++i) {
            depthplane const& p = planes[std::size_t(i)];
            writevalues(row, x, p.first);
            writeplane(row, p);
            x = p.last + 1;
        }
        writevalues(row, x, width);
        depthwritten = true;
    }
    // Writes the depths of pixels lo to end - 1, which no plane holds.
    void writevalues(float* row, int lo, int end) const {
        int const in = std::clamp(depthfrom, lo, end);
        int const out = std::clamp(depthto + 1, in, end);
        std::fill(row + lo, row + in, depth);
        std::fill(row + in, row + out, depthin);
        std::fill(row + out, row + end, depth);
    }
};

// The row a span is drawn into, with what the band knows of it.
struct rowtarget {
    std::uint32_t* row;
    float* depth; // null: every pixel of the span passes and none is written
    rowstate* state;
    std::uint32_t backcolour;
    int width;
    bool pass;       // every pixel of the span passes the depth test
    bool whole;      // ... and the span covers the whole row
    bool opaque;     // the span is not blended
    int block;       // colours are those of the centre of each block x block square of pixels
    int first, last; // the span's pixels

    // The background over every pixel of the row but the piece's and those drawn already.
    void fillbackground() const {
        rowstate& st = *state;
        if (!st.background) {
            return;
        }
        st.background = false;
        fillaround(row, width, backcolour, st.drawn.pixels(),
                   st.under != nullptr ? pixelrange{st.from, st.to} : nothing);
    }
    // Writes the row's colour, for a span drawn over part of it or blended onto it.
    void settle() const {
        fillbackground();
        rowstate& st = *state;
        if (st.under != nullptr) {
            copiedspan c;
            c.cover.row = row;
            c.cover.first = st.from;
            c.cover.last = st.to;
            c.source = st.under;
            chosenspans().copied(c);
            st.under = nullptr;
        }
    }
    // Before a span is drawn through colour kernels that read or keep the row's pixels.
    // An opaque span every pixel of which passes is drawn over the background without filling it
    // in first.
    void prepare() const {
        rowstate& st = *state;
        if (whole && opaque) {
            st.background = false;
            st.under = nullptr;
        } else if (!(pass && opaque && st.background && st.under == nullptr &&
                     st.drawn.extend(first, last))) {
            settle();
        }
    }
};

// Notes an opaque copy every pixel of which passes as the row's piece, or as part of it; false
// when it does not extend the piece.
bool notepiece(copiedspan const& c, rowtarget const& t) {
    rowstate& st = *t.state;
    int const lo = c.cover.first, hi = c.cover.last;
    if (t.whole) {
        st.background = false;
        st.under = c.source;
        st.from = 0, st.to = t.width - 1;
    } else if (st.under == nullptr) {
        st.under = c.source;
        st.from = lo, st.to = hi;
    } else if (lo == st.to + 1 && c.source == st.under + (lo - st.from)) {
        st.to = hi;
    } else if (hi + 1 == st.from && c.source + (st.from - lo) == st.under) {
        st.under = c.source;
        st.from = lo;
    } else {
        return false;
    }
    return true;
}

// Writes the depths of a span every pixel of which passes, when the row holds its depths one by
// one.
void writedepths(spancover const& c) {
    if (c.depth != nullptr) {
        writeplane(c.depth, {c.first, c.last, c.z0, c.dz});
    }
}

// A span whose texture positions fall on the pixel centres of one picture row, one pixel
// further for each pixel of the span (a picture shown at its own size, as full-frame and
// sliding layers are): the pixels are copied, with one colour and opacity for the triangle.
// An untinted opaque copy is only noted while it extends the row's piece (its depths written
// at once where the row's depths are no longer two values, as later spans are tested against
// them); a blended copy over the piece's end reads both pictures and writes the row once.
void copyspan(copiedspan c, rowtarget const& t) {
    rowstate& st = *t.state;
    int const lo = c.cover.first, hi = c.cover.last;
    if (t.pass && t.opaque && !c.cover.tinted && notepiece(c, t)) {
        writedepths(c.cover);
        return;
    }
    if (!t.opaque && st.under != nullptr && lo >= st.from && hi <= st.to &&
        (lo == st.from || hi == st.to)) {
        t.fillbackground();
        c.under = st.under + (lo - st.from);
        if (lo == st.from) {
            st.under += hi + 1 - st.from;
            st.from = hi + 1;
        } else {
            st.to = lo - 1;
        }
        if (st.from > st.to) {
            st.under = nullptr;
        }
    } else {
        t.prepare();
    }
    chosenspans().copied(c);
}

// Whether the stepped span can be copied from the picture; src then points at its first pixel.
bool copyable(texturestep const& step, texture const& t, int length, std::uint32_t const*& src) {
    if (t.order != swizzle::bgra) {
        return false;
    }
    int const s0 = texelposition(step.s);
    int const q0 = texelposition(step.q);
    int const s1 = texelposition(step.s + step.ds * (length - 1));
    int const q1 = texelposition(step.q + step.dq * (length - 1));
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

// The values of a row that colours are found from pixel by pixel, at the line cy.
struct rowshades {
    float u0, v0, a0;
    lightrow light;
};

template <typename S> rowshades rowshadesof(S const& s, float cy) {
    lightrow l;
    auto const along = [cy](plane const& p, float& v0, float& dv) {
        v0 = p.c + p.dy * cy;
        dv = p.dx;
    };
    along(s.iw, l.iw0, l.diw);
    along(s.r, l.r0, l.dr);
    along(s.g, l.g0, l.dg);
    along(s.bl, l.b0, l.db);
    along(s.sr, l.sr0, l.dsr);
    along(s.sg, l.sg0, l.dsg);
    along(s.sb, l.sb0, l.dsb);
    l.perspective = s.perspective;
    l.flat = s.flat;
    l.flatr = s.flatr;
    l.flatg = s.flatg;
    l.flatb = s.flatb;
    l.flatspecular = s.flatspecular;
    return {s.u.c + s.u.dy * cy, s.v.c + s.v.dy * cy, s.al.c + s.al.dy * cy, l};
}

// Whether a triangle's colour or highlight differs from pixel to pixel.
template <bool modulated, bool specular, typename S> bool colourvaries(S const& s) {
    return (modulated || specular) && !s.flat;
}

// The texture's colour at cx found from the coordinates themselves, with weight w.
template <typename S> std::uint32_t sampleat(S const& s, rowshades const& r, float cx, float w) {
    return sample(*s.m.tex, (r.u0 + s.u.dx * cx) * w, (r.v0 + s.v.dx * cx) * w, s.m.repeatu,
                  s.m.repeatv);
}

// The opacity at cx, with weight w, 0 to 256.
template <bool modulated, typename S>
int opacityat(S const& s, rowshades const& r, float cx, float w) {
    if constexpr (!modulated) {
        return 256;
    } else {
        return s.flat ? s.flata : to256((r.a0 + s.al.dx * cx) * w);
    }
}

// Every pixel of a span one at a time, for the spans whose texture positions are too large to
// step.
template <bool textured, bool modulated, bool blended, bool specular, typename S>
void shadepixels(S const& s, int y, int first, int last, rowtarget const& t) {
    t.prepare();
    std::uint32_t* const row = t.row;
    float* const depth = t.depth;
    int const n = t.block;
    float const z0 = s.z.c + s.z.dy * (float(y) + 0.5f);
    // Colours are found at the centre of the pixel's shading block.
    rowshades const r = rowshadesof(s, shadedat(y, n));
    texture const* const tex = s.m.tex;
    bool const perspective = s.perspective;
    texturestep step{};
    bool stepped = false;
    bool safe = false;
    if constexpr (textured) {
        double const cx = double(first) + 0.5;
        stepped = !perspective && n == 1 &&
                  step.set(*tex, double(r.u0) + double(s.u.dx) * cx, s.u.dx,
                           double(r.v0) + double(s.v.dx) * cx, s.v.dx, last - first + 1);
        safe = stepped && step.inside(*tex, last - first + 1);
    }
    // Under perspective the texture position is exact every few pixels and stepped evenly
    // between, which keeps divisions out of the loop. Shading blocks find each position anew.
    int chunkend = perspective && n == 1 ? first - 1 : last;
    bool const varies = colourvaries<modulated, specular>(s);
    for (int x = first; x <= last; ++x) {
        float const cx = shadedat(x, n);
        if constexpr (textured) {
            if (x > chunkend) {
                chunkend = std::min(last, x + perspectivechunk - 1);
                stepped = perspectivestep(s, y, x, chunkend, step);
                safe = stepped && step.inside(*tex, chunkend - x + 1);
            }
        }
        float const z = z0 + s.z.dx * (float(x) + 0.5f);
        if (depth != nullptr && !t.pass && z > depth[x]) {
            if constexpr (textured) {
                step.s += step.ds;
                step.q += step.dq;
            }
            continue;
        }
        float const w = varies || !stepped ? r.light.weight(cx) : 1.0f;
        std::uint32_t c = 0xFFFFFFu;
        if constexpr (textured) {
            if (safe) {
                c = sampleinside(*tex, texelposition(step.s), texelposition(step.q));
                step.s += step.ds;
                step.q += step.dq;
            } else if (stepped) {
                c = samplefixed(*tex, texelposition(step.s), texelposition(step.q), s.m.repeatu,
                                s.m.repeatv);
                step.s += step.ds;
                step.q += step.dq;
            } else {
                c = sampleat(s, r, cx, w);
            }
        }
        c = litcolour<modulated, specular>(r.light, cx, w, c);
        if constexpr (blended) {
            row[x] = lerp(row[x], c, std::uint32_t(opacityat<modulated>(s, r, cx, w)));
        } else {
            row[x] = c;
            if (depth != nullptr) {
                depth[x] = z;
            }
        }
    }
}

// The colours of one block row of a triangle that a thread found last, for the next rows of the
// same block row. They are found in pieces that start at multiples of perspectivechunk blocks, so
// that a block's colour does not depend on the span it was found for.
struct blockcolours {
    void const* triangle = nullptr; // null: nothing held
    int blockrow = 0;
    int first = 0, last = -1; // the blocks held
    std::vector<std::uint32_t> colours;
    std::vector<std::uint32_t> spread; // a pixel each, from the first block's first pixel
};
thread_local blockcolours heldblocks;

// Each colour n times over, the block's size known when compiled.
template <int n>
void spreadcolours(std::vector<std::uint32_t> const& colours, std::vector<std::uint32_t>& spread) {
    for (std::size_t k = 0; k < colours.size(); ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            spread[k * n + j] = colours[k];
        }
    }
}

// Keeps held's colours as those of blocks first..last of the triangle s's block row holding row
// y, each spread over its n pixels.
template <typename S>
void keepblocks(S const& s, int y, int n, int first, int last, blockcolours& held) {
    held.spread.resize(held.colours.size() * std::size_t(n));
    switch (n) {
    case 2:
        spreadcolours<2>(held.colours, held.spread);
        break;
    case 3:
        spreadcolours<3>(held.colours, held.spread);
        break;
    default:
        spreadcolours<4>(held.colours, held.spread);
        break;
    }
    held.triangle = &s;
    held.blockrow = y / n;
    held.first = first;
    held.last = last;
}

// The colours of pixels first to last of row y, shared by blocks of n pixels: those held for the
// row's block row, or found anew by find(from, to, held) for blocks from..to; null when they
// cannot be found.
template <typename S, typename F>
std::uint32_t const* blockspread(S const& s, int y, int first, int last, int n, F const& find) {
    int const firstblock = first / n, lastblock = last / n;
    blockcolours& held = heldblocks;
    bool const sameblocks = held.triangle == &s && held.blockrow == y / n;
    if (!sameblocks || firstblock < held.first || lastblock > held.last) {
        int const from = sameblocks ? std::min(firstblock, held.first) : firstblock;
        int const to = sameblocks ? std::max(lastblock, held.last) : lastblock;
        if (!find(from, to, held)) {
            return nullptr;
        }
    }
    return held.spread.data() + (first - held.first * n);
}

// The row values of row y with x counted in blocks of n pixels, block b's centre at b + 0.5.
// The steps are floats widened and n is at most 4, so each scaled step and each product with a
// block's position is exact before it is rounded: the values found equal those at the centres in
// pixels.
template <typename S> rowvalues blockrowvaluesof(S const& s, int y, int n) {
    rowvalues r = rowvaluesof(s, shadedat(y, n));
    r.diw *= n;
    r.du *= n;
    r.dv *= n;
    return r;
}

// The stepped positions of the pieces of perspectivechunk pixels from start to last of a row;
// false when some are too large to step.
template <typename S>
bool steppieces(S const& s, rowvalues const& r, int start, int last,
                std::vector<texelsteps>& pieces) {
    int const count = (last - start) / perspectivechunk + 1;
    pieces.resize(std::size_t(count));
    constexpr int batch = 64;
    bool stepped[batch];
    for (int from = 0; from < count; from += batch) {
        int const here = std::min(batch, count - from);
        chosenspans().perspective(*s.m.tex, r, start + from * perspectivechunk, last,
                                  perspectivechunk, here, pieces.data() + from, stepped);
        if (!std::all_of(stepped, stepped + here, [](bool ok) { return ok; })) {
            return false;
        }
    }
    return true;
}

// Finds the colours of blocks first..last of row y's block row into held; false when the
// positions are too large to step.
template <typename S>
bool findblocks(S const& s, int y, int first, int last, texturedspan const& span, int n,
                blockcolours& held) {
    int const start = first - first % perspectivechunk;
    int const blocks = last - start + 1;
    thread_local std::vector<texelsteps> pieces;
    if (!steppieces(s, blockrowvaluesof(s, y, n), start, last, pieces)) {
        held.triangle = nullptr;
        return false;
    }
    held.colours.resize(std::size_t(blocks));
    texturedspan shaded = span;
    shaded.cover = spancover{};
    shaded.cover.row = held.colours.data();
    shaded.cover.last = blocks - 1;
    shaded.cover.tinted = span.cover.tinted;
    shaded.cover.tintr = span.cover.tintr;
    shaded.cover.tintg = span.cover.tintg;
    shaded.cover.tintb = span.cover.tintb;
    shaded.pieces = pieces.data();
    shaded.piecelength = perspectivechunk;
    chosenspans().textured(shaded);
    keepblocks(s, y, n, start, last, held);
    return true;
}

// A textured span whose colours are shared by blocks of n pixels: the blocks' colours are found
// at their centres as a span of their own, one pixel a block, then laid over the span's pixels.
// The rows of a block row share those colours. False, drawing nothing, when the positions are
// too large to step.
template <typename S> bool shadeblocks(S const& s, int y, texturedspan const& span, int n) {
    std::uint32_t const* const source = blockspread(
        s, y, span.cover.first, span.cover.last, n, [&](int from, int to, blockcolours& held) {
            return findblocks(s, y, from, to, span, n, held);
        });
    if (source == nullptr) {
        return false;
    }
    copiedspan c;
    c.cover = span.cover;
    c.cover.tinted = false;
    c.source = source;
    chosenspans().copied(c);
    return true;
}

// The span of a textured triangle of one colour and opacity, as the span kernels take it.
template <bool modulated, bool blended, typename S>
texturedspan texturedspanof(S const& s, int y, int first, int last, rowtarget const& t) {
    texturedspan span;
    spancover& cover = span.cover;
    cover.row = t.row;
    cover.depth = t.depth;
    cover.tested = !t.pass;
    cover.first = first;
    cover.last = last;
    cover.z0 = s.z.c + s.z.dy * (float(y) + 0.5f);
    cover.dz = s.z.dx;
    cover.blended = blended;
    if constexpr (modulated) {
        cover.alpha = s.flata;
        cover.tinted = (s.flatr & s.flatg & s.flatb) != 256;
        cover.tintr = s.flatr;
        cover.tintg = s.flatg;
        cover.tintb = s.flatb;
    }
    span.tex = s.m.tex;
    span.repeatu = s.m.repeatu;
    span.repeatv = s.m.repeatv;
    return span;
}

// An affine span: copied when it shows picture pixels one for one, else stepped in one piece;
// false, drawing nothing, when its positions are too large to step.
template <typename S> bool shadeaffine(S const& s, int y, texturedspan span, rowtarget const& t) {
    float const cy = float(y) + 0.5f;
    int const first = span.cover.first, length = span.cover.last - first + 1;
    float const u0 = s.u.c + s.u.dy * cy, v0 = s.v.c + s.v.dy * cy;
    double const cx = double(first) + 0.5;
    texturestep step{};
    if (!step.set(*span.tex, double(u0) + double(s.u.dx) * cx, s.u.dx,
                  double(v0) + double(s.v.dx) * cx, s.v.dx, length)) {
        return false;
    }
    copiedspan c;
    if (copyable(step, *span.tex, length, c.source)) {
        c.cover = span.cover;
        copyspan(c, t);
        return true;
    }
    t.prepare();
    texelsteps const piece{step.s, step.q, step.ds, step.dq, step.inside(*span.tex, length)};
    span.pieces = &piece;
    span.piecelength = length;
    chosenspans().textured(span);
    return true;
}

// A perspective span in pieces exact at both ends, handed to the kernel in runs; a piece too far
// out to step goes to pixels(first, last) between them.
template <typename S, typename F>
void shadeperspective(S const& s, int y, texturedspan span, F const& pixels) {
    int const first = span.cover.first, last = span.cover.last;
    constexpr int batch = 64;
    // Kept from span to span: clearing a batch each span costs as much as stepping it.
    thread_local texelsteps pieces[batch];
    bool stepped[batch];
    span.piecelength = perspectivechunk;
    rowvalues const r = rowvaluesof(s, float(y) + 0.5f);
    for (int from = first; from <= last; from += batch * perspectivechunk) {
        int const count = std::min(batch, (last - from) / perspectivechunk + 1);
        chosenspans().perspective(*span.tex, r, from, last, perspectivechunk, count, pieces,
                                  stepped);
        int run = 0; // the first piece of the run of stepped ones that ends at piece i
        for (int i = 0; i <= count; ++i) {
            if (i < count && stepped[i]) {
                continue;
            }
            int const x = from + i * perspectivechunk;
            if (i > run) {
                span.cover.first = from + run * perspectivechunk;
                span.cover.last = std::min(last, x - 1);
                span.pieces = pieces + run;
                chosenspans().textured(span);
            }
            if (i < count) {
                pixels(x, std::min(last, x + perspectivechunk - 1));
            }
            run = i + 1;
        }
    }
}

// The texture's colours at pixels first to last of row y into out, their alpha bytes 0xFF,
// through the span kernels; false when the positions are too large to step.
template <typename S>
bool sampletexels(S const& s, int y, int first, int last, std::uint32_t* out) {
    int const length = last - first + 1;
    texturedspan span;
    span.cover.row = out;
    span.cover.last = length - 1;
    span.tex = s.m.tex;
    span.repeatu = s.m.repeatu;
    span.repeatv = s.m.repeatv;
    thread_local std::vector<texelsteps> pieces;
    texelsteps whole;
    if (s.perspective) {
        if (!steppieces(s, rowvaluesof(s, float(y) + 0.5f), first, last, pieces)) {
            return false;
        }
        span.pieces = pieces.data();
        span.piecelength = perspectivechunk;
    } else {
        float const cy = float(y) + 0.5f;
        double const cx = double(first) + 0.5;
        texturestep step{};
        if (!step.set(*s.m.tex, double(s.u.c + s.u.dy * cy) + double(s.u.dx) * cx, s.u.dx,
                      double(s.v.c + s.v.dy * cy) + double(s.v.dx) * cx, s.v.dx, length)) {
            return false;
        }
        whole = {step.s, step.q, step.ds, step.dq, step.inside(*s.m.tex, length)};
        span.pieces = &whole;
        span.piecelength = length;
    }
    chosenspans().textured(span);
    return true;
}

// Lights the texture colours of blocks first to last of row y in place, through the span
// kernels, each block of n x n pixels lit at its centre (n = 1: the pixels themselves).
template <bool modulated, bool specular, typename S>
void lightblocks(S const& s, int y, int first, int last, int n, std::uint32_t* colours) {
    litspan l;
    l.colours = colours;
    l.first = first;
    l.count = last - first + 1;
    l.size = n;
    l.light = rowshadesof(s, shadedat(y, n)).light;
    l.modulated = modulated;
    l.specular = specular;
    chosenspans().lit(l);
}

// Finds the lit colours of blocks first..last of row y's block row into held, each at the
// centre of its n x n shading block (white where the triangle has no texture). A block's colour
// depends on its place alone, so those held for the block row already are kept.
template <bool textured, bool modulated, bool specular, typename S>
void findlitblocks(S const& s, int y, int first, int last, int n, blockcolours& held) {
    bool const sameblocks = held.triangle == &s && held.blockrow == y / n;
    int const keptfirst = sameblocks ? std::max(first, held.first) : last + 1;
    int const keptlast = sameblocks ? std::min(last, held.last) : last;
    rowshades const r = rowshadesof(s, shadedat(y, n));
    thread_local std::vector<std::uint32_t> found;
    found.resize(std::size_t(last - first + 1));
    // The blocks before the kept ones and those after them, sampled, then lit.
    for (auto [from, to] : {pixelrange{first, keptfirst - 1}, pixelrange{keptlast + 1, last}}) {
        for (int b = from; b <= to; ++b) {
            float const cx = shadedat(b * n, n);
            found[std::size_t(b - first)] =
                textured ? sampleat(s, r, cx, r.light.weight(cx)) : 0x00FFFFFFu;
        }
        if (from <= to) {
            lightblocks<modulated, specular>(s, y, from, to, n, found.data() + (from - first));
        }
    }
    if (keptfirst <= keptlast) {
        std::copy(held.colours.begin() + (keptfirst - held.first),
                  held.colours.begin() + (keptlast - held.first + 1),
                  found.begin() + (keptfirst - first));
    }
    held.colours.swap(found);
    keepblocks(s, y, n, first, last, held);
}

// The lit colours of pixels first to last of row y, the texture sampled through the span kernels
// (white without one) and each pixel (or n x n shading block, once) lit; null when the positions
// are too large to step.
template <bool textured, bool modulated, bool specular, typename S>
std::uint32_t const* litcolours(S const& s, int y, int first, int last, int n) {
    if (n > 1) {
        return blockspread(s, y, first, last, n, [&](int from, int to, blockcolours& held) {
            findlitblocks<textured, modulated, specular>(s, y, from, to, n, held);
            return true;
        });
    }
    thread_local std::vector<std::uint32_t> colours;
    colours.resize(std::size_t(last - first + 1));
    if constexpr (textured) {
        if (!sampletexels(s, y, first, last, colours.data())) {
            return nullptr;
        }
    } else {
        std::fill(colours.begin(), colours.end(), 0x00FFFFFFu);
    }
    lightblocks<modulated, specular>(s, y, first, last, 1, colours.data());
    return colours.data();
}

// Moves each pixel from first to last that passes the depth test toward its lit colour by the
// triangle's opacity there.
template <bool modulated, typename S>
void blendlit(S const& s, int y, int first, int last, rowtarget const& t,
              std::uint32_t const* colours) {
    rowshades const r = rowshadesof(s, shadedat(y, t.block));
    float const z0 = s.z.c + s.z.dy * (float(y) + 0.5f);
    for (int x = first; x <= last; ++x) {
        float const z = z0 + s.z.dx * (float(x) + 0.5f);
        if (t.depth != nullptr && !t.pass && z > t.depth[x]) {
            continue;
        }
        float const cx = shadedat(x, t.block);
        int const alpha = opacityat<modulated>(s, r, cx, s.flat ? 1.0f : r.light.weight(cx));
        t.row[x] = lerp(t.row[x], colours[x - first], std::uint32_t(alpha));
    }
}

// A span whose colour or highlight varies across the triangle, or that has no texture: its lit
// colours laid over the row through the copy kernel, or blended pixel by pixel. False, drawing
// nothing, when the positions are too large to step.
template <bool textured, bool modulated, bool blended, bool specular, typename S>
bool shadelit(S const& s, int y, int first, int last, rowtarget const& t) {
    std::uint32_t const* const colours =
        litcolours<textured, modulated, specular>(s, y, first, last, t.block);
    if (colours == nullptr) {
        return false;
    }
    t.prepare();
    if constexpr (blended) {
        blendlit<modulated>(s, y, first, last, t, colours);
    } else {
        copiedspan c;
        c.cover = texturedspanof<false, false>(s, y, first, last, t).cover;
        c.source = colours;
        chosenspans().copied(c);
    }
    return true;
}

// The span kernels take textured spans of one colour and opacity without highlights, and sample
// and light the others; what they cannot step is drawn pixel by pixel.
template <bool textured, bool modulated, bool blended, bool specular, typename S>
void shadespan(S const& s, int y, int first, int last, rowtarget const& t) {
    auto const pixels = [&](int a, int b) {
        shadepixels<textured, modulated, blended, specular>(s, y, a, b, t);
    };
    if (!textured || specular || (modulated && !s.flat)) {
        if (!shadelit<textured, modulated, blended, specular>(s, y, first, last, t)) {
            pixels(first, last);
        }
    } else {
        texturedspan const span = texturedspanof<modulated, blended>(s, y, first, last, t);
        if (t.block > 1) {
            t.prepare();
            if (!shadeblocks(s, y, span, t.block)) {
                pixels(first, last);
            }
        } else if (!s.perspective) {
            if (!shadeaffine(s, y, span, t)) {
                pixels(first, last);
            }
        } else {
            t.prepare();
            shadeperspective(s, y, span, pixels);
        }
    }
}

template <typename S> using spanfunc = void (*)(S const&, int, int, int, rowtarget const&);

template <typename S, int k> constexpr spanfunc<S> kernelof() {
    return &shadespan<(k & 1) != 0, (k & 2) != 0, (k & 4) != 0, (k & 8) != 0, S>;
}

template <typename S, int... k> constexpr auto kerneltable(std::integer_sequence<int, k...>) {
    return std::array<spanfunc<S>, sizeof...(k)>{kernelof<S, k>()...};
}

// A thread's rows for the band it draws: depth always, colour when the caller has none. Reused
// from band to band, so they stay in the processor's cache.
struct bandscratch {
    std::vector<float> depth;
    std::vector<std::uint32_t> colour;
};
thread_local bandscratch ownscratch;

} // namespace

void rasteriser::drawband(target const& t, float* depthrows, std::uint32_t background, int first,
                          int end, std::vector<std::uint32_t> const& bin) const {
    static constexpr auto kernels = kerneltable<setup>(std::make_integer_sequence<int, 16>{});
    heldblocks.triangle = nullptr;
    std::array<rowstate, largestband> rows{};
    auto rowof = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(t.top + std::ptrdiff_t(y - first) * t.stride);
    };
    for (std::uint32_t index : bin) {
        setup const& s = triangles[index];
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
            rowstate& st = rows[std::size_t(y - first)];
            float* const depthrow = depthrows + std::ptrdiff_t(y - first) * t.width;
            // Depth is linear along the row and rounding keeps its order, so the ends bound it.
            float const z0 = s.z.c + s.z.dy * (float(y) + 0.5f);
            float const zlo = z0 + s.z.dx * (float(lo) + 0.5f);
            float const zhi = z0 + s.z.dx * (float(hi) + 0.5f);
            bool const pass = st.passes(int(lo), int(hi), zlo, zhi);
            float* depth = nullptr;
            if (!(pass && (s.m.blend || (zlo == zhi && st.lay(int(lo), int(hi), zlo, t.width)) ||
                           st.hold({int(lo), int(hi), z0, s.z.dx})))) {
                st.writedepth(depthrow, t.width);
                depth = depthrow;
            }
            bool const fullrow = lo == 0 && hi == t.width - 1;
            rowtarget const target{rowof(y),        depth,      &st,   background, t.width, pass,
                                   pass && fullrow, !s.m.blend, block, int(lo),    int(hi)};
            shade(s, y, int(lo), int(hi), target);
        }
    }
    for (int y = first; y < end; ++y) {
        rowtarget const target{rowof(y),   nullptr, &rows[std::size_t(y - first)],
                               background, t.width, false,
                               false,      true,    block,
                               0,          -1};
        target.settle();
    }
}

void rasteriser::draw(threadpool& pool, target const& t, std::uint32_t background, int rowunit,
                      std::function<void(int, int, target const&)> const& finish) const {
    if (t.height <= 0 || t.width <= 0) {
        return;
    }
    int const unit = std::clamp(rowunit, 1, largestband);
    int const units = (t.height + unit - 1) / unit;
    // Enough bands for the threads to share out evenly, and small enough that a band's colour
    // and depth rows stay in the processor's cache while its triangles are drawn.
    int const wanted = int(pool.size()) * 8;
    int const perband = std::clamp(units / std::max(1, wanted), 1, std::max(1, largestband / unit));
    int const rows = perband * unit;
    int const bands = (units + perband - 1) / perband;
    // Each band walks only the triangles that reach it, in the order they were added.
    std::vector<std::vector<std::uint32_t>> bins;
    bins.resize(std::size_t(bands));
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        setup const& s = triangles[i];
        for (int band = s.ymin / rows; band <= std::min(bands - 1, s.ymax / rows); ++band) {
            bins[std::size_t(band)].push_back(std::uint32_t(i));
        }
    }
    pool.run(unsigned(bands), [&](unsigned band) {
        int const first = int(band) * rows;
        int const end = std::min(t.height, first + rows);
        bandscratch& scratch = ownscratch;
        std::size_t const area = std::size_t(rows) * std::size_t(t.width);
        scratch.depth.resize(area);
        target b = t;
        b.height = end - first;
        if (t.top != nullptr) {
            b.top = t.top + std::ptrdiff_t(first) * t.stride;
        } else {
            scratch.colour.resize(area);
            b.top = reinterpret_cast<unsigned char*>(scratch.colour.data());
            b.stride = std::ptrdiff_t(t.width) * 4;
        }
        drawband(b, scratch.depth.data(), background, first, end, bins[band]);
        finish(first, end, b);
    });
}

} // namespace softengine
