// The dialog's operations on its standard controls by control id: generic window operations,
// numbers and colour marks in the user-data slot, edit fields with typing filters, buttons,
// popups, lists, tab strips, progress bars, and the binding of custom controls.
#include "vek/gui/dialog.h"

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "vek/gui/customcontrol.h"
#include "vek/gui/draw.h"
#include "vek/platform/textservices.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

namespace vekgui {

namespace platform = vek::platform;

namespace {

// Markers of the user-data slot of a control drawn in the toolkit's colours; the dialog
// procedure answers the control's colour request by them.
constexpr long highlightmarker = 0x77777777;
// user_set can never store either marker by accident. A float between 2^30 and 2^31 moves in steps
// of 128, and neither marker is a multiple of 128, so truncate32 cannot produce one.
constexpr long titlemarker = 0x77777778;

// One slot per control carries several meanings: a colour marker, a user_set number, the procedure
// a filtered field chains to, or a pointer to a custom control's record. Nothing in the slot says
// which it is, so a write for one purpose destroys the others. A user_set on a filtered field, for
// example, would replace the procedure that filterproc calls.
vek::platform::longptr slotof(unsigned long control) {
    return platform::getwindowlong(control, platform::GWLP_USERDATA);
}

void setslot(unsigned long control, vek::platform::longptr value) {
    platform::setwindowlong(control, platform::GWLP_USERDATA, value);
}

// Invalidation alone leaves the painting to the message loop; the update call paints before
// returning, so callers see the new state on screen at once.
void redrawnow(unsigned long control) {
    // A null rectangle means the whole client area, and true asks for the background to be erased
    // first.
    platform::invalidaterect(control, nullptr, true);
    platform::updatewindow(control);
}

// Calls `act` for every id from first to last inclusive, without wrapping past the largest id.
template <typename action> void forrange(unsigned long first, unsigned long last, action act) {
    // A first above last fails the test straight away, so a reversed range such as 5 to 2 calls
    // nothing.
    for (unsigned long id = first; id <= last; ++id) {
        act(id);
        // When last is the largest unsigned long, ++id would wrap to 0 and id <= last would hold
        // for ever. Leaving here, before the increment, ends the loop after that id has been
        // served once.
        if (id == last) {
            break;
        }
    }
}

// A window's text as the target's own characters: the target is given the text's length in
// spaces first, which the window then overwrites.
void readtext(unsigned long window, vekutil::text& value) {
    int const length = platform::getwindowtextlength(window);
    // An empty window and a failed request look alike here, and both leave the target empty.
    if (length <= 0) {
        value.clear();
        return;
    }
    value.set(' ', static_cast<unsigned long>(length));
    // The buffer must hold one character more than the length, for the terminator that the window
    // writes. If set could not provide that room, the window's text is not copied.
    if (value.buffersize() <= static_cast<unsigned long>(length)) {
        return;
    }
    // The size passed counts the terminator: for "abc" the length is 3 and the window may write 4
    // characters.
    int const copied = platform::getwindowtext(window, value.getbuffer(), length + 1);
    // The reported length may be larger than the text that arrives. Cutting the target to the
    // copied count drops the leftover filler spaces: with length 5 and 3 copied, the target ends
    // at 3 characters.
    if (copied < length) {
        value.setlength(static_cast<unsigned long>(copied < 0 ? 0 : copied));
    }
}

// An item of a combo or list box: `lengthrequest` gives its length, `textrequest` copies it.
bool readitem(unsigned long control, unsigned int lengthrequest, unsigned int textrequest,
              long index, vekutil::text& item) {
    long const length =
        platform::sendmessage(control, lengthrequest, static_cast<unsigned long>(index), 0);
    // A negative answer is the control's error value, given for instance for an index outside the
    // list. The target has not been touched at this point.
    if (length < 0) {
        return false;
    }
    item.set(' ', static_cast<unsigned long>(length));
    // The text request carries no buffer size, so the control writes the item and its terminator
    // unchecked. This test is what keeps that write inside the buffer.
    if (item.buffersize() <= static_cast<unsigned long>(length)) {
        return false;
    }
    long const copied =
        platform::sendmessage(control, textrequest, static_cast<unsigned long>(index),
                              reinterpret_cast<vek::platform::longptr>(item.getbuffer()));
    // As in readtext, a shorter copy is trimmed so that no filler spaces stay behind the item.
    if (copied < length) {
        item.setlength(static_cast<unsigned long>(copied < 0 ? 0 : copied));
    }
    return true;
}

vek::platform::longptr texparam(vekutil::text const& value) {
    return reinterpret_cast<vek::platform::longptr>(value.cstring());
}

// The nearest 32-bit integer toward zero, saturated (not a number gives 0).
std::int32_t truncate32(float value) {
    // Not a number is the one value that differs from itself. It must be caught first, since both
    // range tests below are false for it and the final cast would be undefined.
    if (!(value == value)) {
        return 0;
    }
    // 2147483647 has no exact float, so the bound is 2^31 itself, compared with >=. The next float
    // below is 2147483520, which still fits the cast.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    // -2^31 fits the integer exactly, so saturating at equality gives the same value as the cast
    // would.
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// Typing filters: which typed characters each lets through, and the procedure of each. The
// procedure it chains to is kept in the field's user-data slot.
bool letthrough(unsigned short type, char character) {
    // Backspace, tab and enter also arrive as typed characters. They pass whatever the type, since
    // otherwise a digits filter would beep at a backspace and the user could not correct the
    // field.
    if (character == 8 || character == 9 || character == 13) {
        return true;
    }
    switch (type) {
    // Type 5 accepts the same letters as type 1; the difference is made in filterproc, which turns
    // them into capitals afterwards.
    case 1:
    case 5:
        return platform::allcharsin(platform::charclass::alpha, &character, 1);
    case 2:
        return platform::allcharsin(platform::charclass::alphanumeric, &character, 1);
    case 3:
        // The minus sign is accepted at any position, so "-12-3" can be typed. A decimal point is
        // refused: typing "1.5" leaves "15".
        return (character >= '0' && character <= '9') || character == '-';
    default:
        return true;
    }
}

// Each type gets a procedure of its own, so the type is fixed by the function's address and the
// slot stays free for the chained procedure. Messages other than WM_CHAR pass through unchanged.
template <unsigned short type>
vek::platform::longptr filterproc(unsigned long window, unsigned int message,
                                  vek::platform::ulongptr wparam, vek::platform::longptr lparam) {
    // The slot is read afresh for each message, so it must keep holding the chained procedure for
    // as long as the filter is installed.
    auto chained = reinterpret_cast<platform::windowproc>(slotof(window));
    if (message == platform::WM_CHAR) {
        char character = static_cast<char>(wparam);
        // A refused character ends here with a beep. Since the chained procedure is not called,
        // the field never sees the character.
        if (!letthrough(type, character)) {
            platform::messagebeep(platform::MB_ICONEXCLAMATION);
            return 0;
        }
        if (type == 5) {
            platform::upperchars(&character, 1);
            // Going through unsigned char keeps a character above 127 from being sign-extended
            // into a huge wparam. A typed 'b' (98) goes on as 'B' (66).
            wparam = static_cast<unsigned char>(character);
        }
    }
    if (chained == nullptr) {
        return platform::defwindowproc(window, message, wparam, lparam);
    }
    return platform::callwindowproc(chained, window, message, wparam, lparam);
}

// field_init picks an entry by type - 1, so the order here must follow the type numbers and the
// length must match its upper bound of 5.
constexpr platform::windowproc filters[] = {filterproc<1>, filterproc<2>, filterproc<3>,
                                            filterproc<4>, filterproc<5>};

// field_init uses this to recognise a field that already has a filter, whichever type it is, by
// comparing its current procedure with the table's addresses.
bool isfilter(vek::platform::longptr procedure) {
    for (platform::windowproc filter : filters) {
        if (procedure == reinterpret_cast<vek::platform::longptr>(filter)) {
            return true;
        }
    }
    return false;
}

bool iscustomcontrol(unsigned long control) {
    // The zeroed buffer reads as an empty name if the class cannot be fetched, and an empty name
    // does not match.
    char name[16] = {};
    platform::getclassname(control, name, sizeof name);
    vekutil::text const found(name);
    // The answer 2 means equal, as with the platform's own string comparison, so 0 or true would
    // be the wrong thing to test for. Upper and lower case are treated alike.
    return found.comparenocase("VEKUSER") == 2;
}

// The record of a bound custom control, or null.
platform::customrecord* boundrecord(unsigned long control) {
    // The class is checked before the slot is read as a pointer. In other controls the slot may
    // hold a marker, a number or a procedure, which must not be followed as a record. A custom
    // control with a slot of 0 gives null, the sign of being unbound.
    if (control == 0 || !iscustomcontrol(control)) {
        return nullptr;
    }
    return reinterpret_cast<platform::customrecord*>(slotof(control));
}

// The requests of a combo box (the popup wrappers) or of a list box (the list wrappers) that
// the wrappers of the two share.
struct itemrequests {
    unsigned int reset;
    unsigned int add;
    unsigned int count;
    unsigned int setcurrent;
    unsigned int selectprefix;
    unsigned int getcurrent;
    unsigned int textlength;
    unsigned int text;
};

// The values are matched to the fields by position and share one type, so two swapped entries
// would compile without a complaint and send the wrong request.
constexpr itemrequests popupmessages{platform::CB_RESETCONTENT, platform::CB_ADDSTRING,
                                     platform::CB_GETCOUNT,     platform::CB_SETCURSEL,
                                     platform::CB_SELECTSTRING, platform::CB_GETCURSEL,
                                     platform::CB_GETLBTEXTLEN, platform::CB_GETLBTEXT};
constexpr itemrequests listmessages{platform::LB_RESETCONTENT, platform::LB_ADDSTRING,
                                    platform::LB_GETCOUNT,     platform::LB_SETCURSEL,
                                    platform::LB_SELECTSTRING, platform::LB_GETCURSEL,
                                    platform::LB_GETTEXTLEN,   platform::LB_GETTEXT};

// Each does nothing, or gives 0 or false, for a control handle of 0.
void clearitems(unsigned long control, itemrequests const& requests) {
    if (control != 0) {
        platform::sendmessage(control, requests.reset, 0, 0);
    }
}

void additem(unsigned long control, itemrequests const& requests, vekutil::text const& item) {
    if (control != 0) {
        platform::sendmessage(control, requests.add, 0, texparam(item));
    }
}

unsigned long itemcount(unsigned long control, itemrequests const& requests) {
    long const count = control != 0 ? platform::sendmessage(control, requests.count, 0, 0) : 0;
    // The control's negative error value becomes 0 instead of a huge unsigned count.
    return count > 0 ? static_cast<unsigned long>(count) : 0;
}

void selectitem(unsigned long control, itemrequests const& requests, unsigned long index) {
    if (control != 0) {
        platform::sendmessage(control, requests.setcurrent, index, 0);
    }
}

void selectitem(unsigned long control, itemrequests const& requests, vekutil::text const& prefix) {
    if (control != 0) {
        // The 0 is the item after which the search begins, so item 0 is examined last. Among Beta,
        // alpha, Bravo the prefix "b" therefore selects Bravo at index 2, not Beta at 0.
        platform::sendmessage(control, requests.selectprefix, 0, texparam(prefix));
    }
}

// The selected item's index: the control's own answer, so no selection gives its error value
// (-1) as an unsigned long.
unsigned long selecteditem(unsigned long control, itemrequests const& requests) {
    // An answer of 0 stands both for the first item and for no control at all; a caller who needs
    // to tell them apart can use selectedtext, which returns false for the latter.
    return control != 0 ? static_cast<unsigned long>(
                              platform::sendmessage(control, requests.getcurrent, 0, 0))
                        : 0;
}

unsigned long selectedlength(unsigned long control, itemrequests const& requests) {
    // Starting from -1 sends a missing control down the same path as a missing selection, and both
    // give a length of 0.
    long const selected =
        control != 0 ? platform::sendmessage(control, requests.getcurrent, 0, 0) : -1;
    if (selected < 0) {
        return 0;
    }
    long const length = platform::sendmessage(control, requests.textlength,
                                              static_cast<unsigned long>(selected), 0);
    return length > 0 ? static_cast<unsigned long>(length) : 0;
}

bool selectedtext(unsigned long control, itemrequests const& requests, vekutil::text& item) {
    if (control == 0) {
        return false;
    }
    long const selected = platform::sendmessage(control, requests.getcurrent, 0, 0);
    // Without a selection, or when the item cannot be read, the target is emptied so that no
    // earlier text passes for the answer. A control handle of 0 has already returned above and
    // leaves the target as it was.
    if (selected < 0 || !readitem(control, requests.textlength, requests.text, selected, item)) {
        item.clear();
        return false;
    }
    return true;
}

} // namespace

// The caller owns the surface and hands it back through ctrl_releasedraw. Null means that there is
// no such control or no memory for the surface.
draw* dialog::ctrl_getdraw(unsigned long id) {
    unsigned long control = ctrl_gethandle(id);
    return control != 0 ? new (std::nothrow) draw(control) : nullptr;
}

// The id plays no part, and a null surface is accepted because deleting null does nothing.
void dialog::ctrl_releasedraw(unsigned long, draw* surface) {
    delete surface;
}

void dialog::ctrl_sethilight(unsigned long id, bool on) {
    if (unsigned long control = ctrl_gethandle(id)) {
        // Highlight and title colour share the slot, so turning one on replaces the other, and
        // turning either off clears the slot whatever it held.
        setslot(control, on ? highlightmarker : 0);
        redrawnow(control);
    }
}

void dialog::ctrl_settitlecolor(unsigned long id, bool on) {
    if (unsigned long control = ctrl_gethandle(id)) {
        setslot(control, on ? titlemarker : 0);
        redrawnow(control);
    }
}

void dialog::ctrl_getposition(unsigned long id, vek::rectangle& r) {
    unsigned long control = ctrl_gethandle(id);
    platform::windowrect rect;
    // Without a control or its rectangle, r keeps the values the caller put in.
    if (control == 0 || !platform::getwindowrect(control, &rect)) {
        return;
    }
    platform::windowpoint corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    // The window rectangle comes in screen coordinates. Mapping both corners from the screen
    // (window 0) to the dialog gives positions relative to its client area, the same coordinates
    // ctrl_setposition expects.
    platform::mapwindowpoints(0, gethandle(), corners, 2);
    r.left = static_cast<float>(corners[0].x);
    r.top = static_cast<float>(corners[0].y);
    r.right = static_cast<float>(corners[1].x);
    r.bottom = static_cast<float>(corners[1].y);
}

void dialog::ctrl_setposition(unsigned long id, vek::rectangle& r) {
    if (unsigned long control = ctrl_gethandle(id)) {
        // Width and height are subtracted as floats and then truncated on their own, so the right
        // edge may fall short of the requested one: left 10.9 and right 50.2 give left 10, width
        // 39 and a right edge of 49. The final false means no repaint, so callers redraw when they
        // need to.
        platform::movewindow(control, static_cast<long>(r.left), static_cast<long>(r.top),
                             static_cast<long>(r.right - r.left),
                             static_cast<long>(r.bottom - r.top), false);
    }
}

void dialog::ctrl_setfocus(unsigned long id) {
    // The handle is passed on unchecked: for an id without a control it is 0, which takes the
    // keyboard focus away from the window that had it.
    platform::setfocus(ctrl_gethandle(id));
}

void dialog::ctrl_setshow(unsigned long id, bool show) {
    if (unsigned long control = ctrl_gethandle(id)) {
        platform::showwindow(control, show ? platform::SW_SHOW : platform::SW_HIDE);
    }
}

void dialog::ctrl_setshow(unsigned long first, unsigned long last, bool show) {
    // Ids in the range that have no control are skipped by the single-id version, so a range may
    // have gaps. The enable and redraw ranges work the same way.
    forrange(first, last, [&](unsigned long id) { ctrl_setshow(id, show); });
}

void dialog::ctrl_setenable(unsigned long id, bool enable) {
    if (unsigned long control = ctrl_gethandle(id)) {
        platform::enablewindow(control, enable);
    }
}

void dialog::ctrl_setenable(unsigned long first, unsigned long last, bool enable) {
    forrange(first, last, [&](unsigned long id) { ctrl_setenable(id, enable); });
}

void dialog::ctrl_redraw(unsigned long id) {
    if (unsigned long control = ctrl_gethandle(id)) {
        redrawnow(control);
    }
}

void dialog::ctrl_redraw(unsigned long first, unsigned long last) {
    forrange(first, last, [&](unsigned long id) { ctrl_redraw(id); });
}

void dialog::ctrl_settext(unsigned long id, vekutil::text const& value) {
    if (unsigned long control = ctrl_gethandle(id)) {
        platform::setwindowtext(control, value.cstring());
    }
}

unsigned long dialog::ctrl_gettextlength(unsigned long id) {
    unsigned long control = ctrl_gethandle(id);
    int const length = control != 0 ? platform::getwindowtextlength(control) : 0;
    return length > 0 ? static_cast<unsigned long>(length) : 0;
}

void dialog::ctrl_gettext(unsigned long id, vekutil::text& value) {
    if (unsigned long control = ctrl_gethandle(id)) {
        readtext(control, value);
    }
}

void dialog::user_set(unsigned long id, float value) {
    if (unsigned long control = ctrl_gethandle(id)) {
        // The fraction is lost and large values saturate: 3.9 is stored as 3, -2.5 as -2 and 1e20
        // as 2147483647.
        setslot(control, truncate32(value));
    }
}

float dialog::user_get(unsigned long id) {
    unsigned long control = ctrl_gethandle(id);
    // Only the low 32 bits are read, as a signed number. A float keeps 24 significant bits, so a
    // stored 2147483647 comes back as 2147483648.
    return control != 0 ? static_cast<float>(static_cast<std::int32_t>(slotof(control))) : 0.0f;
}

void dialog::field_init(unsigned long id, unsigned short type) {
    unsigned long field = ctrl_gethandle(id);
    // A type outside 1 to 5 leaves the field as it is, including a filter installed before; this
    // also guards the table index below.
    if (field == 0 || type < 1 || type > 5) {
        return;
    }
    vek::platform::longptr const current = platform::getwindowlong(field, platform::GWLP_WNDPROC);
    // A field filtered already chains to the procedure from before its filter: the new filter
    // takes the old one's place instead of stacking on it.
    vek::platform::longptr const chained = isfilter(current) ? slotof(field) : current;
    // The slot is filled before the procedure is changed, so the first message to reach the filter
    // already finds the procedure to chain to.
    setslot(field, chained);
    platform::setwindowlong(field, platform::GWLP_WNDPROC,
                            reinterpret_cast<vek::platform::longptr>(filters[type - 1]));
}

void dialog::field_set(unsigned long id, vekutil::text const& value) {
    if (unsigned long field = ctrl_gethandle(id)) {
        // Setting the text sends no WM_CHAR, so a filter installed by field_init does not check
        // it: "abc" can be set into a digits field.
        platform::setwindowtext(field, value.cstring());
        // This carries out the repaint that setting the text has left pending, children included,
        // without waiting for the message loop.
        platform::redrawwindow(field, nullptr, platform::RDW_UPDATENOW | platform::RDW_ALLCHILDREN);
    }
}

void dialog::field_set(unsigned long id, long value) {
    vekutil::text number;
    number.set(value, 0, true);
    field_set(id, number);
}

void dialog::field_set(unsigned long id, float value, unsigned long width, unsigned long precision,
                       bool pad) {
    vekutil::text number;
    // With width 7, precision 2 and padding, 2.25 becomes "0002.25".
    number.set(value, width, precision, pad);
    field_set(id, number);
}

unsigned long dialog::field_getlength(unsigned long id) {
    return ctrl_gettextlength(id);
}

void dialog::field_get(unsigned long id, vekutil::text& value) {
    ctrl_gettext(id, value);
}

void dialog::field_get(unsigned long id, long& value) {
    if (unsigned long field = ctrl_gethandle(id)) {
        vekutil::text content;
        readtext(field, content);
        // A text that does not begin with a number, such as "x1", gives 0. Without a control the
        // value is not written at all, so a caller can preset a default.
        value = content.getlong();
    }
}

void dialog::field_get(unsigned long id, float& value) {
    if (unsigned long field = ctrl_gethandle(id)) {
        vekutil::text content;
        readtext(field, content);
        value = content.getfloat();
    }
}

void dialog::check_set(unsigned long id, bool checked) {
    if (unsigned long button = ctrl_gethandle(id)) {
        platform::sendmessage(button, platform::BM_SETCHECK,
                              checked ? platform::BST_CHECKED : platform::BST_UNCHECKED, 0);
    }
}

bool dialog::check_get(unsigned long id) {
    unsigned long button = ctrl_gethandle(id);
    // Only the checked state counts; the indeterminate state of a three-state box reads as false.
    return button != 0 && platform::sendmessage(button, platform::BM_GETCHECK, 0, 0) ==
                              static_cast<long>(platform::BST_CHECKED);
}

void dialog::radio_set(unsigned long first, unsigned long last, unsigned long index) {
    unsigned long const chosen = first + index;
    // The sum may wrap: with first at 100 and an index of the largest unsigned long it becomes 99.
    // Testing against both ends catches that as well as an index past the group, and the present
    // choice then stays.
    if (chosen < first || chosen > last) {
        return;
    }
    // The check request affects one button alone, so the others in the range are cleared
    // explicitly.
    forrange(first, last, [&](unsigned long id) { check_set(id, id == chosen); });
}

unsigned long dialog::radio_get(unsigned long first, unsigned long last) {
    unsigned long found = 0;
    bool checked = false;
    forrange(first, last, [&](unsigned long id) {
        // Once a checked button is found the later ones are not asked, so the lowest id wins. With
        // none checked the result stays 0, the same as for the first button.
        if (!checked && check_get(id)) {
            checked = true;
            found = id - first;
        }
    });
    return found;
}

// The popup and list wrappers differ only in the request table they pass; a missing control
// reaches the shared helpers as handle 0 and is dealt with there.
void dialog::popup_clear(unsigned long id) {
    clearitems(ctrl_gethandle(id), popupmessages);
}

void dialog::popup_add(unsigned long id, vekutil::text const& item) {
    additem(ctrl_gethandle(id), popupmessages, item);
}

unsigned long dialog::popup_getcount(unsigned long id) {
    return itemcount(ctrl_gethandle(id), popupmessages);
}

void dialog::popup_set(unsigned long id, unsigned long index) {
    selectitem(ctrl_gethandle(id), popupmessages, index);
}

void dialog::popup_set(unsigned long id, vekutil::text const& prefix) {
    selectitem(ctrl_gethandle(id), popupmessages, prefix);
}

unsigned long dialog::popup_get(unsigned long id) {
    return selecteditem(ctrl_gethandle(id), popupmessages);
}

unsigned long dialog::popup_getlength(unsigned long id) {
    return selectedlength(ctrl_gethandle(id), popupmessages);
}

bool dialog::popup_get(unsigned long id, vekutil::text& item) {
    return selectedtext(ctrl_gethandle(id), popupmessages, item);
}

void dialog::list_clear(unsigned long id) {
    clearitems(ctrl_gethandle(id), listmessages);
}

void dialog::list_add(unsigned long id, vekutil::text const& item) {
    additem(ctrl_gethandle(id), listmessages, item);
}

unsigned long dialog::list_getcount(unsigned long id) {
    return itemcount(ctrl_gethandle(id), listmessages);
}

void dialog::list_set(unsigned long id, unsigned long index) {
    selectitem(ctrl_gethandle(id), listmessages, index);
}

void dialog::list_set(unsigned long id, vekutil::text const& prefix) {
    selectitem(ctrl_gethandle(id), listmessages, prefix);
}

unsigned long dialog::list_get(unsigned long id) {
    return selecteditem(ctrl_gethandle(id), listmessages);
}

unsigned long dialog::list_getlength(unsigned long id) {
    return selectedlength(ctrl_gethandle(id), listmessages);
}

bool dialog::list_get(unsigned long id, vekutil::text& item) {
    return selectedtext(ctrl_gethandle(id), listmessages, item);
}

void dialog::list_setselect(unsigned long id, unsigned long index, bool selected) {
    if (unsigned long list = ctrl_gethandle(id)) {
        // This request takes the flag first and the index second, the reverse of what the
        // current-selection requests suggest. It is meant for multiple-selection lists; list_set
        // serves the single-selection ones.
        platform::sendmessage(list, platform::LB_SETSEL, selected ? 1 : 0,
                              static_cast<long>(index));
    }
}

void dialog::list_setselect(unsigned long id, vekutil::text const& prefix, bool selected) {
    unsigned long list = ctrl_gethandle(id);
    if (list == 0) {
        return;
    }
    // The search begins after item 0 and wraps round to it, as in selectitem. A prefix that
    // matches nothing gives a negative answer and changes no selection.
    long const found = platform::sendmessage(list, platform::LB_FINDSTRING, 0, texparam(prefix));
    if (found >= 0) {
        platform::sendmessage(list, platform::LB_SETSEL, selected ? 1 : 0, found);
    }
}

unsigned long dialog::list_getselectcount(unsigned long id) {
    unsigned long list = ctrl_gethandle(id);
    long const count = list != 0 ? platform::sendmessage(list, platform::LB_GETSELCOUNT, 0, 0) : 0;
    return count > 0 ? static_cast<unsigned long>(count) : 0;
}

// Here n counts among the selected items, while the result is an index in the whole list. With a,
// b, c, d in the list and b and d selected, n = 1 gives 3 and the text "d"; n = 2 gives -1.
long dialog::list_getselected(unsigned long id, unsigned long n, vekutil::text& item) {
    unsigned long list = ctrl_gethandle(id);
    long const count = list != 0 ? platform::sendmessage(list, platform::LB_GETSELCOUNT, 0, 0) : 0;
    // A single-selection list answers the count request with a negative error, so it ends here
    // with -1 as well.
    if (count <= 0 || n >= static_cast<unsigned long>(count)) {
        return -1;
    }
    std::vector<int> selected(static_cast<std::size_t>(count));
    long const got =
        platform::sendmessage(list, platform::LB_GETSELITEMS, static_cast<unsigned long>(count),
                              reinterpret_cast<vek::platform::longptr>(selected.data()));
    // The number of indices actually written decides which entries count, so n is tested again
    // against it.
    if (got < 0 || n >= static_cast<unsigned long>(got)) {
        return -1;
    }
    long const index = selected[n];
    return readitem(list, listmessages.textlength, listmessages.text, index, item) ? index : -1;
}

bool dialog::tab_clear(unsigned long id) {
    unsigned long tabs = ctrl_gethandle(id);
    return tabs != 0 && platform::sendmessage(tabs, platform::TCM_DELETEALLITEMS, 0, 0) != 0;
}

bool dialog::tab_add(unsigned long id, vekutil::text const& title) {
    unsigned long tabs = ctrl_gethandle(id);
    if (tabs == 0) {
        return false;
    }
    // The present count is the index just past the last tab, so inserting there appends. If the
    // count fails, the tab goes in at 0.
    long const count = platform::sendmessage(tabs, platform::TCM_GETITEMCOUNT, 0, 0);
    platform::tabitem item;
    item.mask = platform::TCIF_TEXT;
    // The structure's text pointer is not const because the same structure also serves to read
    // titles back; an insertion only reads from it.
    item.text = const_cast<char*>(title.cstring());
    return platform::sendmessage(tabs, platform::TCM_INSERTITEM,
                                 static_cast<unsigned long>(count < 0 ? 0 : count),
                                 reinterpret_cast<vek::platform::longptr>(&item)) != -1;
}

bool dialog::tab_set(unsigned long id, long index) {
    unsigned long tabs = ctrl_gethandle(id);
    // A successful request answers with the index of the tab selected before, so 0 is a success
    // and only -1 is a failure.
    return tabs != 0 && platform::sendmessage(tabs, platform::TCM_SETCURSEL,
                                              static_cast<unsigned long>(index), 0) != -1;
}

unsigned long dialog::tab_get(unsigned long id) {
    unsigned long tabs = ctrl_gethandle(id);
    // With no tab selected the control's -1 comes back as the largest unsigned long, while a
    // missing control gives 0.
    return tabs != 0 ? static_cast<unsigned long>(
                           platform::sendmessage(tabs, platform::TCM_GETCURSEL, 0, 0))
                     : 0;
}

void dialog::progress_init(unsigned long id, unsigned long minimum, unsigned long maximum) {
    if (unsigned long bar = ctrl_gethandle(id)) {
        // Both bounds travel in one parameter as 16-bit halves, so larger ones lose their upper
        // bits: 70000 arrives as 70000 - 65536 = 4464.
        platform::sendmessage(bar, platform::PBM_SETRANGE, 0,
                              static_cast<long>(platform::makelong(minimum, maximum)));
    }
}

void dialog::progress_set(unsigned long id, unsigned long position) {
    if (unsigned long bar = ctrl_gethandle(id)) {
        platform::sendmessage(bar, platform::PBM_SETPOS, position, 0);
    }
}

bool dialog::custom_init(unsigned long id, eventhandler* handler) {
    unsigned long control = ctrl_gethandle(id);
    // Only the custom class gives its record back when the window goes: any other control
    // would keep it for ever.
    if (handler == nullptr || control == 0 || !iscustomcontrol(control)) {
        return false;
    }
    // The new record is made before the old one is deleted, so running out of memory leaves the
    // existing binding intact. The value starts at 0, even when the control was bound before.
    auto* record = new (std::nothrow) platform::customrecord{handler, 0};
    if (record == nullptr) {
        return false;
    }
    // The slot must hold 0 or an earlier record here. The handler of that earlier record is not
    // told that it has been replaced.
    delete reinterpret_cast<platform::customrecord*>(slotof(control));
    setslot(control, reinterpret_cast<vek::platform::longptr>(record));
    // The record is already in the slot when this event goes out, so the handler can call
    // custom_setlong and custom_getlong from inside it. The handler itself is only pointed to and
    // must outlive the binding; its answer to this event is ignored.
    handler->doevent(this, id, event_create, 0);
    return true;
}

bool dialog::custom_setlong(unsigned long id, vek::platform::longptr value) {
    platform::customrecord* record = boundrecord(ctrl_gethandle(id));
    if (record == nullptr) {
        return false;
    }
    // The record keeps the bare value. If a handler stores a pointer here, freeing what it points
    // to is the handler's own task.
    record->value = value;
    return true;
}

vek::platform::longptr dialog::custom_getlong(unsigned long id) {
    platform::customrecord const* record = boundrecord(ctrl_gethandle(id));
    // A result of 0 can mean an unbound control as well as a stored 0.
    return record != nullptr ? record->value : 0;
}

bool dialog::custom_sendevent(unsigned long id, unsigned long event, vek::platform::longptr param) {
    platform::customrecord const* record = boundrecord(ctrl_gethandle(id));
    // False means either that nothing is bound or that the handler itself answered false.
    return record != nullptr && record->handler->doevent(this, id, event, param);
}

} // namespace vekgui
