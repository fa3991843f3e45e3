// Media pictures prepared for sampling.
#include "plugins/softengine/texture.h"

#include "vek/util/image.h"

namespace softengine {

namespace {

// Whether every pixel of the view lies inside the buffer the picture declares.
bool viewinside(vekutil::image const& im) {
    // A zero height must be refused here, since height - 1 below would wrap round when yoffset is
    // also zero.
    if (im.buffer == nullptr || im.width == 0 || im.height == 0 || im.pixelbytes == 0) {
        return false;
    }
    std::uint64_t const lastrow = std::uint64_t(im.yoffset) + im.height - 1;
    // The last row counts only up to its last viewed pixel, so 4x3 four-byte pixels with 16-byte
    // rows and no offsets need 2 * 16 + 4 * 4 = 48 bytes.
    std::uint64_t const end = std::uint64_t(im.byteoffset) + lastrow * im.rowbytes +
                              (std::uint64_t(im.xoffset) + im.width) * im.pixelbytes;
    return end <= im.bufbytes;
}

// Scale 0.625 with power 1024 gives 640 pixels; without a power size, or with a zero, negative or
// NaN scale, the plain size is used.
float spanof(std::uint32_t size, std::uint32_t power, float scale) {
    if (power == 0 || !(scale > 0.0f)) {
        return float(size);
    }
    return scale * float(power);
}

} // namespace

void texture::take(vekutil::image const& picture) {
    *this = texture{};
    // The size limit keeps the casts to int below from overflowing.
    if (!viewinside(picture) || picture.width > (1u << 30) || picture.height > (1u << 30)) {
        return;
    }
    source = picture.buffer;
    sourcetype = picture.type;
    sourcewidth = picture.width;
    sourceheight = picture.height;
    width = int(picture.width);
    height = int(picture.height);
    spanx = spanof(picture.width, picture.powwidth, picture.powscalex);
    spany = spanof(picture.height, picture.powheight, picture.powscaley);
    bool const fourbytes = picture.pixelbytes == 4;
    if (fourbytes && (picture.type == 18 || picture.type == 64)) {
        order = swizzle::bgra;
    } else if (fourbytes && picture.type == 16) {
        order = swizzle::rgba;
    } else if (fourbytes && picture.type == 20) {
        order = swizzle::abgr;
    } else if (fourbytes && picture.type == 24) {
        order = swizzle::argb;
    } else {
        convert(picture);
        return;
    }
    // Nothing is copied on this path: top points into the picture's buffer, which must outlive its
    // use here.
    top = picture.rowaddress(0);
    stride = height > 1 ? picture.rowaddress(1) - picture.rowaddress(0) : 0;
}

// The width test keeps an empty texture from matching an empty picture, whose null buffer and zero
// sizes could otherwise compare equal.
bool texture::shows(vekutil::image const& picture) const {
    return picture.buffer == source && picture.type == sourcetype && picture.width == sourcewidth &&
           picture.height == sourceheight && width != 0;
}

void texture::convert(vekutil::image const& picture) {
    short red = -1, green = -1, blue = -1, alpha = -1;
    picture.indexes(red, green, blue, alpha);
    // With no red but an alpha channel, the alpha value is spread over all three colours.
    bool const grey = red < 0 && alpha >= 0;
    if (!grey && (red < 0 || green < 0 || blue < 0)) {
        *this = texture{};
        return;
    }
    converted.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        unsigned char const* s = picture.rowaddress(std::uint32_t(y));
        std::uint32_t* d = converted.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x, s += picture.pixelbytes) {
            std::uint32_t const r = grey ? s[alpha] : s[red];
            std::uint32_t const g = grey ? s[alpha] : s[green];
            std::uint32_t const b = grey ? s[alpha] : s[blue];
            // Red 0x11, green 0x22, blue 0x33 pack to 0xFF112233, which little-endian memory holds
            // as 33 22 11 FF, hence the bgra order below.
            d[x] = b | g << 8 | r << 16 | 0xFF000000u;
        }
    }
    order = swizzle::bgra;
    // Resizing converted after this would leave top dangling.
    top = reinterpret_cast<unsigned char const*>(converted.data());
    stride = std::ptrdiff_t(width) * 4;
}

} // namespace softengine
