// The dialog manager: dialogs from templates, modal loops, the dialog class procedure and
// keyboard navigation.
#include "vek/windowsystem/windows.h"

#include "vek/resources/resources.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>

namespace vek::platform {

namespace {

// Builds dialogs out of templates measured in dialog units, runs modal ones in a nested message
// loop and turns keys into focus moves and commands. createdialog makes the window and its
// controls, then sends WM_INITDIALOG, and both the modeless and the modal entry points go through
// it. A dialoginfo attached to the window record carries the state that creation, defdlgproc,
// enddialog and the modal loop share: default id, saved focus, disabled owner, result and end
// flag. isdialogmessage turns keys into messages to the dialog, which defdlgproc answers after the
// dialog's own procedure has had its turn.
constexpr char const dialogclass[] = "#32770";

// a * b / c rounded half away from zero.
long muldiv(long a, long b, long c) {
    long long product = static_cast<long long>(a) * b;
    long long half = c / 2;
    return static_cast<long>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// Position and size are rounded separately, so controls of equal size in units stay equal in
// pixels wherever they stand. With a base unit of 6, x = 3 and cx = 3 give left 5 and right 10,
// where rounding the right edge itself would give 9.
windowrect topixels(long x, long y, long cx, long cy) {
    windowsystemstate& state = windowstate();
    long left = muldiv(x, state.baseunitx, 4);
    long top = muldiv(y, state.baseunity, 8);
    return {left, top, left + muldiv(cx, state.baseunitx, 4), top + muldiv(cy, state.baseunity, 8)};
}

// Null both for a handle without a record and for a window that is no dialog. Callers look it up
// again after sending messages, since a handler may have destroyed the dialog and its info.
dialoginfo* infoof(unsigned long dialog) {
    windowrecord* record = findwindow(dialog);
    return record != nullptr ? record->dialog.get() : nullptr;
}

long dialogcode(unsigned long control) {
    return sendmessage(control, WM_GETDLGCODE, 0, 0);
}

// Looks at the window's own style bits and not at its parents; navigationorder covers those by not
// descending into a container that fails this test.
bool takespart(windowrecord const& record) {
    return (record.style & WS_VISIBLE) != 0 && (record.style & WS_DISABLED) == 0;
}

// The controls of the dialog in navigation order, those of WS_EX_CONTROLPARENT windows in
// their place.
void navigationorder(unsigned long window, std::vector<unsigned long>& order) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return;
    }
    for (unsigned long child : record->children) {
        windowrecord* c = findwindow(child);
        if (c == nullptr || !takespart(*c)) {
            continue;
        }
        // The container itself is not put in the order, just its contents, so a panel can't become
        // a tab stop. A hidden or disabled panel was skipped above together with everything inside
        // it.
        if ((c->exstyle & WS_EX_CONTROLPARENT) != 0) {
            navigationorder(child, order);
        } else {
            order.push_back(child);
        }
    }
}

void setdialogfocus(unsigned long control) {
    // The range 0 to -1 selects the whole text, so typing after a keyboard move replaces what an
    // edit field held.
    if ((dialogcode(control) & DLGC_HASSETSEL) != 0) {
        sendmessage(control, EM_SETSEL, 0, -1);
    }
    setfocus(control);
}

void savefocus(unsigned long dialog) {
    unsigned long focus = getfocus();
    dialoginfo* info = infoof(dialog);
    // A focus outside the dialog leaves the earlier saved control as it is.
    if (info != nullptr && ischild(dialog, focus)) {
        info->savedfocus = focus;
    }
}

// Gives the focus back to the control that had it, or to the first tab stop.
void restorefocus(unsigned long dialog) {
    dialoginfo* info = infoof(dialog);
    if (info == nullptr) {
        return;
    }
    unsigned long target = info->savedfocus;
    // The saved control may have been destroyed, moved out of the dialog or disabled since it was
    // saved; then the first tab stop takes its place.
    if (target == 0 || !ischild(dialog, target) || !iswindowenabled(target)) {
        target = getnextdlgtabitem(dialog, 0, false);
        if (target == 0) {
            return;
        }
    }
    // Cleared before the focus moves, because setdialogfocus sends messages whose handlers could
    // destroy the dialog and leave info dangling.
    info->savedfocus = 0;
    setdialogfocus(target);
}

unsigned long finddefbutton(unsigned long dialog) {
    windowrecord* record = findwindow(dialog);
    if (record == nullptr) {
        return 0;
    }
    // Walks a copy of the list, as each dialogcode call runs a window procedure that may create or
    // destroy children. Only direct children are asked, not the controls inside panels.
    for (unsigned long child : std::vector<unsigned long>(record->children)) {
        if ((dialogcode(child) & DLGC_DEFPUSHBUTTON) != 0) {
            return child;
        }
    }
    return 0;
}

void setdefid(unsigned long dialog, unsigned long id) {
    dialoginfo* info = infoof(dialog);
    if (info == nullptr) {
        return;
    }
    // The old button has to be looked up before defid is overwritten. The new id is stored even if
    // no control carries it.
    unsigned long before = getdlgitem(dialog, static_cast<int>(info->defid));
    info->defid = id;
    unsigned long after = getdlgitem(dialog, static_cast<int>(id));
    // Asking for the button code first keeps BM_SETSTYLE away from controls that aren't push
    // buttons; a check box can be the default id without having its style replaced. The final 1
    // asks for a redraw.
    if (before != 0 && before != after && (dialogcode(before) & DLGC_DEFPUSHBUTTON) != 0) {
        sendmessage(before, BM_SETSTYLE, BS_PUSHBUTTON, 1);
    }
    if (after != 0 && (dialogcode(after) & DLGC_UNDEFPUSHBUTTON) != 0) {
        sendmessage(after, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    }
}

// Measures the frame by laying out a window of a known large size. The result is four thicknesses,
// not a rectangle: a client area of {3, 22, 9997, 9997} would give {3, 22, 3, 3}.
windowrect frameedges(unsigned long style, unsigned long exstyle) {
    constexpr long probe = 10000;
    windowrect client = clientinwindow(style, exstyle, probe, probe);
    return {client.left, client.top, probe - client.right, probe - client.bottom};
}

// Creates the controls in template order, which is also the order Tab and the arrow keys follow.
// On false the caller has to destroy the dialog, along with the controls already made.
bool makecontrols(unsigned long dialog, dialogtemplate const& made, ulongptr module) {
    unsigned long defbutton = 0;
    for (dialogcontrol const& c : made.controls) {
        windowrect rect = topixels(c.x, c.y, c.cx, c.cy);
        unsigned long control =
            createwindow(c.exstyle | WS_EX_NOPARENTNOTIFY, c.classname.c_str(), c.text.c_str(),
                         c.style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, dialog, c.id, module, 0);
        // Creating a control can run code that destroys the dialog. This comes before the test of
        // the control so that DS_NOFAILCREATE can't carry on with a dead parent.
        if (!iswindow(dialog)) {
            return false;
        }
        if (control == 0) {
            if ((made.style & DS_NOFAILCREATE) != 0) {
                continue;
            }
            return false;
        }
        if ((dialogcode(control) & DLGC_DEFPUSHBUTTON) != 0) {
            // If several buttons claim to be the default, the last one wins and the one before it
            // is turned back into a plain push button.
            if (defbutton != 0) {
                sendmessage(defbutton, BM_SETSTYLE, BS_PUSHBUTTON, 0);
            }
            defbutton = control;
            // The info is fetched anew since the messages just sent may have ended the dialog's
            // life.
            if (dialoginfo* info = infoof(dialog)) {
                info->defid = c.id;
            }
        }
    }
    return true;
}

// Common path of modeless and modal creation; returns 0 if there is no template, if the window or
// a needed control can't be made, or if the dialog is gone by the end. The steps depend on their
// order: owner disabled, window made hidden, info and procedure attached, controls made,
// WM_INITDIALOG sent, focus set, window shown.
unsigned long createdialog(ulongptr module, dialogtemplate const* made, unsigned long parent,
                           windowproc dialogproc, longptr param, bool modal) {
    if (made == nullptr) {
        return 0;
    }
    unsigned long style = made->style;
    unsigned long exstyle = made->exstyle;
    if ((style & DS_MODALFRAME) != 0) {
        exstyle |= WS_EX_DLGMODALFRAME;
    }
    // A DS_CONTROL dialog is a panel inside another one: it loses its caption and system menu, and
    // WS_EX_CONTROLPARENT lets the host's navigation reach its controls.
    if ((style & DS_CONTROL) != 0) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exstyle |= WS_EX_CONTROLPARENT;
    }
    bool child = (style & WS_CHILD) != 0;
    windowrect client = topixels(made->x, made->y, made->cx, made->cy);
    // The template describes the client area, so the frame is added around it, and the window's
    // corner moves up and left by the frame's edges to keep the client area at the template's
    // position.
    windowrect edges = frameedges(style, exstyle);
    long width = client.right - client.left + edges.left + edges.right;
    long height = client.bottom - client.top + edges.top + edges.bottom;
    long x = client.left - edges.left;
    long y = client.top - edges.top;
    // A child dialog has a parent and no owner. For the others the owner is the top-level window
    // above the given one, so passing a control still disables the whole window.
    unsigned long owner = child ? 0 : rootof(parent);
    if ((style & DS_CENTER) != 0 && !child) {
        x = (screenwidth - width) / 2;
        y = (screenheight - height) / 2;
    } else if (!child && owner != 0 && (style & DS_ABSALIGN) == 0) {
        windowpoint origin;
        clienttoscreen(owner, &origin);
        x += origin.x;
        y += origin.y;
    }
    unsigned long disabledowner = 0;
    // An owner that was already disabled is not remembered, so ending this dialog won't enable a
    // window that someone else disabled, such as an outer modal dialog.
    if (modal && owner != 0 && iswindowenabled(owner)) {
        enablewindow(owner, false);
        disabledowner = owner;
    }
    char const* classname = made->classname.empty() ? dialogclass : made->classname.c_str();
    unsigned long dialog =
        createwindow(exstyle, classname, made->caption.c_str(), style & ~WS_VISIBLE, x, y, width,
                     height, child ? parent : owner, 0, module, 0);
    if (dialog == 0) {
        if (disabledowner != 0) {
            enablewindow(disabledowner, true);
        }
        return 0;
    }
    // Must come before makecontrols, which stores the default id here, and before any message that
    // the dialog procedure should see. Until the procedure is set, defdlgproc falls through to its
    // default handling.
    findwindow(dialog)->dialog = std::make_unique<dialoginfo>();
    infoof(dialog)->disabledowner = disabledowner;
    setwindowlong(dialog, DWLP_DLGPROC, reinterpret_cast<longptr>(dialogproc));
    if (!makecontrols(dialog, *made, module)) {
        destroywindow(dialog);
        // The local copy is used because the dialoginfo went away with the window.
        if (disabledowner != 0) {
            enablewindow(disabledowner, true);
        }
        return 0;
    }
    unsigned long first = getnextdlgtabitem(dialog, 0, false);
    long answer = sendmessage(dialog, WM_INITDIALOG, first, param);
    if (!iswindow(dialog)) {
        return 0;
    }
    // A panel made hidden must not pull the focus away from the host that is creating it.
    bool control = (made->style & DS_CONTROL) != 0 && (made->style & WS_VISIBLE) == 0;
    if (answer != 0 && !control) {
        // The tab stop is searched again instead of using first, since the WM_INITDIALOG handler
        // may have hidden, disabled or added controls. An answer of 0 leaves the focus where the
        // handler put it.
        if (unsigned long focus = getnextdlgtabitem(dialog, 0, false)) {
            setdialogfocus(focus);
        }
    }
    dialoginfo* info = infoof(dialog);
    // enddialog may have been called from WM_INITDIALOG, and showing the dialog then would undo
    // its hiding.
    bool ended = info != nullptr && info->ended;
    if ((made->style & WS_VISIBLE) != 0 && !ended && iswindow(dialog) &&
        (getwindowlong(dialog, GWL_STYLE) & static_cast<long>(WS_VISIBLE)) == 0) {
        showwindow(dialog, SW_SHOWNORMAL);
        updatewindow(dialog);
    }
    return iswindow(dialog) ? dialog : 0;
}

// A window without info counts as ended, so the modal loop also stops for a dialog that was
// destroyed directly.
bool isended(unsigned long dialog) {
    dialoginfo* info = infoof(dialog);
    return info == nullptr || info->ended;
}

} // namespace

// Changes the scale for later conversions; dialogs already made keep their pixel sizes. If either
// value is not positive, neither is stored.
void setdialogbaseunits(long width, long height) {
    windowsystemstate& state = windowstate();
    if (width > 0 && height > 0) {
        state.baseunitx = width;
        state.baseunity = height;
    }
}

// Width in the low word and height in the high word: 6 and 13 give 13 * 65536 + 6 = 851974.
long getdialogbaseunits() {
    windowsystemstate& state = windowstate();
    return static_cast<long>(makelong(static_cast<unsigned long>(state.baseunitx),
                                      static_cast<unsigned long>(state.baseunity)));
}

// Converts in place with the base units of the moment, not those in force when the dialog was
// made. The rectangle is left untouched when the result is false.
bool mapdialogrect(unsigned long dialog, windowrect* rect) {
    if (infoof(dialog) == nullptr || rect == nullptr) {
        return false;
    }
    *rect = topixels(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return true;
}

bool hasdialog(ulongptr module, unsigned long id) {
    return loaddialog(module, id) != nullptr;
}

unsigned long createdialogparam(ulongptr module, unsigned long id, unsigned long parent,
                                windowproc dialogproc, longptr param) {
    // The shared pointer keeps the template alive while createdialog reads it. An unknown id gives
    // null, which createdialog answers with 0.
    std::shared_ptr<dialogtemplate const> made = loaddialog(module, id);
    return createdialog(module, made.get(), parent, dialogproc, param, false);
}

long dialogboxparam(ulongptr module, unsigned long id, unsigned long owner, windowproc dialogproc,
                    longptr param) {
    std::shared_ptr<dialogtemplate const> made = loaddialog(module, id);
    return dialogboxindirectparam(module, made.get(), owner, dialogproc, param);
}

// Runs a nested message loop until the dialog is ended or gone and returns the value given to
// enddialog. The result is -1 when creation fails or the loop stops for another reason, so a
// dialog that ends with -1 looks the same as a failure.
long dialogboxindirectparam(ulongptr module, dialogtemplate const* made, unsigned long owner,
                            windowproc dialogproc, longptr param) {
    unsigned long dialog = createdialog(module, made, owner, dialogproc, param, true);
    if (dialog == 0) {
        return -1;
    }
    bool waited = false;
    while (iswindow(dialog) && !isended(dialog)) {
        message msg;
        if (!peekmessage(&msg, 0, 0, 0, PM_REMOVE)) {
            // With the queue empty, a dialog still hidden is shown before the loop blocks, so a
            // template without WS_VISIBLE appears too. Messages already waiting, perhaps one that
            // ends the dialog, are handled first.
            if (!iswindowvisible(dialog)) {
                showwindow(dialog, SW_SHOWNORMAL);
                continue;
            }
            int got = getmessage(&msg, 0, 0, 0);
            if (got < 0) {
                // Set when getmessage fails, not for an ordinary wait; it forces the result to -1.
                waited = true;
                break;
            }
        }
        if (msg.message == WM_QUIT) {
            // The quit request was taken out of the queue, so it is posted again for the loop
            // outside this one.
            postquitmessage(static_cast<int>(msg.wparam));
            break;
        }
        if (!isdialogmessage(dialog, &msg)) {
            translatemessage(&msg);
            dispatchmessage(&msg);
        }
    }
    dialoginfo* info = infoof(dialog);
    long result = info != nullptr && info->ended && !waited ? info->result : -1;
    // Does something only if the loop stopped without enddialog, which clears this field when it
    // enables the owner itself.
    if (info != nullptr && info->disabledowner != 0) {
        enablewindow(info->disabledowner, true);
        info->disabledowner = 0;
    }
    destroywindow(dialog);
    return result;
}

// Marks the dialog as ended and hides it, but does not destroy it; for a modal dialog that is left
// to the loop, which still has to read the result. False means the window is no dialog.
bool enddialog(unsigned long dialog, long result) {
    dialoginfo* info = infoof(dialog);
    if (info == nullptr) {
        return false;
    }
    info->result = result;
    info->ended = true;
    // Taken out and cleared before enabling, so the owner is enabled once and info isn't touched
    // after messages have been sent.
    unsigned long owner = info->disabledowner;
    info->disabledowner = 0;
    if (owner != 0) {
        enablewindow(owner, true);
    }
    if (ischild(dialog, getfocus())) {
        setfocus(dialog);
    }
    setwindowpos(dialog, 0, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (getactivewindow() == dialog) {
        // Works because the owner was enabled above, before it is asked to become active.
        unsigned long next = getwindow(dialog, GW_OWNER);
        setactivewindow(next != 0 && iswindow(next) ? next : 0);
    }
    // Wakes a loop blocked in getmessage so that it tests the end flag again.
    postmessage(dialog, WM_NULL, 0, 0);
    return true;
}

// The window procedure of the dialog class. The dialog's own procedure goes first, and a nonzero
// return from it means the message is handled and the default below is skipped.
longptr defdlgproc(unsigned long dialog, unsigned int message, ulongptr wparam, longptr lparam) {
    auto procedure = reinterpret_cast<windowproc>(getwindowlong(dialog, DWLP_DLGPROC));
    if (procedure != nullptr) {
        longptr const handled = procedure(dialog, message, wparam, lparam);
        if (handled != 0) {
            switch (message) {
            case WM_INITDIALOG:
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
                // For these messages the return value is itself the answer, such as a brush or the
                // focus choice. For others it just says handled, and the answer is read from
                // DWLP_MSGRESULT.
                return handled;
            default:
                return iswindow(dialog) ? getwindowlong(dialog, DWLP_MSGRESULT) : handled;
            }
        }
    }
    // The procedure may have destroyed the dialog and still returned 0.
    if (!iswindow(dialog)) {
        return 0;
    }
    switch (message) {
    case WM_SHOWWINDOW:
        if (wparam == 0) {
            savefocus(dialog);
        }
        return defwindowproc(dialog, message, wparam, lparam);
    case WM_ACTIVATE:
        if (loword(wparam) != WA_INACTIVE) {
            restorefocus(dialog);
        } else {
            savefocus(dialog);
        }
        return 0;
    case WM_SETFOCUS:
        // The dialog window doesn't keep the focus for itself; it passes it on to a control.
        restorefocus(dialog);
        return 0;
    case DM_SETDEFID:
        setdefid(dialog, wparam);
        return 1;
    case DM_GETDEFID: {
        dialoginfo* info = infoof(dialog);
        // The id comes back with DC_HASDEFID in the high word, which tells a default id from the
        // plain 0 that means there is none. With no id stored, the buttons themselves are asked.
        if (info != nullptr && info->defid != 0) {
            return static_cast<long>(makelong(info->defid, DC_HASDEFID));
        }
        unsigned long button = finddefbutton(dialog);
        return button != 0 ? static_cast<long>(makelong(getdlgctrlid(button), DC_HASDEFID)) : 0;
    }
    case WM_NEXTDLGCTL: {
        unsigned long target = 0;
        // lparam decides what wparam means: a control's handle if it is nonzero, otherwise a
        // direction in which nonzero is backward. A focus outside the dialog starts the search
        // from the end of the order.
        if (lparam != 0) {
            target = wparam;
        } else {
            unsigned long focus = getfocus();
            target = getnextdlgtabitem(dialog, ischild(dialog, focus) ? focus : 0, wparam != 0);
        }
        if (target != 0 && ischild(dialog, target)) {
            setdialogfocus(target);
        }
        return 0;
    }
    case WM_CLOSE: {
        unsigned long cancel = getdlgitem(dialog, IDCANCEL);
        // Closing is only a request: it becomes a Cancel command, and the dialog stays until its
        // procedure acts on it. A disabled Cancel button blocks it, while a missing one does not.
        if (cancel == 0 || iswindowenabled(cancel)) {
            postmessage(dialog, WM_COMMAND, makelong(IDCANCEL, BN_CLICKED),
                        static_cast<long>(cancel));
        }
        return 0;
    }
    default:
        return defwindowproc(dialog, message, wparam, lparam);
    }
}

// True means the message has been used up here, by navigation or by dispatching it, and the caller
// must not dispatch it again. False means it belongs to another window.
bool isdialogmessage(unsigned long dialog, message* msg) {
    if (msg == nullptr || !iswindow(dialog) ||
        (msg->window != dialog && !ischild(dialog, msg->window))) {
        return false;
    }
    if (msg->message == WM_KEYDOWN) {
        long code =
            sendmessage(msg->window, WM_GETDLGCODE, msg->wparam, reinterpret_cast<longptr>(msg));
        if ((code & DLGC_WANTMESSAGE) == 0) {
            switch (msg->wparam) {
            case VK_TAB:
                if ((code & DLGC_WANTTAB) == 0) {
                    bool shift = (getkeystate(VK_SHIFT) & 0x8000) != 0;
                    sendmessage(dialog, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
                    return true;
                }
                break;
            case VK_RIGHT:
            case VK_DOWN:
            case VK_LEFT:
            case VK_UP:
                if ((code & DLGC_WANTARROWS) == 0) {
                    bool previous = msg->wparam == VK_LEFT || msg->wparam == VK_UP;
                    // A result of 0 is harmless, as defdlgproc ignores a target that isn't inside
                    // the dialog.
                    unsigned long next = getnextdlggroupitem(dialog, msg->window, previous);
                    sendmessage(dialog, WM_NEXTDLGCTL, next, 1);
                    return true;
                }
                break;
            case VK_CANCEL:
            case VK_ESCAPE:
                // Sent whether or not a Cancel button exists or is enabled; the sender is 0 if
                // there is none.
                sendmessage(dialog, WM_COMMAND, IDCANCEL,
                            static_cast<long>(getdlgitem(dialog, IDCANCEL)));
                return true;
            case VK_RETURN: {
                unsigned long focus = getfocus();
                long focuscode = ischild(dialog, focus) ? dialogcode(focus) : 0;
                // A focused push button wins over the default button.
                if ((focuscode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
                    sendmessage(dialog, WM_COMMAND, makelong(getdlgctrlid(focus), BN_CLICKED),
                                static_cast<long>(focus));
                    return true;
                }
                unsigned long defid =
                    static_cast<unsigned long>(sendmessage(dialog, DM_GETDEFID, 0, 0));
                if (hiword(defid) == DC_HASDEFID) {
                    unsigned long button = getdlgitem(dialog, static_cast<int>(loword(defid)));
                    // A disabled default button swallows Enter without a command. An id with no
                    // control behind it is still sent, with 0 as the sender.
                    if (button == 0 || iswindowenabled(button)) {
                        sendmessage(dialog, WM_COMMAND, makelong(loword(defid), BN_CLICKED),
                                    static_cast<long>(button));
                    }
                } else {
                    sendmessage(dialog, WM_COMMAND, IDOK, static_cast<long>(focus));
                }
                return true;
            }
            default:
                break;
            }
        }
    }
    // Keys used for navigation returned before this point, so translatemessage makes no character
    // from them and none lands in an edit field.
    translatemessage(msg);
    dispatchmessage(msg);
    return true;
}

// Searches the navigation order in a ring for the next WS_TABSTOP control, coming back to the
// given one last. Returns the control passed in when nothing is found, which is 0 for a caller
// that gave 0.
unsigned long getnextdlgtabitem(unsigned long dialog, unsigned long control, bool previous) {
    std::vector<unsigned long> order;
    navigationorder(dialog, order);
    if (order.empty()) {
        return control;
    }
    auto at = std::find(order.begin(), order.end(), control);
    long count = static_cast<long>(order.size());
    // A control not in the order starts just outside the wanted end. With three entries, forward
    // starts at 2 and first tries (2 + 1) % 3 = 0; backward starts at 0 and first tries 2.
    long start = at == order.end() ? (previous ? 0 : count - 1) : at - order.begin();
    for (long step = 1; step <= count; ++step) {
        long index = ((start + (previous ? -step : step)) % count + count) % count;
        unsigned long candidate = order[static_cast<std::size_t>(index)];
        if ((getwindowlong(candidate, GWL_STYLE) & static_cast<long>(WS_TABSTOP)) != 0) {
            return candidate;
        }
    }
    return control;
}

// Moves inside the run of siblings that starts at a WS_GROUP window and ends before the next one.
// The siblings are those under the control's own parent, so groups inside a panel work too.
unsigned long getnextdlggroupitem(unsigned long dialog, unsigned long control, bool previous) {
    windowrecord* record = findwindow(control);
    if (record == nullptr || record->parent == 0 || !iswindow(dialog)) {
        return 0;
    }
    std::vector<unsigned long> siblings = findwindow(record->parent)->children;
    auto at = std::find(siblings.begin(), siblings.end(), control);
    auto isgroupstart = [](unsigned long window) {
        return (getwindowlong(window, GWL_STYLE) & static_cast<long>(WS_GROUP)) != 0;
    };
    auto first = at;
    while (first != siblings.begin() && !isgroupstart(*first)) {
        --first;
    }
    // Starts after the control because it may itself carry WS_GROUP and would end the group at
    // once. Of siblings A, B, C, D with A and D marked, C gives the group A, B, C, and forward
    // from C leads back to A.
    auto last = at + 1;
    while (last != siblings.end() && !isgroupstart(*last)) {
        ++last;
    }
    std::vector<unsigned long> group(first, last);
    long count = static_cast<long>(group.size());
    long start = std::find(group.begin(), group.end(), control) - group.begin();
    for (long step = 1; step < count; ++step) {
        long index = ((start + (previous ? -step : step)) % count + count) % count;
        windowrecord* candidate = findwindow(group[static_cast<std::size_t>(index)]);
        // Hidden and disabled members count as part of the group but are stepped over. If no other
        // member can take the focus, the control itself is returned.
        if (candidate != nullptr && takespart(*candidate)) {
            return candidate->handle;
        }
    }
    return control;
}

bool initcommoncontrols(unsigned long) {
    return true;
}

} // namespace vek::platform
