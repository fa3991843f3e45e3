// A window on the real desktop that shows the window system's picture of a dialog and feeds
// the user's mouse and keyboard back to it.
#pragma once

#include <string>

namespace vektool {

class panelhost;

// Runs until the desktop window or the dialog is closed. False with problem set when no
// desktop window can be opened (no display, for one).
bool showonscreen(panelhost& panel, std::string const& title, std::string& problem);

} // namespace vektool
