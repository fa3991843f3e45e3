// Window system: the host's turn while the window system waits for messages.
#pragma once

namespace vek::platform {

// A host that feeds input from elsewhere (a real desktop) installs a hook; null removes it.
// When getmessage finds nothing waiting it calls the hook, which may queue input or wait a
// little; while the hook answers true getmessage looks again instead of giving up, so modal
// loops keep running on the host's input.
using idlehook = bool (*)();
void setidlehook(idlehook hook);
// False without a hook.
bool runidlehook();

} // namespace vek::platform
