// Seeds of the picture-file target: PNG files of each colour type the reader expands (written
// by the picture module's encoder and, for the other kinds, through libpng directly) and JPEG
// files of each coding the decoder takes, written through libjpeg, with an arithmetic-coded one
// that it refuses.
#include "fuzz/seeds/pictureseeds.h"

#include "plugins/pictures/makepicture.h"
#include "plugins/pictures/pngcodec.h"
#include "vek/util/image.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace vekfuzz {

namespace {

// Builds a set of small PNG and JPEG files in memory and returns each under a file name. One PNG
// comes from the picture module's encoder; the others are driven by two tables in pictureseeds(),
// whose entries go one at a time to a libpng or a libjpeg writer. The writers fill their rows from
// sample(), except for palette pictures, and collect the finished file in a string, so the disk is
// not touched. PNG pictures are 8 by 8 pixels and JPEG pictures twice that each way.
constexpr unsigned side = 8;

// Sample k of pixel (x, y): a gradient, so that every encoder has something to code.
unsigned char sample(unsigned x, unsigned y, unsigned k) {
    // The cast keeps the low eight bits, so the gradient wraps: sample(7, 7, 2) is 203 + 119 + 142
    // = 464, stored as 208.
    return static_cast<unsigned char>(x * 29 + y * 17 + k * 71);
}

std::string encodedbymodule() {
    vekutil::image picture;
    vekpictures::makepicture(picture, 1, side, side);
    for (unsigned y = 0; y < side; ++y) {
        for (unsigned x = 0; x < side * 3; ++x) {
            // Here x counts bytes, not pixels: byte 7 is channel 1 of pixel 2.
            picture.rowaddress(y)[x] = sample(x / 3, y, x % 3);
        }
    }
    std::vector<unsigned char> bytes;
    std::string problem;
    vekpictures::encodepng(picture, bytes, problem);
    return std::string(bytes.begin(), bytes.end());
}

// libpng hands over the file in pieces, so each call must append. The I/O pointer is the string
// that writtenbylibpng() registered.
void appendpng(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<char const*>(data), count);
}

// The depth is in bits per channel, or per index for a palette picture; the row size is worked out
// from it.
struct pngkind {
    int colortype;
    int depth;
    int interlace;
    bool transparency; // a tRNS chunk
};

std::string writtenbylibpng(pngkind const& kind) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The null handlers above leave libpng's default error routine in place, which jumps back
    // here. The result is then an empty string, and pictureseeds() still lists it under its name.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendpng, nullptr);
    // The header comes first because the palette and transparency that follow depend on its colour
    // type.
    png_set_IHDR(png, info, side, side, kind.depth, kind.colortype, kind.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    png_byte alphas[4] = {0, 85, 170, 255};
    png_color_16 transparent{};
    if (kind.colortype == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 4);
    }
    if (kind.transparency) {
        // A palette picture takes one alpha per palette entry. Other colour types take a count of
        // 0 and a single colour, here all zeros, that marks matching pixels as transparent.
        png_set_tRNS(png, info, alphas, kind.colortype == PNG_COLOR_TYPE_PALETTE ? 4 : 0,
                     &transparent);
    }
    png_write_info(png, info);
    png_byte const channels = png_get_channels(png, info);
    // Rounds up to whole bytes: 1-bit grey needs (8 + 7) / 8 = 1 byte, the 2-bit palette 2 bytes,
    // and 16-bit RGB 48 bytes.
    std::size_t const rowbytes = (std::size_t(side) * channels * kind.depth + 7) / 8;
    std::vector<png_byte> row(rowbytes);
    // Gives 7 for Adam7 and 1 without interlacing. libpng picks the pixels of each pass itself, so
    // every pass must supply all the full-width rows again with the same content.
    int const passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (unsigned y = 0; y < side; ++y) {
            for (std::size_t b = 0; b < rowbytes; ++b) {
                // At two bits per index, 0x1B is 00 01 10 11, so each byte draws palette entries
                // 0, 1, 2 and 3 in turn.
                row[b] = kind.colortype == PNG_COLOR_TYPE_PALETTE ? png_byte(0x1B)
                                                                  : sample(unsigned(b), y, 0);
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct jpegkind {
    int components;
    bool progressive;
    bool arithmetic;
};

std::string writtenbylibjpeg(jpegkind const& kind) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be set before jpeg_create_compress(), which already reports through
    // it. Its standard fatal-error routine exits the process, so this function has no failure
    // result.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer, libjpeg allocates the buffer and grows it as needed. The
    // pointer and size are final only after jpeg_finish_compress().
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = side * 2;
    info.image_height = side * 2;
    info.input_components = kind.components;
    info.in_color_space = kind.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space set above and reset the coding choices, so
    // arithmetic coding and progression must be chosen after this call.
    jpeg_set_defaults(&info);
    info.arith_code = kind.arithmetic ? TRUE : FALSE;
    if (kind.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t(info.image_width) * kind.components);
    while (info.next_scanline < info.image_height) {
        for (std::size_t b = 0; b < row.size(); ++b) {
            // The third argument is the whole byte index, not the channel: in row 0 of an RGB
            // picture, byte 4 is sample(1, 0, 4) = 29 + 284 = 313, stored as 57.
            row[b] = sample(unsigned(b) / kind.components, info.next_scanline, unsigned(b));
        }
        JSAMPROW rows[1] = {row.data()};
        // This call advances next_scanline, which is what ends the loop.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the output buffer, so it is copied here and then
    // freed by hand.
    std::string out(reinterpret_cast<char const*>(memory), size);
    std::free(memory);
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> pictureseeds() {
    std::vector<std::pair<std::string, std::string>> seeds;
    seeds.emplace_back("module.png", encodedbymodule());
    struct namedpng {
        char const* name;
        pngkind kind;
    };
    namedpng const pngs[] = {
        {"rgba.png", {PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE, false}},
        {"grey16.png", {PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE, false}},
        {"greyalpha.png", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, false}},
        {"grey1.png", {PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, false}},
        {"palette.png", {PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE, true}},
        {"interlaced.png", {PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, false}},
        {"rgbtrns.png", {PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, true}},
    };
    for (namedpng const& p : pngs) {
        seeds.emplace_back(p.name, writtenbylibpng(p.kind));
    }
    struct namedjpeg {
        char const* name;
        jpegkind kind;
    };
    namedjpeg const jpegs[] = {
        {"baseline.jpg", {3, false, false}},
        {"grey.jpg", {1, false, false}},
        {"progressive.jpg", {3, true, false}},
        {"arithmetic.jpg", {3, false, true}},
    };
    for (namedjpeg const& j : jpegs) {
        seeds.emplace_back(j.name, writtenbylibjpeg(j.kind));
    }
    return seeds;
}

} // namespace vekfuzz
