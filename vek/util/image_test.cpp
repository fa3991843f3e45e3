// Tests of the image buffer: layout, addressing, field views, cropping, conversion and chunks.
#include "vek/util/image.h"

#include "tests/testsupport/tempfolder.h"
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/littleendian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vekutil::chunk;
using vekutil::image;

// The pixel types with a channel layout, written out here on their own so that the tests do not
// lean on the library's table.
struct pixeltype {
    std::uint8_t type;
    int bytes;
    // Byte positions within one pixel. They are int so that -1 can stand for an absent channel,
    // and a caller has to test for it before indexing: p[-1] would be the last byte of the
    // neighbouring pixel.
    int red, green, blue, alpha; // -1: absent
    char const* name;
};

// Many tests pick entries by position: 0 RGB, 1 BGR, 2 RGBA, 3 BGRA, 4 ABGR, 5 ARGB, 6 Grey. A new
// entry therefore goes at the end. Each entry also multiplies the parameterised suites: 7 types
// and 2 row orders give 14 instances of ImageByType and 7 x 7 x 2 x 2 = 196 of ImageConvert.
constexpr pixeltype pixeltypes[] = {
    {1, 3, 0, 1, 2, -1, "RGB"},     {2, 3, 2, 1, 0, -1, "BGR"},  {16, 4, 0, 1, 2, 3, "RGBA"},
    {18, 4, 2, 1, 0, 3, "BGRA"},    {20, 4, 3, 2, 1, 0, "ABGR"}, {24, 4, 1, 2, 3, 0, "ARGB"},
    {32, 1, -1, -1, -1, 0, "Grey"},
};

// 1 stands for bottom-up, which is what any value but 2 means, and is also the value quickflip
// gives when it starts from 2. The flip tests compare with exactly these two values.
constexpr std::uint8_t roworders[] = {1, 2};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// pixeltype. A failing parameterised test then shows the type's name instead of the raw bytes of
// the struct.
void PrintTo(pixeltype const& t, std::ostream* os) {
    *os << t.name;
}

// The grey type has -1 for red, green and blue, so setpixel and getpixel ask this before they
// index a pixel by its colour positions.
bool isgrey(pixeltype const& t) {
    return t.type == 32;
}

// Channels are int rather than bytes so that -1, the mark of an absent channel, stays distinct
// from 255 and the sums for expected averages do not wrap.
struct rgba {
    int r, g, b, a;
    bool operator==(rgba const&) const = default;
};

// Lets a failed EXPECT_EQ on two colours print them as (r,g,b,a).
std::ostream& operator<<(std::ostream& os, rgba const& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// A picture of w x h pixels filling its own buffer.
image makeimage(pixeltype const& t, std::uint8_t roworder, std::uint32_t w, std::uint32_t h,
                std::uint8_t rowalign = 1) {
    image im;
    im.type = t.type;
    im.roworder = roworder;
    im.rowalign = rowalign;
    // The view covers the whole buffer. Tests that need a smaller or shifted view change width,
    // height and the offsets afterwards, which leaves the row layout as it is.
    im.width = im.bufwidth = w;
    im.height = im.bufheight = h;
    // Type, buffer size and rowalign have to be set by now, because createbuffer works out the
    // layout from them: 5 BGR pixels at rowalign 4 take 15 bytes, padded to 16. The default
    // rowalign is 1, since with 0 no layout would be computed. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    EXPECT_TRUE(im.createbuffer());
    return im;
}

// Address of view pixel (x, y), 0 = top row, worked out from the addressing rule.
unsigned char* at(image const& im, std::uint32_t x, std::uint32_t y) {
    // Deliberately does not call rowaddress, so that the address tests have something independent
    // to compare with. Bottom-up rows count down from the end of the view, not of the buffer: with
    // yoffset 1 and height 3, y = 0 is buffer row 3 and y = 2 is buffer row 1.
    std::uint32_t const row = im.roworder == 2 ? im.yoffset + y : im.yoffset + im.height - 1 - y;
    return im.buffer + im.byteoffset + std::size_t(row) * im.rowbytes +
           std::size_t(x + im.xoffset) * im.pixelbytes;
}

// A one-channel pixel holds c.r.
void setpixel(image& im, pixeltype const& t, std::uint32_t x, std::uint32_t y, rgba c) {
    unsigned char* p = at(im, x, y);
    // Grey is handled first because its colour positions are -1. The other three channels of c are
    // dropped, which is why expectedpixel builds a grey source's colour from red alone.
    if (isgrey(t)) {
        p[0] = std::uint8_t(c.r);
        return;
    }
    p[t.red] = std::uint8_t(c.r);
    p[t.green] = std::uint8_t(c.g);
    p[t.blue] = std::uint8_t(c.b);
    // RGB and BGR have no place for alpha, and c.a is dropped. Writing to p[-1] would damage the
    // pixel before this one.
    if (t.alpha >= 0) {
        p[t.alpha] = std::uint8_t(c.a);
    }
}

// Absent channels read as -1.
rgba getpixel(image const& im, pixeltype const& t, std::uint32_t x, std::uint32_t y) {
    unsigned char const* p = at(im, x, y);
    // The grey value is returned in the alpha place, matching the type table, where the one
    // channel of type 32 sits in the alpha column. expectedpixel builds its grey results in the
    // same shape, so the two can be compared directly.
    if (isgrey(t)) {
        return {-1, -1, -1, p[0]};
    }
    return {p[t.red], p[t.green], p[t.blue], t.alpha >= 0 ? p[t.alpha] : -1};
}

// What a pixel of colour c in a source of type from becomes in a destination of type to.
rgba expectedpixel(rgba c, pixeltype const& from, pixeltype const& to) {
    // The colour is first brought to what the source can really hold. A grey source gives its
    // value to all four channels, alpha included; a source without alpha counts as opaque, 255.
    if (isgrey(from)) {
        c = {c.r, c.r, c.r, c.r};
    } else if (from.alpha < 0) {
        c.a = 255;
    }
    if (isgrey(to)) {
        // Colour becomes grey as the truncated mean of red, green and blue, without weights and
        // without alpha: (10, 200, 50) gives 260 / 3 = 86. Grey to grey passes the value through
        // unchanged.
        return {-1, -1, -1, isgrey(from) ? c.a : (c.r + c.g + c.b) / 3};
    }
    return {c.r, c.g, c.b, to.alpha >= 0 ? c.a : -1};
}

// The state of a new image, which cleanup, init and a failed read or readfile must restore as
// well. A field added to image belongs here too, or a leftover value in it would go unnoticed. The
// auxfloat entries default to 1, not 0.
void expectdefaults(image const& im) {
    EXPECT_EQ(im.type, 0);
    EXPECT_EQ(im.roworder, 0);
    EXPECT_EQ(im.rowalign, 0);
    EXPECT_EQ(im.width, 0u);
    EXPECT_EQ(im.height, 0u);
    EXPECT_EQ(im.bufwidth, 0u);
    EXPECT_EQ(im.bufheight, 0u);
    EXPECT_EQ(im.yoffset, 0u);
    EXPECT_EQ(im.xoffset, 0u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(im.aux[k], 0u);
        EXPECT_EQ(im.auxfloat[k], 1.0f);
    }
    EXPECT_EQ(im.byteoffset, 0u);
    EXPECT_EQ(im.buffer, nullptr);
    EXPECT_FALSE(im.ownsbuffer);
    EXPECT_EQ(im.powwidth, 0u);
    EXPECT_EQ(im.powheight, 0u);
    EXPECT_EQ(im.powscalex, 0.0f);
    EXPECT_EQ(im.powscaley, 0.0f);
    EXPECT_EQ(im.pixelbytes, 0);
    EXPECT_EQ(im.rowbytes, 0u);
    EXPECT_EQ(im.bufbytes, 0u);
    EXPECT_FALSE(im.isfield);
}

void fillpattern(image& im) {
    // Fills padding and pixels outside the view too. The values run 3, 10, 17 and so on modulo
    // 256; as 7 is odd, they repeat only after 256 bytes, so a row or byte put in the wrong place
    // shows up in the small pictures used here.
    for (std::uint32_t k = 0; k < im.bufbytes; ++k) {
        im.buffer[k] = std::uint8_t(k * 7 + 3);
    }
}

std::vector<unsigned char> bytesof(image const& im) {
    // A copy of the whole buffer, padding included, so a snapshot taken before an operation stays
    // valid when the operation changes or replaces the buffer.
    return {im.buffer, im.buffer + im.bufbytes};
}

// The view's pixel bytes, top row first.
std::vector<unsigned char> viewbytes(image const& im) {
    std::vector<unsigned char> out;
    for (std::uint32_t y = 0; y < im.height; ++y) {
        // Rows are reached through rowaddress, so the result depends on row order, offsets and
        // byteoffset but not on where the rows lie in memory. That makes it equal before and after
        // a flip. Padding is left out, as only width * pixelbytes bytes of each row are taken.
        unsigned char const* row = im.rowaddress(y);
        out.insert(out.end(), row, row + std::size_t(im.width) * im.pixelbytes);
    }
    return out;
}

// Used to build the names of parameterised tests, which GoogleTest requires to be unique and made
// of letters, digits and underscores. Returning std::string lets the callers join further parts
// with +.
std::string nameof(pixeltype const& t) {
    return t.name;
}

TEST(Image, ConstructionGivesDefaults) {
    image im;
    expectdefaults(im);
}

// --- Layout ---

struct layoutcase {
    std::uint8_t type;
    std::uint32_t bufwidth, bufheight;
    std::uint8_t rowalign;
    // The value of pixelbytes before the call. It counts only for a type whose pixel size the
    // library does not know, such as 99, where it is kept and used; for known types it must be
    // overwritten.
    std::uint8_t initialpixelbytes;
    std::uint8_t pixelbytes;
    std::uint32_t rowbytes, bufbytes;
};

// Three RGB pixels at rowalign 4 take 9 bytes, padded to 12, and two rows make 24. The row with
// type 16 starts from a stale pixelbytes of 9 and must end at 4, while type 99 keeps its 2 and
// gets rows of 3 * 2 = 6. An alignment need not be a power of two: 30 bytes at 255 become 255. A
// height of 0 still gives a row size, but a buffer size of 0.
TEST(ImageLayout, CalcbytesSizesRowsAndBuffer) {
    layoutcase const cases[] = {
        {1, 3, 2, 4, 0, 3, 12, 24},  {2, 5, 1, 4, 0, 3, 16, 16}, {18, 5, 3, 4, 0, 4, 20, 60},
        {16, 5, 3, 1, 9, 4, 20, 60}, {20, 1, 1, 8, 0, 4, 8, 8},  {24, 2, 2, 1, 0, 4, 8, 16},
        {32, 5, 3, 4, 0, 1, 8, 24},  {32, 5, 3, 1, 0, 1, 5, 15}, {64, 3, 2, 8, 0, 4, 16, 32},
        {99, 3, 2, 1, 2, 2, 6, 12},  {16, 0, 7, 4, 0, 4, 0, 0},  {1, 10, 1, 255, 0, 3, 255, 255},
        {2, 7, 0, 4, 0, 3, 24, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " " << c.bufwidth << "x"
                                        << c.bufheight << " align " << int(c.rowalign));
        image im;
        im.type = c.type;
        im.bufwidth = c.bufwidth;
        im.bufheight = c.bufheight;
        im.rowalign = c.rowalign;
        im.pixelbytes = c.initialpixelbytes;
        im.calcbytes();
        EXPECT_EQ(im.pixelbytes, c.pixelbytes);
        EXPECT_EQ(im.rowbytes, c.rowbytes);
        EXPECT_EQ(im.bufbytes, c.bufbytes);
    }
}

TEST(ImageLayout, CalcbytesWithoutRowalignChangesNothing) {
    image im;
    im.type = 18;
    im.bufwidth = 10;
    im.bufheight = 10;
    // The values 7, 8 and 9 fit no layout of this picture, so any recomputation would replace at
    // least one of them.
    im.pixelbytes = 7;
    im.rowbytes = 8;
    im.bufbytes = 9;
    im.calcbytes();
    EXPECT_EQ(im.pixelbytes, 7);
    EXPECT_EQ(im.rowbytes, 8u);
    EXPECT_EQ(im.bufbytes, 9u);
    // With rowalign 0 the calcbytes inside createbuffer changes nothing either, so the buffer gets
    // the 9 bytes that the caller set in bufbytes.
    ASSERT_TRUE(im.createbuffer());
    EXPECT_TRUE(im.ownsbuffer);
    EXPECT_EQ(im.bufbytes, 9u);
}

TEST(ImageLayout, CreatebufferIsZeroFilledAndOwned) {
    image im = makeimage(pixeltypes[1], 1, 5, 3, 4);
    ASSERT_NE(im.buffer, nullptr);
    EXPECT_TRUE(im.ownsbuffer);
    // Five BGR pixels are 15 bytes, padded to 16, times 3 rows.
    ASSERT_EQ(im.bufbytes, 48u);
    for (std::uint32_t k = 0; k < im.bufbytes; ++k) {
        EXPECT_EQ(im.buffer[k], 0) << k;
    }
    // Without the pattern the second check would prove nothing: byte 5 now holds 5 * 7 + 3 = 38,
    // and only a newly zeroed buffer reads 0 there.
    fillpattern(im);
    ASSERT_TRUE(im.createbuffer()); // replaces the owned buffer, which must not leak
    EXPECT_EQ(im.buffer[5], 0);
}

struct oversize {
    std::uint8_t type;
    std::uint32_t bufwidth, bufheight;
    std::uint8_t rowalign;
};

TEST(ImageLayout, BuffersBeyond32BitsAreRefused) {
    oversize const cases[] = {
        {16, 65536, 65536, 1},   // 2^34 bytes
        {18, 65536, 16384, 1},   // exactly 2^32 bytes
        {16, 1u << 30, 1, 1},    // one row of 2^32 bytes
        {1, 0xFFFFFFFFu, 1, 1},  // a row of three times 32 bits
        {32, 0xFFFFFFFFu, 1, 2}, // the padding pushes the row over
        {1, 0x10000, 0xFFFF, 4}, // rows fit, the buffer does not
        {99, 0xFFFFFFFFu, 1, 1}, // type without layout, pixelbytes from the caller
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " " << c.bufwidth << "x" << c.bufheight);
        image im = makeimage(pixeltypes[0], 2, 2, 2); // an owned buffer to be replaced
        im.type = c.type;
        // Used by the case of type 99, where three bytes for each of 0xFFFFFFFF pixels overflow
        // the row. The known types replace it with their own size.
        im.pixelbytes = 3;
        im.bufwidth = im.width = c.bufwidth;
        im.bufheight = im.height = c.bufheight;
        im.rowalign = c.rowalign;
        // Called on its own first, to see that a refused layout leaves both sizes at 0, also where
        // the row alone would fit: 0x10000 RGB pixels make a row of 196608 bytes, and only the
        // product with 65535 rows passes 32 bits.
        im.calcbytes();
        EXPECT_EQ(im.bufbytes, 0u);
        EXPECT_EQ(im.rowbytes, 0u);
        // A refusal also gives up the small buffer the image owned before. Keeping it would pair
        // old memory with the new, larger dimensions.
        EXPECT_FALSE(im.createbuffer());
        EXPECT_EQ(im.buffer, nullptr);
        EXPECT_FALSE(im.ownsbuffer);
    }
}

struct powercase {
    std::uint32_t size, power;
};

TEST(ImageLayout, CalcpowersGivesPowersOfTwoAndShares) {
    // Size 0 has the power 1, as the smallest power of two not below it, and so a share of 0.
    // Exact powers map to themselves, and 2^31 is the last size that has one in 32 bits.
    powercase const cases[] = {{0, 1},
                               {1, 1},
                               {2, 2},
                               {3, 4},
                               {512, 512},
                               {640, 1024},
                               {1000, 1024},
                               {1025, 2048},
                               {1u << 31, 1u << 31},
                               {(1u << 31) + 1, 0},
                               {0xFFFFFFFFu, 0}};
    for (auto const& w : cases) {
        for (auto const& h : {powercase{480, 512}, powercase{7, 8}}) {
            SCOPED_TRACE(testing::Message() << w.size << "x" << h.size);
            image im;
            im.width = w.size;
            im.height = h.size;
            im.calcpowers();
            EXPECT_EQ(im.powwidth, w.power);
            EXPECT_EQ(im.powheight, h.power);
            // The guard avoids dividing by the power 0 of sizes above 2^31. The quotient is taken
            // in double, where a 32-bit size over a power of two is exact, so rounding happens
            // once, on narrowing to float.
            float const sharex = w.power == 0 ? 0.0f : float(double(w.size) / double(w.power));
            EXPECT_EQ(im.powscalex, sharex);
            EXPECT_EQ(im.powscaley, float(double(h.size) / double(h.power)));
        }
    }
    image im;
    im.width = 640;
    im.height = 512;
    im.calcpowers();
    // 640 of 1024 is 0.625, and 512 is a power itself, hence 1. Both are exact in a float and
    // check the result without repeating the formula.
    EXPECT_EQ(im.powscalex, 0.625f);
    EXPECT_EQ(im.powscaley, 1.0f);
}

// --- Addressing and channels ---

class ImageByType : public testing::TestWithParam<std::tuple<pixeltype, std::uint8_t>> {};

TEST_P(ImageByType, AddressesFollowRowOrderAndOffsets) {
    auto const [t, roworder] = GetParam();
    image im = makeimage(t, roworder, 7, 5, 4);
    // A view of 4 x 3 pixels inside a buffer of 7 x 5, off its edges on both axes, so a mix-up of
    // view size and buffer size or of the two offsets gives a different address.
    im.xoffset = 2;
    im.yoffset = 1;
    im.width = 4;
    im.height = 3;
    for (std::uint32_t y = 0; y < im.height; ++y) {
        // The view takes buffer rows 1 to 3. Top-down starts at 1; bottom-up starts at yoffset +
        // height - 1 = 3 and goes down to 1.
        std::uint32_t const bufrow = roworder == 2 ? 1 + y : 1 + 2 - y;
        for (std::uint32_t x = 0; x < im.width; ++x) {
            unsigned char* expected =
                im.buffer + std::size_t(bufrow) * im.rowbytes + std::size_t(x + 2) * t.bytes;
            EXPECT_EQ(im.pixaddress(x, y), expected) << x << "," << y;
        }
        EXPECT_EQ(im.rowaddress(y),
                  im.buffer + std::size_t(bufrow) * im.rowbytes + std::size_t(2) * t.bytes);
    }
    // An offset that is no multiple of a four-byte pixel shows that byteoffset is added as plain
    // bytes, not scaled by pixel or row size.
    im.byteoffset = 3;
    EXPECT_EQ(im.pixaddress(1, 1), at(im, 1, 1));
}

TEST_P(ImageByType, QuickflipReversesRowsAndKeepsThePicture) {
    auto const [t, roworder] = GetParam();
    // Height 1 has no pair of rows to exchange, 4 is made of pairs only, and 5 has a middle row
    // that must stay in place.
    for (std::uint32_t h : {1u, 4u, 5u}) {
        SCOPED_TRACE(testing::Message() << "height " << h);
        image im = makeimage(t, roworder, 3, h, 4);
        fillpattern(im);
        std::vector<unsigned char> const before = bytesof(im);
        std::vector<unsigned char> const picture = viewbytes(im);
        im.quickflip();
        EXPECT_EQ(im.roworder, roworder == 2 ? 1 : 2);
        EXPECT_EQ(viewbytes(im), picture);
        for (std::uint32_t row = 0; row < h; ++row) {
            // Whole rows are compared, padding included: buffer row 0 must now hold what was in
            // row h - 1. The check of viewbytes above cannot see this, since it follows roworder
            // and skips the padding.
            EXPECT_EQ(0, std::memcmp(im.buffer + std::size_t(row) * im.rowbytes,
                                     before.data() + std::size_t(h - 1 - row) * im.rowbytes,
                                     im.rowbytes))
                << "buffer row " << row;
        }
    }
}

TEST_P(ImageByType, ChunkRoundTripKeepsFieldsAndPixels) {
    auto const [t, roworder] = GetParam();
    image im = makeimage(t, roworder, 5, 3, 4);
    fillpattern(im);
    // The view is narrowed after filling, so the chunk has to carry the whole buffer and the
    // offsets, not just the visible pixels.
    im.width = 3;
    im.height = 2;
    im.xoffset = 1;
    im.yoffset = 1;
    im.aux[2] = 0xDEADBEEF;
    im.auxfloat[1] = -0.25f;
    im.calcpowers();

    chunk c;
    ASSERT_TRUE(im.write(c));
    EXPECT_EQ(c.id, vekutil::chunkid("IMG1"));
    // 60 bytes of header come before the pixel bytes.
    EXPECT_EQ(c.size, im.bufbytes + 60);

    // The target starts with another type, size and buffer, so values that read fails to replace
    // would show below.
    image back = makeimage(pixeltypes[0], 2, 9, 9); // filled beforehand
    ASSERT_TRUE(back.read(c));
    EXPECT_EQ(back.type, t.type);
    EXPECT_EQ(back.roworder, roworder);
    EXPECT_EQ(back.rowalign, 4);
    EXPECT_EQ(back.pixelbytes, t.bytes);
    EXPECT_EQ(back.width, 3u);
    EXPECT_EQ(back.height, 2u);
    EXPECT_EQ(back.bufwidth, 5u);
    EXPECT_EQ(back.bufheight, 3u);
    EXPECT_EQ(back.xoffset, 1u);
    EXPECT_EQ(back.yoffset, 1u);
    EXPECT_EQ(back.rowbytes, im.rowbytes);
    EXPECT_EQ(back.bufbytes, im.bufbytes);
    EXPECT_EQ(back.aux[2], 0xDEADBEEF);
    EXPECT_EQ(back.auxfloat[1], -0.25f);
    EXPECT_EQ(back.byteoffset, 0u);
    // calcpowers gave the source a powwidth of 4 for its width of 3. A reader that needs the
    // powers has to call calcpowers again after read.
    EXPECT_EQ(back.powwidth, 0u); // not stored
    EXPECT_TRUE(back.ownsbuffer);
    EXPECT_NE(back.buffer, im.buffer);
    EXPECT_EQ(bytesof(back), bytesof(im));
}

// The empty first argument leaves the instances without a prefix. Combine runs each of the 7 types
// with both row orders, under names such as RGBTopDown.
INSTANTIATE_TEST_SUITE_P(, ImageByType,
                         testing::Combine(testing::ValuesIn(pixeltypes),
                                          testing::ValuesIn(roworders)),
                         [](auto const& info) {
                             return nameof(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == 2 ? "TopDown" : "BottomUp");
                         });

TEST(ImageAddressing, BottomUpRowZeroIsTheLastBufferRowUntilFlipped) {
    image im = makeimage(pixeltypes[3], 1, 2, 4);
    fillpattern(im);
    unsigned char* const top = im.rowaddress(0);
    // Two BGRA pixels make a row of 8 bytes, so the top of this bottom-up picture starts at byte
    // 24 of 32.
    EXPECT_EQ(top, im.buffer + 3 * std::size_t(im.rowbytes));
    // Copied before the flip, because top points into the buffer and the flip puts another row
    // there.
    std::vector<unsigned char> const toprow(top, top + im.rowbytes);
    im.quickflip();
    EXPECT_EQ(im.roworder, 2);
    EXPECT_EQ(im.rowaddress(0), im.buffer);
    EXPECT_EQ(std::vector<unsigned char>(im.buffer, im.buffer + im.rowbytes), toprow);
}

TEST(ImageAddressing, QuickflipOfAViewMovesOnlyItsRows) {
    image im = makeimage(pixeltypes[0], 2, 3, 6);
    fillpattern(im);
    // The view covers buffer rows 1 to 3 of 6. Flipping it exchanges rows 1 and 3 and keeps row 2
    // in the middle; rows 0, 4 and 5 lie outside and must not move.
    im.yoffset = 1;
    im.height = 3;
    std::vector<unsigned char> const before = bytesof(im);
    std::vector<unsigned char> const picture = viewbytes(im);
    im.quickflip();
    EXPECT_EQ(viewbytes(im), picture);
    std::vector<unsigned char> const after = bytesof(im);
    std::size_t const r = im.rowbytes;
    // Copies row k out of a buffer snapshot, so whole rows can be compared by value.
    auto row = [r](std::vector<unsigned char> const& v, std::size_t k) {
        return std::vector<unsigned char>(v.begin() + k * r, v.begin() + (k + 1) * r);
    };
    EXPECT_EQ(row(after, 0), row(before, 0));
    EXPECT_EQ(row(after, 1), row(before, 3));
    EXPECT_EQ(row(after, 2), row(before, 2));
    EXPECT_EQ(row(after, 3), row(before, 1));
    EXPECT_EQ(row(after, 4), row(before, 4));
    EXPECT_EQ(row(after, 5), row(before, 5));
}

TEST(ImageAddressing, QuickflipWithoutBufferOrWithRowsOutsideItDoesNothing) {
    image none;
    none.roworder = 2;
    none.height = 4;
    none.quickflip();
    // When no rows can be exchanged, roworder must stay as well. Toggling it alone would turn the
    // picture upside down.
    EXPECT_EQ(none.roworder, 2);

    image im = makeimage(pixeltypes[0], 2, 3, 4);
    im.height = 9; // rows past the buffer's end
    im.quickflip();
    EXPECT_EQ(im.roworder, 2);
}

struct indexcase {
    std::uint8_t type;
    short red, green, blue, alpha;
};

TEST(ImageAddressing, IndexesGiveChannelPositions) {
    indexcase const cases[] = {{1, 0, 1, 2, -1},    {2, 2, 1, 0, -1}, {16, 0, 1, 2, 3},
                               {18, 2, 1, 0, 3},    {20, 3, 2, 1, 0}, {24, 1, 2, 3, 0},
                               {32, -1, -1, -1, 0}, {64, 7, 7, 7, 7}, {0, 7, 7, 7, 7},
                               {99, 7, 7, 7, 7}};
    for (auto const& c : cases) {
        image im;
        im.type = c.type;
        // 7 is no position a pixel type can give, so seeing it afterwards proves that indexes left
        // the arguments alone for types 0, 64 and 99. Callers that may meet such types have to set
        // the four values beforehand.
        short r = 7, g = 7, b = 7, a = 7;
        im.indexes(r, g, b, a);
        EXPECT_EQ(std::make_tuple(r, g, b, a), std::make_tuple(c.red, c.green, c.blue, c.alpha))
            << "type " << int(c.type);
    }
}

// --- Field views ---

struct fieldcase {
    std::uint8_t roworder;
    std::uint32_t height;
    bool upper;
    // Counted in rows of the frame, so that the expected address is this number times the frame's
    // row size. Bottom-up pictures have their top row last in the buffer: with 6 rows the upper
    // field is 5, 3, 1, but with 5 rows it is 4, 2, 0, so the starting row depends on both row
    // order and parity.
    std::vector<std::uint32_t> bufferrows; // of the field's rows, top first
    // makeframe doubles the height of the field, so an odd height does not come back: a frame of 5
    // rows has an upper field of 3 and a lower one of 2, which turn into frames of 6 and 4 rows.
    std::uint32_t frameheight;             // after makeframe
};

TEST(ImageField, MakefieldSelectsEverySecondRow) {
    fieldcase const cases[] = {
        {2, 6, true, {0, 2, 4}, 6},  {2, 6, false, {1, 3, 5}, 6}, {1, 6, true, {5, 3, 1}, 6},
        {1, 6, false, {4, 2, 0}, 6}, {2, 5, true, {0, 2, 4}, 6},  {2, 5, false, {1, 3}, 4},
        {1, 5, true, {4, 2, 0}, 6},  {1, 5, false, {3, 1}, 4},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "roworder " << int(c.roworder) << " height " << c.height
                                        << (c.upper ? " upper" : " lower"));
        image im = makeimage(pixeltypes[1], c.roworder, 5, c.height, 4);
        // Five BGR pixels padded to 16 bytes. A field steps over two frame rows at a time, so its
        // rowbytes is 32 and its bufwidth 10, while the visible width stays 5.
        std::uint32_t const framerow = im.rowbytes;
        im.makefield(c.upper);
        EXPECT_TRUE(im.isfield);
        // Has to stop the test on failure, since the loop below uses im.height to index
        // bufferrows.
        ASSERT_EQ(im.height, c.bufferrows.size());
        EXPECT_EQ(im.bufheight, im.height);
        EXPECT_EQ(im.bufwidth, 10u);
        EXPECT_EQ(im.rowbytes, 2 * framerow);
        for (std::uint32_t y = 0; y < im.height; ++y) {
            EXPECT_EQ(std::uint32_t(im.rowaddress(y) - im.buffer), c.bufferrows[y] * framerow)
                << "field row " << y;
        }
        std::vector<unsigned char> const field = viewbytes(im); // every pixel inside the buffer
        EXPECT_EQ(field.size(), std::size_t(5) * 3 * im.height);

        im.makeframe();
        EXPECT_FALSE(im.isfield);
        EXPECT_EQ(im.height, c.frameheight);
        EXPECT_EQ(im.bufheight, c.frameheight);
        EXPECT_EQ(im.bufwidth, 5u);
        EXPECT_EQ(im.rowbytes, framerow);
        EXPECT_EQ(im.byteoffset, 0u);
    }
}

TEST(ImageField, MakefieldOnAFieldStartsFromTheFrame) {
    image im = makeimage(pixeltypes[0], 2, 4, 6);
    im.makefield(true);
    // The second call must go back to the frame before choosing the other field. Taking a field of
    // the field would halve the height twice and double bufwidth to 16.
    im.makefield(false);
    EXPECT_EQ(im.height, 3u);
    EXPECT_EQ(im.bufwidth, 8u);
    // The lower field of a top-down picture starts at frame row 1, and a frame row of 4 RGB pixels
    // has 12 bytes.
    EXPECT_EQ(im.byteoffset, 12u);
    EXPECT_EQ(im.rowaddress(0), im.buffer + 12);
}

TEST(ImageField, MakeframeOnAFrameDoesNothing) {
    image im = makeimage(pixeltypes[0], 2, 4, 6);
    // Without the isfield check the height would be doubled to 12 and the row size halved to 6.
    im.makeframe();
    EXPECT_EQ(im.height, 6u);
    EXPECT_EQ(im.rowbytes, 12u);
    EXPECT_EQ(im.bufwidth, 4u);
}

TEST(ImageField, QuickflipOfAFieldStaysInsideTheBufferAndKeepsTheField) {
    for (bool upper : {true, false}) {
        for (std::uint8_t roworder : roworders) {
            SCOPED_TRACE(testing::Message() << (upper ? "upper" : "lower") << " " << int(roworder));
            // The buffer has 6 rows of 12 bytes, 72 in total, and a field row spans 24. The field
            // that begins at byte 12 has its last row at byte 60, so a full exchange would reach
            // byte 84. Cutting it at the buffer's end still moves the 12 visible bytes of that
            // row.
            image im = makeimage(pixeltypes[2], roworder, 3, 6);
            fillpattern(im);
            im.makefield(upper);
            std::vector<unsigned char> const field = viewbytes(im);
            im.quickflip();
            // Only the field itself is compared, because each exchanged stretch of rowbytes bytes
            // also takes in a row of the other field.
            EXPECT_EQ(viewbytes(im), field);
        }
    }
}

// --- Cropping of views ---

struct cropcase {
    std::uint8_t type;
    std::uint8_t roworder;
    std::uint32_t width, height;
    unsigned long left, top, right, bottom;
    std::uint32_t xoffset, yoffset, newwidth, newheight;
};

TEST(ImageCrop, CropShrinksTheViewOfOtherPixels) {
    // Margins are clamped so that at least one row and column remain, the left and top margins
    // first. Cropping 300 rows from both ends of 480 keeps row 300 and cuts the bottom margin to
    // 179. Since yoffset counts buffer rows, that is yoffset 300 top-down but 179 bottom-up. A
    // left margin of 200 on 100 columns becomes 99.
    cropcase const cases[] = {
        {2, 2, 100, 10, 10, 0, 0, 0, 10, 0, 90, 10},
        {2, 1, 100, 10, 10, 0, 0, 0, 10, 0, 90, 10},
        {2, 2, 10, 480, 0, 300, 0, 300, 0, 300, 10, 1},
        {2, 1, 10, 480, 0, 300, 0, 300, 0, 179, 10, 1},
        {1, 2, 100, 4, 200, 0, 0, 0, 99, 0, 1, 4},
        {1, 1, 100, 4, 60, 0, 60, 0, 60, 0, 1, 4},
        {32, 2, 6, 5, 1, 1, 2, 2, 1, 1, 3, 2},
        {32, 1, 6, 5, 1, 1, 2, 2, 1, 2, 3, 2},
        {1, 1, 6, 5, 0, 9, 0, 0, 0, 0, 6, 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " roworder " << int(c.roworder) << " crop "
                     << c.left << " " << c.top << " " << c.right << " " << c.bottom);
        // The result is dereferenced without a check, so each type in cases has to appear in
        // pixeltypes.
        pixeltype const& t = *std::find_if(std::begin(pixeltypes), std::end(pixeltypes),
                                           [&](pixeltype const& p) { return p.type == c.type; });
        image im = makeimage(t, c.roworder, c.width, c.height);
        fillpattern(im);
        // A deep copy that keeps the uncropped view, so its pixaddress can still reach the pixels
        // by their old coordinates.
        image const original = im;
        im.crop(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(im.xoffset, c.xoffset);
        EXPECT_EQ(im.yoffset, c.yoffset);
        ASSERT_EQ(im.width, c.newwidth);
        ASSERT_EQ(im.height, c.newheight);
        // The view now starts at the original's pixel (left, top) after clamping.
        std::uint32_t const left = c.xoffset;
        // Turns yoffset back into a distance from the top of the picture. For the bottom-up case
        // above: 480 - 1 - 179 = 300.
        std::uint32_t const top = c.roworder == 2 ? c.yoffset : c.height - c.newheight - c.yoffset;
        for (std::uint32_t y = 0; y < im.height; ++y) {
            for (std::uint32_t x = 0; x < im.width; ++x) {
                EXPECT_EQ(0, std::memcmp(im.pixaddress(x, y),
                                         original.pixaddress(x + left, y + top), t.bytes));
            }
        }
    }
}

void cropalpha(pixeltype const& t, std::uint8_t roworder) {
    struct margins {
        unsigned long left, top, right, bottom;
    };
    // The margin of 9 exceeds the 5 columns and is clamped to 4. The top and bottom margins of 3
    // together exceed the 4 rows, so the bottom one shrinks to 0 and the last picture row keeps
    // its alpha.
    for (margins m : {margins{1, 0, 0, 0}, margins{0, 1, 2, 0}, margins{1, 1, 1, 1},
                      margins{9, 0, 0, 0}, margins{0, 3, 0, 3}}) {
        SCOPED_TRACE(testing::Message()
                     << m.left << " " << m.top << " " << m.right << " " << m.bottom);
        image im = makeimage(t, roworder, 5, 4);
        fillpattern(im);
        std::vector<unsigned char> const before = bytesof(im);
        im.crop(m.left, m.top, m.right, m.bottom);
        EXPECT_EQ(im.width, 5u);
        EXPECT_EQ(im.height, 4u);
        EXPECT_EQ(im.xoffset, 0u);
        EXPECT_EQ(im.yoffset, 0u);
        // The margins after clamping to the picture, worked out by hand for 5 x 4.
        unsigned long const left = std::min(m.left, 4ul), right = std::min(m.right, 4ul);
        unsigned long top = std::min(m.top, 3ul), bottom = std::min(m.bottom, 3ul);
        // Keeps one row when the two margins meet: with top = 3, bottom becomes 4 - 3 - 1 = 0.
        // Columns have no such step here because left and right together stay below 5 in each of
        // the cases; a new case that reaches 5 would need one.
        if (top + bottom >= 4) {
            bottom = 4 - top - 1;
        }
        for (std::uint32_t y = 0; y < 4; ++y) {
            for (std::uint32_t x = 0; x < 5; ++x) {
                bool const margin = x < left || x >= 5 - right || y < top || y >= 4 - bottom;
                unsigned char const* p = at(im, x, y);
                // The same byte in the snapshot, found by its distance from the buffer's start.
                // This works because the crop of four-byte pixels keeps the layout.
                unsigned char const* old = before.data() + (p - im.buffer);
                for (int k = 0; k < 4; ++k) {
                    // Just the alpha byte is cleared. The colour bytes in the margins must
                    // survive, as must whole pixels inside them.
                    int const expected = margin && k == t.alpha ? 0 : old[k];
                    EXPECT_EQ(p[k], expected) << x << "," << y << " byte " << k;
                }
            }
        }
    }
}

TEST(ImageCrop, CropOfFourBytePixelsClearsAlphaInTheMargins) {
    // Type 64 has no channels; its byte 0 serves as alpha here.
    pixeltype const fourbytes[] = {
        pixeltypes[2], pixeltypes[3], pixeltypes[4], pixeltypes[5], {64, 4, -1, -1, -1, 0, "Four"}};
    for (auto const& t : fourbytes) {
        for (std::uint8_t roworder : roworders) {
            SCOPED_TRACE(testing::Message() << t.name << " roworder " << int(roworder));
            cropalpha(t, roworder);
        }
    }
}

TEST(ImageCrop, CropOfNothingOrOfAnEmptyViewDoesNothing) {
    image im = makeimage(pixeltypes[1], 2, 8, 8);
    im.xoffset = 1;
    im.yoffset = 2;
    im.width = 5;
    // Margins of 0 must leave a view that is already shifted and narrowed as it is, rather than
    // reset it to the buffer.
    im.crop(0, 0, 0, 0);
    EXPECT_EQ(im.xoffset, 1u);
    EXPECT_EQ(im.yoffset, 2u);
    EXPECT_EQ(im.width, 5u);

    image empty;
    empty.pixelbytes = 3;
    // An empty view has no last row or column to keep, so clamping a margin to width - 1 would
    // wrap around in unsigned arithmetic. Size and offsets must stay 0.
    empty.crop(1, 1, 1, 1);
    EXPECT_EQ(empty.width, 0u);
    EXPECT_EQ(empty.height, 0u);
    EXPECT_EQ(empty.xoffset, 0u);
}

TEST(ImageCrop, CropOfBgraKeepsWidthAndClearsTheLeftColumns) {
    image im = makeimage(pixeltypes[3], 1, 100, 2);
    // With all bytes at 0xFF, a cleared alpha stands out from one that was left alone.
    std::memset(im.buffer, 0xFF, im.bufbytes);
    im.crop(10, 0, 0, 0);
    EXPECT_EQ(im.width, 100u);
    EXPECT_EQ(im.xoffset, 0u);
    for (std::uint32_t x = 0; x < 100; ++x) {
        // BGRA keeps alpha in byte 3, which must be 0 in columns 0 to 9. Blue in byte 0 is checked
        // too, to show that the colour of those columns stays.
        EXPECT_EQ(im.pixaddress(x, 1)[3], x < 10 ? 0 : 0xFF) << x;
        EXPECT_EQ(im.pixaddress(x, 1)[0], 0xFF);
    }
}

TEST(ImageCrop, CropMarginsOutsideTheBufferAreLeftAlone) {
    image im = makeimage(pixeltypes[3], 2, 2, 2);
    im.width = 50; // view larger than the buffer
    im.crop(1, 0, 0, 0);
    EXPECT_EQ(im.width, 50u);
    for (std::uint32_t k = 0; k < im.bufbytes; ++k) {
        EXPECT_EQ(im.buffer[k], 0);
    }
}

// --- Conversion ---

rgba sourcecolour(std::uint32_t x, std::uint32_t y) {
    // The channels differ clearly, (10, 200, 50, 17) at the top left, so exchanged channels are
    // noticed. Callers stay within x < 3 and y < 2, where each value fits a byte; at (3, 1) alpha
    // would already be 17 + 210 + 33 = 260 and be cut by setpixel.
    return {int(10 + 40 * x + 7 * y), int(200 - 30 * x - 11 * y), int(50 + 5 * x + 60 * y),
            int(17 + 70 * x + 33 * y)};
}

class ImageConvert
    : public testing::TestWithParam<std::tuple<pixeltype, pixeltype, std::uint8_t, std::uint8_t>> {
};

TEST_P(ImageConvert, SameSizeConvertsEveryPixel) {
    // The parameters are source type, destination type, source row order and destination row
    // order.
    auto const [from, to, fromorder, toorder] = GetParam();
    image src = makeimage(from, fromorder, 3, 2, 4);
    image dst = makeimage(to, toorder, 3, 2, 4);
    // A filler that makes writes into the row padding visible. At rowalign 4, three RGB pixels
    // leave 3 bytes of padding and three grey ones leave 1; four-byte pixels leave none, and the
    // padding loop then does nothing.
    std::memset(dst.buffer, 0xEE, dst.bufbytes);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            setpixel(src, from, x, y, sourcecolour(x, y));
        }
    }
    src.copyconvert(dst);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(getpixel(dst, to, x, y), expectedpixel(sourcecolour(x, y), from, to))
                << x << "," << y;
        }
        // Row padding stays as it was.
        for (std::uint32_t k = 3 * to.bytes; k < dst.rowbytes; ++k) {
            // y counts buffer rows here, not picture rows. That makes no difference, as each row
            // has the same padding.
            EXPECT_EQ(dst.buffer[y * dst.rowbytes + k], 0xEE);
        }
    }
}

// Rows are converted several pixels at a time where the types allow it: every width up to a few
// such groups, with a view that starts inside its rows, must give each pixel and touch nothing
// beyond the view.
TEST_P(ImageConvert, SameSizeRowsOfEveryWidth) {
    auto const [from, to, fromorder, toorder] = GetParam();
    // The factors of x are odd, so within one row no value of a channel repeats for any of these
    // widths. A pixel written to the wrong column or a channel taken from a neighbour cannot pass
    // by chance.
    auto colour = [](std::uint32_t x, std::uint32_t y) {
        return rgba{int((x * 37 + y * 11 + 5) & 255), int((x * 101 + y * 3) & 255),
                    int((200 + x * 13 + y * 59) & 255), int((x * 71 + y * 29 + 1) & 255)};
    };
    for (std::uint32_t width = 1; width <= 19; ++width) {
        SCOPED_TRACE(width);
        image src = makeimage(from, fromorder, width + 1, 3, 4);
        // One spare pixel on either side of the destination view, filled with 0xEE, catches a
        // group of pixels that starts too early or runs past the row's end.
        image dst = makeimage(to, toorder, width + 2, 3, 4);
        std::memset(dst.buffer, 0xEE, dst.bufbytes);
        // For pixels of one or three bytes this moves the view to column 1, so the rows start at
        // an address inside the buffer row. Four-byte pixels keep their size when cropped, and
        // just their alpha margin is cleared, so there the view stays at column 0. Setting width
        // afterwards makes both cases equal in size.
        src.crop(1, 0, 0, 0);
        src.width = width;
        dst.xoffset = 1;
        dst.width = width;
        for (std::uint32_t y = 0; y < 3; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                setpixel(src, from, x, y, colour(x, y));
            }
        }
        src.copyconvert(dst);
        for (std::uint32_t y = 0; y < 3; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // Stops at the first wrong pixel, as one error in a row loop would otherwise be
                // reported for many widths and columns.
                ASSERT_EQ(getpixel(dst, to, x, y), expectedpixel(colour(x, y), from, to))
                    << x << "," << y;
            }
            unsigned char const* row = dst.rowaddress(y);
            for (int k = 1; k <= to.bytes; ++k) {
                // row points at column 1 of the buffer, so the negative index stays inside the
                // spare pixel to the left; the next line checks the spare pixel to the right.
                EXPECT_EQ(row[-k], 0xEE);
                EXPECT_EQ(row[std::size_t(width) * to.bytes + k - 1], 0xEE);
            }
        }
    }
}

TEST_P(ImageConvert, TwoToOneBoxAveragesWithTruncation) {
    auto const [from, to, fromorder, toorder] = GetParam();
    // 4 x 2 into 2 x 1: each destination pixel averages a 2 x 2 box.
    image src = makeimage(from, fromorder, 4, 2);
    image dst = makeimage(to, toorder, 2, 1);
    rgba const colours[2][4] = {{{0, 10, 200, 0}, {1, 11, 201, 255}, {2, 0, 9, 1}, {3, 0, 9, 2}},
                                {{4, 13, 202, 7}, {5, 13, 203, 8}, {6, 0, 9, 3}, {7, 1, 9, 3}}};
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            setpixel(src, from, x, y, colours[y][x]);
        }
    }
    src.copyconvert(dst);
    // Box averages, worked by hand: red (0+1+4+5)/4 = 2, (2+3+6+7)/4 = 4; green 47/4 = 11,
    // 1/4 = 0; blue 806/4 = 201, 9; alpha 270/4 = 67, 9/4 = 2.
    rgba const boxes[2] = {{2, 11, 201, 67}, {4, 0, 9, 2}};
    for (std::uint32_t j = 0; j < 2; ++j) {
        rgba expected;
        // setpixel stored only red in a grey source, so the red average is the one result there
        // is. It goes to all channels, alpha included.
        if (isgrey(from)) { // the grey source holds the red values only
            int const v = boxes[j].r;
            expected = isgrey(to) ? rgba{-1, -1, -1, v} : rgba{v, v, v, to.alpha >= 0 ? v : -1};
        } else if (isgrey(to)) {
            // The mean is taken over averages that were truncated already: (2 + 11 + 201) / 3 = 71
            // and (4 + 0 + 9) / 3 = 4.
            expected = {-1, -1, -1, (boxes[j].r + boxes[j].g + boxes[j].b) / 3};
        } else {
            // Three cases in this order: a destination without alpha reads as -1, a source without
            // alpha gives 255, and otherwise alpha is averaged like a colour, without weighting
            // the colours by it.
            int const a = to.alpha < 0 ? -1 : from.alpha < 0 ? 255 : boxes[j].a;
            expected = {boxes[j].r, boxes[j].g, boxes[j].b, a};
        }
        EXPECT_EQ(getpixel(dst, to, j, 0), expected) << j;
    }
}

// Each pair of types runs with each pair of row orders, including a type with itself. Names follow
// the pattern RGBUpToBGRDown, with the row order after the type it belongs to.
INSTANTIATE_TEST_SUITE_P(
    , ImageConvert,
    testing::Combine(testing::ValuesIn(pixeltypes), testing::ValuesIn(pixeltypes),
                     testing::ValuesIn(roworders), testing::ValuesIn(roworders)),
    [](auto const& info) {
        auto order = [](std::uint8_t o) { return o == 2 ? "Down" : "Up"; };
        return nameof(std::get<0>(info.param)) + order(std::get<2>(info.param)) + "To" +
               nameof(std::get<1>(info.param)) + order(std::get<3>(info.param));
    });

// A source of one row of colour pixels.
image rowimage(pixeltype const& t, std::vector<rgba> const& pixels) {
    image im = makeimage(t, 2, std::uint32_t(pixels.size()), 1);
    for (std::uint32_t x = 0; x < pixels.size(); ++x) {
        setpixel(im, t, x, 0, pixels[x]);
    }
    return im;
}

TEST(ImageBox, ColourToGreyAveragesTheTruncatedChannelAverages) {
    image src = rowimage(pixeltypes[0], {{10, 20, 30, 0}, {40, 50, 60, 0}});
    image grey = makeimage(pixeltypes[6], 1, 1, 1);
    src.copyconvert(grey);
    // The channel averages are 25, 35 and 45, and their mean is 105 / 3 = 35.
    EXPECT_EQ(grey.buffer[0], 35);

    // Per channel 0, 1 and 1 after truncation give 0; averaging the sums first would give 1.
    image src2 = rowimage(pixeltypes[0], {{1, 1, 1, 0}, {0, 2, 2, 0}});
    src2.copyconvert(grey);
    EXPECT_EQ(grey.buffer[0], 0);
}

TEST(ImageBox, UnevenRatiosSpreadTheBoxes) {
    // 5 into 3: scale 5/3 gives the boxes [0,1), [1,3), [3,5).
    image src = rowimage(
        pixeltypes[0], {{10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}, {40, 0, 0, 0}, {51, 0, 0, 0}});
    image dst = makeimage(pixeltypes[0], 2, 3, 1);
    src.copyconvert(dst);
    EXPECT_EQ(dst.buffer[0], 10);
    // The second box holds 20 and 30, the third 40 and 51: 91 / 2 is cut to 45. Bytes 3 and 6 are
    // the red bytes of the second and third RGB pixel.
    EXPECT_EQ(dst.buffer[3], 25);
    EXPECT_EQ(dst.buffer[6], 45);

    // 3 x 2 into 2 x 1: columns [0,1) and [1,3), both rows.
    image src32 = makeimage(pixeltypes[1], 1, 3, 2);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            setpixel(src32, pixeltypes[1], x, y,
                     {int(10 * x + 100 * y), int(7 * x * y + 1), int(255 - x), 0});
        }
    }
    image dst32 = makeimage(pixeltypes[2], 2, 2, 1);
    src32.copyconvert(dst32);
    // Column 0 averages red 0 and 100 to 50. Columns 1 and 2 give red (10 + 20 + 110 + 120) / 4 =
    // 65, green (1 + 1 + 8 + 15) / 4 = 6 and blue (254 + 253) * 2 / 4 = 253 after truncation.
    // Alpha is 255 because BGR has none.
    EXPECT_EQ(getpixel(dst32, pixeltypes[2], 0, 0), (rgba{50, 1, 255, 255}));
    EXPECT_EQ(getpixel(dst32, pixeltypes[2], 1, 0), (rgba{65, 6, 253, 255}));
}

TEST(ImageBox, EnlargingRepeatsPixels) {
    image src = rowimage(pixeltypes[3], {{1, 2, 3, 4}, {5, 6, 7, 8}});
    image dst = makeimage(pixeltypes[4], 1, 4, 2);
    // The step is 2 / 4 = 0.5 source pixels, so the boxes start at 0, 0.5, 1 and 1.5, which
    // truncate to 0, 0, 1 and 1. A box narrower than a pixel still has to take one, or there would
    // be nothing to average. The single row is repeated in the same way.
    src.copyconvert(dst);
    rgba const a{1, 2, 3, 4}, b{5, 6, 7, 8};
    for (std::uint32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(getpixel(dst, pixeltypes[4], 0, y), a);
        EXPECT_EQ(getpixel(dst, pixeltypes[4], 1, y), a);
        EXPECT_EQ(getpixel(dst, pixeltypes[4], 2, y), b);
        EXPECT_EQ(getpixel(dst, pixeltypes[4], 3, y), b);
    }
}

TEST(ImageBox, FourByFourIntoTwoByTwoKeepsThePictureUpright) {
    for (std::uint8_t fromorder : roworders) {
        for (std::uint8_t toorder : roworders) {
            SCOPED_TRACE(testing::Message() << int(fromorder) << " to " << int(toorder));
            image src = makeimage(pixeltypes[2], fromorder, 4, 4);
            for (std::uint32_t y = 0; y < 4; ++y) {
                for (std::uint32_t x = 0; x < 4; ++x) {
                    // The values grow both to the right and downwards, so a picture turned over or
                    // mirrored gives other averages. The largest alpha is 64 * 3 + 3 = 195, which
                    // still fits a byte.
                    setpixel(src, pixeltypes[2], x, y,
                             {int(x + 4 * y), int(3 * x * y), 200, int(64 * y + x)});
                }
            }
            image dst = makeimage(pixeltypes[3], toorder, 2, 2);
            image grey = makeimage(pixeltypes[6], toorder, 2, 2);
            src.copyconvert(dst);
            src.copyconvert(grey);
            // Worked by hand over the four 2 x 2 boxes, top-left first.
            rgba const expected[2][2] = {{{2, 0, 200, 32}, {4, 3, 200, 34}},
                                         {{10, 3, 200, 160}, {12, 18, 200, 162}}};
            // Means of the truncated colour averages, without alpha: (2 + 0 + 200) / 3 = 67 and
            // (12 + 18 + 200) / 3 = 76.
            int const greys[2][2] = {{67, 69}, {71, 76}};
            for (std::uint32_t i = 0; i < 2; ++i) {
                for (std::uint32_t j = 0; j < 2; ++j) {
                    EXPECT_EQ(getpixel(dst, pixeltypes[3], j, i), expected[i][j]) << j << i;
                    EXPECT_EQ(getpixel(grey, pixeltypes[6], j, i).a, greys[i][j]) << j << i;
                }
            }
        }
    }
}

TEST(ImageConvertGuards, NothingHappensWithoutBuffersOrLayouts) {
    image src = makeimage(pixeltypes[0], 2, 2, 2);
    std::memset(src.buffer, 9, src.bufbytes);
    image dst = makeimage(pixeltypes[0], 2, 2, 2);

    image nobuffer = src;
    // cleanup resets the fields as well as the buffer, so type and size are set again. The image
    // then fails for want of a buffer, not for an unknown type or an empty view.
    nobuffer.cleanup();
    nobuffer.type = 1;
    nobuffer.width = nobuffer.height = 2;
    nobuffer.copyconvert(dst);
    src.copyconvert(nobuffer);
    EXPECT_EQ(nobuffer.buffer, nullptr);

    image sized = src;
    // The copy has pixels of its own, all 9. Type 64 has a pixel size but no channel positions, so
    // the image must neither be read from nor written to.
    sized.type = 64;
    sized.copyconvert(dst);
    src.copyconvert(sized);
    for (std::uint32_t k = 0; k < sized.bufbytes; ++k) {
        EXPECT_EQ(sized.buffer[k], 9);
    }
    src.width = 0; // an empty source gives nothing to average
    src.copyconvert(dst);
    // Checked once at the end, this covers the three conversions aimed at dst: from an image
    // without a buffer, from type 64 and from an empty view.
    for (std::uint32_t k = 0; k < dst.bufbytes; ++k) {
        EXPECT_EQ(dst.buffer[k], 0);
    }
}

TEST(ImageConvertGuards, ViewsOutsideTheirBuffersAreNotTouched) {
    image src = makeimage(pixeltypes[3], 2, 4, 4);
    std::memset(src.buffer, 9, src.bufbytes);
    struct change {
        char const* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*apply)(image&);
    };
    // Each entry breaks one condition of a 4 x 4 view in a 64-byte buffer. The yoffset of
    // 0xFFFFFFFF and the huge rowbytes also test the arithmetic: in 32 bits, yoffset + height
    // would wrap to 3 and look as if it were inside the buffer.
    change const changes[] = {
        {"width", [](image& im) { im.width = 5; }},
        {"height", [](image& im) { im.height = 5; }},
        {"xoffset", [](image& im) { im.xoffset = 1; }},
        {"yoffset", [](image& im) { im.yoffset = 0xFFFFFFFFu; }},
        {"byteoffset", [](image& im) { im.byteoffset = 1; }},
        {"bufbytes", [](image& im) { im.bufbytes -= 1; }},
        // Pixels packed closer than their type is wide: the last one reaches past bufbytes.
        {"pixelbytes",
         [](image& im) {
             // Row 3 starts at byte 48 and its last pixel at 48 + 3 * 3 = 57. Measured by
             // pixelbytes it ends at 60 and fits, but the type reads and writes four bytes, up to
             // 61. The check has to use the size that belongs to the type.
             im.pixelbytes = 3;
             im.bufbytes = 60;
         }},
        {"huge rows", [](image& im) { im.rowbytes = 0xFFFFFFFFu; }},
    };
    for (auto const& c : changes) {
        SCOPED_TRACE(c.what);
        image dst = makeimage(pixeltypes[2], 2, 4, 4);
        c.apply(dst);
        src.copyconvert(dst);
        // Runs over the 64 bytes really allocated, since some of the changes alter bufbytes.
        for (std::uint32_t k = 0; k < 64; ++k) {
            EXPECT_EQ(dst.buffer[k], 0) << k;
        }
        // Changed on a copy, because src has to stay valid as the source of the next round.
        image badsrc = src;
        c.apply(badsrc);
        image ok = makeimage(pixeltypes[2], 2, 4, 4);
        badsrc.copyconvert(ok);
        for (std::uint32_t k = 0; k < ok.bufbytes; ++k) {
            EXPECT_EQ(ok.buffer[k], 0) << k;
        }
    }
}

// Views sharing one buffer are converted pixel after pixel, as a loop over the pixels reads and
// writes them: a copy one pixel to the right repeats the first pixel.
TEST(ImageConvertGuards, ViewsSharingABufferConvertPixelAfterPixel) {
    for (pixeltype const& t : {pixeltypes[1], pixeltypes[3]}) {
        SCOPED_TRACE(t.name);
        image im = makeimage(t, 2, 10, 1);
        fillpattern(im);
        // Taken before the conversion, as the expected content of all ten pixels.
        std::vector<unsigned char> const first(im.buffer, im.buffer + t.bytes);
        image src;
        // Both views refer to the buffer of im without owning it, so im alone releases it.
        src.copyref(im);
        src.width = 9;
        image dst;
        dst.copyref(im);
        dst.xoffset = 1;
        dst.width = 9;
        // Each step reads pixel x and writes pixel x + 1, which is the next one read, so the first
        // pixel spreads to the end of the row. A copy of the whole row at once would shift the
        // pixels instead, and a faster row path has to notice the overlap.
        src.copyconvert(dst);
        for (std::uint32_t x = 0; x < 10; ++x) {
            EXPECT_EQ(std::vector<unsigned char>(im.buffer + std::size_t(x) * t.bytes,
                                                 im.buffer + std::size_t(x + 1) * t.bytes),
                      first)
                << x;
        }
    }
}

TEST(ImageConvertGuards, Copyconvert2IgnoresItsSecondArgument) {
    image src = rowimage(pixeltypes[1], {{1, 2, 3, 0}});
    image dst = makeimage(pixeltypes[3], 2, 1, 1);
    src.copyconvert2(dst, 77);
    EXPECT_EQ(getpixel(dst, pixeltypes[3], 0, 0), (rgba{1, 2, 3, 255}));
}

struct formatcase {
    pixeltype from, to;
};

TEST(ImageFormat, ConvertcolorformatConvertsIntoAnOwnedBuffer) {
    formatcase const cases[] = {{pixeltypes[1], pixeltypes[2]},
                                {pixeltypes[3], pixeltypes[6]},
                                {pixeltypes[6], pixeltypes[1]},
                                {pixeltypes[5], pixeltypes[4]}};
    for (auto const& c : cases) {
        // An image that owns its pixels and one that borrows them must end alike, with a new
        // buffer of their own. In the borrowed case the shared pixels must not be touched, which
        // the last check against original shows.
        for (bool owned : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << c.from.name << " to " << c.to.name << (owned ? " owned" : " borrowed"));
            image src = makeimage(c.from, 1, 4, 3, 4);
            // The view leaves out column 0 and row 0 of the buffer. Conversion keeps the offsets
            // and converts the view alone, so the new buffer has the full 4 x 3 size with zeros
            // outside the view.
            src.xoffset = 1;
            src.yoffset = 1;
            src.width = 3;
            src.height = 2;
            for (std::uint32_t y = 0; y < 2; ++y) {
                for (std::uint32_t x = 0; x < 3; ++x) {
                    setpixel(src, c.from, x, y, sourcecolour(x, y));
                }
            }
            std::vector<unsigned char> const original = bytesof(src);
            image im;
            if (owned) {
                im = src;
            } else {
                im.copyref(src);
            }
            im.convertcolorformat(c.to.type);
            EXPECT_EQ(im.type, c.to.type);
            EXPECT_TRUE(im.ownsbuffer);
            EXPECT_NE(im.buffer, src.buffer);
            EXPECT_EQ(im.pixelbytes, c.to.bytes);
            EXPECT_EQ(im.xoffset, 1u);
            EXPECT_EQ(im.yoffset, 1u);
            EXPECT_EQ(im.width, 3u);
            EXPECT_EQ(im.bufwidth, 4u);
            // The row size is worked out again for the new type with the old rowalign of 4: 16
            // bytes for four RGBA pixels, 12 for BGR, 4 for grey.
            EXPECT_EQ(im.rowbytes, (4u * c.to.bytes + 3) / 4 * 4);
            EXPECT_EQ(im.bufbytes, im.rowbytes * 3);
            for (std::uint32_t y = 0; y < 2; ++y) {
                for (std::uint32_t x = 0; x < 3; ++x) {
                    EXPECT_EQ(getpixel(im, c.to, x, y),
                              expectedpixel(sourcecolour(x, y), c.from, c.to));
                }
            }
            // Outside the view the new buffer stays zero.
            EXPECT_EQ(im.buffer[0], 0);
            EXPECT_EQ(bytesof(src), original);
        }
    }
}

// --- Ownership ---

image filledimage() {
    // Sets many fields to values other than the defaults, so tests can see whether an operation
    // copies or resets them. Its buffer is 2 rows of 12 bytes. The content is the same on each
    // call, which lets one test compare the pixels of two separate images.
    image im = makeimage(pixeltypes[3], 1, 3, 2);
    fillpattern(im);
    im.aux[1] = 5;
    im.auxfloat[3] = 2.5f;
    im.xoffset = 1;
    im.width = 2;
    // Comes after width is set, because the powers are taken from the size of the view.
    im.calcpowers();
    return im;
}

// buffer and ownsbuffer are left to the callers, since they are what sets a copy apart from a
// reference.
void expectsamefields(image const& a, image const& b) {
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.roworder, b.roworder);
    EXPECT_EQ(a.rowalign, b.rowalign);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.bufwidth, b.bufwidth);
    EXPECT_EQ(a.bufheight, b.bufheight);
    EXPECT_EQ(a.xoffset, b.xoffset);
    EXPECT_EQ(a.yoffset, b.yoffset);
    EXPECT_EQ(0, std::memcmp(a.aux, b.aux, sizeof a.aux));
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the copy is to be bit for bit.
    EXPECT_EQ(0, std::memcmp(a.auxfloat, b.auxfloat, sizeof a.auxfloat));
    EXPECT_EQ(a.byteoffset, b.byteoffset);
    EXPECT_EQ(a.powwidth, b.powwidth);
    EXPECT_EQ(a.powscalex, b.powscalex);
    EXPECT_EQ(a.pixelbytes, b.pixelbytes);
    EXPECT_EQ(a.rowbytes, b.rowbytes);
    EXPECT_EQ(a.bufbytes, b.bufbytes);
    EXPECT_EQ(a.isfield, b.isfield);
}

TEST(ImageOwnership, CopiesOwnTheirPixels) {
    image const src = filledimage();
    image byconstruction(src);
    image byassignment = makeimage(pixeltypes[0], 2, 5, 5); // its own buffer is released
    byassignment = src;
    image bycopy;
    bycopy.copy(src);
    for (image const* c : {&byconstruction, &byassignment, &bycopy}) {
        expectsamefields(*c, src);
        EXPECT_TRUE(c->ownsbuffer);
        EXPECT_NE(c->buffer, src.buffer);
        EXPECT_EQ(bytesof(*c), bytesof(src));
    }

    image borrowed;
    borrowed.copyref(src);
    // Copying a reference must make an owner, so the copy stays usable after the image that holds
    // the original pixels has gone.
    image fromborrowed(borrowed);
    EXPECT_TRUE(fromborrowed.ownsbuffer);
    EXPECT_NE(fromborrowed.buffer, src.buffer);

    image empty;
    empty.width = 3;
    image target = src;
    // Assigning an image without a buffer still releases the target's pixels and takes over the
    // other fields, such as the width of 3.
    target = empty;
    EXPECT_EQ(target.buffer, nullptr);
    EXPECT_FALSE(target.ownsbuffer);
    EXPECT_EQ(target.width, 3u);
}

TEST(ImageOwnership, SelfAssignmentAndSelfReferenceChangeNothing) {
    image im = filledimage();
    unsigned char* const buffer = im.buffer;
    std::vector<unsigned char> const pixels = bytesof(im);
    image& alias = im;
    // An assignment that released the old buffer first would destroy the pixels it is about to
    // copy, so the operations have to recognise their own image. For copyref, ownership must also
    // survive, or nobody would release the buffer.
    im = alias;
    im.copy(alias);
    im.copyref(alias);
    EXPECT_EQ(im.buffer, buffer);
    EXPECT_TRUE(im.ownsbuffer);
    EXPECT_EQ(bytesof(im), pixels);
}

TEST(ImageOwnership, CopyrefSharesWithoutOwning) {
    image src = filledimage();
    {
        image ref = makeimage(pixeltypes[0], 2, 4, 4); // its own buffer is released
        ref.copyref(src);
        expectsamefields(ref, src);
        EXPECT_EQ(ref.buffer, src.buffer);
        EXPECT_FALSE(ref.ownsbuffer);
        // Does nothing for a reference, which means that the fields are kept as well; cleanup
        // would have reset them.
        ref.freebuffer(); // not its buffer: nothing happens
        EXPECT_EQ(ref.buffer, src.buffer);
        EXPECT_EQ(ref.width, src.width);
    }
    // The inner block has ended, so ref has been destroyed. Had it released the shared buffer,
    // this would read freed memory.
    EXPECT_EQ(src.buffer[4], std::uint8_t(4 * 7 + 3)); // still there after the reference went
}

TEST(ImageOwnership, TakingBackOwnPixelsFromAReferenceKeepsThem) {
    image owner = filledimage();
    std::vector<unsigned char> const pixels = bytesof(owner);
    image ref;
    ref.copyref(owner);
    ref.width = 1;
    // Here the incoming buffer is the image's own. Releasing it as the old buffer would leave both
    // images with a dangling pointer, and dropping ownership would leak it. The width of 1 shows
    // that the fields of ref are still taken over.
    owner.copyref(ref);
    EXPECT_TRUE(owner.ownsbuffer);
    EXPECT_EQ(owner.buffer, ref.buffer);
    EXPECT_EQ(owner.width, 1u);
    EXPECT_EQ(bytesof(owner), pixels);

    image other = filledimage();
    image ref2;
    ref2.copyref(other);
    // The source pixels lie in the very buffer that this copy replaces, so they have to be copied
    // before it is released. ref2 is not used after this, as its buffer may be gone.
    other.copy(ref2);
    EXPECT_TRUE(other.ownsbuffer);
    EXPECT_EQ(bytesof(other), pixels);
}

TEST(ImageOwnership, CleanupFreebufferAndInitResetTheFields) {
    image im = filledimage();
    im.cleanup();
    expectdefaults(im);

    image owned = filledimage();
    owned.freebuffer();
    expectdefaults(owned);

    image keeper = filledimage();
    unsigned char* const buffer = keeper.buffer;
    keeper.init(); // forgets the buffer without releasing it
    expectdefaults(keeper);
    // init dropped the last pointer held by an image, so the test itself has to release the
    // memory, with the array form.
    delete[] buffer;
}

// --- The "IMG1" chunk ---

TEST(ImageChunk, WriteLaysOutHeaderAndBufferBytes) {
    image im = makeimage(pixeltypes[1], 1, 3, 2, 4);
    for (std::uint32_t k = 0; k < im.bufbytes; ++k) {
        im.buffer[k] = std::uint8_t(0xA0 + k);
    }
    im.width = 2;
    im.xoffset = 1;
    // Four different bytes show the little-endian order in the header. The offset lies far outside
    // the buffer, and write stores it all the same; it is read that checks the view.
    im.yoffset = 0x01020304;
    im.aux[0] = 1;
    im.aux[1] = 0x11223344;
    im.aux[3] = 0xFFFFFFFF;
    im.auxfloat[0] = 0.5f;
    im.auxfloat[1] = -2.0f;
    im.auxfloat[3] = 3.25f;
    im.byteoffset = 5; // neither stored nor applied
    chunk c;
    ASSERT_TRUE(im.write(c));
    EXPECT_EQ(c.id, vekutil::chunkid("IMG1"));
    // 60 bytes of header and 2 rows of 12 bytes: three BGR pixels take 9 bytes, padded to 12.
    ASSERT_EQ(c.size, 84u);
    unsigned char const header[60] = {
        2,    1,    3,    4,                         // type, roworder, pixelbytes, rowalign
        2,    0,    0,    0,    2,    0,    0,    0, // width, height
        3,    0,    0,    0,    2,    0,    0,    0, // bufwidth, bufheight
        4,    3,    2,    1,    1,    0,    0,    0, // yoffset, xoffset
        1,    0,    0,    0,    0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0,
        0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0x3F, 0, 0, 0, 0xC0, // 0.5, -2
        0,    0,    0x80, 0x3F, 0,    0,    0x50, 0x40,                // 1, 3.25
    };
    EXPECT_EQ(std::vector<unsigned char>(c.data, c.data + 60),
              std::vector<unsigned char>(header, header + 60));
    for (std::uint32_t k = 0; k < 24; ++k) {
        // The pixel bytes start right after the header and come from the start of the buffer,
        // without the byteoffset of 5 set above.
        EXPECT_EQ(c.data[60 + k], 0xA0 + k) << k;
    }
}

TEST(ImageChunk, WriteWithoutBufferGivesZeroPixels) {
    image im;
    im.type = 1;
    im.bufbytes = 24;
    chunk c;
    // The chunk already has the size that write needs, filled with 0x55. If write reuses that
    // memory, it still has to clear the pixel part.
    c.size = 84;
    c.allocate();
    std::memset(c.data, 0x55, 84);
    ASSERT_TRUE(im.write(c));
    ASSERT_EQ(c.size, 84u);
    for (std::uint32_t k = 60; k < 84; ++k) {
        EXPECT_EQ(c.data[k], 0) << k;
    }
}

TEST(ImageChunk, WriteOfAChunkBeyond32BitsFails) {
    image im;
    // Adding 60 bytes of header gives 2^32 + 44, which would wrap to 44 in 32 bits. The sum has to
    // be checked before anything is allocated or copied.
    im.bufbytes = 0xFFFFFFF0u;
    chunk c;
    EXPECT_FALSE(im.write(c));
    EXPECT_EQ(c.id, vekutil::chunkid("IMG1"));
    EXPECT_EQ(c.size, 0u);
}

TEST(ImageChunk, ReadOfAnotherIdLeavesTheImageEmpty) {
    image im = filledimage();
    chunk c;
    ASSERT_TRUE(im.write(c));
    // The content stays a valid picture, so the id alone causes the refusal.
    c.id = vekutil::chunkid("IMG2");
    EXPECT_FALSE(im.read(c));
    expectdefaults(im);
}

// An "IMG1" chunk of the given size whose header describes a picture.
chunk headerchunk(std::uint32_t size, std::uint8_t type, std::uint8_t rowalign, std::uint32_t w,
                  std::uint32_t h, std::uint32_t bufw, std::uint32_t bufh, std::uint32_t yoff = 0,
                  std::uint32_t xoff = 0, std::uint8_t pixelbytes = 0) {
    chunk c;
    c.id = vekutil::chunkid("IMG1");
    // Set before allocate, which takes the number of bytes from it.
    c.size = size;
    c.allocate();
    // Gives the pixel data a known value, and the aux part of the header too.
    std::memset(c.data, 0x66, size);
    // Smaller chunks have no room for a full header, and writing the fields would run past their
    // end.
    if (size >= 60) {
        unsigned char* p = c.data;
        p[0] = type;
        p[1] = 2;
        p[2] = pixelbytes;
        p[3] = rowalign;
        // In the order of the header: view size, buffer size, then yoffset before xoffset, as six
        // little-endian numbers from byte 4 to 27.
        std::uint32_t const fields[6] = {w, h, bufw, bufh, yoff, xoff};
        for (std::size_t k = 0; k < 6; ++k) {
            vekutil::le::put32(p + 4 + 4 * k, fields[k]);
        }
    }
    return c;
}

TEST(ImageChunk, LongerChunksCopyOnlyTheBuffer) {
    chunk const c = headerchunk(200, 64, 1, 2, 2, 2, 2, 0, 0, 9);
    image im;
    ASSERT_TRUE(im.read(c));
    // The header claims 9 bytes per pixel, but type 64 has 4. The buffer is then 2 * 2 * 4 = 16
    // bytes, and the rest of the 140 bytes after the header is ignored.
    EXPECT_EQ(im.pixelbytes, 4); // recomputed from the type
    EXPECT_EQ(im.bufbytes, 16u);
}

struct badchunk {
    char const* what;
    chunk c;
};

TEST(ImageChunk, BadChunksLeaveTheImageEmpty) {
    // A chunk of 100 bytes has 40 left for pixels. That is enough for the small buffers in the
    // cases about views, of 18, 24 and 3 bytes, so these fail because of the view alone. The last
    // two entries describe a buffer of 24 bytes and need 84 in total; 83 is one too few.
    badchunk const cases[] = {
        {"empty", headerchunk(0, 1, 1, 1, 1, 1, 1)},
        {"header cut short", headerchunk(59, 1, 1, 1, 1, 1, 1)},
        {"buffer of 2^34 bytes", headerchunk(100, 16, 1, 1, 1, 65536, 65536)},
        {"row beyond 32 bits", headerchunk(100, 1, 1, 1, 1, 0xFFFFFFFFu, 1)},
        {"buffer just beyond 32 bits", headerchunk(100, 18, 1, 1, 1, 65536, 16384)},
        {"no layout, no buffer", headerchunk(100, 18, 0, 4, 4, 4, 4)},
        {"view wider than buffer", headerchunk(100, 2, 1, 4, 2, 3, 2)},
        {"view past the buffer's side", headerchunk(100, 2, 1, 3, 2, 3, 2, 0, 1)},
        {"view past the buffer's end", headerchunk(100, 2, 4, 3, 2, 3, 2, 0xFFFFFFFFu)},
        {"unknown type, view wider than buffer", headerchunk(100, 99, 1, 2, 1, 1, 1, 0, 0, 3)},
        {"pixel data cut short", headerchunk(70, 2, 4, 3, 2, 3, 2)},
        {"pixel data one byte short", headerchunk(83, 2, 4, 3, 2, 3, 2)},
    };
    for (auto const& b : cases) {
        SCOPED_TRACE(b.what);
        // Starts out filled, so a refused read also has to get rid of the old picture.
        image im = filledimage();
        EXPECT_FALSE(im.read(b.c));
        expectdefaults(im);
    }
    // Has a size but no memory behind it, since allocate was not called. read must look at the
    // pointer before it reads the header.
    chunk nodata;
    nodata.id = vekutil::chunkid("IMG1");
    nodata.size = 100;
    image im = filledimage();
    EXPECT_FALSE(im.read(nodata));
    expectdefaults(im);
}

TEST(ImageChunk, PixelDataFillingTheBufferExactlyIsRead) {
    // 60 + 24 = 84 is the smallest chunk that is accepted for this picture, the counterpart of the
    // case with 83 bytes.
    chunk const c = headerchunk(84, 2, 4, 3, 2, 3, 2);
    image im;
    ASSERT_TRUE(im.read(c));
    ASSERT_EQ(im.bufbytes, 24u);
    EXPECT_EQ(im.buffer[23], 0x66);
}

// A fuzzer's input: a header of 108 bytes describing a buffer of some 640 MiB. The buffer is
// refused before anything is allocated.
TEST(ImageChunk, AHeaderPromisingMoreThanTheChunkHoldsMakesNoBuffer) {
    static unsigned char const input[] = {
        0xe8, 0x02, 0xd0, 0x07, 0x00, 0x00, 0x00, 0x00, 0x65, 0x00, 0x00, 0x00, 0xff, 0x00,
        0x00, 0x00, 0x73, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x32, 0x35, 0x30, 0x03,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x2e, 0x55, 0x54,
        0x46, 0x00, 0x00, 0x00, 0x00, 0x4d, 0x45, 0x44, 0x31, 0x0d, 0x5a, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    chunk c;
    // The input holds only the content of a chunk, so id and size are set here.
    c.id = vekutil::chunkid("IMG1");
    c.size = sizeof input;
    c.allocate();
    std::memcpy(c.data, input, sizeof input);
    image im = filledimage();
    EXPECT_FALSE(im.read(c));
    expectdefaults(im);
}

// A fuzzer's input: a picture of a type without pixel bytes, so its rows hold no bytes,
// whose view claims over a billion rows. Flipping it has nothing to move and returns at once.
TEST(ImageChunk, FlippingRowsOfNoBytesOnlyTogglesTheRowOrder) {
    static unsigned char const input[] = {
        0x04, 0x05, 0x00, 0x00, 0x00, 0x00, 0x43, 0x4c, 0x41, 0x4e, 0x47, 0x55, 0x41, 0x47,
        0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x80, 0x3f, 0x00, 0x4f, 0x50, 0x54, 0x32, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00,
        0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x2e, 0x00, 0x00, 0x00, 0xde};
    chunk c;
    c.id = vekutil::chunkid("IMG1");
    c.size = sizeof input;
    c.allocate();
    std::memcpy(c.data, input, sizeof input);
    image im;
    ASSERT_TRUE(im.read(c));
    // This check and the next make sure that the input still describes the case meant: rows
    // without bytes and a very large height. Otherwise the flips below would prove nothing.
    ASSERT_EQ(im.rowbytes, 0u);
    ASSERT_GT(im.height, 1000000000u);
    std::uint8_t const order = im.roworder;
    im.quickflip();
    EXPECT_NE(im.roworder, order);
    im.quickflip();
    // Two flips do not restore any value but 1 and 2. Whatever is not 2 counts as bottom-up,
    // becomes 2 on the first flip and 1 on the second.
    EXPECT_EQ(im.roworder, order == 2 ? 2 : 1);
}

// A fuzzer's input: a type of its own with pixels of no bytes in a buffer of 1284 x 327680
// pixels. Such a picture holds nothing, and converting it made a buffer of 1.6 GiB.
TEST(ImageChunk, PixelsOfNoBytesInABufferAreRefused) {
    static unsigned char const input[] = {
        0xb9, 0x20, 0x00, 0x01, 0x18, 0x00, 0x04, 0x04, 0x4f, 0x47, 0x52, 0x50, 0x04, 0x05,
        0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xbe, 0xbe,
        0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe,
        0xbe, 0xbe, 0xbe, 0xbe, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x45, 0x4e, 0x56, 0x31,
        0x00, 0x00, 0xe1, 0x06, 0x2b, 0x50, 0x75, 0x9a, 0xbf, 0xe4, 0x09, 0x2e, 0x53, 0x03};
    chunk c;
    c.id = vekutil::chunkid("IMG1");
    c.size = sizeof input;
    c.allocate();
    std::memcpy(c.data, input, sizeof input);
    image im = filledimage();
    // The length check cannot catch this picture: its buffer comes to 0 bytes, which any chunk can
    // fill. It needs the separate rule about pixels without bytes.
    EXPECT_FALSE(im.read(c));
    expectdefaults(im);
}

TEST(ImageChunk, AStoredFieldReadsBackAsAFrameInsideItsBuffer) {
    for (bool upper : {true, false}) {
        SCOPED_TRACE(upper ? "upper" : "lower");
        image im = makeimage(pixeltypes[1], 1, 3, 5, 4);
        fillpattern(im);
        im.makefield(upper);
        chunk c;
        ASSERT_TRUE(im.write(c));
        image back;
        ASSERT_TRUE(back.read(c));
        // The header has no place for isfield, so the field comes back as a plain picture with the
        // field's height and the doubled bufwidth of 6.
        EXPECT_FALSE(back.isfield);
        EXPECT_EQ(back.height, im.height);
        EXPECT_EQ(back.bufwidth, 6u);
        // read works out the row size again from bufwidth: 6 BGR pixels take 18 bytes, padded to
        // 20, while the field's rows span 2 * 12 = 24. The two buffers can therefore differ in
        // size, and just the bytes that both have are compared.
        std::uint32_t const common = std::min(back.bufbytes, im.bufbytes);
        EXPECT_EQ(0, std::memcmp(back.buffer, im.buffer, common));
        EXPECT_EQ(viewbytes(back).size(), std::size_t(3) * 3 * im.height);
    }
}

// --- Image files ---

// Image files in a temporary folder reached as drive X.
class imagefile : public vektest::tempfoldertest {
  protected:
    // Maps names that begin with X: to the temporary folder. temp belongs to the base class and is
    // therefore built before this member uses its path.
    vektest::scopedenv drive{"VEK_DRIVE_X", temp.path().string()};

    // A chunk stream of the given magic holding the given chunks.
    void writestream(char const* name, std::uint32_t magic, std::vector<chunk> const& chunks) {
        vekutil::file f;
        f.create(vekutil::text(name), magic, 1);
        // An ASSERT in a helper leaves only the helper. The calling test goes on and fails later,
        // when it reads the file.
        ASSERT_EQ(f.geterror(), 0);
        for (chunk const& c : chunks) {
            ASSERT_EQ(f.writechunk(c), 0);
        }
        f.close();
        // Asked once more after close, so an error that shows up only when the file is closed
        // counts as well.
        ASSERT_EQ(f.geterror(), 0);
    }
    static chunk chunkof(image const& im) {
        chunk c;
        EXPECT_TRUE(im.write(c));
        return c;
    }
};

TEST_F(imagefile, WriteThenReadGivesTheSameImage) {
    for (pixeltype const& t : pixeltypes) {
        SCOPED_TRACE(t.name);
        image im = makeimage(t, 1, 5, 4, 4);
        fillpattern(im);
        // Gives the small pixel types a shifted view to store, and the four-byte types cleared
        // alpha margins, so both kinds of crop pass through the file.
        im.crop(1, 1, 0, 0);
        im.aux[2] = 0xDEADBEEF;
        im.auxfloat[1] = -0.75f;
        im.byteoffset = 3;
        // Neither folder exists on the first round, so writefile has to create both. Later rounds
        // replace the file of the type before.
        ASSERT_TRUE(im.writefile("X:new:folders:picture.vki"));

        std::string const stored = temp.readfile("new/folders/picture.vki");
        // 4 bytes of stream magic, 8 for the chunk's id and size, 60 of image header, then the
        // pixels.
        ASSERT_EQ(stored.size(), 4u + 8 + 60 + im.bufbytes);
        EXPECT_EQ(stored.substr(0, 8), "VEKIIMG1");

        image back = filledimage();
        ASSERT_TRUE(back.readfile("X:new:folders:picture.vki"));
        // Pointers to members let one loop compare several fields. The 8-bit and 32-bit fields
        // need separate loops, because a braced list holds elements of one type.
        for (auto field : {&image::type, &image::roworder, &image::rowalign, &image::pixelbytes}) {
            EXPECT_EQ(back.*field, im.*field);
        }
        for (auto field : {&image::width, &image::height, &image::bufwidth, &image::bufheight,
                           &image::xoffset, &image::yoffset, &image::rowbytes, &image::bufbytes}) {
            EXPECT_EQ(back.*field, im.*field);
        }
        EXPECT_EQ(back.aux[2], 0xDEADBEEFu);
        EXPECT_EQ(back.auxfloat[1], -0.75f);
        EXPECT_EQ(back.byteoffset, 0u);
        EXPECT_TRUE(back.ownsbuffer);
        EXPECT_EQ(bytesof(back), bytesof(im));
    }
}

TEST_F(imagefile, AnImageWithoutBufferIsStoredWithZeroPixels) {
    image im;
    im.type = 2;
    im.rowalign = 1;
    im.width = im.bufwidth = 2;
    im.height = im.bufheight = 1;
    // Computes the sizes without making a buffer. write then knows from bufbytes that 2 * 3 = 6
    // pixel bytes are due and stores zeros for them.
    im.calcbytes();
    ASSERT_TRUE(im.writefile("X:empty.vki"));
    image back;
    ASSERT_TRUE(back.readfile("X:empty.vki"));
    EXPECT_EQ(bytesof(back), std::vector<unsigned char>(6, 0));
}

TEST_F(imagefile, AnImageThatCannotBeStoredLeavesTheOldFile) {
    image good = makeimage(pixeltypes[0], 2, 2, 2);
    fillpattern(good);
    ASSERT_TRUE(good.writefile("X:a.vki"));
    std::string const before = temp.readfile("a.vki");
    image huge;
    huge.type = 18;
    huge.bufbytes = 0xFFFFFFF0u; // no chunk of that size fits in 32 bits
    // The chunk has to be made before the file is opened for writing. In the other order the
    // failure would come after the old file had been emptied.
    EXPECT_FALSE(huge.writefile("X:a.vki"));
    EXPECT_EQ(temp.readfile("a.vki"), before);
}

TEST_F(imagefile, WritingWhereNoFileCanBeMadeFails) {
    image im = makeimage(pixeltypes[0], 2, 2, 2);
    // No folder is set up for drive Q. The second case fails for another reason: blocker is a
    // plain file, so no folder of that name can be made.
    EXPECT_FALSE(im.writefile("Q:unmapped:a.vki"));
    temp.writefile("blocker", "x");
    EXPECT_FALSE(im.writefile("X:blocker:a.vki"));
}

TEST_F(imagefile, ReadFailuresLeaveTheImageEmpty) {
    // Holds a perfectly good image chunk. The file must be refused for its magic alone.
    writestream("X:effect.vek", vekutil::chunkid("VEKE"), {chunkof(filledimage())});
    writestream("X:magiconly.vki", vekutil::chunkid("VEKI"), {});
    // The length is given because the text contains zero bytes, at which the string would
    // otherwise end: 4 + 4 + 4 + 5 = 17. The chunk announces 0x40 = 64 bytes and has 5.
    temp.writefile("cut.vki", std::string("VEKIIMG1\x40\0\0\0short", 17));
    struct failing {
        char const* name;
        char const* why;
    };
    failing const cases[] = {
        {"X:effect.vek", "an effect file"},    {"X:magiconly.vki", "no chunk"},
        {"X:cut.vki", "a chunk cut short"},    {"X:missing.vki", "no file"},
        {"Q:unmapped:a.vki", "no such drive"},
    };
    for (failing const& c : cases) {
        SCOPED_TRACE(c.why);
        image im = filledimage();
        EXPECT_FALSE(im.readfile(c.name));
        expectdefaults(im);
    }
}

TEST_F(imagefile, AFirstChunkThatIsNoImageReadsAsAnEmptyImage) {
    chunk other = chunkof(filledimage());
    other.id = vekutil::chunkid("ENV1");
    chunk cut;
    cut.id = vekutil::chunkid("IMG1");
    // Shorter than the 60 bytes of header, but complete as a chunk, so the file itself is in
    // order.
    cut.size = 10;
    cut.allocate();
    std::memset(cut.data, 1, cut.size);
    // The good image in second place must not be used, since readfile looks at the first chunk
    // only.
    writestream("X:other.vki", vekutil::chunkid("VEKI"), {other, chunkof(filledimage())});
    writestream("X:cut.vki", vekutil::chunkid("VEKI"), {cut});
    for (char const* name : {"X:other.vki", "X:cut.vki"}) {
        SCOPED_TRACE(name);
        image im = filledimage();
        // True reports that the file was opened and gave a whole chunk, not that it held a
        // picture. A caller that needs pixels has to check the buffer as well.
        EXPECT_TRUE(im.readfile(name));
        expectdefaults(im);
    }
}

} // namespace
