// Dialog templates made in code for the window system's own dialogs.
#pragma once

#include "vek/resources/dialogtemplate.h"

#include <string>

namespace vek::platform {

// A modal popup with a caption and the system menu, centred on the screen; sizes in dialog
// units.
dialogtemplate modaltemplate(std::string const& caption, long cx, long cy);

// Adds a control: a visible child with the class, text, id, place (dialog units) and style.
void addcontrol(dialogtemplate& made, char const* classname, std::string const& text, long id,
                long x, long y, long cx, long cy, unsigned long style);

// The text of a window, whatever its length.
std::string windowtext(unsigned long window);

} // namespace vek::platform
