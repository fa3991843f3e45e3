// Pictures fitted into the frame.
#include "tools/vek/picturefitter.h"

#include <cmath>
#include <cstring>

#include "tools/vek/picturescaler.h"

namespace vektool {

namespace {

// Width over height of the picture as shown, with a shape not above 0 taken as square. 720x576
// with pixels of 16:15 gives 720 * 1.0667 / 576 = 1.333. The height is a divisor and must not be
// 0.
double displayaspect(int width, int height, vekvideo::rational sampleaspect) {
    double const pixel = sampleaspect.num > 0 && sampleaspect.den > 0
                             ? double(sampleaspect.num) / double(sampleaspect.den)
                             : 1.0;
    return double(width) * pixel / double(height);
}

bool isshape(vekvideo::rational shape) {
    return shape.num > 0 && shape.den > 0;
}

// Rounds to the nearest whole number and then clamps. Callers pass 1 as low, so a very thin
// picture keeps one row or column (0.3 becomes 1), and the full side as high, so rounding cannot
// leave the area.
int rounded(double value, int low, int high) {
    long const v = std::lround(value);
    return int(v < low ? low : v > high ? high : v);
}

// Paints only the pixels outside the placement's frame rectangle; fit writes the rectangle itself
// afterwards.
void fillblack(unsigned char* frame, std::size_t stride, std::uint32_t width, std::uint32_t height,
               placement const& p) {
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = frame + y * stride;
        bool const covered = int(y) >= p.framey && int(y) < p.framey + p.frameheight;
        for (std::uint32_t x = 0; x < width; ++x) {
            if (covered && int(x) >= p.framex && int(x) < p.framex + p.framewidth) {
                // Jumps to the last covered column, and the loop's own step then lands on the
                // first one to the right. With framex 80 and framewidth 480, x goes from 80 to 559
                // and on to 560.
                x = std::uint32_t(p.framex + p.framewidth - 1);
                continue;
            }
            unsigned char* pixel = row + 4 * std::size_t(x);
            pixel[0] = pixel[1] = pixel[2] = 0;
            pixel[3] = 255;
        }
    }
}

} // namespace

bool parsefitmode(std::string const& name, fitmode& mode) {
    // The mode is written only for a known name, so a caller's default survives a false return.
    if (name == "fit" || name == "fill" || name == "stretch") {
        mode = name == "fit" ? fitmode::fit : name == "fill" ? fitmode::fill : fitmode::stretch;
        return true;
    }
    return false;
}

placement placepicture(int width, int height, vekvideo::rational sampleaspect,
                       std::uint32_t framewidth, std::uint32_t frameheight, fitmode mode) {
    // Starts with the whole picture on the whole frame. Each branch below shortens one side of one
    // rectangle and centres it; when the remainder is odd, the halving puts the extra row or
    // column at the bottom or right.
    placement p{0, 0, width, height, 0, 0, int(framewidth), int(frameheight)};
    // Shapes within a hundredth of each other are treated like stretch, which avoids hair-thin
    // bars or crops. 1366x768 in 1920x1080 differs by about 0.0005 and fills the frame whole.
    if (mode == fitmode::stretch ||
        !aspectdiffers(width, height, sampleaspect, framewidth, frameheight)) {
        return p;
    }
    double const source = displayaspect(width, height, sampleaspect);
    double const frame = double(framewidth) / double(frameheight);
    // Gets the pixel shape back out of the display aspect, so the fallback to square made in
    // displayaspect holds here too.
    double const pixel = source * double(height) / double(width);
    if (mode == fitmode::fit) {
        if (source > frame) {
            // A wider picture keeps the full frame width: 1920x1080 in 640x480 gives 640 / 1.778 =
            // 360 rows, starting at row 60.
            p.frameheight = rounded(double(framewidth) / source, 1, int(frameheight));
            p.framey = (int(frameheight) - p.frameheight) / 2;
        } else {
            // A narrower picture keeps the full frame height: 480x640 in 640x480 gives 480 * 0.75
            // = 360 columns, starting at column 140.
            p.framewidth = rounded(double(frameheight) * source, 1, int(framewidth));
            p.framex = (int(framewidth) - p.framewidth) / 2;
        }
    } else if (source > frame) {
        // Fill crops the sides of a wider picture. Dividing by pixel turns the shown width into
        // picture columns: 1920x1080 for 640x480 keeps 1080 * 1.333 = 1440 columns from column
        // 240.
        p.sourcewidth = rounded(double(height) * frame / pixel, 1, width);
        p.sourcex = (width - p.sourcewidth) / 2;
    } else {
        // Fill crops top and bottom of a narrower picture: 480x640 for 640x480 keeps 480 / 1.333 =
        // 360 rows from row 140.
        p.sourceheight = rounded(double(width) * pixel / frame, 1, height);
        p.sourcey = (height - p.sourceheight) / 2;
    }
    return p;
}

vekvideo::rational inframepixels(vekvideo::rational sampleaspect, vekvideo::rational framepixel) {
    vekvideo::rational const picture =
        isshape(sampleaspect) ? sampleaspect : vekvideo::rational{1, 1};
    if (!isshape(framepixel)) {
        return picture;
    }
    // Divides one shape by the other without reducing the fraction: square picture pixels in a
    // frame with pixels of 16:15 come out as 15:16.
    return {picture.num * framepixel.den, picture.den * framepixel.num};
}

bool aspectdiffers(int width, int height, vekvideo::rational sampleaspect, std::uint32_t framewidth,
                   std::uint32_t frameheight) {
    double const source = displayaspect(width, height, sampleaspect);
    double const frame = double(framewidth) / double(frameheight);
    return std::fabs(source / frame - 1.0) > 0.01;
}

struct picturefitter::record {
    std::uint32_t width;
    std::uint32_t height;
    fitmode mode;
    picturescaler scaler{};
};

picturefitter::picturefitter(std::uint32_t framewidth, std::uint32_t frameheight, fitmode mode)
    : m(new record{framewidth, frameheight, mode}) {}

picturefitter::~picturefitter() {
    delete m;
}

bool picturefitter::fit(unsigned char const* picture, int width, int height, std::size_t stride,
                        vekvideo::rational sampleaspect, unsigned char* frame,
                        std::size_t framestride) {
    placement const p = placepicture(width, height, sampleaspect, m->width, m->height, m->mode);
    fillblack(frame, framestride, m->width, m->height, p);
    // Both pointers go to the first pixel of their rectangle, at 4 bytes a pixel. The strides stay
    // those of the full rows, which steps over cropped columns and bars.
    unsigned char const* source =
        picture + std::size_t(p.sourcey) * stride + 4 * std::size_t(p.sourcex);
    unsigned char* target = frame + std::size_t(p.framey) * framestride + 4 * std::size_t(p.framex);
    // Equal sizes are copied row by row, which keeps the pixels exact and needs no scaler.
    if (p.sourcewidth == p.framewidth && p.sourceheight == p.frameheight) {
        for (int y = 0; y < p.frameheight; ++y) {
            std::memcpy(target + y * framestride, source + y * stride,
                        4 * std::size_t(p.framewidth));
        }
        return true;
    }
    return m->scaler.scale(source, p.sourcewidth, p.sourceheight, stride, target, p.framewidth,
                           p.frameheight, framestride);
}

} // namespace vektool
