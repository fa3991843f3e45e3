// Platform layer: the module that holds a given address of code or data.
#pragma once

#include "vek/longptr.h"
#include <string>

namespace vek::platform {

// The module handle of the loaded module that holds `address` (the main program's handle for
// an address of the program itself), or 0 for an address outside every module. The handle is
// the one loadmodule hands out for that module and needs no freemodule.
ulongptr moduleat(void const* address);

// The native path of the file of the loaded module that holds `address`, as the loader was
// given it (on Windows as the loader keeps it: absolute); empty for an address of the main program
// or outside every module.
std::string modulefile(void const* address);

} // namespace vek::platform
