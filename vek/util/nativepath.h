// Native paths of this machine beside the system form of paths (filesys::tosystem and
// tostandard), for hosts and plug-in modules that open files with readers of their own or take
// paths from a person.
#pragma once

#include <string>

#include "vek/api.h"

namespace vekutil {

// The native path of a system-form path ("C:\dir\file", "\\server\share\file"); false when it
// names no native place (an unmapped drive, a network path without a network root, a path in
// neither form). Drive Z: is the native root; a drive X is the folder named by VEK_DRIVE_X,
// network paths lie below VEK_NETWORK_ROOT.
VEK_API bool nativepath(std::string const& systempath, std::string& native);

// The system form of a native path, a relative one taken from the working folder; empty when
// the path cannot be written in system form (a name holding "\" or ":", or no working folder).
VEK_API std::string systemform(std::string const& native);

} // namespace vekutil
