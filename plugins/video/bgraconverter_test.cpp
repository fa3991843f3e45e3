// Tests of the BGRA converter on pictures made in memory: whatever the picture's size, format,
// scale and rotation, it writes every pixel of the picture and not one byte behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugins/video/bgraconverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {

using vekvideo::bgraconverter;
using vekvideo::colormatrix;
using vekvideo::colorrange;

// Converts white pictures built in memory and inspects the bytes that come out. whitepicture fills
// the planes of an FFmpeg frame for a given format and size, and each convertcase names a picture,
// the size to convert it to, a rotation and a thread count. The test runs through the cases,
// surrounds the result with marker bytes and converts twice, so that both the building and the
// reuse of the converter's contexts are covered. White makes the check simple, as every byte of a
// right result, alpha included, is close to 255.
struct framefreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using framepointer = std::unique_ptr<AVFrame, framefreer>;

// A white picture (limited-range YUV: luma 235, chroma 128) of the format and size.
framepointer whitepicture(AVPixelFormat format, int width, int height) {
    framepointer frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // Needs format, width and height set before it; it allocates the planes and their row strides,
    // which may be wider than the picture.
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        ADD_FAILURE() << "no picture of " << width << " x " << height;
        return nullptr;
    }
    AVPixFmtDescriptor const* described = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4 && frame->data[plane] != nullptr; ++plane) {
        bool const chroma = plane == 1 || plane == 2;
        // Rounded up, so that a 4:2:0 picture 3 rows high gets 2 chroma rows.
        int const rows = chroma ? AV_CEIL_RSHIFT(height, described->log2_chroma_h) : height;
        int const depth = described->comp[0].depth;
        // The 8-bit levels are scaled to the format's depth: at 10 bits, luma 235 becomes 940,
        // stored as the bytes 0xAC and 0x03. Plane 3 is alpha and made opaque.
        unsigned const value = (plane == 0 ? 235u : plane == 3 ? 255u : 128u) << (depth - 8);
        for (int y = 0; y < rows; ++y) {
            unsigned char* row = frame->data[plane] + std::ptrdiff_t(y) * frame->linesize[plane];
            if (depth > 8) { // little-endian words
                for (int x = 0; x + 1 < frame->linesize[plane]; x += 2) {
                    row[x] = (unsigned char)(value & 0xFF);
                    row[x + 1] = (unsigned char)(value >> 8);
                }
                continue;
            }
            std::memset(row, int(value), std::size_t(frame->linesize[plane]));
            // This format packs luma and chroma into plane 0, luma in the even bytes and chroma in
            // the odd ones, so the odd bytes are set back to 128.
            if (format == AV_PIX_FMT_YUYV422) {
                for (int x = 1; x < frame->linesize[plane]; x += 2) {
                    row[x] = 128;
                }
            }
        }
    }
    return frame;
}

struct convertcase {
    AVPixelFormat format;
    int picturewidth;
    int pictureheight;
    int width; // of the converted picture, before rotation
    int height;
    int rotation;
    int threads;
};

TEST(bgraconverter, writeseverypixelofthepictureandnothingbehindit) {
    std::vector<convertcase> cases;
    // Widths the converters' groups of 16 pixels do not divide, widths of 1 and 2, odd heights.
    for (AVPixelFormat format :
         {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVA420P,
          AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12, AV_PIX_FMT_YUYV422, AV_PIX_FMT_YUV420P10LE}) {
        // With eight formats, nine widths and three heights this makes 216 cases, all unscaled,
        // unturned and on one thread.
        for (int width : {1, 2, 3, 8, 15, 24, 30, 33, 64}) {
            for (int height : {2, 3, 4}) {
                cases.push_back({format, width, height, width, height, 0, 1});
            }
        }
    }
    cases.push_back({AV_PIX_FMT_YUV420P, 30, 8, 45, 12, 0, 1}); // scaled up
    cases.push_back({AV_PIX_FMT_YUV420P, 64, 48, 9, 6, 0, 1});  // scaled down
    cases.push_back({AV_PIX_FMT_YUV420P, 24, 4, 24, 4, 90, 1}); // turned
    cases.push_back({AV_PIX_FMT_YUV420P, 24, 6, 24, 6, 180, 1});
    // 88 is no multiple of 16, so this picture is converted whole by way of the held copy, in
    // spite of its four threads.
    cases.push_back({AV_PIX_FMT_YUV420P, 88, 256, 88, 256, 0, 4}); // in bands of rows
    // 96 is a multiple of 16, so this one is split into four bands, the last one 66 rows high.
    cases.push_back({AV_PIX_FMT_YUV420P, 96, 258, 96, 258, 0, 4});
    constexpr std::size_t behind = 256;
    constexpr unsigned char untouched = 0xAB;
    for (convertcase const& c : cases) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + " " +
                     std::to_string(c.picturewidth) + "x" + std::to_string(c.pictureheight) +
                     " to " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                     " turned " + std::to_string(c.rotation) + ", " + std::to_string(c.threads) +
                     " threads");
        framepointer const picture = whitepicture(c.format, c.picturewidth, c.pictureheight);
        ASSERT_NE(picture, nullptr);
        bgraconverter converter(c.width, c.height, c.rotation, colormatrix::bt709,
                                colorrange::limited, c.threads);
        // A quarter turn swaps the sides: 24 x 4 turned by 90 has rows of 4 pixels and 24 of them.
        bool const turned = c.rotation == 90 || c.rotation == 270;
        std::size_t const stride = std::size_t(turned ? c.height : c.width) * 4;
        std::size_t const bytes = stride * std::size_t(turned ? c.width : c.height);
        // The marker value is below 250, so a picture byte the converter leaves out counts as
        // wrong in the first round too.
        std::vector<unsigned char> bgra(bytes + behind, untouched);
        // Twice: the second time the converter made for the first is used again.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(converter.convert(*picture, bgra.data(), stride));
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < bytes; ++i) {
                // The few levels of slack allow for rounding in the colour conversion.
                wrong += bgra[i] < 250 ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0u) << "bytes of the picture not white";
            std::size_t written = 0;
            for (std::size_t i = bytes; i < bgra.size(); ++i) {
                written += bgra[i] != untouched ? 1 : 0;
            }
            ASSERT_EQ(written, 0u) << "bytes written behind the picture";
            // Clears the white of the first round, which would otherwise hide bytes the second one
            // fails to write.
            std::memset(bgra.data(), 0, bytes);
        }
    }
}

} // namespace
