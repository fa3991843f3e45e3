// Coordination inside the platform layer: the module layer tells the resource cache
// when a module is gone.
#pragma once

namespace vek::platform {

// Forgets the cached string table of `module`; called when its last load is released, before
// the handle may be handed out again for another module.
void forgetresources(unsigned long module);

} // namespace vek::platform
