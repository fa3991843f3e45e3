// The vek command's window for a plug-in's panel.
#include "tools/vek/panelhost.h"

#include <memory>

#include "tools/vek/panelids.h"
#include "tools/vek/renderhost.h"
#include "vek/gui/desktop.h"
#include "vek/gui/dialog.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginorg.h"
#include "vek/render/render.h"

namespace vektool {

namespace {

// The window's own handler: closing it ends the command's loop.
struct closehandler : vekgui::eventhandler {
    // Nothing sets this back to false, so once the window was closed or destroyed, pump returns
    // false on each later call.
    bool closed = false;
    bool doevent(vekgui::dialog* dlg, unsigned long, unsigned long event,
                 vek::platform::longptr) override {
        // Closing only hides the window and sets the flag. The dialog itself lives on until
        // ~panelhost destroys it, so the plug-in can still take its controls out of it.
        if (event == vekgui::event_close) {
            closed = true;
            dlg->setshow(false);
            return true;
        }
        if (event == vekgui::event_destroy) {
            closed = true;
        }
        return false;
    }
};

// Hands moduleof an address inside this very function, so the module is looked up from code that
// lies in it and no caller has to pass a handle along.
vek::platform::ulongptr ownmodule() {
    return vekgui::moduleof(reinterpret_cast<void const*>(&ownmodule));
}

} // namespace

// The host is held by reference and must outlive the panel host, whose destructor still asks it
// for the render.
struct panelhost::record {
    renderhost& host;
    vekgui::dialog window;
    closehandler handler;
    std::unique_ptr<vek::plugin> plugin;
    // True only after addcontrols succeeded. The destructor calls delcontrols on this condition
    // alone, which also covers a plugin that is still null.
    bool panelshown = false;

    explicit record(renderhost& h) : host(h) {}
};

panelhost::panelhost(renderhost& host) : p(std::make_unique<record>(host)) {}

// The controls leave before the window is destroyed, since delcontrols is given that window.
panelhost::~panelhost() {
    if (p->panelshown) {
        p->plugin->delcontrols(p->host.getrender(), &p->window);
    }
    p->window.destroy();
}

bool panelhost::open(std::string const& plugin, std::string& problem) {
    vek::element* made = p->host.getpluginorg()->newelement(plugin.c_str(), 0, 0.0f, 0.0f, 0, 0);
    if (made == nullptr) {
        problem = "no plug-in named \"" + plugin + "\" in the product's plug-in catalogue";
        return false;
    }
    // The record owns the plug-in from here on, so the failing returns below need no cleanup of
    // their own.
    p->plugin.reset(static_cast<vek::plugin*>(made));
    vek::platform::ulongptr const module = ownmodule();
    vekgui::dialog::initcontrols(module);
    if (!p->window.create(module, IDD_PANELHOST, 0, &p->handler)) {
        problem = "the panel's window cannot be made";
        return false;
    }
    p->window.settitle((plugin + " settings").c_str());
    if (!p->plugin->addcontrols(p->host.getrender(), &p->window, IDC_PANELPLACE)) {
        problem = "the plug-in \"" + plugin + "\" offers no panel";
        return false;
    }
    p->panelshown = true;
    vekgui::dialog* panel = p->window.getchild(0);
    if (panel != nullptr) {
        vek::rectangle inner;
        panel->getposition(inner);
        vek::rectangle outer;
        p->window.getposition(outer);
        vek::point2d client;
        p->window.getclientsize(client);
        // Border and title take what the outer size has beyond the client area. An outer size of
        // 316x239 with a client area of 300x200 gives 16 and 39, so a panel ending at 400, 250
        // makes a window of 416x289.
        float const framewidth = (outer.right - outer.left) - client.x;
        float const frameheight = (outer.bottom - outer.top) - client.y;
        vek::rectangle sized{0.0f, 0.0f, inner.right + framewidth, inner.bottom + frameheight};
        p->window.setposition(sized);
    }
    // Handles the first waiting events before open returns. The result can be dropped because a
    // close is remembered in the handler and shows at the caller's next pump.
    pump();
    return true;
}

vekgui::dialog& panelhost::window() {
    return p->window;
}

bool panelhost::pump() {
    bool const running = vekgui::pumpevents(p->window.gethandle());
    return running && !p->handler.closed;
}

} // namespace vektool
