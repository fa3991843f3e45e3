// The window system's desktop as a host program sees it.
#include "vek/gui/desktop.h"

#include "vek/platform/moduleat.h"
#include "vek/windowsystem/idle.h"
#include "vek/windowsystem/input.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

namespace vekgui {

namespace plat = vek::platform;

namespace {

// Any number other than 1 or 2 counts as the left button.
unsigned int buttonkey(int button) {
    switch (button) {
    case 1:
        return plat::VK_RBUTTON;
    case 2:
        return plat::VK_MBUTTON;
    default:
        return plat::VK_LBUTTON;
    }
}

} // namespace

vek::platform::ulongptr moduleof(void const* address) {
    return plat::moduleat(address);
}

vekutil::image const* windowpicture(unsigned long window) {
    return plat::getpicture(window);
}

bool windowbounds(unsigned long window, long& left, long& top, long& right, long& bottom) {
    plat::windowrect r;
    // On failure the four results keep whatever the caller had in them.
    if (!plat::getwindowrect(window, &r)) {
        return false;
    }
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
    return true;
}

bool pumpevents(unsigned long dialogwindow) {
    plat::message msg;
    while (plat::peekmessage(&msg, 0, 0, 0, plat::PM_REMOVE)) {
        // Returns at once, so messages queued behind the quit message stay there and are not
        // handled by this call.
        if (msg.message == plat::WM_QUIT) {
            return false;
        }
        // Dialog navigation gets the message first. If it took it, for example a Tab that moved
        // the focus, dispatching it as well would handle it twice.
        if (dialogwindow != 0 && plat::isdialogmessage(dialogwindow, &msg)) {
            continue;
        }
        // Comes before the dispatch because it turns key presses into the character messages that
        // typed text depends on.
        plat::translatemessage(&msg);
        plat::dispatchmessage(&msg);
    }
    return true;
}

bool movewindowto(unsigned long window, long left, long top) {
    // The flags make the call ignore the zero size and the zero insert-after window, and they keep
    // the window from being activated.
    return plat::setwindowpos(window, 0, left, top, 0, 0,
                              plat::SWP_NOSIZE | plat::SWP_NOZORDER | plat::SWP_NOACTIVATE);
}

unsigned long activewindow() {
    return plat::getactivewindow();
}

void setidlehandler(bool (*handler)()) {
    plat::setidlehook(handler);
}

void input_mousemove(long x, long y) {
    plat::inputmousemove(x, y);
}
// Press and release both translate the number through buttonkey, so a pair given the same number
// always names the same key.
void input_mousedown(int button, long x, long y) {
    plat::inputmousedown(buttonkey(button), x, y);
}
void input_mouseup(int button, long x, long y) {
    plat::inputmouseup(buttonkey(button), x, y);
}
void input_keydown(unsigned int key) {
    plat::inputkeydown(key);
}
void input_keyup(unsigned int key) {
    plat::inputkeyup(key);
}
void input_char(unsigned char character) {
    plat::inputchar(character);
}

} // namespace vekgui
