// Device-context drawing: a mask of the device pixels a drawing operation touches, before they are
// painted.
#include "vek/gdi/coverage.h"

#include <algorithm>

namespace vek::platform {

// Keeps one byte per pixel for a box in device coordinates, whose right and bottom edges lie
// outside it. Writes beyond the box are ignored and reads there give 0, so drawing code can pass
// unclipped positions; an empty or inverted box holds no pixels.
coverage::coverage(gdi::rect const& box) : area(box) {
    if (box.right <= box.left || box.bottom <= box.top) {
        area = gdi::rect{};
        return;
    }
    stride = box.right - box.left;
    bits.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(box.bottom - box.top),
                0);
}

void coverage::set(long x, long y, std::uint8_t value) {
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
        return;
    }
    // Rows follow each other from the top: with left 10, top 5 and stride 20, pixel (12, 7) is
    // byte 2 * 20 + 2 = 42.
    bits[static_cast<std::size_t>(y - area.top) * stride + (x - area.left)] = value;
}

std::uint8_t coverage::get(long x, long y) const {
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
        return 0;
    }
    return bits[static_cast<std::size_t>(y - area.top) * stride + (x - area.left)];
}

void coverage::setrow(long y, long left, long right, std::uint8_t value) {
    if (y < area.top || y >= area.bottom) {
        return;
    }
    left = std::max(left, area.left);
    right = std::min(right, area.right);
    if (left >= right) {
        return;
    }
    auto row = bits.begin() + static_cast<std::ptrdiff_t>((y - area.top) * stride);
    std::fill(row + (left - area.left), row + (right - area.left), value);
}

void coverage::subtract(coverage const& other) {
    for (long y = area.top; y < area.bottom; ++y) {
        for (long x = area.left; x < area.right; ++x) {
            // The boxes may differ, since get returns 0 outside the other's.
            if (other.get(x, y) != 0) {
                set(x, y, 0);
            }
        }
    }
}

} // namespace vek::platform
