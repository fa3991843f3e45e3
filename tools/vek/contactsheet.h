// A contact sheet: evenly spaced frames of a render, reduced and laid out on one picture.
#pragma once

#include <cstdint>

#include "vek/util/image.h"

namespace vektool {

// Of a render of `frames` frames the sheet shows min(frames, 8), evenly spaced, the first and
// the last included: slot k holds frame round(k (frames - 1) / (count - 1)). Each frame is
// reduced to a thumbnail min(width, 240) pixels wide, its height in proportion (at least 1);
// the thumbnails stand in rows of at most 4, 8 pixels apart and from the edges, on dark grey.
// The sheet is BGRA (type 18), top row first.
class contactsheet {
  public:
    static constexpr unsigned long maxcount = 8;
    static constexpr unsigned long maxcolumns = 4;
    static constexpr std::uint32_t maxthumbwidth = 240;
    static constexpr std::uint32_t gap = 8;

    contactsheet(unsigned long frames, std::uint32_t width, std::uint32_t height);
    ~contactsheet();
    contactsheet(contactsheet const&) = delete;
    contactsheet& operator=(contactsheet const&) = delete;

    // Whether the frame (counted from 0) has a slot on the sheet.
    bool wants(unsigned long frame) const;
    // Puts the frame's thumbnail into its slot; nothing for a frame without one.
    void add(unsigned long frame, vekutil::image const& picture);
    // The sheet; empty when it cannot be held.
    vekutil::image const& picture() const;

  private:
    struct record;
    record* m;
};

} // namespace vektool
