// Device-context drawing: the one proportional face of the window system, rendered at a cell
// height.
#pragma once

#include <cstdint>
#include <vector>

namespace vek::platform {

// The face at one size: metrics in whole pixels and two-level glyphs, made once and kept for the
// life of the process. Characters are bytes of the Windows-1252 code page.
class fontface {
  public:
    struct glyph {
        long advance = 0;
        long left = 0; // from the pen position to the bitmap's first column
        long top = 0;  // from the baseline up to the bitmap's first row
        long width = 0;
        long rows = 0;
        std::vector<std::uint8_t> ink; // width x rows, 1 where the glyph is inked
    };

    // The face whose ascent and descent add up to cellheight pixels, or null when the face file
    // cannot be loaded or the height is below 1.
    static fontface* get(long cellheight);
    // The cell height of the face whose character height is emheight pixels.
    static long cellheightforem(long emheight);

    fontface(fontface const&) = delete;
    fontface& operator=(fontface const&) = delete;
    ~fontface();

    long height() const { return ascentpx + descentpx; }
    long ascent() const { return ascentpx; }
    long descent() const { return descentpx; }
    long internalleading() const { return leadingpx; }
    long avecharwidth() const { return avewidth; }
    long maxcharwidth() const { return maxwidth; }
    glyph const& getglyph(unsigned char ch);
    // The sum of the advances of n characters.
    long textwidth(char const* s, long n);

  private:
    struct record;
    explicit fontface(record* r);
    record* data;
    long ascentpx = 0;
    long descentpx = 0;
    long leadingpx = 0;
    long avewidth = 0;
    long maxwidth = 0;
};

} // namespace vek::platform
