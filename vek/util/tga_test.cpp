// Tests of the TGA reader: hand-made files of every kind, damaged files, and ImageMagick's files.
#include "vek/util/tga.h"

#include "tests/testsupport/tempfolder.h"
#include "vek/util/image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using vekutil::image;
using vekutil::readtga;
using bytes = std::vector<unsigned char>;

// The 18 header bytes of a TGA file.
struct tgaheader {
    // The defaults describe an uncompressed 2 x 2 picture of 24 bits with no id and no colour map,
    // so headerof({}) has to be followed by 2 * 2 * 3 = 12 bytes. The designated initialisers in
    // the cases must name fields in the order declared here.
    std::uint8_t imagetype = 2;
    std::uint16_t width = 2;
    std::uint16_t height = 2;
    std::uint8_t bits = 24;
    std::uint8_t descriptor = 0;
    std::uint8_t idlength = 0;
    std::uint8_t maptype = 0;
    std::uint16_t mapfirst = 0;
    std::uint16_t maplength = 0;
    std::uint8_t mapbits = 0;
};

// Builds the header byte by byte, low byte first, so neither struct padding nor the host's byte
// order gets into the file: a mapfirst of 300 becomes 0x2c, 0x01. The four zeros are bytes 8 to
// 11, which the reader passes over on its way to the width at byte 12.
bytes headerof(tgaheader const& h) {
    auto lo = [](std::uint16_t v) { return std::uint8_t(v & 0xff); };
    auto hi = [](std::uint16_t v) { return std::uint8_t(v >> 8); };
    return {h.idlength,
            h.maptype,
            h.imagetype,
            lo(h.mapfirst),
            hi(h.mapfirst),
            lo(h.maplength),
            hi(h.maplength),
            h.mapbits,
            0,
            0,
            0,
            0,
            lo(h.width),
            hi(h.width),
            lo(h.height),
            hi(h.height),
            h.bits,
            h.descriptor};
}

// The left operand is taken by value and extended, so chains of header, map and pixels leave the
// named blocks they are built from unchanged.
bytes operator+(bytes a, bytes const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A sequence of count bytes counting up from first.
bytes counting(std::size_t count, unsigned first = 1) {
    bytes out(count);
    for (std::size_t k = 0; k < count; ++k) {
        // The cast wraps values past 255 back to 0, so long sequences repeat every 256 bytes.
        out[k] = std::uint8_t(first + k);
    }
    return out;
}

bytes repeated(bytes const& unit, std::size_t times) {
    bytes out;
    // Reserving first matters for the test that repeats a five-byte packet more than eight million
    // times.
    out.reserve(unit.size() * times);
    for (std::size_t k = 0; k < times; ++k) {
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// Files in a temporary folder reached as drive X.
class tgafile : public vektest::tempfoldertest {
  protected:
    // The base class is constructed before this member, so temp is ready when its path is read.
    vektest::scopedenv drive{"VEK_DRIVE_X", temp.path().string()};

    // Writes under the plain name but returns the name with its drive, so that a read also goes
    // through the reader's conversion to a system path. Case names serve as file names here and
    // must be valid as such.
    vekutil::text put(std::string const& name, bytes const& content) const {
        temp.writefile(name, std::string(content.begin(), content.end()));
        return vekutil::text(("X:" + name).c_str());
    }
    // Copies the whole buffer, not just the visible rows, so stray padding would show up in a
    // comparison. A bufbytes of 0 gives an empty vector.
    bytes buffer(image const& im) const { return bytes(im.buffer, im.buffer + im.bufbytes); }
};

struct goodcase {
    char const* name;
    bytes file;
    // Follows from the bytes per pixel of the finished picture: 32 for one, 2 for three, 18 for
    // four. For colour-mapped files the size of a map entry counts, not that of an index.
    std::uint8_t type;
    // 2 when bit 0x20 of the descriptor is set, otherwise 1.
    std::uint8_t roworder;
    std::uint32_t width, height;
    bytes pixels; // the whole buffer
};

// Files that read completely; pixels are the buffer the picture must end with.
std::vector<goodcase> goodcases() {
    // Twelve bytes fill 2 x 2 pixels of 3 bytes, 3 x 1 of 4 bytes and 4 x 3 of 1 byte, so one
    // block serves several layouts.
    bytes const twelve = counting(12);
    bytes const red = {0x00, 0x00, 0xff, 0x80};
    // A packet byte holds the count less one in its low seven bits, and its top bit marks a run:
    // 0x01 is two raw pixels, 0x82 a run of three, and 0xff a run of 128, cut to the four pixels
    // of its picture. An unused map entry of 15 bits takes (15 + 7) / 8 = 2 bytes, so three of
    // them are the six bytes skipped. Indexes count from mapfirst: with 5 as the first, 6 picks
    // the second entry; 0x2d, 0x01 is 301, the second entry of a map starting at 300.
    return {
        {"Uncompressed24BottomLeft", headerof({}) + twelve, 2, 1, 2, 2, twelve},
        {"Uncompressed24TopLeft", headerof({.descriptor = 0x20}) + twelve, 2, 2, 2, 2, twelve},
        {"Uncompressed32",
         headerof({.width = 3, .height = 1, .bits = 32, .descriptor = 0x28}) + twelve, 18, 2, 3, 1,
         twelve},
        {"Uncompressed8Grey",
         headerof({.imagetype = 3, .width = 4, .height = 3, .bits = 8}) + twelve, 32, 1, 4, 3,
         twelve},
        {"FifteenBitsIsOneBytePerPixel", headerof({.width = 4, .height = 3, .bits = 15}) + twelve,
         32, 1, 4, 3, twelve},
        {"ImageIdAndUnusedColourMapAreSkipped",
         headerof({.idlength = 3, .maptype = 1, .mapfirst = 0, .maplength = 2, .mapbits = 24}) +
             bytes{'a', 'b', 'c'} + bytes(6, 0xee) + twelve,
         2, 1, 2, 2, twelve},
        {"UnusedFifteenBitMapEntriesTakeTwoBytes",
         headerof({.maptype = 1, .maplength = 3, .mapbits = 15}) + bytes(6, 0xee) + twelve, 2, 1, 2,
         2, twelve},
        {"RunLength32RunOfFour",
         headerof({.imagetype = 10, .width = 2, .height = 2, .bits = 32}) + bytes{0x83} + red, 18,
         1, 2, 2, repeated(red, 4)},
        {"RunLengthRawAndRunPackets",
         headerof({.imagetype = 10, .width = 5, .height = 1}) + bytes{0x01} + counting(6) +
             bytes{0x82, 7, 8, 9},
         2, 1, 5, 1, counting(6) + repeated({7, 8, 9}, 3)},
        {"RunLengthGrey",
         headerof({.imagetype = 11, .width = 3, .height = 2, .bits = 8}) +
             bytes{0x81, 5, 0x02, 6, 7, 8, 0x80, 9},
         32, 1, 3, 2, bytes{5, 5, 6, 7, 8, 9}},
        {"RunPastThePictureIsCut", headerof({.imagetype = 10, .bits = 32}) + bytes{0xff} + red, 18,
         1, 2, 2, repeated(red, 4)},
        {"RawPacketPastThePictureIsCut",
         headerof({.imagetype = 10, .width = 1, .height = 2}) + bytes{0x7f} + counting(9), 2, 1, 1,
         2, counting(6)},
        {"PacketsMayCrossRows",
         headerof({.imagetype = 10, .width = 2, .height = 3, .bits = 8}) +
             bytes{0x82, 1, 0x02, 2, 3, 4},
         32, 1, 2, 3, bytes{1, 1, 1, 2, 3, 4}},
        {"ColourMapped8BitIndexesInto24BitMap",
         headerof({.imagetype = 1,
                   .width = 3,
                   .height = 1,
                   .bits = 8,
                   .maptype = 1,
                   .maplength = 2,
                   .mapbits = 24}) +
             bytes{10, 11, 12, 20, 21, 22} + bytes{1, 0, 1},
         2, 1, 3, 1, bytes{20, 21, 22, 10, 11, 12, 20, 21, 22}},
        {"ColourMappedRunLengthWithFirstEntryAndTopOrigin",
         headerof({.imagetype = 9,
                   .width = 2,
                   .height = 2,
                   .bits = 8,
                   .descriptor = 0x20,
                   .maptype = 1,
                   .mapfirst = 5,
                   .maplength = 2,
                   .mapbits = 24}) +
             bytes{10, 11, 12, 20, 21, 22} + bytes{0x82, 6, 0x00, 5},
         2, 2, 2, 2, repeated({20, 21, 22}, 3) + bytes{10, 11, 12}},
        {"ColourMapped16BitIndexesInto32BitMap",
         headerof({.imagetype = 1,
                   .width = 2,
                   .height = 1,
                   .bits = 16,
                   .maptype = 1,
                   .mapfirst = 300,
                   .maplength = 2,
                   .mapbits = 32}) +
             bytes{1, 2, 3, 4, 5, 6, 7, 8} + bytes{0x2d, 0x01, 0x2c, 0x01},
         18, 1, 2, 1, bytes{5, 6, 7, 8, 1, 2, 3, 4}},
        {"EmptyPicture", headerof({.width = 0, .height = 0}), 2, 1, 0, 0, {}},
    };
}

TEST_F(tgafile, ReadsEveryKindOfPicture) {
    for (goodcase const& c : goodcases()) {
        SCOPED_TRACE(c.name);
        // A fresh image for each case keeps a field the reader failed to set from passing on the
        // value of the case before.
        image im;
        // ASSERT ends the whole test at the first file that fails to read, since the field checks
        // below would mean nothing; the trace names the case.
        ASSERT_TRUE(readtga(put(c.name, c.file), &im));
        EXPECT_EQ(im.type, c.type);
        EXPECT_EQ(im.roworder, c.roworder);
        EXPECT_EQ(im.width, c.width);
        EXPECT_EQ(im.bufwidth, c.width);
        EXPECT_EQ(im.height, c.height);
        EXPECT_EQ(im.bufheight, c.height);
        // With an alignment of 1 the rows have no padding, which is why rowbytes is exactly width
        // times pixelbytes below and the buffer can be compared with packed pixels.
        EXPECT_EQ(im.rowalign, 1);
        EXPECT_EQ(im.xoffset, 0u);
        EXPECT_EQ(im.yoffset, 0u);
        EXPECT_TRUE(im.ownsbuffer);
        EXPECT_EQ(im.rowbytes, c.width * im.pixelbytes);
        EXPECT_EQ(buffer(im), c.pixels);
    }
}

TEST_F(tgafile, TwoByTwoBgrLayout) {
    image im;
    ASSERT_TRUE(readtga(put("a.tga", headerof({}) + counting(12)), &im));
    EXPECT_EQ(im.pixelbytes, 3);
    // Two pixels of 3 bytes make a row of 6, and two rows make 12 bytes.
    EXPECT_EQ(im.rowbytes, 6u);
    EXPECT_EQ(im.bufbytes, 12u);
    // Bottom-left origin: the file's first row is the picture's bottom row.
    EXPECT_EQ(im.rowaddress(1), im.buffer);
}

TEST_F(tgafile, ReplacesAnEarlierPictureAndItsFieldView) {
    image im;
    // 4 x 4 pixels of 3 bytes take 48, so the second picture is smaller in both directions and
    // needs a buffer of another size.
    ASSERT_TRUE(readtga(put("big.tga", headerof({.width = 4, .height = 4}) + counting(48)), &im));
    // The same image is read into again after it has been turned into a field view and cropped.
    // The reader has to reset isfield, byteoffset and both offsets itself, or rowaddress would
    // work from the old view.
    im.makefield(false);
    im.crop(1, 1, 0, 0);
    // Counting from 100 gives bytes 100 to 111, none of which occur in the first picture's 1 to
    // 48, so leftover pixels cannot pass for new ones.
    ASSERT_TRUE(readtga(put("small.tga", headerof({}) + counting(12, 100)), &im));
    EXPECT_FALSE(im.isfield);
    EXPECT_EQ(im.byteoffset, 0u);
    EXPECT_EQ(im.xoffset, 0u);
    EXPECT_EQ(im.yoffset, 0u);
    EXPECT_EQ(im.rowaddress(1), im.buffer);
    EXPECT_EQ(buffer(im), counting(12, 100));
}

struct badcase {
    char const* name;
    bytes file;
};

// Files that must give false, without reading or writing outside any buffer.
std::vector<badcase> badcases() {
    bytes const red = {0x00, 0x00, 0xff, 0x80};
    // The cases stop at different stages. 16 and 48 bits give 2 and 6 bytes per pixel, which have
    // no picture type. Eleven bytes for a picture of twelve fail the size check before decoding.
    // "RunLengthEndsBeforeFilling" passes that check, as four pixels could fit one packet of 5
    // bytes, but its run covers three pixels and the decoder then finds no more data. Index 2 is
    // past a map of two entries, and index 3 lies below a first entry of 4. The largest run-length
    // grey picture needs at least 33,553,409 packets of 2 bytes, and the file has 1000.
    return {
        {"Empty", {}},
        {"HeaderCutShort", bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"ImageTypeZero", headerof({.imagetype = 0}) + counting(12)},
        {"SixteenBits", headerof({.bits = 16}) + counting(8)},
        {"ZeroBits", headerof({.bits = 0})},
        {"FortyEightBits", headerof({.bits = 48}) + counting(24)},
        {"ImageIdCutShort", headerof({.idlength = 200}) + counting(12)},
        {"ColourMapCutShort",
         headerof({.maptype = 1, .maplength = 100, .mapbits = 24}) + counting(12)},
        {"UncompressedDataEndsEarly", headerof({}) + counting(11)},
        {"RunLengthEndsBeforeFilling", headerof({.imagetype = 10, .bits = 32}) + bytes{0x82} + red},
        {"RunLengthRunPixelCutShort",
         headerof({.imagetype = 10, .width = 1, .height = 1, .bits = 32}) + bytes{0x80, 1, 2}},
        {"RunLengthRawPacketCutShort",
         headerof({.imagetype = 10, .width = 4, .height = 1, .bits = 32}) + bytes{0x03} +
             repeated(red, 3)},
        {"ColourMappedWithoutMap",
         headerof({.imagetype = 1, .width = 2, .height = 1, .bits = 8}) + bytes{0, 0}},
        {"ColourMappedIndexPastTheMap", headerof({.imagetype = 1,
                                                  .width = 2,
                                                  .height = 1,
                                                  .bits = 8,
                                                  .maptype = 1,
                                                  .maplength = 2,
                                                  .mapbits = 24}) +
                                            counting(6) + bytes{1, 2}},
        {"ColourMappedIndexBelowTheFirstEntry", headerof({.imagetype = 1,
                                                          .width = 1,
                                                          .height = 1,
                                                          .bits = 8,
                                                          .maptype = 1,
                                                          .mapfirst = 4,
                                                          .maplength = 2,
                                                          .mapbits = 24}) +
                                                    counting(6) + bytes{3}},
        {"ColourMappedSixteenBitEntries", headerof({.imagetype = 1,
                                                    .width = 1,
                                                    .height = 1,
                                                    .bits = 8,
                                                    .maptype = 1,
                                                    .maplength = 1,
                                                    .mapbits = 16}) +
                                              bytes{1, 2, 0}},
        {"ColourMappedTwentyFourBitIndexes", headerof({.imagetype = 1,
                                                       .width = 1,
                                                       .height = 1,
                                                       .bits = 24,
                                                       .maptype = 1,
                                                       .maplength = 1,
                                                       .mapbits = 24}) +
                                                 bytes{1, 2, 3, 0, 0, 0}},
        {"SizeBeyond32BitsAndTooShort",
         headerof({.width = 0xffff, .height = 0xffff}) + counting(12)},
        // 65535 x 65535 bytes do fit: the file is too short for them all the same.
        {"LargestGreyWithoutData",
         headerof({.imagetype = 3, .width = 0xffff, .height = 0xffff, .bits = 8})},
        {"LargestGreyRunLengthTooShort",
         headerof({.imagetype = 11, .width = 0xffff, .height = 0xffff, .bits = 8}) +
             repeated(bytes{0xff, 7}, 1000)},
    };
}

TEST_F(tgafile, DamagedFilesFail) {
    for (badcase const& c : badcases()) {
        SCOPED_TRACE(c.name);
        image im;
        // EXPECT rather than ASSERT, so one file that reads by mistake does not hide the results
        // of the cases after it.
        EXPECT_FALSE(readtga(put(c.name, c.file), &im));
    }
}

TEST_F(tgafile, MissingFilesAndNoTargetFail) {
    image im;
    EXPECT_FALSE(readtga(vekutil::text("X:missing.tga"), &im));
    EXPECT_FALSE(readtga(vekutil::text("Q:unmapped:drive.tga"), &im));
    // Writing a file inside it makes folder.tga a directory. Whether opening it or reading the
    // header is what fails, the result must be false.
    temp.writefile("folder.tga/inside", "x");
    EXPECT_FALSE(readtga(vekutil::text("X:folder.tga"), &im));
    // The file itself is a good one, so only the null target can cause the failure.
    EXPECT_FALSE(readtga(put("a.tga", headerof({}) + counting(12)), nullptr));
}

// The reader compares the announced size with the bytes left before it sets any field, and this
// test holds it to that order. If setup ran first, a target with a good picture would end up with
// fields that do not match its buffer.
TEST_F(tgafile, AFileTooShortForItsPictureLeavesTheTargetAsItWas) {
    image im;
    // The top-left origin gives roworder 2, and the type is 2. The second header would set 1 and
    // 32, so a change to either field is visible.
    ASSERT_TRUE(readtga(put("a.tga", headerof({.descriptor = 0x20}) + counting(12)), &im));
    // Kept to show that the buffer was not replaced by another with the same contents.
    unsigned char* const before = im.buffer;
    auto const start = std::chrono::steady_clock::now();
    // The header asks for 65535 * 65535 = 4,294,836,225 bytes, and 100 follow it.
    EXPECT_FALSE(readtga(
        put("huge.tga", headerof({.imagetype = 3, .width = 0xffff, .height = 0xffff, .bits = 8}) +
                            counting(100)),
        &im));
    // A buffer of 4 GiB would have been made and cleared had the size been trusted.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(im.buffer, before);
    EXPECT_EQ(im.width, 2u);
    EXPECT_EQ(im.type, 2);
    EXPECT_EQ(im.roworder, 2);
    // The old pixels must survive as well as the pointer, as a buffer cleared in place would keep
    // its address.
    EXPECT_EQ(buffer(im), counting(12));
}

TEST_F(tgafile, APictureBeyond32BitsGetsNoBuffer) {
    // 65535 x 16385 pixels of 4 bytes pass 2^32 bytes by a little; the file holds enough
    // run-length packets of 128 pixels to have filled them.
    std::uint16_t const height = 16385;
    // Rounded up: 1,073,790,975 pixels need 8,388,992 packets. That is exactly the least the size
    // check accepts, so the file of about 42 MB gets past it and the failure comes from
    // createbuffer. The cast to size_t keeps the product out of int, which it would nearly fill
    // and which the factor of 4 would overflow.
    std::size_t const packets = (std::size_t(0xffff) * height + 127) / 128;
    image im;
    EXPECT_FALSE(readtga(
        put("huge.tga", headerof({.imagetype = 10, .width = 0xffff, .height = height, .bits = 32}) +
                            repeated({0xff, 1, 2, 3, 4}, packets)),
        &im));
    // The fields are set before the buffer is asked for, so the new size stays in the image
    // although there is no buffer for it.
    EXPECT_EQ(im.width, 0xffffu);
    EXPECT_EQ(im.height, height);
    // A failed createbuffer must leave no pointer, no ownership and no byte count, so that later
    // code does not take the large width and height for a usable picture.
    EXPECT_EQ(im.buffer, nullptr);
    EXPECT_FALSE(im.ownsbuffer);
    EXPECT_EQ(im.bufbytes, 0u);
}

TEST_F(tgafile, ALateFailureLeavesTheNewFields) {
    image im;
    // The size check wants one packet of 1 + 3 bytes and finds six bytes, so decoding starts. The
    // first packet is a run of one pixel and is stored; the second announces one raw pixel but has
    // a single byte of its three, and reading stops there with two pixels missing.
    EXPECT_FALSE(readtga(put("a.tga", headerof({.imagetype = 10, .width = 3, .height = 1}) +
                                          bytes{0x80, 1, 2, 3, 0x00, 4}),
                         &im));
    EXPECT_EQ(im.width, 3u);
    EXPECT_EQ(im.type, 2);
    ASSERT_NE(im.buffer, nullptr);
    // Three pixels of 3 bytes: the buffer has its full size although the data ran out.
    EXPECT_EQ(im.bufbytes, 9u);
    // Only the first pixel was read whole, so nothing is expected of the bytes after it.
    EXPECT_EQ(bytes(im.buffer, im.buffer + 3), bytes({1, 2, 3}));
}

// Pictures written by ImageMagick's convert, compared with convert's own raw dump of them, top
// row first. Skipped where convert is not installed.
struct magickcase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    char const* name;
    char const* picture; // convert arguments that draw the picture
    char const* options; // how the TGA file is written
    // Must have as many channels as the picture type has bytes per pixel, 3 for type 2, 4 for 18
    // and 1 for 32, or the comparison of sizes fails before any row is looked at.
    char const* dump;    // raw format of the reference: bgr, bgra or gray
    std::uint8_t type;
    std::uint8_t roworder;
};

// Every pixel of a 7 x 5 picture differs from its neighbours in both directions, so that a row
// or column out of place shows.
constexpr char varied[] = "-size 7x5 xc:black -channel R -fx 'i/w' -channel G -fx 'j/h' "
                          "-channel B -fx '(i+j)%3/2' +channel";
// Long runs (more than one packet's worth) next to pixels that change every column.
constexpr char blocky[] = "-size 150x4 xc:black -channel R -fx 'i<130?0.4:(i%5)/4' "
                          "-channel G -fx 'j/h' +channel";
// The alpha expression yields 0, 1/3, 2/3 and 1, so the picture has transparent, partly
// transparent and opaque pixels. The first row and column are fully transparent, and their colour
// bytes are compared all the same.
constexpr char translucent[] = "-size 7x5 xc:black -channel R -fx 'i/w' -channel G -fx 'j/h' "
                               "+channel -alpha set -channel A -fx '(i*j)%4/3' +channel";

// Takes the temporary folder and drive X from tgafile and adds the parameter, so convert writes to
// the system path and the reader opens the same file through the drive.
class magickfile : public tgafile, public ::testing::WithParamInterface<magickcase> {
  protected:
    // Goes through the shell, which is why paths need quoting and the expressions in the pictures
    // carry their own quotes. Output is dropped; callers look only for a status of 0.
    static int run(std::string const& arguments) {
        return std::system(("convert " + arguments + " >/dev/null 2>&1").c_str());
    }
    // The single quotes keep a folder path with spaces together as one argument.
    std::string at(std::string const& name) const {
        std::string result(1, '\'');
        result += (temp.path() / name).string();
        result += '\'';
        return result;
    }
    // An exit status of 0 is not enough, since another program may go by the name convert; the
    // picture must also have been written.
    bool haveconvert() const {
        return run("-size 1x1 xc:red " + at("probe.tga")) == 0 &&
               std::filesystem::exists(temp.path() / "probe.tga");
    }
};

TEST_P(magickfile, PixelsMatchTheToolsOwnDump) {
    // Skipping keeps a machine without the tool from reporting failures that say nothing about the
    // reader.
    if (!haveconvert()) {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    magickcase const& c = GetParam();
    // A depth of 8 bits per channel keeps the samples at one byte each, in the TGA file and in the
    // dump below.
    ASSERT_EQ(run(std::string(c.picture) + " " + c.options + " -depth 8 " + at("p.tga")), 0);
    // The dump is made from the TGA file, not from the drawing, so both sides start from the same
    // stored pixels. Auto-orient puts the top row first whichever origin the file has.
    ASSERT_EQ(run(at("p.tga") + " -auto-orient -depth 8 " + c.dump + ":" + at("p.raw")), 0);
    std::string const reference = temp.readfile("p.raw");

    image im;
    ASSERT_TRUE(readtga(vekutil::text("X:p.tga"), &im));
    EXPECT_EQ(im.type, c.type);
    EXPECT_EQ(im.roworder, c.roworder);
    // The size is checked first so that substr below stays inside the dump: a 7 x 5 picture in bgr
    // gives 105 bytes, a 150 x 4 one 1800.
    ASSERT_EQ(reference.size(), std::size_t(im.width) * im.height * im.pixelbytes);
    std::size_t const rowbytes = std::size_t(im.width) * im.pixelbytes;
    for (std::uint32_t y = 0; y < im.height; ++y) {
        SCOPED_TRACE(y);
        // rowaddress counts rows from the top whatever roworder says, so bottom-left and top-left
        // files are compared with the dump in the same way.
        unsigned char const* row = im.rowaddress(y);
        // Strings built from a pointer range hold zero bytes too, so black pixels do not cut the
        // comparison short.
        EXPECT_EQ(std::string(row, row + rowbytes), reference.substr(y * rowbytes, rowbytes));
    }
}

// The palette cases expect type 2, as the reader expands the indexes into BGR and the finished
// picture no longer shows that the file had a map. Cases with the TopLeft option expect roworder
// 2, the others 1.
INSTANTIATE_TEST_SUITE_P(
    , magickfile,
    ::testing::Values(
        magickcase{"TrueColour", varied, "-type TrueColor", "bgr", 2, 1},
        magickcase{"TrueColourTopLeft", varied, "-type TrueColor -orient TopLeft", "bgr", 2, 2},
        magickcase{"TrueColourRunLength", blocky, "-type TrueColor -compress RLE", "bgr", 2, 1},
        magickcase{"TrueColourRunLengthTopLeft", blocky,
                   "-type TrueColor -compress RLE -orient TopLeft", "bgr", 2, 2},
        magickcase{"Grey", varied, "-type Grayscale", "gray", 32, 1},
        magickcase{"GreyRunLength", blocky, "-type Grayscale -compress RLE", "gray", 32, 1},
        magickcase{"Alpha", translucent, "-type TrueColorAlpha", "bgra", 18, 1},
        magickcase{"AlphaRunLengthTopLeft", translucent,
                   "-type TrueColorAlpha -compress RLE -orient TopLeft", "bgra", 18, 2},
        magickcase{"Palette", varied, "-type Palette", "bgr", 2, 1},
        magickcase{"PaletteRunLength", blocky, "-type Palette -compress RLE", "bgr", 2, 1},
        magickcase{"PaletteTopLeft", varied, "-type Palette -orient TopLeft", "bgr", 2, 2}),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
