// Device-context drawing: a software device context that paints into a picture through an origin
// and a clip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vek/gdi/gdiapi.h"
#include "vek/gdi/gdiobjects.h"
#include "vek/util/image.h"

namespace vek::platform {

class coverage;
class fontface;

// The state of one device context and the painting it does; the functions of gdiapi.h reach it
// through its handle. A window context paints into a picture the window system keeps (BGR or
// BGRA, either row order): the context's point (0, 0) is the picture's pixel (originx,
// originy), and nothing outside clip (in picture pixels) or outside the picture changes. A
// memory context paints into the bitmap selected into it. Every painted pixel is opaque: an
// alpha channel is set to 255.
//
// A new context holds the black pen, the white brush and the system font, copies its pen and
// brush, draws opaque black text on white and stretches by dropping pixels, as a fresh device
// context of the window system does.
class devicecontext {
  public:
    // A window context; target must outlive it (or be null: then nothing is painted).
    devicecontext(vekutil::image* target, long originx, long originy, gdi::rect const& clip);
    // A memory context holding the stock 1 x 1 bitmap.
    devicecontext();
    ~devicecontext();
    devicecontext(devicecontext const&) = delete;
    devicecontext& operator=(devicecontext const&) = delete;

    gdi::handle gethandle() const { return reinterpret_cast<gdi::handle>(this); }
    // The live context of a handle, null otherwise.
    static devicecontext* fromhandle(gdi::handle h);
    bool ismemory() const { return memory; }

    gdi::handle select(gdi::handle object);
    gdi::handle current(int type) const;

    int rop2 = gdi::R2_COPYPEN;
    int bkmode = gdi::OPAQUE;
    gdi::colorref bkcolor = gdi::rgb(255, 255, 255);
    gdi::colorref textcolor = 0;
    unsigned textalign = gdi::TA_TOP | gdi::TA_LEFT;
    int stretchmode = gdi::BLACKONWHITE;

    void moveto(long x, long y);
    gdi::point position() const { return cursor; }
    void lineto(long x, long y);
    void rectangle(long left, long top, long right, long bottom);
    void fillrect(gdi::rect const& r, gdi::colorref color);
    void drawedge(gdi::rect& r, unsigned edge, unsigned flags);
    void ellipse(long left, long top, long right, long bottom);
    void arc(long left, long top, long right, long bottom, long x1, long y1, long x2, long y2);
    void polygon(gdi::point const* points, long count);
    void setpixel(long x, long y, gdi::colorref color);
    // CLR_INVALID outside the clip rectangle.
    gdi::colorref getpixel(long x, long y) const;

    // The selected font's face, null when the face cannot be had.
    fontface* face() const;
    bool textout(long x, long y, char const* s, long n);
    long drawtext(char const* s, long n, gdi::rect& r, unsigned format);

    // Copies width x height pixels from source at (sx, sy); pixels of the source outside its
    // picture are left alone. Overlapping copies within one picture are right.
    void bitblt(long x, long y, long width, long height, devicecontext const& source, long sx,
                long sy);
    // Stretches; source pixels outside the source's picture count as black. HALFTONE averages
    // the source area under each pixel, every other mode takes the source pixel under its centre.
    void stretchblt(long x, long y, long width, long height, devicecontext const& source, long sx,
                    long sy, long swidth, long sheight);
    // The same from width x height pixels given as rows of bytes blue, green, red (pixelbytes
    // apart, rowbytes from one row to the next, top row first).
    void stretchpixels(long x, long y, long width, long height, unsigned char const* top,
                       long pixelbytes, long rowbytes, long swidth, long sheight);

    void intersectclip(gdi::rect const& r);
    // In the context's own coordinates.
    gdi::rect clipbox() const;

  private:
    vekutil::image* target = nullptr;
    long originx = 0;
    long originy = 0;
    gdi::rect clip;
    bool memory = false;
    gdi::point cursor;
    long styleposition = 0;
    gdi::handle selected[4] = {0, 0, 0, 0}; // by object kind

    void selectdefaults();
    gdi::penobject* pen() const;
    gdi::brushobject* brush() const;
    // The box in picture pixels, clipped; empty when nothing of it can be painted.
    gdi::rect devicebox(long left, long top, long right, long bottom, long margin) const;
    unsigned char* pixel(long x, long y) const;
    void paint(coverage const& mask, gdi::colorref color, std::uint8_t which, int mode);
    void putpixel(unsigned char* p, gdi::colorref color) const;
    void strokepath(coverage& stroke, gdi::point const* devicepoints, long count, bool closed);
    void fillandstroke(coverage& fill, coverage& stroke);
    // One line of text with its cell's top-left corner at (x, y), in the context's coordinates;
    // underlined is the index of a character to underline, or -1.
    void paintline(long x, long y, char const* s, long n, long underlined);

  public:
    // A line of drawtext, its prefix characters taken out.
    struct textline {
        std::string chars;
        long underlined = -1;
    };

  private:
    // The lines of drawtext placed in r as format says; returns the height of the text drawn.
    long paintlines(std::vector<textline> const& lines, gdi::rect const& r, unsigned format);
};

} // namespace vek::platform
