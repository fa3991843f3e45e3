// Decoded video pictures converted to BGRA with a stream's colour matrix, range and rotation.
#include "plugins/video/bgraconverter.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vekvideo {

namespace {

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

// Copies a BGRA picture of width x height into target turned clockwise by rotation degrees.
void rotate(unsigned char const* source, int width, int height, int rotation, unsigned char* target,
            std::size_t stride) {
    auto const pixel = [&](int x, int y) { return source + (std::size_t(y) * width + x) * 4; };
    int const targetwidth = rotation == 180 ? width : height;
    int const targetheight = rotation == 180 ? height : width;
    for (int y = 0; y < targetheight; ++y) {
        unsigned char* row = target + std::size_t(y) * stride;
        for (int x = 0; x < targetwidth; ++x) {
            unsigned char const* from = rotation == 90    ? pixel(y, height - 1 - x)
                                        : rotation == 180 ? pixel(width - 1 - x, height - 1 - y)
                                                          : pixel(width - 1 - y, x);
            std::memcpy(row + std::size_t(x) * 4, from, 4);
        }
    }
}

} // namespace

bgraconverter::bgraconverter(int codedwidth, int codedheight, int rotation, colormatrix matrix,
                             colorrange range)
    : codedwidth(codedwidth), codedheight(codedheight), rotation(rotation), matrix(matrix),
      range(range) {}

bgraconverter::~bgraconverter() {
    sws_freeContext(context);
}

bool bgraconverter::prepare(AVFrame const& picture) {
    if (context != nullptr && contextwidth == picture.width && contextheight == picture.height &&
        contextformat == picture.format) {
        return true;
    }
    sws_freeContext(context);
    contextformat = -1;
    context =
        sws_getContext(picture.width, picture.height, AVPixelFormat(picture.format), codedwidth,
                       codedheight, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (context == nullptr) {
        return false;
    }
    AVPixFmtDescriptor const* format = av_pix_fmt_desc_get(AVPixelFormat(picture.format));
    bool const isyuv = format != nullptr && (format->flags & AV_PIX_FMT_FLAG_RGB) == 0 &&
                       format->nb_components >= 3;
    if (isyuv) {
        int const* coefficients = sws_getCoefficients(swscolorspace(matrix));
        sws_setColorspaceDetails(context, coefficients, range == colorrange::full ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    contextwidth = picture.width;
    contextheight = picture.height;
    contextformat = picture.format;
    return true;
}

bool bgraconverter::convert(AVFrame const& picture, unsigned char* bgra, std::size_t stride) {
    if (!prepare(picture)) {
        return false;
    }
    unsigned char* target = bgra;
    int targetstride = int(stride);
    if (rotation != 0) {
        unrotated.resize(std::size_t(codedwidth) * codedheight * 4);
        target = unrotated.data();
        targetstride = codedwidth * 4;
    }
    uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
    int strides[4] = {targetstride, 0, 0, 0};
    if (sws_scale(context, picture.data, picture.linesize, 0, picture.height, planes, strides) <=
        0) {
        return false;
    }
    if (rotation != 0) {
        rotate(unrotated.data(), codedwidth, codedheight, rotation, bgra, stride);
    }
    return true;
}

} // namespace vekvideo
