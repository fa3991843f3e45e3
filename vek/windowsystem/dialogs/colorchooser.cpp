// The colour chooser: red, green and blue fields, 16 custom colours, run as a modal dialog.
#include "vek/windowsystem/dialogs/commondialogs.h"

#include "vek/gdi/gdiapi.h"
#include "vek/windowsystem/dialogs/dialogbuilder.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <array>
#include <cstdlib>
#include <string>

namespace vek::platform {

namespace {

// Lets the user mix a colour from red, green and blue numbers or press one of sixteen stored
// colours. choosecolor copies the caller's colours into a local state, passes its address to
// chooserproc as the creation parameter, and copies the colours back after OK. While the dialog
// runs, the three edit fields hold the current colour: a press on a custom colour writes to them,
// their EN_CHANGE recolours the swatch, and adding or confirming reads them. The custom buttons
// and the swatch are subclassed so that swatchproc can paint over them.
constexpr long redid = 706;
constexpr long greenid = 707;
constexpr long blueid = 708;
constexpr long swatchid = 709;
constexpr long addid = 712;
constexpr long firstcustomid = 720;
constexpr int customcount = 16;

// Lives on the stack of choosecolor while the modal dialog runs. `custom` is a working copy, so a
// cancel leaves the caller's array as it was; `nextcustom` indexes it without a check and must
// stay within 0 ... 15.
struct chooserstate {
    choosecolorinfo* info = nullptr;
    std::array<unsigned long, customcount> custom{};
    int nextcustom = 0;
};

dialogtemplate choosertemplate() {
    dialogtemplate made = modaltemplate("Color", 200, 150);
    addcontrol(made, "STATIC", "&Custom colors:", -1, 8, 6, 120, 8, SS_LEFT);
    // Two rows of eight: k = 9 gives column 1 and row 1, so x = 8 + 23 = 31 and y = 16 + 16 = 32.
    // WS_GROUP on the first button alone makes the buttons one group for the arrow keys.
    for (int k = 0; k < customcount; ++k) {
        addcontrol(made, "BUTTON", "", firstcustomid + k, 8 + (k % 8) * 23, 16 + (k / 8) * 16, 20,
                   13, BS_PUSHBUTTON | WS_TABSTOP | (k == 0 ? WS_GROUP : 0));
    }
    long const fieldids[] = {redid, greenid, blueid};
    char const* labels[] = {"&Red:", "&Green:", "Bl&ue:"};
    for (int k = 0; k < 3; ++k) {
        // Each label goes in just before its field, since a label's mnemonic moves the focus to
        // the control that follows it.
        addcontrol(made, "STATIC", labels[k], -1, 8, 54 + k * 16, 40, 8, SS_LEFT);
        addcontrol(made, "EDIT", "", fieldids[k], 50, 52 + k * 16, 30, 12,
                   ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP);
    }
    addcontrol(made, "STATIC", "", swatchid, 100, 52, 60, 44, SS_LEFT | WS_BORDER);
    addcontrol(made, "BUTTON", "&Add to Custom Colors", addid, 8, 104, 120, 14,
               BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP);
    addcontrol(made, "BUTTON", "OK", IDOK, 8, 128, 50, 14,
               BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
    addcontrol(made, "BUTTON", "Cancel", IDCANCEL, 62, 128, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    return made;
}

// Custom colour buttons and the swatch of the current colour paint their colour (kept in
// GWLP_USERDATA) over what their class paints.
windowproc buttonproc = nullptr;
windowproc staticproc = nullptr;

void paintswatch(unsigned long window) {
    windowrect client;
    getclientrect(window, &client);
    gdi::handle const dc = getdc(window);
    gdi::handle const brush =
        gdi::createsolidbrush(static_cast<unsigned long>(getwindowlong(window, GWLP_USERDATA)));
    // Three pixels are left free on each side, so the edge painted by the control's class stays
    // visible.
    gdi::fillrect(dc, {client.left + 3, client.top + 3, client.right - 3, client.bottom - 3},
                  brush);
    gdi::deleteobject(brush);
    releasedc(window, dc);
}

// Shared by both kinds of control, so the id decides which class procedure to call. That procedure
// runs before the colour is painted; the other way round it would cover the colour.
longptr swatchproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    unsigned long const id = getdlgctrlid(window);
    windowproc const original = id == swatchid ? staticproc : buttonproc;
    longptr const result = callwindowproc(original, window, message, wparam, lparam);
    if (message == WM_PAINT) {
        paintswatch(window);
    }
    return result;
}

void makeswatch(unsigned long window, unsigned long rgb) {
    longptr const original =
        setwindowlong(window, GWLP_WNDPROC, reinterpret_cast<longptr>(swatchproc));
    windowproc& kept = getdlgctrlid(window) == swatchid ? staticproc : buttonproc;
    // A window already subclassed returns swatchproc itself here. Keeping that as the original
    // would make swatchproc call itself without end.
    if (original != reinterpret_cast<longptr>(swatchproc)) {
        kept = reinterpret_cast<windowproc>(original);
    }
    setwindowlong(window, GWLP_USERDATA, static_cast<long>(rgb));
}

void setswatch(unsigned long window, unsigned long rgb) {
    setwindowlong(window, GWLP_USERDATA, static_cast<long>(rgb));
    invalidaterect(window, nullptr, true);
}

// Null until WM_INITDIALOG has stored the pointer, which chooserproc checks before using it.
chooserstate* stateof(unsigned long dialog) {
    return reinterpret_cast<chooserstate*>(getwindowlong(dialog, DWLP_USER));
}

// The mask lets callers pass a colour merely shifted down, with the higher channels still in it.
void setfield(unsigned long dialog, long id, unsigned long value) {
    setwindowtext(getdlgitem(dialog, static_cast<int>(id)), std::to_string(value & 0xFF).c_str());
}

// A field's value, limited to 0 ... 255.
unsigned long fieldvalue(unsigned long dialog, long id) {
    std::string const text = windowtext(getdlgitem(dialog, static_cast<int>(id)));
    // Text without a leading number, such as an empty field, counts as 0, and "300" becomes 255,
    // so each channel fits its eight bits in currentcolor.
    long const value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<unsigned long>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Red is the lowest byte: 0x00804020 shows as red 32, green 64 and blue 128. The swatch isn't
// touched here; it follows through EN_CHANGE.
void showcolor(unsigned long dialog, unsigned long rgb) {
    setfield(dialog, redid, rgb);
    setfield(dialog, greenid, rgb >> 8);
    setfield(dialog, blueid, rgb >> 16);
}

unsigned long currentcolor(unsigned long dialog) {
    return fieldvalue(dialog, redid) | fieldvalue(dialog, greenid) << 8 |
           fieldvalue(dialog, blueid) << 16;
}

longptr chooserproc(unsigned long dialog, unsigned int message, ulongptr wparam, longptr lparam) {
    if (message == WM_INITDIALOG) {
        // The state is stored before any field is written, because the EN_CHANGE of those writes
        // finds it through stateof.
        setwindowlong(dialog, DWLP_USER, lparam);
        chooserstate* state = stateof(dialog);
        for (int k = 0; k < customcount; ++k) {
            makeswatch(getdlgitem(dialog, static_cast<int>(firstcustomid + k)),
                       state->custom[static_cast<std::size_t>(k)]);
        }
        // Starts black; the field changes made by showcolor then bring the real colour.
        makeswatch(getdlgitem(dialog, swatchid), 0);
        showcolor(dialog, (state->info->flags & CC_RGBINIT) != 0 ? state->info->result : 0);
        return 1;
    }
    chooserstate* state = stateof(dialog);
    if (state == nullptr || message != WM_COMMAND) {
        return 0;
    }
    // The id needs no test, as the three colour fields are the dialog's only edit controls.
    if (hiword(wparam) == EN_CHANGE) {
        setswatch(getdlgitem(dialog, swatchid), currentcolor(dialog));
        return 1;
    }
    if (hiword(wparam) != BN_CLICKED) {
        return 0;
    }
    long const id = static_cast<long>(loword(wparam));
    if (id >= firstcustomid && id < firstcustomid + customcount) {
        // The button pressed also becomes the place that the next "Add" overwrites.
        state->nextcustom = static_cast<int>(id - firstcustomid);
        showcolor(dialog, state->custom[static_cast<std::size_t>(state->nextcustom)]);
    } else if (id == addid) {
        state->custom[static_cast<std::size_t>(state->nextcustom)] = currentcolor(dialog);
        setswatch(getdlgitem(dialog, static_cast<int>(firstcustomid + state->nextcustom)),
                  currentcolor(dialog));
        // Moves on only after the store and the repaint, which both need the old index; after 15
        // comes 0 again.
        state->nextcustom = (state->nextcustom + 1) % customcount;
    } else if (id == IDOK) {
        state->info->result = currentcolor(dialog);
        enddialog(dialog, IDOK);
    } else if (id == IDCANCEL) {
        enddialog(dialog, IDCANCEL);
    } else {
        return 0;
    }
    return 1;
}

} // namespace

bool choosecolor(choosecolorinfo* info) {
    if (info == nullptr || info->customcolors == nullptr ||
        (info->owner != 0 && !iswindow(info->owner))) {
        return false;
    }
    chooserstate state;
    state.info = info;
    // The top byte is dropped, leaving 0x00BBGGRR.
    for (int k = 0; k < customcount; ++k) {
        state.custom[static_cast<std::size_t>(k)] = info->customcolors[k] & 0xFFFFFF;
    }
    unsigned long const start = info->result;
    dialogtemplate const made = choosertemplate();
    long const result = dialogboxindirectparam(0, &made, info->owner, chooserproc,
                                               reinterpret_cast<longptr>(&state));
    // Any other outcome puts the starting `result` back and skips the copy below, so the caller's
    // record keeps its values.
    if (result != IDOK) {
        info->result = start;
        return false;
    }
    for (int k = 0; k < customcount; ++k) {
        info->customcolors[k] = state.custom[static_cast<std::size_t>(k)];
    }
    return true;
}

} // namespace vek::platform
