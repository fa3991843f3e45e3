// Window system: what painting asks of the window system about a window, answered once it runs.
#include "vek/windowsystem/windowsurface.h"

namespace vek::platform {

namespace {

windowsurfaceservices const*& installed() {
    static windowsurfaceservices const* services = nullptr;
    return services;
}

} // namespace

void setwindowsurfaceservices(windowsurfaceservices const* services) {
    installed() = services;
}

gdi::handle getwindowsurfacedc(unsigned long window) {
    windowsurfaceservices const* s = installed();
    return s == nullptr || s->getdc == nullptr ? 0 : s->getdc(window);
}

bool releasewindowsurfacedc(unsigned long window, gdi::handle dc) {
    windowsurfaceservices const* s = installed();
    return s != nullptr && s->releasedc != nullptr && s->releasedc(window, dc);
}

bool getwindowclientrect(unsigned long window, gdi::rect& r) {
    windowsurfaceservices const* s = installed();
    return s != nullptr && s->getclientrect != nullptr && s->getclientrect(window, r);
}

} // namespace vek::platform
