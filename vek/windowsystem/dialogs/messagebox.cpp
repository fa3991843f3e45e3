// The message box: text, icon and a row of buttons, run as a modal dialog.
#include "vek/windowsystem/dialogs/commondialogs.h"

#include "vek/windowsystem/dialogs/dialogbuilder.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vek::platform {

namespace {

constexpr long iconid = 20;
constexpr long textid = 21;
constexpr long buttonwidth = 50;
constexpr long buttongap = 4;

// The id serves both as the button's control id and as the value messagebox returns for it. The
// text points to a string literal, so no copy is needed.
struct boxbutton {
    int id;
    char const* text;
};

std::vector<boxbutton> buttonsof(unsigned int type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    // Other type codes fall back to a single OK button, so the row is never empty and boxtemplate
    // can count on at least one button.
    default:
        return {{IDOK, "OK"}};
    }
}

// The icon is drawn as a sign in a square; none for other icon codes.
char const* iconsign(unsigned int type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONINFORMATION:
        return "i";
    case MB_ICONWARNING:
        return "!";
    case MB_ICONERROR:
        return "X";
    default:
        return nullptr;
    }
}

long longestline(std::string const& text) {
    long longest = 0;
    long current = 0;
    for (char c : text) {
        // A newline resets the count and is not counted itself: "ab\ncde" gives 3.
        current = c == '\n' ? 0 : current + 1;
        longest = std::max(longest, current);
    }
    return longest;
}

long linecount(std::string const& text) {
    // Text without a newline is one line, and so is empty text; a closing newline adds a further,
    // empty line.
    return 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

dialogtemplate boxtemplate(std::string const& text, std::string const& caption, unsigned int type) {
    std::vector<boxbutton> const buttons = buttonsof(type);
    char const* sign = iconsign(type);
    long const textleft = sign != nullptr ? 34 : 10;
    // Sizes are in dialog units, about 5 per character and 10 per line. "Save changes?" has 13
    // characters, so it is 13 * 5 + 6 = 71 wide, and its single line gives 14, raised to the
    // minimum of 20.
    long const textwidth = std::clamp(longestline(text) * 5 + 6, 40L, 300L);
    long const textheight = std::max(20L, linecount(text) * 10 + 4);
    long const count = static_cast<long>(buttons.size());
    long const rowwidth = count * buttonwidth + (count - 1) * buttongap;
    // The box is as wide as the wider of text and button row. With an icon, that text and three
    // buttons, the text needs 34 + 71 + 10 = 115 and the row 158 + 20 = 178, so the box is 178
    // wide and the row starts at x = 10.
    long const width = std::max(textleft + textwidth + 10, rowwidth + 20);
    long const buttontop = 10 + textheight + 8;
    dialogtemplate made = modaltemplate(caption, width, buttontop + 14 + 8);
    if (sign != nullptr) {
        addcontrol(made, "STATIC", sign, iconid, 10, 8, 18, 18, SS_CENTER | WS_BORDER);
    }
    addcontrol(made, "STATIC", text, textid, textleft, 10, textwidth, textheight, SS_LEFT);
    long x = (width - rowwidth) / 2;
    bool first = true;
    for (boxbutton const& b : buttons) {
        addcontrol(made, "BUTTON", b.text, b.id, x, buttontop, buttonwidth, 14,
                   (first ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP |
                       (first ? WS_GROUP : 0));
        first = false;
        x += buttonwidth + buttongap;
    }
    return made;
}

longptr boxproc(unsigned long dialog, unsigned int message, ulongptr wparam, longptr) {
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_COMMAND: {
        unsigned long const id = loword(wparam);
        if (hiword(wparam) == BN_CLICKED &&
            (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO)) {
            // The control id becomes the dialog's result, which messagebox passes on to its
            // caller.
            enddialog(dialog, static_cast<long>(id));
            return 1;
        }
        return 0;
    }
    case WM_CLOSE:
        // Closing the window counts as IDCANCEL whatever buttons are shown, so even a Yes/No box
        // can return it.
        enddialog(dialog, IDCANCEL);
        return 1;
    default:
        return 0;
    }
}

} // namespace

int messagebox(unsigned long owner, char const* text, char const* caption, unsigned int type) {
    // Zero is the failure result: for an owner that is no window, and below for a dialog result
    // that is not positive.
    if (owner != 0 && !iswindow(owner)) {
        return 0;
    }
    dialogtemplate const made =
        boxtemplate(text != nullptr ? text : "", caption != nullptr ? caption : "Error", type);
    long const result = dialogboxindirectparam(0, &made, owner, boxproc, 0);
    return result > 0 ? static_cast<int>(result) : 0;
}

} // namespace vek::platform
