// The built-in test pictures, drawn from a few shapes so that they need no files.
#include "tools/vek/testpictures.h"

#include <cmath>

namespace vektool {

namespace {

struct rgb {
    int r, g, b;
};

// Letters of 5 x 7 cells, one row per entry, the high bit of five the left cell.
constexpr std::uint8_t letters[2][7] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
};

rgb mix(rgb a, rgb b, double t) {
    return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

// The background of picture A: horizontal bands from deep red to amber, lighter stripes
// between them.
rgb warm(double u, double v) {
    rgb const colour = mix({170, 30, 20}, {250, 180, 40}, v);
    bool const stripe = std::fmod(v * 8.0 + u * 0.5, 1.0) < 0.12;
    return stripe ? mix(colour, {255, 240, 200}, 0.5) : colour;
}

// The background of picture B: rings around the centre, from navy to teal.
rgb cool(double u, double v, double aspect) {
    double const x = (u - 0.5) * aspect;
    double const y = v - 0.5;
    double const ring = 0.5 + 0.5 * std::cos(std::sqrt(x * x + y * y) * 40.0);
    return mix({10, 30, 110}, {30, 170, 160}, ring);
}

// Whether the point (u, v) of the frame lies on the letter: a glyph 0.6 of the frame high,
// centred.
bool onletter(int which, double u, double v, double aspect) {
    double const cell = 0.6 / 7.0;
    double const x = (u - 0.5) * aspect / cell + 2.5;
    double const y = (v - 0.2) / cell;
    if (x < 0.0 || y < 0.0 || x >= 5.0 || y >= 7.0) {
        return false;
    }
    return ((letters[which - 1][int(y)] >> (4 - int(x))) & 1) != 0;
}

} // namespace

void drawtestpicture(int which, std::uint32_t width, std::uint32_t height, vekutil::image& target) {
    target.cleanup();
    if (which != 1 && which != 2) {
        return;
    }
    target.type = 18;
    target.roworder = 2;
    target.rowalign = 4;
    target.width = target.bufwidth = width;
    target.height = target.bufheight = height;
    if (!target.createbuffer()) {
        return;
    }
    double const aspect = double(width) / double(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        double const v = (y + 0.5) / height;
        unsigned char* pixel = target.rowaddress(y);
        for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
            double const u = (x + 0.5) / width;
            rgb colour = which == 1 ? warm(u, v) : cool(u, v, aspect);
            if (onletter(which, u, v, aspect)) {
                colour = which == 1 ? rgb{255, 255, 255} : rgb{255, 230, 60};
            }
            pixel[0] = std::uint8_t(colour.b);
            pixel[1] = std::uint8_t(colour.g);
            pixel[2] = std::uint8_t(colour.r);
            pixel[3] = 255;
        }
    }
}

} // namespace vektool
