// Input given to the window system: events queued as the user makes them and turned into
// mouse and key messages when they are taken, for the windows, focus and capture of that
// moment.
#include "vek/windowsystem/input.h"

#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"
#include "vek/windowsystem/windowsystem.h"

namespace vek::platform {

namespace {

constexpr unsigned char keydown = 0x80;
constexpr unsigned char keypressed = 0x01;
constexpr unsigned long doubleclicktime = 500;
constexpr long doubleclickdistance = 4;
// These three are bits of a key message's lparam: the key was down before, the key is going up,
// and Alt is held. The low bits hold the repeat count.
constexpr long previouslydown = 1L << 30;
constexpr long released = 1L << 31;
constexpr long altheld = 1L << 29;

bool ismouse(unsigned int message) {
    return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
}

bool ispress(unsigned int message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

// Stores the time and cursor of the moment the user acted, but no window; resolve picks that when
// the event is taken. The cursor must therefore be updated before this call.
void queue(unsigned int message, ulongptr wparam, longptr lparam) {
    windowsystemstate& state = windowstate();
    struct message event;
    event.message = message;
    event.wparam = wparam;
    event.lparam = lparam;
    event.time = currenttime();
    event.point = state.cursor;
    state.input.push_back(event);
}

bool isdown(unsigned int key) {
    return (windowstate().asynckeys[key & 0xFF] & keydown) != 0;
}

void setasync(unsigned int key, bool down) {
    unsigned char& state = windowstate().asynckeys[key & 0xFF];
    if (down) {
        // A press sets both bits, while a release clears only the down bit, so the mark that the
        // key was pressed outlasts the release.
        state |= static_cast<unsigned char>(keydown | keypressed);
    } else {
        state &= static_cast<unsigned char>(~keydown);
    }
}

// The key the messages name for a left or right variant of Shift, Control and Alt.
unsigned int generic(unsigned int key) {
    switch (key) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return key;
    }
}

bool isdoubleclick(message const& press, unsigned long window) {
    clickrecord const& last = windowstate().lastclick;
    windowrecord* record = findwindow(window);
    // The second press must hit the same window with the same button, at most 500 after the first,
    // and the window's class must ask for double clicks. The null check on the record has to come
    // before its class is read.
    if (!last.valid || last.window != window || last.button != press.message || record == nullptr ||
        (record->wclass->style & CS_DBLCLKS) == 0 || press.time - last.time > doubleclicktime) {
        return false;
    }
    // The distance is checked per axis: a press 4 to the right and 4 down still counts, one 5 to
    // the right does not.
    long dx = press.point.x - last.point.x;
    long dy = press.point.y - last.point.y;
    return dx <= doubleclickdistance && dx >= -doubleclickdistance && dy <= doubleclickdistance &&
           dy >= -doubleclickdistance;
}

// The message an event makes now, or false when it reaches no window.
bool resolve(message const& event, message& msg) {
    // Works out the message without recording anything, because takeinput also calls it for events
    // it only looks at. Changes that belong to taking an event are made in taken.
    windowsystemstate& state = windowstate();
    msg = event;
    if (ismouse(event.message)) {
        // A window with the capture gets the mouse input wherever the cursor is, without the hit
        // test and the enabled check that apply otherwise.
        unsigned long target = state.capture;
        if (target == 0) {
            target = windowfrompoint(event.point);
            if (target == 0 || !iswindowenabled(target)) {
                return false;
            }
        }
        windowpoint client = event.point;
        screentoclient(target, &client);
        msg.window = target;
        msg.lparam = static_cast<long>(
            makelong(static_cast<unsigned long>(client.x), static_cast<unsigned long>(client.y)));
        if (ispress(event.message) && isdoubleclick(event, target)) {
            // The double-click message lies equally far above the press message for all three
            // buttons, so the left button's distance serves the right and middle ones too.
            msg.message = event.message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
        }
        return true;
    }
    // Input that is not from the mouse goes to the focus window, or to the active window if none
    // has the focus. With neither, the event is dropped by takeinput.
    msg.window = state.focus != 0 ? state.focus : state.active;
    return msg.window != 0;
}

void taken(message const& event, message const& msg) {
    windowsystemstate& state = windowstate();
    bool press = ispress(event.message);
    if (press) {
        clickrecord& last = state.lastclick;
        // resolve changes the message number only for a double click, so a difference tells one.
        // The record is then marked not valid, and a quick third press counts as a new first
        // click, not as a second double click.
        bool doubled = msg.message != event.message;
        last = {msg.window, event.message, event.time, event.point, !doubled};
        unsigned long root = rootof(msg.window);
        // A press brings its top-level window to the front of activity, unless the mouse is
        // captured or that window is already active or disabled.
        if (state.capture == 0 && root != state.active && iswindowenabled(root)) {
            activatewindow(root, true);
        }
    }
    takeinputstate(msg);
}

void press(unsigned int button, long x, long y, bool down) {
    unsigned int message = 0;
    switch (button) {
    case VK_LBUTTON:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case VK_RBUTTON:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case VK_MBUTTON:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    default:
        return;
    }
    // The cursor is set first because queue copies it into the event.
    windowstate().cursor = {x, y};
    setasync(button, down);
    queue(message, mousekeyflags(), 0);
}

void key(unsigned int key, bool down) {
    unsigned int named = generic(key & 0xFF);
    // Alt and the repeat are read before setasync changes the key table. Read afterwards, each
    // press would look like a repeat.
    bool alt = isdown(VK_MENU) || named == VK_MENU;
    bool repeat = down && isdown(named);
    setasync(key, down);
    // Pressing the left Shift marks both VK_LSHIFT and VK_SHIFT, so code that asks for either name
    // sees it.
    if (named != key) {
        setasync(named, down);
    }
    // A first press without Alt gives just 1, the repeat count. A held key's next press adds bit
    // 30, and a release sets bits 30 and 31.
    long flags =
        1 | (alt ? altheld : 0) | (repeat || !down ? previouslydown : 0) | (down ? 0 : released);
    unsigned int message =
        alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    queue(message, named, flags);
}

} // namespace

bool takeinput(message* msg, unsigned long window, unsigned int min, unsigned int max,
               bool remove) {
    std::deque<message>& events = windowstate().input;
    while (!events.empty()) {
        // A copy, because pop_front destroys the queued event while its message and point are
        // still needed.
        message event = events.front();
        message made;
        if (!resolve(event, made)) {
            events.pop_front();
            // A press that reaches no enabled window beeps; moves, releases and keys that reach
            // none vanish silently. The loop then tries the next event.
            if (ispress(event.message)) {
                messagebeep(MB_OK);
            }
            continue;
        }
        // Only the oldest deliverable event is considered. If it does not fit the filter, it stays
        // and holds back those behind it, which keeps the input in order.
        if (!messagematches(made, window, min, max)) {
            return false;
        }
        // Without remove, the event stays queued and no click, activation or key state changes, so
        // the next call may resolve it anew for another window.
        if (remove) {
            events.pop_front();
            taken(event, made);
        }
        *msg = made;
        return true;
    }
    return false;
}

void inputmousemove(long x, long y) {
    windowstate().cursor = {x, y};
    queue(WM_MOUSEMOVE, mousekeyflags(), 0);
}

void inputmousedown(unsigned int button, long x, long y) {
    press(button, x, y, true);
}

void inputmouseup(unsigned int button, long x, long y) {
    press(button, x, y, false);
}

void inputkeydown(unsigned int key) {
    // The parameter hides the function of the same name, so the call needs the full qualification.
    vek::platform::key(key, true);
}

void inputkeyup(unsigned int key) {
    vek::platform::key(key, false);
}

void inputkey(unsigned int key) {
    inputkeydown(key);
    inputkeyup(key);
}

void inputchar(unsigned char character) {
    // Characters are queued on their own, with a repeat count of 1; inputkey adds none, and no key
    // state changes here.
    queue(WM_CHAR, character, 1);
}

void inputtracksize(unsigned long window, long width, long height) {
    if (!iswindow(window)) {
        return;
    }
    clamptracking(window, width, height);
    // Acts at once instead of going through the queue. SWP_NOMOVE and SWP_NOZORDER make the zero
    // position and order arguments ignored, so only the size changes.
    setwindowpos(window, 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace vek::platform
