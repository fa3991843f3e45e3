// Dialog templates made in code for the window system's own dialogs.
#include "vek/windowsystem/dialogs/dialogbuilder.h"

#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

namespace vek::platform {

// Builds dialog templates in memory: modaltemplate makes the empty frame, addcontrol appends
// controls in the order of the calls, and windowtext reads a control's text back once the dialog
// runs.
dialogtemplate modaltemplate(std::string const& caption, long cx, long cy) {
    dialogtemplate made;
    made.cx = cx;
    made.cy = cy;
    made.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
    made.caption = caption;
    return made;
}

void addcontrol(dialogtemplate& made, char const* classname, std::string const& text, long id,
                long x, long y, long cx, long cy, unsigned long style) {
    dialogcontrol c;
    c.classname = classname;
    c.text = text;
    c.id = static_cast<unsigned long>(id);
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    c.style = style | WS_CHILD | WS_VISIBLE;
    made.controls.push_back(c);
}

// The buffer has one character more than the reported length for the closing NUL; the text is then
// cut to the count really copied, which drops that NUL.
std::string windowtext(unsigned long window) {
    std::string text(static_cast<std::size_t>(getwindowtextlength(window)) + 1, '\0');
    int copied = getwindowtext(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

} // namespace vek::platform
