// The drawing surface of a window: pens, fills, shapes, 3-D frames, text, saves and pictures.
#include "vek/gui/draw.h"

#include <cmath>
#include <new>
#include <vector>

#include "vek/gdi/gdiapi.h"
#include "vek/windowsystem/windowsurface.h"

namespace vekgui {

namespace gdi = vek::platform::gdi;

// Wraps a platform device context so that shapes, text and pictures can be drawn with colours and
// coordinates of the program's own types. The constructors obtain or accept a context, and init
// records what was selected in it before anything changes. The setters then put new pens and
// brushes into the context, the drawing calls use whatever is selected there, and the destructor
// selects the recorded objects again before a context taken from the window is given back. Float
// overloads truncate their coordinates and forward to the integer ones. Saves are separate heap
// records that travel through the interface as integers.
struct draw::record {
    unsigned long window = 0;
    vek::platform::ulongptr dc = 0;
    gdi::handle initialpen = 0;
    gdi::handle initialbrush = 0;
    gdi::handle initialfont = 0;
    int initialmix = 0;
    long width = 0;
    long height = 0;
    bool ownscontext = false;
};

namespace {

// An off-screen context and the bitmap selected into it.
struct saverecord {
    gdi::handle dc = 0;
    gdi::handle bitmap = 0;
};

// Only the low eight bits survive, so values outside 0 to 1 wrap instead of clamping: 0.5 gives
// 127.5 and then 127, while 2.0 gives 510, which is 0x1fe and becomes 254.
unsigned channel(float value) {
    float const scaled = value * 255.0f;
    // Converting a float that the integer type cannot hold is undefined, so such values become 0
    // first. The negated comparison also catches NaN, for which every ordered comparison is false.
    if (!(std::fabs(scaled) < 2147483648.0f)) {
        return 0;
    }
    return static_cast<unsigned>(static_cast<long>(scaled)) & 0xff;
}

gdi::colorref platformcolor(vek::color const& c) {
    return gdi::rgb(channel(c.red), channel(c.green), channel(c.blue));
}

// Truncated toward zero, kept inside the range of the platform's coordinates.
long truncated(float value) {
    // NaN would fail both range tests below and reach the cast.
    if (std::isnan(value)) {
        return 0;
    }
    // As a float this constant rounds up to 2147483648, so the test catches the values just past a
    // 32-bit long; the next smaller float, 2147483520, still converts.
    if (value >= 2147483647.0f) {
        return 2147483647L;
    }
    if (value <= -2147483648.0f) {
        return -2147483647L - 1;
    }
    return static_cast<long>(value);
}

// Selects a new object and deletes the one it replaces unless that is the context's own; a
// new object that cannot be selected is deleted instead.
void replaceobject(vek::platform::ulongptr dc, gdi::handle made, gdi::handle initial) {
    // A failed creation leaves the old object selected, so drawing goes on with the previous pen
    // or brush.
    if (made == 0) {
        return;
    }
    // Selecting comes before deleting because the old object is still in use by the context until
    // the new one takes its place.
    gdi::handle const previous = gdi::selectobject(dc, made);
    if (previous == 0) {
        gdi::deleteobject(made);
    } else if (previous != initial) {
        gdi::deleteobject(previous);
    }
}

// Pictures whose buffer already is a bottom-up bitmap of the view.
bool drawnfrombuffer(vekutil::image const& p) {
    // A bitmap header can state only a width, a height and a bit count, with rows padded to four
    // bytes, so a view that starts inside its buffer or is narrower than it cannot be passed on
    // directly. The size is multiplied in 64 bits so that a huge picture cannot wrap round and
    // seem to fit.
    return (p.type == 2 || p.type == 18) && p.rowalign == 4 && p.width == p.bufwidth &&
           p.roworder != 2 && p.yoffset == 0 && p.xoffset == 0 && p.byteoffset == 0 &&
           static_cast<unsigned long long>(p.rowbytes) * p.height <= p.bufbytes;
}

// Turns the integer given out by createsave back into its record, or null for 0. Any other value
// must be a save that has not been freed, since it is dereferenced here.
saverecord* saveof(vek::platform::ulongptr save) {
    auto* s = reinterpret_cast<saverecord*>(save);
    return s != nullptr && s->dc != 0 && s->bitmap != 0 ? s : nullptr;
}

} // namespace

draw::draw(unsigned long window) : data(new record) {
    data->window = window;
    data->dc = vek::platform::getwindowsurfacedc(window);
    // Marks the context for release in the destructor; the other constructor leaves this false, so
    // the caller's context stays with the caller.
    data->ownscontext = true;
    init(0);
}

draw::draw(unsigned long window, vek::platform::ulongptr dc) : data(new record) {
    data->window = window;
    data->dc = dc;
    init(1);
}

void draw::init(long margin) {
    data->initialpen = gdi::getcurrentobject(data->dc, gdi::OBJ_PEN);
    data->initialbrush = gdi::getcurrentobject(data->dc, gdi::OBJ_BRUSH);
    data->initialmix = gdi::getrop2(data->dc);
    // Selecting returns the font it replaces, so this one call both records the old font and
    // installs the new one. Pen and brush are only queried, as they stay in place until setpen or
    // setfill.
    data->initialfont = gdi::selectobject(data->dc, gdi::getstockobject(gdi::ANSI_VAR_FONT));
    gdi::rect client;
    // If the window has no client rectangle, both sizes stay 0 and the margin is not added either.
    if (vek::platform::getwindowclientrect(data->window, client)) {
        data->width = client.right - client.left + margin;
        data->height = client.bottom - client.top + margin;
    }
}

draw::~draw() {
    vek::platform::ulongptr const dc = data->dc;
    // Selecting the initial pen hands back the current one. If that is a different handle, it came
    // from setpen and is deleted now that the context no longer uses it; the brush below is
    // treated the same way.
    gdi::handle const pen = gdi::selectobject(dc, data->initialpen);
    if (pen != 0 && pen != data->initialpen) {
        gdi::deleteobject(pen);
    }
    gdi::handle const brush = gdi::selectobject(dc, data->initialbrush);
    if (brush != 0 && brush != data->initialbrush) {
        gdi::deleteobject(brush);
    }
    // The font being replaced is a stock object, so unlike the pen and brush it is not deleted.
    gdi::selectobject(dc, data->initialfont);
    gdi::setrop2(dc, data->initialmix);
    // Release comes last, because the restoring calls above still need the context.
    if (data->ownscontext && dc != 0) {
        vek::platform::releasewindowsurfacedc(data->window, dc);
    }
    delete data;
}

vek::platform::ulongptr draw::gethandle() const {
    return data->dc;
}
long draw::getwidth() const {
    return data->width;
}
long draw::getheight() const {
    return data->height;
}

void draw::setpen(unsigned short style, unsigned short width, vek::color const& color,
                  unsigned short mode) {
    int const platformstyle = style == 1 ? gdi::PS_DASH : style == 2 ? gdi::PS_DOT : gdi::PS_SOLID;
    if (data->dc != 0) {
        replaceobject(data->dc, gdi::createpen(platformstyle, width, platformcolor(color)),
                      data->initialpen);
    }
    // The mix mode belongs to the context and not to the pen, so it also governs the fills drawn
    // until the next setpen.
    gdi::setrop2(data->dc, mode == 1 ? gdi::R2_XORPEN : gdi::R2_COPYPEN);
}

void draw::setfill(vek::color const& color, bool solid) {
    if (data->dc == 0) {
        return;
    }
    gdi::handle const brush = solid ? gdi::createsolidbrush(platformcolor(color))
                                    : gdi::getstockobject(gdi::HOLLOW_BRUSH);
    replaceobject(data->dc, brush, data->initialbrush);
}

void draw::rectangle(long left, long top, long right, long bottom) {
    gdi::rectangle(data->dc, left, top, right, bottom);
}

void draw::rectangle(vek::rectangle const& r) {
    // Truncation moves each edge separately: 6.9 to 11.99 becomes 6 to 11 and, with the right edge
    // outside, paints columns 6 to 10.
    rectangle(truncated(r.left), truncated(r.top), truncated(r.right), truncated(r.bottom));
}

void draw::frame(long left, long top, long right, long bottom, unsigned short type) {
    static constexpr unsigned edges[4] = {gdi::EDGE_SUNKEN, gdi::BDR_SUNKENINNER,
                                          gdi::BDR_RAISEDINNER, gdi::EDGE_RAISED};
    // Keeps the index inside the table; type is unsigned, so an upper bound is enough.
    if (type > 3) {
        return;
    }
    gdi::rect r{left, top, right, bottom};
    gdi::drawedge(data->dc, r, edges[type], gdi::BF_RECT);
}

void draw::frame(vek::rectangle const& r, unsigned short type) {
    frame(truncated(r.left), truncated(r.top), truncated(r.right), truncated(r.bottom), type);
}

void draw::moveto(long x, long y) {
    gdi::movetoex(data->dc, x, y, nullptr);
}

void draw::lineto(long x, long y) {
    gdi::lineto(data->dc, x, y);
}

// The array must hold 2 x count values: a count of 4 reads eight longs, and corner 1 is made of
// points[2] and points[3].
void draw::polygon(long* points, long count) {
    if (points == nullptr || count <= 0) {
        return;
    }
    std::vector<gdi::point> corners(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        corners[static_cast<std::size_t>(i)] = {points[2 * i], points[2 * i + 1]};
    }
    gdi::polygon(data->dc, corners.data(), count);
}

void draw::ellipse(long left, long top, long right, long bottom) {
    gdi::ellipse(data->dc, left, top, right, bottom);
}

void draw::ellipse(vek::rectangle const& r) {
    ellipse(truncated(r.left), truncated(r.top), truncated(r.right), truncated(r.bottom));
}

void draw::arc(long left, long top, long right, long bottom, long x1, long y1, long x2, long y2) {
    gdi::arc(data->dc, left, top, right, bottom, x1, y1, x2, y2);
}

void draw::arc(vek::rectangle const& r, vek::point2d const& start, vek::point2d const& end) {
    arc(truncated(r.left), truncated(r.top), truncated(r.right), truncated(r.bottom),
        truncated(start.x), truncated(start.y), truncated(end.x), truncated(end.y));
}

void draw::gettextextent(vekutil::text const& s, vek::point2d& size) {
    gdi::size extent;
    if (!gdi::gettextextentpoint(data->dc, s.cstring(), static_cast<long>(s.length()), extent)) {
        // Clears the extent on failure, so the caller's size is overwritten with zeros instead of
        // keeping its old content.
        extent = gdi::size{};
    }
    size.x = static_cast<float>(extent.cx);
    size.y = static_cast<float>(extent.cy);
}

void draw::settextcolor(vek::color const& color, bool transparent) {
    gdi::settextcolor(data->dc, platformcolor(color));
    gdi::setbkmode(data->dc, transparent ? gdi::TRANSPARENT : gdi::OPAQUE);
}

void draw::settextalign(unsigned short horizontal, unsigned short vertical) {
    unsigned const across = horizontal == 0   ? gdi::TA_LEFT
                            : horizontal == 2 ? gdi::TA_RIGHT
                                              : gdi::TA_CENTER;
    unsigned const down = vertical == 1   ? gdi::TA_BASELINE
                          : vertical == 2 ? gdi::TA_BOTTOM
                                          : gdi::TA_TOP;
    gdi::settextalign(data->dc, across | down);
}

void draw::drawtext(long x, long y, vekutil::text const& s) {
    gdi::textout(data->dc, x, y, s.cstring(), static_cast<long>(s.length()));
}

// Makes the off-screen bitmap but copies no pixels; saveimage has to run before restoreimage has
// anything meaningful to bring back.
vek::platform::ulongptr draw::createsave() {
    gdi::handle const dc = gdi::createcompatibledc(data->dc);
    if (dc == 0) {
        return 0;
    }
    // The bitmap is matched to the window's context, because a fresh memory context holds a
    // monochrome bitmap and would yield a monochrome copy.
    gdi::handle const bitmap = gdi::createcompatiblebitmap(data->dc, data->width, data->height);
    if (bitmap == 0) {
        gdi::deletedc(dc);
        return 0;
    }
    auto* save = new (std::nothrow) saverecord{dc, bitmap};
    // The non-throwing allocation lets both failures share one cleanup path, which would otherwise
    // be skipped by an exception. Deleting a null save is harmless.
    if (save == nullptr || gdi::selectobject(dc, bitmap) == 0) {
        delete save;
        gdi::deletedc(dc);
        gdi::deleteobject(bitmap);
        return 0;
    }
    return reinterpret_cast<vek::platform::ulongptr>(save);
}

void draw::saveimage(vek::platform::ulongptr save) {
    if (saverecord const* s = saveof(save)) {
        // The copied area is the size taken at construction; it does not follow a later resize of
        // the window.
        gdi::bitblt(s->dc, 0, 0, data->width, data->height, data->dc, 0, 0, gdi::SRCCOPY);
    }
}

void draw::restoreimage(vek::platform::ulongptr save) {
    if (saverecord const* s = saveof(save)) {
        gdi::bitblt(data->dc, 0, 0, data->width, data->height, s->dc, 0, 0, gdi::SRCCOPY);
    }
}

void draw::freesave(vek::platform::ulongptr save) {
    if (saverecord* s = saveof(save)) {
        // The context goes first: a bitmap selected into it cannot be deleted.
        gdi::deletedc(s->dc);
        gdi::deleteobject(s->bitmap);
        delete s;
    }
}

void draw::getsyscolor(unsigned short which, vek::color& color) {
    static constexpr int indexes[6] = {gdi::COLOR_BTNFACE,      gdi::COLOR_3DLIGHT,
                                       gdi::COLOR_BTNSHADOW,    gdi::COLOR_3DDKSHADOW,
                                       gdi::COLOR_BTNHIGHLIGHT, gdi::COLOR_BTNTEXT};
    gdi::colorref const c = gdi::getsyscolor(which < 6 ? indexes[which] : gdi::COLOR_WINDOW);
    color.red = static_cast<float>(gdi::getrvalue(c)) / 255.0f;
    color.green = static_cast<float>(gdi::getgvalue(c)) / 255.0f;
    color.blue = static_cast<float>(gdi::getbvalue(c)) / 255.0f;
}

void draw::blitimage(long x, long y, long width, long height, vekutil::image* picture) {
    if (picture == nullptr || picture->width == 0 || picture->height == 0) {
        return;
    }
    // Declared at this level because source may point to it until the final drawing call.
    vekutil::image converted;
    vekutil::image const* source = picture;
    if (!drawnfrombuffer(*picture)) {
        // These settings meet the layout that drawnfrombuffer asks for, so one header setup serves
        // both the original and the converted picture.
        converted.type = 2;
        converted.roworder = 1;
        converted.rowalign = 4;
        converted.width = converted.bufwidth = picture->width;
        converted.height = converted.bufheight = picture->height;
        if (!converted.createbuffer()) {
            return;
        }
        picture->copyconvert(converted);
        source = &converted;
    }
    // Each zero is replaced on its own: a width of 200 with height 0 stretches across only and
    // keeps the picture's height.
    if (width == 0) {
        width = static_cast<long>(source->width);
    }
    if (height == 0) {
        height = static_cast<long>(source->height);
    }
    gdi::bitmapinfoheader header;
    header.biSize = 40;
    header.biWidth = static_cast<std::int32_t>(source->width);
    // A positive height tells the platform that the first row in the buffer is the bottom one.
    header.biHeight = static_cast<std::int32_t>(source->height);
    header.biPlanes = 1;
    // Three bytes per pixel give 24 bits, four give 32.
    header.biBitCount = static_cast<std::uint16_t>(8 * source->pixelbytes);
    header.biCompression = gdi::BI_RGB;
    header.biSizeImage = source->bufbytes;
    // Has to be set before the stretch, since this mode is what averages source pixels when the
    // picture shrinks.
    gdi::setstretchbltmode(data->dc, gdi::HALFTONE);
    gdi::stretchdibits(data->dc, x, y, width, height, 0, 0, static_cast<long>(source->width),
                       static_cast<long>(source->height), source->buffer, header,
                       gdi::DIB_RGB_COLORS, gdi::SRCCOPY);
}

} // namespace vekgui
