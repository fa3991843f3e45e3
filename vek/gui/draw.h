// The drawing surface of a window: pens, fills, shapes, 3-D frames, text, saves and pictures.
#pragma once

#include "vek/api.h"
#include "vek/scene/types.h"
#include "vek/util/image.h"
#include "vek/util/text.h"

namespace vekgui {

// Paints into a device context of a window. Colours are vek::color values with red, green and
// blue in 0 ... 1; each channel becomes channel x 255 truncated, low 8 bits kept. The surface
// remembers the context's pen, brush, font and mix mode and puts them back when destroyed; all
// its text is drawn in the stock proportional font. Nothing reports errors: on a surface
// without a context every operation does nothing. Destroy a surface before its window.
class VEK_API draw {
  public:
    // The window's own context; width and height are the client area's.
    explicit draw(unsigned long window);
    // A context given by the caller (a paint context), kept by the caller; width and height are
    // one more than the client area's.
    draw(unsigned long window, vek::platform::ulongptr dc);
    ~draw();
    draw(draw const&) = delete;
    draw& operator=(draw const&) = delete;

    vek::platform::ulongptr gethandle() const;
    long getwidth() const;
    long getheight() const;

    // style 1 dashed, 2 dotted, other solid (pens wider than one pixel are solid); mode 1
    // exclusive-or with the pen colour, other plain copy.
    void setpen(unsigned short style, unsigned short width, vek::color const& color,
                unsigned short mode);
    // A solid brush of the colour, or the hollow brush.
    void setfill(vek::color const& color, bool solid);

    // Outlined with the pen, filled with the brush; right and bottom are outside.
    void rectangle(long left, long top, long right, long bottom);
    void rectangle(vek::rectangle const& r);
    // type 0 sunken, 1 sunken inner only, 2 raised inner only, 3 raised; others draw nothing.
    void frame(long left, long top, long right, long bottom, unsigned short type);
    void frame(vek::rectangle const& r, unsigned short type);
    void moveto(long x, long y);
    // Draws with the pen from the current point; (x, y) itself is left out.
    void lineto(long x, long y);
    // count points as count pairs of x and y.
    void polygon(long* points, long count);
    void ellipse(long left, long top, long right, long bottom);
    void ellipse(vek::rectangle const& r);
    // Counterclockwise from the radial through (x1, y1) to the radial through (x2, y2).
    void arc(long left, long top, long right, long bottom, long x1, long y1, long x2, long y2);
    void arc(vek::rectangle const& r, vek::point2d const& start, vek::point2d const& end);

    // Width and height of the text; 0, 0 without a context.
    void gettextextent(vekutil::text const& s, vek::point2d& size);
    void settextcolor(vek::color const& color, bool transparent);
    // horizontal 0 left, 2 right, other centred; vertical 1 baseline, 2 bottom, other top.
    void settextalign(unsigned short horizontal, unsigned short vertical);
    // The text at the reference point of the alignment.
    void drawtext(long x, long y, vekutil::text const& s);

    // An off-screen copy of the surface's size, 0 when it cannot be made. Saves belong to the
    // caller, who gives them back with freesave; save 0 is ignored everywhere.
    vek::platform::ulongptr createsave();
    void saveimage(vek::platform::ulongptr save);
    void restoreimage(vek::platform::ulongptr save);
    void freesave(vek::platform::ulongptr save);

    // The colours getsyscolor gives; any other number gives the window background.
    enum syscolour : unsigned short {
        face = 0,
        light = 1,
        shadow = 2,
        darkshadow = 3,
        highlight = 4,
        buttontext = 5
    };
    // The colour `which` (a syscolour) of the classic scheme. Alpha is left as it is.
    void getsyscolor(unsigned short which, vek::color& color);

    // Stretches the picture into x, y, width, height (0 takes the picture's own width or
    // height), averaging the pixels under each point. A picture of BGR or BGRA pixels whose
    // rows are aligned to four bytes, that fill the buffer's width and run from the bottom up
    // from the buffer's first byte is drawn from its buffer; any other is converted first.
    // Nothing is drawn for a null or empty picture.
    void blitimage(long x, long y, long width, long height, vekutil::image* picture);

  private:
    struct record;
    record* data;
    // Remembers the context's state, selects the stock font and takes the size, margin pixels
    // more than the client area.
    void init(long margin);
};

} // namespace vekgui
