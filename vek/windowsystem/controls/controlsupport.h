// Inside the window system: what the standard controls share: their state records, their
// font and line height, the classic drawing of their parts and the messages to their parent.
#pragma once

#include "vek/gdi/gdiapi.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"
#include "vek/windowsystem/windowsystem.h"

#include <functional>
#include <memory>

namespace vek::platform {

class itemlist;

// The control's state record of type `data`, made on first use; null for an unknown window or
// a window whose record is of another type.
template <typename data> data* controldataof(unsigned long window) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return nullptr;
    }
    if (record->control == nullptr) {
        record->control = std::make_unique<data>();
    }
    return dynamic_cast<data*>(record->control.get());
}

unsigned long styleof(unsigned long window);
gdi::rect clientbox(unsigned long window);
bool inbox(gdi::rect const& r, long x, long y);

// Controls draw their text in the stock GUI font; a line of it is lineheight() pixels high.
void selectcontrolfont(ulongptr dc);
long lineheight();
long textwidth(char const* s, long n);

// The text colour the context holds.
gdi::colorref textcolourof(ulongptr dc);

// The dotted rectangle of the keyboard focus, one pixel inside r.
void drawfocusrect(ulongptr dc, gdi::rect const& r);
// A frame one pixel wide in a system colour (COLOR_*).
void drawframe(ulongptr dc, gdi::rect const& r, int colour);
enum class arrow { left, right, up, down };
// A solid triangle pointing `direction`, centred in r, black or in grey text when disabled.
void drawarrow(ulongptr dc, gdi::rect const& r, arrow direction, bool enabled);
// A raised button face with the arrow, pressed flat when `pushed`.
void drawarrowbutton(ulongptr dc, gdi::rect r, arrow direction, bool enabled, bool pushed);
// The pixels of a bitmap (or icon) handle with its top-left corner at (x, y); pixels whose
// alpha is below half are left alone, so icons keep their background.
void drawimage(ulongptr dc, ulongptr image, long x, long y);
// The size of a bitmap handle's picture; false for a handle that is not a live bitmap.
bool imagesize(ulongptr image, long& width, long& height);

// The items from `top` down in rows of lineheight() in `area`: text in `ink`, selected items in
// the highlight colours, the focus rectangle around item `focus` (-1: none).
void drawitems(ulongptr dc, itemlist const& list, long top, gdi::rect const& area,
               gdi::colorref ink, long focus, std::function<bool(long)> const& selected);

// Sends WM_HSCROLL (horizontal) or WM_VSCROLL with the request and position to the parent.
void notifyscroll(unsigned long control, bool vertical, unsigned long request,
                  unsigned long position);
// Sends WM_NOTIFY with the code to the parent and returns its answer.
longptr notifycode(unsigned long control, int code);

// The timer of controls that repeat an action while a mouse button is held on them: the first
// repeat comes after repeatfirstdelay, the next ones every repeatdelay milliseconds.
constexpr unsigned long repeattimer = 1;
constexpr unsigned long repeatfirstdelay = 400;
constexpr unsigned long repeatdelay = 50;

// The window procedure that the scroll bar, trackbar and tab control share. Control names
// static functions (or function pointers):
//   data(window)          the control's record, made on the first call (at WM_CREATE)
//   paint(window), press(window, lparam), refresh(window) (focus, enabling, size)
//   key(window, vk, down) a key pressed or released
//   request(window, record, message, wparam, lparam) the messages firstrequest..lastrequest
// and, for a control that follows the mouse while its button is held (with the capture),
//   drag(window, lparam), release(window), repeat(window) (the repeat timer, restarted at
//   repeatdelay)
// Every other message goes to defwindowproc.
template <class Control>
longptr controlproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    constexpr bool follows = requires {
        Control::drag;
    };
    switch (message) {
    case WM_CREATE:
        Control::data(window);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Control::paint(window);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        Control::press(window, lparam);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        Control::key(window, wparam, message == WM_KEYDOWN);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
        Control::refresh(window);
        return 0;
    default:
        break;
    }
    if constexpr (follows) {
        switch (message) {
        case WM_MOUSEMOVE:
            Control::drag(window, lparam);
            return 0;
        case WM_LBUTTONUP:
        case WM_CANCELMODE:
            Control::release(window);
            return 0;
        case WM_CAPTURECHANGED:
            if (static_cast<unsigned long>(lparam) != window) {
                Control::release(window);
            }
            return 0;
        case WM_TIMER:
            if (wparam == repeattimer) {
                settimer(window, repeattimer, repeatdelay, nullptr);
                Control::repeat(window);
            }
            return 0;
        default:
            break;
        }
    }
    auto* data = Control::data(window);
    if (data == nullptr || message < Control::firstrequest || message > Control::lastrequest) {
        return defwindowproc(window, message, wparam, lparam);
    }
    return Control::request(window, *data, message, wparam, lparam);
}

} // namespace vek::platform
