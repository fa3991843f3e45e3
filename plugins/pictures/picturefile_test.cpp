// Tests of the still picture decoders: PNG and JPEG files written by libpng and libjpeg here,
// TGA files written byte by byte, compared pixel by pixel; damaged and foreign files.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugins/pictures/picturefile.h"
#include "plugins/pictures/pngcodec.h"
#include "tests/testsupport/memorylimit.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/nativepath.h"

namespace {

namespace fs = std::filesystem;

// Checks the picture readers and the PNG writer with pictures whose pixels follow a formula, so
// that an expected value is worked out from x and y instead of being stored. Helpers make a file
// in a temporary folder with libpng, libjpeg or plain bytes; a test then hands its standard name
// to readpicture and compares pixels through pixelof, or compares the problem text. Other tests
// spoil good files by cutting them, flipping a byte or patching the size, and read those with huge
// claims under a memory limit. Writing is checked the other way round, with libpng's reader as the
// judge.
struct rgba {
    int r, g, b, a;
};

// The test picture: a gradient with a different value in every channel of every pixel.
rgba sample(int x, int y) {
    // Pixel (1, 2) gives 59, 111, 92 and 77. The remainder keeps each value within a byte, and the
    // unlike factors make swapped channels or swapped axes show up as wrong values.
    return {(x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y + 90) % 256,
            (x * 23 + y * 7 + 40) % 256};
}

// The tests build native paths while readpicture takes standard names, so the path goes through
// the system form to the standard one.
vekutil::text standard(fs::path const& native) {
    return vekutil::filesys::tostandard(vekutil::systemform(native.string()).c_str());
}

// The red, green, blue and alpha of a decoded pixel (alpha 255 for types without one).
rgba pixelof(vekutil::image const& picture, int x, int y) {
    // indexes gives the byte position of each channel within a pixel, negative for a channel the
    // type lacks, so the same helper serves RGB, BGR and the types with alpha.
    short r = 0, g = 0, b = 0, a = 0;
    picture.indexes(r, g, b, a);
    unsigned char const* p = picture.pixaddress(x, y);
    return {r < 0 ? 0 : p[r], g < 0 ? 0 : p[g], b < 0 ? 0 : p[b], a < 0 ? 255 : p[a]};
}

// A PNG file written through libpng's own writer, not the code under test.
struct pngcase {
    // Names both the file and the test instance, so it must be unique and hold only letters,
    // digits and underscores, as gtest demands.
    char const* name;
    int colortype;
    int bitdepth;
    bool interlaced;
    bool transparency; // a tRNS chunk (palette pictures: entry 1 half transparent)
    // The picture type that readpicture must give: 1 for RGB, 16 for RGBA.
    std::uint8_t expectedtype;
};

// Builds the samples of one row as libpng takes them: 1 byte a pixel for grey and palette, 3 for
// RGB, 4 for RGBA and 6 for 16-bit RGB.
std::vector<png_byte> pngrow(pngcase const& c, int width, int y) {
    std::vector<png_byte> row;
    for (int x = 0; x < width; ++x) {
        rgba const s = sample(x, y);
        switch (c.colortype) {
        case PNG_COLOR_TYPE_GRAY:
            row.push_back(png_byte(s.r));
            break;
        case PNG_COLOR_TYPE_PALETTE:
            // The index runs along the diagonals, so any four neighbours in a row use all four
            // palette entries.
            row.push_back(png_byte((x + y) % 4));
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            row.insert(row.end(), {png_byte(s.r), png_byte(s.g), png_byte(s.b), png_byte(s.a)});
            break;
        default:
            if (c.bitdepth == 16) {
                // The sample scaled to 16 bits, with noise that the reduction rounds away.
                for (int v : {s.r, s.g, s.b}) {
                    // 257 spreads 0 to 255 over 0 to 65535, and the noise of -48 to 48 stays well
                    // under half a step, so rounding gives v back. For v 10 the lowest value is
                    // 2570 - 48 = 2522: divided by 257 it rounds to 10, while its high byte alone
                    // would be 9. The clamp keeps both ends of the range within 16 bits.
                    int const wide = std::clamp(v * 257 + ((x * 13 + y) % 97) - 48, 0, 65535);
                    // PNG stores 16-bit samples high byte first.
                    row.insert(row.end(), {png_byte(wide >> 8), png_byte(wide & 0xFF)});
                }
            } else {
                row.insert(row.end(), {png_byte(s.r), png_byte(s.g), png_byte(s.b)});
            }
        }
    }
    return row;
}

// Used by writepng for the file and by expectedpng for the comparison, so the two cannot drift
// apart.
png_color const palette[4] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {250, 250, 250}};

// Gives the pixel as it must look after reading: grey repeated in three channels, palette indexes
// replaced by their colours, 16-bit samples back at their 8-bit values.
rgba expectedpng(pngcase const& c, int x, int y) {
    rgba const s = sample(x, y);
    switch (c.colortype) {
    case PNG_COLOR_TYPE_GRAY:
        return {s.r, s.r, s.r, 255};
    case PNG_COLOR_TYPE_PALETTE: {
        png_color const& e = palette[(x + y) % 4];
        // Pixel (0, 1) has index 1 and so alpha 128 when there is a tRNS chunk; pixel (2, 0) has
        // index 2, which that chunk does not list, and stays at 255.
        return {e.red, e.green, e.blue, c.transparency && (x + y) % 4 == 1 ? 128 : 255};
    }
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return s;
    default:
        return {s.r, s.g, s.b, 255};
    }
}

// Returns void because ASSERT_NE can only be used in such a function. A failed assertion ends this
// helper, not the test that called it.
void writepng(fs::path const& path, pngcase const& c, int width, int height) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, c.bitdepth, c.colortype,
                 c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (c.colortype == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 4);
        if (c.transparency) {
            // A tRNS chunk may be shorter than the palette; entries 2 and 3 then count as opaque.
            png_byte const alpha[2] = {255, 128};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    }
    std::vector<std::vector<png_byte>> rows;
    rows.reserve(std::size_t(height));
    std::vector<png_bytep> pointers;
    pointers.reserve(std::size_t(height));
    for (int y = 0; y < height; ++y) {
        rows.push_back(pngrow(c, width, y));
    }
    for (auto& row : rows) {
        pointers.push_back(row.data());
    }
    // libpng keeps the pointers and copies no pixels here, so rows and pointers must both live
    // until png_write_png returns.
    png_set_rows(png, info, pointers.data());
    // Writes header, rows and end in one call and makes the Adam7 passes itself, so the interlaced
    // case needs no code of its own.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Holds no state; it lets the one test body below run once for each pngcase.
class pngfiles : public ::testing::TestWithParam<pngcase> {};

TEST_P(pngfiles, decodepixelforpixel) {
    pngcase const& c = GetParam();
    vektest::tempfolder temp;
    fs::path const file = temp.path() / (std::string(c.name) + ".png");
    // Width and height are odd and differ, so Adam7 passes end in partial blocks and a mix-up of
    // the two sizes is noticed.
    int const width = 23;
    int const height = 17;
    writepng(file, c, width, height);

    vekutil::image picture;
    std::string problem;
    ASSERT_TRUE(vekpictures::readpicture(standard(file), picture, problem)) << problem;
    EXPECT_EQ(picture.type, c.expectedtype);
    EXPECT_EQ(picture.width, unsigned(width));
    EXPECT_EQ(picture.height, unsigned(height));
    // 2 stands for top row first, the order makepicture sets.
    EXPECT_EQ(picture.roworder, 2);
    EXPECT_TRUE(picture.ownsbuffer);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba const got = pixelof(picture, x, y);
            rgba const want = expectedpng(c, x, y);
            // ASSERT stops at the first wrong pixel and names it, instead of reporting up to 23 x
            // 17 = 391 of them.
            ASSERT_EQ(got.r, want.r) << x << "," << y;
            ASSERT_EQ(got.g, want.g) << x << "," << y;
            ASSERT_EQ(got.b, want.b) << x << "," << y;
            ASSERT_EQ(got.a, want.a) << x << "," << y;
        }
    }
}

// The expected type depends on alpha alone: RGB, grey and a plain palette give 1, while RGBA and a
// palette with tRNS give 16. The function at the end names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    kinds, pngfiles,
    ::testing::Values(pngcase{"rgb", PNG_COLOR_TYPE_RGB, 8, false, false, 1},
                      pngcase{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 16},
                      pngcase{"grey", PNG_COLOR_TYPE_GRAY, 8, false, false, 1},
                      pngcase{"palette", PNG_COLOR_TYPE_PALETTE, 8, false, false, 1},
                      pngcase{"palettetrns", PNG_COLOR_TYPE_PALETTE, 8, false, true, 16},
                      pngcase{"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false, 1},
                      pngcase{"interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, 16}),
    [](::testing::TestParamInfo<pngcase> const& info) { return std::string(info.param.name); });

// A JPEG file written through libjpeg at the best quality without chroma subsampling.
void writejpeg(fs::path const& path, int width, int height, bool grey, bool progressive = false,
               bool arithmetic = false) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Needs the input colour space set beforehand and resets the coding settings, so quality,
    // sampling, progression and arithmetic coding must all be chosen after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int i = 0; i < info.num_components; ++i) {
        // For colour pictures libjpeg's default is 2 x 2 for brightness, which stores the two
        // colour components at half size; 1 everywhere keeps them at full size.
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    // Gives a sequential file the frame marker C9 in place of C0, the form that the tests below
    // expect to be refused.
    info.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row;
    for (int y = 0; y < height; ++y) {
        row.clear();
        for (int x = 0; x < width; ++x) {
            // Smooth colours, which the coder keeps within a few levels.
            int const r = 40 + x * 4;
            // At 32 x 24, the size whose pixels are compared, red runs from 40 to 164, green from
            // 60 to 175 and blue from 200 down to 115, so nothing wraps round in a byte. The files
            // 64 and 300 pixels wide do wrap, but their pixels are not compared.
            int const g = 60 + y * 5;
            int const b = 200 - x * 2 - y;
            if (grey) {
                row.push_back(JSAMPLE(r));
            } else {
                row.insert(row.end(), {JSAMPLE(r), JSAMPLE(g), JSAMPLE(b)});
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    // libjpeg raises an error here unless image_height rows have been written.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
}

TEST(jpegfiles, decodecloseto_thewrittenpixels) {
    vektest::tempfolder temp;
    for (bool const grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        fs::path const file = temp.path() / (grey ? "grey.jpg" : "colour.jpeg");
        writejpeg(file, 32, 24, grey);
        vekutil::image picture;
        std::string problem;
        ASSERT_TRUE(vekpictures::readpicture(standard(file), picture, problem)) << problem;
        // Grey files come out as RGB too, which is why one type holds for both rounds and the grey
        // expectation repeats r three times.
        EXPECT_EQ(picture.type, 1);
        EXPECT_EQ(picture.width, 32u);
        EXPECT_EQ(picture.height, 24u);
        // JPEG loses a little even at quality 100, through rounding in the colour conversion and
        // the transform. So the largest difference over all pixels and the three colours is
        // gathered and held to 3, not 0.
        int worst = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                rgba const got = pixelof(picture, x, y);
                int const r = 40 + x * 4;
                rgba const want =
                    grey ? rgba{r, r, r, 255} : rgba{r, 60 + y * 5, 200 - x * 2 - y, 255};
                worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g),
                                  std::abs(got.b - want.b)});
            }
        }
        EXPECT_LE(worst, 3);
    }
}

// An uncompressed 24-bit TGA file, origin at the top left.
std::string tgafile(int width, int height) {
    // The TGA header is 18 bytes. Those left at zero mean no identification text, no colour map
    // and an origin offset of 0.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    // Sizes take two bytes, low byte first: a width of 300 would be 44, then 1.
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = 24;
    // This bit marks the first stored row as the top one, which the reader reports as roworder 2.
    bytes[17] = 0x20;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba const s = sample(x, y);
            // TGA stores blue first, so the order is the reverse of the RGB cases.
            bytes += {char(s.b), char(s.g), char(s.r)};
        }
    }
    return bytes;
}

TEST(tgafiles, arereadbythelibrarysreader) {
    vektest::tempfolder temp;
    // The upper-case extension is deliberate: with no signature in the data, the name alone leads
    // to the TGA reader, in any case.
    fs::path const file = temp.writefile("still.TGA", tgafile(9, 5));
    vekutil::image picture;
    std::string problem;
    ASSERT_TRUE(vekpictures::readpicture(standard(file), picture, problem)) << problem;
    // Type 2 is BGR: the bytes stay in the file's order, and pixelof sorts out the channels.
    EXPECT_EQ(picture.type, 2);
    EXPECT_EQ(picture.roworder, 2);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 9; ++x) {
            rgba const got = pixelof(picture, x, y);
            rgba const want = sample(x, y);
            ASSERT_EQ(got.r, want.r);
            ASSERT_EQ(got.g, want.g);
            ASSERT_EQ(got.b, want.b);
        }
    }
}

// share lies between 0 and 1 and the length is rounded down: half of 101 bytes is 50.
std::string cut(std::string const& bytes, double share) {
    return bytes.substr(0, std::size_t(double(bytes.size()) * share));
}

TEST(picturefiles, damagedandforeignfilesfailwithareason) {
    vektest::tempfolder temp;
    writepng(temp.path() / "good.png", {"rgb", PNG_COLOR_TYPE_RGB, 8, false, false, 1}, 64, 64);
    writejpeg(temp.path() / "good.jpg", 64, 64, false);
    std::string const png = temp.readfile("good.png");
    std::string const jpeg = temp.readfile("good.jpg");
    struct failing {
        char const* name;
        std::string bytes;
        char const* reason;
    };
    std::string damaged = png;
    // The signature takes 8 bytes and the IHDR chunk 25, so the IDAT chunk starts at 33 with its
    // length and byte 40 is the last letter of its name. T is 0x54 and becomes 0x01, which no
    // chunk name may contain.
    damaged[40] = char(damaged[40] ^ 0x55);
    // reason only has to occur in the text, so the PNG cases leave the rest of the wording open.
    // Three bytes are enough to pick the JPEG decoder, hence header.jpg is damaged and not
    // foreign. short.tga keeps 22 of its 9 x 5 x 3 = 135 pixel bytes.
    failing const cases[] = {
        {"cut.png", cut(png, 0.6), "PNG"},
        {"flipped.png", damaged, "PNG"},
        {"cut.jpg", cut(jpeg, 0.5), "damaged JPEG picture"},
        {"header.jpg", jpeg.substr(0, 3), "damaged JPEG picture"},
        {"text.png", "just some words", "not a TGA, PNG or JPEG picture"},
        {"empty.jpg", "", "not a TGA, PNG or JPEG picture"},
        {"short.tga", tgafile(9, 5).substr(0, 40), "not a readable TGA picture"},
    };
    for (failing const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const file = temp.writefile(c.name, c.bytes);
        vekutil::image picture;
        std::string problem;
        EXPECT_FALSE(vekpictures::readpicture(standard(file), picture, problem));
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        // Whichever step failed, target must come back empty and without a half-filled buffer.
        EXPECT_EQ(picture.buffer, nullptr);
        EXPECT_EQ(picture.width, 0u);
    }
    vekutil::image picture;
    std::string problem;
    // Fails at the open, before a kind is chosen, so the extension plays no part in the reason.
    EXPECT_FALSE(vekpictures::readpicture(standard(temp.path() / "absent.png"), picture, problem));
    EXPECT_EQ(problem, "the file cannot be opened");
}

// The PNG header of a picture of the size, then one small data chunk and the end.
std::string smallpng(fs::path const& path, std::uint32_t width, std::uint32_t height) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte const data[16] = {0x78, 0x9c};
    // png_write_chunk adds length and checksum, so the chunk itself is well formed; its 16 bytes
    // are just far too few for the rows that the header claims.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), data, sizeof data);
    // Written by hand because png_write_end raises an error when libpng has not written the image
    // data itself.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    // The file is closed by now, so the bytes buffered in f have been written out and can be read
    // back.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The JPEG file with the picture size in its frame header (baseline, progressive or
// arithmetic) replaced.
std::string resized(std::string jpeg, std::uint16_t width, std::uint16_t height) {
    // A frame header is FF, the marker, two length bytes, one precision byte, then height and
    // width. The bound i + 9 keeps the last byte touched, i + 8, inside the string, and a file
    // without such a header comes back unchanged.
    for (std::size_t i = 0; i + 9 <= jpeg.size(); ++i) {
        char const marker = jpeg[i + 1];
        // Both sides are char, so the comparison works whether char is signed or not.
        if (jpeg[i] == char(0xFF) &&
            (marker == char(0xC0) || marker == char(0xC2) || marker == char(0xC9))) {
            // Height comes before width, each high byte first: 36000 is 0x8CA0 and is stored as
            // 8C, then A0.
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

// What readpicture says of the file, read with the data memory held to 1 GiB.
std::string problemreadinglimited(vekutil::text const& name) {
    // Success and failure become one string, so a caller compares with "read" or with the expected
    // reason.
    return vektest::withmemorylimit([&name] {
        vekutil::image picture;
        std::string problem;
        return vekpictures::readpicture(name, picture, problem) ? std::string("read") : problem;
    });
}

// Small files claiming pictures of gigabytes fail as damaged or too large without asking for
// the picture's memory first (which the limit would refuse, giving another reason).
TEST(picturefiles, smallfilesclaimingbigpicturesfailbeforetakingtheirmemory) {
    vektest::tempfolder temp;
    writejpeg(temp.path() / "small.jpg", 16, 16, false);
    writejpeg(temp.path() / "progressive.jpg", 16, 16, false, true);
    writejpeg(temp.path() / "arithmetic.jpg", 16, 16, false, false, true);
    struct claim {
        char const* name;
        std::string bytes;
        char const* reason;
    };
    // At three bytes a pixel the first three claims come to 2.7, 3.9 and 2.7 GB, all beyond the
    // limit. The arithmetic one needs only 192 MB and would fit, so its refusal must come from the
    // coding and not from the size.
    claim const cases[] = {
        {"big.png", smallpng(temp.path() / "made.png", 30000, 30000),
         "damaged PNG picture (too little data for a picture of its size)"},
        {"big.jpg", resized(temp.readfile("small.jpg"), 36000, 36000), "damaged JPEG picture"},
        {"bigprogressive.jpg", resized(temp.readfile("progressive.jpg"), 30000, 30000),
         "the picture is too large to hold"},
        // Arithmetic coding lawfully makes big pictures of little data: not read at all.
        {"bigarithmetic.jpg", resized(temp.readfile("arithmetic.jpg"), 8000, 8000),
         "arithmetic-coded JPEG pictures are not supported"},
    };
    for (claim const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const file = temp.writefile(c.name, c.bytes);
        std::string const problem = problemreadinglimited(standard(file));
        // rfind from position 0 can match only at the very start, so problem must begin with
        // reason and may go on after it.
        EXPECT_EQ(problem.rfind(c.reason, 0), 0u) << problem;
    }
    // The rows that do fit in their file are read as before.
    writepng(temp.path() / "fits.png", {"rgb", PNG_COLOR_TYPE_RGB, 8, false, false, 1}, 300, 200);
    writejpeg(temp.path() / "fits.jpg", 300, 200, false, true);
    // These pictures take 300 x 200 x 3 = 180000 bytes, so they show that the size checks let
    // honest files through.
    EXPECT_EQ(problemreadinglimited(standard(temp.path() / "fits.png")), "read");
    EXPECT_EQ(problemreadinglimited(standard(temp.path() / "fits.jpg")), "read");
}

// A fuzzer's input: 224 bytes of arithmetic-coded JPEG claiming 26132 x 27237 pixels, whose
// decoder went on making rows of zeros after the end of the data, towards a picture of 2 GB.
// Others went as far with data that had not ended: such pictures are not read.
TEST(picturefiles, arithmeticcodedpicturesarerefused) {
    static unsigned char const input[] = {
        0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x00, 0x00, 0x00, 0xd1, 0x01, 0x00, 0x00,
        0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06,
        0x05, 0x08, 0x07, 0x07, 0x07, 0x09, 0x09, 0x08, 0x0a, 0x0c, 0x14, 0x0d, 0x0c, 0x0b, 0x0b,
        0x0c, 0x19, 0x12, 0x28, 0x69, 0x66, 0x20, 0x1a, 0x1f, 0x1e, 0x1d, 0x1a, 0x1c, 0x1c, 0x20,
        0x24, 0x2e, 0x27, 0x20, 0x22, 0x2c, 0x23, 0x1c, 0xe4, 0xd7, 0xc8, 0xd4, 0x2c, 0x30, 0x31,
        0x34, 0x34, 0x34, 0x1f, 0x27, 0x39, 0x3d, 0x38, 0x32, 0x3c, 0x2e, 0x33, 0x34, 0x32, 0xff,
        0xdb, 0x00, 0x43, 0x01, 0x09, 0x09, 0x09, 0x0c, 0x0b, 0x0c, 0x18, 0x0d, 0x0d, 0x18, 0x32,
        0x21, 0x1c, 0x21, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
        0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x4c, 0x54, 0x45, 0x58,
        0x54, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
        0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0xff, 0xc9,
        0x00, 0x11, 0x08, 0x6a, 0x65, 0x66, 0x14, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03,
        0x11, 0x01, 0xff, 0xcc, 0x00, 0x0a, 0x00, 0x10, 0x10, 0x05, 0x01, 0x10, 0x11, 0x05, 0xff,
        0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xfe, 0xee,
        0xb9, 0xde, 0x80, 0x11, 0x08, 0x00, 0x26, 0x00, 0x10, 0x03, 0x01, 0x22, 0xff, 0xd9};
    vektest::tempfolder temp;
    // The length is passed because the data holds zero bytes, at which a plain C string would end.
    fs::path const file = temp.writefile(
        "found.jpg", std::string(reinterpret_cast<char const*>(input), sizeof input));
    // The claimed size needs over 2.1 GB, so under the limit a reader that took the memory first
    // would give some other reason.
    EXPECT_EQ(problemreadinglimited(standard(file)),
              "arithmetic-coded JPEG pictures are not supported");
}

TEST(pngwriting, keepsthepictureasseenwhateveritsroworder) {
    // A BGRA picture stored bottom row first: the file must still show row 0 at the top.
    vekutil::image picture;
    picture.type = 18;
    picture.roworder = 1;
    picture.rowalign = 4;
    picture.width = picture.bufwidth = 7;
    picture.height = picture.bufheight = 3;
    // The type, alignment and sizes must be set before this call, which makes the buffer from
    // them.
    ASSERT_TRUE(picture.createbuffer());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
            rgba const s = sample(x, y);
            // pixaddress counts rows as they are seen, so y 0 is the top row although it lies last
            // in memory here.
            unsigned char* p = picture.pixaddress(x, y);
            p[0] = std::uint8_t(s.b);
            p[1] = std::uint8_t(s.g);
            p[2] = std::uint8_t(s.r);
            // With alpha 0 everywhere, a writer that kept alpha or blended by it would not produce
            // the plain colours checked below.
            p[3] = 0;
        }
    }
    vektest::tempfolder temp;
    fs::path const file = temp.path() / "written.png";
    std::string problem;
    ASSERT_TRUE(vekpictures::writepngfile(file.string(), picture, problem)) << problem;

    // Read back through libpng's own reader.
    png_image png{};
    // libpng's simplified reader wants the version set and the rest of the structure zero before
    // the first call.
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&png, file.string().c_str()), 0);
    EXPECT_EQ(png.width, 7u);
    EXPECT_EQ(png.height, 3u);
    EXPECT_EQ(png.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    // Set only after the alpha check, since it replaces the format found in the file. It must come
    // before PNG_IMAGE_SIZE, which works from it: 7 x 3 x 3 = 63 bytes.
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means packed rows, which the index below relies on: pixel (2, 1) starts at
    // (7 + 2) * 3 = 27.
    ASSERT_NE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr), 0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
            rgba const s = sample(x, y);
            unsigned char const* p = &pixels[std::size_t(y * 7 + x) * 3];
            ASSERT_EQ(p[0], s.r);
            ASSERT_EQ(p[1], s.g);
            ASSERT_EQ(p[2], s.b);
        }
    }

    // An image without a buffer fails in the encoder, before writepngfile opens anything, so not
    // even an empty file may appear.
    vekutil::image empty;
    EXPECT_FALSE(vekpictures::writepngfile((temp.path() / "none.png").string(), empty, problem));
    EXPECT_FALSE(fs::exists(temp.path() / "none.png"));
    // Here encoding works and the open fails; the stream stays failed through write and close, and
    // the check at the end reports it.
    EXPECT_FALSE(
        vekpictures::writepngfile((temp.path() / "no/such/folder.png").string(), picture, problem));
    EXPECT_EQ(problem, "the file cannot be written");
}

} // namespace
