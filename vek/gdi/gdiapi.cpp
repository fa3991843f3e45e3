// Device-context drawing: the graphics device interface, resolving handles for the software device
// context.
#include "vek/gdi/gdiapi.h"

#include <memory>

#include "vek/gdi/devicecontext.h"
#include "vek/gdi/fontface.h"
#include "vek/gdi/gdiobjects.h"

namespace vek::platform::gdi {

namespace {

// Implements the drawing calls as a thin layer over devicecontext and the object table. A call
// resolves its handles, checks its arguments and then changes a context field or forwards to a
// context method; a context handle that does not resolve gives that call's failure value. The
// create functions build an object and pass its ownership to addobject, which yields the handle
// that selectobject and deleteobject later take. The bitmap calls also validate sizes and formats
// before any pixels are touched.
devicecontext* dcof(handle dc) {
    return devicecontext::fromhandle(dc);
}

bool validextent(long width, long height) {
    return width > 0 && height > 0;
}

} // namespace

handle createpen(int style, int width, colorref color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME || width < 0) {
        return 0;
    }
    auto p = std::make_unique<penobject>();
    // Width 0 asks for the thinnest line, which is one pixel here.
    p->width = width == 0 ? 1 : width;
    // Patterns exist only at one pixel: a dashed pen of width 3 becomes solid, while a null pen
    // stays null at any width.
    p->style = p->width > 1 && style != PS_NULL ? PS_SOLID : style;
    // Only the low 24 bits carry colour; the top byte is dropped, here and in the other setters.
    p->color = color & 0xffffff;
    return addobject(std::move(p));
}

handle createsolidbrush(colorref color) {
    auto b = std::make_unique<brushobject>();
    b->color = color & 0xffffff;
    return addobject(std::move(b));
}

handle createfont(long height, long weight) {
    auto f = std::make_unique<fontobject>();
    if (height == 0) {
        f->cellheight = stockfontheight;
    } else {
        // A positive height is already a cell height; a negative one is a character height, so -16
        // is converted from an em of 16. The font object therefore always stores a cell height.
        f->cellheight = height > 0 ? height : fontface::cellheightforem(-height);
    }
    f->weight = weight;
    return addobject(std::move(f));
}

handle selectobject(handle dc, handle object) {
    devicecontext* d = dcof(dc);
    return d == nullptr ? 0 : d->select(object);
}

bool deleteobject(handle h) {
    object* o = findobject(h);
    // A selected object is not removed, since a context still uses it. The result is then true
    // only for a stock object; an unknown handle gives false.
    if (o == nullptr || o->selections > 0) {
        return o != nullptr && o->stock;
    }
    removeobject(h);
    return true;
}

handle getcurrentobject(handle dc, int type) {
    devicecontext* d = dcof(dc);
    return d == nullptr ? 0 : d->current(type);
}

// The reference context is ignored. The new context is known to the caller only by its handle and
// lives until deletedc.
handle createcompatibledc(handle) {
    auto* d = new devicecontext();
    return d->gethandle();
}

handle createcompatiblebitmap(handle, long width, long height) {
    // Both sides must be positive and fit a signed 32-bit integer, so the casts below lose
    // nothing.
    if (!validextent(width, height) || width > 0x7fffffffL || height > 0x7fffffffL) {
        return 0;
    }
    auto b = std::make_unique<bitmapobject>();
    vekutil::image& p = b->picture;
    p.type = 18;
    p.roworder = 2;
    p.rowalign = 4;
    p.width = p.bufwidth = static_cast<std::uint32_t>(width);
    p.height = p.bufheight = static_cast<std::uint32_t>(height);
    // The buffer is created once the format and dimensions are set. On failure the unique_ptr
    // frees the object and no handle is issued.
    if (!p.createbuffer()) {
        return 0;
    }
    return addobject(std::move(b));
}

bool deletedc(handle dc) {
    devicecontext* d = dcof(dc);
    // Only memory contexts are destroyed here; for other contexts the call fails and leaves them
    // alone.
    if (d == nullptr || !d->ismemory()) {
        return false;
    }
    delete d;
    return true;
}

int setrop2(handle dc, int mode) {
    devicecontext* d = dcof(dc);
    // An out-of-range mode returns 0 and keeps the current one; otherwise the old mode is returned
    // so that the caller can restore it.
    if (d == nullptr || mode < R2_BLACK || mode > R2_WHITE) {
        return 0;
    }
    int const previous = d->rop2;
    d->rop2 = mode;
    return previous;
}

int getrop2(handle dc) {
    devicecontext* d = dcof(dc);
    return d == nullptr ? 0 : d->rop2;
}

int setbkmode(handle dc, int mode) {
    devicecontext* d = dcof(dc);
    if (d == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    int const previous = d->bkmode;
    d->bkmode = mode;
    return previous;
}

colorref setbkcolor(handle dc, colorref color) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return CLR_INVALID;
    }
    colorref const previous = d->bkcolor;
    d->bkcolor = color & 0xffffff;
    return previous;
}

colorref settextcolor(handle dc, colorref color) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return CLR_INVALID;
    }
    colorref const previous = d->textcolor;
    d->textcolor = color & 0xffffff;
    return previous;
}

unsigned settextalign(handle dc, unsigned align) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        // Failure needs its own value because 0 is a valid alignment.
        return GDI_ERROR;
    }
    unsigned const previous = d->textalign;
    d->textalign = align;
    return previous;
}

int setstretchbltmode(handle dc, int mode) {
    devicecontext* d = dcof(dc);
    if (d == nullptr || mode < BLACKONWHITE || mode > HALFTONE) {
        return 0;
    }
    int const previous = d->stretchmode;
    d->stretchmode = mode;
    return previous;
}

bool movetoex(handle dc, long x, long y, point* previous) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return false;
    }
    // The old position has to be read before moveto replaces it; callers that don't need it pass
    // null.
    if (previous != nullptr) {
        *previous = d->position();
    }
    d->moveto(x, y);
    return true;
}

bool lineto(handle dc, long x, long y) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return false;
    }
    d->lineto(x, y);
    return true;
}

bool rectangle(handle dc, long left, long top, long right, long bottom) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return false;
    }
    d->rectangle(left, top, right, bottom);
    return true;
}

bool fillrect(handle dc, rect const& r, handle brush) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return false;
    }
    // Small values name a system colour, as window classes give their background.
    if (brush > 0 && brush <= 31) {
        // The value is the colour index plus one, which keeps 0 free to mean no brush: 6 selects
        // system colour 5.
        brush = getsyscolorbrush(static_cast<int>(brush) - 1);
    }
    auto* b = findobject<brushobject>(brush, objectkind::brush);
    if (b == nullptr) {
        return false;
    }
    // A hollow brush paints nothing, yet the call still succeeds.
    if (!b->hollow) {
        d->fillrect(r, b->color);
    }
    return true;
}

bool drawedge(handle dc, rect& r, unsigned edge, unsigned flags) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return false;
    }
    d->drawedge(r, edge, flags);
    return true;
}

bool ellipse(handle dc, long left, long top, long right, long bottom) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return false;
    }
    d->ellipse(left, top, right, bottom);
    return true;
}

bool arc(handle dc, long left, long top, long right, long bottom, long x1, long y1, long x2,
         long y2) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return false;
    }
    d->arc(left, top, right, bottom, x1, y1, x2, y2);
    return true;
}

bool polygon(handle dc, point const* points, long count) {
    devicecontext* d = dcof(dc);
    // Fewer than two points make no edge, so the call fails before the context is involved.
    if (d == nullptr || points == nullptr || count < 2) {
        return false;
    }
    d->polygon(points, count);
    return true;
}

colorref setpixel(handle dc, long x, long y, colorref color) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return CLR_INVALID;
    }
    d->setpixel(x, y, color);
    // Returns the requested colour without its top byte, not a value read back from the surface.
    return color & 0xffffff;
}

colorref getpixel(handle dc, long x, long y) {
    devicecontext* d = dcof(dc);
    return d == nullptr ? CLR_INVALID : d->getpixel(x, y);
}

bool textout(handle dc, long x, long y, char const* s, long n) {
    devicecontext* d = dcof(dc);
    return d != nullptr && d->textout(x, y, s, n);
}

long drawtext(handle dc, char const* s, long n, rect& r, unsigned format) {
    devicecontext* d = dcof(dc);
    return d == nullptr ? 0 : d->drawtext(s, n, r, format);
}

bool gettextextentpoint(handle dc, char const* s, long n, size& extent) {
    devicecontext* d = dcof(dc);
    fontface* f = d == nullptr ? nullptr : d->face();
    // The extent is written only on success. A count of 0 is accepted and gives width 0 with the
    // full font height.
    if (f == nullptr || s == nullptr || n < 0) {
        return false;
    }
    extent.cx = f->textwidth(s, n);
    extent.cy = f->height();
    return true;
}

bool gettextmetrics(handle dc, textmetric& metrics) {
    devicecontext* d = dcof(dc);
    fontface* f = d == nullptr ? nullptr : d->face();
    if (f == nullptr) {
        return false;
    }
    metrics.tmHeight = f->height();
    metrics.tmAscent = f->ascent();
    metrics.tmDescent = f->descent();
    metrics.tmInternalLeading = f->internalleading();
    metrics.tmExternalLeading = 0;
    metrics.tmAveCharWidth = f->avecharwidth();
    metrics.tmMaxCharWidth = f->maxcharwidth();
    return true;
}

bool bitblt(handle dc, long x, long y, long width, long height, handle source, long sx, long sy,
            unsigned long rop) {
    devicecontext* d = dcof(dc);
    devicecontext* s = dcof(source);
    if (d == nullptr || s == nullptr || rop != SRCCOPY) {
        return false;
    }
    // An empty or negative extent draws nothing but still counts as success, whereas stretchblt
    // rejects it.
    if (validextent(width, height)) {
        d->bitblt(x, y, width, height, *s, sx, sy);
    }
    return true;
}

bool stretchblt(handle dc, long x, long y, long width, long height, handle source, long sx, long sy,
                long swidth, long sheight, unsigned long rop) {
    devicecontext* d = dcof(dc);
    devicecontext* s = dcof(source);
    if (d == nullptr || s == nullptr || rop != SRCCOPY || !validextent(width, height) ||
        !validextent(swidth, sheight)) {
        return false;
    }
    // Equal sizes need no scaling, so the plain copy is used.
    if (width == swidth && height == sheight) {
        d->bitblt(x, y, width, height, *s, sx, sy);
    } else {
        d->stretchblt(x, y, width, height, *s, sx, sy, swidth, sheight);
    }
    return true;
}

long stretchdibits(handle dc, long x, long y, long width, long height, long sx, long sy,
                   long swidth, long sheight, void const* bits, bitmapinfoheader const& header,
                   unsigned usage, unsigned long rop) {
    devicecontext* d = dcof(dc);
    // Accepts only uncompressed single-plane bitmaps of 24 or 32 bits with a header of at least 40
    // bytes. A negative height is allowed and means the rows run from the top down; zero is not.
    if (d == nullptr || bits == nullptr || usage != DIB_RGB_COLORS || rop != SRCCOPY ||
        header.biSize < 40 || header.biPlanes != 1 || header.biCompression != BI_RGB ||
        (header.biBitCount != 24 && header.biBitCount != 32) || header.biWidth <= 0 ||
        header.biHeight == 0 || !validextent(width, height) || !validextent(swidth, sheight)) {
        return 0;
    }
    long const dibwidth = header.biWidth;
    // The sign only gives the row order, so the row count is the magnitude: -480 means 480 rows.
    // Widening comes before the negation.
    long const dibheight = header.biHeight < 0 ? -static_cast<long>(header.biHeight)
                                               : static_cast<long>(header.biHeight);
    // The source rectangle must lie inside the bitmap, whose origin is its lower-left corner
    // when the rows run from the bottom up.
    if (sx < 0 || sy < 0 || sx + swidth > dibwidth || sy + sheight > dibheight) {
        return 0;
    }
    long const pixelbytes = header.biBitCount / 8;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and occupy
    // 16.
    long const rowbytes = (dibwidth * pixelbytes + 3) / 4 * 4;
    // A stated image size must cover all rows. Zero means it was not given, and then the caller
    // must ensure that bits holds rowbytes times dibheight bytes.
    if (header.biSizeImage != 0 &&
        static_cast<unsigned long long>(rowbytes) * dibheight > header.biSizeImage) {
        return 0;
    }
    auto const* base = static_cast<unsigned char const*>(bits);
    unsigned char const* top = nullptr;
    long step = rowbytes;
    if (header.biHeight > 0) {
        // Points at the top row of the source rectangle, which is stored last, and steps
        // backwards. With sy = 2 and sheight = 3, reading starts at stored row 4 and goes on to 3
        // and 2.
        top = base + (sy + sheight - 1) * rowbytes + sx * pixelbytes;
        step = -rowbytes;
    } else {
        // Here sy counts from the first stored row, and the positive step moves down the picture.
        top = base + sy * rowbytes + sx * pixelbytes;
    }
    d->stretchpixels(x, y, width, height, top, pixelbytes, step, swidth, sheight);
    // Success is reported as the number of source rows, not destination rows; since sheight is
    // positive, it can't be confused with the 0 of a failure.
    return sheight;
}

bool intersectcliprect(handle dc, long left, long top, long right, long bottom) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return false;
    }
    d->intersectclip({left, top, right, bottom});
    return true;
}

bool getclipbox(handle dc, rect& r) {
    devicecontext* d = dcof(dc);
    if (d == nullptr) {
        return false;
    }
    // The rectangle is overwritten only when the context resolves; on failure the caller's values
    // remain.
    r = d->clipbox();
    return true;
}

} // namespace vek::platform::gdi
