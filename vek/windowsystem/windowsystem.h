// Inside the window system: the records of windows, classes, queue and timers that its parts
// share. Code holding a record never keeps its address across a call into a window procedure,
// which may destroy the window: it looks the handle up again.
#pragma once

#include "vek/windowsystem/windows.h"

#include "vek/gdi/devicecontext.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vekutil {
class image;
}

namespace vek::platform {

struct classrecord {
    std::string name;
    unsigned int style = 0;
    windowproc procedure = nullptr;
    int windowextra = 0;
    ulongptr module = 0;
    unsigned long icon = 0;
    unsigned long cursor = 0;
    ulongptr background = 0;
    unsigned short atom = 0;
    bool system = false;
    unsigned long windows = 0; // windows of the class that exist
};

// The state a standard control keeps with its window.
struct controldata {
    virtual ~controldata() = default;
};

// What the dialog manager keeps for a dialog window.
struct dialoginfo {
    unsigned long defid = 0; // 0: none set
    unsigned long savedfocus = 0;
    bool ended = false;
    long result = 0;
    unsigned long disabledowner = 0; // the owner a modal dialog disabled, enabled at its end
};

struct windowrecord {
    unsigned long handle = 0;
    std::shared_ptr<classrecord> wclass;
    windowproc procedure = nullptr;
    unsigned long style = 0;
    unsigned long exstyle = 0;
    unsigned long id = 0;
    ulongptr module = 0;
    longptr userdata = 0;
    std::vector<unsigned char> extra;
    std::string text;
    windowrect rect; // in the parent's client coordinates; a top-level window's in the screen's
    unsigned long parent = 0;
    unsigned long owner = 0;
    std::vector<unsigned long> children; // top of the order first
    bool hasupdate = false;
    windowrect update; // client coordinates
    bool erase = false;
    std::unique_ptr<vekutil::image> picture; // top-level windows only
    bool destroying = false;
    std::unique_ptr<dialoginfo> dialog;
    std::unique_ptr<controldata> control;
};

struct timerrecord {
    unsigned long window = 0;
    unsigned long id = 0;
    unsigned long interval = 0;
    unsigned long due = 0;
    timerproc procedure = nullptr;
};

struct clickrecord {
    unsigned long window = 0;
    unsigned int button = 0;
    unsigned long time = 0;
    windowpoint point;
    bool valid = false;
};

// A device context handed out by beginpaint or getdc, with what it was made from.
struct paintcontext {
    devicesurface surface;
    std::unique_ptr<devicecontext> context;
};

struct windowsystemstate {
    std::unordered_map<unsigned long, std::unique_ptr<windowrecord>> windows;
    std::vector<unsigned long> toplevels; // top of the order first
    std::vector<std::shared_ptr<classrecord>> classes;
    unsigned long nexthandle = 0;
    unsigned short nextatom = 0xC000;
    std::deque<message> posted;
    std::deque<message> input;
    bool quit = false;
    int exitcode = 0;
    std::vector<timerrecord> timers;
    unsigned long nexttimerid = 0;
    unsigned long focus = 0;
    unsigned long active = 0;
    unsigned long capture = 0;
    unsigned char asynckeys[256] = {};
    unsigned char synckeys[256] = {};
    windowpoint cursor;
    clickrecord lastclick;
    bool testclock = false;
    unsigned long testtime = 0;
    unsigned long beeps = 0;
    unsigned int lastbeep = 0;
    std::unordered_map<ulongptr, std::unique_ptr<paintcontext>> surfaces;
    long baseunitx = 6;
    long baseunity = 13;
};

// The one state of the process, with the system classes registered.
windowsystemstate& windowstate();
windowrecord* findwindow(unsigned long window);

// Frame thicknesses of a window of these styles: the client area inside the window rectangle.
windowrect clientinwindow(unsigned long style, unsigned long exstyle, long width, long height);
// The screen position of the window's client point (0, 0).
windowpoint clientorigin(windowrecord const& record);
// The top-level window that holds `window`.
unsigned long rootof(unsigned long window);

// Registers the system classes (controls and the dialog class) in a fresh state.
void registersystemclasses(windowsystemstate& state);
std::shared_ptr<classrecord> addsystemclass(windowsystemstate& state, char const* name,
                                            windowproc procedure, unsigned int style,
                                            ulongptr background, int windowextra);

// Painting internals: the picture of a top-level window follows its size; a window's
// surfaces go when it does.
void sizepicture(windowrecord& record);
void dropsurfaces(unsigned long window);
// Lets painting reach the windows' device contexts (vek/windowsystem/windowsurface.h).
void installwindowsurfaces();
// Fills the surface's clip with a colour (0x00BBGGRR), opaque.
void fillsurface(devicesurface const& surface, unsigned long colorref);
// Invalidates a rectangle of the window's client area (all of it for null) and the parts of
// its descendants it covers.
void invalidatearea(unsigned long window, windowrect const* rect, bool erase);

// Messages internals.
void forgetwindowmessages(unsigned long window);
void forgetwindowtimers(unsigned long window);
unsigned long currenttime();
// The MK_ flags of the buttons and keys held, from the asynchronous state.
unsigned long mousekeyflags();
// Records the key state carried by an input message as it is taken from the queue.
void takeinputstate(message const& msg);
// Takes the first input event as the message it makes for the window system's state now;
// events that reach no window are dropped.
bool takeinput(message* msg, unsigned long window, unsigned int min, unsigned int max, bool remove);
bool messagematches(message const& msg, unsigned long window, unsigned int min, unsigned int max);
// Limits a size to the tracking sizes of the window's WM_GETMINMAXINFO.
void clamptracking(unsigned long window, long& cx, long& cy);

// setactivewindow, telling the window whether a click activated it.
unsigned long activatewindow(unsigned long window, bool click);

// The procedure of the edit control class.
longptr editproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);

// The procedures of the other standard control classes.
longptr listboxproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);
longptr comboboxproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);
longptr combolistproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);
longptr scrollbarproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);
longptr trackbarproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);
longptr tabcontrolproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);
longptr progressproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);

// Sends WM_COMMAND with a notification code from a control to its parent.
void notifyparent(unsigned long control, unsigned long code);

// Lets the parent choose a control's colours: the context gets the control's default text and
// background colours, then the parent is asked with `message` (WM_CTLCOLOREDIT,
// WM_CTLCOLORBTN, WM_CTLCOLORSTATIC) and may change them. Returns the brush it answers, 0 for
// the class background.
ulongptr controlbrush(unsigned long control, unsigned int message, ulongptr dc);
// WM_ERASEBKGND of a control: fills the client area with the brush the parent answers, or
// with the class background. Returns 1 when something was filled.
longptr erasecontrol(unsigned long control, unsigned int message, ulongptr dc);

} // namespace vek::platform
