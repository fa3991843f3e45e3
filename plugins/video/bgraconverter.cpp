// Decoded video pictures converted to BGRA with a stream's colour matrix, range and rotation.
#include "plugins/video/bgraconverter.h"

#include <algorithm>
#include <cstring>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vekvideo {

namespace {

// Turns one decoded picture into BGRA bytes in the caller's memory. convert first lets prepare
// build or keep the libswscale contexts for the picture's size and format, then runs convertband
// once per band, band 0 on the calling thread and the others on helpers. The result goes straight
// to the caller when there is no rotation and the width is a multiple of 16, else into held, from
// which it is rotated or copied row by row. prepare changes contexts and bandstarts before a
// helper exists, and each band has a context of its own, so no lock is needed.
int swscolorspace(colormatrix matrix) {
    switch (matrix) {
    case colormatrix::bt601:
        return SWS_CS_ITU601;
    case colormatrix::bt709:
        return SWS_CS_ITU709;
    case colormatrix::bt2020:
        return SWS_CS_BT2020;
    }
    return SWS_CS_ITU709;
}

// Copies a BGRA picture of width x height, sourcestride bytes a row, into target turned
// clockwise by rotation degrees.
void rotate(unsigned char const* source, std::size_t sourcestride, int width, int height,
            int rotation, unsigned char* target, std::size_t stride) {
    auto const pixel = [&](int x, int y) { return source + std::size_t(y) * sourcestride + x * 4; };
    int const targetwidth = rotation == 180 ? width : height;
    int const targetheight = rotation == 180 ? height : width;
    for (int y = 0; y < targetheight; ++y) {
        unsigned char* row = target + std::size_t(y) * stride;
        for (int x = 0; x < targetwidth; ++x) {
            // The mapping runs from target to source. At 90 degrees the target's top left pixel
            // comes from (0, height - 1), the source's bottom left; the last case is 270 and takes
            // it from the top right.
            unsigned char const* from = rotation == 90    ? pixel(y, height - 1 - x)
                                        : rotation == 180 ? pixel(width - 1 - x, height - 1 - y)
                                                          : pixel(width - 1 - y, x);
            std::memcpy(row + std::size_t(x) * 4, from, 4);
        }
    }
}

// Rows a band holds a multiple of, so that bands start on whole rows of every plane.
constexpr int bandrows = 16;

// libswscale's vector converters write whole groups of 16 pixels a row, as far as the row's
// stride allows (leaving the last pixels of a row unwritten where a group does not fit) and,
// for some formats, a row more than asked: only pictures a multiple of this wide are written
// straight into a caller's memory; others into rows of whole groups with room behind them.
constexpr int vectorpixels = 16;

bool writesinside(int width) {
    return width % vectorpixels == 0;
}

// Bytes in a row rounded up to whole groups of 16 pixels: a width of 30 gives 32 pixels, 128
// bytes.
std::size_t heldstride(int width) {
    return std::size_t((width + vectorpixels - 1) / vectorpixels * vectorpixels) * 4;
}

// Bands need planes that can be entered at any band's first row by pointer arithmetic, so packed,
// paletted, bitstream, hardware and RGB formats are turned down here.
bool isplanaryuv(AVPixFmtDescriptor const* format) {
    return format != nullptr && format->nb_components >= 3 &&
           (format->flags & AV_PIX_FMT_FLAG_PLANAR) != 0 &&
           (format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                             AV_PIX_FMT_FLAG_HWACCEL)) == 0;
}

} // namespace

bgraconverter::bgraconverter(int codedwidth, int codedheight, int rotation, colormatrix matrix,
                             colorrange range, int threads)
    : codedwidth(codedwidth), codedheight(codedheight), rotation(rotation), matrix(matrix),
      range(range),
      threads(threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()))) {}

bgraconverter::~bgraconverter() {
    for (SwsContext* context : contexts) {
        sws_freeContext(context);
    }
}

bool bgraconverter::prepare(AVFrame const& picture) {
    // Contexts are tied to one input size and format, so a stream that changes either midway gets
    // new ones.
    if (!contexts.empty() && contextwidth == picture.width && contextheight == picture.height &&
        contextformat == picture.format) {
        return true;
    }
    for (SwsContext* context : contexts) {
        sws_freeContext(context);
    }
    contexts.clear();
    // Stays -1 if a context cannot be made below, so a partly filled list is not taken for a
    // finished one by the next call.
    contextformat = -1;
    AVPixFmtDescriptor const* format = av_pix_fmt_desc_get(AVPixelFormat(picture.format));
    bool const unscaled = picture.width == codedwidth && picture.height == codedheight;
    // A band is at least 64 rows: 256 rows allow four bands, 100 rows one. Scaled pictures stay
    // whole, since their filter needs rows from across a band's edge.
    int const bands = unscaled && isplanaryuv(format) && writesinside(codedwidth)
                          ? std::clamp(codedheight / (4 * bandrows), 1, std::min(threads, 4))
                          : 1;
    chromashift = format != nullptr ? format->log2_chroma_h : 0;
    bandstarts.clear();
    for (int band = 0; band < bands; ++band) {
        // Rounded down to a multiple of 16. With 258 rows and four bands the starts are 0, 64, 128
        // and 192, and the last band takes the remaining 66 rows.
        bandstarts.push_back(codedheight * band / bands / bandrows * bandrows);
    }
    bandstarts.push_back(codedheight);
    bool const isyuv = format != nullptr && (format->flags & AV_PIX_FMT_FLAG_RGB) == 0 &&
                       format->nb_components >= 3;
    for (int band = 0; band < bands; ++band) {
        int const rows = bandstarts[std::size_t(band) + 1] - bandstarts[std::size_t(band)];
        SwsContext* context = sws_getContext(picture.width, bands == 1 ? picture.height : rows,
                                             AVPixelFormat(picture.format), codedwidth,
                                             bands == 1 ? codedheight : rows, AV_PIX_FMT_BGRA,
                                             SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (context == nullptr) {
            return false;
        }
        contexts.push_back(context);
        if (isyuv) {
            int const* coefficients = sws_getCoefficients(swscolorspace(matrix));
            // The output is full range; brightness 0 and 1 << 16 for contrast and saturation (1.0
            // in 16.16 fixed point) leave the picture unadjusted.
            sws_setColorspaceDetails(context, coefficients, range == colorrange::full ? 1 : 0,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
    }
    contextwidth = picture.width;
    contextheight = picture.height;
    contextformat = picture.format;
    return true;
}

bool bgraconverter::convertband(AVFrame const& picture, std::size_t band, unsigned char* target,
                                std::size_t stride) const {
    // The band's context treats its rows as a picture of its own, so the plane pointers are moved
    // to the band and the slice starts at row 0.
    int const first = bandstarts[band];
    // A single context may be scaling, so it is fed the picture's own height and not the coded
    // one.
    int const rows = contexts.size() == 1 ? picture.height : bandstarts[band + 1] - first;
    uint8_t const* source[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int plane = 0; plane < 4 && picture.data[plane] != nullptr; ++plane) {
        // Chroma planes may have fewer rows: with 4:2:0, luma row 64 pairs with chroma row 32. The
        // shift is exact because bands start on multiples of 16.
        int const planerow = plane == 1 || plane == 2 ? first >> chromashift : first;
        source[plane] = picture.data[plane] + std::ptrdiff_t(planerow) * picture.linesize[plane];
    }
    uint8_t* planes[4] = {target + std::size_t(first) * stride, nullptr, nullptr, nullptr};
    int strides[4] = {int(stride), 0, 0, 0};
    return sws_scale(contexts[band], source, picture.linesize, 0, rows, planes, strides) > 0;
}

bool bgraconverter::convert(AVFrame const& picture, unsigned char* bgra, std::size_t stride) {
    if (!prepare(picture)) {
        return false;
    }
    bool const direct = rotation == 0 && writesinside(codedwidth);
    unsigned char* target = bgra;
    std::size_t targetstride = stride;
    if (!direct) {
        // Two rows more for the row written past the last.
        targetstride = heldstride(codedwidth);
        held.resize(targetstride * (std::size_t(codedheight) + 2));
        target = held.data();
    }
    // Chars and not bools: a vector of bool packs its elements into shared words, which threads
    // must not write at the same time.
    std::vector<char> converted(contexts.size(), 0);
    {
        // The helpers are joined when this scope ends, so the results and the target are complete
        // before they are read below.
        std::vector<std::jthread> helpers;
        for (std::size_t band = 1; band < contexts.size(); ++band) {
            helpers.emplace_back(
                [&, band] { converted[band] = convertband(picture, band, target, targetstride); });
        }
        converted[0] = convertband(picture, 0, target, targetstride);
    }
    if (std::find(converted.begin(), converted.end(), 0) != converted.end()) {
        return false;
    }
    if (rotation != 0) {
        rotate(held.data(), targetstride, codedwidth, codedheight, rotation, bgra, stride);
    } else if (!direct) {
        // Copies just the picture's own pixels, leaving out the padding at the end of each held
        // row.
        for (int y = 0; y < codedheight; ++y) {
            std::memcpy(bgra + std::size_t(y) * stride, held.data() + std::size_t(y) * targetstride,
                        std::size_t(codedwidth) * 4);
        }
    }
    return true;
}

} // namespace vekvideo
