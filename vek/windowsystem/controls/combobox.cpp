// The combo box of the window system: a drop-down list (every combo style is shown as one: a
// field with the selected item and a button, no edit field), its items as a list box keeps
// them, and the list that drops down below it in a popup window of its own.
//
// The height a combo box is made with is the height of the field and the dropped list
// together: the window keeps the field's height (lineheight() + 8) and the rest is the list's
// room. A click on the field, F4 or Alt+Down drops the list; while it is down the combo box
// holds the mouse: moving over the list follows the item under the mouse, a release on an item
// or Enter takes it, a click outside or Escape closes the list leaving the selection as it
// was. Taking an item sends CBN_SELENDOK, CBN_CLOSEUP and then CBN_SELCHANGE when the
// selection changed; cancelling sends CBN_SELENDCANCEL and CBN_CLOSEUP. With the list up the
// arrows, Home, End and the page keys move among the items (CBN_SELCHANGE for each change),
// and a typed character selects the next item that begins with it, going round.
#include "vek/windowsystem/controls/controlsupport.h"
#include "vek/windowsystem/controls/itemlist.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>
#include <cstring>

namespace vek::platform {

namespace {

// comboboxproc turns window messages into calls on one combodata record per combo box, and
// combolistproc paints the dropped list from that same record. The list window holds just the
// combo box's handle, in its user data; dropdown makes the window, closeup destroys it, and a
// nonzero popup is what says the list is down. Two indices carry the state: current is the
// selection and tracked the highlighted item of the dropped list, which closeup turns into the
// selection. Messages to the parent can run code that changes or destroys the combo box, so the
// data is fetched anew after them.
constexpr long buttonwidth = 16;

struct combodata : controldata {
    itemlist list;
    // Index of the selection, -1 for none. CB_GETCURSEL returns it unchanged, so "none" has to
    // stay equal to CB_ERR.
    long current = -1;
    long tracked = -1; // the item under the mouse or keys while the list is down
    // First item shown in the dropped list; keepinview holds it between 0 and the item count less
    // the visible rows.
    long top = 0;
    // Pixels of room for the list, set by takeheight from the height asked for at creation.
    long listheight = 0;
    // Handle of the list window, 0 while the list is closed.
    unsigned long popup = 0;
    bool opening = false; // the press that dropped the list is still held
};

// The result can be null and callers test it. A pointer fetched before a message goes out to the
// parent must not be used after it.
combodata* dataof(unsigned long window) {
    return controldataof<combodata>(window);
}

// With a line of 13 pixels the field is 21 high.
long fieldheight() {
    return lineheight() + 8;
}

// Room of 79 pixels at 13 a line holds 6 rows, but a list of 4 items gets 4. An empty list still
// counts one row, so the popup never shrinks to its bare frame.
long popuprows(combodata const& data) {
    return std::max(1L, std::min(data.list.count(), data.listheight / lineheight()));
}

// Scrolls by the least that shows the tracked item: with 6 rows, top 0 and item 7 tracked, top
// becomes 7 - 6 + 1 = 2 and items 2 to 7 show.
void keepinview(combodata& data) {
    long rows = popuprows(data);
    if (data.tracked >= 0 && data.tracked < data.top) {
        data.top = data.tracked;
    } else if (data.tracked >= data.top + rows) {
        data.top = data.tracked - rows + 1;
    }
    // Runs also when nothing is tracked, and keeps the last page full: 10 items in 6 rows never
    // start below item 4.
    data.top = std::clamp(data.top, 0L, std::max(0L, data.list.count() - rows));
}

// The field and the list are separate windows showing the same data, so both are invalidated.
void refresh(unsigned long window) {
    invalidaterect(window, nullptr, true);
    if (combodata* data = dataof(window); data != nullptr && data->popup != 0) {
        invalidaterect(data->popup, nullptr, true);
    }
}

// Makes `index` the selection (-1: none); the window text follows it.
void setcurrent(unsigned long window, combodata& data, long index) {
    // An index outside the list clears the selection instead of failing; CB_SETCURSEL relies on
    // this.
    data.current = data.list.has(index) ? index : -1;
    if (windowrecord* record = findwindow(window)) {
        // The text goes straight into the window record because comboboxproc answers WM_SETTEXT
        // with CB_ERR.
        record->text =
            data.current >= 0 ? data.list.items[static_cast<std::size_t>(data.current)].text : "";
    }
    refresh(window);
}

bool isdropped(combodata const& data) {
    return data.popup != 0;
}

void dropdown(unsigned long window) {
    combodata* data = dataof(window);
    if (data == nullptr || isdropped(*data)) {
        return;
    }
    // Sent before the list is measured, so a parent that fills the combo box on this notification
    // gets a popup of the right height.
    notifyparent(window, CBN_DROPDOWN);
    data = dataof(window);
    if (data == nullptr) {
        return;
    }
    windowrect box;
    getwindowrect(window, &box);
    // The 2 extra pixels are the one-pixel frame above and below the rows: 4 rows of 13 make 54.
    long height = popuprows(*data) * lineheight() + 2;
    unsigned long popup =
        createwindow(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", WS_POPUP, box.left,
                     box.bottom, box.right - box.left, height, rootof(window), 0, 0, 0);
    data = dataof(window);
    if (data == nullptr || popup == 0) {
        return;
    }
    // Links the popup back to its combo box; combolistproc finds the items through this value, so
    // it is set before the popup is shown.
    setwindowlong(popup, GWLP_USERDATA, static_cast<long>(window));
    data->popup = popup;
    // The highlight starts on the selection, so opening the list and pressing Enter at once
    // changes nothing.
    data->tracked = data->current;
    keepinview(*data);
    // Shown without activation: the combo box keeps the keyboard focus and goes on receiving the
    // keys that move in the list.
    showwindow(popup, SW_SHOWNA);
    // The mouse now reports to the combo box even over the popup, which is why itemat has to
    // convert coordinates. The popup handle is stored by this point, so capture messages find a
    // consistent state.
    setcapture(window);
    refresh(window);
}

// Closes the list, taking the tracked item when `take`.
void closeup(unsigned long window, bool take) {
    combodata* data = dataof(window);
    if (data == nullptr || !isdropped(*data)) {
        return;
    }
    unsigned long popup = data->popup;
    // Cleared before the popup is destroyed and the capture released: the WM_CAPTURECHANGED that
    // follows calls closeup again, which then returns at the test above.
    data->popup = 0;
    data->opening = false;
    long chosen = data->tracked;
    destroywindow(popup);
    if (getcapture() == window) {
        releasecapture();
    }
    refresh(window);
    data = dataof(window);
    // Decided before any notification goes out, since a parent's handler may alter the selection
    // meanwhile. An item that no longer exists, or that is selected already, counts as no change.
    bool changed = take && data != nullptr && data->list.has(chosen) && chosen != data->current;
    if (changed) {
        setcurrent(window, *data, chosen);
    }
    notifyparent(window, take ? CBN_SELENDOK : CBN_SELENDCANCEL);
    notifyparent(window, CBN_CLOSEUP);
    if (changed) {
        notifyparent(window, CBN_SELCHANGE);
    }
}

// The item of the dropped list at a point of the combo box's client area, -1 outside the list.
long itemat(unsigned long window, combodata const& data, longptr lparam) {
    // The point comes relative to the combo box and is moved into the popup's client area, where
    // the rows are counted.
    windowpoint at{getx(lparam), gety(lparam)};
    mapwindowpoints(window, data.popup, &at, 1);
    gdi::rect list = clientbox(data.popup);
    if (!inbox(list, at.x, at.y)) {
        return -1;
    }
    // One pixel is taken off for the top frame: at y 33 with 13-pixel lines, 32 / 13 = 2, so the
    // third visible row is meant. The top frame line itself counts as the first row.
    long index = data.top + std::max(0L, at.y - 1) / lineheight();
    return data.list.has(index) ? index : -1;
}

void track(unsigned long window, long index) {
    combodata* data = dataof(window);
    // Ignoring -1 leaves the last item highlighted when the mouse moves off the list; ignoring the
    // same item spares a repaint on every mouse move.
    if (data != nullptr && index >= 0 && index != data->tracked) {
        data->tracked = index;
        keepinview(*data);
        refresh(window);
    }
}

void mousedown(unsigned long window, longptr lparam) {
    combodata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    if (!isdropped(*data)) {
        setfocus(window);
        dropdown(window);
        if (combodata* now = dataof(window)) {
            // Set after dropdown, and only if the list really came down, so that the release of
            // this same press can be told from a later one.
            now->opening = isdropped(*now);
        }
        return;
    }
    // A press on an item just highlights it, since the release does the taking; a press elsewhere
    // cancels.
    long index = itemat(window, *data, lparam);
    if (index >= 0) {
        track(window, index);
    } else {
        closeup(window, false);
    }
}

void mouseup(unsigned long window, longptr lparam) {
    combodata* data = dataof(window);
    if (data == nullptr || !isdropped(*data)) {
        return;
    }
    // One press can do the whole job: press on the field, drag onto an item and release there, and
    // the item is taken even though opening is still set.
    long index = itemat(window, *data, lparam);
    if (data->opening && index < 0) {
        // The release of the press that opened the list leaves it open.
        data->opening = false;
        return;
    }
    if (index >= 0) {
        track(window, index);
        closeup(window, true);
    }
}

// Moves the selection (or the tracked item while the list is down) to `index`.
void moveto(unsigned long window, long index) {
    combodata* data = dataof(window);
    if (data == nullptr || !data->list.has(index)) {
        return;
    }
    // While the list is down only the highlight moves and the parent hears nothing; the selection
    // follows when closeup takes the item.
    if (isdropped(*data)) {
        track(window, index);
        return;
    }
    // Pressing End on the last item therefore sends no second CBN_SELCHANGE.
    if (index != data->current) {
        setcurrent(window, *data, index);
        notifyparent(window, CBN_SELCHANGE);
    }
}

void keydown(unsigned long window, unsigned long key, bool alt) {
    combodata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    bool dropped = isdropped(*data);
    // Toggles the list. Closing it this way takes the highlighted item, as Enter does, whereas
    // Escape cancels.
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (dropped) {
            closeup(window, true);
        } else {
            dropdown(window);
        }
        return;
    }
    if (dropped && (key == VK_RETURN || key == VK_ESCAPE)) {
        closeup(window, key == VK_RETURN);
        return;
    }
    // Both indices can be -1; Down then goes to item 0. In an empty list the targets fail the
    // range test in moveto, so the keys do nothing.
    long from = dropped ? data->tracked : data->current;
    long last = data->list.count() - 1;
    long page = popuprows(*data);
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        moveto(window, std::max(0L, from - 1));
        break;
    case VK_DOWN:
    case VK_RIGHT:
        moveto(window, std::min(last, from + 1));
        break;
    case VK_PRIOR:
        moveto(window, std::max(0L, from - page + 1));
        break;
    case VK_NEXT:
        // A page moves one row less than is visible, keeping one item in sight: from item 0 with 4
        // rows it goes to item 3. Without a selection the count starts at item 0 as well.
        moveto(window, std::min(last, std::max(0L, from) + page - 1));
        break;
    case VK_HOME:
        moveto(window, 0);
        break;
    case VK_END:
        moveto(window, last);
        break;
    default:
        break;
    }
}

void typed(unsigned long window, unsigned char c) {
    combodata* data = dataof(window);
    // Control characters such as Enter, Escape and Tab are left to keydown or ignored.
    if (data == nullptr || c < 32) {
        return;
    }
    long from = isdropped(*data) ? data->tracked : data->current;
    // The search starts after the present item and wraps, so repeating a letter steps through the
    // items that begin with it. No match gives an index that moveto ignores.
    moveto(window, data->list.find(from, std::string(1, static_cast<char>(c)), false));
}

void paintfield(unsigned long window) {
    paintinfo paint;
    ulongptr dc = beginpaint(window, &paint);
    combodata* data = dataof(window);
    if (dc != 0 && data != nullptr) {
        selectcontrolfont(dc);
        gdi::rect client = clientbox(window);
        // Asked before the text colour is read, because the parent may set that colour in the
        // device context while it answers.
        ulongptr brush = controlbrush(window, WM_CTLCOLOREDIT, dc);
        gdi::colorref ink =
            iswindowenabled(window) ? textcolourof(dc) : gdi::getsyscolor(gdi::COLOR_GRAYTEXT);
        gdi::rect inner = client;
        // BF_ADJUST shrinks the rectangle to the inside of the edge; the button and the field are
        // placed from what is left.
        gdi::drawedge(dc, inner, gdi::EDGE_SUNKEN, gdi::BF_RECT | gdi::BF_ADJUST);
        gdi::fillrect(dc, inner, brush != 0 ? brush : gdi::COLOR_WINDOW + 1);
        gdi::rect button{inner.right - buttonwidth, inner.top, inner.right, inner.bottom};
        drawarrowbutton(dc, button, arrow::down, iswindowenabled(window), isdropped(*data));
        gdi::rect field{inner.left + 1, inner.top + 1, button.left - 1, inner.bottom - 1};
        // With the list down the highlight belongs to the list, so the field is drawn plain.
        bool focused = getfocus() == window && !isdropped(*data);
        if (focused) {
            gdi::fillrect(dc, field, gdi::COLOR_HIGHLIGHT + 1);
            ink = gdi::getsyscolor(gdi::COLOR_HIGHLIGHTTEXT);
        }
        if (data->current >= 0) {
            std::string const& text =
                data->list.items[static_cast<std::size_t>(data->current)].text;
            gdi::setbkmode(dc, gdi::TRANSPARENT);
            gdi::settextcolor(dc, ink);
            gdi::rect place = field;
            place.left += 1;
            gdi::drawtext(dc, text.data(), static_cast<long>(text.size()), place,
                          gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
        }
        if (focused) {
            drawfocusrect(dc, field);
        }
    }
    endpaint(window, &paint);
}

// A null dest asks for the length alone. Otherwise dest needs room for the length plus the closing
// zero: "Stripe" returns 6 and writes 7 bytes.
long textof(combodata const& data, long index, char* dest) {
    if (!data.list.has(index)) {
        return CB_ERR;
    }
    std::string const& text = data.list.items[static_cast<std::size_t>(index)].text;
    if (dest != nullptr) {
        std::memcpy(dest, text.c_str(), text.size() + 1);
    }
    return static_cast<long>(text.size());
}

longptr request(unsigned long window, combodata& data, unsigned int message, ulongptr wparam,
                longptr lparam) {
    auto const index = static_cast<long>(wparam);
    char const* text = reinterpret_cast<char const*>(lparam);
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        // CBS_SORT affects CB_ADDSTRING alone; CB_INSERTSTRING puts the item where it is told.
        bool sorted = message == CB_ADDSTRING && (styleof(window) & CBS_SORT) != 0;
        long at = data.list.insert(message == CB_ADDSTRING ? -1 : index, text ? text : "", sorted);
        if (at >= 0) {
            // Keeps both indices on the items they meant: with item 2 selected, an insertion at 1
            // makes it item 3. An index of -1 is below every position and stays.
            data.current += data.current >= at ? 1 : 0;
            data.tracked += data.tracked >= at ? 1 : 0;
            refresh(window);
        }
        return at >= 0 ? at : CB_ERR;
    }
    case CB_DELETESTRING:
        if (!data.list.erase(index)) {
            return CB_ERR;
        }
        // The reverse of insertion: deleting item 1 turns index 3 into 2, and deleting the item
        // itself leaves -1.
        data.tracked = data.tracked == index ? -1 : data.tracked - (data.tracked > index ? 1 : 0);
        setcurrent(window, data,
                   data.current == index ? -1 : data.current - (data.current > index ? 1 : 0));
        return data.list.count();
    case CB_RESETCONTENT:
        data.list.items.clear();
        data.tracked = -1;
        data.top = 0;
        setcurrent(window, data, -1);
        return CB_OKAY;
    case CB_GETCOUNT:
        return data.list.count();
    case CB_SETCURSEL:
        setcurrent(window, data, index);
        // Keeps an open list in step with a selection made by the program; no notification is sent
        // for it.
        data.tracked = data.current;
        keepinview(data);
        // An index of -1 clears the selection and still returns CB_ERR, which here does not mean
        // that nothing happened.
        return data.list.has(index) ? index : CB_ERR;
    case CB_GETCURSEL:
        return data.current;
    case CB_GETLBTEXT:
        return textof(data, index, reinterpret_cast<char*>(lparam));
    case CB_GETLBTEXTLEN:
        return textof(data, index, nullptr);
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
        long found = data.list.find(index, text ? text : "", message == CB_FINDSTRINGEXACT);
        // The two find messages only report an index; CB_SELECTSTRING also selects it, and a
        // failed search leaves the selection alone.
        if (message == CB_SELECTSTRING && found >= 0) {
            setcurrent(window, data, found);
        }
        return found;
    }
    case CB_SETITEMDATA:
        if (!data.list.has(index)) {
            return CB_ERR;
        }
        data.list.items[static_cast<std::size_t>(index)].data = lparam;
        return CB_OKAY;
    case CB_GETITEMDATA:
        return data.list.has(index) ? data.list.items[static_cast<std::size_t>(index)].data
                                    : CB_ERR;
    case CB_SHOWDROPDOWN:
        if (wparam != 0) {
            dropdown(window);
        } else {
            closeup(window, false);
        }
        return 1;
    case CB_GETDROPPEDSTATE:
        return isdropped(data) ? 1 : 0;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<windowrect*>(lparam);
        if (r == nullptr) {
            return CB_ERR;
        }
        getwindowrect(window, r);
        // Uses the same height as dropdown, so the answer matches the popup whether or not it is
        // open.
        r->bottom += popuprows(data) * lineheight() + 2;
        return 1;
    }
    case CB_LIMITTEXT:
        return 1;
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

// The field keeps its own height; the rest of the height asked for is the list's room.
void takeheight(unsigned long window, createstruct const* made) {
    combodata* data = dataof(window);
    if (data == nullptr || made == nullptr) {
        return;
    }
    // For a height of 100 with a 21-pixel field, 79 pixels remain; a smaller request still leaves
    // one line.
    data->listheight = std::max(lineheight(), made->cy - fieldheight());
    setwindowpos(window, 0, 0, 0, made->cx, fieldheight(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

} // namespace

longptr comboboxproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    switch (message) {
    case WM_CREATE:
        takeheight(window, reinterpret_cast<createstruct const*>(lparam));
        return 0;
    case WM_GETDLGCODE: {
        combodata* data = dataof(window);
        long code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // With the list down every key is asked for, so that in a dialog Enter and Escape act on
        // the list and not on the dialog's buttons.
        return data != nullptr && isdropped(*data) ? code | DLGC_WANTALLKEYS : code;
    }
    case WM_ERASEBKGND:
        // paintfield covers the whole client area, so erasing first would just flicker.
        return 1;
    case WM_PAINT:
        paintfield(window);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        mousedown(window, lparam);
        return 0;
    case WM_MOUSEMOVE:
        if (combodata* data = dataof(window); data != nullptr && isdropped(*data)) {
            track(window, itemat(window, *data, lparam));
        }
        return 0;
    case WM_LBUTTONUP:
        mouseup(window, lparam);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        keydown(window, wparam, message == WM_SYSKEYDOWN);
        return 0;
    case WM_CHAR:
        typed(window, static_cast<unsigned char>(wparam & 0xFF));
        return 0;
    case WM_SETFOCUS:
        refresh(window);
        notifyparent(window, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus cancels, and its two closing notifications come before CBN_KILLFOCUS.
        closeup(window, false);
        refresh(window);
        notifyparent(window, CBN_KILLFOCUS);
        return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // For a capture change lparam is the window that gains the capture. The combo box taking
        // it again is no reason to close the list.
        if (message == WM_CANCELMODE || static_cast<unsigned long>(lparam) != window) {
            closeup(window, false);
        }
        return 0;
    case WM_DESTROY:
        closeup(window, false);
        return 0;
    case WM_ENABLE:
        refresh(window);
        return 0;
    case WM_SETTEXT:
        // The window text mirrors the selected item and cannot be set from outside.
        return CB_ERR;
    default:
        break;
    }
    combodata* data = dataof(window);
    // Only messages in the combo box range reach request, which uses the data without a null test.
    if (data == nullptr || message < CB_GETEDITSEL || message > CB_FINDSTRINGEXACT) {
        return defwindowproc(window, message, wparam, lparam);
    }
    return request(window, *data, message, wparam, lparam);
}

// The popup does nothing but paint: the combo box holds the capture and the focus, so mouse and
// keys are handled there.
longptr combolistproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    if (message != WM_PAINT) {
        return message == WM_ERASEBKGND ? 1 : defwindowproc(window, message, wparam, lparam);
    }
    paintinfo paint;
    ulongptr dc = beginpaint(window, &paint);
    // The user data names the combo box; its record supplies the items, the first row and the
    // highlight.
    auto const combo = static_cast<unsigned long>(getwindowlong(window, GWLP_USERDATA));
    combodata* data = dataof(combo);
    if (dc != 0 && data != nullptr) {
        gdi::rect client = clientbox(window);
        gdi::fillrect(dc, client, gdi::COLOR_WINDOW + 1);
        drawframe(dc, client, gdi::COLOR_WINDOWFRAME);
        gdi::rect inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
        // Keeps the rows from painting over the one-pixel frame.
        gdi::intersectcliprect(dc, inner.left, inner.top, inner.right, inner.bottom);
        long tracked = data->tracked;
        drawitems(dc, data->list, data->top, inner, gdi::getsyscolor(gdi::COLOR_WINDOWTEXT), -1,
                  [tracked](long i) { return i == tracked; });
    }
    endpaint(window, &paint);
    return 0;
}

} // namespace vek::platform
