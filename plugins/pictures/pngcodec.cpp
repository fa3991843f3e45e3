// PNG decoding and encoding through libpng's simplified interface.
#include "plugins/pictures/pngcodec.h"

#include <png.h>

#include <cstring>

namespace vekpictures {

namespace {

// An empty picture of the type and size with a buffer of its own, rows of exactly
// width * pixelbytes bytes, top row first.
bool makepicture(vekutil::image& target, std::uint8_t type, std::uint32_t width,
                 std::uint32_t height) {
    target.cleanup();
    target.type = type;
    target.roworder = 2;
    target.rowalign = 1;
    target.width = target.bufwidth = width;
    target.height = target.bufheight = height;
    return target.createbuffer();
}

} // namespace

bool decodepng(unsigned char const* data, std::size_t size, vekutil::image& target,
               std::string& problem) {
    target.cleanup();
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, data, size) == 0) {
        problem = std::string("not a readable PNG picture (") + png.message + ")";
        return false;
    }
    bool const alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (!makepicture(target, alpha ? 16 : 1, png.width, png.height)) {
        png_image_free(&png);
        problem = "the picture is too large to hold";
        return false;
    }
    if (png_image_finish_read(&png, nullptr, target.buffer, png_int_32(target.rowbytes), nullptr) ==
        0) {
        problem = std::string("damaged PNG picture (") + png.message + ")";
        target.cleanup();
        return false;
    }
    return true;
}

bool encodepng(vekutil::image const& picture, std::vector<unsigned char>& out,
               std::string& problem) {
    out.clear();
    vekutil::image rgb;
    if (picture.width == 0 || picture.height == 0 ||
        !makepicture(rgb, 1, picture.width, picture.height)) {
        problem = "no picture to write";
        return false;
    }
    picture.copyconvert(rgb);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = rgb.width;
    png.height = rgb.height;
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t bytes = 0;
    if (png_image_write_to_memory(&png, nullptr, &bytes, 0, rgb.buffer, png_int_32(rgb.rowbytes),
                                  nullptr) == 0) {
        problem = std::string("cannot encode the PNG picture (") + png.message + ")";
        return false;
    }
    out.resize(bytes);
    if (png_image_write_to_memory(&png, out.data(), &bytes, 0, rgb.buffer, png_int_32(rgb.rowbytes),
                                  nullptr) == 0) {
        problem = std::string("cannot encode the PNG picture (") + png.message + ")";
        out.clear();
        return false;
    }
    out.resize(bytes);
    return true;
}

} // namespace vekpictures
