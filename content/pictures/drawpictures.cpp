// Draws the product's built-in pictures (icons, logos, the proxy backdrop and digits) as TGA files.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content/pictures/canvas.h"

namespace {

using vekcontent::arc;
using vekcontent::canvas;
using vekcontent::paint;
using vekcontent::spot;
using line = std::vector<spot>;

constexpr unsigned digitwidth = 56;
constexpr unsigned digitheight = 80;

paint const white{1.0f, 1.0f, 1.0f, 1.0f};
paint const shadow{0.0f, 0.0f, 0.0f, 0.65f};

// a is taken by value, so the caller's points stay as they are. Stroked as one line, the result
// also has a straight segment from the last point of a to the first of b; that segment is the
// slanted leg of the 2.
line join(line a, line const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The strokes of a digit in a box of 1 x 1, y down.
std::vector<line> digitstrokes(int d) {
    // Angles put 90 at the top although y grows downwards, so the 2's arc from 160 to -35 passes
    // over the top and down the right side. Separate strokes meet only through their numbers: the
    // 6's tail ends at x = 0.76 - 0.54 = 0.22, the left edge of its ring (0.5 - 0.28).
    switch (d) {
    case 0:
        return {arc({0.5f, 0.5f}, 0.3f, 0.4f, 0, 360)};
    case 1:
        return {{{0.3f, 0.26f}, {0.55f, 0.1f}, {0.55f, 0.9f}}, {{0.3f, 0.9f}, {0.8f, 0.9f}}};
    case 2:
        return {join(arc({0.5f, 0.33f}, 0.28f, 0.23f, 160, -35), {{0.2f, 0.9f}, {0.82f, 0.9f}})};
    case 3:
        // The upper arc ends at y = 0.5 and the lower one starts at 0.48. Over 72 pixels that is a
        // gap of about 1.4, which the 7.5 pixel stroke covers.
        return {arc({0.5f, 0.3f}, 0.25f, 0.2f, 155, -90),
                arc({0.5f, 0.69f}, 0.29f, 0.21f, 90, -155)};
    case 4:
        return {{{0.66f, 0.9f}, {0.66f, 0.1f}, {0.16f, 0.66f}, {0.86f, 0.66f}}};
    case 5:
        return {join({{0.78f, 0.1f}, {0.3f, 0.1f}, {0.26f, 0.47f}},
                     arc({0.5f, 0.65f}, 0.3f, 0.25f, 135, -150))};
    case 6:
        return {arc({0.5f, 0.66f}, 0.28f, 0.24f, 0, 360),
                arc({0.76f, 0.64f}, 0.54f, 0.54f, 88, 180)};
    case 7:
        return {{{0.18f, 0.1f}, {0.82f, 0.1f}, {0.4f, 0.9f}}};
    case 8:
        return {arc({0.5f, 0.29f}, 0.24f, 0.19f, 0, 360), arc({0.5f, 0.69f}, 0.29f, 0.21f, 0, 360)};
    // Anything outside 0 to 8 is drawn as a 9.
    default:
        return {arc({0.5f, 0.34f}, 0.28f, 0.24f, 0, 360),
                arc({0.24f, 0.36f}, 0.54f, 0.54f, 0, -92)};
    }
}

// Maps the unit box onto the rectangle of w by h at (x, y). In drawdigit (0.5, 0.5) lands on 4 +
// 0.5 * 48 = 28 and 4 + 0.5 * 72 = 40, the middle of the digit picture.
line placed(line const& l, float x, float y, float w, float h) {
    line out;
    for (spot const& s : l) {
        out.push_back({x + s.x * w, y + s.y * h});
    }
    return out;
}

// White strokes over a soft dark edge, so that the digits read on any tint of the backdrop.
canvas drawdigit(int d) {
    canvas c(digitwidth, digitheight);
    // The margin of 4 pixels a side leaves room for the dark edge: the lowest strokes reach 4 +
    // 0.9 * 72 + 6 = 74.8 of the 80 rows.
    float const w = float(digitwidth) - 8.0f;
    float const h = float(digitheight) - 8.0f;
    // All dark strokes go down before the first white one; in a single loop the shadow of a later
    // stroke would darken white already drawn. The edge shows (12 - 7.5) / 2 = 2.25 pixels on each
    // side.
    for (line const& l : digitstrokes(d)) {
        c.stroke(placed(l, 4.0f, 4.0f, w, h), 12.0f, shadow);
    }
    for (line const& l : digitstrokes(d)) {
        c.stroke(placed(l, 4.0f, 4.0f, w, h), 7.5f, white);
    }
    return c;
}

// A mid-grey tile with a faint diagonal weave; the proxy pictures tint it per number.
canvas drawbackdrop() {
    canvas c(64, 64);
    for (unsigned y = 0; y < 64; ++y) {
        for (unsigned x = 0; x < 64; ++x) {
            // The bands are 8 pixels wide and repeat every 16, which divides 64, so copies of the
            // tile join without a seam.
            bool const stripe = ((x + y) / 8) % 2 == 0;
            // Adding 64 keeps the unsigned difference above zero: x = 0 and y = 63 still give 1.
            bool const cross = ((x + 64 - y) / 8) % 2 == 0;
            float const v = 0.42f + (stripe ? 0.035f : 0.0f) + (cross ? 0.035f : 0.0f);
            c.set(x, y, {v, v, v, 1.0f});
        }
    }
    return c;
}

// A box seen from above and to the side, three faces shaded, as the product's mark.
void drawbox(canvas& c, float cx, float cy, float size) {
    float const s = size / 2.0f;
    spot const top{cx, cy - s};
    spot const left{cx - s * 0.87f, cy - s * 0.5f};
    spot const right{cx + s * 0.87f, cy - s * 0.5f};
    spot const middle{cx, cy};
    spot const lowleft{cx - s * 0.87f, cy + s * 0.5f};
    spot const lowright{cx + s * 0.87f, cy + s * 0.5f};
    spot const bottom{cx, cy + s};
    c.polygon({top, right, middle, left}, {0.55f, 0.8f, 1.0f, 1.0f});
    c.polygon({left, middle, bottom, lowleft}, {0.2f, 0.5f, 0.85f, 1.0f});
    c.polygon({middle, right, lowright, bottom}, {0.1f, 0.3f, 0.6f, 1.0f});
    paint const edge{1.0f, 1.0f, 1.0f, 0.85f};
    float const width = size / 40.0f + 0.8f;
    // The edges follow the faces so that they cover the seams between them. Repeating left at the
    // end closes the outline.
    c.stroke({left, top, right, lowright, bottom, lowleft, left}, width, edge);
    c.stroke({left, middle, right}, width, edge);
    c.stroke({middle, bottom}, width, edge);
}

// "vek" in strokes, the letters in a box of width w and height h from (x, y).
void drawname(canvas& c, float x, float y, float w, float h, float width) {
    // Three letters of w / 3.6 leave w / 12 for each of the two gaps: w = 57.6 gives letters of 16
    // and gaps of 4.8.
    float const lw = w / 3.6f;
    float const gap = (w - 3.0f * lw) / 2.0f;
    paint const ink{1.0f, 1.0f, 1.0f, 1.0f};
    c.stroke(placed({{0, 0.25f}, {0.5f, 1}, {1, 0.25f}}, x, y, lw, h), width, ink);
    float const ex = x + lw + gap;
    // The e is one line: its bar ends at x = 0.95, where the arc starts at angle 0 (0.5 + 0.45),
    // and the arc stops at 300 degrees to leave the lower right open.
    c.stroke(
        placed(join({{0.05f, 0.62f}, {0.95f, 0.62f}}, arc({0.5f, 0.62f}, 0.45f, 0.38f, 0, 300)), ex,
               y, lw, h),
        width, ink);
    float const kx = ex + lw + gap;
    c.stroke(placed({{0.1f, 0}, {0.1f, 1}}, kx, y, lw, h), width, ink);
    c.stroke(placed({{0.9f, 0.28f}, {0.1f, 0.74f}}, kx, y, lw, h), width, ink);
    c.stroke(placed({{0.42f, 0.56f}, {0.95f, 1}}, kx, y, lw, h), width, ink);
}

// Box and name scale with the height alone and are centred on half the width, so a wider logo only
// gains background. At 160 x 120 the name runs from x = 51.2 to 108.8.
canvas drawlogo(unsigned width, unsigned height) {
    canvas c(width, height);
    c.gradient({0.05f, 0.08f, 0.2f, 1.0f}, {0.1f, 0.2f, 0.4f, 1.0f});
    float const h = float(height);
    float const w = float(width);
    drawbox(c, w / 2.0f, h * 0.38f, h * 0.5f);
    drawname(c, w / 2.0f - h * 0.24f, h * 0.7f, h * 0.48f, h * 0.2f, h / 28.0f + 1.0f);
    return c;
}

// A film frame struck through: the picture of a source that cannot be shown.
canvas drawnomedia() {
    canvas c(320, 240);
    c.gradient({0.22f, 0.22f, 0.24f, 1.0f}, {0.12f, 0.12f, 0.13f, 1.0f});
    paint const frame{0.75f, 0.75f, 0.78f, 1.0f};
    c.stroke({{90, 60}, {230, 60}, {230, 180}, {90, 180}, {90, 60}}, 6.0f, frame);
    for (int i = 0; i < 5; ++i) {
        // The holes start at 104, 130, 156, 182 and 208; the last ends at 220, inside the frame's
        // right side at 230.
        float const x = 104.0f + float(i) * 26.0f;
        c.polygon({{x, 68}, {x + 12, 68}, {x + 12, 78}, {x, 78}}, frame);
        c.polygon({{x, 162}, {x + 12, 162}, {x + 12, 172}, {x, 172}}, frame);
    }
    c.stroke({{70, 200}, {250, 40}}, 10.0f, {0.85f, 0.15f, 0.12f, 1.0f});
    return c;
}

// A play mark in a ring: the effect is shown as a rendered sequence.
canvas drawrendered() {
    canvas c(320, 240);
    c.gradient({0.06f, 0.16f, 0.1f, 1.0f}, {0.03f, 0.08f, 0.05f, 1.0f});
    paint const green{0.35f, 0.85f, 0.45f, 1.0f};
    c.stroke(arc({160, 120}, 70, 70, 0, 360), 8.0f, green);
    c.polygon({{140, 85}, {195, 120}, {140, 155}}, green);
    return c;
}

bool save(canvas const& c, std::filesystem::path const& path) {
    if (!c.writetga(path.string())) {
        std::fprintf(stderr, "drawpictures: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawpictures IMAGESFOLDER\n");
        return 2;
    }
    std::filesystem::path const images(argv[1]);
    // With an error code a folder that cannot be made does not throw; the failure shows when save
    // cannot write into it.
    std::error_code ignored;
    std::filesystem::create_directories(images / "icons", ignored);
    std::filesystem::create_directories(images / "digits", ignored);
    // The chain stops at the first failure, and the digit loop tests ok before each pass, so
    // nothing more is drawn after a picture that could not be written.
    bool ok = save(drawnomedia(), images / "icons" / "nomedia.tga") &&
              save(drawlogo(128, 128), images / "icons" / "logo128x128.tga") &&
              save(drawlogo(160, 120), images / "icons" / "logo160x120.tga") &&
              save(drawrendered(), images / "icons" / "rendered.tga") &&
              save(drawbackdrop(), images / "digits" / "backdrop.tga");
    for (int d = 0; ok && d <= 9; ++d) {
        ok = save(drawdigit(d), images / "digits" / ("digit" + std::to_string(d) + ".tga"));
    }
    return ok ? 0 : 1;
}
