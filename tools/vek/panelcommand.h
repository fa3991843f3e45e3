// The panel command: shows a plug-in's settings panel on the desktop or writes its picture.
#pragma once

#include <string>
#include <vector>

namespace vektool {

// vek panel PLUGIN [--png FILE]. Without --png the panel opens in a window on the desktop and
// the command returns when the window is closed. Returns the exit status.
int panelcommand(std::vector<std::string> const& args);

} // namespace vektool
