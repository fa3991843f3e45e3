// The list box of the window system: items with their data, sorted or in order, one selected
// item or several (LBS_MULTIPLESEL toggles with clicks and Space, LBS_EXTENDEDSEL selects
// ranges with Shift and single items with Control), mouse and key selection, a search by the
// typed character, and the list painted in the classic look.
//
// Items are lineheight() pixels high, their text two pixels from the left; the list scrolls so
// that the focused item stays in view. LBN_SELCHANGE and LBN_DBLCLK need LBS_NOTIFY and come
// only from the user's doing; LBN_SETFOCUS and LBN_KILLFOCUS come always.
#include "vek/windowsystem/controls/controlsupport.h"
#include "vek/windowsystem/controls/itemlist.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>
#include <cstring>

namespace vek::platform {

namespace {

// The marks are -1 when they point nowhere, and inserts and deletes shift them so that they stay
// on their items. A multiple-selection list keeps its selection in the items' own `selected` flags
// and not in `current`.
struct listdata : controldata {
    itemlist list;
    long current = -1; // the selected item of a single-selection list
    long caret = -1;   // the focused item
    long anchor = -1;  // where a range of an extended selection starts
    long top = 0;
};

listdata* dataof(unsigned long window) {
    return controldataof<listdata>(window);
}

bool ismultiple(unsigned long window) {
    return (styleof(window) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

bool isextended(unsigned long window) {
    return (styleof(window) & LBS_EXTENDEDSEL) != 0;
}

void notifyuser(unsigned long window, unsigned long code) {
    if ((styleof(window) & LBS_NOTIFY) != 0) {
        notifyparent(window, code);
    }
}

// Full rows are counted: a client 70 pixels high with lines of 13 gives 5, without the cut-off
// sixth. The result is at least 1, so keepinview has a row to place the caret in even in a very
// low window.
long visiblerows(unsigned long window) {
    return std::max(1L, clientbox(window).bottom / lineheight());
}

// Moves top no further than the caret needs: with 5 rows and top 0, caret 7 gives top 3. A caret
// of -1 meets neither test and leaves top to the clamp, which matters after a delete: 7 items in 5
// rows bring a top of 3 back to 2.
void keepinview(unsigned long window, listdata& data) {
    long rows = visiblerows(window);
    if (data.caret >= 0 && data.caret < data.top) {
        data.top = data.caret;
    } else if (data.caret >= data.top + rows) {
        data.top = data.caret - rows + 1;
    }
    data.top = std::clamp(data.top, 0L, std::max(0L, data.list.count() - rows));
}

void changed(unsigned long window) {
    invalidaterect(window, nullptr, true);
}

bool isselected(unsigned long window, listdata const& data, long index) {
    return ismultiple(window) ? data.list.items[static_cast<std::size_t>(index)].selected
                              : index == data.current;
}

// Selects `index` alone in a single-selection list (-1: nothing).
void setcurrent(unsigned long window, listdata& data, long index) {
    data.current = index;
    data.caret = index;
    keepinview(window, data);
    changed(window);
}

// The ends may come in either order, as the anchor can lie on either side of the caret: 3 and 1
// select items 1 to 3. Items outside the range lose their selection, so equal ends select one item
// alone.
void selectrange(listdata& data, long from, long to) {
    long low = std::min(from, to);
    long high = std::max(from, to);
    for (long i = 0; i < data.list.count(); ++i) {
        data.list.items[static_cast<std::size_t>(i)].selected = i >= low && i <= high;
    }
}

// The user moves to `index` with the keyboard or the mouse; `toggle` and `range` are the
// Control and Shift of extended lists.
void choose(unsigned long window, long index, bool toggle, bool range, bool fromkey) {
    listdata* data = dataof(window);
    if (data == nullptr || !data->list.has(index)) {
        return;
    }
    if (!ismultiple(window)) {
        // Choosing the current item again still goes through setcurrent, which scrolls it back
        // into view, but tells the parent nothing.
        bool moved = data->current != index;
        setcurrent(window, *data, index);
        if (moved) {
            notifyuser(window, LBN_SELCHANGE);
        }
        return;
    }
    listitem& item = data->list.items[static_cast<std::size_t>(index)];
    data->caret = index;
    // With LBS_MULTIPLESEL a key moves the caret and leaves the flags alone. A click toggles the
    // item, and so does Space, which keydown passes as if it were no key.
    if (!isextended(window)) {
        if (!fromkey) {
            item.selected = !item.selected;
        }
    } else if (toggle && !fromkey) {
        item.selected = !item.selected;
        data->anchor = index;
    } else if (range && data->anchor >= 0) {
        // The anchor stays, so a further Shift click turns the range about the same item: with
        // anchor 1, a click on 3 selects 1 to 3, and one on 0 then selects 0 and 1.
        selectrange(*data, data->anchor, index);
    } else {
        selectrange(*data, index, index);
        data->anchor = index;
    }
    keepinview(window, *data);
    changed(window);
    // Sent last, when flags, caret and view are settled and the parent can ask for them. A key in
    // a LBS_MULTIPLESEL list has changed no flag, so it sends nothing.
    if (!fromkey || isextended(window)) {
        notifyuser(window, LBN_SELCHANGE);
    }
}

long itemat(unsigned long window, long y) {
    listdata* data = dataof(window);
    // Negative y must be refused before the division, which truncates towards zero: -5 would count
    // as the first row.
    if (data == nullptr || y < 0) {
        return -1;
    }
    long index = data->top + y / lineheight();
    return data->list.has(index) ? index : -1;
}

bool keyheld(unsigned int key) {
    return (getkeystate(static_cast<int>(key)) & 0x8000) != 0;
}

// Works out a target from the caret, not from the selection, and leaves selecting, scrolling and
// notifying to choose. An empty list returns before `last` could become -1.
void keydown(unsigned long window, unsigned long key) {
    listdata* data = dataof(window);
    if (data == nullptr || data->list.count() == 0) {
        return;
    }
    long last = data->list.count() - 1;
    long from = data->caret;
    long page = visiblerows(window);
    long to = from;
    switch (key) {
    case VK_UP:
        to = std::max(0L, from - 1);
        break;
    case VK_DOWN:
        to = std::min(last, from + 1);
        break;
    case VK_PRIOR:
        // Page moves are one row short of a page: with 5 rows and top 0, Page Down goes from item
        // 0 to 4 and then to 8, which keeps item 4 in view as the first row.
        to = std::max(0L, from - page + 1);
        break;
    case VK_NEXT:
        to = std::min(last, std::max(0L, from) + page - 1);
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = last;
        break;
    case VK_SPACE:
        if (ismultiple(window) && data->list.has(from)) {
            // Passed like a Control click and not as a key, since choose does not toggle for keys.
            // In an extended list this also moves the anchor here.
            choose(window, from, true, false, false);
        }
        return;
    default:
        return;
    }
    choose(window, std::max(0L, to), false, keyheld(VK_SHIFT), true);
}

void typed(unsigned long window, unsigned char c) {
    listdata* data = dataof(window);
    if (data == nullptr || c < 32) {
        return;
    }
    // The search starts after the caret, so typing the same letter again steps through the items
    // that begin with it and then round.
    long found = data->list.find(data->caret, std::string(1, static_cast<char>(c)), false);
    if (found >= 0) {
        choose(window, found, false, false, true);
    }
}

void mousedown(unsigned long window, longptr lparam, unsigned long keys, bool twice) {
    // The focus comes before the hit test, so a click on the empty space below the items takes it
    // too, and LBN_SETFOCUS reaches the parent ahead of LBN_SELCHANGE.
    setfocus(window);
    long index = itemat(window, gety(lparam));
    if (index < 0) {
        return;
    }
    // The capture marks a press that began on an item: mousedrag works while it is held, and
    // WM_LBUTTONUP gives it up.
    setcapture(window);
    choose(window, index, (keys & MK_CONTROL) != 0, (keys & MK_SHIFT) != 0, false);
    if (twice) {
        notifyuser(window, LBN_DBLCLK);
    }
}

void mousedrag(unsigned long window, longptr lparam) {
    listdata* data = dataof(window);
    // LBS_MULTIPLESEL lists are left out because choose would toggle the items the mouse passes
    // over.
    if (data == nullptr || getcapture() != window || (styleof(window) & LBS_MULTIPLESEL) != 0) {
        return;
    }
    // A mouse pulled above or below the window counts as on the first or last visible row: in a
    // client 65 pixels high, y 200 becomes 64, the fifth row.
    long y = std::clamp(gety(lparam), 0L, clientbox(window).bottom - 1);
    long index = itemat(window, y);
    if (index >= 0 && index != data->caret) {
        choose(window, index, false, isextended(window), false);
    }
}

void paintlist(unsigned long window) {
    paintinfo paint;
    ulongptr dc = beginpaint(window, &paint);
    listdata* data = dataof(window);
    if (dc != 0 && data != nullptr) {
        erasecontrol(window, WM_CTLCOLORLISTBOX, dc);
        gdi::colorref ink =
            iswindowenabled(window) ? textcolourof(dc) : gdi::getsyscolor(gdi::COLOR_GRAYTEXT);
        long focus = getfocus() == window ? std::max(0L, data->caret) : -1;
        drawitems(dc, data->list, data->top, clientbox(window), ink, focus,
                  [window, data](long i) { return isselected(window, *data, i); });
    }
    endpaint(window, &paint);
}

// Serves LB_GETTEXT and, with `dest` null, LB_GETTEXTLEN. The caller's buffer needs one byte more
// than the length returned, as the closing zero is copied but not counted.
long textof(listdata const& data, long index, char* dest) {
    if (!data.list.has(index)) {
        return LB_ERR;
    }
    std::string const& text = data.list.items[static_cast<std::size_t>(index)].text;
    if (dest != nullptr) {
        std::memcpy(dest, text.c_str(), text.size() + 1);
    }
    return static_cast<long>(text.size());
}

long deleteitem(unsigned long window, listdata& data, long index) {
    if (!data.list.erase(index)) {
        return LB_ERR;
    }
    // A mark on the deleted item becomes -1 and one behind it moves up by one: with item 2
    // current, deleting 0 makes it 1, and deleting 1 then leaves none.
    for (long* at : {&data.current, &data.caret, &data.anchor}) {
        *at = *at == index ? -1 : *at > index ? *at - 1 : *at;
    }
    keepinview(window, data);
    changed(window);
    return data.list.count();
}

long setcursel(unsigned long window, listdata& data, long index) {
    if (ismultiple(window)) {
        return LB_ERR;
    }
    // Index -1 is how a caller clears the selection, and it is still answered with LB_ERR, like
    // other indices outside the list.
    if (!data.list.has(index)) {
        setcurrent(window, data, -1);
        return LB_ERR;
    }
    setcurrent(window, data, index);
    return index;
}

long setsel(unsigned long window, listdata& data, bool select, long index) {
    // Index -1 means all items and leaves caret and anchor alone. A single item takes both, so a
    // later Shift click starts its range there.
    if (!ismultiple(window) || (index != -1 && !data.list.has(index))) {
        return LB_ERR;
    }
    for (long i = 0; i < data.list.count(); ++i) {
        if (index == -1 || i == index) {
            data.list.items[static_cast<std::size_t>(i)].selected = select;
        }
    }
    if (index != -1) {
        data.caret = index;
        data.anchor = index;
    }
    changed(window);
    return 0;
}

// Writes the selected indices in ascending order and stops at `room`: with 0 and 3 selected, room
// 4 returns 2 and room 1 returns 1. A null `dest` counts without writing.
long selitems(unsigned long window, listdata const& data, long room, int* dest) {
    if (!ismultiple(window)) {
        return LB_ERR;
    }
    long n = 0;
    for (long i = 0; i < data.list.count() && n < room; ++i) {
        if (data.list.items[static_cast<std::size_t>(i)].selected) {
            if (dest != nullptr) {
                dest[n] = static_cast<int>(i);
            }
            ++n;
        }
    }
    return n;
}

longptr request(unsigned long window, listdata& data, unsigned int message, ulongptr wparam,
                longptr lparam) {
    auto const index = static_cast<long>(wparam);
    char const* text = reinterpret_cast<char const*>(lparam);
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        bool sorted = message == LB_ADDSTRING && (styleof(window) & LBS_SORT) != 0;
        long at = data.list.insert(message == LB_ADDSTRING ? -1 : index, text ? text : "", sorted);
        if (at >= 0) {
            // The new item pushes those from `at` on down by one: inserted at 1, it turns a
            // current of 2 into 3. Marks of -1 lie below `at` and stay.
            for (long* mark : {&data.current, &data.caret, &data.anchor}) {
                *mark = *mark >= at ? *mark + 1 : *mark;
            }
            changed(window);
        }
        return at >= 0 ? at : LB_ERR;
    }
    case LB_DELETESTRING:
        return deleteitem(window, data, index);
    case LB_RESETCONTENT:
        data = listdata();
        changed(window);
        return 0;
    case LB_GETCOUNT:
        return data.list.count();
    case LB_SETCURSEL:
        return setcursel(window, data, index);
    case LB_GETCURSEL:
        return ismultiple(window) ? data.caret : data.current;
    case LB_GETTEXT:
        return textof(data, index, reinterpret_cast<char*>(lparam));
    case LB_GETTEXTLEN:
        return textof(data, index, nullptr);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
        long found = data.list.find(index, text ? text : "", message == LB_FINDSTRINGEXACT);
        if (message == LB_SELECTSTRING && found >= 0) {
            // Goes through setcursel, so a multiple-selection list answers LB_ERR although the
            // text was found.
            return setcursel(window, data, found);
        }
        return found;
    }
    case LB_SETITEMDATA:
        if (!data.list.has(index)) {
            return LB_ERR;
        }
        data.list.items[static_cast<std::size_t>(index)].data = lparam;
        return 0;
    case LB_GETITEMDATA:
        return data.list.has(index) ? data.list.items[static_cast<std::size_t>(index)].data
                                    : LB_ERR;
    case LB_SETSEL:
        return setsel(window, data, wparam != 0, lparam);
    case LB_GETSEL:
        return data.list.has(index) ? (isselected(window, data, index) ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT:
        return ismultiple(window) ? data.list.selectedcount() : LB_ERR;
    case LB_GETSELITEMS:
        return selitems(window, data, index, reinterpret_cast<int*>(lparam));
    case LB_GETTOPINDEX:
        return data.top;
    case LB_SETTOPINDEX:
        if (!data.list.has(index)) {
            return LB_ERR;
        }
        data.top = index;
        changed(window);
        return 0;
    case LB_GETCARETINDEX:
        return data.caret;
    case LB_SETCARETINDEX:
        if (!data.list.has(index)) {
            return LB_ERR;
        }
        data.caret = index;
        keepinview(window, data);
        changed(window);
        return 0;
    case LB_GETITEMHEIGHT:
        return lineheight();
    case LB_GETITEMRECT: {
        auto* r = reinterpret_cast<windowrect*>(lparam);
        if (!data.list.has(index) || r == nullptr) {
            return LB_ERR;
        }
        // The answer is in client coordinates, for items out of view too: with top 2 and lines of
        // 13, item 0 starts at -26.
        long y = (index - data.top) * lineheight();
        *r = {0, y, clientbox(window).right, y + lineheight()};
        return 0;
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

} // namespace

void drawitems(ulongptr dc, itemlist const& list, long top, gdi::rect const& area,
               gdi::colorref ink, long focus, std::function<bool(long)> const& selected) {
    selectcontrolfont(dc);
    // With an opaque ground textout would fill the space behind the letters and cover the
    // highlight.
    gdi::setbkmode(dc, gdi::TRANSPARENT);
    long const height = lineheight();
    for (long i = std::max(0L, top); i < list.count(); ++i) {
        long y = area.top + (i - top) * height;
        if (y >= area.bottom) {
            break;
        }
        gdi::rect row{area.left, y, area.right, y + height};
        bool chosen = selected(i);
        if (chosen) {
            gdi::fillrect(dc, row, gdi::COLOR_HIGHLIGHT + 1);
        }
        gdi::settextcolor(dc, chosen ? gdi::getsyscolor(gdi::COLOR_HIGHLIGHTTEXT) : ink);
        std::string const& text = list.items[static_cast<std::size_t>(i)].text;
        gdi::textout(dc, row.left + 2, row.top, text.data(), static_cast<long>(text.size()));
        if (i == focus) {
            drawfocusrect(dc, row);
        }
    }
}

longptr listboxproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    switch (message) {
    case WM_CREATE:
        dataof(window);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        // Claims that the background is erased; paintlist does it in the same paint as the items.
        return 1;
    case WM_PAINT:
        paintlist(window);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        mousedown(window, lparam, wparam, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        mousedrag(window, lparam);
        return 0;
    case WM_LBUTTONUP:
        if (getcapture() == window) {
            releasecapture();
        }
        return 0;
    case WM_KEYDOWN:
        keydown(window, wparam);
        return 0;
    case WM_CHAR:
        typed(window, static_cast<unsigned char>(wparam & 0xFF));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        changed(window);
        notifyparent(window, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
    case WM_SIZE:
        changed(window);
        return 0;
    default:
        break;
    }
    listdata* data = dataof(window);
    // The list messages lie in one run of numbers; those in it that request does not handle go on
    // to defwindowproc from there.
    if (data == nullptr || message < LB_ADDSTRING || message > LB_FINDSTRINGEXACT) {
        return defwindowproc(window, message, wparam, lparam);
    }
    return request(window, *data, message, wparam, lparam);
}

} // namespace vek::platform
