// A dialog template as a module's resource script describes it: the dialog and its controls.
#pragma once

#include <string>
#include <vector>

namespace vek::platform {

// One control of a template. Positions and sizes are in dialog units; `style` already holds
// the bits the control statement adds (WS_CHILD, WS_VISIBLE and the statement's defaults).
struct dialogcontrol {
    std::string classname; // "BUTTON", "EDIT", "STATIC", ... or the class a CONTROL names
    std::string text;      // an ICON's resource appears as "#id" when given by number
    unsigned long id = 0;  // 16 bits in a DIALOG, 32 bits in a DIALOGEX
    long x = 0;
    long y = 0;
    long cx = 0;
    long cy = 0;
    unsigned long style = 0;
    unsigned long exstyle = 0;
    unsigned long helpid = 0;
};

struct dialogtemplate {
    bool extended = false; // DIALOGEX
    long x = 0;
    long y = 0;
    long cx = 0;
    long cy = 0;
    unsigned long helpid = 0;
    // STYLE, or WS_POPUP | WS_BORDER | WS_SYSMENU without one; CAPTION adds WS_CAPTION and
    // FONT adds DS_SETFONT.
    unsigned long style = 0;
    unsigned long exstyle = 0;
    std::string caption;
    std::string classname; // CLASS; empty for the dialog class
    std::string menu;
    bool hasfont = false;
    unsigned short fontsize = 0;
    std::string fontname;
    unsigned short fontweight = 0;
    bool fontitalic = false;
    unsigned char fontcharset = 0;
    std::vector<dialogcontrol> controls;
};

} // namespace vek::platform
