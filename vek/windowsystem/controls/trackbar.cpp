// The trackbar control of the window system: range, position, ticks, line and page sizes, the
// requests it reports to its parent from the user's mouse and keys, and its classic look.
//
// Unlike a scroll bar the trackbar moves itself and then tells its parent: WM_HSCROLL, or
// WM_VSCROLL for TBS_VERT, with the TB_ request (the position in the high word for
// TB_THUMBTRACK and TB_THUMBPOSITION). Positions run from the left, or from the top of a
// vertical trackbar. Dragging the thumb gives TB_THUMBTRACK for each new position and
// TB_THUMBPOSITION at the release; a press beside the thumb pages towards the mouse
// (TB_PAGEUP before the thumb, TB_PAGEDOWN after it) and repeats after 400 ms and every 50 ms
// until the thumb reaches the mouse. Left and Up are TB_LINEUP, Right and Down TB_LINEDOWN,
// Page Up and Page Down page, Home is TB_TOP and End TB_BOTTOM. Every press and key ends with
// TB_ENDTRACK at its release. Defaults: range 0 to 100, line size 1, page size 20, a tick
// for every position with TBS_AUTOTICKS.
//
// Layout along the bar: the positions spread over the channel from 8 pixels after the start to
// 8 before the end; the thumb is 11 pixels long, centred on its position. Across: the thumb
// from 2 pixels in, as thick as the bar less 8 (at most 18), the channel 4 pixels thick at its
// middle, the ticks 3 pixels long 1 pixel beyond the thumb (below it, right of a vertical one).
#include "vek/windowsystem/controls/controlsupport.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>

namespace vek::platform {

namespace {

constexpr long inset = 8;
constexpr long thumbhalf = 5;

enum class action { none, drag, pageup, pagedown };

struct trackdata : controldata {
    long min = 0;
    long max = 100;
    long pos = 0;
    long linesize = 1;
    long pagesize = 20;
    long ticfrequency = 1;
    action pressed = action::none;
    long dragoffset = 0;
    long mouse = 0;
    bool keyheld = false;
};

trackdata* dataof(unsigned long window) {
    return controldataof<trackdata>(window);
}

bool isvertical(unsigned long window) {
    return (styleof(window) & TBS_VERT) != 0;
}

long lengthof(unsigned long window) {
    gdi::rect client = clientbox(window);
    return isvertical(window) ? client.bottom : client.right;
}

long acrossof(unsigned long window) {
    gdi::rect client = clientbox(window);
    return isvertical(window) ? client.right : client.bottom;
}

long thumbthickness(unsigned long window) {
    return std::clamp(acrossof(window) - 8, 4L, 18L);
}

// Where a position lies along the bar.
long coordinateof(unsigned long window, trackdata const& data, long pos) {
    long span = lengthof(window) - 2 * inset;
    return data.max > data.min ? inset + (pos - data.min) * span / (data.max - data.min) : inset;
}

long positionat(unsigned long window, trackdata const& data, long along) {
    long span = std::max(1L, lengthof(window) - 2 * inset);
    long offset = std::clamp(along - inset, 0L, span);
    return data.min + (offset * (data.max - data.min) + span / 2) / span;
}

long clamped(trackdata const& data, long pos) {
    return std::clamp(pos, data.min, std::max(data.min, data.max));
}

gdi::rect thumbrect(unsigned long window, trackdata const& data) {
    long c = coordinateof(window, data, data.pos);
    long thick = thumbthickness(window);
    return isvertical(window) ? gdi::rect{2, c - thumbhalf, 2 + thick, c + thumbhalf + 1}
                              : gdi::rect{c - thumbhalf, 2, c + thumbhalf + 1, 2 + thick};
}

gdi::rect channelrect(unsigned long window) {
    long middle = 2 + thumbthickness(window) / 2;
    long end = lengthof(window) - inset + thumbhalf;
    long start = inset - thumbhalf;
    return isvertical(window) ? gdi::rect{middle - 2, start, middle + 2, end}
                              : gdi::rect{start, middle - 2, end, middle + 2};
}

void refresh(unsigned long window) {
    invalidaterect(window, nullptr, true);
}

void report(unsigned long window, unsigned long request) {
    trackdata* data = dataof(window);
    bool thumb = request == TB_THUMBTRACK || request == TB_THUMBPOSITION;
    unsigned long pos = thumb && data != nullptr ? static_cast<unsigned long>(data->pos) : 0;
    notifyscroll(window, isvertical(window), request, pos);
}

// Moves to `pos` (kept within the range) and reports the request.
void move(unsigned long window, long pos, unsigned long request) {
    trackdata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    pos = clamped(*data, pos);
    if (pos != data->pos) {
        data->pos = pos;
        refresh(window);
    }
    report(window, request);
}

void page(unsigned long window) {
    trackdata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    long c = coordinateof(window, *data, data->pos);
    // Paging stops once the thumb has come to the mouse.
    if (data->pressed == action::pageup && data->mouse < c - thumbhalf) {
        move(window, std::max(data->pos - data->pagesize, positionat(window, *data, data->mouse)),
             TB_PAGEUP);
    } else if (data->pressed == action::pagedown && data->mouse > c + thumbhalf) {
        move(window, std::min(data->pos + data->pagesize, positionat(window, *data, data->mouse)),
             TB_PAGEDOWN);
    }
}

long alongof(unsigned long window, longptr lparam) {
    return isvertical(window) ? gety(lparam) : getx(lparam);
}

void press(unsigned long window, longptr lparam) {
    setfocus(window);
    trackdata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    long along = alongof(window, lparam);
    long c = coordinateof(window, *data, data->pos);
    data->mouse = along;
    setcapture(window);
    if (along >= c - thumbhalf && along <= c + thumbhalf) {
        data->pressed = action::drag;
        data->dragoffset = along - c;
        return;
    }
    data->pressed = along < c ? action::pageup : action::pagedown;
    settimer(window, repeattimer, repeatfirstdelay, nullptr);
    page(window);
}

void drag(unsigned long window, longptr lparam) {
    trackdata* data = dataof(window);
    if (data == nullptr || getcapture() != window) {
        return;
    }
    data->mouse = alongof(window, lparam);
    if (data->pressed != action::drag) {
        return;
    }
    long pos = positionat(window, *data, data->mouse - data->dragoffset);
    if (pos != data->pos) {
        move(window, pos, TB_THUMBTRACK);
    }
}

void release(unsigned long window) {
    trackdata* data = dataof(window);
    if (data == nullptr || data->pressed == action::none) {
        return;
    }
    action was = data->pressed;
    data->pressed = action::none;
    killtimer(window, repeattimer);
    if (getcapture() == window) {
        releasecapture();
    }
    if (was == action::drag) {
        report(window, TB_THUMBPOSITION);
    }
    report(window, TB_ENDTRACK);
}

void key(unsigned long window, unsigned long vk, bool down) {
    trackdata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    long pos = data->pos;
    unsigned long request = 0;
    switch (vk) {
    case VK_LEFT:
    case VK_UP:
        pos -= data->linesize;
        request = TB_LINEUP;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        pos += data->linesize;
        request = TB_LINEDOWN;
        break;
    case VK_PRIOR:
        pos -= data->pagesize;
        request = TB_PAGEUP;
        break;
    case VK_NEXT:
        pos += data->pagesize;
        request = TB_PAGEDOWN;
        break;
    case VK_HOME:
        pos = data->min;
        request = TB_TOP;
        break;
    case VK_END:
        pos = data->max;
        request = TB_BOTTOM;
        break;
    default:
        return;
    }
    if (down) {
        data->keyheld = true;
        move(window, pos, request);
    } else if (data->keyheld) {
        data->keyheld = false;
        report(window, TB_ENDTRACK);
    }
}

void painttick(unsigned long window, ulongptr dc, trackdata const& data, long pos) {
    long c = coordinateof(window, data, pos);
    long from = 2 + thumbthickness(window) + 1;
    gdi::rect tick = isvertical(window) ? gdi::rect{from, c, from + 3, c + 1}
                                        : gdi::rect{c, from, c + 1, from + 3};
    gdi::fillrect(dc, tick, gdi::COLOR_WINDOWTEXT + 1);
}

void paintbar(unsigned long window) {
    paintinfo paint;
    ulongptr dc = beginpaint(window, &paint);
    trackdata* data = dataof(window);
    if (dc != 0 && data != nullptr) {
        erasecontrol(window, WM_CTLCOLORSTATIC, dc);
        gdi::rect channel = channelrect(window);
        gdi::drawedge(dc, channel, gdi::EDGE_SUNKEN, gdi::BF_RECT | gdi::BF_ADJUST);
        gdi::fillrect(dc, channel, gdi::COLOR_WINDOW + 1);
        unsigned long style = styleof(window);
        if ((style & TBS_NOTICKS) == 0) {
            painttick(window, dc, *data, data->min);
            painttick(window, dc, *data, data->max);
            if ((style & TBS_AUTOTICKS) != 0 && data->ticfrequency > 0) {
                for (long p = data->min + data->ticfrequency; p < data->max;
                     p += data->ticfrequency) {
                    painttick(window, dc, *data, p);
                }
            }
        }
        gdi::rect thumb = thumbrect(window, *data);
        gdi::drawedge(dc, thumb, gdi::EDGE_RAISED, gdi::BF_RECT | gdi::BF_MIDDLE);
        if (getfocus() == window) {
            drawfocusrect(dc, clientbox(window));
        }
    }
    endpaint(window, &paint);
}

long ticcount(trackdata const& data) {
    if (data.max <= data.min) {
        return 2;
    }
    long inner = data.ticfrequency > 0 ? (data.max - data.min - 1) / data.ticfrequency : 0;
    return 2 + inner;
}

longptr barrequest(unsigned long window, trackdata& data, unsigned int message, ulongptr wparam,
                   longptr lparam) {
    auto const redraw = [window, wparam] {
        if (wparam != 0) {
            refresh(window);
        }
    };
    switch (message) {
    case TBM_GETPOS:
        return data.pos;
    case TBM_SETPOS:
        data.pos = clamped(data, lparam);
        redraw();
        return 0;
    case TBM_SETRANGE:
        data.min = static_cast<long>(loword(static_cast<unsigned long>(lparam)));
        data.max = static_cast<long>(hiword(static_cast<unsigned long>(lparam)));
        data.pos = clamped(data, data.pos);
        redraw();
        return 0;
    case TBM_SETRANGEMIN:
        data.min = lparam;
        data.pos = clamped(data, data.pos);
        redraw();
        return 0;
    case TBM_SETRANGEMAX:
        data.max = lparam;
        data.pos = clamped(data, data.pos);
        redraw();
        return 0;
    case TBM_GETRANGEMIN:
        return data.min;
    case TBM_GETRANGEMAX:
        return data.max;
    case TBM_SETTICFREQ:
        data.ticfrequency = static_cast<long>(wparam);
        refresh(window);
        return 0;
    case TBM_GETNUMTICS:
        return (styleof(window) & TBS_NOTICKS) != 0 ? 0 : ticcount(data);
    case TBM_CLEARTICS:
        return 0;
    case TBM_SETPAGESIZE: {
        long before = data.pagesize;
        data.pagesize = lparam;
        return before;
    }
    case TBM_GETPAGESIZE:
        return data.pagesize;
    case TBM_SETLINESIZE: {
        long before = data.linesize;
        data.linesize = lparam;
        return before;
    }
    case TBM_GETLINESIZE:
        return data.linesize;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT: {
        auto* r = reinterpret_cast<windowrect*>(lparam);
        if (r != nullptr) {
            gdi::rect g =
                message == TBM_GETTHUMBRECT ? thumbrect(window, data) : channelrect(window);
            *r = {g.left, g.top, g.right, g.bottom};
        }
        return 0;
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

struct trackbar {
    static constexpr auto data = dataof;
    static constexpr auto paint = paintbar;
    static constexpr auto press = vek::platform::press;
    static constexpr auto drag = vek::platform::drag;
    static constexpr auto release = vek::platform::release;
    static constexpr auto repeat = page;
    static constexpr auto key = vek::platform::key;
    static constexpr auto refresh = vek::platform::refresh;
    static constexpr auto request = barrequest;
    static constexpr unsigned int firstrequest = TBM_GETPOS;
    static constexpr unsigned int lastrequest = TBM_GETCHANNELRECT;
};

} // namespace

longptr trackbarproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    return controlproc<trackbar>(window, message, wparam, lparam);
}

} // namespace vek::platform
