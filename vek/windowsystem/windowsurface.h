// Window system: what painting asks of the window system about a window, answered once it runs.
#pragma once

#include "vek/gdi/gdiapi.h"

namespace vek::platform {

// The window system's answers, installed by it when it starts. Painting itself knows nothing of
// windows, so that the window system can build on the device context and not the other way.
struct windowsurfaceservices {
    // The window's own device context (its client area), 0 when there is no such window.
    gdi::handle (*getdc)(unsigned long window) = nullptr;
    // Gives a context from getdc back; false when it is not the window's.
    bool (*releasedc)(unsigned long window, gdi::handle dc) = nullptr;
    // The client rectangle: left and top 0, right and bottom the client width and height.
    bool (*getclientrect)(unsigned long window, gdi::rect& r) = nullptr;
};

// Installs the services (null removes them); the caller keeps them alive while installed.
void setwindowsurfaceservices(windowsurfaceservices const* services);

// These fail (0, false) while no services are installed.
gdi::handle getwindowsurfacedc(unsigned long window);
bool releasewindowsurfacedc(unsigned long window, gdi::handle dc);
bool getwindowclientrect(unsigned long window, gdi::rect& r);

} // namespace vek::platform
