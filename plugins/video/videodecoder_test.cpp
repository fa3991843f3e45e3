// Tests of the video decoder on clips made by the ffmpeg command: the right frame by number
// and time, stream facts, colour, rotation, bad files and two decoders on two threads.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

#include "plugins/video/testclips.h"
#include "plugins/video/videodecoder.h"
#include "tests/testsupport/tempfolder.h"

namespace {

using vekvideo::videodecoder;
using vekvideotest::clipspec;
using vekvideotest::makenumberedclip;
using vekvideotest::readnumber;

// Decodes generated clips with videodecoder and checks what comes back. Most tests follow one
// path: clip() has a numbered clip made in the temp folder, a fresh decoder opens it, numberat()
// reads a frame by index, and readnumber turns the picture back into the number drawn in it, so a
// wrong frame shows up as a wrong number. Tests that need special files build them with runffmpeg
// or patch the bytes of a good file through filebytes(). Nothing is shared between tests but these
// helpers; a decoder has to be opened before its stream facts, counters or frames mean anything.
class videodecodertest : public vektest::tempfoldertest {
  protected:
    std::string clip(std::string const& name, clipspec const& spec = {}) {
        // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
        // value. When the clip cannot be made the path still goes back, and the caller's own check
        // on open() ends the test.
        std::filesystem::path const path = temp.path() / name;
        EXPECT_TRUE(makenumberedclip(path, spec)) << name;
        return path.string();
    }

    // The number shown by frame index of an open decoder, -2 when the read fails.
    static int numberat(videodecoder& decoder, std::int64_t index) {
        // A new image for each call, so a number left from an earlier read cannot be taken for
        // this one. The -2 of a failed read equals no frame number, so comparisons and tallies
        // count it as wrong.
        vekutil::image picture;
        if (!decoder.readframe(index, picture)) {
            return -2;
        }
        return readnumber(picture);
    }
};

TEST_F(videodecodertest, sequentialframesdecodeonceeach) {
    videodecoder decoder;
    ASSERT_TRUE(decoder.open(clip("a.mp4"))) << decoder.problem();
    vekvideo::streaminfo const& info = decoder.getinfo();
    EXPECT_EQ(info.width, 160);
    EXPECT_EQ(info.height, 120);
    EXPECT_EQ(info.framerate.num, 25);
    EXPECT_EQ(info.framerate.den, 1);
    EXPECT_EQ(info.framecount, 30);
    EXPECT_EQ(info.picturecount, 30);
    // 30 frames at 25 a second last 30 / 25 = 1.2 seconds.
    EXPECT_NEAR(info.duration, 1.2, 1e-6);
    EXPECT_FALSE(info.variablerate);
    EXPECT_EQ(info.fields, vekvideo::fieldorder::progressive);
    EXPECT_EQ(info.codecname, "h264");
    for (int k = 0; k < 30; ++k) {
        EXPECT_EQ(numberat(decoder, k), k);
        EXPECT_EQ(decoder.getdeliveredpicture(), k);
    }
    // Thirty reads in order cost thirty decoded pictures, so going forward does not decode
    // anything twice. This count is checked before the reads below, which lie outside the clip and
    // may decode again.
    EXPECT_EQ(decoder.getdecodedcount(), 30);
    EXPECT_EQ(decoder.getconcealedcount(), 0);
    // An index past either end is held to the clip: 45 gives the last frame, 29, and -3 gives
    // frame 0.
    EXPECT_EQ(numberat(decoder, 45), 29);
    EXPECT_EQ(numberat(decoder, -3), 0);
}

// AVI files keep no presentation times for H.264 (their pictures count in the order they are
// decoded), and for MPEG-4 with B-frames only those of the B-frames.
TEST_F(videodecodertest, seeksbackwardsandforwardsgivetherightframe) {
    clipspec spec;
    spec.frames = 120;
    // Copied after frames is set, so this clip has 120 frames too; just its encoder options are
    // replaced, with a key picture at least every 10 frames.
    clipspec mpeg4 = spec;
    mpeg4.output = {"-c:v", "mpeg4", "-bf", "2", "-g", "10", "-q:v", "3"};
    for (auto const& [name, made] : std::vector<std::pair<std::string, clipspec>>{
             {"a.mkv", spec}, {"a.avi", spec}, {"b.avi", mpeg4}}) {
        SCOPED_TRACE(name);
        videodecoder decoder;
        ASSERT_TRUE(decoder.open(clip(name, made))) << decoder.problem();
        EXPECT_EQ(decoder.getinfo().framecount, 120);
        EXPECT_NEAR(decoder.getinfo().duration, 4.8, 1e-6);
        // The order mixes the kinds of step: far back (100 to 3), the same frame again, one
        // forward (3 to 4), near back (57 to 41), both ends of the clip, and 9, 10, 11 across the
        // start of a group of 10.
        for (int k : {100, 3, 3, 4, 57, 41, 42, 119, 0, 9, 10, 11, 80, 79, 60}) {
            EXPECT_EQ(numberat(decoder, k), k);
        }
        EXPECT_EQ(decoder.getconcealedcount(), 0);
    }
}

// Transport and program streams start their clocks late by themselves; an MPEG program stream
// finds its streams only while they are probed.
TEST_F(videodecodertest, afirsttimestampotherthanzeroisframezero) {
    clipspec offset;
    // Added behind the default options, so the clip is encoded as usual and just its timestamps
    // move 3.2 seconds later.
    offset.output.insert(offset.output.end(), {"-output_ts_offset", "3.2"});
    clipspec program;
    program.output = {"-c:v", "mpeg2video", "-g", "10", "-bf", "2", "-q:v", "3"};
    for (auto const& [name, spec] : std::vector<std::pair<std::string, clipspec>>{
             {"a.ts", clipspec{}}, {"a.mkv", offset}, {"b.mp4", offset}, {"a.mpg", program}}) {
        SCOPED_TRACE(name);
        videodecoder decoder;
        ASSERT_TRUE(decoder.open(clip(name, spec))) << decoder.problem();
        // Proves that the clip really starts late; without this the frame checks below could pass
        // on a file that starts at zero.
        EXPECT_GT(decoder.getinfo().firsttimestamp, 0);
        EXPECT_EQ(decoder.getinfo().framecount, 30);
        for (int k : {0, 1, 2, 25, 26, 7, 0}) {
            EXPECT_EQ(numberat(decoder, k), k);
        }
    }
}

TEST_F(videodecodertest, variablerateframesarechosenbytheirtime) {
    clipspec spec;
    // In ticks of 1/25 second, pictures 0 to 9 start at 0, 2, ... 18 and pictures 10 to 29 at 20,
    // 21, ... 39. The passthrough mode keeps ffmpeg from repeating or dropping pictures to even
    // out the gaps.
    spec.output.insert(spec.output.end(),
                       {"-vf", "setpts='if(lt(N,10),2*N,N+10)'", "-fps_mode", "passthrough"});
    videodecoder decoder;
    ASSERT_TRUE(decoder.open(clip("a.mp4", spec))) << decoder.problem();
    EXPECT_TRUE(decoder.getinfo().variablerate);
    EXPECT_EQ(decoder.getinfo().picturecount, 30);
    // The last picture starts at tick 39 and lasts one tick, so the clip ends at tick 40, or 1.6
    // seconds.
    EXPECT_NEAR(decoder.getinfo().duration, 40 / 25.0, 1e-3);
    // The same timing as the setpts expression above, in seconds: picture 9 starts at 18 / 25 =
    // 0.72 and picture 10 at 20 / 25 = 0.8. The two must be changed together.
    auto const start = [](int k) { return (k < 10 ? 2 * k : k + 10) / 25.0; };
    vekutil::image picture;
    for (int k : {0, 1, 9, 10, 11, 29, 5, 20}) {
        ASSERT_TRUE(decoder.readframeattime(start(k), picture));
        EXPECT_EQ(readnumber(picture), k);
        EXPECT_NEAR(decoder.getdeliveredtime(), start(k), 1e-3);
    }
    // Inside a long gap the picture that started before shows on.
    ASSERT_TRUE(decoder.readframeattime(start(3) + 0.04, picture));
    EXPECT_EQ(readnumber(picture), 3);
}

std::string filebytes(std::filesystem::path const& path) {
    // Binary mode keeps the bytes as they are, since callers search and patch at byte offsets. A
    // file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One way of tagging the same YUV values. colorspace and range are passed to ffmpeg as they stand,
// while kr, kb and full must describe the same matrix and range for expectedrgb(); kr and kb are
// the weights of red and blue in luma, and green has the rest.
struct colourcase {
    char const* name;
    char const* colorspace;
    char const* range;
    double kr;
    double kb;
    bool full;
};

// The RGB that a YUV triple stands for under a matrix (kr, kb) and range.
std::array<double, 3> expectedrgb(colourcase const& c, int y, int u, int v) {
    // Limited range stretches luma from 16..235 and chroma from 16..240 to full scale; full range
    // just centres chroma on 128. For y 120, u 90, v 170 in limited range, luma is 104 * 255 / 219
    // = 121.1, cb is -43.3 and cr is 47.8.
    double const luma = c.full ? y : (y - 16) * 255.0 / 219.0;
    double const cb = c.full ? u - 128 : (u - 128) * 255.0 / 224.0;
    double const cr = c.full ? v - 128 : (v - 128) * 255.0 / 224.0;
    double const kg = 1 - c.kr - c.kb;
    // With the BT.601 weights and the values above, r = 121.1 + 1.402 * 47.8 = 188.1, b = 121.1 -
    // 1.772 * 43.3 = 44.4 and g is about 101.9. Nothing is clamped here, so the YUV triple must be
    // one whose colour lies within 0 to 255.
    double const r = luma + 2 * (1 - c.kr) * cr;
    double const b = luma + 2 * (1 - c.kb) * cb;
    double const g = luma - 2 * c.kb * (1 - c.kb) / kg * cb - 2 * c.kr * (1 - c.kr) / kg * cr;
    return {r, g, b};
}

TEST_F(videodecodertest, colourfollowsthematrixandrangeofthefile) {
    // Far enough from grey for a wrong matrix or range to show: red comes out near 188, 196, 186
    // and 179 in the four cases below, further apart than the tolerance of 2.5 in all but one
    // pair, which blue tells apart.
    int const y = 120, u = 90, v = 170;
    std::filesystem::path const raw = temp.path() / "flat.yuv";
    {
        // The block closes the stream, so the whole file is on disk before ffmpeg reads it.
        std::ofstream out(raw, std::ios::binary);
        // Three planes one after another, as yuv420p lays them out: luma at 64 x 64, then u and v
        // at half the width and half the height.
        out << std::string(std::size_t{64} * 64, char(y))
            << std::string(std::size_t{32} * 32, char(u))
            << std::string(std::size_t{32} * 32, char(v));
    }
    colourcase const cases[] = {
        {"bt601 limited", "smpte170m", "tv", 0.299, 0.114, false},
        {"bt709 limited", "bt709", "tv", 0.2126, 0.0722, false},
        {"bt709 full", "bt709", "pc", 0.2126, 0.0722, true},
        {"bt601 full", "bt470bg", "pc", 0.299, 0.114, true},
    };
    for (colourcase const& c : cases) {
        SCOPED_TRACE(c.name);
        // Colour space and range together name the file, since bt709 appears with both ranges.
        std::string const path =
            (temp.path() / (std::string(c.colorspace) + c.range + ".mkv")).string();
        // FFV1 is lossless, so the decoder gets the exact triple back. The range is given for the
        // input as well as the output, so ffmpeg has no reason to rescale the values between them.
        ASSERT_TRUE(
            vekvideotest::runffmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "64x64",
                                     "-color_range", c.range, "-i", raw.string(), "-c:v", "ffv1",
                                     "-colorspace", c.colorspace, "-color_range", c.range, path}));
        videodecoder decoder;
        ASSERT_TRUE(decoder.open(path)) << decoder.problem();
        EXPECT_EQ(decoder.getinfo().range,
                  c.full ? vekvideo::colorrange::full : vekvideo::colorrange::limited);
        vekutil::image picture;
        ASSERT_TRUE(decoder.readframe(0, picture));
        std::array<double, 3> const rgb = expectedrgb(c, y, u, v);
        // The picture is BGRA, so red is at index 2 and blue at index 0. The clip is one flat
        // colour, which makes the choice of pixel unimportant.
        unsigned char const* pixel = picture.pixaddress(30, 30);
        EXPECT_NEAR(pixel[2], rgb[0], 2.5);
        EXPECT_NEAR(pixel[1], rgb[1], 2.5);
        EXPECT_NEAR(pixel[0], rgb[2], 2.5);
        EXPECT_EQ(pixel[3], 255);
    }
}

// A file may name a matrix by a number that means nothing; it is read as an untagged one.
TEST_F(videodecodertest, acolourmatrixofnoknownnumberistakenasuntagged) {
    std::string const tagged = (temp.path() / "tagged.mkv").string();
    ASSERT_TRUE(vekvideotest::runffmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:duration=0.2",
                                         "-c:v", "ffv1", "-colorspace", "bt709", tagged}));
    std::string bytes = filebytes(tagged);
    // Finds the matrix entry of the file written above. Its last byte is the value, and that alone
    // is changed, so lengths and offsets in the file still hold.
    std::size_t const matrix = bytes.find("\x55\xb1\x81\x01");
    ASSERT_NE(matrix, std::string::npos);
    bytes[matrix + 3] = char(100);
    temp.writefile("strange.mkv", bytes);
    videodecoder decoder;
    ASSERT_TRUE(decoder.open((temp.path() / "strange.mkv").string())) << decoder.problem();
    // The file was tagged bt709, so bt601 here shows that the tag was dropped and the choice for
    // an untagged picture took its place.
    EXPECT_EQ(decoder.getinfo().matrix, vekvideo::colormatrix::bt601);
    vekutil::image picture;
    EXPECT_TRUE(decoder.readframe(2, picture));
}

// Turns a BGRA picture back by a clockwise rotation: coded pixel (x, y) lies where the turn takes
// it.
vekutil::image unturned(vekutil::image const& picture, int rotation, std::uint32_t width,
                        std::uint32_t height) {
    vekutil::image upright;
    upright.type = 18;
    upright.roworder = 2;
    upright.rowalign = 4;
    // Width and height are those of the coded picture, before the turn; for 90 and 270 the given
    // picture has them swapped.
    upright.width = upright.bufwidth = width;
    upright.height = upright.bufheight = height;
    upright.createbuffer();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Walks the coded pixels and looks up where the turn put each. For a coded picture of
            // 160 x 120, pixel (0, 0) is found at (119, 0) after 90 degrees, at (159, 119) after
            // 180 and at (0, 159) after 270.
            std::uint32_t const tx = rotation == 90    ? height - 1 - y
                                     : rotation == 180 ? width - 1 - x
                                     : rotation == 270 ? y
                                                       : x;
            std::uint32_t const ty = rotation == 90    ? x
                                     : rotation == 180 ? height - 1 - y
                                     : rotation == 270 ? width - 1 - x
                                                       : y;
            std::copy_n(picture.pixaddress(tx, ty), 4, upright.pixaddress(x, y));
        }
    }
    return upright;
}

TEST_F(videodecodertest, rotationisappliedasffmpegshowsit) {
    std::string const plain = clip("plain.mp4");
    for (int tag : {90, 180, 270}) {
        SCOPED_TRACE(tag);
        std::string const name = (temp.path() / ("r" + std::to_string(tag))).string();
        // The stream is copied, not encoded again, so the coded pictures are those of plain.mp4
        // and just the tag differs.
        ASSERT_TRUE(vekvideotest::runffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0",
                                             "rotate=" + std::to_string(tag), name + ".mp4"}));
        // ffmpeg applies the rotation itself when it decodes, so this raw dump of frame 13 is the
        // reference for the direction of the turn.
        ASSERT_TRUE(
            vekvideotest::runffmpeg({"-i", name + ".mp4", "-vf", "select=eq(n\\,13)", "-frames:v",
                                     "1", "-pix_fmt", "bgra", "-f", "rawvideo", name + ".bgra"}));
        videodecoder decoder;
        ASSERT_TRUE(decoder.open(name + ".mp4")) << decoder.problem();
        vekvideo::streaminfo const& info = decoder.getinfo();
        // A rotation of 0 would mean that the tag had not reached the decoder, and the rest would
        // then test nothing.
        EXPECT_NE(info.rotation, 0);
        bool const turned = info.rotation != 180;
        EXPECT_EQ(info.width, turned ? 120 : 160);
        EXPECT_EQ(info.height, turned ? 160 : 120);
        vekutil::image picture;
        ASSERT_TRUE(decoder.readframe(13, picture));
        // Turns back by the rotation the decoder reports, not by the tag, so this shows that the
        // report and the picture agree. Whether the direction is right is settled by the
        // comparison with ffmpeg's picture below.
        EXPECT_EQ(readnumber(unturned(picture, info.rotation, 160, 120)), 13);
        std::ifstream in(name + ".bgra", std::ios::binary);
        std::string const shown(std::istreambuf_iterator<char>(in), {});
        // Both must be 120 * 160 * 4 = 76800 bytes, or the loop below would read past the shorter
        // one.
        ASSERT_EQ(shown.size(), picture.bufbytes);
        double difference = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // Goes through an unsigned byte because char may be signed, where a value of 200 would
            // read as -56.
            difference += std::abs(int(std::uint8_t(shown[i])) - int(picture.buffer[i]));
        }
        // The mean difference per byte. It leaves room for the rounding of two separate colour
        // conversions.
        EXPECT_LT(difference / double(shown.size()), 2.0);
    }
}

TEST_F(videodecodertest, badfilesarerefusedwithwhatiswrong) {
    std::string const good = clip("good.mp4");
    auto const made = [&](std::string const& name) { return (temp.path() / name).string(); };
    temp.writefile("empty.mp4", "");
    temp.writefile("text.mp4", std::string(2000, 'x') + "no video here");
    ASSERT_TRUE(
        vekvideotest::runffmpeg({"-f", "lavfi", "-i", "sine=duration=0.5", made("sound.mkv")}));
    // Trimming from second 100 drops all pictures of a clip of 1.2 seconds, while the sound fills
    // the file: a video stream is declared but holds no frames.
    ASSERT_TRUE(vekvideotest::runffmpeg({"-i", good, "-f", "lavfi", "-i", "sine=duration=1", "-map",
                                         "0:v", "-map", "1:a", "-c:v", "libx264", "-vf",
                                         "trim=start=100", made("noframes.mkv")}));
    // The index behind the pictures (as written by default), or before them.
    temp.writefile("nohead.mp4", filebytes(good).substr(0, filebytes(good).size() - 300));
    ASSERT_TRUE(vekvideotest::runffmpeg(
        {"-i", good, "-c", "copy", "-movflags", "+faststart", made("headfirst.mp4")}));
    std::string const headfirst = filebytes(made("headfirst.mp4"));
    // With the index in front, cutting 1000 bytes off the end takes picture data and leaves the
    // headers whole, unlike nohead.mp4, which loses part of its index.
    temp.writefile("cut.mp4", headfirst.substr(0, headfirst.size() - 1000));
    ASSERT_TRUE(vekvideotest::runffmpeg({"-i", good, "-c", "copy", made("known.avi")}));
    std::string const avi = filebytes(made("known.avi"));
    // The codec's tag in the headers (the first kilobytes) changed to one no decoder knows.
    std::string unknown = avi;
    for (char const* tag : {"avc1", "H264"}) {
        // Each replacement removes the match, so the search moves on to the next. A tag that is
        // not found gives npos, which is above 4096 and ends the loop. The new tag is also four
        // bytes, so the sizes in the file stay right.
        for (std::size_t at = unknown.find(tag); at < 4096; at = unknown.find(tag)) {
            unknown.replace(at, 4, "ZZZZ");
        }
    }
    temp.writefile("unknown.avi", unknown);
    // The picture size of the stream format record, after its id, size and record size.
    std::string huge = avi;
    // Twelve bytes past the start of "strf" lies the width, with the height in the four bytes
    // after it.
    std::size_t const format = huge.find("strf") + 12;
    for (std::size_t side = 0; side < 2; ++side) {
        // Little-endian: 20000 is 0x4E20, written as 20 4E 00 00.
        huge.replace(format + side * 4, 4, std::string{char(20000 & 0xFF), char(20000 >> 8), 0, 0});
    }
    temp.writefile("huge.avi", huge);
    // An MXF package whose list of tracks claims 2^26 entries of 16 bytes: a gibibyte to hold.
    ASSERT_TRUE(vekvideotest::runffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:duration=0.2",
                                         "-c:v", "mpeg2video", made("known.mxf")}));
    std::string tracks = filebytes(made("known.mxf"));
    // The length is passed because the pattern contains zero bytes, at which a plain string
    // literal would end.
    std::size_t const list = tracks.find(std::string("\x44\x03\x00\x28\x00\x00\x00\x02", 8));
    ASSERT_NE(list, std::string::npos);
    // The four bytes after the tag and length are the big-endian count; 04 00 00 00 is 2^26. The
    // length before it stays as it was, so just the count makes the claim.
    tracks.replace(list + 4, 4, std::string("\x04\x00\x00\x00", 4));
    temp.writefile("tracks.mxf", tracks);
    struct badcase {
        char const* file;
        char const* problem;
    } const cases[] = {
        {"missing.mp4", "the file cannot be found or read"},
        {"empty.mp4", "the file is empty"},
        {"text.mp4", "it is not a video file"},
        {"sound.mkv", "it has no video stream"},
        {"noframes.mkv", "it holds no video frames"},
        {"cut.mp4", "it is truncated"},
        {"nohead.mp4", "truncated or damaged"},
        {"unknown.avi", "its video codec (none) cannot be decoded"},
        {"huge.avi", "it claims a picture of 20000 x 20000, larger than 16384 on a side"},
        {"tracks.mxf", "it is damaged: its headers ask for more memory than any video needs"},
    };
    for (badcase const& c : cases) {
        SCOPED_TRACE(c.file);
        videodecoder decoder;
        EXPECT_FALSE(decoder.open((temp.path() / c.file).string()));
        // Looks for a part of the message, so the wording around it may change without breaking
        // the test.
        EXPECT_NE(decoder.problem().find(c.problem), std::string::npos) << decoder.problem();
        EXPECT_FALSE(decoder.isopen());
        vekutil::image picture;
        // A refused file leaves the decoder closed, and reading from it fails in the ordinary way.
        EXPECT_FALSE(decoder.readframe(0, picture));
    }
}

TEST_F(videodecodertest, adamagedpacketisconcealedanddecodinggoeson) {
    clipspec spec;
    spec.frames = 40;
    // A key picture at least every 10 frames and no B-frames: damage in one group cannot spread
    // past the next key picture.
    spec.output = {"-c:v", "libx264", "-g", "10", "-bf", "0"};
    std::string const path = clip("a.mp4", spec);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The pictures come before the index in the file: this garbles one or two of them.
    for (std::size_t i = bytes.size() * 4 / 10; i < bytes.size() * 4 / 10 + 60; ++i) {
        // The pattern depends on the offset alone, so the same file gets the same damage on each
        // run.
        bytes[i] = char(i * 37);
    }
    temp.writefile("damaged.mp4", bytes);
    videodecoder decoder;
    ASSERT_TRUE(decoder.open((temp.path() / "damaged.mp4").string())) << decoder.problem();
    int readable = 0;
    for (int k = 0; k < 40; ++k) {
        readable += numberat(decoder, k) == k;
    }
    // Shows that the garbled bytes hit picture data; otherwise the counts below would prove
    // nothing.
    EXPECT_GT(decoder.getconcealedcount(), 0);
    // Losing one whole group of 10 leaves 30 readable frames; 25 allows for some loss in a second
    // group.
    EXPECT_GE(readable, 25);
    // Frame 9 lies before the damage and frame 39 well after it. Reading 9 after the loop also
    // goes back across the damaged part.
    EXPECT_EQ(numberat(decoder, 9), 9);
    EXPECT_EQ(numberat(decoder, 39), 39);
}

TEST_F(videodecodertest, twodecodersononefileontwothreadsshareno_state) {
    clipspec spec;
    spec.frames = 60;
    std::string const path = clip("a.mp4", spec);
    // Runs on each thread with a decoder of its own. When open fails the tally stays 0, so the
    // check after the joins reports it without any gtest macro on a worker thread.
    auto const readall = [&path](bool backwards, int& right) {
        videodecoder decoder;
        decoder.setthreadcount(2);
        if (!decoder.open(path)) {
            return;
        }
        for (int i = 0; i < 60; ++i) {
            int const k = backwards ? 59 - i : i;
            right += numberat(decoder, k) == k;
        }
    };
    int forwards = 0, backwards = 0;
    // std::thread copies its arguments, so std::ref is needed to reach the counter. Each thread
    // has its own and they are read after both joins, so no lock is needed.
    std::thread one(readall, false, std::ref(forwards));
    std::thread two(readall, true, std::ref(backwards));
    one.join();
    two.join();
    EXPECT_EQ(forwards, 60);
    EXPECT_EQ(backwards, 60);
}

// Pictures tall enough are converted in bands of rows on several threads: the bands meet
// without a seam.
TEST_F(videodecodertest, bandsonseveralthreadsgivethepictureofone) {
    std::string const path = (temp.path() / "tall.mp4").string();
    // 0.4 seconds at the source's default of 25 frames a second is 10 frames, so frame 6 exists.
    ASSERT_TRUE(vekvideotest::runffmpeg({"-f", "lavfi", "-i", "testsrc2=size=352x288:duration=0.4",
                                         "-c:v", "libx264", "-pix_fmt", "yuv420p", path}));
    // Outlive the decoders made in the loop, so the pictures are compared after those are gone.
    vekutil::image pictures[2];
    // 288 rows do not divide evenly by five, so bands of unequal height are possible in the second
    // run.
    int const threads[2] = {1, 5};
    for (int i = 0; i < 2; ++i) {
        videodecoder decoder;
        decoder.setthreadcount(threads[i]);
        ASSERT_TRUE(decoder.open(path)) << decoder.problem();
        ASSERT_TRUE(decoder.readframe(6, pictures[i]));
    }
    // 352 * 288 * 4 = 405504 bytes. Equal sizes are required first because std::equal below reads
    // as many bytes from the second buffer as the first one has.
    ASSERT_EQ(pictures[0].bufbytes, 352u * 288u * 4u);
    ASSERT_EQ(pictures[1].bufbytes, pictures[0].bufbytes);
    EXPECT_TRUE(std::equal(pictures[0].buffer, pictures[0].buffer + pictures[0].bufbytes,
                           pictures[1].buffer));
}

TEST_F(videodecodertest, framesgointoacallersbufferofanystride) {
    videodecoder decoder;
    ASSERT_TRUE(decoder.open(clip("a.webm", clipspec{.output = {"-c:v", "libvpx-vp9", "-deadline",
                                                                "realtime", "-b:v", "1M"}})))
        << decoder.problem();
    // A row takes 160 * 4 = 640 bytes and the stride is 676, which leaves 36 bytes of padding. The
    // buffer is filled with 7 so that a write into the padding can be seen.
    std::size_t const stride = 160 * 4 + 36;
    std::vector<unsigned char> buffer(stride * 120, 7);
    ASSERT_TRUE(decoder.readframe(17, buffer.data(), stride));
    EXPECT_EQ(readnumber(buffer.data(), stride, 160), 17);
    EXPECT_EQ(buffer[std::size_t{160} * 4], 7); // the padding is left alone
    // A stride of 636 bytes cannot hold a row of 640, so the read is refused.
    EXPECT_FALSE(decoder.readframe(3, buffer.data(), 160 * 4 - 4));
}

} // namespace
