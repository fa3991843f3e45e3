// Device-context drawing: a mask of the device pixels a drawing operation touches, before they are
// painted.
#pragma once

#include <cstdint>
#include <vector>

#include "vek/gdi/gdiapi.h"

namespace vek::platform {

// One byte per pixel of a box in device coordinates: 0 untouched, `drawn` painted with the pen
// or brush, `gap` a gap of a styled pen. Pixels outside the box are ignored, so the box is the
// clip rectangle of the operation. Each pixel is painted once, however often it is set, which
// keeps exclusive-or drawing of overlapping strokes right.
class coverage {
  public:
    static constexpr std::uint8_t drawn = 1;
    static constexpr std::uint8_t gap = 2;

    // An empty box (right <= left or bottom <= top) makes an empty mask.
    explicit coverage(gdi::rect const& box);

    gdi::rect const& box() const { return area; }
    bool empty() const { return bits.empty(); }
    void set(long x, long y, std::uint8_t value);
    std::uint8_t get(long x, long y) const;
    // Sets a run of pixels of one row, left included, right excluded.
    void setrow(long y, long left, long right, std::uint8_t value);
    // Clears every pixel that other marks.
    void subtract(coverage const& other);

  private:
    gdi::rect area;
    long stride = 0;
    std::vector<std::uint8_t> bits;
};

} // namespace vek::platform
