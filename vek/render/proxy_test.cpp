// Tests of the proxy pictures: hand-made backdrop and digit files in a product folder under a
// temporary folder, and the pictures drawn from them checked pixel by pixel.
#include "vek/render/proxy.h"

#include "tests/testsupport/tempfolder.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vek::proxy;
using vekutil::image;

struct bgrapixel {
    std::uint8_t blue = 0, green = 0, red = 0, alpha = 0;
    bool operator==(bgrapixel const&) const = default;
};

std::string describe(bgrapixel const& p) {
    std::ostringstream out;
    out << "(b " << int(p.blue) << ", g " << int(p.green) << ", r " << int(p.red) << ", a "
        << int(p.alpha) << ")";
    return out.str();
}

// A picture as the tests think of it: rows from the top. topfirst chooses the file's row order.
struct picture {
    int width = 0, height = 0;
    bool topfirst = false;
    std::vector<bgrapixel> pixels; // row by row from the top
    bgrapixel at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// A TGA file of the picture: uncompressed, 32 bits, or 24 bits dropping alpha.
std::string tgaof(picture const& p, int bits = 32) {
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = char(p.width & 0xff);
    file[13] = char(p.width >> 8);
    file[14] = char(p.height & 0xff);
    file[15] = char(p.height >> 8);
    file[16] = char(bits);
    file[17] = char((bits == 32 ? 0x08 : 0x00) | (p.topfirst ? 0x20 : 0x00));
    for (int row = 0; row < p.height; ++row) {
        int const y = p.topfirst ? row : p.height - 1 - row;
        for (int x = 0; x < p.width; ++x) {
            bgrapixel const px = p.at(x, y);
            file += char(px.blue);
            file += char(px.green);
            file += char(px.red);
            if (bits == 32) {
                file += char(px.alpha);
            }
        }
    }
    return file;
}

// A TGA header announcing 16-bit pixels, which the reader refuses.
std::string unreadabletga() {
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = 2;
    file[14] = 2;
    file[16] = 16;
    return file + std::string(8, '\x11');
}

// The backdrop: 3 x 2 distinct pixels, stored bottom row first.
bgrapixel backdroppixel(int x, int y) {
    return {std::uint8_t(60 + 70 * x), std::uint8_t(50 + 100 * y),
            std::uint8_t(100 + 10 * x + 40 * y), std::uint8_t(10 + 10 * x + 30 * y)};
}

picture backdrop() {
    picture p{3, 2, false, {}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            p.pixels.push_back(backdroppixel(x, y));
        }
    }
    return p;
}

// Digits: 5 x 5 cells, but digit 1 is narrower (2 x 5) and digit 2 wider and lower (7 x 3).
// Even digits are stored top row first, odd ones bottom row first. Every digit is opaque with
// colours telling digit, column and row apart, except digit 8: blue 255, green 0, red 100 with
// the alpha of its columns 255, 0, 65, 128 and 255.
constexpr std::uint8_t eightalpha[5] = {255, 0, 65, 128, 255};

int digitwidth(int d) {
    return d == 1 ? 2 : d == 2 ? 7 : 5;
}
int digitheight(int d) {
    return d == 2 ? 3 : 5;
}

bgrapixel digitpixel(int d, int k, int j) {
    if (d == 8) {
        return {255, 0, 100, eightalpha[k]};
    }
    return {std::uint8_t(10 * d + k), std::uint8_t(100 + 10 * j + d), std::uint8_t(200 + d), 255};
}

picture digit(int d) {
    picture p{digitwidth(d), digitheight(d), d % 2 == 0, {}};
    for (int j = 0; j < p.height; ++j) {
        for (int k = 0; k < p.width; ++k) {
            p.pixels.push_back(digitpixel(d, k, j));
        }
    }
    return p;
}

struct offsets {
    int red, green, blue;
};

constexpr offsets tinttable[20] = {
    {-90, -90, 128}, {55, 55, 90},     {128, -40, -40},  {100, 100, -40}, {120, 90, -20},
    {-80, 70, 100},  {-50, 20, -20},   {100, 50, -20},   {110, -50, 35},  {100, -70, 50},
    {-70, 40, 30},   {-30, -100, 90},  {128, -20, -127}, {100, 100, 100}, {128, 110, -127},
    {55, -30, 30},   {35, -127, -127}, {110, 30, 30},    {85, -127, -40}, {-120, 90, 80},
};

std::uint8_t clamped(int v) {
    return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The backdrop tiled from the top-left corner under tint row.
bgrapixel tintedbackdrop(int x, int y, int row) {
    bgrapixel const b = backdroppixel(x % 3, y % 2);
    offsets const t = tinttable[row];
    return {clamped(b.blue + t.blue), clamped(b.green + t.green), clamped(b.red + t.red), b.alpha};
}

// The pixel at view column x, row y from the top, read straight from the buffer of a picture
// stored bottom row first.
bgrapixel pixelat(image const& out, int x, int y) {
    unsigned char const* p = out.buffer +
                             std::size_t(out.height - 1 - std::uint32_t(y)) * out.rowbytes +
                             std::size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The expected picture: the tinted backdrop with opaque digits painted at given places.
struct placed {
    int digit, left, top;
};

class expectation {
  public:
    expectation(int width, int height, int row) : width(width), height(height) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels.push_back(tintedbackdrop(x, y, row));
            }
        }
    }

    void paint(placed const& p) {
        for (int j = 0; j < digitheight(p.digit); ++j) {
            for (int k = 0; k < digitwidth(p.digit); ++k) {
                int const x = p.left + k, y = p.top + j;
                if (x >= 0 && x < width && y >= 0 && y < height) {
                    bgrapixel& target = pixels[std::size_t(y) * width + x];
                    bgrapixel const d = digitpixel(p.digit, k, j);
                    target = {d.blue, d.green, d.red, target.alpha};
                }
            }
        }
    }

    // Empty when out holds exactly this picture; else the number of wrong pixels and the first.
    std::string differences(image const& out) const {
        if (int(out.width) != width || int(out.height) != height) {
            return "size " + std::to_string(out.width) + " x " + std::to_string(out.height);
        }
        std::string first;
        long wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                bgrapixel const want = pixels[std::size_t(y) * width + x];
                bgrapixel const got = pixelat(out, x, y);
                if (!(got == want) && wrong++ == 0) {
                    first = "at (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                            describe(got) + " instead of " + describe(want);
                }
            }
        }
        return wrong == 0 ? std::string() : std::to_string(wrong) + " pixels wrong, first " + first;
    }

  private:
    int width, height;
    std::vector<bgrapixel> pixels;
};

// Writes the backdrop and digit files into folder/prod/images/digits/.
void writeproduct(vektest::tempfolder const& folder) {
    folder.writefile("prod/images/digits/backdrop.tga", tgaof(backdrop()));
    for (int d = 0; d < 10; ++d) {
        folder.writefile("prod/images/digits/digit" + std::to_string(d) + ".tga", tgaof(digit(d)));
    }
}

// A product folder holding the pictures, reached as "{prodpath}" = X:prod:.
class proxypictures : public vektest::tempfoldertest {
  protected:
    vektest::scopedenv drive{"VEK_DRIVE_X", temp.path().string()};

    void SetUp() override {
        writeproduct(temp);
        vekutil::filesys::addpath("prodpath", "X:prod:");
    }

    static image draw(unsigned long number, float aspect) {
        image out;
        EXPECT_TRUE(proxy::createproxy(number, aspect, &out));
        return out;
    }
};

TEST_F(proxypictures, SizeFollowsTheAspect) {
    struct sizecase {
        float aspect;
        std::uint32_t width, height;
    };
    float const inf = std::numeric_limits<float>::infinity();
    sizecase const cases[] = {
        {1.7778f, 320, 179}, {1.0f, 320, 320},        {0.5f, 120, 240},   {0.75f, 180, 240},
        {3.0f, 320, 106},    {0.99999994f, 239, 240}, {0.506f, 121, 240}, {1000.0f, 320, 0},
        {inf, 320, 0},       {0.0f, 0, 240},          {-2.0f, 0, 240},    {std::nanf(""), 0, 240},
    };
    for (sizecase const& c : cases) {
        SCOPED_TRACE(c.aspect);
        image const out = draw(7, c.aspect);
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
        EXPECT_EQ(out.bufwidth, c.width);
        EXPECT_EQ(out.bufheight, c.height);
        EXPECT_EQ(out.bufbytes, c.width * c.height * 4);
        expectation want(int(c.width), int(c.height), 6);
        want.paint({7, int(c.width / 2) - 2, int(c.height / 2) - 2});
        EXPECT_EQ(want.differences(out), "");
    }
}

TEST_F(proxypictures, ReplacesTheGeometryAndBufferOfOut) {
    image owning;
    owning.type = 2;
    owning.roworder = 2;
    owning.rowalign = 4;
    owning.width = owning.bufwidth = 9;
    owning.height = owning.bufheight = 7;
    ASSERT_TRUE(owning.createbuffer());
    owning.width = 5;
    owning.xoffset = 2;
    owning.yoffset = 3;
    owning.byteoffset = 1;
    owning.aux[0] = 77;

    std::vector<unsigned char> callers(64, 0x5a);
    image referring;
    referring.type = 18;
    referring.rowalign = 1;
    referring.width = referring.bufwidth = referring.height = referring.bufheight = 4;
    referring.calcbytes();
    referring.buffer = callers.data();

    for (image* out : {&owning, &referring}) {
        ASSERT_TRUE(proxy::createproxy(3, 1.0f, out));
        EXPECT_EQ(out->type, 18);
        EXPECT_EQ(out->roworder, 1);
        EXPECT_EQ(out->rowalign, 1);
        EXPECT_EQ(out->width, 320u);
        EXPECT_EQ(out->bufwidth, 320u);
        EXPECT_EQ(out->height, 320u);
        EXPECT_EQ(out->bufheight, 320u);
        EXPECT_EQ(out->xoffset, 0u);
        EXPECT_EQ(out->yoffset, 0u);
        EXPECT_EQ(out->byteoffset, 0u);
        EXPECT_EQ(out->pixelbytes, 4);
        EXPECT_EQ(out->rowbytes, 1280u);
        EXPECT_EQ(out->bufbytes, 1280u * 320u);
        EXPECT_TRUE(out->ownsbuffer);
        EXPECT_NE(out->buffer, callers.data());
    }
    EXPECT_EQ(owning.aux[0], 77u);
    EXPECT_EQ(callers, std::vector<unsigned char>(64, 0x5a));
}

TEST_F(proxypictures, NumberChoosesTheTintRow) {
    struct tintcase {
        unsigned long number;
        int row;
    };
    std::vector<tintcase> cases;
    for (int n = 1; n <= 20; ++n) {
        cases.push_back({(unsigned long)n, n - 1});
    }
    cases.insert(cases.end(), {{0, 15},
                               {21, 0},
                               {27, 6},
                               {40, 19},
                               {4294967295ul, 14},
                               {static_cast<unsigned long>(4294967296ull), 15},
                               {static_cast<unsigned long>(4294967297ull), 0}});
    for (tintcase const& c : cases) {
        SCOPED_TRACE(c.number);
        image const out = draw(c.number, 1.0f);
        ASSERT_EQ(out.width, 320u);
        ASSERT_EQ(out.height, 320u);
        // Everything outside the band where the digits are drawn is the tinted backdrop.
        long wrong = 0;
        for (int y = 0; y < 320; ++y) {
            for (int x = 0; x < 320; ++x) {
                bool const digitband = y >= 158 && y < 163 && x >= 130 && x < 190;
                if (!digitband && !(pixelat(out, x, y) == tintedbackdrop(x, y, c.row))) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(proxypictures, BackdropIsTiledFromTheTopLeftAndClamped) {
    struct pixelcase {
        int x, y;
        bgrapixel want;
    };
    // Number 1 takes the first tint row: red -90, green -90, blue +128.
    pixelcase const cases[] = {
        {0, 0, {188, 0, 10, 10}},    {1, 0, {255, 0, 20, 20}},      {2, 0, {255, 0, 30, 30}},
        {3, 0, {188, 0, 10, 10}},    {0, 1, {188, 60, 50, 40}},     {4, 3, {255, 60, 60, 50}},
        {0, 319, {188, 60, 50, 40}}, {319, 319, {255, 60, 60, 50}}, {318, 0, {188, 0, 10, 10}},
    };
    image const out = draw(1, 1.0f);
    for (pixelcase const& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(describe(pixelat(out, c.x, c.y)), describe(c.want));
    }
}

struct placementcase {
    char const* name;
    unsigned long number;
    float aspect;
    std::vector<placed> digits; // in drawing order
};

TEST_F(proxypictures, DigitsAreCentredInCellsOfDigitZero) {
    placementcase const cases[] = {
        {"ZeroDrawsOneDigit", 0, 1.0f, {{0, 158, 158}}},
        {"OneDigit", 7, 1.0f, {{7, 158, 158}}},
        {"NarrowDigitKeepsItsCell", 10, 1.0f, {{1, 155, 158}, {0, 160, 158}}},
        {"ThreeDigits", 345, 1.0f, {{3, 153, 158}, {4, 158, 158}, {5, 163, 158}}},
        {"WideDigitIsOverdrawnByTheNext", 22, 1.0f, {{2, 155, 158}, {2, 160, 158}}},
        {"WidePicture", 345, 1.7778f, {{3, 153, 87}, {4, 158, 87}, {5, 163, 87}}},
        {"OddWidthOneDigit", 5, 0.506f, {{5, 58, 118}}},
        {"OddWidthThreeDigits", 369, 0.506f, {{3, 53, 118}, {6, 58, 118}, {9, 63, 118}}},
        {"TenDigits",
         4294967295ul,
         1.0f,
         {{4, 135, 158},
          {2, 140, 158},
          {9, 145, 158},
          {4, 150, 158},
          {9, 155, 158},
          {6, 160, 158},
          {7, 165, 158},
          {2, 170, 158},
          {9, 175, 158},
          {5, 180, 158}}},
        {"DigitsWiderThanThePicture", 123, 0.02f, {{1, -5, 118}, {2, 0, 118}, {3, 5, 118}}},
        {"DigitsTallerThanThePicture", 96, 100.0f, {{9, 155, -1}, {6, 160, -1}}},
    };
    for (placementcase const& c : cases) {
        SCOPED_TRACE(c.name);
        image const out = draw(c.number, c.aspect);
        int const row = int((std::uint32_t(c.number) - 1u) % 20u);
        expectation want(int(out.width), int(out.height), row);
        for (placed const& p : c.digits) {
            want.paint(p);
        }
        EXPECT_EQ(want.differences(out), "");
    }
}

TEST_F(proxypictures, DigitPixelsBlendByTheirAlphaInSinglePrecision) {
    // 815 takes tint row 14 (red +128, green +110, blue -127) and puts digit 8 at column 153,
    // row 158. Under its columns the backdrop reads, on even and odd rows:
    //   154: (3, 160, 238) (3, 255, 255)   155: (73, 160, 248) (73, 255, 255)
    //   156: (0, 160, 228) (0, 255, 255)   157: (3, 160, 238) (3, 255, 255)
    struct pixelcase {
        int x, y;
        bgrapixel want;
    };
    pixelcase const cases[] = {
        {153, 158, {255, 0, 100, 10}},   {153, 159, {255, 0, 100, 40}},   // alpha 255
        {154, 158, {3, 160, 238, 20}},   {154, 159, {3, 255, 255, 50}},   // alpha 0
        {155, 158, {119, 119, 210, 30}}, {155, 159, {119, 189, 215, 60}}, // alpha 65
        {156, 158, {128, 79, 163, 10}},  {156, 159, {128, 126, 177, 40}}, // alpha 128
        {157, 158, {255, 0, 100, 20}},   {157, 159, {255, 0, 100, 50}},   // alpha 255
        {155, 162, {119, 119, 210, 30}}, {156, 161, {128, 126, 177, 40}},
    };
    image const out = draw(815, 1.0f);
    for (pixelcase const& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(describe(pixelat(out, c.x, c.y)), describe(c.want));
    }
    // Digit 255 over backdrop 255 at alpha 65 falls just below 255 in single precision; at
    // alpha 128 it does not (81 puts digit 8 at column 155, over backdrop blue 255).
    image const overwhite = draw(81, 1.0f);
    EXPECT_EQ(pixelat(overwhite, 157, 158).blue, 254);
    EXPECT_EQ(pixelat(overwhite, 158, 158).blue, 255);
}

TEST_F(proxypictures, PicturesAreKeptOnceRead) {
    image const first = draw(345, 0.75f);
    std::filesystem::remove_all(temp.path() / "prod");
    picture other = backdrop();
    other.pixels.assign(other.pixels.size(), bgrapixel{1, 2, 3, 4});
    temp.writefile("prod/images/digits/backdrop.tga", tgaof(other));
    image const second = draw(345, 0.75f);
    ASSERT_EQ(second.bufbytes, first.bufbytes);
    EXPECT_EQ(std::memcmp(first.buffer, second.buffer, first.bufbytes), 0);
}

TEST_F(proxypictures, NullOutIsRefused) {
    EXPECT_FALSE(proxy::createproxy(1, 1.0f, nullptr));
}

// The state of a picture that createproxy must leave alone when it fails.
struct snapshot {
    image const* source;
    std::uint8_t type, roworder, rowalign;
    std::uint32_t width, height, bufwidth, bufheight, xoffset, yoffset, byteoffset;
    unsigned char* buffer;
    std::vector<unsigned char> bytes;

    explicit snapshot(image const& im)
        : source(&im), type(im.type), roworder(im.roworder), rowalign(im.rowalign), width(im.width),
          height(im.height), bufwidth(im.bufwidth), bufheight(im.bufheight), xoffset(im.xoffset),
          yoffset(im.yoffset), byteoffset(im.byteoffset), buffer(im.buffer),
          bytes(im.buffer, im.buffer + im.bufbytes) {}

    bool unchanged() const {
        image const& im = *source;
        return im.type == type && im.roworder == roworder && im.rowalign == rowalign &&
               im.width == width && im.height == height && im.bufwidth == bufwidth &&
               im.bufheight == bufheight && im.xoffset == xoffset && im.yoffset == yoffset &&
               im.byteoffset == byteoffset && im.buffer == buffer &&
               std::vector<unsigned char>(im.buffer, im.buffer + im.bufbytes) == bytes;
    }
};

// Runs in a process of its own, where no picture has been read yet: each call while a picture
// is missing fails and leaves out alone, and the call after the folder is complete reads it.
// Gives 0, or the number of the first step that went wrong.
int missingpicturesteps() {
    vektest::tempfolder folder;
    vektest::scopedenv drive{"VEK_DRIVE_X", folder.path().string()};
    image out;
    out.type = 2;
    out.rowalign = 4;
    out.width = out.bufwidth = 5;
    out.height = out.bufheight = 3;
    out.xoffset = 1;
    if (!out.createbuffer()) {
        return 100;
    }
    std::memset(out.buffer, 0x5a, out.bufbytes);
    snapshot const before(out);
    auto fails = [&] { return !proxy::createproxy(1, 1.0f, &out) && before.unchanged(); };
    std::string const digits = "prod/images/digits/";

    if (!fails()) {
        return 1; // no "prodpath"
    }
    vekutil::filesys::addpath("prodpath", "X:prod:");
    if (!fails()) {
        return 2; // no folder
    }
    for (int d = 0; d < 10; ++d) {
        folder.writefile(digits + "digit" + std::to_string(d) + ".tga", tgaof(digit(d)));
    }
    if (!fails()) {
        return 3; // no backdrop
    }
    folder.writefile(digits + "backdrop.tga", unreadabletga());
    if (!fails()) {
        return 4; // a backdrop that cannot be read
    }
    folder.writefile(digits + "backdrop.tga", tgaof(backdrop()));
    std::filesystem::remove(folder.path() / (digits + "digit0.tga"));
    if (!fails()) {
        return 5; // no digit 0
    }
    folder.writefile(digits + "digit0.tga", unreadabletga());
    if (!fails()) {
        return 6; // a digit 0 that cannot be read
    }
    folder.writefile(digits + "digit0.tga", tgaof(digit(0)));
    if (!proxy::createproxy(1, 1.0f, &out)) {
        return 7;
    }
    expectation want(320, 320, 0);
    want.paint({1, 158, 158});
    if (!want.differences(out).empty()) {
        return 8;
    }
    return 0;
}

// Runs in a process of its own: a 24-bit backdrop and digit are taken as opaque pictures.
int twentyfourbitsteps() {
    vektest::tempfolder folder;
    vektest::scopedenv drive{"VEK_DRIVE_X", folder.path().string()};
    writeproduct(folder);
    folder.writefile("prod/images/digits/backdrop.tga", tgaof(backdrop(), 24));
    folder.writefile("prod/images/digits/digit3.tga", tgaof(digit(3), 24));
    vekutil::filesys::addpath("prodpath", "X:prod:");
    image out;
    if (!proxy::createproxy(3, 1.0f, &out)) {
        return 1;
    }
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 320; ++x) {
            bgrapixel want = tintedbackdrop(x, y, 2);
            want.alpha = 255;
            if (x >= 158 && x < 163 && y >= 158 && y < 163) {
                bgrapixel const d = digitpixel(3, x - 158, y - 158);
                want = {d.blue, d.green, d.red, 255};
            }
            if (!(pixelat(out, x, y) == want)) {
                return 2;
            }
        }
    }
    return 0;
}

class proxyDeathTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(proxyDeathTest, MissingPicturesFailUntilTheFolderIsComplete) {
    EXPECT_EXIT(std::exit(missingpicturesteps()), ::testing::ExitedWithCode(0), "");
}

TEST_F(proxyDeathTest, PicturesWithoutAlphaAreOpaque) {
    EXPECT_EXIT(std::exit(twentyfourbitsteps()), ::testing::ExitedWithCode(0), "");
}

} // namespace
