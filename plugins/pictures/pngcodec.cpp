// PNG decoding and encoding through libpng.
#include "plugins/pictures/pngcodec.h"

#include "plugins/pictures/makepicture.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace vekpictures {

namespace {

// The largest side read; larger pictures are refused before their memory is asked for.
constexpr std::uint32_t maxside = 65535;

// Deflate makes at most 1032 bytes of each byte it stores.
constexpr std::uint64_t mostinflated = 1032;

// True when data of `size` bytes could hold the rows of a picture: a small file claiming a
// huge picture is refused before the picture's memory is asked for.
bool rowsfitin(std::size_t size, std::size_t filerowbytes, std::uint32_t height) {
    return std::uint64_t(filerowbytes) * height <= mostinflated * size;
}

// The file in memory that the reader takes its bytes from, and the message of its error.
struct memoryinput {
    unsigned char const* data;
    std::size_t size;
    std::size_t at;
    char message[200];
};

void readinput(png_structp png, png_bytep out, png_size_t count) {
    auto* in = static_cast<memoryinput*>(png_get_io_ptr(png));
    if (in->size - in->at < count) {
        png_error(png, "the data ends early");
    }
    std::memcpy(out, in->data + in->at, count);
    in->at += count;
}

[[noreturn]] void fail(png_structp png, png_const_charp message) {
    auto* in = static_cast<memoryinput*>(png_get_error_ptr(png));
    std::snprintf(in->message, sizeof in->message, "%s", message);
    png_longjmp(png, 1);
}

// The growing file in memory that the writer puts its bytes into.
struct memoryoutput {
    std::vector<unsigned char>* bytes;
    char message[200];
};

void writeoutput(png_structp png, png_bytep data, png_size_t count) {
    auto* into = static_cast<memoryoutput*>(png_get_io_ptr(png));
    into->bytes->insert(into->bytes->end(), data, data + count);
}

[[noreturn]] void failwrite(png_structp png, png_const_charp message) {
    auto* into = static_cast<memoryoutput*>(png_get_error_ptr(png));
    std::snprintf(into->message, sizeof into->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are not printed: the library and its modules write nothing to the console.
void warn(png_structp, png_const_charp) {}

} // namespace

bool decodepng(unsigned char const* data, std::size_t size, vekutil::image& target,
               std::string& problem) {
    target.cleanup();
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        problem = "not a PNG picture";
        return false;
    }
    memoryinput in{data, size, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, fail, warn);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        problem = "no memory for the PNG reader";
        return false;
    }
    // Errors jump back here; no object with a destructor is made between here and the jump.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        target.cleanup();
        problem = std::string("damaged PNG picture (") + in.message + ")";
        return false;
    }
    png_set_read_fn(png, &in, readinput);
    png_set_user_limits(png, maxside, maxside);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Generated inputs rarely carry right checksums; checking them would keep the fuzzer out
    // of everything behind the first chunk.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    if (!rowsfitin(size, png_get_rowbytes(png, info), png_get_image_height(png, info))) {
        png_destroy_read_struct(&png, &info, nullptr);
        problem = "damaged PNG picture (too little data for a picture of its size)";
        return false;
    }
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    int const passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_byte const channels = png_get_channels(png, info);
    std::uint32_t const width = png_get_image_width(png, info);
    std::uint32_t const height = png_get_image_height(png, info);
    if ((channels != 3 && channels != 4) ||
        !makepicture(target, channels == 4 ? 16 : 1, width, height) ||
        png_get_rowbytes(png, info) != target.rowbytes) {
        png_destroy_read_struct(&png, &info, nullptr);
        target.cleanup();
        problem = "the picture cannot be held";
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < height; ++y) {
            png_read_row(png, target.rowaddress(y), nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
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
    memoryoutput into{&out, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &into, failwrite, warn);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        problem = "no memory for the PNG writer";
        return false;
    }
    // Errors jump back here; no object with a destructor is made between here and the jump.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        problem = std::string("cannot encode the PNG picture (") + into.message + ")";
        return false;
    }
    png_set_write_fn(png, &into, writeoutput, nullptr);
    // Frames are written by the hundred: fast compression pays more than the last few percent
    // of size.
    png_set_compression_level(png, 2);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_IHDR(png, info, rgb.width, rgb.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < rgb.height; ++y) {
        png_write_row(png, rgb.rowaddress(y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace vekpictures
