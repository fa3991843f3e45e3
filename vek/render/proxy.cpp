// Placeholder pictures: the cached backdrop and digits, and the drawing of a picture from them.
#include "vek/render/proxy.h"

#include "vek/util/image.h"
#include "vek/util/text.h"
#include "vek/util/tga.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace vek {

namespace {

using vekutil::image;
using vekutil::text;

constexpr std::uint8_t bgra = 18;
constexpr std::uint32_t tintrows = 20;

// Byte positions of a BGRA pixel.
constexpr int blue = 0, green = 1, red = 2, alpha = 3;

struct tint {
    short red;
    short green;
    short blue;
};

constexpr tint tints[tintrows] = {
    {-90, -90, 128}, {55, 55, 90},     {128, -40, -40},  {100, 100, -40}, {120, 90, -20},
    {-80, 70, 100},  {-50, 20, -20},   {100, 50, -20},   {110, -50, 35},  {100, -70, 50},
    {-70, 40, 30},   {-30, -100, 90},  {128, -20, -127}, {100, 100, 100}, {128, 110, -127},
    {55, -30, 30},   {35, -127, -127}, {110, 30, 30},    {85, -127, -40}, {-120, 90, 80},
};

// Whether every pixel of the view lies inside the picture's buffer.
bool holdsview(image const& im) {
    if (im.buffer == nullptr || im.pixelbytes != 4) {
        return false;
    }
    if (im.width == 0 || im.height == 0) {
        return true;
    }
    std::uint64_t const lastrow = std::uint64_t(im.yoffset) + im.height - 1;
    std::uint64_t const end = im.byteoffset + lastrow * im.rowbytes +
                              (std::uint64_t(im.xoffset) + im.width) * im.pixelbytes;
    return end <= im.bufbytes;
}

// Reads one picture as BGRA; a picture that cannot be read or converted is left empty.
void loadpicture(text const& name, image& picture) {
    picture.cleanup();
    if (!vekutil::readtga(name, &picture)) {
        picture.cleanup();
        return;
    }
    if (picture.type != bgra) {
        picture.convertcolorformat(bgra);
    }
    if (picture.type != bgra || !holdsview(picture)) {
        picture.cleanup();
    }
}

text digitname(int digit) {
    text name("{prodpath}:images:digits:digit");
    name += long(digit);
    name += ".tga";
    return name;
}

// The pictures every proxy is drawn from, shared by the whole process. Once complete they are
// never changed again, so drawing reads them without the lock.
class picturecache {
  public:
    // Loads the pictures unless they are already complete; whether they are now.
    bool ensureloaded() {
        std::lock_guard<std::mutex> guard(lock);
        if (!complete()) {
            loadpicture(text("{prodpath}:images:digits:backdrop.tga"), backdrop);
            for (int d = 0; d < 10; ++d) {
                loadpicture(digitname(d), digits[d]);
            }
        }
        return complete();
    }

    image backdrop;
    image digits[10];

  private:
    bool complete() const {
        return digits[0].width != 0 && backdrop.width != 0 && backdrop.height != 0 &&
               backdrop.buffer != nullptr;
    }

    std::mutex lock;
};

picturecache& cache() {
    static picturecache pictures;
    return pictures;
}

std::uint32_t truncated(float size) {
    // Also false for NaN: a size that is not positive gives an empty side.
    return size > 0.0f ? std::uint32_t(size) : 0;
}

void setupout(image& out, std::uint32_t width, std::uint32_t height) {
    out.type = bgra;
    out.roworder = 1;
    out.rowalign = 1;
    out.width = out.bufwidth = width;
    out.height = out.bufheight = height;
    out.yoffset = 0;
    out.xoffset = 0;
    out.byteoffset = 0;
}

unsigned char tinted(unsigned char value, short offset) {
    return static_cast<unsigned char>(std::clamp(int(value) + offset, 0, 255));
}

void drawbackdrop(image const& backdrop, tint const& t, image& out) {
    for (std::uint32_t y = 0; y < out.height; ++y) {
        unsigned char const* const source = backdrop.rowaddress(y % backdrop.height);
        unsigned char* target = out.rowaddress(y);
        for (std::uint32_t x = 0; x < out.width; ++x, target += 4) {
            unsigned char const* const s = source + std::size_t(x % backdrop.width) * 4;
            target[blue] = tinted(s[blue], t.blue);
            target[green] = tinted(s[green], t.green);
            target[red] = tinted(s[red], t.red);
            target[alpha] = s[alpha];
        }
    }
}

unsigned char blended(float a, unsigned char digit, unsigned char under) {
    float const value = a * float(digit) + (1.0f - a) * float(under);
    return value >= 255.0f ? 255 : static_cast<unsigned char>(value);
}

// Blends digit onto out with its top-left corner at (left, top), leaving out's alpha alone.
void blenddigit(image const& digit, std::int64_t left, std::int64_t top, image& out) {
    for (std::uint32_t j = 0; j < digit.height; ++j) {
        std::int64_t const y = top + j;
        if (y < 0 || y >= std::int64_t(out.height)) {
            continue;
        }
        unsigned char const* const source = digit.rowaddress(j);
        unsigned char* const target = out.rowaddress(std::uint64_t(y));
        for (std::uint32_t k = 0; k < digit.width; ++k) {
            std::int64_t const x = left + k;
            if (x < 0 || x >= std::int64_t(out.width)) {
                continue;
            }
            unsigned char const* const s = source + std::size_t(k) * 4;
            unsigned char* const d = target + std::size_t(x) * 4;
            float const a = float(s[alpha]) / 255.0f;
            d[blue] = blended(a, s[blue], d[blue]);
            d[green] = blended(a, s[green], d[green]);
            d[red] = blended(a, s[red], d[red]);
        }
    }
}

// Writes number in decimal in the middle of out, every digit in a cell of digit 0's width.
void drawnumber(unsigned long number, image const (&digits)[10], image& out) {
    text written;
    written = number;
    std::int64_t const cellwidth = digits[0].width;
    std::int64_t const cellheight = digits[0].height;
    std::int64_t const count = std::int64_t(written.length());
    std::int64_t left = std::int64_t(out.width / 2) - (count * cellwidth) / 2;
    std::int64_t const top = std::int64_t(out.height / 2) - cellheight / 2;
    for (std::int64_t i = 0; i < count; ++i, left += cellwidth) {
        blenddigit(digits[written[std::uint64_t(i)] - '0'], left, top, out);
    }
}

} // namespace

bool proxy::createproxy(unsigned long number, float aspect, vekutil::image* out) {
    if (out == nullptr) {
        return false;
    }
    picturecache& pictures = cache();
    if (!pictures.ensureloaded()) {
        return false;
    }
    bool const wide = aspect >= 1.0f;
    std::uint32_t const width = wide ? 320 : truncated(aspect * 240.0f);
    std::uint32_t const height = wide ? truncated(320.0f / aspect) : 240;
    setupout(*out, width, height);
    if (!out->createbuffer()) {
        return false;
    }
    std::uint32_t const row = (std::uint32_t(number) - 1u) % tintrows;
    drawbackdrop(pictures.backdrop, tints[row], *out);
    drawnumber(number, pictures.digits, *out);
    return true;
}

} // namespace vek
