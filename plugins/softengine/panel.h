// The engine's settings panel: a child dialog over a placeholder of the host's dialog whose
// controls edit the settings in the host's configuration key.
#pragma once

#include "vek/longptr.h"

#include <memory>

#include "vek/gui/eventhandler.h"

namespace vekgui {
class dialog;
}
namespace vekutil {
class registry;
}

namespace softengine {

struct settings;

// Every change made in the panel is written to the key at once, so the engine's next frame
// draws with it. Without a key the panel still works and keeps its values to itself.
class panel final : public vekgui::eventhandler {
  public:
    panel();
    panel(panel const&) = delete;
    panel& operator=(panel const&) = delete;
    ~panel();

    // Creates the panel from the template of `module` inside `host`, at the top-left corner
    // of the host's control `positionid`. Closes a panel already open first. False when the
    // dialog cannot be made.
    bool open(vek::platform::ulongptr module, vekgui::dialog* host, unsigned long positionid,
              vekutil::registry* key);
    // Destroys the panel when it is open in `host`; false otherwise.
    bool close(vekgui::dialog* host);
    bool isopen() const;
    settings const& current() const;

    bool doevent(vekgui::dialog* dlg, unsigned long id, unsigned long event,
                 vek::platform::longptr param) override;

  private:
    struct record;
    std::unique_ptr<record> p;

    void fill(vekgui::dialog& dlg);
    void take(vekgui::dialog& dlg, unsigned long id, vek::platform::longptr param);
};

} // namespace softengine
