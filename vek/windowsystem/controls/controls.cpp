// The standard control classes of the window system: buttons and static controls, the
// registration of every system class; the other controls have files of their own.
//
// Buttons are painted in the classic look: push buttons raised (a black frame around the
// default one, the frame and a shadow while pushed), check boxes and radio buttons with their
// mark 13 pixels square at the left, group boxes etched around with the title at the top left;
// BS_ICON and BS_BITMAP buttons show the image of BM_SETIMAGE in place of their text.
#include "vek/gdi/gdiapi.h"
#include "vek/windowsystem/controls/controlsupport.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"
#include "vek/windowsystem/windowsystem.h"

#include <vector>

namespace vek::platform {

namespace {

// Implements the button and static controls, gives the other controls the helpers that talk to the
// parent, and registers the system classes. buttonproc turns mouse, keyboard and BM_ messages into
// changes of a buttondata record and invalidates the window; a later WM_PAINT draws from a copy of
// it. A completed press ends in click, which updates the automatic types through BM_SETCHECK and
// then notifies the parent. For colours, controlbrush puts defaults in the device context and lets
// the parent change them, so it runs before text is drawn.
struct buttondata : controldata {
    // One of BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE; BM_SETCHECK lets only the
    // three-state types hold the last.
    unsigned long check = BST_UNCHECKED;
    // Whether the button is drawn down. It goes false while a held mouse is outside the button, so
    // it also decides whether the release counts as a click.
    bool pushed = false;
    bool focused = false;
    // True from the press of the space bar to its release; it keeps the key's automatic repeat
    // from counting as new presses.
    bool spacedown = false;
    // The handle set by BM_SETIMAGE. Nothing here deletes it; the setter gets the former handle
    // back.
    ulongptr image = 0;
};

struct staticdata : controldata {
    ulongptr image = 0;
};

template <typename data> data* dataof(unsigned long window) {
    return controldataof<data>(window);
}

// The type is a number in the low style bits and not a set of flags, so it must be compared whole
// after masking.
unsigned long buttontype(unsigned long window) {
    return styleof(window) & BS_TYPEMASK;
}

bool ischeckable(unsigned long type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
           type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
}

void repaint(unsigned long window) {
    invalidaterect(window, nullptr, true);
}

// The right and bottom edges are outside: a client area 20 wide accepts x from 0 to 19.
bool inclient(unsigned long window, longptr lparam) {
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
    // Works on a copy, since the messages sent below run other code that may change the parent's
    // children.
    std::vector<unsigned long> siblings = record->children;
    std::size_t at = 0;
    while (at < siblings.size() && siblings[at] != button) {
        ++at;
    }
    std::size_t first = at;
    // Walks back to the nearest child with WS_GROUP, or to the first child. With children A
    // (group), B, C and D (group), button C leads back to A, and the loop below stops before D.
    while (first > 0 && (styleof(siblings[first]) & WS_GROUP) == 0) {
        --first;
    }
    for (std::size_t i = first; i < siblings.size(); ++i) {
        if (i > first && (styleof(siblings[i]) & WS_GROUP) != 0) {
            break;
        }
        // Only automatic radio buttons are cleared; other controls in the group are passed over.
        // The message carries BST_UNCHECKED, so it does not start another round through the group.
        if (siblings[i] != button && buttontype(siblings[i]) == BS_AUTORADIOBUTTON) {
            sendmessage(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
}

void click(unsigned long button) {
    buttondata* data = dataof<buttondata>(button);
    if (data == nullptr) {
        return;
    }
    switch (buttontype(button)) {
    case BS_AUTOCHECKBOX:
        // Goes through BM_SETCHECK instead of writing the field, so that the repaint and the group
        // rule apply here too.
        sendmessage(button, BM_SETCHECK, data->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED,
                    0);
        break;
    case BS_AUTO3STATE:
        // Cycles through unchecked 0, checked 1 and indeterminate 2, then back to 0.
        sendmessage(button, BM_SETCHECK, (data->check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        sendmessage(button, BM_SETCHECK, BST_CHECKED, 0);
        break;
    default:
        break;
    }
    // Sent after the check has changed, so the parent's handler reads the new state. The handler
    // may destroy the button, so nothing follows it here.
    notifyparent(button, BN_CLICKED);
}

void setpushed(unsigned long button, bool pushed) {
    buttondata* data = dataof<buttondata>(button);
    // Called on each mouse move during a press; it repaints only when the state really changes.
    if (data != nullptr && data->pushed != pushed) {
        data->pushed = pushed;
        repaint(button);
    }
}

// Tells the dialog how to treat the button: which one is the default, which take part in radio
// groups, and that a group box is mere decoration.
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

void buttonfocus(unsigned long window, bool gained) {
    buttondata* data = dataof<buttondata>(window);
    if (data == nullptr) {
        return;
    }
    data->focused = gained;
    repaint(window);
    unsigned long type = buttontype(window);
    // The capture test tells the keyboard from the mouse: a mouse press takes the capture before
    // the focus, and its click follows on release. Without the test a mouse click would notify
    // twice.
    if (gained && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) &&
        getcapture() != window && data->check != BST_CHECKED) {
        // A radio button reached by the keyboard is chosen as it gets the focus.
        if (type == BS_AUTORADIOBUTTON) {
            sendmessage(window, BM_SETCHECK, BST_CHECKED, 0);
        }
        notifyparent(window, BN_CLICKED);
    }
    if (!gained) {
        // Losing the focus with the space bar held abandons the press, so the later key release
        // does not click.
        if (data->spacedown) {
            data->spacedown = false;
            setpushed(window, false);
        }
        if (getcapture() == window) {
            releasecapture();
        }
    }
    // The BN_CLICKED handler above may have destroyed the button, hence the test that the window
    // still exists.
    if ((styleof(window) & BS_NOTIFY) != 0 && iswindow(window)) {
        notifyparent(window, gained ? BN_SETFOCUS : BN_KILLFOCUS);
    }
}

constexpr long checksize = 13;

// An image set on a button without BS_ICON or BS_BITMAP is kept but not shown.
ulongptr buttonimage(unsigned long window) {
    buttondata* data = dataof<buttondata>(window);
    return data != nullptr && (styleof(window) & (BS_ICON | BS_BITMAP)) != 0 ? data->image : 0;
}

// The button's text or image centred in `area`, grey when disabled; returns where it went.
gdi::rect drawlabel(unsigned long window, ulongptr dc, gdi::rect const& area, unsigned int align) {
    long width = 0;
    long height = 0;
    ulongptr image = buttonimage(window);
    // If the image cannot be measured, the button falls back to its text.
    if (image != 0 && imagesize(image, width, height)) {
        long x = align == gdi::DT_LEFT ? area.left : (area.left + area.right - width) / 2;
        long y = (area.top + area.bottom - height) / 2;
        drawimage(dc, image, x, y);
        return {x, y, x + width, y + height};
    }
    char text[1024];
    int length = getwindowtext(window, text, sizeof text);
    gdi::rect place = area;
    // DT_CALCRECT only measures: it draws nothing and resizes place to the text.
    gdi::drawtext(dc, text, length, place, align | gdi::DT_SINGLELINE | gdi::DT_CALCRECT);
    width = place.right - place.left;
    height = place.bottom - place.top;
    // A text 30 wide in an area from 0 to 100 starts at (100 - 30) / 2 = 35.
    long x = align == gdi::DT_LEFT ? area.left : (area.left + area.right - width) / 2;
    long y = (area.top + area.bottom - height) / 2;
    gdi::rect at{x, y, x + width, y + height};
    gdi::setbkmode(dc, gdi::TRANSPARENT);
    if (!iswindowenabled(window)) {
        // Engraved, as disabled text of the classic look.
        gdi::rect shade{x + 1, y + 1, x + width + 1, y + height + 1};
        // The light copy lies one pixel down and right and is drawn first, so the grey text covers
        // it except at its edges.
        gdi::settextcolor(dc, gdi::getsyscolor(gdi::COLOR_BTNHIGHLIGHT));
        gdi::drawtext(dc, text, length, shade, gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_NOCLIP);
        gdi::settextcolor(dc, gdi::getsyscolor(gdi::COLOR_GRAYTEXT));
    }
    // Drawn left aligned even for centred labels, because the rectangle has been placed already.
    gdi::drawtext(dc, text, length, at, gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_NOCLIP);
    return at;
}

// A plain push button borrows the default look while it has the focus; its style stays as it is.
bool isdefaultlook(unsigned long window, buttondata const& data) {
    unsigned long type = buttontype(window);
    return type == BS_DEFPUSHBUTTON || (data.focused && type == BS_PUSHBUTTON);
}

// A push button: a raised face, inside a black frame when it is the default; pushed, a black
// frame around a shadow frame with the label one pixel down and right.
void paintpushbutton(unsigned long window, ulongptr dc, buttondata const& data) {
    gdi::rect face = clientbox(window);
    // The parent may choose the face's brush and the text colour.
    ulongptr brush = controlbrush(window, WM_CTLCOLORBTN, dc);
    gdi::fillrect(dc, face, brush != 0 ? brush : gdi::COLOR_BTNFACE + 1);
    // The frame takes one pixel on each side, and what follows is placed inside it.
    bool framed = isdefaultlook(window, data) || data.pushed;
    if (framed) {
        drawframe(dc, face, gdi::COLOR_WINDOWFRAME);
        face = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    }
    gdi::rect label = face;
    if (data.pushed) {
        drawframe(dc, face, gdi::COLOR_BTNSHADOW);
        // Each side moves by one, so the label keeps its size and only shifts.
        label = {face.left + 1, face.top + 1, face.right + 1, face.bottom + 1};
    } else {
        gdi::rect edge = face;
        gdi::drawedge(dc, edge, gdi::EDGE_RAISED, gdi::BF_RECT);
    }
    drawlabel(window, dc, label, gdi::DT_CENTER);
    if (data.focused) {
        drawfocusrect(dc, {face.left + 3, face.top + 3, face.right - 3, face.bottom - 3});
    }
}

void drawcheckbox(ulongptr dc, gdi::rect box, buttondata const& data, bool enabled) {
    // BF_ADJUST leaves the inside of the edge in box: 9 by 9 of the 13 pixels.
    gdi::drawedge(dc, box, gdi::EDGE_SUNKEN, gdi::BF_RECT | gdi::BF_ADJUST);
    // A grey field means held down, disabled or indeterminate; the tick's colour then separates
    // these cases.
    bool greyed = data.pushed || !enabled || data.check == BST_INDETERMINATE;
    gdi::fillrect(dc, box, greyed ? gdi::COLOR_BTNFACE + 1 : gdi::COLOR_WINDOW + 1);
    if (data.check == BST_UNCHECKED) {
        return;
    }
    // The tick: a stroke three pixels thick down to the right, then up.
    gdi::colorref ink = gdi::getsyscolor(
        data.check == BST_INDETERMINATE || !enabled ? gdi::COLOR_BTNSHADOW : gdi::COLOR_WINDOWTEXT);
    long x = box.left + 1;
    long y = box.top + 3;
    for (long i = 0; i < 7; ++i) {
        // The columns start at offsets 0, 1, 2, 3, 2, 1, 0 from y; for column 3 the second form
        // gives 4 - 3 + 2 = 3.
        long top = i < 3 ? y + i : y + 4 - i + 2;
        for (long k = 0; k < 3; ++k) {
            gdi::setpixel(dc, x + i, top + k, ink);
        }
    }
}

void drawradio(ulongptr dc, gdi::rect const& box, buttondata const& data, bool enabled) {
    auto ring = [dc](gdi::rect const& r, int topleft, int bottomright) {
        gdi::handle pen = gdi::createpen(gdi::PS_SOLID, 1, gdi::getsyscolor(topleft));
        gdi::handle old = gdi::selectobject(dc, pen);
        // Arcs run counterclockwise, so this one covers the upper left half from the top right
        // corner round to the bottom left; the second covers the rest.
        gdi::arc(dc, r.left, r.top, r.right, r.bottom, r.right, r.top, r.left, r.bottom);
        gdi::handle other = gdi::createpen(gdi::PS_SOLID, 1, gdi::getsyscolor(bottomright));
        gdi::selectobject(dc, other);
        gdi::arc(dc, r.left, r.top, r.right, r.bottom, r.left, r.bottom, r.right, r.top);
        // The former pen goes back before the two are deleted, since a pen must not be deleted
        // while it is selected.
        gdi::selectobject(dc, old);
        gdi::deleteobject(pen);
        gdi::deleteobject(other);
    };
    bool greyed = data.pushed || !enabled;
    gdi::handle fill = gdi::getsyscolorbrush(greyed ? gdi::COLOR_BTNFACE : gdi::COLOR_WINDOW);
    gdi::handle oldbrush = gdi::selectobject(dc, fill);
    // No pen while filling: the outline comes from the two rings drawn at the end.
    gdi::handle oldpen = gdi::selectobject(dc, gdi::getstockobject(gdi::NULL_PEN));
    gdi::ellipse(dc, box.left + 1, box.top + 1, box.right, box.bottom);
    if (data.check == BST_CHECKED) {
        gdi::selectobject(
            dc, gdi::getsyscolorbrush(enabled ? gdi::COLOR_WINDOWTEXT : gdi::COLOR_BTNSHADOW));
        // The dot is 5 pixels across: for a box from 0 to 12 the centre is 6 and the dot spans 4
        // to 9.
        long cx = (box.left + box.right) / 2;
        long cy = (box.top + box.bottom) / 2;
        gdi::ellipse(dc, cx - 2, cy - 2, cx + 3, cy + 3);
    }
    gdi::selectobject(dc, oldbrush);
    gdi::selectobject(dc, oldpen);
    // Drawn last so that the rings lie over the rim of the filled circle, the outer one first,
    // then one a pixel inside.
    ring(box, gdi::COLOR_BTNSHADOW, gdi::COLOR_BTNHIGHLIGHT);
    ring({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, gdi::COLOR_3DDKSHADOW,
         gdi::COLOR_3DLIGHT);
}

// Check boxes and radio buttons: the mark at the left (right with BS_LEFTTEXT), the label
// beside it on the background the parent chooses.
void paintcheckable(unsigned long window, ulongptr dc, buttondata const& data) {
    // Comes first because it both fills the background and lets the parent set the text colour
    // that drawlabel uses.
    erasecontrol(window, WM_CTLCOLORBTN, dc);
    gdi::rect client = clientbox(window);
    bool lefttext = (styleof(window) & BS_LEFTTEXT) != 0;
    // Centres the mark vertically: a height of 21 puts it at (21 - 13) / 2 = 4.
    long top = (client.top + client.bottom - checksize) / 2;
    long left = lefttext ? client.right - checksize : client.left;
    gdi::rect box{left, top, left + checksize, top + checksize};
    unsigned long type = buttontype(window);
    bool enabled = iswindowenabled(window);
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        drawradio(dc, {box.left, box.top, box.right - 1, box.bottom - 1}, data, enabled);
    } else {
        drawcheckbox(dc, box, data, enabled);
    }
    // Leaves 4 pixels between mark and label on whichever side the label is.
    gdi::rect area = lefttext ? gdi::rect{client.left, client.top, box.left - 4, client.bottom}
                              : gdi::rect{box.right + 4, client.top, client.right, client.bottom};
    gdi::rect label = drawlabel(window, dc, area, gdi::DT_LEFT);
    // The focus rectangle goes round the label as drawn, not round the mark or the whole control.
    if (data.focused) {
        drawfocusrect(dc, {label.left - 1, label.top - 1, label.right + 1, label.bottom + 1});
    }
}

// A group box: an etched frame from the middle of its title's line, the title at its top left.
void paintgroupbox(unsigned long window, ulongptr dc) {
    erasecontrol(window, WM_CTLCOLORBTN, dc);
    gdi::rect client = clientbox(window);
    char text[1024];
    int length = getwindowtext(window, text, sizeof text);
    long line = lineheight();
    // With a line of 13 the frame begins 6 pixels down, so it passes behind the middle of the
    // title.
    gdi::rect frame{client.left, client.top + line / 2, client.right, client.bottom};
    gdi::drawedge(dc, frame, gdi::EDGE_ETCHED, gdi::BF_RECT);
    if (length > 0) {
        gdi::rect title{client.left + 8, client.top, client.left + 8 + textwidth(text, length) + 4,
                        client.top + line};
        gdi::rect box = title;
        gdi::setbkmode(dc, gdi::OPAQUE);
        gdi::rect inner{title.left + 2, title.top, title.right - 2, title.bottom};
        // Interrupts the etched line behind the title with 2 pixels to spare on each side; without
        // a title the line stays whole.
        gdi::fillrect(dc, box, gdi::COLOR_BTNFACE + 1);
        if (!iswindowenabled(window)) {
            gdi::settextcolor(dc, gdi::getsyscolor(gdi::COLOR_GRAYTEXT));
        }
        gdi::setbkmode(dc, gdi::TRANSPARENT);
        gdi::drawtext(dc, text, length, inner, gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_NOCLIP);
    }
}

void paintbutton(unsigned long window) {
    paintinfo paint;
    ulongptr dc = beginpaint(window, &paint);
    buttondata* data = dataof<buttondata>(window);
    if (dc != 0 && data != nullptr) {
        selectcontrolfont(dc);
        // A copy, because painting sends messages to the parent, whose handler may change or
        // destroy the button meanwhile.
        buttondata const state = *data;
        unsigned long type = buttontype(window);
        if (type == BS_GROUPBOX) {
            paintgroupbox(window, dc);
        } else if (ischeckable(type) && (styleof(window) & BS_PUSHLIKE) == 0) {
            paintcheckable(window, dc, state);
        } else if (type != BS_OWNERDRAW && type != BS_USERBUTTON) {
            buttondata look = state;
            // A push-like button shows its check by staying down. Only the copy changes, so the
            // real pushed state is not disturbed.
            look.pushed = state.pushed || (ischeckable(type) && state.check == BST_CHECKED);
            paintpushbutton(window, dc, look);
        }
    }
    endpaint(window, &paint);
}

longptr buttonproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    unsigned long type = buttontype(window);
    switch (message) {
    case WM_CREATE:
        dataof<buttondata>(window);
        return 0;
    case WM_GETDLGCODE:
        return dialogcodeofbutton(type);
    case WM_ERASEBKGND:
        // Buttons paint their whole area with their face.
        return 1;
    case WM_PAINT:
        paintbutton(window);
        return 0;
    case WM_NCHITTEST:
        // A group box lets the mouse through, so the controls it surrounds receive their clicks.
        return type == BS_GROUPBOX ? HTTRANSPARENT : defwindowproc(window, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX) {
            return 0;
        }
        // The capture has to come before the focus: buttonfocus recognises a mouse press by it.
        setcapture(window);
        setfocus(window);
        setpushed(window, true);
        return 0;
    case WM_MOUSEMOVE:
        if (getcapture() == window) {
            // Dragging off the button raises it and coming back lowers it; the release clicks only
            // when it is down.
            setpushed(window, inclient(window, lparam));
        }
        return 0;
    case WM_LBUTTONUP:
        if (getcapture() == window) {
            buttondata* data = dataof<buttondata>(window);
            // Read before the capture is released, because the WM_CAPTURECHANGED that results
            // clears it.
            bool pushed = data != nullptr && data->pushed;
            releasecapture();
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
            // Repeated key messages while the space bar is held find spacedown set and do nothing.
            if (data != nullptr && !data->spacedown) {
                data->spacedown = true;
                setpushed(window, true);
            }
        }
        return 0;
    case WM_KEYUP:
        if (wparam == VK_SPACE) {
            buttondata* data = dataof<buttondata>(window);
            if (data != nullptr && data->spacedown) {
                data->spacedown = false;
                bool pushed = data->pushed;
                // The button is raised and its flags are settled before the click, since the
                // parent's handler may destroy it.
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
        // A type with two states shows an indeterminate request as checked.
        if (type != BS_3STATE && type != BS_AUTO3STATE && check == BST_INDETERMINATE) {
            check = BST_CHECKED;
        }
        if (data->check != check) {
            data->check = check;
            repaint(window);
        }
        // Runs even if the button was checked already, so the group ends with one automatic button
        // checked however it stood before.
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
        // One word holds both the check value and the pushed and focus flags, so a caller must
        // mask it to get either.
        return static_cast<long>(data->check | (data->pushed ? BST_PUSHED : 0) |
                                 (data->focused ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
        setpushed(window, wparam != 0);
        return 0;
    case BM_SETSTYLE:
        // Replaces the low 16 bits and keeps the window styles above them: 0x50010000 with a new
        // type 1 becomes 0x50010001.
        setwindowlong(window, GWL_STYLE,
                      static_cast<long>((styleof(window) & ~0xFFFFul) | (wparam & 0xFFFF)));
        if (lparam != 0) {
            repaint(window);
        }
        return 0;
    case BM_CLICK:
        // Plays a press and a release at client point (0, 0), so the click takes the same path as
        // the mouse, focus change included.
        sendmessage(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        sendmessage(window, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_SETIMAGE: {
        buttondata* data = dataof<buttondata>(window);
        ulongptr const before = data != nullptr ? data->image : 0;
        if (data != nullptr) {
            data->image = static_cast<ulongptr>(lparam);
            repaint(window);
        }
        // The previous handle goes back to the caller, who can then dispose of it.
        return static_cast<longptr>(before);
    }
    case BM_GETIMAGE: {
        buttondata* data = dataof<buttondata>(window);
        return data != nullptr ? static_cast<longptr>(data->image) : 0;
    }
    case WM_ENABLE:
        repaint(window);
        return 0;
    case WM_SETTEXT: {
        // The default procedure handles the text first; the repaint then draws the new one.
        longptr const result = defwindowproc(window, message, wparam, lparam);
        repaint(window);
        return result;
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

// Decides who paints: these types draw themselves in staticproc, the others only have their
// background erased and leave WM_PAINT to the default.
bool istextstatic(unsigned long style) {
    unsigned long type = style & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
           type == SS_LEFTNOWORDWRAP;
}

unsigned int statictextformat(unsigned long style) {
    unsigned long type = style & SS_TYPEMASK;
    unsigned int format = type == SS_CENTER  ? gdi::DT_CENTER
                          : type == SS_RIGHT ? gdi::DT_RIGHT
                                             : gdi::DT_LEFT;
    // Simple and no-wrap labels stay on one line; the left, centred and right ones break at words.
    format |=
        type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP ? gdi::DT_SINGLELINE : gdi::DT_WORDBREAK;
    return (style & SS_NOPREFIX) != 0 ? format | gdi::DT_NOPREFIX : format;
}

// A text static paints its background and text in the colours its parent chooses.
void paintstatictext(unsigned long window) {
    paintinfo paint;
    ulongptr dc = beginpaint(window, &paint);
    if (dc != 0) {
        selectcontrolfont(dc);
        // Must come before the disabled grey below, since it sets the text colour and lets the
        // parent change it; the grey then wins.
        erasecontrol(window, WM_CTLCOLORSTATIC, dc);
        if (!iswindowenabled(window)) {
            gdi::settextcolor(dc, getsyscolor(COLOR_GRAYTEXT));
        }
        windowrect client;
        getclientrect(window, &client);
        gdi::rect area{client.left, client.top, client.right, client.bottom};
        char text[1024];
        int length = getwindowtext(window, text, sizeof text);
        gdi::drawtext(dc, text, length, area, statictextformat(styleof(window)));
    }
    endpaint(window, &paint);
}

longptr staticproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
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
        // Without SS_NOTIFY the label is invisible to the mouse and the window behind it gets the
        // click.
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
        ulongptr const before = data != nullptr ? data->image : 0;
        if (data != nullptr) {
            // The two messages carry the handle in different parameters: STM_SETICON in wparam,
            // STM_SETIMAGE in lparam.
            data->image = message == STM_SETICON ? wparam : static_cast<ulongptr>(lparam);
            repaint(window);
        }
        return static_cast<longptr>(before);
    }
    case STM_GETICON:
    case STM_GETIMAGE: {
        staticdata* data = dataof<staticdata>(window);
        return data != nullptr ? static_cast<longptr>(data->image) : 0;
    }
    case WM_ENABLE:
        repaint(window);
        return 0;
    case WM_SETTEXT: {
        longptr const result = defwindowproc(window, message, wparam, lparam);
        repaint(window);
        return result;
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

} // namespace

// Sends WM_COMMAND with the identifier in the low word, the code in the high word and the
// control's handle in lparam. The send waits for the parent, so on return the control may have
// changed or be gone. A control without a parent stays silent.
void notifyparent(unsigned long control, unsigned long code) {
    unsigned long parent = getancestor(control, GA_PARENT);
    if (parent != 0) {
        sendmessage(parent, WM_COMMAND, makelong(getdlgctrlid(control), code),
                    static_cast<long>(control));
    }
}

// Sets default colours in the device context, then sends the request so that the parent can
// override them; reversing the order would undo the parent's choice. The result is the parent's
// brush, or 0 for none, and the caller must then fill with a background of its own.
ulongptr controlbrush(unsigned long control, unsigned int message, ulongptr dc) {
    windowrecord* record = findwindow(control);
    if (record == nullptr) {
        return 0;
    }
    ulongptr background = record->wclass->background;
    gdi::settextcolor(dc, getsyscolor(COLOR_WINDOWTEXT));
    // The class background is a system colour index plus one, with 0 for none, so one is taken off
    // to get the index.
    gdi::setbkcolor(dc, background != 0 ? getsyscolor(static_cast<int>(background) - 1)
                                        : getsyscolor(COLOR_WINDOW));
    gdi::setbkmode(dc, gdi::OPAQUE);
    unsigned long parent = getancestor(control, GA_PARENT);
    return parent != 0 ? static_cast<unsigned long>(
                             sendmessage(parent, message, dc, static_cast<long>(control)))
                       : 0;
}

// Fills the client area with the parent's brush, or has the default procedure erase with the class
// background when there is none. It calls that procedure directly instead of sending
// WM_ERASEBKGND, as staticproc answers that message by calling this function.
longptr erasecontrol(unsigned long control, unsigned int message, ulongptr dc) {
    ulongptr brush = controlbrush(control, message, dc);
    if (brush == 0) {
        return defwindowproc(control, WM_ERASEBKGND, dc, 0);
    }
    windowrect client;
    getclientrect(control, &client);
    gdi::fillrect(dc, gdi::rect{client.left, client.top, client.right, client.bottom}, brush);
    return 1;
}

// Fills the given state with the system classes. The background chosen here is also what
// controlbrush starts from, so it decides how a control looks when its parent does not answer:
// face for buttons and labels, window colour for edit fields and lists.
void registersystemclasses(windowsystemstate& state) {
    constexpr unsigned long face = COLOR_BTNFACE + 1;
    constexpr unsigned long window = COLOR_WINDOW + 1;
    constexpr unsigned int redraw = CS_HREDRAW | CS_VREDRAW;
    addsystemclass(state, "BUTTON", buttonproc, redraw | CS_DBLCLKS, face, 0);
    addsystemclass(state, "EDIT", editproc, CS_DBLCLKS, window, 0);
    addsystemclass(state, "STATIC", staticproc, 0, face, 0);
    addsystemclass(state, "COMBOBOX", comboboxproc, redraw | CS_DBLCLKS, window, 0);
    // The popup of the combo box; dropdown creates it by this exact name, so the two have to
    // agree.
    addsystemclass(state, "ComboLBox", combolistproc, CS_SAVEBITS, window, 0);
    addsystemclass(state, "LISTBOX", listboxproc, CS_DBLCLKS, window, 0);
    addsystemclass(state, "SCROLLBAR", scrollbarproc, redraw | CS_DBLCLKS, face, 0);
    addsystemclass(state, "msctls_trackbar32", trackbarproc, 0, face, 0);
    addsystemclass(state, "SysTabControl32", tabcontrolproc, redraw | CS_DBLCLKS, face, 0);
    addsystemclass(state, "msctls_progress32", progressproc, redraw, face, 0);
    // The dialog class, with extra bytes in each window for the dialog's own values.
    addsystemclass(state, "#32770", defdlgproc, CS_DBLCLKS | CS_SAVEBITS, face, DLGWINDOWEXTRA);
}

} // namespace vek::platform
