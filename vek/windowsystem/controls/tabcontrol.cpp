// The tab control of the window system: tabs with titles and data in a row at the top, the
// selected one, changes by the mouse and the arrow keys with TCN_SELCHANGING (an answer of
// TRUE keeps the selection) and TCN_SELCHANGE through WM_NOTIFY, and the classic look.
//
// Each tab is as wide as its title and 6 pixels on either side, lineheight() + 6 pixels high,
// the first 2 pixels from the left; the selected tab stands 2 pixels higher and wider and
// joins the raised page below the row. The first tab inserted is selected; deleting the
// selected tab leaves none selected. TCM_SETCURSEL sends no notification.
#include "vek/windowsystem/controls/controlsupport.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vek::platform {

namespace {

struct tab {
    std::string text;
    longptr param = 0;
};

struct tabdata : controldata {
    std::vector<tab> tabs;
    // Either -1 for no selection or a valid index into tabs. Whatever inserts, erases or selects
    // tabs has to keep it so.
    long current = -1;
};

tabdata* dataof(unsigned long window) {
    return controldataof<tabdata>(window);
}

long rowheight() {
    return lineheight() + 6;
}

bool has(tabdata const& data, long index) {
    // The count is cast to long so that a negative index, such as -1 for no selection, compares as
    // negative and is turned down.
    return index >= 0 && index < static_cast<long>(data.tabs.size());
}

// The place of a tab in its low, unselected form. The index must be valid, as it is not checked
// here. Widths are measured anew on each call, so a changed title needs no layout update. With
// titles 30 and 40 pixels wide, the first tab runs from 2 to 44 and the second from 44 to 96.
gdi::rect tabrect(tabdata const& data, long index) {
    long x = 2;
    for (long i = 0; i < index; ++i) {
        std::string const& t = data.tabs[static_cast<std::size_t>(i)].text;
        x += textwidth(t.data(), static_cast<long>(t.size())) + 12;
    }
    std::string const& t = data.tabs[static_cast<std::size_t>(index)].text;
    long width = textwidth(t.data(), static_cast<long>(t.size())) + 12;
    return {x, 2, x + width, rowheight()};
}

void refresh(unsigned long window) {
    // The whole window is redrawn, because a new title or tab shifts all the tabs to its right.
    invalidaterect(window, nullptr, true);
}

// The user picks a tab: the parent may refuse the change.
void pick(unsigned long window, long index) {
    tabdata* data = dataof(window);
    // Picking the current tab again, or an index outside the row, ends here without any
    // notification.
    if (data == nullptr || !has(*data, index) || index == data->current) {
        return;
    }
    // The old selection is still in place during this call, so a parent that asks for it gets the
    // tab being left.
    if (notifycode(window, TCN_SELCHANGING) != 0) {
        return;
    }
    // The parent's handler may have removed tabs or destroyed the control, so the data is fetched
    // and the index checked again. The earlier pointer must not be used past the notification.
    data = dataof(window);
    if (data == nullptr || !has(*data, index)) {
        return;
    }
    data->current = index;
    refresh(window);
    // Sent last, so that the parent reads the new selection in its handler. Nothing here touches
    // the data afterwards.
    notifycode(window, TCN_SELCHANGE);
}

void press(unsigned long window, longptr lparam) {
    if ((styleof(window) & TCS_FOCUSNEVER) == 0) {
        setfocus(window);
    }
    // Fetched after the focus change, since that may run other code which affects this window.
    tabdata* data = dataof(window);
    if (data == nullptr) {
        return;
    }
    for (long i = 0; i < static_cast<long>(data->tabs.size()); ++i) {
        gdi::rect r = tabrect(*data, i);
        if (i == data->current) {
            // The selected tab is hit-tested in the raised shape paintstrip draws: 2 pixels wider
            // on both sides, up to the top and 1 pixel further down.
            r = {r.left - 2, 0, r.right + 2, r.bottom + 1};
        }
        if (inbox(r, getx(lparam), gety(lparam))) {
            pick(window, i);
            // The loop must end here, because the notifications in pick can change the tabs it is
            // walking over.
            return;
        }
    }
}

void painttab(ulongptr dc, gdi::rect const& r, std::string const& text, bool enabled) {
    gdi::fillrect(dc, r, gdi::COLOR_BTNFACE + 1);
    gdi::fillrect(dc, {r.left, r.top + 2, r.left + 1, r.bottom}, gdi::COLOR_BTNHIGHLIGHT + 1);
    gdi::fillrect(dc, {r.left + 2, r.top, r.right - 2, r.top + 1}, gdi::COLOR_BTNHIGHLIGHT + 1);
    gdi::setpixel(dc, r.left + 1, r.top + 1, gdi::getsyscolor(gdi::COLOR_BTNHIGHLIGHT));
    gdi::fillrect(dc, {r.right - 2, r.top + 1, r.right - 1, r.bottom}, gdi::COLOR_BTNSHADOW + 1);
    gdi::fillrect(dc, {r.right - 1, r.top + 2, r.right, r.bottom}, gdi::COLOR_3DDKSHADOW + 1);
    gdi::settextcolor(dc, gdi::getsyscolor(enabled ? gdi::COLOR_BTNTEXT : gdi::COLOR_GRAYTEXT));
    gdi::rect place = r;
    gdi::drawtext(dc, text.data(), static_cast<long>(text.size()), place,
                  gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
}

void paintstrip(unsigned long window) {
    paintinfo paint;
    ulongptr dc = beginpaint(window, &paint);
    tabdata* data = dataof(window);
    if (dc != 0 && data != nullptr) {
        erasecontrol(window, WM_CTLCOLORSTATIC, dc);
        selectcontrolfont(dc);
        gdi::setbkmode(dc, gdi::TRANSPARENT);
        gdi::rect client = clientbox(window);
        gdi::rect pane{0, rowheight(), client.right, client.bottom};
        // The page's edge is drawn before the tabs, so that the selected one can cover part of it.
        gdi::drawedge(dc, pane, gdi::EDGE_RAISED, gdi::BF_RECT);
        bool enabled = iswindowenabled(window);
        for (long i = 0; i < static_cast<long>(data->tabs.size()); ++i) {
            if (i != data->current) {
                painttab(dc, tabrect(*data, i), data->tabs[static_cast<std::size_t>(i)].text,
                         enabled);
            }
        }
        // The selected tab is drawn last, as it overlaps its neighbours by 2 pixels. Its bottom
        // lies 1 pixel below the row, which wipes out the page's top line beneath it. With no
        // selection, all tabs have been drawn low above.
        if (has(*data, data->current)) {
            gdi::rect r = tabrect(*data, data->current);
            gdi::rect raised{r.left - 2, 0, r.right + 2, r.bottom + 1};
            painttab(dc, raised, data->tabs[static_cast<std::size_t>(data->current)].text, enabled);
            if (getfocus() == window) {
                drawfocusrect(
                    dc, {raised.left + 3, raised.top + 3, raised.right - 3, raised.bottom - 2});
            }
        }
    }
    // Outside the condition, so that beginpaint is matched even if there was nothing to draw with.
    endpaint(window, &paint);
}

long insert(unsigned long window, tabdata& data, long index, tabitem const* item) {
    if (item == nullptr || index < 0) {
        return -1;
    }
    // An index past the end appends the tab, and the index really used is returned.
    index = std::min(index, static_cast<long>(data.tabs.size()));
    tab made;
    // The mask says which fields of the item count. Without a text the title stays empty.
    if ((item->mask & TCIF_TEXT) != 0 && item->text != nullptr) {
        made.text = item->text;
    }
    if ((item->mask & TCIF_PARAM) != 0) {
        made.param = item->param;
    }
    data.tabs.insert(data.tabs.begin() + index, made);
    // With nothing selected, tab 0 becomes the selection wherever the new tab went. Otherwise the
    // same tab stays selected: with 1 selected, inserting at 0 or 1 makes it 2, and inserting at 2
    // leaves it 1.
    if (data.current < 0) {
        data.current = 0;
    } else if (data.current >= index) {
        ++data.current;
    }
    refresh(window);
    return index;
}

long getitem(tabdata const& data, long index, tabitem* item) {
    if (!has(data, index) || item == nullptr) {
        return 0;
    }
    tab const& t = data.tabs[static_cast<std::size_t>(index)];
    // The caller supplies the buffer, and textmax counts the terminating zero: with 4, "Page"
    // comes back as "Pag". Requiring more than 0 keeps textmax - 1 from turning into a huge
    // unsigned length.
    if ((item->mask & TCIF_TEXT) != 0 && item->text != nullptr && item->textmax > 0) {
        std::size_t n = std::min(t.text.size(), static_cast<std::size_t>(item->textmax - 1));
        std::memcpy(item->text, t.text.data(), n);
        item->text[n] = '\0';
    }
    if ((item->mask & TCIF_PARAM) != 0) {
        item->param = t.param;
    }
    return 1;
}

longptr stripreq(unsigned long window, tabdata& data, unsigned int message, ulongptr wparam,
                 longptr lparam) {
    auto const index = static_cast<long>(wparam);
    switch (message) {
    case TCM_INSERTITEM:
        return insert(window, data, index, reinterpret_cast<tabitem const*>(lparam));
    case TCM_DELETEITEM:
        if (!has(data, index)) {
            return 0;
        }
        data.tabs.erase(data.tabs.begin() + index);
        // A selection behind the erased tab moves down with its tab: with 2 selected, deleting 0
        // gives 1, deleting 3 leaves 2 and deleting 2 gives -1.
        data.current = data.current == index ? -1 : data.current - (data.current > index ? 1 : 0);
        refresh(window);
        return 1;
    case TCM_DELETEALLITEMS:
        data.tabs.clear();
        data.current = -1;
        refresh(window);
        return 1;
    case TCM_GETITEMCOUNT:
        return static_cast<long>(data.tabs.size());
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
        return data.current;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
        long before = data.current;
        // An index outside the row, -1 included, leaves the selection as it is.
        if (!has(data, index)) {
            return -1;
        }
        data.current = index;
        refresh(window);
        // TCM_SETCURSEL answers with the previous selection, which is -1 if there was none.
        return message == TCM_SETCURSEL ? before : 0;
    }
    case TCM_GETITEM:
        return getitem(data, index, reinterpret_cast<tabitem*>(lparam));
    case TCM_SETITEM: {
        auto const* item = reinterpret_cast<tabitem const*>(lparam);
        if (!has(data, index) || item == nullptr) {
            return 0;
        }
        tab& t = data.tabs[static_cast<std::size_t>(index)];
        if ((item->mask & TCIF_TEXT) != 0) {
            // A null text with TCIF_TEXT set empties the title, whereas insert ignores it.
            t.text = item->text != nullptr ? item->text : "";
        }
        if ((item->mask & TCIF_PARAM) != 0) {
            t.param = item->param;
        }
        refresh(window);
        return 1;
    }
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<windowrect*>(lparam);
        if (!has(data, index) || r == nullptr) {
            return 0;
        }
        // This is the low form even for the selected tab, without the extra pixels it is drawn
        // with.
        gdi::rect g = tabrect(data, index);
        *r = {g.left, g.top, g.right, g.bottom};
        return 1;
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<windowrect*>(lparam);
        if (r == nullptr) {
            return 0;
        }
        // With wparam 0 a window rectangle shrinks to the page's inside, otherwise the inside
        // grows back to the window. For a line height of 13 the row is 19 high, so 0, 0, 200, 100
        // becomes 4, 23, 196, 96, and the other direction restores it.
        long sign = wparam != 0 ? -1 : 1;
        r->left += sign * 4;
        r->right -= sign * 4;
        r->top += sign * (rowheight() + 4);
        r->bottom -= sign * 4;
        return 0;
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

// The arrow keys move to the tab beside the current one.
void key(unsigned long window, unsigned long vk, bool down) {
    tabdata* data = dataof(window);
    if (!down || data == nullptr) {
        return;
    }
    // There is no wrapping: at either end the index falls outside the row and pick drops it. With
    // nothing selected, Right gives 0 and Left gives -2, which does nothing.
    if (vk == VK_LEFT) {
        pick(window, data->current - 1);
    } else if (vk == VK_RIGHT) {
        pick(window, data->current + 1);
    }
}

struct tabcontrol {
    static constexpr auto data = dataof;
    static constexpr auto paint = paintstrip;
    // The qualified name is needed, since a plain press would mean the member being declared.
    static constexpr auto press = vek::platform::press;
    static constexpr auto key = vek::platform::key;
    static constexpr auto refresh = vek::platform::refresh;
    static constexpr auto request = stripreq;
    static constexpr unsigned int firstrequest = TCM_FIRST;
    static constexpr unsigned int lastrequest = TCM_SETCURFOCUS;
};

} // namespace

longptr tabcontrolproc(unsigned long window, unsigned int message, ulongptr wparam,
                       longptr lparam) {
    return controlproc<tabcontrol>(window, message, wparam, lparam);
}

} // namespace vek::platform
