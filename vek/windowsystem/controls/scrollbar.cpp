// The scroll bar control of the window system: range, page and position, the requests the
// user's mouse and keys make of its parent, and the bar painted in the classic look.
//
// The bar never moves by itself: it sends WM_HSCROLL (WM_VSCROLL for SBS_VERT) with the SB_
// request and leaves the position to its parent (SBM_SETPOS, SBM_SETSCROLLINFO), except that
// the thumb follows the mouse while it is dragged (SB_THUMBTRACK with the position under it,
// SB_THUMBPOSITION at the release). A press on an arrow or on the track beside the thumb
// repeats its request after 400 ms and then every 50 ms while held (the track's only until
// the thumb reaches the mouse); every press, and every key, ends with SB_ENDSCROLL at its
// release. The arrows are squares as wide as the bar (less when the bar is short); the thumb
// is as long as the page's share of the track, at least 8 pixels. With nothing to scroll
// (the largest position not above the smallest) the bar is disabled: grey arrows, no thumb,
// no requests.
#include "vek/windowsystem/controls/controlsupport.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>

namespace vek::platform {

namespace {

constexpr long smallestthumb = 8;

enum class part { none, lowarrow, lowtrack, thumb, hightrack, higharrow };

// `pos` is the parent's to set and is kept within min and largestpos; `trackpos` holds the
// position of a dragged thumb beside it. `pressed`, `dragoffset` and `mouse` belong to a press
// until its release, `keyheld` to a key between its down and its up.
struct scrolldata : controldata {
    int min = 0;
    int max = 100;
    unsigned int page = 0;
    int pos = 0;
    int trackpos = 0;
    bool arrowsoff = false;
    part pressed = part::none;
    long dragoffset = 0;
    long mouse = 0; // where the mouse is along the bar while a part is pressed
    bool keyheld = false;
};

scrolldata* dataof(unsigned long window) {
    return controldataof<scrolldata>(window);
}

bool isvertical(unsigned long window) {
    return (styleof(window) & SBS_VERT) != 0;
}

// The last page ends at max, so a range up to 100 with a page of 10 stops at 91. The result can
// fall below min when the page is larger than the range.
int largestpos(scrolldata const& data) {
    return data.page > 0 ? data.max - static_cast<int>(data.page) + 1 : data.max;
}

bool canscroll(scrolldata const& data) {
    return !data.arrowsoff && largestpos(data) > data.min;
}

struct layout {
    long length = 0; // along the bar
    long across = 0;
    long arrow = 0;
    long thumbstart = 0;
    long thumblength = 0;
};

// `pos` comes apart from `data` so that paintbar can place the thumb at trackpos. A bar 200 long
// and 16 across with range 0 to 99, page 25 and pos 25 gets arrows of 16, a track of 168 and a
// thumb of 168 * 25 / 100 = 42. That leaves 126 pixels of room for 75 steps, so the thumb starts
// at 16 + 25 * 126 / 75 = 58.
layout layoutof(unsigned long window, scrolldata const& data, int pos) {
    gdi::rect client = clientbox(window);
    layout l;
    bool vertical = isvertical(window);
    l.length = vertical ? client.bottom : client.right;
    l.across = vertical ? client.right : client.bottom;
    l.arrow = std::min(l.across, l.length / 2);
    long track = l.length - 2 * l.arrow;
    long positions = static_cast<long>(data.max) - data.min + 1;
    l.thumblength = data.page > 0 && positions > 0
                        ? std::max(smallestthumb, track * static_cast<long>(data.page) / positions)
                        : l.across;
    // On a short track this cuts the minimum length, and the square thumb of a bar without a page.
    // It also keeps the room in drag from going below 0, which would put the bounds of its clamp
    // out of order.
    l.thumblength = std::min(l.thumblength, track);
    long span = static_cast<long>(largestpos(data)) - data.min;
    long room = track - l.thumblength;
    l.thumbstart = l.arrow + (span > 0 ? (static_cast<long>(pos) - data.min) * room / span : 0);
    return l;
}

// The ends are tested first, so a mouse off the bar counts as on the low arrow before its start
// and on the high arrow past its end. The thumb is taken at pos, not at trackpos.
part partat(unsigned long window, scrolldata const& data, long along) {
    layout l = layoutof(window, data, data.pos);
    if (along < l.arrow) {
        return part::lowarrow;
    }
    if (along >= l.length - l.arrow) {
        return part::higharrow;
    }
    if (along < l.thumbstart) {
        return part::lowtrack;
    }
    return along < l.thumbstart + l.thumblength ? part::thumb : part::hightrack;
}

long alongof(unsigned long window, longptr lparam) {
    return isvertical(window) ? gety(lparam) : getx(lparam);
}

// The position has 16 bits in the message: 70000 goes out as 4464. During a drag the parent can
// read the whole value as trackpos through SBM_GETSCROLLINFO.
void request(unsigned long window, unsigned long code, int position = 0) {
    notifyscroll(window, isvertical(window), code, static_cast<unsigned long>(position) & 0xFFFF);
}

// std::clamp needs its bounds in order, and largestpos can lie under min; the answer is then min.
int clamped(scrolldata const& data, long pos) {
    return static_cast<int>(std::clamp<long>(pos, data.min, std::max(data.min, largestpos(data))));
}

void refresh(unsigned long window) {
    invalidaterect(window, nullptr, true);
}

// The request of a pressed part, made again while it is held.
void repeatpress(unsigned long window) {
    scrolldata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    switch (data->pressed) {
    case part::lowarrow:
        request(window, SB_LINEUP);
        break;
    case part::higharrow:
        request(window, SB_LINEDOWN);
        break;
    case part::lowtrack:
    case part::hightrack:
        // Paging stops once the thumb has come to the mouse.
        if (partat(window, *data, data->mouse) == data->pressed) {
            // A thumb that has jumped past the mouse leaves the opposite track under it, which is
            // not the pressed part either, so paging does not turn back.
            request(window, data->pressed == part::lowtrack ? SB_PAGEUP : SB_PAGEDOWN);
        }
        break;
    default:
        break;
    }
}

void press(unsigned long window, longptr lparam) {
    scrolldata* data = dataof(window);
    if (data == nullptr || !canscroll(*data)) {
        return;
    }
    if ((styleof(window) & WS_TABSTOP) != 0) {
        setfocus(window);
    }
    long along = alongof(window, lparam);
    // The focus change sends messages whose handlers may do away with the window, so the data is
    // looked up again.
    data = dataof(window);
    if (data == nullptr) {
        return;
    }
    data->pressed = partat(window, *data, along);
    data->mouse = along;
    setcapture(window);
    if (data->pressed == part::thumb) {
        // Keeps the thumb from jumping to the mouse: with its start at 58 and a press at 70 the
        // offset is 12, and a mouse at 80 then puts the start at 68. With trackpos set to pos,
        // drag sends nothing until another position is reached.
        data->dragoffset = along - layoutof(window, *data, data->pos).thumbstart;
        data->trackpos = data->pos;
        return;
    }
    refresh(window);
    // The timer is set before the first request, because the request lets the parent act, and
    // after that nothing here may rely on the window or its data.
    settimer(window, repeattimer, repeatfirstdelay, nullptr);
    repeatpress(window);
}

void drag(unsigned long window, longptr lparam) {
    scrolldata* data = dataof(window);
    if (data == nullptr || getcapture() != window) {
        return;
    }
    data->mouse = alongof(window, lparam);
    if (data->pressed != part::thumb) {
        return;
    }
    layout l = layoutof(window, *data, data->pos);
    long room = l.length - 2 * l.arrow - l.thumblength;
    long start = std::clamp(data->mouse - data->dragoffset, l.arrow, l.arrow + room);
    long span = static_cast<long>(largestpos(*data)) - data->min;
    // The reverse of the placement in layoutof, with room / 2 added to round to the nearest
    // position. With 126 pixels of room for 75 steps, 43 pixels past the arrow give (43 * 75 + 63)
    // / 126 = 26, where plain division gives 25. A thumb without room cannot move and stands for
    // min.
    int pos = room > 0 ? clamped(*data, data->min + ((start - l.arrow) * span + room / 2) / room)
                       : data->min;
    if (pos != data->trackpos) {
        // Stored before the request, so that a parent asking SBM_GETSCROLLINFO in answer to it
        // gets the new position.
        data->trackpos = pos;
        refresh(window);
        request(window, SB_THUMBTRACK, pos);
    }
}

void release(unsigned long window) {
    scrolldata* data = dataof(window);
    if (data == nullptr || data->pressed == part::none) {
        return;
    }
    part was = data->pressed;
    // Cleared before releasecapture and the requests, so that a release reached again from within
    // them returns at the top and SB_ENDSCROLL goes out once.
    data->pressed = part::none;
    killtimer(window, repeattimer);
    if (getcapture() == window) {
        releasecapture();
    }
    refresh(window);
    // With no part pressed the thumb is painted at pos again, so it goes back unless the parent
    // sets the position given here.
    if (was == part::thumb) {
        if (scrolldata* now = dataof(window)) {
            request(window, SB_THUMBPOSITION, now->trackpos);
        }
    }
    request(window, SB_ENDSCROLL);
}

void key(unsigned long window, unsigned long vk, bool down) {
    scrolldata* data = dataof(window);
    if (data == nullptr || !canscroll(*data)) {
        return;
    }
    unsigned long code = 0;
    switch (vk) {
    case VK_UP:
    case VK_LEFT:
        code = SB_LINEUP;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        code = SB_LINEDOWN;
        break;
    case VK_PRIOR:
        code = SB_PAGEUP;
        break;
    case VK_NEXT:
        code = SB_PAGEDOWN;
        break;
    case VK_HOME:
        code = SB_TOP;
        break;
    case VK_END:
        code = SB_BOTTOM;
        break;
    default:
        return;
    }
    // A held key repeats its down message and with it the request. An up without a down seen here,
    // as from a key pressed in another window, sends no SB_ENDSCROLL.
    if (down) {
        data->keyheld = true;
        request(window, code);
    } else if (data->keyheld) {
        data->keyheld = false;
        request(window, SB_ENDSCROLL);
    }
}

// The classic track: a checkerboard of the highlight and the face.
void painttrack(ulongptr dc, gdi::rect const& r) {
    gdi::fillrect(dc, r, gdi::COLOR_BTNFACE + 1);
    gdi::colorref light = gdi::getsyscolor(gdi::COLOR_BTNHIGHLIGHT);
    for (long y = r.top; y < r.bottom; ++y) {
        // Light pixels fall where x + y is even, whatever the corner of `r`: at y 3 a left of 16
        // starts at 17, and a left of 17 starts there too. The pattern therefore does not shift
        // with the rectangle.
        for (long x = r.left + ((r.left + y) & 1); x < r.right; x += 2) {
            gdi::setpixel(dc, x, y, light);
        }
    }
}

void paintbar(unsigned long window) {
    paintinfo paint;
    ulongptr dc = beginpaint(window, &paint);
    scrolldata* data = dataof(window);
    if (dc != 0 && data != nullptr) {
        bool vertical = isvertical(window);
        bool enabled = canscroll(*data) && iswindowenabled(window);
        // A dragged thumb shows trackpos, since pos waits for the parent.
        int shown = data->pressed == part::thumb ? data->trackpos : data->pos;
        layout l = layoutof(window, *data, shown);
        auto box = [vertical, &l](long from, long to) {
            return vertical ? gdi::rect{0, from, l.across, to} : gdi::rect{from, 0, to, l.across};
        };
        painttrack(dc, box(l.arrow, l.length - l.arrow));
        drawarrowbutton(dc, box(0, l.arrow), vertical ? arrow::up : arrow::left, enabled,
                        data->pressed == part::lowarrow);
        drawarrowbutton(dc, box(l.length - l.arrow, l.length),
                        vertical ? arrow::down : arrow::right, enabled,
                        data->pressed == part::higharrow);
        if (enabled) {
            gdi::rect thumb = box(l.thumbstart, l.thumbstart + l.thumblength);
            gdi::drawedge(dc, thumb, gdi::EDGE_RAISED, gdi::BF_RECT | gdi::BF_MIDDLE);
        }
        if (getfocus() == window && enabled) {
            gdi::rect thumb = box(l.thumbstart, l.thumbstart + l.thumblength);
            drawfocusrect(dc, {thumb.left + 2, thumb.top + 2, thumb.right - 2, thumb.bottom - 2});
        }
    }
    endpaint(window, &paint);
}

// Range, page and position go in this order because the later ones are bounded by those before:
// with range 0 to 99 a page of 500 is cut to 100, and a page of 25 brings position 90 down to 75.
void setinfo(scrolldata& data, scrollinfo const& info) {
    if ((info.mask & SIF_RANGE) != 0) {
        data.min = info.min;
        data.max = std::max(info.min, info.max);
    }
    if ((info.mask & SIF_PAGE) != 0) {
        long positions = static_cast<long>(data.max) - data.min + 1;
        data.page = static_cast<unsigned int>(std::min<long>(info.page, positions));
    }
    if ((info.mask & SIF_POS) != 0) {
        data.pos = info.pos;
    }
    // Done without SIF_POS too, as a new range or page can leave the old position outside.
    data.pos = clamped(data, data.pos);
    // Arrows switched off by SBM_ENABLE_ARROWS come back here, and canscroll goes by the range
    // again.
    data.arrowsoff = false;
}

void getinfo(scrolldata const& data, scrollinfo& info) {
    if ((info.mask & SIF_RANGE) != 0) {
        info.min = data.min;
        info.max = data.max;
    }
    if ((info.mask & SIF_PAGE) != 0) {
        info.page = data.page;
    }
    if ((info.mask & SIF_POS) != 0) {
        info.pos = data.pos;
    }
    if ((info.mask & SIF_TRACKPOS) != 0) {
        info.trackpos = data.pressed == part::thumb ? data.trackpos : data.pos;
    }
}

longptr barrequest(unsigned long window, scrolldata& data, unsigned int message, ulongptr wparam,
                   longptr lparam) {
    int before = data.pos;
    switch (message) {
    case SBM_SETPOS:
        data.pos = clamped(data, static_cast<int>(wparam));
        if (lparam != 0 || data.pos != before) {
            refresh(window);
        }
        return before;
    case SBM_GETPOS:
        return data.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
        data.min = static_cast<int>(wparam);
        data.max = std::max(data.min, static_cast<int>(lparam));
        data.pos = clamped(data, data.pos);
        refresh(window);
        return before;
    case SBM_GETRANGE:
        if (wparam != 0) {
            *reinterpret_cast<int*>(wparam) = data.min;
        }
        if (lparam != 0) {
            *reinterpret_cast<int*>(lparam) = data.max;
        }
        return 0;
    case SBM_ENABLE_ARROWS:
        // Both ends must be switched off; the flag for one end alone leaves the bar working.
        data.arrowsoff = (wparam & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH;
        refresh(window);
        return 1;
    case SBM_SETSCROLLINFO: {
        auto const* info = reinterpret_cast<scrollinfo const*>(lparam);
        if (info != nullptr) {
            setinfo(data, *info);
            refresh(window);
        }
        return data.pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<scrollinfo*>(lparam);
        if (info == nullptr) {
            return 0;
        }
        getinfo(data, *info);
        return 1;
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

// Hands controlproc the functions of the scroll bar and its span of messages under fixed names.
// Functions named like their member need vek::platform:: in front, as the bare name would mean the
// member being declared.
struct scrollbar {
    static constexpr auto data = dataof;
    static constexpr auto paint = paintbar;
    static constexpr auto press = vek::platform::press;
    static constexpr auto drag = vek::platform::drag;
    static constexpr auto release = vek::platform::release;
    static constexpr auto repeat = repeatpress;
    static constexpr auto key = vek::platform::key;
    static constexpr auto refresh = vek::platform::refresh;
    static constexpr auto request = barrequest;
    static constexpr unsigned int firstrequest = SBM_SETPOS;
    static constexpr unsigned int lastrequest = SBM_GETSCROLLINFO;
};

} // namespace

longptr scrollbarproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    return controlproc<scrollbar>(window, message, wparam, lparam);
}

} // namespace vek::platform
