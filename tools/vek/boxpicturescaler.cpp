// Pictures scaled by the library's picture conversion (a box filter), for builds without
// FFmpeg's libraries.
#include "tools/vek/picturescaler.h"

#include <cstdint>

#include "vek/util/image.h"

namespace vektool {

namespace {

// A BGRA view of rows `stride` bytes apart that refers to pixels it does not own.
vekutil::image bgraview(unsigned char const* pixels, int width, int height, std::size_t stride) {
    vekutil::image view;
    view.type = 18;
    view.roworder = 2;
    view.rowalign = 1;
    view.width = view.bufwidth = std::uint32_t(width);
    view.height = view.bufheight = std::uint32_t(height);
    view.calcbytes();
    view.rowbytes = std::uint32_t(stride);
    view.bufbytes = std::uint32_t(stride * std::size_t(height));
    view.buffer = const_cast<unsigned char*>(pixels);
    return view;
}

} // namespace

picturescaler::picturescaler() : m(nullptr) {}

picturescaler::~picturescaler() = default;

bool picturescaler::scale(unsigned char const* source, int width, int height, std::size_t stride,
                          unsigned char* target, int targetwidth, int targetheight,
                          std::size_t targetstride) {
    vekutil::image destination = bgraview(target, targetwidth, targetheight, targetstride);
    bgraview(source, width, height, stride).copyconvert(destination);
    return true;
}

} // namespace vektool
