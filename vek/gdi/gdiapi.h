// Device-context drawing: the graphics device interface of the window system, with the classic
// values.
#pragma once

#include "vek/longptr.h"

#include <cstdint>

namespace vek::platform::gdi {

// Every device context, pen, brush, font and bitmap is known by a handle; 0 is none. Handles
// that are not (or no longer) live are refused: operations on them fail and change nothing.
using handle = ulongptr;
// A colour as 0x00bbggrr.
using colorref = unsigned long;

constexpr colorref rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16);
}
constexpr unsigned getrvalue(colorref c) {
    return c & 0xff;
}
constexpr unsigned getgvalue(colorref c) {
    return (c >> 8) & 0xff;
}
constexpr unsigned getbvalue(colorref c) {
    return (c >> 16) & 0xff;
}

constexpr colorref CLR_INVALID = 0xffffffff;

struct rect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

struct point {
    long x = 0;
    long y = 0;
};

struct size {
    long cx = 0;
    long cy = 0;
};

struct textmetric {
    long tmHeight = 0;
    long tmAscent = 0;
    long tmDescent = 0;
    long tmInternalLeading = 0;
    long tmExternalLeading = 0;
    long tmAveCharWidth = 0;
    long tmMaxCharWidth = 0;
};

// The header of a device-independent bitmap.
struct bitmapinfoheader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: rows stored from the bottom up
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;       // 18 pixels on, 6 off
constexpr int PS_DOT = 2;        // 3 on, 3 off
constexpr int PS_DASHDOT = 3;    // 9 on, 6 off, 3 on, 6 off
constexpr int PS_DASHDOTDOT = 4; // 9 on, 3 off, 3 on, 3 off, 3 on, 3 off
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6; // drawn as solid

// Brush styles.
constexpr int BS_SOLID = 0;
constexpr int BS_NULL = 1;
constexpr int BS_HOLLOW = 1;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// Object types of getcurrentobject.
constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_DC = 3;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int OBJ_MEMDC = 10;

// Mix modes (binary raster operations of pens and brushes).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Raster operation of block transfers: only the plain copy is offered.
constexpr unsigned long SRCCOPY = 0x00CC0020;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Device-independent bitmaps.
constexpr unsigned BI_RGB = 0;
constexpr unsigned DIB_RGB_COLORS = 0;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text alignment of textout.
constexpr unsigned TA_NOUPDATECP = 0;
constexpr unsigned TA_UPDATECP = 1;
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_RIGHT = 2;
constexpr unsigned TA_CENTER = 6;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_BOTTOM = 8;
constexpr unsigned TA_BASELINE = 24;
constexpr unsigned GDI_ERROR = 0xffffffff;

// Formats of drawtext.
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_NOCLIP = 0x100;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;

// Edges of drawedge.
constexpr unsigned BDR_RAISEDOUTER = 0x1;
constexpr unsigned BDR_SUNKENOUTER = 0x2;
constexpr unsigned BDR_RAISEDINNER = 0x4;
constexpr unsigned BDR_SUNKENINNER = 0x8;
constexpr unsigned BDR_OUTER = 0x3;
constexpr unsigned BDR_INNER = 0xc;
constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr unsigned EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr unsigned EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr unsigned BF_LEFT = 0x1;
constexpr unsigned BF_TOP = 0x2;
constexpr unsigned BF_RIGHT = 0x4;
constexpr unsigned BF_BOTTOM = 0x8;
constexpr unsigned BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr unsigned BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr unsigned BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr unsigned BF_MIDDLE = 0x800;
constexpr unsigned BF_ADJUST = 0x2000;

// System colours.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;

// The classic colour scheme; 0 for an index without a colour.
colorref getsyscolor(int index);
// A stock solid brush of a system colour, 0 for an index without a colour. Never deleted.
handle getsyscolorbrush(int index);

handle getstockobject(int which);
// Width 0 draws one pixel wide; pens wider than one pixel are drawn solid whatever the style.
handle createpen(int style, int width, colorref color);
handle createsolidbrush(colorref color);
// A font of the one proportional face. A positive height is the cell height (ascent and
// descent), a negative one the character height; 0 gives the stock size. The weight is kept
// for the caller and does not change the glyphs.
handle createfont(long height, long weight);
// Selects a pen, brush, font or bitmap (bitmaps into memory contexts only) and returns the one
// it replaces, or 0 when the handle or the context is not live or the bitmap cannot be taken.
handle selectobject(handle dc, handle object);
// False for a handle that is not live or an object selected into a context. Stock objects are
// kept and report true.
bool deleteobject(handle object);
handle getcurrentobject(handle dc, int type);

// A memory context with a 1 x 1 bitmap of its own; dc is not needed (0 is fine).
handle createcompatibledc(handle dc);
// A bitmap of 32-bit pixels, initially black; 0 for sizes below 1 or too large.
handle createcompatiblebitmap(handle dc, long width, long height);
// Frees a memory context and deselects what it held; window contexts are given back by the
// window system, not here (false).
bool deletedc(handle dc);

int setrop2(handle dc, int mode);
int getrop2(handle dc);
int setbkmode(handle dc, int mode);
colorref setbkcolor(handle dc, colorref color);
colorref settextcolor(handle dc, colorref color);
unsigned settextalign(handle dc, unsigned align);
int setstretchbltmode(handle dc, int mode);

bool movetoex(handle dc, long x, long y, point* previous);
bool lineto(handle dc, long x, long y);
bool rectangle(handle dc, long left, long top, long right, long bottom);
// Fills without the mix mode. brush may also be a system colour index + 1.
bool fillrect(handle dc, rect const& r, handle brush);
bool drawedge(handle dc, rect& r, unsigned edge, unsigned flags);
bool ellipse(handle dc, long left, long top, long right, long bottom);
bool arc(handle dc, long left, long top, long right, long bottom, long x1, long y1, long x2,
         long y2);
bool polygon(handle dc, point const* points, long count);
colorref setpixel(handle dc, long x, long y, colorref color);
colorref getpixel(handle dc, long x, long y);

bool textout(handle dc, long x, long y, char const* s, long n);
// n < 0: s is NUL-terminated. Returns the height of the text drawn, 0 on failure.
long drawtext(handle dc, char const* s, long n, rect& r, unsigned format);
bool gettextextentpoint(handle dc, char const* s, long n, size& extent);
bool gettextmetrics(handle dc, textmetric& metrics);

bool bitblt(handle dc, long x, long y, long width, long height, handle source, long sx, long sy,
            unsigned long rop);
bool stretchblt(handle dc, long x, long y, long width, long height, handle source, long sx, long sy,
                long swidth, long sheight, unsigned long rop);
// Rows of 24- or 32-bit pixels padded to four bytes. Returns the rows drawn, 0 on failure.
long stretchdibits(handle dc, long x, long y, long width, long height, long sx, long sy,
                   long swidth, long sheight, void const* bits, bitmapinfoheader const& header,
                   unsigned usage, unsigned long rop);

bool intersectcliprect(handle dc, long left, long top, long right, long bottom);
// The clip rectangle in the context's own coordinates.
bool getclipbox(handle dc, rect& r);

} // namespace vek::platform::gdi
