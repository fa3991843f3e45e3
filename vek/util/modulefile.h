// The file of a loaded module, for plug-in modules that find their files beside their own.
#pragma once

#include <string>

#include "vek/api.h"

namespace vekutil {

// The native path of the file of the loaded module that holds `address`, as the loader was
// given it; empty for an address of the main program or outside every module.
VEK_API std::string modulefile(void const* address);

} // namespace vekutil
