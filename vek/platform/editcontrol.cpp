// The edit control of the window system: one line of text with a caret and a selection,
// typing, the selection and text messages, and the change and focus notifications.
//
// The text is the window's own text. The caret is the moving end of the selection; a click
// places it at the nearest character boundary, each character taken as wide as the dialog
// base unit. Multi-line fields keep one line's behaviour for now and only ask the dialog
// manager for every key.
#include "vek/platform/winapi.h"
#include "vek/platform/windows.h"
#include "vek/platform/windowsystem.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vek::platform {

namespace {

// Runs a one-line text field by turning each window message into a change of the window's text or
// of two positions in it, the anchor and the caret. Typing, deleting and EM_REPLACESEL meet in
// replaceselection, which edits the text and then has changed redraw the field and notify the
// parent. Arrow keys and the mouse go through movecaret, which leaves the text alone. The
// positions index the text directly, so they have to stay within its length. Helpers take the
// window handle and look the state up themselves instead of passing pointers around.
constexpr unsigned long defaultlimit = 30000;
constexpr unsigned long largestlimit = 0x7FFFFFFE;

struct editdata : controldata {
    // Either position may be the larger one, and equal values mean that nothing is selected.
    std::size_t anchor = 0;
    std::size_t caret = 0;
    unsigned long limit = defaultlimit;
    bool modified = false;
};

// Creates the state on first use, so no message depends on WM_CREATE having come first. The result
// is null when the window is gone or its record holds another control's state, and callers have to
// check for that.
editdata* dataof(unsigned long window) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return nullptr;
    }
    if (record->control == nullptr) {
        record->control = std::make_unique<editdata>();
    }
    return dynamic_cast<editdata*>(record->control.get());
}

std::string* textof(unsigned long window) {
    windowrecord* record = findwindow(window);
    return record != nullptr ? &record->text : nullptr;
}

unsigned long styleof(unsigned long window) {
    return static_cast<unsigned long>(getwindowlong(window, GWL_STYLE));
}

std::size_t selstart(editdata const& data) {
    return std::min(data.anchor, data.caret);
}

std::size_t selend(editdata const& data) {
    return std::max(data.anchor, data.caret);
}

// The modified flag is set before the notifications, so a parent that asks with EM_GETMODIFY from
// its handler already sees it. EN_UPDATE goes out before EN_CHANGE.
void changed(unsigned long window) {
    if (editdata* data = dataof(window)) {
        data->modified = true;
    }
    invalidaterect(window, nullptr, true);
    notifyparent(window, EN_UPDATE);
    notifyparent(window, EN_CHANGE);
}

// Puts `insert` in place of the selection, cut to what the limit leaves room for; the caret
// ends after it. Returns whether the text changed.
bool replaceselection(unsigned long window, std::string insert) {
    // Both positions must lie within the text here, or the subtraction below wraps and
    // std::string::replace throws. ES_READONLY is not looked at; typechar and keydown test it
    // before they call.
    editdata* data = dataof(window);
    std::string* text = textof(window);
    if (data == nullptr || text == nullptr) {
        return false;
    }
    std::size_t start = selstart(*data);
    std::size_t end = selend(*data);
    // The selected text counts as already gone. With a limit of 10, 8 characters and 3 of them
    // selected, 5 are kept and 5 more fit, so an insert of 7 is cut to 5. If the kept text is
    // already over the limit, the room is 0 rather than a wrapped difference.
    std::size_t kept = text->size() - (end - start);
    std::size_t room = data->limit > kept ? data->limit - kept : 0;
    bool cut = insert.size() > room;
    if (cut) {
        insert.resize(room);
    }
    // An empty insert over an empty selection changes nothing, so Backspace at the start or Delete
    // at the end sends no notification.
    bool change = end > start || !insert.empty();
    text->replace(start, end - start, insert);
    data->anchor = data->caret = start + insert.size();
    // The parent is told only after text and positions agree again, since its handler may send
    // messages back to this window. The state pointer is not used past this point.
    if (cut) {
        notifyparent(window, EN_MAXTEXT);
    }
    if (change) {
        changed(window);
    }
    return change;
}

// Only the ASCII letters are mapped; every other byte passes through unchanged.
char converted(unsigned long style, char c) {
    if ((style & ES_UPPERCASE) != 0 && c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    if ((style & ES_LOWERCASE) != 0 && c >= 'A' && c <= 'Z') {
        return static_cast<char>(c - 'A' + 'a');
    }
    return c;
}

void typechar(unsigned long window, unsigned char c) {
    unsigned long style = styleof(window);
    editdata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    if ((style & ES_READONLY) != 0) {
        messagebeep(MB_OK);
        return;
    }
    // Backspace is handled ahead of the control character and digit filters, which would both
    // reject it.
    if (c == 8) {
        if (selstart(*data) == selend(*data) && data->caret > 0) {
            // With nothing selected, the character before the caret is selected first, so that one
            // replacement with an empty string serves both cases.
            data->anchor = data->caret - 1;
        }
        replaceselection(window, std::string());
        return;
    }
    // Other control characters are dropped without a beep. The Delete key does its work in
    // keydown, so 127 is not inserted as text.
    if (c < 32 || c == 127) {
        return;
    }
    if ((style & ES_NUMBER) != 0 && (c < '0' || c > '9')) {
        messagebeep(MB_OK);
        return;
    }
    replaceselection(window, std::string(1, converted(style, static_cast<char>(c))));
}

bool shiftdown() {
    // The high bit of the key state tells that the key is down; the low bit is its toggle state
    // and must not count.
    return (getkeystate(VK_SHIFT) & 0x8000) != 0;
}

// Stores the position unchecked, so callers pass one already limited to the text. With `extend`
// the anchor stays and the selection grows or shrinks; without it both ends meet at the new
// position.
void movecaret(unsigned long window, std::size_t to, bool extend) {
    editdata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    data->caret = to;
    if (!extend) {
        data->anchor = to;
    }
    invalidaterect(window, nullptr, false);
}

void keydown(unsigned long window, unsigned long key) {
    editdata* data = dataof(window);
    std::string* text = textof(window);
    if (data == nullptr || text == nullptr) {
        return;
    }
    bool extend = shiftdown();
    switch (key) {
    case VK_LEFT:
        // Without Shift, an arrow key first collapses a selection to its edge on that side instead
        // of stepping: with 2 to 5 selected, Left goes to 2 and Right to 5.
        if (!extend && selstart(*data) != selend(*data)) {
            movecaret(window, selstart(*data), false);
        } else {
            movecaret(window, data->caret > 0 ? data->caret - 1 : 0, extend);
        }
        break;
    case VK_RIGHT:
        if (!extend && selstart(*data) != selend(*data)) {
            movecaret(window, selend(*data), false);
        } else {
            movecaret(window, std::min(text->size(), data->caret + 1), extend);
        }
        break;
    case VK_HOME:
        movecaret(window, 0, extend);
        break;
    case VK_END:
        movecaret(window, text->size(), extend);
        break;
    case VK_DELETE:
        if ((styleof(window) & ES_READONLY) != 0) {
            messagebeep(MB_OK);
            break;
        }
        // Selects the character after the caret, the mirror image of Backspace in typechar.
        if (selstart(*data) == selend(*data) && data->caret < text->size()) {
            data->anchor = data->caret + 1;
        }
        replaceselection(window, std::string());
        break;
    default:
        break;
    }
}

// Adding half a width rounds to the nearest boundary: with a width of 8, x = 11 gives 1 and x = 12
// gives 2. A drag can leave the window on either side, so the result is held between 0 and the
// text length. The width is at least 1 to keep the division defined.
std::size_t positionat(unsigned long window, long x) {
    std::string* text = textof(window);
    long width = std::max(1L, windowstate().baseunitx);
    long index = std::max(0L, (x + width / 2) / width);
    return std::min(text != nullptr ? text->size() : 0, static_cast<std::size_t>(index));
}

void setselection(unsigned long window, unsigned long start, long end) {
    editdata* data = dataof(window);
    std::string* text = textof(window);
    if (data == nullptr || text == nullptr) {
        return;
    }
    std::size_t length = text->size();
    // A start of -1 only drops the selection: the caret stays where it is and `end` is ignored.
    if (start == static_cast<unsigned long>(-1)) {
        data->anchor = data->caret;
    } else {
        // The ends are not sorted: `start` becomes the anchor and `end` the caret, even when `end`
        // is smaller. A negative end stands for the end of the text, so 0 and -1 select
        // everything.
        data->anchor = std::min<std::size_t>(start, length);
        data->caret =
            end < 0 ? length : std::min<std::size_t>(static_cast<std::size_t>(end), length);
    }
    invalidaterect(window, nullptr, false);
}

long getselection(unsigned long window, unsigned long wparam, long lparam) {
    editdata* data = dataof(window);
    if (data == nullptr) {
        return 0;
    }
    unsigned long start = selstart(*data);
    unsigned long end = selend(*data);
    // wparam and lparam carry optional addresses for the two ends; zero means that the caller does
    // not want that one.
    if (wparam != 0) {
        *reinterpret_cast<unsigned long*>(wparam) = start;
    }
    if (lparam != 0) {
        *reinterpret_cast<unsigned long*>(lparam) = end;
    }
    // The packed result has 16 bits for each end, so a position above 65535 yields -1 and the
    // exact values come only through the addresses.
    return start > 0xFFFF || end > 0xFFFF ? -1 : static_cast<long>(makelong(start, end));
}

} // namespace

long editproc(unsigned long window, unsigned int message, unsigned long wparam, long lparam) {
    switch (message) {
    case WM_CREATE:
        // Called only for its side effect of attaching the state to the window.
        dataof(window);
        return 0;
    case WM_ERASEBKGND:
        return erasecontrol(window, WM_CTLCOLOREDIT, wparam);
    case WM_GETDLGCODE: {
        long code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        return (styleof(window) & ES_MULTILINE) != 0 ? code | DLGC_WANTALLKEYS : code;
    }
    case WM_SETTEXT: {
        defwindowproc(window, message, wparam, lparam);
        if (editdata* data = dataof(window)) {
            // The old positions may lie past the end of the new text, so they are reset before the
            // parent hears of the change.
            data->anchor = data->caret = 0;
        }
        changed(window);
        // Setting the text through a message does not count as an edit, so the flag that changed
        // has just set is cleared again. The state is looked up anew because a notification
        // handler may have destroyed the window.
        if (editdata* data = dataof(window)) {
            data->modified = false;
        }
        return 1;
    }
    case WM_CHAR:
        typechar(window, static_cast<unsigned char>(wparam & 0xFF));
        return 0;
    case WM_KEYDOWN:
        keydown(window, wparam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        setfocus(window);
        // Capture keeps the mouse messages coming when a drag leaves the window, and holding it is
        // also what marks a drag for WM_MOUSEMOVE and WM_LBUTTONUP.
        setcapture(window);
        movecaret(window, positionat(window, getx(lparam)), (wparam & MK_SHIFT) != 0);
        return 0;
    case WM_MOUSEMOVE:
        if (getcapture() == window) {
            movecaret(window, positionat(window, getx(lparam)), true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (getcapture() == window) {
            releasecapture();
        }
        return 0;
    case WM_SETFOCUS:
        invalidaterect(window, nullptr, false);
        notifyparent(window, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        invalidaterect(window, nullptr, false);
        notifyparent(window, EN_KILLFOCUS);
        return 0;
    case EM_GETSEL:
        return getselection(window, wparam, lparam);
    case EM_SETSEL:
        setselection(window, wparam, lparam);
        return 0;
    case EM_REPLACESEL:
        replaceselection(window, lparam != 0 ? reinterpret_cast<char const*>(lparam) : "");
        return 0;
    case EM_LIMITTEXT:
        if (editdata* data = dataof(window)) {
            // Zero asks for the largest limit. Lowering the limit leaves longer text as it is and
            // only stops further insertion.
            data->limit = wparam != 0 ? std::min(wparam, largestlimit) : largestlimit;
        }
        return 0;
    case EM_GETLIMITTEXT: {
        editdata* data = dataof(window);
        return data != nullptr ? static_cast<long>(data->limit) : 0;
    }
    case EM_GETMODIFY: {
        editdata* data = dataof(window);
        return data != nullptr && data->modified ? 1 : 0;
    }
    case EM_SETMODIFY:
        if (editdata* data = dataof(window)) {
            data->modified = wparam != 0;
        }
        return 0;
    case EM_SETREADONLY: {
        unsigned long style = styleof(window);
        style = wparam != 0 ? style | ES_READONLY : style & ~ES_READONLY;
        // The flag lives in the window style, which typechar and keydown read afresh for each key,
        // so the change applies from the next one.
        setwindowlong(window, GWL_STYLE, static_cast<long>(style));
        invalidaterect(window, nullptr, true);
        return 1;
    }
    case WM_ENABLE:
        invalidaterect(window, nullptr, true);
        return 0;
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

} // namespace vek::platform
