// The standard control classes of the window system: buttons, static controls, and the classes
// that for now only keep their text (combo and list boxes, scroll bars, trackbars, tab strips,
// progress bars); the edit control has a file of its own.
#include "vek/platform/gdiapi.h"
#include "vek/platform/winapi.h"
#include "vek/platform/windows.h"
#include "vek/platform/windowsystem.h"

#include <vector>

namespace vek::platform {

namespace {

// Runs the button and static controls, gives the simpler classes one shared procedure, and
// registers them all with the window system. Messages enter through a class procedure; mouse and
// keyboard input to a button passes through setpushed and ends in click, which changes the check
// mark by sending the button BM_SETCHECK and then tells the parent with WM_COMMAND. Per-window
// state hangs on the window record and is reached through dataof, while the control's type and
// options are read from its window style on each use. Backgrounds are filled with a brush the
// parent is asked for, with the class background as the fallback.
struct buttondata : controldata {
    unsigned long check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool spacedown = false;
    unsigned long image = 0;
};

// The icon and image messages share this one field, so STM_GETICON also returns a handle that
// STM_SETIMAGE stored.
struct staticdata : controldata {
    unsigned long image = 0;
};

// Finds the control's state through its window record, creating it on first use, so a message that
// arrives before WM_CREATE still finds it. The record owns the state; callers must not keep the
// pointer beyond the window's life. Null when the window does not exist or its state is of another
// type.
template <typename data> data* dataof(unsigned long window) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return nullptr;
    }
    if (record->control == nullptr) {
        record->control = std::make_unique<data>();
    }
    // The checked cast gives null when the record already holds the state of a different kind of
    // control, which is why callers test the result.
    return dynamic_cast<data*>(record->control.get());
}

unsigned long styleof(unsigned long window) {
    return static_cast<unsigned long>(getwindowlong(window, GWL_STYLE));
}

// The type is a number in the low bits of the style, not a set of flags: a style of 0x50010009
// gives 9, BS_AUTORADIOBUTTON. Compare it with ==, never with &.
unsigned long buttontype(unsigned long window) {
    return styleof(window) & BS_TYPEMASK;
}

// The types that carry a check mark; BM_SETCHECK ignores the others, so their check stays
// BST_UNCHECKED.
bool ischeckable(unsigned long type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
           type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
}

void repaint(unsigned long window) {
    invalidaterect(window, nullptr, true);
}

// Takes the packed client coordinates of a mouse message. The right and bottom edges are outside:
// a client area 80 wide holds x from 0 to 79.
bool inclient(unsigned long window, long lparam) {
    windowrect client;
    getclientrect(window, &client);
    long x = getx(lparam);
    long y = gety(lparam);
    return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// Unchecks the other automatic radio buttons of the button's group.
void uncheckgroup(unsigned long button) {
    unsigned long parent = getancestor(button, GA_PARENT);
    windowrecord* record = findwindow(parent);
    if (record == nullptr) {
        return;
    }
    // A copy, because the messages sent below run window procedures that may change the parent's
    // list of children.
    std::vector<unsigned long> siblings = record->children;
    std::size_t at = 0;
    while (at < siblings.size() && siblings[at] != button) {
        ++at;
    }
    // Walks back to the child that opens the group, the nearest one at or before the button with
    // WS_GROUP, or to the first child when none has it.
    std::size_t first = at;
    while (first > 0 && (styleof(siblings[first]) & WS_GROUP) == 0) {
        --first;
    }
    for (std::size_t i = first; i < siblings.size(); ++i) {
        // The next WS_GROUP starts another group. With children A (WS_GROUP), B, C, D (WS_GROUP)
        // and C checked, first is 0, A and B are unchecked and the loop stops at D.
        if (i > first && (styleof(siblings[i]) & WS_GROUP) != 0) {
            break;
        }
        // Sending BST_UNCHECKED does not lead back here, since BM_SETCHECK calls this function
        // only for BST_CHECKED.
        if (siblings[i] != button && buttontype(siblings[i]) == BS_AUTORADIOBUTTON) {
            sendmessage(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
}

// Completes a click from the mouse or the space bar. Only the automatic types change their own
// check; for the others the parent decides on BN_CLICKED.
void click(unsigned long button) {
    buttondata* data = dataof<buttondata>(button);
    if (data == nullptr) {
        return;
    }
    switch (buttontype(button)) {
    case BS_AUTOCHECKBOX:
        sendmessage(button, BM_SETCHECK, data->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED,
                    0);
        break;
    case BS_AUTO3STATE:
        // Cycles unchecked 0, checked 1, indeterminate 2 and back to 0.
        sendmessage(button, BM_SETCHECK, (data->check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        sendmessage(button, BM_SETCHECK, BST_CHECKED, 0);
        break;
    default:
        break;
    }
    // Comes after the check has changed, so a parent that asks for it while handling BN_CLICKED
    // gets the new value.
    notifyparent(button, BN_CLICKED);
}

// Repaints only on a real change, so the stream of mouse moves during a press does not redraw the
// button each time.
void setpushed(unsigned long button, bool pushed) {
    buttondata* data = dataof<buttondata>(button);
    if (data != nullptr && data->pushed != pushed) {
        data->pushed = pushed;
        repaint(button);
    }
}

// Tells the dialog manager how to treat the button, for instance which one is the default. A group
// box answers as a static control because it takes no input.
long dialogcodeofbutton(unsigned long type) {
    switch (type) {
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
    case BS_OWNERDRAW:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

// Handles both directions of a focus change: it may choose a radio button on gain, drops an
// unfinished press on loss, and last sends the parent the focus notification if the style asks for
// it.
void buttonfocus(unsigned long window, bool gained) {
    buttondata* data = dataof<buttondata>(window);
    if (data == nullptr) {
        return;
    }
    data->focused = gained;
    repaint(window);
    unsigned long type = buttontype(window);
    // While the mouse is pressing the button it holds the capture, and the choice is then left to
    // the button's release; otherwise one mouse click would notify the parent twice.
    if (gained && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) &&
        getcapture() != window && data->check != BST_CHECKED) {
        // A radio button reached by the keyboard is chosen as it gets the focus.
        if (type == BS_AUTORADIOBUTTON) {
            sendmessage(window, BM_SETCHECK, BST_CHECKED, 0);
        }
        notifyparent(window, BN_CLICKED);
    }
    if (!gained) {
        // Forgets a held space bar, so that its release after the focus has returned does not
        // count as a click.
        if (data->spacedown) {
            data->spacedown = false;
            setpushed(window, false);
        }
        if (getcapture() == window) {
            releasecapture();
        }
    }
    // The BN_CLICKED sent above may have led the parent to destroy the window, hence the iswindow
    // test.
    if ((styleof(window) & BS_NOTIFY) != 0 && iswindow(window)) {
        notifyparent(window, gained ? BN_SETFOCUS : BN_KILLFOCUS);
    }
}

long buttonproc(unsigned long window, unsigned int message, unsigned long wparam, long lparam) {
    unsigned long type = buttontype(window);
    switch (message) {
    case WM_CREATE:
        dataof<buttondata>(window);
        return 0;
    case WM_GETDLGCODE:
        return dialogcodeofbutton(type);
    case WM_ERASEBKGND:
        return erasecontrol(window, WM_CTLCOLORBTN, wparam);
    case WM_NCHITTEST:
        // Being transparent to the mouse lets a group box pass clicks on to the controls it
        // surrounds.
        return type == BS_GROUPBOX ? HTTRANSPARENT : defwindowproc(window, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second press of a quick pair arrives as WM_LBUTTONDBLCLK;
    // treating it as a plain press keeps fast clicking from losing every other click.
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX) {
            return 0;
        }
        // The capture must come before the focus: buttonfocus sees it and leaves a radio button
        // unchosen until the mouse is released.
        setcapture(window);
        setfocus(window);
        setpushed(window, true);
        return 0;
    case WM_MOUSEMOVE:
        // With the capture held, moves outside the button arrive too; it pops up when the pointer
        // leaves and goes down again when it returns.
        if (getcapture() == window) {
            setpushed(window, inclient(window, lparam));
        }
        return 0;
    case WM_LBUTTONUP:
        if (getcapture() == window) {
            buttondata* data = dataof<buttondata>(window);
            // Read before the capture is released, because the WM_CAPTURECHANGED handler clears
            // it.
            bool pushed = data != nullptr && data->pushed;
            releasecapture();
            // Releasing outside the button cancels the click.
            if (pushed && inclient(window, lparam)) {
                click(window);
            }
        }
        return 0;
    case WM_CAPTURECHANGED:
        setpushed(window, false);
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_SPACE && type != BS_GROUPBOX) {
            buttondata* data = dataof<buttondata>(window);
            // A held key repeats WM_KEYDOWN; only the first one starts the press.
            if (data != nullptr && !data->spacedown) {
                data->spacedown = true;
                setpushed(window, true);
            }
        }
        return 0;
    case WM_KEYUP:
        if (wparam == VK_SPACE) {
            buttondata* data = dataof<buttondata>(window);
            // A release counts only if the press began on this button, so a space bar pressed
            // elsewhere does nothing.
            if (data != nullptr && data->spacedown) {
                data->spacedown = false;
                // Saved before setpushed clears it; it is already false when the press was
                // cancelled meanwhile, for example by a lost capture, and then no click follows.
                bool pushed = data->pushed;
                setpushed(window, false);
                if (pushed) {
                    click(window);
                }
            }
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        buttonfocus(window, message == WM_SETFOCUS);
        return 0;
    case BM_GETCHECK: {
        buttondata* data = dataof<buttondata>(window);
        return data != nullptr ? static_cast<long>(data->check) : 0;
    }
    case BM_SETCHECK: {
        buttondata* data = dataof<buttondata>(window);
        if (data == nullptr || !ischeckable(type)) {
            return 0;
        }
        unsigned long check = wparam & (BST_CHECKED | BST_INDETERMINATE);
        // Two-state types cannot show the indeterminate state: a request for 2 is stored as 1.
        if (type != BS_3STATE && type != BS_AUTO3STATE && check == BST_INDETERMINATE) {
            check = BST_CHECKED;
        }
        if (data->check != check) {
            data->check = check;
            repaint(window);
        }
        // Runs even when the button was checked already, so the rest of its group is unchecked in
        // any case.
        if (type == BS_AUTORADIOBUTTON && check == BST_CHECKED) {
            uncheckgroup(window);
        }
        return 0;
    }
    case BM_GETSTATE: {
        buttondata* data = dataof<buttondata>(window);
        if (data == nullptr) {
            return 0;
        }
        // The check sits in the low two bits with the flags above it: checked, pushed and focused
        // gives 1 | 4 | 8 = 13.
        return static_cast<long>(data->check | (data->pushed ? BST_PUSHED : 0) |
                                 (data->focused ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
        setpushed(window, wparam != 0);
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 bits, the button's own styles, are replaced; the general window styles
        // above them stay. 0x50010003 with a wparam of 9 becomes 0x50010009.
        setwindowlong(window, GWL_STYLE,
                      static_cast<long>((styleof(window) & ~0xFFFFul) | (wparam & 0xFFFF)));
        if (lparam != 0) {
            repaint(window);
        }
        return 0;
    case BM_CLICK:
        // Plays a whole mouse click at client point (0, 0), so focus, capture and notification
        // follow the same path as a real one.
        sendmessage(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        sendmessage(window, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_SETIMAGE: {
        buttondata* data = dataof<buttondata>(window);
        unsigned long before = data != nullptr ? data->image : 0;
        if (data != nullptr) {
            data->image = static_cast<unsigned long>(lparam);
            repaint(window);
        }
        return static_cast<long>(before);
    }
    case BM_GETIMAGE: {
        buttondata* data = dataof<buttondata>(window);
        return data != nullptr ? static_cast<long>(data->image) : 0;
    }
    case WM_ENABLE:
        repaint(window);
        return 0;
    case WM_SETTEXT: {
        // The default procedure takes the new text first; the repaint then shows it.
        long result = defwindowproc(window, message, wparam, lparam);
        repaint(window);
        return result;
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

bool istextstatic(unsigned long style) {
    unsigned long type = style & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
           type == SS_LEFTNOWORDWRAP;
}

// Translates the static's style into drawtext flags: SS_CENTER gives DT_CENTER | DT_WORDBREAK,
// while SS_SIMPLE gives DT_LEFT | DT_SINGLELINE.
unsigned int statictextformat(unsigned long style) {
    unsigned long type = style & SS_TYPEMASK;
    unsigned int format = type == SS_CENTER  ? gdi::DT_CENTER
                          : type == SS_RIGHT ? gdi::DT_RIGHT
                                             : gdi::DT_LEFT;
    format |=
        type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP ? gdi::DT_SINGLELINE : gdi::DT_WORDBREAK;
    return (style & SS_NOPREFIX) != 0 ? format | gdi::DT_NOPREFIX : format;
}

// A text static paints its background and text in the colours its parent chooses.
void paintstatictext(unsigned long window) {
    paintinfo paint;
    unsigned long dc = beginpaint(window, &paint);
    if (dc != 0) {
        // Also sets the text colours in dc, so the grey of a disabled control has to be set after
        // it or it would be overwritten.
        erasecontrol(window, WM_CTLCOLORSTATIC, dc);
        if (!iswindowenabled(window)) {
            gdi::settextcolor(dc, getsyscolor(COLOR_GRAYTEXT));
        }
        windowrect client;
        getclientrect(window, &client);
        gdi::rect area{client.left, client.top, client.right, client.bottom};
        // Longer text is cut to what fits the buffer, 1023 characters and the terminating zero.
        char text[1024];
        int length = getwindowtext(window, text, sizeof text);
        gdi::drawtext(dc, text, length, area, statictextformat(styleof(window)));
    }
    endpaint(window, &paint);
}

long staticproc(unsigned long window, unsigned int message, unsigned long wparam, long lparam) {
    bool notify = (styleof(window) & SS_NOTIFY) != 0;
    switch (message) {
    case WM_ERASEBKGND:
        // Text statics paint their whole area with the text.
        return istextstatic(styleof(window)) ? 1 : erasecontrol(window, WM_CTLCOLORSTATIC, wparam);
    case WM_PAINT:
        if (!istextstatic(styleof(window))) {
            return defwindowproc(window, message, wparam, lparam);
        }
        paintstatictext(window);
        return 0;
    case WM_NCHITTEST:
        // Without SS_NOTIFY the mouse goes to whatever lies beneath the static, so it gets no
        // clicks to report.
        return notify ? defwindowproc(window, message, wparam, lparam) : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (notify) {
            notifyparent(window, STN_CLICKED);
        }
        return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
        staticdata* data = dataof<staticdata>(window);
        unsigned long before = data != nullptr ? data->image : 0;
        if (data != nullptr) {
            // STM_SETICON carries the handle in wparam, STM_SETIMAGE in lparam. The previous
            // handle is returned to the sender.
            data->image = static_cast<unsigned long>(message == STM_SETICON ? wparam : lparam);
            repaint(window);
        }
        return static_cast<long>(before);
    }
    case STM_GETICON:
    case STM_GETIMAGE: {
        staticdata* data = dataof<staticdata>(window);
        return data != nullptr ? static_cast<long>(data->image) : 0;
    }
    case WM_ENABLE:
        repaint(window);
        return 0;
    case WM_SETTEXT: {
        long result = defwindowproc(window, message, wparam, lparam);
        repaint(window);
        return result;
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

// The classes that keep only their text for now: they take the focus when clicked and ask the
// dialog manager for the keys their full versions use.
long minorcontrol(unsigned long window, unsigned int message, unsigned long wparam, long lparam,
                  long dialogcode, bool focusable) {
    switch (message) {
    case WM_GETDLGCODE:
        return dialogcode;
    case WM_LBUTTONDOWN:
        if (focusable) {
            setfocus(window);
        }
        return 0;
    case WM_ENABLE:
        repaint(window);
        return 0;
    case WM_SETTEXT: {
        long result = defwindowproc(window, message, wparam, lparam);
        repaint(window);
        return result;
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

long comboproc(unsigned long window, unsigned int message, unsigned long wparam, long lparam) {
    return minorcontrol(window, message, wparam, lparam, DLGC_WANTARROWS | DLGC_WANTCHARS, true);
}

long listproc(unsigned long window, unsigned int message, unsigned long wparam, long lparam) {
    return minorcontrol(window, message, wparam, lparam, DLGC_WANTARROWS | DLGC_WANTCHARS, true);
}

// Shared by the scroll bar, trackbar and tab strip classes, which ask for the arrow keys but not
// for typed characters.
long arrowsproc(unsigned long window, unsigned int message, unsigned long wparam, long lparam) {
    return minorcontrol(window, message, wparam, lparam, DLGC_WANTARROWS, true);
}

// A progress bar takes no input: it asks for no keys and a click does not give it the focus.
long progressproc(unsigned long window, unsigned int message, unsigned long wparam, long lparam) {
    return minorcontrol(window, message, wparam, lparam, 0, false);
}

} // namespace

// Packs the control's id into the low word and the code into the high word: id 5 with BN_SETFOCUS
// (6) gives 0x00060005. The message is sent, not posted, so the parent has handled it, and may
// even have destroyed the control, when this returns.
void notifyparent(unsigned long control, unsigned long code) {
    unsigned long parent = getancestor(control, GA_PARENT);
    if (parent != 0) {
        sendmessage(parent, WM_COMMAND, makelong(getdlgctrlid(control), code),
                    static_cast<long>(control));
    }
}

// Prepares dc with default colours and then asks the parent, which can change them and return a
// brush. Returns 0 when there is no parent or it names no brush.
unsigned long controlbrush(unsigned long control, unsigned int message, unsigned long dc) {
    windowrecord* record = findwindow(control);
    if (record == nullptr) {
        return 0;
    }
    unsigned long background = record->wclass->background;
    gdi::settextcolor(dc, getsyscolor(COLOR_WINDOWTEXT));
    // A class background is a system colour index plus one, so that 0 can mean none; subtracting
    // one gives the index back.
    gdi::setbkcolor(dc, background != 0 ? getsyscolor(static_cast<int>(background) - 1)
                                        : getsyscolor(COLOR_WINDOW));
    gdi::setbkmode(dc, gdi::OPAQUE);
    unsigned long parent = getancestor(control, GA_PARENT);
    return parent != 0 ? static_cast<unsigned long>(
                             sendmessage(parent, message, dc, static_cast<long>(control)))
                       : 0;
}

// Fills the client area with the parent's brush, or leaves the erasing to the default procedure
// when there is none. dc keeps the colours chosen on the way, which paintstatictext relies on for
// its text.
long erasecontrol(unsigned long control, unsigned int message, unsigned long dc) {
    unsigned long brush = controlbrush(control, message, dc);
    if (brush == 0) {
        return defwindowproc(control, WM_ERASEBKGND, dc, 0);
    }
    windowrect client;
    getclientrect(control, &client);
    gdi::fillrect(dc, gdi::rect{client.left, client.top, client.right, client.bottom}, brush);
    return 1;
}

// Ties each class name to its procedure, class styles and background. Statics lack CS_DBLCLKS, so
// each press of a quick pair reaches staticproc as WM_LBUTTONDOWN and sends its own STN_CLICKED.
void registersystemclasses(windowsystemstate& state) {
    // One is added because controlbrush takes it off again, the usual form for a system colour as
    // class background.
    constexpr unsigned long face = COLOR_BTNFACE + 1;
    constexpr unsigned long window = COLOR_WINDOW + 1;
    // Makes a change of width or height redraw the whole control instead of just the newly exposed
    // part.
    constexpr unsigned int redraw = CS_HREDRAW | CS_VREDRAW;
    addsystemclass(state, "BUTTON", buttonproc, redraw | CS_DBLCLKS, face, 0);
    addsystemclass(state, "EDIT", editproc, CS_DBLCLKS, window, 0);
    addsystemclass(state, "STATIC", staticproc, 0, face, 0);
    addsystemclass(state, "COMBOBOX", comboproc, redraw | CS_DBLCLKS, window, 0);
    addsystemclass(state, "LISTBOX", listproc, CS_DBLCLKS, window, 0);
    addsystemclass(state, "SCROLLBAR", arrowsproc, redraw | CS_DBLCLKS, face, 0);
    addsystemclass(state, "msctls_trackbar32", arrowsproc, 0, face, 0);
    addsystemclass(state, "SysTabControl32", arrowsproc, redraw | CS_DBLCLKS, face, 0);
    addsystemclass(state, "msctls_progress32", progressproc, redraw, face, 0);
    // The dialog class needs DLGWINDOWEXTRA bytes with each window, where a dialog keeps its own
    // values.
    addsystemclass(state, "#32770", defdlgproc, CS_DBLCLKS | CS_SAVEBITS, face, DLGWINDOWEXTRA);
}

} // namespace vek::platform
