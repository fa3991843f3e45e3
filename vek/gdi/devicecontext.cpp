// Device-context drawing: a software device context that paints into a picture through an origin
// and a clip.
#include "vek/gdi/devicecontext.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <unordered_set>
#include <vector>

#include "vek/gdi/coverage.h"
#include "vek/gdi/fontface.h"
#include "vek/gdi/raster.h"

namespace vek::platform {

namespace {

// Paints lines, shapes, text and copied pixels into a picture the context does not own, using the
// pen, brush and font that select has put in its slots. Callers pass logical coordinates;
// devicebox adds the origin and cuts to the clip and the picture, and pixel access relies on that
// cut. Shapes are gathered in coverage masks before paint mixes them into the picture; text goes
// through paintline and scaled copies through stretchpixels. The set here holds the living
// contexts: construction enters them, destruction removes them, and fromhandle checks handles
// against it.
std::unordered_set<devicecontext const*>& livecontexts() {
    static std::unordered_set<devicecontext const*> live;
    return live;
}

// The enumerator's value is the index into selected, so a new object kind also needs room in that
// array.
std::size_t slot(gdi::objectkind kind) {
    return static_cast<std::size_t>(kind);
}

bool isempty(gdi::rect const& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The result may reach outside the picture, so it suits working masks such as the one in ellipse,
// but not a mask that is handed to paint.
gdi::rect grow(gdi::rect const& r, long by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

gdi::rect intersect(gdi::rect const& a, gdi::rect const& b) {
    gdi::rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    // Boxes that miss each other would give crossed edges here. They are turned into the all-zero
    // rectangle, so loops over the result run zero times and isempty holds.
    if (r.right <= r.left || r.bottom <= r.top) {
        return gdi::rect{};
    }
    return r;
}

// A binary raster operation: bit (2 * pen + destination) of mode - 1 gives the result bit.
unsigned char mix(int mode, unsigned char pen, unsigned char destination) {
    // Modes run from 1 to 16, so table is a four-bit truth table. Mode 13 gives 12, binary 1100:
    // the two terms with p set are joined and the result is the pen. Mode 7 gives 6, binary 0110,
    // which is pen exclusive-or destination.
    unsigned const table = static_cast<unsigned>(mode - 1);
    unsigned const p = pen;
    unsigned const d = destination;
    unsigned result = 0;
    if (table & 1) {
        result |= ~p & ~d;
    }
    if (table & 2) {
        result |= ~p & d;
    }
    if (table & 4) {
        result |= p & ~d;
    }
    if (table & 8) {
        result |= p & d;
    }
    // The complements were taken on a full unsigned, so the bits above the low byte have to be
    // masked off.
    return static_cast<unsigned char>(result & 0xff);
}

// Rounds towards minus infinity, where the language's division rounds towards zero: -3 / 2 is -1
// with remainder -1, the signs differ, and the result becomes -2. The divisor must not be zero.
long floordiv(long a, long b) {
    long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// The colours of one ring of a 3-D edge: top and left, bottom and right.
struct edgering {
    int topleft;
    int bottomright;
};

// The source area under each destination pixel of one axis, in units of 1/destination of a
// source pixel: entries (source index, weight) whose weights add up to the source extent.
struct span {
    // The source index that weights[0] belongs to; weights[h] belongs to source index first + h.
    long first = 0;
    std::vector<long> weights;
};

// Computes spans for destination pixels first to first + count - 1 out of destination pixels in
// total. With source 3 and destination 2, pixel 0 covers 0 to 3 in half-pixel units and gets
// weights 2 and 1 on source pixels 0 and 1; pixel 1 covers 3 to 6 and gets 1 and 2 on pixels 1 and
// 2. Both add up to 3. It needs destination above zero and first not negative, since the division
// for s.first truncates.
std::vector<span> areaspans(long first, long count, long destination, long source) {
    std::vector<span> spans(static_cast<std::size_t>(count));
    for (long i = first; i < first + count; ++i) {
        long long const from = static_cast<long long>(i) * source;
        long long const to = from + source;
        span& s = spans[static_cast<std::size_t>(i - first)];
        s.first = static_cast<long>(from / destination);
        for (long k = s.first; static_cast<long long>(k) * destination < to; ++k) {
            long long const low =
                std::max<long long>(from, static_cast<long long>(k) * destination);
            long long const high =
                std::min<long long>(to, static_cast<long long>(k + 1) * destination);
            s.weights.push_back(static_cast<long>(high - low));
        }
    }
    return spans;
}

} // namespace

// The picture pointer is kept but not owned: the destructor leaves the picture alone, so it has to
// outlive the drawing done through this context. The clip is in device coordinates, unlike the
// rectangles passed to the drawing methods.
devicecontext::devicecontext(vekutil::image* picture, long x, long y, gdi::rect const& cliprect)
    : target(picture), originx(x), originy(y), clip(cliprect) {
    selectdefaults();
}

// The memory flag must be set before the bitmap is selected, because select turns bitmaps away
// from a context without it.
devicecontext::devicecontext() : memory(true) {
    selectdefaults();
    select(gdi::stockbitmap());
}

void devicecontext::selectdefaults() {
    livecontexts().insert(this);
    select(gdi::getstockobject(gdi::BLACK_PEN));
    select(gdi::getstockobject(gdi::WHITE_BRUSH));
    select(gdi::getstockobject(gdi::SYSTEM_FONT));
}

// Gives back the selection counts that select took. Handles that no longer resolve to an object
// are passed over.
devicecontext::~devicecontext() {
    for (gdi::handle h : selected) {
        if (gdi::object* o = gdi::findobject(h)) {
            --o->selections;
        }
    }
    livecontexts().erase(this);
}

// The handle is the context's address in disguise. It is only compared with the addresses in the
// live set before it is returned, so a value that matches no living context gives null without
// being dereferenced.
devicecontext* devicecontext::fromhandle(gdi::handle h) {
    auto* dc = reinterpret_cast<devicecontext*>(h);
    return livecontexts().contains(dc) ? dc : nullptr;
}

// Returns the handle that was in the slot before, so that a caller can put it back later. An
// unknown handle or a refused bitmap gives 0 and leaves the context as it was.
gdi::handle devicecontext::select(gdi::handle h) {
    gdi::object* o = gdi::findobject(h);
    if (o == nullptr) {
        return 0;
    }
    if (o->kind == gdi::objectkind::bitmap) {
        // A bitmap is painted through one memory context at a time.
        if (!memory || (o->selections > 0 && selected[slot(o->kind)] != h)) {
            return 0;
        }
        // Selecting a bitmap redirects the drawing: the target becomes its picture, the origin
        // goes back to zero and the clip opens to the whole picture. This also happens when the
        // same bitmap is selected again, so a clip narrowed earlier is lost.
        auto* bitmap = static_cast<gdi::bitmapobject*>(o);
        target = &bitmap->picture;
        originx = 0;
        originy = 0;
        clip = gdi::rect{0, 0, static_cast<long>(bitmap->picture.width),
                         static_cast<long>(bitmap->picture.height)};
    }
    gdi::handle const previous = selected[slot(o->kind)];
    // The old object's count drops before the new one's rises, so choosing the object already in
    // the slot leaves its count unchanged.
    if (gdi::object* old = gdi::findobject(previous)) {
        --old->selections;
    }
    ++o->selections;
    selected[slot(o->kind)] = h;
    return previous;
}

gdi::handle devicecontext::current(int type) const {
    switch (type) {
    case gdi::OBJ_PEN:
        return selected[slot(gdi::objectkind::pen)];
    case gdi::OBJ_BRUSH:
        return selected[slot(gdi::objectkind::brush)];
    case gdi::OBJ_FONT:
        return selected[slot(gdi::objectkind::font)];
    case gdi::OBJ_BITMAP:
        // A context that is not a memory context paints into a picture handed to it, so it has no
        // bitmap handle to report.
        return memory ? selected[slot(gdi::objectkind::bitmap)] : 0;
    default:
        return 0;
    }
}

gdi::penobject* devicecontext::pen() const {
    return gdi::findobject<gdi::penobject>(selected[slot(gdi::objectkind::pen)],
                                           gdi::objectkind::pen);
}

gdi::brushobject* devicecontext::brush() const {
    return gdi::findobject<gdi::brushobject>(selected[slot(gdi::objectkind::brush)],
                                             gdi::objectkind::brush);
}

// The face is looked up by cell height on each call, so a newly selected font takes effect at the
// next text call. Null means that the font handle did not resolve, or that no face was found.
fontface* devicecontext::face() const {
    auto* font = gdi::findobject<gdi::fontobject>(selected[slot(gdi::objectkind::font)],
                                                  gdi::objectkind::font);
    return font == nullptr ? nullptr : fontface::get(font->cellheight);
}

// Turns a logical box into the device pixels that may be touched. The margin widens it by the
// reach of a thick pen: with originx 10, left 5 and margin 2 the box starts at 13 before clipping.
// A missing target or buffer gives an empty box, which is how the drawing methods learn that there
// is nothing to paint on.
gdi::rect devicecontext::devicebox(long left, long top, long right, long bottom,
                                   long margin) const {
    if (target == nullptr || target->buffer == nullptr) {
        return gdi::rect{};
    }
    gdi::rect const picture{0, 0, static_cast<long>(target->width),
                            static_cast<long>(target->height)};
    gdi::rect const box{left + originx - margin, top + originy - margin, right + originx + margin,
                        bottom + originy + margin};
    return intersect(intersect(box, clip), picture);
}

// Takes device coordinates and does no bounds check of its own; a caller must first have cut them
// with devicebox or compared them with the picture's size.
unsigned char* devicecontext::pixel(long x, long y) const {
    return target->pixaddress(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

void devicecontext::putpixel(unsigned char* p, gdi::colorref color) const {
    short r = 0;
    short g = 0;
    short b = 0;
    short a = 0;
    // The picture reports at which byte of a pixel each channel lies, so the same code serves
    // different channel orders. A negative alpha index means there is no alpha byte.
    target->indexes(r, g, b, a);
    p[r] = static_cast<unsigned char>(gdi::getrvalue(color));
    p[g] = static_cast<unsigned char>(gdi::getgvalue(color));
    p[b] = static_cast<unsigned char>(gdi::getbvalue(color));
    if (a >= 0) {
        p[a] = 255;
    }
}

// Paints the mask pixels whose value equals which, so drawn pixels and pen gaps can get different
// colours in two passes over one mask. The mask's box has to lie inside the picture, which holds
// for masks built from devicebox.
void devicecontext::paint(coverage const& mask, gdi::colorref color, std::uint8_t which, int mode) {
    short r = 0;
    short g = 0;
    short b = 0;
    short a = 0;
    target->indexes(r, g, b, a);
    gdi::rect const& box = mask.box();
    for (long y = box.top; y < box.bottom; ++y) {
        for (long x = box.left; x < box.right; ++x) {
            if (mask.get(x, y) != which) {
                continue;
            }
            unsigned char* p = pixel(x, y);
            p[r] = mix(mode, static_cast<unsigned char>(gdi::getrvalue(color)), p[r]);
            p[g] = mix(mode, static_cast<unsigned char>(gdi::getgvalue(color)), p[g]);
            p[b] = mix(mode, static_cast<unsigned char>(gdi::getbvalue(color)), p[b]);
            if (a >= 0) {
                // Alpha is set to opaque and not mixed; an exclusive-or on it could make a painted
                // pixel transparent.
                p[a] = 255;
            }
        }
    }
}

void devicecontext::moveto(long x, long y) {
    cursor = {x, y};
    // A new starting point begins the dash pattern afresh. Unlike this method, lineto does not
    // reset the position.
    styleposition = 0;
}

// Adds the segments between device points to the mask and paints nothing. The caller must already
// have ruled out a missing pen, as p is used unchecked. Pens wider than 1 go to wideline, which is
// given no dash pattern.
void devicecontext::strokepath(coverage& stroke, gdi::point const* points, long count,
                               bool closed) {
    gdi::penobject const* p = pen();
    // A closed path has as many segments as points: with 4 points the last one runs from point 3
    // back to point 0 through the modulo below. An open path has one fewer.
    long const segments = closed ? count : count - 1;
    for (long i = 0; i < segments; ++i) {
        gdi::point const& from = points[i];
        gdi::point const& to = points[(i + 1) % count];
        if (p->width > 1) {
            raster::wideline(stroke, from.x, from.y, to.x, to.y, p->width);
        } else {
            raster::line(stroke, from.x, from.y, to.x, to.y, raster::dashesof(p->style),
                         styleposition);
        }
    }
}

void devicecontext::lineto(long x, long y) {
    gdi::penobject const* p = pen();
    gdi::point const from = cursor;
    // The cursor moves before the early returns, so a line that is clipped away or drawn with a
    // null pen still sets the start of the next one.
    cursor = {x, y};
    if (p == nullptr || p->style == gdi::PS_NULL) {
        return;
    }
    // The mask excludes its right and bottom edges, so 1 is added to keep the end pixel inside.
    // Without it a horizontal line would have a box of no height.
    coverage stroke(devicebox(std::min(from.x, x), std::min(from.y, y), std::max(from.x, x) + 1,
                              std::max(from.y, y) + 1, p->width));
    if (stroke.empty()) {
        return;
    }
    gdi::point const ends[2] = {{from.x + originx, from.y + originy}, {x + originx, y + originy}};
    strokepath(stroke, ends, 2, false);
    paint(stroke, p->color, coverage::drawn, rop2);
    if (bkmode == gdi::OPAQUE) {
        paint(stroke, bkcolor, coverage::gap, rop2);
    }
}

void devicecontext::fillandstroke(coverage& fill, coverage& stroke) {
    gdi::brushobject const* b = brush();
    // Pixels under the outline leave the fill before anything is painted. Otherwise an
    // exclusive-or raster operation would change them twice, once for the brush and once for the
    // pen.
    fill.subtract(stroke);
    if (b != nullptr && !b->hollow) {
        paint(fill, b->color, coverage::drawn, rop2);
    }
    gdi::penobject const* p = pen();
    if (p != nullptr && p->style != gdi::PS_NULL) {
        paint(stroke, p->color, coverage::drawn, rop2);
        if (bkmode == gdi::OPAQUE) {
            paint(stroke, bkcolor, coverage::gap, rop2);
        }
    }
}

// Right and bottom are excluded: rectangle(0, 0, 10, 5) draws its outline on columns 0 to 9 and
// rows 0 to 4. With a null pen the fill covers columns 0 to 8 and rows 0 to 3.
void devicecontext::rectangle(long left, long top, long right, long bottom) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    gdi::penobject const* p = pen();
    bool const outlined = p != nullptr && p->style != gdi::PS_NULL;
    // With an outline one pixel is enough in each direction. Without one the fill loses a column
    // and a row, so a side of 1 would leave nothing to paint.
    if (right - left < (outlined ? 1 : 2) || bottom - top < (outlined ? 1 : 2)) {
        return;
    }
    long const margin = outlined ? p->width : 0;
    coverage stroke(devicebox(left, top, right, bottom, margin));
    if (stroke.empty()) {
        return;
    }
    // Without an outline the fill keeps to the rectangle that the outline would surround.
    long const shrink = outlined ? 0 : 1;
    coverage fill(stroke.box());
    // The rows run over the unclipped rectangle, because setrow drops what falls outside the
    // mask's box.
    for (long y = top; y < bottom - shrink; ++y) {
        fill.setrow(y + originy, left + originx, right - shrink + originx, coverage::drawn);
    }
    if (outlined) {
        long const l = left + originx;
        long const t = top + originy;
        long const r = right - 1 + originx;
        long const b = bottom - 1 + originy;
        gdi::point const corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
        // Each rectangle begins its dash pattern at the first corner, whatever was drawn before.
        styleposition = 0;
        strokepath(stroke, corners, 4, true);
        if (l == r && t == b) {
            // The path of a one-pixel rectangle has no length.
            stroke.set(r, b, coverage::drawn);
        }
    }
    fillandstroke(fill, stroke);
}

// A plain fill that ignores the selected brush, pen and raster operation. The rectangle is in
// logical coordinates, and its right and bottom edges are excluded.
void devicecontext::fillrect(gdi::rect const& r, gdi::colorref color) {
    coverage fill(devicebox(r.left, r.top, r.right, r.bottom, 0));
    for (long y = r.top; y < r.bottom; ++y) {
        fill.setrow(y + originy, r.left + originx, r.right + originx, coverage::drawn);
    }
    if (!fill.empty()) {
        paint(fill, color, coverage::drawn, gdi::R2_COPYPEN);
    }
}

void devicecontext::drawedge(gdi::rect& r, unsigned edge, unsigned flags) {
    // Rings are listed from the outside in, none to two of them. If both the raised and the sunken
    // bit of a ring are set, raised wins.
    std::vector<edgering> rings;
    if (edge & gdi::BDR_RAISEDOUTER) {
        rings.push_back({gdi::COLOR_3DLIGHT, gdi::COLOR_3DDKSHADOW});
    } else if (edge & gdi::BDR_SUNKENOUTER) {
        rings.push_back({gdi::COLOR_BTNSHADOW, gdi::COLOR_BTNHIGHLIGHT});
    }
    if (edge & gdi::BDR_RAISEDINNER) {
        rings.push_back({gdi::COLOR_BTNHIGHLIGHT, gdi::COLOR_BTNSHADOW});
    } else if (edge & gdi::BDR_SUNKENINNER) {
        rings.push_back({gdi::COLOR_3DDKSHADOW, gdi::COLOR_3DLIGHT});
    }
    gdi::rect inner = r;
    for (edgering const& ring : rings) {
        // A rectangle too small for two rings stops here, before a ring is drawn with crossed
        // edges.
        if (inner.right <= inner.left || inner.bottom <= inner.top) {
            break;
        }
        gdi::colorref const lt = gdi::getsyscolor(ring.topleft);
        gdi::colorref const rb = gdi::getsyscolor(ring.bottomright);
        gdi::rect const o = inner;
        if (flags & gdi::BF_TOP) {
            fillrect({o.left, o.top, o.right, o.top + 1}, lt);
        }
        if (flags & gdi::BF_LEFT) {
            fillrect({o.left, o.top, o.left + 1, o.bottom}, lt);
        }
        // Bottom and right are drawn after top and left, so when all four sides are asked for, the
        // top-right and bottom-left corner pixels get the bottom-right colour.
        if (flags & gdi::BF_BOTTOM) {
            fillrect({o.left, o.bottom - 1, o.right, o.bottom}, rb);
        }
        if (flags & gdi::BF_RIGHT) {
            fillrect({o.right - 1, o.top, o.right, o.bottom}, rb);
        }
        // Only the sides that were drawn move inwards. With BF_TOP alone and two rings, the second
        // line lies directly under the first and keeps the full width.
        inner.left += (flags & gdi::BF_LEFT) ? 1 : 0;
        inner.top += (flags & gdi::BF_TOP) ? 1 : 0;
        inner.right -= (flags & gdi::BF_RIGHT) ? 1 : 0;
        inner.bottom -= (flags & gdi::BF_BOTTOM) ? 1 : 0;
    }
    if (flags & gdi::BF_MIDDLE) {
        fillrect(inner, gdi::getsyscolor(gdi::COLOR_BTNFACE));
    }
    // Hands the caller the space left inside the edge, through the same rectangle that was passed
    // in.
    if (flags & gdi::BF_ADJUST) {
        r = inner;
    }
}

void devicecontext::ellipse(long left, long top, long right, long bottom) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    gdi::penobject const* p = pen();
    bool const outlined = p != nullptr && p->style != gdi::PS_NULL;
    // As in rectangle, a shape without an outline is one pixel narrower and lower.
    long const shrink = outlined ? 0 : 1;
    coverage stroke(devicebox(left, top, right, bottom, outlined ? p->width : 0));
    if (stroke.empty()) {
        return;
    }
    gdi::rect const shape{left + originx, top + originy, right - shrink + originx,
                          bottom - shrink + originy};
    // The shape is made beyond the clip by more than the pen's reach, so that its outline is
    // not found at the clip's edges.
    coverage whole(intersect(grow(stroke.box(), p == nullptr ? 1 : p->width + 1), shape));
    raster::fillellipse(whole, shape);
    coverage fill(stroke.box());
    coverage outline(whole.box());
    gdi::rect const& made = whole.box();
    // Copies the shape into the clipped fill mask. The working mask may be larger, but set drops
    // the pixels outside the fill's box.
    for (long y = made.top; y < made.bottom; ++y) {
        for (long x = made.left; x < made.right; ++x) {
            if (whole.get(x, y) != 0) {
                fill.set(x, y, coverage::drawn);
            }
        }
    }
    if (outlined) {
        raster::boundary(whole, outline);
        for (long y = made.top; y < made.bottom; ++y) {
            for (long x = made.left; x < made.right; ++x) {
                if (outline.get(x, y) != 0) {
                    // A thick outline is made by stamping a dot of the pen's width on each
                    // boundary pixel. Overlapping dots do no harm, since the mask records a pixel
                    // once.
                    if (p->width > 1) {
                        raster::dot(stroke, x, y, p->width);
                    } else {
                        stroke.set(x, y, coverage::drawn);
                    }
                }
            }
        }
    }
    fillandstroke(fill, stroke);
}

// Draws the part of the ellipse's outline that runs counterclockwise from the direction of (x1,
// y1) to that of (x2, y2), both seen from the centre. The two points only give directions and need
// not lie on the ellipse. Nothing is filled.
void devicecontext::arc(long left, long top, long right, long bottom, long x1, long y1, long x2,
                        long y2) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    gdi::penobject const* p = pen();
    if (p == nullptr || p->style == gdi::PS_NULL) {
        return;
    }
    coverage stroke(devicebox(left, top, right, bottom, p->width));
    if (stroke.empty()) {
        return;
    }
    gdi::rect const shape{left + originx, top + originy, right + originx, bottom + originy};
    coverage whole(intersect(grow(stroke.box(), p->width + 1), shape));
    raster::fillellipse(whole, shape);
    coverage outline(whole.box());
    raster::boundary(whole, outline);
    gdi::rect const& made = whole.box();
    // Angles counterclockwise on the screen, with y growing downwards.
    double const cx = (left + right) / 2.0;
    double const cy = (top + bottom) / 2.0;
    double const tau = 2.0 * std::numbers::pi;
    auto angle = [&](double x, double y) {
        // The vertical difference is taken as cy - y because y grows downwards: a point straight
        // above the centre gives a quarter turn, not three quarters. Negative angles are lifted
        // into the range from 0 to a full turn.
        double const a = std::atan2(cy - y, x - cx);
        return a < 0.0 ? a + tau : a;
    };
    double const start = angle(static_cast<double>(x1), static_cast<double>(y1));
    double sweep = angle(static_cast<double>(x2), static_cast<double>(y2)) - start;
    // An end angle before the start wraps round: from 270 to 90 degrees the difference is -180, so
    // the sweep becomes 180. Equal directions give a full turn, and the whole ellipse is drawn.
    if (sweep <= 0.0) {
        sweep += tau;
    }
    for (long y = made.top; y < made.bottom; ++y) {
        for (long x = made.left; x < made.right; ++x) {
            if (outline.get(x, y) == 0) {
                continue;
            }
            // The pixel's centre is taken back to logical coordinates, where cx, cy and start were
            // computed. With start 270 and sweep 180 degrees, a pixel at 0 is 90 past the start
            // and is kept; one at 180 is 270 past it and is skipped.
            double off = angle(x - originx + 0.5, y - originy + 0.5) - start;
            if (off < 0.0) {
                off += tau;
            }
            if (off > sweep) {
                continue;
            }
            if (p->width > 1) {
                raster::dot(stroke, x, y, p->width);
            } else {
                stroke.set(x, y, coverage::drawn);
            }
        }
    }
    paint(stroke, p->color, coverage::drawn, rop2);
}

void devicecontext::polygon(gdi::point const* points, long count) {
    if (points == nullptr || count < 2) {
        return;
    }
    std::vector<gdi::point> device(static_cast<std::size_t>(count));
    long left = points[0].x;
    long top = points[0].y;
    long right = left;
    long bottom = top;
    for (long i = 0; i < count; ++i) {
        // The points are moved to device coordinates for the rasteriser, while the bounds stay
        // logical, because devicebox adds the origin itself.
        device[static_cast<std::size_t>(i)] = {points[i].x + originx, points[i].y + originy};
        left = std::min(left, points[i].x);
        top = std::min(top, points[i].y);
        right = std::max(right, points[i].x);
        bottom = std::max(bottom, points[i].y);
    }
    gdi::penobject const* p = pen();
    bool const outlined = p != nullptr && p->style != gdi::PS_NULL;
    coverage stroke(devicebox(left, top, right + 1, bottom + 1, outlined ? p->width : 0));
    if (stroke.empty()) {
        return;
    }
    coverage fill(stroke.box());
    raster::fillpolygon(fill, device.data(), count);
    if (outlined) {
        styleposition = 0;
        // The path is closed from the last point to the first, so the caller need not repeat the
        // first point.
        strokepath(stroke, device.data(), count, true);
    }
    fillandstroke(fill, stroke);
}

// Writes the colour directly, without the raster operation. The one-pixel devicebox serves as the
// test for the clip, the picture's bounds and a missing buffer.
void devicecontext::setpixel(long x, long y, gdi::colorref color) {
    if (isempty(devicebox(x, y, x + 1, y + 1, 0))) {
        return;
    }
    putpixel(pixel(x + originx, y + originy), color);
}

gdi::colorref devicecontext::getpixel(long x, long y) const {
    if (isempty(devicebox(x, y, x + 1, y + 1, 0))) {
        // A pixel outside the clip reads as invalid even if the picture has one there.
        return gdi::CLR_INVALID;
    }
    short r = 0;
    short g = 0;
    short b = 0;
    short a = 0;
    target->indexes(r, g, b, a);
    unsigned char const* p = pixel(x + originx, y + originy);
    return gdi::rgb(p[r], p[g], p[b]);
}

// Paints one line with its top-left corner at (x, y), without alignment or prefix handling. The
// face is used unchecked, so callers must have found it first. A value of -1 for underlined
// matches no character.
void devicecontext::paintline(long x, long y, char const* s, long n, long underlined) {
    fontface* f = face();
    long const width = f->textwidth(s, n);
    // The background goes down before the ink, over the full advance width and cell height, so
    // gaps between glyphs are covered too.
    if (bkmode == gdi::OPAQUE) {
        fillrect({x, y, x + width, y + f->height()}, bkcolor);
    }
    gdi::rect const box = devicebox(x, y, x + width, y + f->height(), 0);
    if (isempty(box)) {
        return;
    }
    coverage ink(box);
    // Glyph rows hang from the baseline: with ascent 12 and g.top 9, the glyph's first row lies 3
    // pixels below the top of the line. Ink that reaches out of the text box is dropped by the
    // mask.
    long const baseline = y + originy + f->ascent();
    long pen = x + originx;
    for (long i = 0; i < n; ++i) {
        fontface::glyph const& g = f->getglyph(static_cast<unsigned char>(s[i]));
        for (long row = 0; row < g.rows; ++row) {
            for (long col = 0; col < g.width; ++col) {
                if (g.ink[static_cast<std::size_t>(row * g.width + col)] != 0) {
                    ink.set(pen + g.left + col, baseline - g.top + row, coverage::drawn);
                }
            }
        }
        if (i == underlined) {
            ink.setrow(baseline + 1, pen, pen + g.advance, coverage::drawn);
        }
        pen += g.advance;
    }
    paint(ink, textcolor, coverage::drawn, gdi::R2_COPYPEN);
}

bool devicecontext::textout(long x, long y, char const* s, long n) {
    fontface* f = face();
    if (f == nullptr || s == nullptr || n < 0) {
        return false;
    }
    // In this mode the passed position is ignored and the cursor is used instead.
    if (textalign & gdi::TA_UPDATECP) {
        x = cursor.x;
        y = cursor.y;
    }
    long const width = f->textwidth(s, n);
    long left = x;
    // The horizontal alignments share bits, and TA_CENTER contains the bit of TA_RIGHT. Masking
    // with TA_CENTER and comparing the whole value keeps centred text from being taken for
    // right-aligned; TA_BASELINE and TA_BOTTOM are told apart in the same way.
    if ((textalign & gdi::TA_CENTER) == gdi::TA_CENTER) {
        left = x - width / 2;
    } else if ((textalign & gdi::TA_CENTER) == gdi::TA_RIGHT) {
        left = x - width;
    }
    long top = y;
    if ((textalign & gdi::TA_BASELINE) == gdi::TA_BASELINE) {
        top = y - f->ascent();
    } else if ((textalign & gdi::TA_BASELINE) == gdi::TA_BOTTOM) {
        top = y - f->height();
    }
    paintline(left, top, s, n, -1);
    if (textalign & gdi::TA_UPDATECP) {
        // The cursor moves to the far side of the text, so the next call continues there. Centred
        // text leaves it in place.
        if ((textalign & gdi::TA_CENTER) == gdi::TA_LEFT) {
            cursor.x = x + width;
        } else if ((textalign & gdi::TA_CENTER) == gdi::TA_RIGHT) {
            cursor.x = x - width;
        }
    }
    return true;
}

namespace {

// Splits text into its lines (one only with DT_SINGLELINE) and takes out the prefix characters:
// "&x" underlines x, "&&" is a plain "&" (unless DT_NOPREFIX).
std::vector<devicecontext::textline> splitlines(char const* s, long n, unsigned format) {
    // Starts with one line, so empty text still yields an empty line and counts as one line high.
    std::vector<devicecontext::textline> lines(1);
    bool const single = format & gdi::DT_SINGLELINE;
    for (long i = 0; i < n; ++i) {
        char const ch = s[i];
        if (!single && (ch == '\n' || ch == '\r')) {
            // A carriage return followed by a line feed is one break, not two.
            if (ch == '\r' && i + 1 < n && s[i + 1] == '\n') {
                ++i;
            }
            lines.emplace_back();
            continue;
        }
        // Skips the prefix character and lets the next one be added below, so "S&ave" becomes
        // "Save" with index 1 underlined. An "&" that ends the text has nothing to mark and stays
        // as it is.
        if (ch == '&' && !(format & gdi::DT_NOPREFIX) && i + 1 < n) {
            ++i;
            if (s[i] != '&') {
                lines.back().underlined = static_cast<long>(lines.back().chars.size());
            }
        }
        lines.back().chars += s[i];
    }
    return lines;
}

// The part [from, to) of a line, with its underline moved along.
devicecontext::textline partof(devicecontext::textline const& line, std::size_t from,
                               std::size_t to) {
    // An underline at index 7 becomes 2 in the part [5, 10); one that falls outside the part
    // becomes -1, meaning none.
    long const underlined =
        line.underlined >= static_cast<long>(from) && line.underlined < static_cast<long>(to)
            ? line.underlined - static_cast<long>(from)
            : -1;
    return {line.chars.substr(from, to - from), underlined};
}

// Breaks a line wider than room after the last space that leaves a part that fits; a word
// longer than the line is broken after the first space or, without one, kept whole. The
// spaces at a break are dropped. Each character is measured once: the widths of all prefixes
// are summed up front (advances are never negative, so they only grow).
void wrapline(devicecontext::textline const& line, long room, fontface& face,
              std::vector<devicecontext::textline>& out) {
    std::size_t const size = line.chars.size();
    std::vector<long> prefix(size + 1, 0);
    for (std::size_t i = 0; i < size; ++i) {
        prefix[i + 1] =
            prefix[i] + face.getglyph(static_cast<unsigned char>(line.chars[i])).advance;
    }
    std::size_t start = 0;
    // Prefix differences give the width of what remains, so no character is measured again.
    while (prefix[size] - prefix[start] > room) {
        // Candidates are the spaces at k in (start, size) whose part [start, k) fits.
        auto const first = prefix.begin() + static_cast<std::ptrdiff_t>(start + 1);
        auto const last = prefix.begin() + static_cast<std::ptrdiff_t>(size);
        // Finds the first k whose part is too wide, so fits - 1 is the last that fits. For "ab cd
        // ef" with advances of 10 and room 50, fits is 6; the last space at or before 5 is at 5,
        // and "ab cd" is cut off. A space at fits - 1 itself is allowed, because it is not part of
        // the line.
        std::size_t const fits = static_cast<std::size_t>(
            std::upper_bound(first, last, prefix[start] + room) - prefix.begin());
        std::size_t cut = line.chars.find_last_of(' ', fits - 1);
        // A space at or before start cannot be a cut, as the line would be empty and the loop
        // would not advance.
        if (cut == std::string::npos || cut <= start) {
            cut = line.chars.find(' ', start + 1);
        }
        if (cut == std::string::npos) {
            break;
        }
        out.push_back(partof(line, start, cut));
        start = line.chars.find_first_not_of(' ', cut);
        if (start == std::string::npos) {
            start = size;
        }
    }
    out.push_back(partof(line, start, size));
}

} // namespace

// Returns the height of the text. With DT_CALCRECT it changes r to fit and paints nothing;
// otherwise r is only read. A negative n means that the text ends at its null character.
long devicecontext::drawtext(char const* s, long n, gdi::rect& r, unsigned format) {
    fontface* f = face();
    if (f == nullptr || s == nullptr) {
        return 0;
    }
    if (n < 0) {
        n = static_cast<long>(std::char_traits<char>::length(s));
    }
    std::vector<textline> lines = splitlines(s, n, format);
    // Wrapping works on lines already split and stripped of prefixes, so "&" signs do not count
    // towards the width. DT_SINGLELINE overrides DT_WORDBREAK.
    if ((format & gdi::DT_WORDBREAK) && !(format & gdi::DT_SINGLELINE)) {
        std::vector<textline> wrapped;
        for (textline const& line : lines) {
            wrapline(line, r.right - r.left, *f, wrapped);
        }
        lines = std::move(wrapped);
    }
    long const total = f->height() * static_cast<long>(lines.size());
    if (format & gdi::DT_CALCRECT) {
        long widest = 0;
        for (textline const& l : lines) {
            widest =
                std::max(widest, f->textwidth(l.chars.data(), static_cast<long>(l.chars.size())));
        }
        // Text broken over several lines keeps the width it was wrapped to; other text sets the
        // width to that of its widest line.
        if (!(format & gdi::DT_WORDBREAK) || lines.size() == 1) {
            r.right = r.left + widest;
        }
        r.bottom = r.top + total;
        return total;
    }
    return paintlines(lines, r, format);
}

long devicecontext::paintlines(std::vector<textline> const& lines, gdi::rect const& r,
                               unsigned format) {
    fontface* f = face();
    long const lineheight = f->height();
    long const total = lineheight * static_cast<long>(lines.size());
    bool const single = format & gdi::DT_SINGLELINE;
    long top = r.top;
    if (single && (format & gdi::DT_VCENTER)) {
        // The space left over is negative when the text is taller than the box. Rounding down
        // keeps the direction steady: box 10 and text 13 give -3, and the text starts 2 above the
        // box.
        top = r.top + floordiv(r.bottom - r.top - total, 2);
    } else if (single && (format & gdi::DT_BOTTOM)) {
        top = r.bottom - total;
    }
    // The clip is narrowed for this call and put back after the last line, so later drawing is not
    // confined to r.
    gdi::rect const saved = clip;
    if (!(format & gdi::DT_NOCLIP)) {
        intersectclip(r);
    }
    long y = top;
    for (textline const& l : lines) {
        long const width = f->textwidth(l.chars.data(), static_cast<long>(l.chars.size()));
        long x = r.left;
        if (format & gdi::DT_CENTER) {
            x = r.left + floordiv(r.right - r.left - width, 2);
        } else if (format & gdi::DT_RIGHT) {
            x = r.right - width;
        }
        paintline(x, y, l.chars.data(), static_cast<long>(l.chars.size()), l.underlined);
        y += lineheight;
    }
    clip = saved;
    return top - r.top + total;
}

void devicecontext::bitblt(long x, long y, long width, long height, devicecontext const& source,
                           long sx, long sy) {
    gdi::rect const box = devicebox(x, y, x + width, y + height, 0);
    if (isempty(box) || source.target == nullptr || source.target->buffer == nullptr) {
        return;
    }
    // The shifts lead from a destination device pixel to its source device pixel. With x 10,
    // originx 0, sx 3 and source origin 5 the shift is -2, so destination column 10 reads source
    // column 8. Clipping the box does not disturb this mapping.
    long const shiftx = source.originx + sx - (x + originx);
    long const shifty = source.originy + sy - (y + originy);
    long const sw = static_cast<long>(source.target->width);
    long const sh = static_cast<long>(source.target->height);
    short r = 0;
    short g = 0;
    short b = 0;
    short a = 0;
    source.target->indexes(r, g, b, a);
    // Read everything first: source and destination may be the same picture.
    std::vector<long> colors;
    colors.reserve(static_cast<std::size_t>((box.right - box.left) * (box.bottom - box.top)));
    for (long dy = box.top; dy < box.bottom; ++dy) {
        for (long dx = box.left; dx < box.right; ++dx) {
            long const px = dx + shiftx;
            long const py = dy + shifty;
            if (px < 0 || py < 0 || px >= sw || py >= sh) {
                // A colour fills only the low 24 bits and is never negative, so -1 can stand for
                // "no source pixel here". The destination keeps its old colour there.
                colors.push_back(-1);
                continue;
            }
            unsigned char const* p = source.pixel(px, py);
            colors.push_back(static_cast<long>(gdi::rgb(p[r], p[g], p[b])));
        }
    }
    std::size_t i = 0;
    for (long dy = box.top; dy < box.bottom; ++dy) {
        for (long dx = box.left; dx < box.right; ++dx, ++i) {
            if (colors[i] >= 0) {
                putpixel(pixel(dx, dy), static_cast<gdi::colorref>(colors[i]));
            }
        }
    }
}

void devicecontext::stretchblt(long x, long y, long width, long height, devicecontext const& source,
                               long sx, long sy, long swidth, long sheight) {
    if (source.target == nullptr || source.target->buffer == nullptr) {
        return;
    }
    // The source is copied first, which lets both contexts share a picture. The copy is zeroed, so
    // parts of the source rectangle that lie outside its picture are scaled as black.
    std::vector<unsigned char> copy(static_cast<std::size_t>(swidth * sheight * 3), 0);
    short r = 0;
    short g = 0;
    short b = 0;
    short a = 0;
    source.target->indexes(r, g, b, a);
    long const pw = static_cast<long>(source.target->width);
    long const ph = static_cast<long>(source.target->height);
    for (long row = 0; row < sheight; ++row) {
        for (long col = 0; col < swidth; ++col) {
            long const px = source.originx + sx + col;
            long const py = source.originy + sy + row;
            if (px < 0 || py < 0 || px >= pw || py >= ph) {
                continue;
            }
            unsigned char const* p = source.pixel(px, py);
            unsigned char* q = &copy[static_cast<std::size_t>((row * swidth + col) * 3)];
            // The copy stores blue, green, red without row padding, the order in which
            // stretchpixels reads its input.
            q[0] = p[b];
            q[1] = p[g];
            q[2] = p[r];
        }
    }
    stretchpixels(x, y, width, height, copy.data(), 3, swidth * 3, swidth, sheight);
}

// Scales a pixel array of blue, green, red bytes into the destination rectangle. Rows are reached
// as top + row * rowbytes, so the array may have padded rows and pixels wider than three bytes.
void devicecontext::stretchpixels(long x, long y, long width, long height, unsigned char const* top,
                                  long pixelbytes, long rowbytes, long swidth, long sheight) {
    gdi::rect const box = devicebox(x, y, x + width, y + height, 0);
    if (isempty(box)) {
        return;
    }
    auto at = [&](long col, long row) { return top + row * rowbytes + col * pixelbytes; };
    // Offsets into the unclipped destination rectangle. Sampling from these keeps the scaling the
    // same however much of the picture is clipped away.
    long const x0 = box.left - (x + originx);
    long const y0 = box.top - (y + originy);
    long const cols = box.right - box.left;
    long const rows = box.bottom - box.top;
    if (stretchmode != gdi::HALFTONE) {
        for (long j = 0; j < rows; ++j) {
            // Samples the source under the centre of the destination pixel. From 2 rows to 4, rows
            // 0 to 3 give 2/8, 6/8, 10/8 and 14/8, thus 0, 0, 1 and 1. The result stays below
            // sheight, and the 64-bit factors keep the products from overflowing a 32-bit long.
            long const row = static_cast<long>(((2LL * (y0 + j) + 1) * sheight) / (2LL * height));
            for (long i = 0; i < cols; ++i) {
                long const col = static_cast<long>(((2LL * (x0 + i) + 1) * swidth) / (2LL * width));
                unsigned char const* p = at(col, row);
                putpixel(pixel(box.left + i, box.top + j), gdi::rgb(p[2], p[1], p[0]));
            }
        }
        return;
    }
    std::vector<span> const across = areaspans(x0, cols, width, swidth);
    std::vector<span> const down = areaspans(y0, rows, height, sheight);
    // The horizontal weights add up to swidth and the vertical ones to sheight, so the products of
    // both add up to this total, which is the divisor of the average.
    unsigned long long const total = static_cast<unsigned long long>(swidth) * sheight;
    for (long j = 0; j < rows; ++j) {
        span const& vs = down[static_cast<std::size_t>(j)];
        for (long i = 0; i < cols; ++i) {
            span const& hs = across[static_cast<std::size_t>(i)];
            unsigned long long sum[3] = {0, 0, 0};
            for (std::size_t v = 0; v < vs.weights.size(); ++v) {
                for (std::size_t h = 0; h < hs.weights.size(); ++h) {
                    unsigned long long const w =
                        static_cast<unsigned long long>(vs.weights[v]) * hs.weights[h];
                    unsigned char const* p =
                        at(hs.first + static_cast<long>(h), vs.first + static_cast<long>(v));
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += w * p[c];
                    }
                }
            }
            unsigned channel[3];
            for (int c = 0; c < 3; ++c) {
                // Half the divisor is added to round to nearest: two source pixels of 0 and 255
                // shrunk to one give (255 + 1) / 2 = 128.
                channel[c] = static_cast<unsigned>((sum[c] + total / 2) / total);
            }
            putpixel(pixel(box.left + i, box.top + j),
                     gdi::rgb(channel[2], channel[1], channel[0]));
        }
    }
}

// Takes logical coordinates and can only narrow the clip. To widen it again, the caller has to
// restore a saved one, as paintlines does.
void devicecontext::intersectclip(gdi::rect const& r) {
    clip =
        intersect(clip, {r.left + originx, r.top + originy, r.right + originx, r.bottom + originy});
}

// The stored clip is in device coordinates, so the origin is taken off to report it in the
// coordinates that drawing calls use.
gdi::rect devicecontext::clipbox() const {
    return {clip.left - originx, clip.top - originy, clip.right - originx, clip.bottom - originy};
}

} // namespace vek::platform
