// Window system: the window system (windows, classes, messages, painting, focus, capture,
// timers, dialogs), with the semantics of the Win32 user interface.
#pragma once

#include "vek/longptr.h"

namespace vekutil {
class image;
}

namespace vek::platform {

struct dialogtemplate;

// The window system runs in the process, on the thread that uses it; its state is process-wide
// and unguarded. Message numbers, styles and codes are those of vek/windowsystem/winapi.h.
//
// Handles are unsigned longs, never 0, and not handed out again while the window they name is
// alive. A window's rectangle is kept in its parent's client coordinates, a top-level window's
// in screen coordinates; the screen is a virtual one of screenwidth x screenheight pixels.
// The non-client frame takes 4 pixels on each side for WS_THICKFRAME, else 3 for WS_DLGFRAME or
// WS_EX_DLGMODALFRAME, else 1 for WS_BORDER, 2 more for WS_EX_CLIENTEDGE and 1 for
// WS_EX_STATICEDGE, and a caption bar of 18 pixels at the top for WS_CAPTION. Scroll-bar
// styles take no room. The frame is not painted.
constexpr long screenwidth = 1920;
constexpr long screenheight = 1080;

struct windowpoint {
    long x = 0;
    long y = 0;
};

struct windowrect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

// A window procedure; it returns the message's result. Dialog procedures have the same form
// and return non-zero for a message they handled.
using windowproc = longptr (*)(unsigned long window, unsigned int message, ulongptr wparam,
                               longptr lparam);
// Called for WM_TIMER by dispatchmessage when a timer was set with one.
using timerproc = void (*)(unsigned long window, unsigned int message, unsigned long id,
                           unsigned long time);

// A window class. `background` is 0 (the background is not erased) or a system colour index + 1
// (COLOR_BTNFACE + 1), which the default procedure fills the update area with on WM_ERASEBKGND.
// `windowextra` bytes are kept with each window, reached with get/setwindowlong at indexes
// from 0 in steps of 8.
struct windowclass {
    unsigned int style = 0;
    windowproc procedure = nullptr;
    int classextra = 0;
    int windowextra = 0;
    ulongptr module = 0;
    unsigned long icon = 0;
    unsigned long cursor = 0;
    ulongptr background = 0;
    char const* menuname = nullptr;
    char const* classname = nullptr;
};

// The long parameter of WM_NCCREATE and WM_CREATE.
struct createstruct {
    longptr param = 0;
    ulongptr module = 0;
    unsigned long menu = 0; // the control id of a child window
    unsigned long parent = 0;
    long cy = 0;
    long cx = 0;
    long y = 0;
    long x = 0;
    unsigned long style = 0;
    char const* name = nullptr;
    char const* classname = nullptr;
    unsigned long exstyle = 0;
};

struct message {
    unsigned long window = 0;
    unsigned int message = 0;
    ulongptr wparam = 0;
    longptr lparam = 0;
    unsigned long time = 0;
    windowpoint point; // the cursor position in screen coordinates when it was posted
};

// The long parameter of WM_GETMINMAXINFO.
struct minmaxinfo {
    windowpoint reserved;
    windowpoint maxsize;
    windowpoint maxposition;
    windowpoint mintracksize;
    windowpoint maxtracksize;
};

// The long parameter of WM_WINDOWPOSCHANGING (which may change it) and WM_WINDOWPOSCHANGED.
struct windowpos {
    unsigned long window = 0;
    unsigned long insertafter = 0;
    long x = 0;
    long y = 0;
    long cx = 0;
    long cy = 0;
    unsigned int flags = 0;
};

// The header that the long parameter of WM_NOTIFY points to; codes are those of winapi.h.
struct notifyheader {
    unsigned long from = 0;
    unsigned long id = 0;
    int code = 0;
};

// The scroll information of SBM_SETSCROLLINFO and SBM_GETSCROLLINFO; `mask` (SIF_ of
// winapi.h) says which fields count.
struct scrollinfo {
    unsigned int size = sizeof(scrollinfo);
    unsigned int mask = 0;
    int min = 0;
    int max = 0;
    unsigned int page = 0;
    int pos = 0;
    int trackpos = 0;
};

// A tab of TCM_INSERTITEM, TCM_GETITEM and TCM_SETITEM; `mask` (TCIF_ of winapi.h) says which
// fields count. For TCM_GETITEM `text` is the buffer of `textmax` characters to fill.
struct tabitem {
    unsigned int mask = 0;
    unsigned long state = 0;
    unsigned long statemask = 0;
    char* text = nullptr;
    int textmax = 0;
    int image = -1;
    longptr param = 0;
};

// What beginpaint hands out: the device context, whether the background still needs erasing
// (WM_ERASEBKGND returned 0), and the area to paint in client coordinates.
struct paintinfo {
    ulongptr dc = 0;
    bool erase = false;
    windowrect paint;
};

// The target behind a device context handle. The handle is that of a device context of
// vek/gdi/devicecontext.h made from this record, so the drawing functions of
// vek/gdi/gdiapi.h paint with it; the window system installs itself as the window
// services of vek/windowsystem/windowsurface.h when it starts. Every top-level window owns a
// picture (BGRA, type 18, rows from the top, of the window's size up to 8192 x 8192) into which it
// and all its descendants paint. `origin` is where the window's client point (0, 0) lies in the
// picture; `clip` is the area, in picture coordinates and inside the picture, that painting
// may touch: the client area of the window and of each ancestor, and for beginpaint the
// update area. An empty clip means nothing can be painted. `state` is free for the painter:
// when it is set together with `freestate`, freestate(state) is called when the context is
// given back (endpaint, releasedc).
struct devicesurface {
    vekutil::image* picture = nullptr;
    unsigned long window = 0;
    windowpoint origin;
    windowrect clip;
    void* state = nullptr;
    void (*freestate)(void* state) = nullptr;
};

// Classes. A class belongs to the module it is registered for; the system classes ("BUTTON",
// "EDIT", "STATIC", "COMBOBOX", "LISTBOX", "SCROLLBAR", "msctls_trackbar32",
// "SysTabControl32", "msctls_progress32" and the dialog class "#32770") to every module.
// Lookup goes: the module's own class, a CS_GLOBALCLASS class, a system class; names compare
// without regard to case. registerclass returns a non-zero atom, or 0 when the module already
// has that class or the class lacks a name or procedure. unregisterclass fails while windows
// of the class exist, and for system classes.
unsigned short registerclass(windowclass const& wc);
bool unregisterclass(char const* classname, ulongptr module);
// Copies the class name of `window` as getwindowtext copies text.
int getclassname(unsigned long window, char* dest, int room);

// Creates a window: WM_GETMINMAXINFO for resizable top-level windows, WM_NCCREATE, WM_CREATE
// (-1 fails the creation), WM_SIZE and WM_MOVE, then showwindow when WS_VISIBLE is asked for.
// With WS_CHILD `parent` is the parent and `menu` the control id; otherwise `parent` names
// the owner (its top-level window). New children go to the bottom of their siblings' order,
// which is the order of dialog navigation; new top-level windows to the top. Returns 0 when
// the class is unknown, a child's parent does not exist or the window refuses creation.
unsigned long createwindow(unsigned long exstyle, char const* classname, char const* text,
                           unsigned long style, long x, long y, long width, long height,
                           unsigned long parent, unsigned long menu, ulongptr module,
                           longptr param);
// Destroys the window's owned windows, hides it, moves the focus away from it and releases
// the capture it holds, sends WM_DESTROY to it and then to its descendants (parents before
// children, while all still exist), then WM_NCDESTROY and frees them, children first. Its
// timers and posted messages go with it.
bool destroywindow(unsigned long window);
bool iswindow(unsigned long window);
// True when the window and all its ancestors have WS_VISIBLE.
bool iswindowvisible(unsigned long window);
bool iswindowenabled(unsigned long window);
bool ischild(unsigned long parent, unsigned long window);
// The parent of a child window, the owner of a top-level window.
unsigned long getparent(unsigned long window);
unsigned long getancestor(unsigned long window, unsigned int which);
unsigned long getwindow(unsigned long window, unsigned int relation);

// Window longs: GWLP_WNDPROC, GWLP_HINSTANCE, GWLP_HWNDPARENT, GWLP_ID, GWL_STYLE,
// GWL_EXSTYLE, GWLP_USERDATA and the class's extra bytes (indexes 0, 8, ...; the dialog class
// keeps DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER there). setwindowlong returns the value
// before; both give 0 for an unknown window or index. Replacing GWLP_WNDPROC subclasses the
// window; the replacement reaches the old procedure through callwindowproc.
longptr getwindowlong(unsigned long window, int index);
longptr setwindowlong(unsigned long window, int index, longptr value);
longptr callwindowproc(windowproc procedure, unsigned long window, unsigned int message,
                       ulongptr wparam, longptr lparam);
// The default procedure: text (WM_NCCREATE, WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH),
// WM_ERASEBKGND with the class background, WM_PAINT (validates), WM_CLOSE (destroys),
// WM_CANCELMODE (releases the capture), WM_WINDOWPOSCHANGING (tracking limits of resizable
// top-level windows), WM_WINDOWPOSCHANGED (WM_MOVE, WM_SIZE), WM_NCHITTEST, WM_GETMINMAXINFO
// defaults; 0 for the rest.
longptr defwindowproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);

unsigned long getdlgctrlid(unsigned long window);
// The first child of `dialog` with the control id, or 0.
unsigned long getdlgitem(unsigned long dialog, int id);
longptr senddlgitemmessage(unsigned long dialog, int id, unsigned int message, ulongptr wparam,
                           longptr lparam);

bool setwindowtext(unsigned long window, char const* text);
// Copies at most room - 1 characters and a NUL (WM_GETTEXT); returns the characters copied.
int getwindowtext(unsigned long window, char* dest, int room);
int getwindowtextlength(unsigned long window);

// Show commands of winapi.h. Sends WM_SHOWWINDOW when the visibility changes, then moves with
// SWP_SHOWWINDOW or SWP_HIDEWINDOW; showing a top-level window activates it unless the command
// says not to. Hiding a window moves the focus out of it to its parent. Returns whether the
// window was visible before.
bool showwindow(unsigned long window, int command);
// Disabling sends WM_CANCELMODE and takes the focus away from the window; WM_ENABLE follows a
// change. Returns true when the window was disabled before.
bool enablewindow(unsigned long window, bool enable);
// WM_WINDOWPOSCHANGING (whose answer may change the position), the change, then
// WM_WINDOWPOSCHANGED; the areas left and entered are invalidated unless SWP_NOREDRAW.
bool setwindowpos(unsigned long window, unsigned long insertafter, long x, long y, long cx, long cy,
                  unsigned int flags);
bool movewindow(unsigned long window, long x, long y, long width, long height, bool repaint);
// The window's rectangle in screen coordinates.
bool getwindowrect(unsigned long window, windowrect* rect);
// The client area: left and top 0.
bool getclientrect(unsigned long window, windowrect* rect);
bool clienttoscreen(unsigned long window, windowpoint* point);
bool screentoclient(unsigned long window, windowpoint* point);
// Maps points from the client coordinates of `from` to those of `to` (0: the screen).
bool mapwindowpoints(unsigned long from, unsigned long to, windowpoint* points, int count);
// The deepest visible window at a screen point, by the hit tests of the windows: one
// answering HTTRANSPARENT lets the windows below it have the point; a disabled child gives
// it to its parent. 0 outside every window.
unsigned long windowfrompoint(windowpoint point);

// Messages. sendmessage calls the window procedure at once (0 for an unknown window).
// postmessage queues the message (window 0: a message of the thread); false for an unknown
// window. getmessage takes, in this order: posted messages, input (from vek/windowsystem/input.h),
// the quit request, WM_PAINT for the first visible window with an update area (parents before
// children), WM_TIMER for the timer due first. With nothing to take it waits for the next
// timer (the test clock jumps there at once); when nothing can arrive any more (no timer,
// no paint, nothing queued) it returns -1, so that a loop written `while (getmessage(...) > 0)`
// ends instead of waiting for ever. It returns 0 for WM_QUIT and 1 otherwise. A filter window
// takes only its own messages; min and max 0 take all messages.
longptr sendmessage(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);
bool postmessage(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam);
void postquitmessage(int exitcode);
int getmessage(message* msg, unsigned long window, unsigned int min, unsigned int max);
// As getmessage without waiting; false when nothing is there. PM_REMOVE takes the message.
bool peekmessage(message* msg, unsigned long window, unsigned int min, unsigned int max,
                 unsigned int remove);
// Posts WM_CHAR (WM_SYSCHAR) for a key down that makes a character under the keyboard state of
// the messages taken so far (US layout; Shift and Control as the keyboard gives them). True
// when the message was a key message.
bool translatemessage(message const* msg);
longptr dispatchmessage(message const* msg);

// Focus and activation. setfocus sends WM_KILLFOCUS to the window losing the focus and
// WM_SETFOCUS to the one gaining it, activating its top-level window first; 0 takes the focus
// from every window. Both return the window that had it.
unsigned long setfocus(unsigned long window);
unsigned long getfocus();
// Sends WM_ACTIVATE (WA_INACTIVE to the window losing the activation, then WA_ACTIVE or
// WA_CLICKACTIVE to the new one) and brings the new one to the top.
unsigned long setactivewindow(unsigned long window);
unsigned long getactivewindow();

// Mouse capture: mouse input goes to the capture window wherever the mouse is. A window
// losing the capture gets WM_CAPTURECHANGED with the new capture window.
unsigned long setcapture(unsigned long window);
bool releasecapture();
unsigned long getcapture();

// Timers. A timer of a window is named by the window and its id; one of window 0 gets a new
// id. Setting it again restarts it. WM_TIMER arrives when the timer is due and the queue has
// nothing else; the next period starts when it is taken. Returns the id, 0 on failure.
unsigned long settimer(unsigned long window, unsigned long id, unsigned long milliseconds,
                       timerproc procedure);
bool killtimer(unsigned long window, unsigned long id);

// The clock of the window system in milliseconds: real time, or the test clock, which
// starts at 0, stands still and moves only by advancetestclock (and by a wait for a timer).
unsigned long tickcount();
void usetestclock(bool on);
void advancetestclock(unsigned long milliseconds);

// Key state of a virtual key (winapi.h): bit 15 set while the key is down. The asynchronous
// state follows the input as it is given (bit 0: pressed since the last call); getkeystate
// follows the input messages taken from the queue so far.
short getasynckeystate(int key);
short getkeystate(int key);

// The warning beep: recorded and counted, no sound.
bool messagebeep(unsigned int type);
unsigned long beepcount();
unsigned int lastbeep();

// Painting. The update area of a window is kept as one rectangle, the bounding box of what was
// invalidated. Invalidating a window includes the parts of its descendants it covers; a
// hidden window has nothing to paint. redrawwindow takes the RDW_ flags of winapi.h.
bool invalidaterect(unsigned long window, windowrect const* rect, bool erase);
bool validaterect(unsigned long window, windowrect const* rect);
bool redrawwindow(unsigned long window, windowrect const* rect, unsigned int flags);
// Sends WM_PAINT now when the window has an update area.
bool updatewindow(unsigned long window);
bool getupdaterect(unsigned long window, windowrect* rect, bool erase);
// Starts painting the update area: WM_ERASEBKGND first when erasing was asked for, then the
// window is valid. Returns the device context, 0 for an unknown window.
ulongptr beginpaint(unsigned long window, paintinfo* paint);
bool endpaint(unsigned long window, paintinfo const* paint);
// A device context on the whole client area; given back with releasedc.
ulongptr getdc(unsigned long window);
int releasedc(unsigned long window, ulongptr dc);
// The target of a device context handed out and not given back yet, or null.
devicesurface* surfaceof(ulongptr dc);
// The picture of the window's top-level window, or null.
vekutil::image const* getpicture(unsigned long window);
// A system colour (COLOR_* of winapi.h) as 0x00BBGGRR: the classic scheme of gdi::getsyscolor.
unsigned long getsyscolor(int index);

// Dialogs, made from the DIALOG and DIALOGEX templates of a module's resource script.
// Dialog units are converted with the dialog base units, an average character of 6 x 13
// pixels for every dialog font until setdialogbaseunits sets others: x pixels =
// round(x units * width / 4), y pixels = round(y units * height / 8).
void setdialogbaseunits(long width, long height);
// The base units: width in the low 16 bits, height in the high 16 bits.
long getdialogbaseunits();
bool mapdialogrect(unsigned long dialog, windowrect* rect);
// True when `module` has a dialog template of that id.
bool hasdialog(ulongptr module, unsigned long id);
// Creates a modeless dialog: the dialog window (class "#32770" or the template's), its
// controls in template order, WM_INITDIALOG with the first tab stop and `param`; a non-zero
// answer gives the focus to the first tab stop. With WS_CHILD in the template `parent` is the
// parent window, else the owner; a popup's position is relative to the owner's client area
// (the screen with DS_ABSALIGN or without owner), DS_CENTER centres it on the screen. The
// template's WS_VISIBLE shows it after the initialisation. 0 when there is no template, the
// dialog window cannot be made, or a control cannot (unless DS_NOFAILCREATE).
unsigned long createdialogparam(ulongptr module, unsigned long id, unsigned long parent,
                                windowproc dialogproc, longptr param);
// Runs a modal dialog: the owner is disabled, the dialog shown and a message loop with dialog
// navigation runs until enddialog; then the owner is enabled and the dialog destroyed. Returns
// the result of enddialog, -1 when the dialog cannot be made. A WM_QUIT taken by the loop
// ends it and is posted again.
long dialogboxparam(ulongptr module, unsigned long id, unsigned long owner, windowproc dialogproc,
                    longptr param);
// As dialogboxparam with a template made by the caller (null: -1); `module` owns the dialog.
long dialogboxindirectparam(ulongptr module, dialogtemplate const* made, unsigned long owner,
                            windowproc dialogproc, longptr param);
// Ends a modal dialog's loop with the result and hides the dialog; false for a window that is
// not a dialog.
bool enddialog(unsigned long dialog, long result);
// The procedure of the dialog class: calls the dialog procedure, and when that returns 0
// handles focus keeping, DM_GETDEFID and DM_SETDEFID, WM_NEXTDLGCTL, WM_CLOSE (a click on
// IDCANCEL) and the background, the rest as defwindowproc.
longptr defdlgproc(unsigned long dialog, unsigned int message, ulongptr wparam, longptr lparam);
// Dialog navigation: when the message is for the dialog or one of its descendants it is taken
// (navigation keys acted on, anything else translated and dispatched) and true is returned.
// Tab and Shift+Tab move among the tab stops (WM_NEXTDLGCTL), the arrows within a group,
// Enter clicks the focused push button or the default button (DM_GETDEFID; IDOK without one),
// Escape clicks IDCANCEL. A control keeps the keys it asks for with WM_GETDLGCODE.
bool isdialogmessage(unsigned long dialog, message* msg);
// The next (previous) visible, enabled control with WS_TABSTOP after `control`, wrapping
// round; the children of WS_EX_CONTROLPARENT windows take part as if they were the dialog's.
// `control` 0 starts at the beginning. Returns `control` itself when there is no other.
unsigned long getnextdlgtabitem(unsigned long dialog, unsigned long control, bool previous);
// The next (previous) visible, enabled control of the group of `control` (WS_GROUP opens a
// group), wrapping round inside it.
unsigned long getnextdlggroupitem(unsigned long dialog, unsigned long control, bool previous);

// The common control classes are always registered; this only answers true.
bool initcommoncontrols(unsigned long classes);

// Destroys every window and forgets the queue, timers, key states, beeps, capture, the test
// clock and the classes registered for modules: the window system as at start-up.
void resetwindows();

} // namespace vek::platform
