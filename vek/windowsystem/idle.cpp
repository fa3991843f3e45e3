// The host's idle hook of the message loop.
#include "vek/windowsystem/idle.h"

namespace vek::platform {

namespace {

// Like the rest of the window system, used from the thread that owns the windows.
idlehook installed = nullptr;

} // namespace

void setidlehook(idlehook hook) {
    installed = hook;
}

bool runidlehook() {
    return installed != nullptr && installed();
}

} // namespace vek::platform
