// The progress bar control of the window system: range, position and step, and the classic
// look: a sunken well filled from the left (from the bottom with PBS_VERTICAL) in the
// highlight colour, in blocks two thirds as wide as the bar is high with gaps of 2 pixels, or
// smoothly with PBS_SMOOTH. Positions stay within the range; PBM_STEPIT past the maximum
// starts again from the minimum, as a bar showing repeated work does.
#include "vek/windowsystem/controls/controlsupport.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>

namespace vek::platform {

namespace {

struct progressdata : controldata {
    long min = 0;
    long max = 100;
    long pos = 0;
    long step = 10;
};

progressdata* dataof(unsigned long window) {
    return controldataof<progressdata>(window);
}

long clamped(progressdata const& data, long pos) {
    return std::clamp(pos, data.min, std::max(data.min, data.max));
}

// Sets the position and returns the one before.
long setpos(unsigned long window, progressdata& data, long pos) {
    long before = data.pos;
    data.pos = clamped(data, pos);
    if (data.pos != before) {
        invalidaterect(window, nullptr, true);
    }
    return before;
}

long setrange(unsigned long window, progressdata& data, long min, long max) {
    long before = static_cast<long>(
        makelong(static_cast<unsigned long>(data.min), static_cast<unsigned long>(data.max)));
    data.min = min;
    data.max = max;
    data.pos = clamped(data, data.pos);
    invalidaterect(window, nullptr, true);
    return before;
}

void paintbar(unsigned long window) {
    paintinfo paint;
    ulongptr dc = beginpaint(window, &paint);
    progressdata* data = dataof(window);
    if (dc != 0 && data != nullptr) {
        gdi::rect well = clientbox(window);
        gdi::fillrect(dc, well, gdi::COLOR_BTNFACE + 1);
        gdi::drawedge(dc, well, gdi::BDR_SUNKENOUTER, gdi::BF_RECT | gdi::BF_ADJUST);
        bool vertical = (styleof(window) & PBS_VERTICAL) != 0;
        long length = vertical ? well.bottom - well.top : well.right - well.left;
        long across = vertical ? well.right - well.left : well.bottom - well.top;
        long range = data->max - data->min;
        long filled = range > 0 ? (data->pos - data->min) * length / range : 0;
        gdi::intersectcliprect(dc, well.left, well.top, well.right, well.bottom);
        bool smooth = (styleof(window) & PBS_SMOOTH) != 0;
        long block = smooth ? filled : std::max(1L, across * 2 / 3);
        long gap = smooth ? 0 : 2;
        for (long at = 0; at < filled; at += block + gap) {
            gdi::rect part =
                vertical
                    ? gdi::rect{well.left, well.bottom - at - block, well.right, well.bottom - at}
                    : gdi::rect{well.left + at, well.top, well.left + at + block, well.bottom};
            gdi::fillrect(dc, part, gdi::COLOR_HIGHLIGHT + 1);
        }
    }
    endpaint(window, &paint);
}

} // namespace

longptr progressproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    progressdata* data = dataof(window);
    if (data == nullptr) {
        return defwindowproc(window, message, wparam, lparam);
    }
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paintbar(window);
        return 0;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case PBM_SETRANGE:
        return setrange(window, *data,
                        static_cast<long>(loword(static_cast<unsigned long>(lparam))),
                        static_cast<long>(hiword(static_cast<unsigned long>(lparam))));
    case PBM_SETRANGE32:
        return setrange(window, *data, static_cast<long>(wparam), lparam);
    case PBM_GETRANGE:
        return wparam != 0 ? data->min : data->max;
    case PBM_SETPOS:
        return setpos(window, *data, static_cast<long>(wparam));
    case PBM_GETPOS:
        return data->pos;
    case PBM_DELTAPOS:
        return setpos(window, *data, data->pos + static_cast<long>(wparam));
    case PBM_SETSTEP: {
        long before = data->step;
        data->step = static_cast<long>(wparam);
        return before;
    }
    case PBM_STEPIT: {
        long next = data->pos + data->step;
        if (next > data->max) {
            next = data->min + (next - data->max);
        }
        return setpos(window, *data, next);
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

} // namespace vek::platform
