// A picture the build draws into: antialiased strokes, arcs and filled shapes on a BGRA image.
#include "content/pictures/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace vekcontent {

namespace {

// Gives 4 x 4 sample points in a pixel, so the coverage of a filled shape moves in steps of 1/16.
constexpr int samples = 4; // per axis, for filled shapes

float distancetosegment(spot p, spot a, spot b) {
    float const dx = b.x - a.x;
    float const dy = b.y - a.y;
    float const length2 = dx * dx + dy * dy;
    // Here t is how far along the segment the foot of the perpendicular from p falls. A segment of
    // no length would divide by zero, so it takes t = 0 and is measured as the point a.
    float t = length2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
    // Past either end the nearest point is the end itself, which gives strokes their round caps
    // and joints.
    t = std::clamp(t, 0.0f, 1.0f);
    float const ex = a.x + t * dx - p.x;
    float const ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Tests on which side of each edge the point lies; mixed signs mean outside. This holds for convex
// outlines only, in either winding, and a point on an edge counts as inside.
bool inside(std::vector<spot> const& corners, float x, float y) {
    bool positive = false;
    bool negative = false;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        spot const a = corners[i];
        spot const b = corners[(i + 1) % corners.size()];
        float const cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        positive = positive || cross > 0.0f;
        negative = negative || cross < 0.0f;
    }
    return !(positive && negative);
}

std::uint8_t tobyte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

// Angles are in degrees and grow anticlockwise on screen, as y runs downwards. Both ends are
// included: 0 to 90 gives 22 steps and 23 points.
std::vector<spot> arc(spot centre, float rx, float ry, float a0, float a1) {
    int const steps = std::max(8, int(std::fabs(a1 - a0) / 4.0f));
    std::vector<spot> out;
    for (int i = 0; i <= steps; ++i) {
        float const a = (a0 + (a1 - a0) * float(i) / float(steps)) * 3.14159265f / 180.0f;
        out.push_back({centre.x + rx * std::cos(a), centre.y - ry * std::sin(a)});
    }
    return out;
}

canvas::canvas(unsigned width, unsigned height) {
    picture.type = 18;
    picture.roworder = 2;
    picture.rowalign = 1;
    picture.width = picture.bufwidth = width;
    picture.height = picture.bufheight = height;
    picture.createbuffer();
}

// Replaces the pixel, alpha included, without blending or a range check, so callers keep x and y
// inside the picture.
void canvas::set(unsigned x, unsigned y, paint const& p) {
    unsigned char* px = picture.pixaddress(x, y);
    px[0] = tobyte(p.blue);
    px[1] = tobyte(p.green);
    px[2] = tobyte(p.red);
    px[3] = tobyte(p.alpha);
}

void canvas::fill(paint const& p) {
    for (unsigned y = 0; y < height(); ++y) {
        for (unsigned x = 0; x < width(); ++x) {
            set(x, y, p);
        }
    }
}

void canvas::gradient(paint const& top, paint const& bottom) {
    for (unsigned y = 0; y < height(); ++y) {
        // A picture of one row would divide by zero, so it takes the top colour. With 5 rows, row
        // 1 gets t = 0.25 and the last row exactly 1.
        float const t = height() > 1 ? float(y) / float(height() - 1) : 0.0f;
        paint const p{
            top.red + t * (bottom.red - top.red), top.green + t * (bottom.green - top.green),
            top.blue + t * (bottom.blue - top.blue), top.alpha + t * (bottom.alpha - top.alpha)};
        for (unsigned x = 0; x < width(); ++x) {
            set(x, y, p);
        }
    }
}

// Lays the paint over what is there, with coverage scaling its alpha. Negative coverage, which
// stroke passes for pixels beyond its edge, leaves the pixel untouched.
void canvas::blend(unsigned x, unsigned y, paint const& p, float coverage) {
    float const a = std::clamp(coverage, 0.0f, 1.0f) * p.alpha;
    if (a <= 0.0f) {
        return;
    }
    unsigned char* px = picture.pixaddress(x, y);
    float const below = px[3] / 255.0f;
    float const out = a + below * (1.0f - a);
    auto mix = [&](unsigned char old, float value) {
        // Stored colours are not multiplied by alpha, hence the division by `out`. Over a fully
        // transparent pixel the paint's own colour results, with no dark fringe.
        float const v = out > 0.0f ? (value * a + old / 255.0f * below * (1.0f - a)) / out : 0.0f;
        return tobyte(v);
    };
    px[0] = mix(px[0], p.blue);
    px[1] = mix(px[1], p.green);
    px[2] = mix(px[2], p.red);
    px[3] = tobyte(out);
}

void canvas::stroke(std::vector<spot> const& line, float width, paint const& p) {
    if (line.empty()) {
        return;
    }
    float const half = width / 2.0f;
    float left = line[0].x, right = line[0].x, top = line[0].y, bottom = line[0].y;
    for (spot const& s : line) {
        left = std::min(left, s.x);
        right = std::max(right, s.x);
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y);
    }
    // The box has a pixel to spare for the soft edge and is cut to the picture; for a line wholly
    // outside, the loops do not run.
    int const x0 = std::max(0, int(std::floor(left - half - 1)));
    int const xe = std::min(int(std::ceil(right + half + 1)), int(this->width()) - 1);
    int const y0 = std::max(0, int(std::floor(top - half - 1)));
    int const ye = std::min(int(std::ceil(bottom + half + 1)), int(height()) - 1);
    for (int y = y0; y <= ye; ++y) {
        for (int x = x0; x <= xe; ++x) {
            spot const c{float(x) + 0.5f, float(y) + 0.5f};
            float d = 1e9f;
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                // Taking the nearest segment and blending once keeps translucent paint from
                // doubling where segments meet or cross.
                d = std::min(d, distancetosegment(c, line[i], line[i + 1]));
            }
            if (line.size() == 1) {
                d = distancetosegment(c, line[0], line[0]);
            }
            // The edge fades over one pixel: at width 4, a distance of 1.5 gives full coverage, 2
            // gives half and 2.5 none.
            blend(unsigned(x), unsigned(y), p, half - d + 0.5f);
        }
    }
}

void canvas::polygon(std::vector<spot> const& corners, paint const& p) {
    for (unsigned y = 0; y < height(); ++y) {
        for (unsigned x = 0; x < width(); ++x) {
            int hits = 0;
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on each axis.
                    hits += inside(corners, float(x) + (float(i) + 0.5f) / samples,
                                   float(y) + (float(j) + 0.5f) / samples);
                }
            }
            blend(x, y, p, float(hits) / float(samples * samples));
        }
    }
}

// A line of a single point is drawn as a round dot as wide as the stroke.
void canvas::disc(spot centre, float radius, paint const& p) {
    stroke({centre}, 2.0f * radius, p);
}

bool canvas::writetga(std::string const& path) const {
    unsigned char header[18] = {};
    header[2] = 2; // uncompressed true colour
    // Sizes are stored low byte first in two bytes, so neither side may exceed 65535; 640 becomes
    // 0x80, 0x02.
    header[12] = static_cast<unsigned char>(width() & 0xFF);
    header[13] = static_cast<unsigned char>(width() >> 8);
    header[14] = static_cast<unsigned char>(height() & 0xFF);
    header[15] = static_cast<unsigned char>(height() >> 8);
    header[16] = 32;
    header[17] = 0x28; // top-left origin, eight bits of alpha
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(header), sizeof header);
    for (unsigned y = 0; y < height(); ++y) {
        out.write(reinterpret_cast<char const*>(picture.rowaddress(y)),
                  std::streamsize(width()) * 4);
    }
    // Closing flushes the last bytes, so the result below also covers a failure there.
    out.close();
    return bool(out);
}

} // namespace vekcontent
