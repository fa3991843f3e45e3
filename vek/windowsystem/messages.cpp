// The window system's messages: sending, the queue and its loop, key translation, timers and
// the clock, key state, the beep, focus, activation and capture.
#include "vek/windowsystem/windows.h"

#include "vek/windowsystem/idle.h"

#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vek::platform {

namespace {

// settimer raises shorter periods to this many milliseconds, so a request for 5 is kept as 10. A
// period of zero would leave a timer due again at the very moment it is taken.
constexpr unsigned long shortesttimer = 10;
constexpr unsigned char keydown = 0x80;
// keytoggled and keypressed share a bit value but live in different arrays: the toggle bit in
// synckeys, the pressed bit in asynckeys.
constexpr unsigned char keytoggled = 0x01;
constexpr unsigned char keypressed = 0x01;

bool matches(message const& msg, unsigned long window, unsigned int min, unsigned int max) {
    return messagematches(msg, window, min, max);
}

// Only the first match is taken, so messages that a filter passes over keep their order. The copy
// is made before the erase, which invalidates the iterator.
bool takefrom(std::deque<message>& queue, message* msg, unsigned long window, unsigned int min,
              unsigned int max, bool remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (matches(*it, window, min, max)) {
            *msg = *it;
            if (remove) {
                queue.erase(it);
            }
            return true;
        }
    }
    return false;
}

// Parents before children, the bottom of each order first, so that what lies on top is
// painted last.
unsigned long firstpainting(unsigned long window) {
    // A hidden window ends the search for its whole subtree. Finding a window does not clear its
    // update area, so the same one is found again until it is validated.
    windowrecord* record = findwindow(window);
    if (record == nullptr || (record->style & WS_VISIBLE) == 0) {
        return 0;
    }
    if (record->hasupdate) {
        return window;
    }
    for (auto it = record->children.rbegin(); it != record->children.rend(); ++it) {
        if (unsigned long found = firstpainting(*it)) {
            return found;
        }
    }
    return 0;
}

unsigned long windowtopaint(unsigned long filter) {
    if (filter != 0) {
        windowrecord* record = findwindow(filter);
        return record != nullptr && record->hasupdate && iswindowvisible(filter) ? filter : 0;
    }
    std::vector<unsigned long> const& toplevels = windowstate().toplevels;
    for (auto it = toplevels.rbegin(); it != toplevels.rend(); ++it) {
        if (unsigned long found = firstpainting(*it)) {
            return found;
        }
    }
    return 0;
}

// On equal due times the timer registered first wins. The result points into the timer vector, so
// it must not be used after a timer has been added or removed.
timerrecord* nexttimer(unsigned long filter) {
    timerrecord* first = nullptr;
    for (timerrecord& timer : windowstate().timers) {
        if ((filter == 0 || timer.window == filter) &&
            (first == nullptr || timer.due < first->due)) {
            first = &timer;
        }
    }
    return first;
}

// The sources are asked in a fixed order: posted messages, input, quit, paint, timers. A later one
// is reached only when the earlier ones have nothing that passes the filter, so paints and timers
// wait while other messages keep coming.
bool take(message* msg, unsigned long window, unsigned int min, unsigned int max, bool remove) {
    windowsystemstate& state = windowstate();
    if (takefrom(state.posted, msg, window, min, max, remove)) {
        return true;
    }
    if (takeinput(msg, window, min, max, remove)) {
        return true;
    }
    // Quit is a flag and not a queue entry, and it is given out whatever the filter, so a loop
    // that waits for other messages still ends.
    if (state.quit) {
        *msg = message{};
        msg->message = WM_QUIT;
        // The exit code goes through long to unsigned long, so -1 arrives as the largest unsigned
        // long.
        msg->wparam = static_cast<unsigned long>(static_cast<long>(state.exitcode));
        msg->time = currenttime();
        if (remove) {
            state.quit = false;
        }
        return true;
    }
    message candidate;
    candidate.time = currenttime();
    candidate.point = state.cursor;
    candidate.message = WM_PAINT;
    if (matches(candidate, window, min, max)) {
        // Paint messages are made up here from the update areas, and `remove` plays no part: the
        // message comes again until beginpaint or a validation clears the area.
        if (unsigned long painting = windowtopaint(window)) {
            candidate.window = painting;
            *msg = candidate;
            return true;
        }
    }
    candidate.message = WM_TIMER;
    timerrecord* timer = nexttimer(window);
    if (timer != nullptr && timer->due <= candidate.time && matches(candidate, window, min, max)) {
        candidate.window = timer->window;
        candidate.wparam = timer->id;
        candidate.lparam = reinterpret_cast<longptr>(timer->procedure);
        *msg = candidate;
        if (remove) {
            // The next period counts from now and not from the old due time. A timer with a period
            // of 100 that was due at 200 but is taken at 350 is next due at 450, so missed periods
            // are dropped.
            timer->due = candidate.time + timer->interval;
        }
        return true;
    }
    return false;
}

// On the test clock waiting is a jump to the due time. The maximum keeps the clock from running
// backwards when the timer is already due.
void waituntil(unsigned long due) {
    windowsystemstate& state = windowstate();
    if (state.testclock) {
        state.testtime = std::max(state.testtime, due);
        return;
    }
    unsigned long now = currenttime();
    // The times are unsigned, so without this test a due time already past would wrap into a very
    // long sleep.
    if (due > now) {
        std::this_thread::sleep_for(std::chrono::milliseconds(due - now));
    }
}

// This reads the state as of the messages taken so far, so a Shift released further back in the
// queue still counts for the key being translated.
bool isdown(int key) {
    return (windowstate().synckeys[key & 0xFF] & keydown) != 0;
}

// The character a key gives with the keyboard state, US layout; 0 for none.
int character(unsigned int key, bool shift, bool control) {
    // Indexed by the digit's value, so the string starts with the shifted 0: '1' - '0' is 1, which
    // gives '!'.
    static constexpr char shifteddigits[] = ")!@#$%^&*(";
    struct oemkey {
        unsigned int key;
        char plain;
        char shifted;
    };
    static constexpr oemkey oemkeys[] = {
        {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
        {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
        {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
        {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},     {VK_MULTIPLY, '*', '*'},
        {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'},   {VK_DECIMAL, '.', '.'},
        {VK_DIVIDE, '/', '/'},
    };
    if (key >= 'A' && key <= 'Z') {
        // Control wins over Shift and gives the control codes from 1 up: 'C' - 'A' + 1 is 3.
        if (control) {
            return static_cast<int>(key - 'A' + 1);
        }
        return static_cast<int>(shift ? key : key - 'A' + 'a');
    }
    // Past the letters only Return, Backspace and Space give a character with Control held.
    // Control with 1, Tab or Escape stops here with none.
    if (control && key != VK_RETURN && key != VK_BACK && key != VK_SPACE) {
        return 0;
    }
    if (key >= '0' && key <= '9') {
        return shift ? shifteddigits[key - '0'] : static_cast<int>(key);
    }
    // Shift is not looked at for the number pad: VK_NUMPAD0 + 7 gives '7' either way.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) {
        return static_cast<int>('0' + key - VK_NUMPAD0);
    }
    switch (key) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return control ? '\n' : '\r';
    case VK_BACK:
        return control ? 127 : 8;
    case VK_TAB:
        return 9;
    case VK_ESCAPE:
        return 27;
    default:
        break;
    }
    for (oemkey const& oem : oemkeys) {
        if (oem.key == key) {
            return shift ? oem.shifted : oem.plain;
        }
    }
    return 0;
}

// The new focus is stored before any message goes out, so a WM_KILLFOCUS handler that asks for the
// focus already sees the new window.
void setfocuswindow(unsigned long window) {
    windowsystemstate& state = windowstate();
    unsigned long previous = state.focus;
    if (previous == window) {
        return;
    }
    state.focus = window;
    if (previous != 0) {
        sendmessage(previous, WM_KILLFOCUS, window, 0);
    }
    // The WM_KILLFOCUS handler may have moved the focus again. That inner call has sent its own
    // messages, so WM_SETFOCUS is sent only while this window still has the focus.
    if (window != 0 && windowstate().focus == window) {
        sendmessage(window, WM_SETFOCUS, previous, 0);
    }
}

// The front of the list is the top of the order. A window that is not in the list, such as a
// child, leaves it unchanged.
void bringtotop(unsigned long window) {
    std::vector<unsigned long>& toplevels = windowstate().toplevels;
    auto at = std::find(toplevels.begin(), toplevels.end(), window);
    if (at != toplevels.end()) {
        toplevels.erase(at);
        toplevels.insert(toplevels.begin(), window);
    }
}

} // namespace

// A window of 0 accepts every window, and the range is inclusive at both ends. Only when both
// limits are 0 is the range off.
bool messagematches(message const& msg, unsigned long window, unsigned int min, unsigned int max) {
    if (window != 0 && msg.window != window) {
        return false;
    }
    return (min == 0 && max == 0) || (msg.message >= min && msg.message <= max);
}

unsigned long currenttime() {
    windowsystemstate& state = windowstate();
    if (state.testclock) {
        return state.testtime;
    }
    // The real clock counts from the first call that gets here, so its values mean something only
    // relative to each other.
    static auto const start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<unsigned long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

unsigned long tickcount() {
    return currenttime();
}

// Switching either way sets the test time back to 0. Timers already set keep their old due times,
// so choose the clock before setting timers.
void usetestclock(bool on) {
    windowsystemstate& state = windowstate();
    state.testclock = on;
    state.testtime = 0;
}

// Nothing fires here: a timer that has become due is noticed by the next getmessage or
// peekmessage.
void advancetestclock(unsigned long milliseconds) {
    windowstate().testtime += milliseconds;
}

// The procedure runs inside this call and bypasses the queue. It may destroy windows or move the
// focus, so callers must look up again whatever they rely on afterwards. An unknown window gives
// 0.
longptr sendmessage(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return 0;
    }
    return callwindowproc(record->procedure, window, message, wparam, lparam);
}

// Window 0 is accepted and queues a message for no window, which dispatchmessage then drops unless
// it is a WM_TIMER.
bool postmessage(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    if (window != 0 && !iswindow(window)) {
        return false;
    }
    windowsystemstate& state = windowstate();
    // The parameter called message hides the type of that name, hence the `struct`.
    struct message msg;
    msg.window = window;
    msg.message = message;
    msg.wparam = wparam;
    msg.lparam = lparam;
    msg.time = currenttime();
    msg.point = state.cursor;
    state.posted.push_back(msg);
    return true;
}

// This only raises the flag, so what is already queued is handed out first. A second call before
// the quit is taken replaces the exit code, and one WM_QUIT comes out.
void postquitmessage(int exitcode) {
    windowsystemstate& state = windowstate();
    state.quit = true;
    state.exitcode = exitcode;
}

// Returns 1 for a message, 0 for WM_QUIT and -1 for a null pointer or when there is no timer to
// wait for. A loop must therefore test for > 0, as -1 also counts as true.
int getmessage(message* msg, unsigned long window, unsigned int min, unsigned int max) {
    if (msg == nullptr) {
        return -1;
    }
    for (;;) {
        if (take(msg, window, min, max, true)) {
            return msg->message == WM_QUIT ? 0 : 1;
        }
        // While the idle hook reports true the queue is tried again before any waiting, as the
        // hook may have caused new messages.
        if (runidlehook()) {
            continue;
        }
        // The timer is looked up after the hook has run, since the hook may have set or killed
        // timers.
        timerrecord* timer = nexttimer(window);
        message wanted;
        wanted.message = WM_TIMER;
        if (timer == nullptr || !matches(wanted, window, min, max)) {
            return -1;
        }
        // The wait produces no message itself. The next round asks every source again, and the
        // timer is now due.
        waituntil(timer->due);
    }
}

bool peekmessage(message* msg, unsigned long window, unsigned int min, unsigned int max,
                 unsigned int remove) {
    // Unlike getmessage this neither waits nor runs the idle hook. Without PM_REMOVE a due timer
    // is not set to its next period, so it is reported again.
    return msg != nullptr && take(msg, window, min, max, (remove & PM_REMOVE) != 0);
}

bool translatemessage(message const* msg) {
    if (msg == nullptr) {
        return false;
    }
    bool system = msg->message == WM_SYSKEYDOWN;
    // Key releases report true although they post nothing; other messages report false.
    if (msg->message != WM_KEYDOWN && !system) {
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    }
    // With Alt held Control is left out, so a system key gives its plain character and not a
    // control code.
    int c = character(static_cast<unsigned int>(msg->wparam), isdown(VK_SHIFT),
                      isdown(VK_CONTROL) && !system);
    if (c != 0) {
        // The character joins the posted messages, which are taken before input, so it arrives
        // ahead of the key's own release still waiting there.
        postmessage(msg->window, system ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned long>(c),
                    msg->lparam);
    }
    return true;
}

longptr dispatchmessage(message const* msg) {
    if (msg == nullptr || (msg->window == 0 && msg->message != WM_TIMER)) {
        return 0;
    }
    // A timer's procedure travels in lparam and is called in place of the window procedure, which
    // is why a WM_TIMER without a window gets past the check above.
    if (msg->message == WM_TIMER && msg->lparam != 0) {
        auto procedure = reinterpret_cast<timerproc>(msg->lparam);
        procedure(msg->window, WM_TIMER, msg->wparam, currenttime());
        return 0;
    }
    return sendmessage(msg->window, msg->message, msg->wparam, msg->lparam);
}

// Messages posted for no window and those of other windows stay, in their order.
void forgetwindowmessages(unsigned long window) {
    windowsystemstate& state = windowstate();
    auto forwindow = [window](message const& msg) { return msg.window == window; };
    state.posted.erase(std::remove_if(state.posted.begin(), state.posted.end(), forwindow),
                       state.posted.end());
}

unsigned long settimer(unsigned long window, unsigned long id, unsigned long milliseconds,
                       timerproc procedure) {
    if (window != 0 && !iswindow(window)) {
        return 0;
    }
    windowsystemstate& state = windowstate();
    unsigned long interval = std::max(milliseconds, shortesttimer);
    unsigned long due = currenttime() + interval;
    for (timerrecord& timer : state.timers) {
        // Setting a timer again with the same window and id restarts it in place with the new
        // period and procedure. Window 0 with id 0 is left out, so that call makes a new timer
        // each time.
        if (timer.window == window && timer.id == id && (window != 0 || id != 0)) {
            timer.interval = interval;
            timer.due = due;
            timer.procedure = procedure;
            // Id 0 is valid for a window's timer, but a result of 0 means failure, so 1 is
            // returned for it. killtimer must still be given the 0.
            return id != 0 ? id : 1;
        }
    }
    if (window == 0) {
        // A new timer without a window gets a generated id in place of the caller's. The loop
        // skips 0 after a wrap and ids still in use.
        do {
            ++state.nexttimerid;
        } while (state.nexttimerid == 0 ||
                 std::any_of(state.timers.begin(), state.timers.end(), [&](timerrecord const& t) {
                     return t.window == 0 && t.id == state.nexttimerid;
                 }));
        id = state.nexttimerid;
    }
    state.timers.push_back({window, id, interval, due, procedure});
    return id != 0 ? id : 1;
}

bool killtimer(unsigned long window, unsigned long id) {
    std::vector<timerrecord>& timers = windowstate().timers;
    auto at = std::find_if(timers.begin(), timers.end(),
                           [&](timerrecord const& t) { return t.window == window && t.id == id; });
    if (at == timers.end()) {
        return false;
    }
    timers.erase(at);
    return true;
}

void forgetwindowtimers(unsigned long window) {
    std::vector<timerrecord>& timers = windowstate().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [window](timerrecord const& t) { return t.window == window; }),
                 timers.end());
}

// The top bit tells whether the key is down now, the lowest whether it was pressed since the last
// call. Reading clears the lowest bit: after a press and release the first call gives 1 and the
// second 0.
short getasynckeystate(int key) {
    unsigned char& state = windowstate().asynckeys[key & 0xFF];
    short result = static_cast<short>(((state & keydown) != 0 ? 0x8000 : 0) |
                                      ((state & keypressed) != 0 ? 1 : 0));
    state &= static_cast<unsigned char>(~keypressed);
    return result;
}

// This state moves only as input messages are taken, so it can lag behind getasynckeystate. The
// lowest bit is the toggle, and reading changes nothing.
short getkeystate(int key) {
    unsigned char state = windowstate().synckeys[key & 0xFF];
    return static_cast<short>(((state & keydown) != 0 ? 0x8000 : 0) |
                              ((state & keytoggled) != 0 ? 1 : 0));
}

// Taken from the asynchronous state, so the flags show what is held when this is called, including
// keys whose messages still wait.
unsigned long mousekeyflags() {
    unsigned char const* keys = windowstate().asynckeys;
    unsigned long flags = 0;
    flags |= (keys[VK_LBUTTON] & keydown) != 0 ? MK_LBUTTON : 0;
    flags |= (keys[VK_RBUTTON] & keydown) != 0 ? MK_RBUTTON : 0;
    flags |= (keys[VK_MBUTTON] & keydown) != 0 ? MK_MBUTTON : 0;
    flags |= (keys[VK_SHIFT] & keydown) != 0 ? MK_SHIFT : 0;
    flags |= (keys[VK_CONTROL] & keydown) != 0 ? MK_CONTROL : 0;
    return flags;
}

void takeinputstate(message const& msg) {
    unsigned char* keys = windowstate().synckeys;
    auto press = [keys](unsigned int key, bool down) {
        unsigned char& state = keys[key & 0xFF];
        // The toggle flips only when the key was up, so a repeated key down leaves it alone. This
        // must come before the down bit is set: two full presses take the byte through 0x81, 0x01,
        // 0x80 and 0x00.
        if (down && (state & keydown) == 0) {
            state ^= keytoggled;
        }
        state = static_cast<unsigned char>(down ? state | keydown : state & ~keydown);
    };
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        press(static_cast<unsigned int>(msg.wparam), true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        press(static_cast<unsigned int>(msg.wparam), false);
        break;
    case WM_LBUTTONDOWN:
    // A double-click message stands in for the second press, so it must set the button down too.
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        press(VK_LBUTTON, msg.message != WM_LBUTTONUP);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
        press(VK_RBUTTON, msg.message != WM_RBUTTONUP);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
        press(VK_MBUTTON, msg.message != WM_MBUTTONUP);
        break;
    default:
        break;
    }
}

bool messagebeep(unsigned int type) {
    windowsystemstate& state = windowstate();
    // No sound is made; the count and the last type are kept for beepcount and lastbeep.
    ++state.beeps;
    state.lastbeep = type;
    return true;
}

unsigned long beepcount() {
    return windowstate().beeps;
}

unsigned int lastbeep() {
    return windowstate().lastbeep;
}

unsigned long setfocus(unsigned long window) {
    windowsystemstate& state = windowstate();
    if (window != 0 && !iswindow(window)) {
        return 0;
    }
    // Read before any activation, which may itself move the focus, so the caller gets the window
    // that had it before the whole call.
    unsigned long before = state.focus;
    if (window == before) {
        return before;
    }
    if (window != 0) {
        unsigned long root = rootof(window);
        if (root != windowstate().active) {
            setactivewindow(root);
            // Activating sends messages, and their handlers may destroy the window or activate
            // another one. The focus is then left where they put it.
            if (!iswindow(window) || windowstate().active != root) {
                return 0;
            }
        }
    }
    setfocuswindow(window);
    return before;
}

unsigned long getfocus() {
    return windowstate().focus;
}

// The window is first replaced by its root, so a child activates the top-level window it belongs
// to. A window of 0 deactivates the current one and takes the focus away. The result is the window
// active before.
unsigned long activatewindow(unsigned long window, bool click) {
    windowsystemstate& state = windowstate();
    if (window != 0) {
        window = rootof(window);
        if (window == 0) {
            return 0;
        }
    }
    unsigned long before = state.active;
    if (window == before) {
        return before;
    }
    // Set before the messages go out, so handlers that ask see the new active window, and a nested
    // call for the same window returns at once.
    state.active = window;
    if (window != 0) {
        bringtotop(window);
    }
    if (before != 0 && iswindow(before)) {
        sendmessage(before, WM_ACTIVATE, makelong(WA_INACTIVE, 0), static_cast<long>(window));
    }
    // The handler of the old window may have activated something else, in which case this window
    // must not be told that it is active.
    if (window != 0 && windowstate().active == window) {
        sendmessage(window, WM_ACTIVATE, makelong(click ? WA_CLICKACTIVE : WA_ACTIVE, 0),
                    static_cast<long>(before));
    }
    if (windowstate().active == window) {
        unsigned long focus = windowstate().focus;
        // A WM_ACTIVATE handler may already have put the focus on a child of this window, and that
        // choice is kept. Otherwise the focus goes to the window itself.
        if (window == 0 || focus == 0 || rootof(focus) != window) {
            setfocuswindow(window);
        }
    }
    return before;
}

unsigned long setactivewindow(unsigned long window) {
    return activatewindow(window, false);
}

unsigned long getactivewindow() {
    return windowstate().active;
}

unsigned long setcapture(unsigned long window) {
    windowsystemstate& state = windowstate();
    if (window != 0 && !iswindow(window)) {
        return 0;
    }
    unsigned long before = state.capture;
    state.capture = window;
    // The old holder is told last, with the new one in lparam. Setting the capture to its present
    // holder sends nothing.
    if (before != 0 && before != window) {
        sendmessage(before, WM_CAPTURECHANGED, 0, static_cast<long>(window));
    }
    return before;
}

bool releasecapture() {
    windowsystemstate& state = windowstate();
    unsigned long before = state.capture;
    // Cleared before the message, so the handler finds no capture and a nested release sends no
    // second message.
    state.capture = 0;
    if (before != 0) {
        sendmessage(before, WM_CAPTURECHANGED, 0, 0);
    }
    return true;
}

unsigned long getcapture() {
    return windowstate().capture;
}

} // namespace vek::platform
