// The edit control of the window system: one line of text with a caret and a selection,
// typing, the selection and text messages, and the change and focus notifications.
//
// The text is the window's own text, drawn in the controls' font one pixel from the top left
// and scrolled sideways to keep the caret in view. The caret is the moving end of the
// selection; a click places it at the nearest character boundary, a double click selects the
// word under it. The selection shows in the highlight colours while the field has the focus
// (always with ES_NOHIDESEL); the caret is a line one pixel wide. ES_PASSWORD shows '*' for
// every character. Multi-line fields keep one line's behaviour for now and only ask the
// dialog manager for every key.
#include "vek/gdi/gdiapi.h"
#include "vek/windowsystem/controls/controlsupport.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vek::platform {

namespace {

// Runs a single-line text field from its window procedure, editproc. The text lives in the window
// record, while selection, limit, modified flag and scroll offset live in editdata; both are
// looked up again by window handle in each helper. Typing, deleting and EM_REPLACESEL all go
// through replaceselection, which calls changed to scroll, repaint and notify the parent.
// Painting, hit testing and scrolling share boundaryx, so they agree on where each character
// stands. Handlers only invalidate the window; the drawing is done in paintedit.
constexpr unsigned long defaultlimit = 30000;
// Used when the parent asks for no limit or a larger one. It fits a signed 32-bit value, so
// EM_GETLIMITTEXT never reports it as negative.
constexpr unsigned long largestlimit = 0x7FFFFFFE;

// anchor and caret are byte indexes from 0 to the text's length. The selection is the half-open
// range between them, in either order, and is empty when they are equal. Code that shortens the
// text must bring both back into range.
struct editdata : controldata {
    std::size_t anchor = 0;
    std::size_t caret = 0;
    // Counted in bytes. It restrains insertions through replaceselection only; text already
    // present is not cut when the limit drops.
    unsigned long limit = defaultlimit;
    bool modified = false;
    long scroll = 0; // pixels of the text scrolled out at the left
};

editdata* dataof(unsigned long window) {
    return controldataof<editdata>(window);
}

// Points at the window's own text, so an edit through it takes effect at once and sends no message
// by itself.
std::string* textof(unsigned long window) {
    windowrecord* record = findwindow(window);
    return record != nullptr ? &record->text : nullptr;
}

constexpr long margin = 1;

// The text as it is shown.
std::string shown(unsigned long window) {
    std::string* text = textof(window);
    if (text == nullptr) {
        return std::string();
    }
    // One star per byte keeps the length equal, so an index into the shown text is also valid in
    // the real text.
    return (styleof(window) & ES_PASSWORD) != 0 ? std::string(text->size(), '*') : *text;
}

// The x of the boundary before character `index` in the field's client coordinates.
long boundaryx(unsigned long window, editdata const& data, std::size_t index) {
    std::string text = shown(window);
    index = std::min(index, text.size());
    // With scroll 20 and 50 pixels of text before the index, the boundary is at 1 - 20 + 50 = 31.
    // Negative results are normal for text scrolled out at the left.
    return margin - data.scroll + textwidth(text.data(), static_cast<long>(index));
}

// Scrolls the text sideways so that the caret lies inside the field.
void keepcaretvisible(unsigned long window, editdata& data) {
    long width = clientbox(window).right;
    long x = boundaryx(window, data, data.caret);
    if (x < margin) {
        // This leaves scroll equal to the width of the text before the caret, which puts the caret
        // exactly on the left margin.
        data.scroll -= margin - x;
    } else if (x > width - 2 * margin) {
        // One margin is kept free and one more pixel is for the caret itself. In a field 100 wide
        // the last caret position is 98; a caret at 110 adds 12 to scroll and lands there.
        data.scroll += x - (width - 2 * margin);
    }
    data.scroll = std::max(0L, data.scroll);
}

std::size_t selstart(editdata const& data) {
    return std::min(data.anchor, data.caret);
}

std::size_t selend(editdata const& data) {
    return std::max(data.anchor, data.caret);
}

// Common end of every text change. The modified flag and the scroll offset are settled before the
// parent is told, so a parent that queries the field from EN_UPDATE or EN_CHANGE sees the new
// state. The record is not used after the notifications, as they run the parent's code.
void changed(unsigned long window) {
    if (editdata* data = dataof(window)) {
        data->modified = true;
        keepcaretvisible(window, *data);
    }
    invalidaterect(window, nullptr, true);
    notifyparent(window, EN_UPDATE);
    notifyparent(window, EN_CHANGE);
}

// Puts `insert` in place of the selection, cut to what the limit leaves room for; the caret
// ends after it. Returns whether the text changed.
bool replaceselection(unsigned long window, std::string insert) {
    editdata* data = dataof(window);
    std::string* text = textof(window);
    if (data == nullptr || text == nullptr) {
        return false;
    }
    std::size_t start = selstart(*data);
    std::size_t end = selend(*data);
    // The selected bytes are about to go, so their room can be used again. With "hello", limit 6,
    // two bytes selected and "abcd" to insert, kept is 3, room is 3 and "abc" goes in.
    std::size_t kept = text->size() - (end - start);
    // The comparison guards the unsigned subtraction: text set by WM_SETTEXT or a lowered limit
    // can leave kept above the limit, and the difference would wrap to a huge room.
    std::size_t room = data->limit > kept ? data->limit - kept : 0;
    bool cut = insert.size() > room;
    if (cut) {
        insert.resize(room);
    }
    // Judged after the cut: typing into a full field with no selection changes nothing, so the
    // parent gets EN_MAXTEXT but no EN_CHANGE.
    bool change = end > start || !insert.empty();
    text->replace(start, end - start, insert);
    // Both ends move before any notification, since their old values may lie beyond the shortened
    // text.
    data->anchor = data->caret = start + insert.size();
    if (cut) {
        notifyparent(window, EN_MAXTEXT);
    }
    if (change) {
        changed(window);
    }
    return change;
}

// Changes ASCII letters only, and ES_UPPERCASE wins for lower-case letters if both styles are set.
// It is applied to typed characters; text from EM_REPLACESEL or WM_SETTEXT stays as given.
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
    // Backspace is handled before the control character and digit filters, which would otherwise
    // swallow it.
    if (c == 8) {
        if (selstart(*data) == selend(*data) && data->caret > 0) {
            // Without a selection, select the character before the caret and let replaceselection
            // delete it. With the caret at 3, the range 2 to 3 goes and the caret ends at 2. At
            // the start of the text the range stays empty and nothing is sent.
            data->anchor = data->caret - 1;
        }
        replaceselection(window, std::string());
        return;
    }
    // Enter, Tab, Escape and other control codes also arrive as characters; they must not end up
    // in the text. Bytes from 128 up pass.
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
    // The high bit of the key state means the key is down; the low bit is only the toggle state.
    return (getkeystate(VK_SHIFT) & 0x8000) != 0;
}

// `to` must already lie within the text, as it is stored unchecked. With `extend` the anchor stays
// and the selection grows or shrinks; without it both ends meet and the selection is gone.
void movecaret(unsigned long window, std::size_t to, bool extend) {
    editdata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    data->caret = to;
    if (!extend) {
        data->anchor = to;
    }
    keepcaretvisible(window, *data);
    invalidaterect(window, nullptr, true);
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
        // A plain arrow key first collapses a selection to its edge on that side instead of moving
        // by one. With 2 to 5 selected, Left goes to 2 and Right to 5, wherever the caret was.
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
        if (selstart(*data) == selend(*data) && data->caret < text->size()) {
            // The mirror of backspace: the anchor goes past the next character, so the range
            // starts at the caret and the caret stays put after the deletion. At the end of the
            // text nothing is selected and nothing changes.
            data->anchor = data->caret + 1;
        }
        replaceselection(window, std::string());
        break;
    default:
        break;
    }
}

std::size_t positionat(unsigned long window, long x) {
    editdata* data = dataof(window);
    std::string text = shown(window);
    if (data == nullptr) {
        return 0;
    }
    std::size_t best = 0;
    long bestdistance = std::abs(x - boundaryx(window, *data, 0));
    for (std::size_t i = 1; i <= text.size(); ++i) {
        long distance = std::abs(x - boundaryx(window, *data, i));
        // The strict comparison gives a tie to the left boundary. With boundaries at 1, 9 and 17,
        // x = 5 picks index 0 and x = 6 picks index 1. A click past the end picks the end of the
        // text.
        if (distance < bestdistance) {
            best = i;
            bestdistance = distance;
        }
    }
    return best;
}

void selectword(unsigned long window, std::size_t at) {
    editdata* data = dataof(window);
    std::string* text = textof(window);
    if (data == nullptr || text == nullptr) {
        return;
    }
    // Only blanks and tabs separate words, so punctuation belongs to the word it touches.
    auto isword = [&](std::size_t i) { return (*text)[i] != ' ' && (*text)[i] != '\t'; };
    // Widens in both directions from the boundary. In "ab cd", position 2 selects "ab" because the
    // character before it is part of a word, and position 3 selects "cd". Between two blanks the
    // selection is empty.
    std::size_t start = std::min(at, text->size());
    std::size_t end = start;
    while (start > 0 && isword(start - 1)) {
        --start;
    }
    while (end < text->size() && isword(end)) {
        ++end;
    }
    data->anchor = start;
    data->caret = end;
    keepcaretvisible(window, *data);
    invalidaterect(window, nullptr, true);
}

bool showsselection(unsigned long window) {
    return getfocus() == window || (styleof(window) & ES_NOHIDESEL) != 0;
}

void paintedit(unsigned long window) {
    paintinfo paint;
    // beginpaint and endpaint must stay paired, so endpaint runs even when there is no context or
    // record to draw with.
    ulongptr dc = beginpaint(window, &paint);
    editdata* data = dataof(window);
    if (dc != 0 && data != nullptr) {
        // WM_ERASEBKGND does nothing for this control, so the background is filled here, before
        // the text. Transparent mode then keeps the text from painting over it.
        erasecontrol(window, WM_CTLCOLOREDIT, dc);
        selectcontrolfont(dc);
        gdi::setbkmode(dc, gdi::TRANSPARENT);
        if (!iswindowenabled(window)) {
            gdi::settextcolor(dc, gdi::getsyscolor(gdi::COLOR_GRAYTEXT));
        }
        std::string text = shown(window);
        long line = lineheight();
        gdi::rect client = clientbox(window);
        gdi::rect area{margin, margin, client.right - margin, margin + line};
        // Scrolled text starts left of the field and may run past its right side; the clip keeps
        // it off the side margins.
        gdi::intersectcliprect(dc, margin, 0, client.right - margin, client.bottom);
        long x = boundaryx(window, *data, 0);
        // The whole text is drawn first and the selected part is then painted over it, starting at
        // its own boundary.
        gdi::textout(dc, x, margin, text.data(), static_cast<long>(text.size()));
        std::size_t start = selstart(*data);
        std::size_t end = selend(*data);
        if (showsselection(window) && end > start) {
            long left = boundaryx(window, *data, start);
            long right = boundaryx(window, *data, end);
            gdi::fillrect(dc, {left, area.top, right, area.bottom}, gdi::COLOR_HIGHLIGHT + 1);
            gdi::settextcolor(dc, gdi::getsyscolor(gdi::COLOR_HIGHLIGHTTEXT));
            gdi::textout(dc, left, margin, text.data() + start, static_cast<long>(end - start));
        }
        if (getfocus() == window) {
            long caret = boundaryx(window, *data, data->caret);
            // The caret is part of the painting, so every caret move has to invalidate the window
            // to show.
            gdi::fillrect(dc, {caret, area.top, caret + 1, area.bottom}, gdi::COLOR_WINDOWTEXT + 1);
        }
    }
    endpaint(window, &paint);
}

void setselection(unsigned long window, unsigned long start, long end) {
    editdata* data = dataof(window);
    std::string* text = textof(window);
    if (data == nullptr || text == nullptr) {
        return;
    }
    std::size_t length = text->size();
    // A start of -1 drops the selection and leaves the caret where it is.
    if (start == static_cast<unsigned long>(-1)) {
        data->anchor = data->caret;
    } else {
        // Both ends are cut to the text's length, and a negative end means the end of the text.
        // For five characters, 0 and -1 select all, and 2 and 100 select 2 to 5. A start beyond
        // the end is kept, so the caret may be the left end.
        data->anchor = std::min<std::size_t>(start, length);
        data->caret =
            end < 0 ? length : std::min<std::size_t>(static_cast<std::size_t>(end), length);
    }
    keepcaretvisible(window, *data);
    invalidaterect(window, nullptr, true);
}

longptr getselection(unsigned long window, ulongptr wparam, longptr lparam) {
    editdata* data = dataof(window);
    if (data == nullptr) {
        return 0;
    }
    unsigned long start = selstart(*data);
    unsigned long end = selend(*data);
    if (wparam != 0) {
        *reinterpret_cast<unsigned long*>(wparam) = start;
    }
    if (lparam != 0) {
        *reinterpret_cast<unsigned long*>(lparam) = end;
    }
    // The result has 16 bits for each end: 2 to 5 gives 0x00050002. Larger positions give -1, and
    // the caller must then use the two pointers, which have been filled with the full values.
    return start > 0xFFFF || end > 0xFFFF ? -1 : static_cast<long>(makelong(start, end));
}

} // namespace

// Dispatches each message to its helper; messages not listed, such as WM_SIZE, take the default
// handling. The record is made at WM_CREATE, and later cases still check for null because the
// window may be unknown.
longptr editproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    switch (message) {
    case WM_CREATE:
        dataof(window);
        return 0;
    case WM_ERASEBKGND:
        // The field paints its whole area with its text.
        return 1;
    case WM_PAINT:
        paintedit(window);
        return 0;
    case WM_GETDLGCODE: {
        long code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        return (styleof(window) & ES_MULTILINE) != 0 ? code | DLGC_WANTALLKEYS : code;
    }
    case WM_SETTEXT: {
        defwindowproc(window, message, wparam, lparam);
        if (editdata* data = dataof(window)) {
            // Done after the new text is stored and before changed, which measures up to the
            // caret: the old indexes may lie beyond the new text.
            data->anchor = data->caret = 0;
        }
        changed(window);
        // changed marks the field as modified, but text set by the program doesn't count as the
        // user's edit, so the flag is cleared afterwards. The record is fetched anew because the
        // notifications ran the parent's code.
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
        setfocus(window);
        // The capture brings in mouse moves from outside the field and also serves as the sign
        // that a drag is going on.
        setcapture(window);
        movecaret(window, positionat(window, getx(lparam)), (wparam & MK_SHIFT) != 0);
        return 0;
    case WM_LBUTTONDBLCLK:
        // No capture is taken here, so moving the mouse after a double click leaves the selected
        // word alone.
        setfocus(window);
        selectword(window, positionat(window, getx(lparam)));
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
        // The caret and the highlight depend on the focus, so both focus messages need a repaint.
        invalidaterect(window, nullptr, true);
        notifyparent(window, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        invalidaterect(window, nullptr, true);
        notifyparent(window, EN_KILLFOCUS);
        return 0;
    case EM_GETSEL:
        return getselection(window, wparam, lparam);
    case EM_SETSEL:
        setselection(window, wparam, lparam);
        return 0;
    case EM_REPLACESEL:
        // A null pointer counts as empty text, which deletes the selection. ES_READONLY and
        // ES_NUMBER are checked in the keyboard paths only, so they don't hold back this message.
        replaceselection(window, lparam != 0 ? reinterpret_cast<char const*>(lparam) : "");
        return 0;
    case EM_LIMITTEXT:
        if (editdata* data = dataof(window)) {
            // Zero asks for the largest limit, not for an empty field.
            data->limit = wparam != 0 ? std::min<ulongptr>(wparam, largestlimit) : largestlimit;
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
        // The style bit is the only record of the read-only state; typechar and keydown read it at
        // each key, so the change applies from the next one.
        style = wparam != 0 ? style | ES_READONLY : style & ~ES_READONLY;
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
