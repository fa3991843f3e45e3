// The window procedure of the custom control class: messages become notifications to the dialog.
#include "vek/gui/customcontrol.h"

#include "vek/gui/draw.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

namespace vek::platform {

namespace {

// Packs the control's id into the low word and the code into the high word: notify_leftup (245)
// from control 10 is 245 x 65536 + 10 = 16056330. The message is sent, not posted, so the dialog
// has finished with param when this returns and param may point to a local object. A control
// without a parent reports nothing.
void notify(unsigned long control, unsigned long code, longptr param) {
    unsigned long parent = getancestor(control, GA_PARENT);
    if (parent != 0) {
        sendmessage(parent, WM_COMMAND, makelong(getdlgctrlid(control), code), param);
    }
}

longptr handleof(unsigned long window) {
    return static_cast<longptr>(window);
}

void paint(unsigned long window) {
    paintinfo info;
    vek::platform::ulongptr dc = beginpaint(window, &info);
    if (dc != 0) {
        // The inner block ends the surface's life before endpaint closes the painting it draws on;
        // endpaint runs even when there was no device context.
        vekgui::draw surface(window, dc);
        notify(window, notify_draw, reinterpret_cast<longptr>(&surface));
    }
    endpaint(window, &info);
}

void freerecord(unsigned long window) {
    // Swapping the slot to 0 returns the old pointer and leaves nothing dangling behind. A control
    // that was never bound yields null, which delete accepts.
    auto* record = reinterpret_cast<customrecord*>(setwindowlong(window, GWLP_USERDATA, 0));
    delete record;
}

} // namespace

unsigned long functionkeycode(unsigned long key) {
    switch (key) {
    case VK_UP:
        return 1;
    case VK_DOWN:
        return 2;
    case VK_LEFT:
        return 3;
    case VK_RIGHT:
        return 4;
    case VK_HOME:
        return 5;
    case VK_END:
        return 6;
    case VK_PRIOR:
        return 7;
    case VK_NEXT:
        return 8;
    case VK_INSERT:
        return 9;
    case VK_DELETE:
        return 10;
    case VK_BACK:
        return 11;
    case VK_RETURN:
        return 12;
    case VK_TAB:
        return 13;
    case VK_SPACE:
        return 33;
    default:
        // F1 to F12 become 21 to 32, for example F5 gives 21 + 4 = 25, which ends just below the
        // space bar's 33.
        return key >= VK_F1 && key <= VK_F12 ? 21 + (key - VK_F1) : 0;
    }
}

vek::platform::longptr customcontrolproc(unsigned long window, unsigned int message,
                                         vek::platform::ulongptr wparam,
                                         vek::platform::longptr lparam) {
    switch (message) {
    case WM_CREATE:
        setwindowlong(window, GWLP_USERDATA, 0);
        notify(window, notify_create, handleof(window));
        return 0;
    case WM_DESTROY:
        // Must come before freerecord: the handler behind this notification may still need the
        // record and the value in it.
        notify(window, notify_ctrldestroy, handleof(window));
        freerecord(window);
        return 0;
    case WM_SETFOCUS:
        notify(window, notify_focus, handleof(window));
        return 0;
    case WM_KILLFOCUS:
        notify(window, notify_unfocus, handleof(window));
        return 0;
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_CANCELMODE:
        if (getcapture() == window) {
            releasecapture();
        }
        // Sent whether or not the capture was held. The param is the window handle instead of a
        // position, so a handler must not read it as a place of release.
        notify(window, notify_leftup, handleof(window));
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture from a press in progress: as good as cancelled.
        if (lparam != 0 && static_cast<unsigned long>(lparam) != window) {
            notify(window, notify_leftup, handleof(window));
        }
        return 0;
    case WM_GETDLGCODE:
        // Asks the dialog for arrow keys and characters only; Tab is not claimed and keeps moving
        // the focus.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        if (unsigned long code = functionkeycode(wparam)) {
            notify(window, notify_funckey, static_cast<longptr>(code));
        }
        return 0;
    case WM_CHAR:
        notify(window, notify_char, static_cast<longptr>(wparam));
        return 0;
    case WM_MOUSEMOVE:
        notify(window, notify_mousemove, lparam);
        return 0;
    case WM_LBUTTONDOWN:
        // With the capture, moves and the release arrive here even when the mouse has left the
        // control.
        setcapture(window);
        notify(window, notify_leftdown, lparam);
        return 0;
    case WM_LBUTTONUP:
        // Released before the notification, because a handler may open a modal dialog from it, as
        // the colour button does, and the mouse must be free for that dialog by then.
        releasecapture();
        notify(window, notify_leftup, lparam);
        return 0;
    case WM_RBUTTONDOWN:
        setcapture(window);
        notify(window, notify_rightdown, lparam);
        return 0;
    case WM_RBUTTONUP:
        releasecapture();
        notify(window, notify_rightup, lparam);
        return 0;
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

} // namespace vek::platform
