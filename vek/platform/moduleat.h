// Platform layer: the module that holds a given address of code or data.
#pragma once

#include "vek/longptr.h"

namespace vek::platform {

// The module handle of the loaded module that holds `address` (the main program's handle for
// an address of the program itself), or 0 for an address outside every module. The handle is
// the one loadmodule hands out for that module and needs no freemodule.
ulongptr moduleat(void const* address);

} // namespace vek::platform
