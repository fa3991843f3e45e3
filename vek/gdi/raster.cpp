// Device-context drawing: the shapes of lines, ellipses and polygons as pixels of a coverage mask.
#include "vek/gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vek::platform::raster {

namespace {

constexpr int dashruns[] = {18, 6};
constexpr int dotruns[] = {3, 3};
constexpr int dashdotruns[] = {9, 6, 3, 6};
constexpr int dashdotdotruns[] = {9, 3, 3, 3, 3, 3};

bool onat(dashes pattern, long position) {
    if (pattern.count == 0) {
        return true;
    }
    long period = 0;
    for (int i = 0; i < pattern.count; ++i) {
        period += pattern.runs[i];
    }
    long at = position % period;
    for (int i = 0; i < pattern.count; ++i) {
        if (at < pattern.runs[i]) {
            return i % 2 == 0;
        }
        at -= pattern.runs[i];
    }
    return true;
}

// Calls plot for each pixel of the line, the last one left out.
template <typename F> void walk(long x0, long y0, long x1, long y1, F plot) {
    long const dx = std::labs(x1 - x0);
    long const dy = -std::labs(y1 - y0);
    long const sx = x0 < x1 ? 1 : -1;
    long const sy = y0 < y1 ? 1 : -1;
    long err = dx + dy;
    long x = x0;
    long y = y0;
    while (x != x1 || y != y1) {
        plot(x, y);
        long const e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace

dashes dashesof(int style) {
    switch (style) {
    case gdi::PS_DASH:
        return {dashruns, 2};
    case gdi::PS_DOT:
        return {dotruns, 2};
    case gdi::PS_DASHDOT:
        return {dashdotruns, 4};
    case gdi::PS_DASHDOTDOT:
        return {dashdotdotruns, 6};
    default:
        return {};
    }
}

void line(coverage& mask, long x0, long y0, long x1, long y1, dashes pattern, long& position) {
    walk(x0, y0, x1, y1, [&](long x, long y) {
        if (mask.get(x, y) != coverage::drawn) {
            mask.set(x, y, onat(pattern, position) ? coverage::drawn : coverage::gap);
        }
        ++position;
    });
}

void dot(coverage& mask, long x, long y, int width) {
    long const low = -(width / 2);
    long const high = low + width - 1;
    // Twice the distance from the dot's centre, so that even widths stay in integers.
    long const centre2 = low + high;
    long const limit = static_cast<long>(width) * width;
    for (long dy = low; dy <= high; ++dy) {
        for (long dx = low; dx <= high; ++dx) {
            long const ex = 2 * dx - centre2;
            long const ey = 2 * dy - centre2;
            if (ex * ex + ey * ey <= limit) {
                mask.set(x + dx, y + dy, coverage::drawn);
            }
        }
    }
}

void wideline(coverage& mask, long x0, long y0, long x1, long y1, int width) {
    walk(x0, y0, x1, y1, [&](long x, long y) { dot(mask, x, y, width); });
    dot(mask, x1, y1, width);
}

void widen(coverage& stroke, int width) {
    gdi::rect const& b = stroke.box();
    std::vector<gdi::point> marked;
    for (long y = b.top; y < b.bottom; ++y) {
        for (long x = b.left; x < b.right; ++x) {
            if (stroke.get(x, y) != 0) {
                marked.push_back({x, y});
            }
        }
    }
    for (gdi::point const& p : marked) {
        dot(stroke, p.x, p.y, width);
    }
}

// An unsigned 128-bit value in two halves, for the ellipse test's exact products (not every
// target has a 128-bit integer type).
struct widesquare {
    std::uint64_t high;
    std::uint64_t low;
};

widesquare square(std::uint64_t v) {
    std::uint64_t const high = v >> 32;
    std::uint64_t const low = v & 0xffffffffu;
    std::uint64_t const middle = high * low;
    widesquare out{high * high + (middle >> 31), low * low};
    std::uint64_t const shifted = middle << 33;
    out.low += shifted;
    out.high += out.low < shifted ? 1 : 0;
    return out;
}

// a * a + b * b <= c * c, exactly.
bool squaresfit(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    widesquare const x = square(a);
    widesquare const y = square(b);
    widesquare const limit = square(c);
    std::uint64_t const low = x.low + y.low;
    std::uint64_t const carry = low < x.low ? 1 : 0;
    std::uint64_t const high = x.high + y.high;
    if (high < x.high || high + carry < high) {
        return false;
    }
    return high + carry < limit.high || (high + carry == limit.high && low <= limit.low);
}

std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
}

void fillellipse(coverage& mask, gdi::rect const& box) {
    // In doubled coordinates the pixel centres and the ellipse's centre are integers. A point
    // (ex, ey) is inside when ex²·ay² + ey²·ax² <= ax²·ay²; for any box of coordinates below
    // 2^31 the factors ex·ay, ey·ax and ax·ay fit in 64 bits and their squares in 128.
    std::int64_t const ax = std::int64_t(box.right) - box.left;
    std::int64_t const ay = std::int64_t(box.bottom) - box.top;
    if (ax <= 0 || ay <= 0) {
        return;
    }
    std::uint64_t const limit = std::uint64_t(ax) * std::uint64_t(ay);
    gdi::rect const& m = mask.box();
    for (long y = std::max(box.top, m.top); y < std::min(box.bottom, m.bottom); ++y) {
        std::int64_t const ey = 2 * std::int64_t(y) + 1 - (std::int64_t(box.top) + box.bottom);
        std::uint64_t const eyax = magnitude(ey) * std::uint64_t(ax);
        for (long x = std::max(box.left, m.left); x < std::min(box.right, m.right); ++x) {
            std::int64_t const ex = 2 * std::int64_t(x) + 1 - (std::int64_t(box.left) + box.right);
            if (squaresfit(magnitude(ex) * std::uint64_t(ay), eyax, limit)) {
                mask.set(x, y, coverage::drawn);
            }
        }
    }
}

void boundary(coverage const& filled, coverage& outline) {
    gdi::rect const& b = filled.box();
    for (long y = b.top; y < b.bottom; ++y) {
        for (long x = b.left; x < b.right; ++x) {
            if (filled.get(x, y) == 0) {
                continue;
            }
            if (filled.get(x - 1, y) == 0 || filled.get(x + 1, y) == 0 ||
                filled.get(x, y - 1) == 0 || filled.get(x, y + 1) == 0) {
                outline.set(x, y, coverage::drawn);
            }
        }
    }
}

void fillpolygon(coverage& mask, gdi::point const* points, long count) {
    if (count < 3) {
        return;
    }
    gdi::rect const& b = mask.box();
    std::vector<double> crossings;
    for (long y = b.top; y < b.bottom; ++y) {
        // Pixel (x, y) is centred on the point (x, y), as for the lines of the outline, so
        // that fill and outline meet without a gap on edges of every slope.
        double const yc = y;
        crossings.clear();
        for (long i = 0; i < count; ++i) {
            gdi::point const& p = points[i];
            gdi::point const& q = points[(i + 1) % count];
            bool const pbelow = p.y <= yc;
            bool const qbelow = q.y <= yc;
            if (pbelow == qbelow) {
                continue;
            }
            double const t = (yc - p.y) / static_cast<double>(q.y - p.y);
            crossings.push_back(p.x + t * static_cast<double>(q.x - p.x));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Pixels whose centre x lies in [a, b).
            auto const first = static_cast<long>(std::ceil(crossings[i]));
            auto const last = static_cast<long>(std::ceil(crossings[i + 1]));
            mask.setrow(y, first, last, coverage::drawn);
        }
    }
}

} // namespace vek::platform::raster
