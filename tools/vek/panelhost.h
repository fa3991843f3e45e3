// The vek command's window for a plug-in's panel: a host dialog over whose placeholder the
// plug-in puts its controls.
#pragma once

#include <memory>
#include <string>

namespace vekgui {
class dialog;
}

namespace vektool {

class renderhost;

// The product folder must be registered and the host's configuration open before a panel
// host is made. The window stands at the screen's top-left corner, sized to the panel.
class panelhost {
  public:
    explicit panelhost(renderhost& host);
    panelhost(panelhost const&) = delete;
    panelhost& operator=(panelhost const&) = delete;
    // Takes the panel back from the plug-in (delcontrols) and closes the window.
    ~panelhost();

    // Makes the named plug-in and its panel; false with a message for people in problem.
    bool open(std::string const& plugin, std::string& problem);
    vekgui::dialog& window();
    // Handles what is waiting (painting included); false once the window was closed.
    bool pump();

  private:
    struct record;
    std::unique_ptr<record> p;
};

} // namespace vektool
