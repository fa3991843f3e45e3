// Module resources: string tables and dialog templates of the resource script that the build
// embedded in a module (cmake/VekResources.cmake), parsed at the first lookup.
#pragma once

#include "vek/longptr.h"

#include "vek/resources/dialogtemplate.h"

#include <memory>

namespace vek::platform {

class resourcescript;

// Resource ids are 16-bit: a larger id finds nothing.
constexpr unsigned long largeststringid = 0xFFFF;

// The parsed resource script of `module`, or null when it has none. Parsed once and cached
// until the module's last load is released.
std::shared_ptr<resourcescript const> scriptof(vek::platform::ulongptr module);

// Copies string `id` of the string table of `module` (a module handle; the main program has
// one too) into dest, at most room - 1 characters and a NUL. Returns the characters copied:
// 0 when the module has no such string or the string is empty.
unsigned long loadstring(vek::platform::ulongptr module, unsigned long id, char* dest,
                         unsigned long room);

// The dialog template `id` of `module`, or null. The template stays valid while the result is
// held, even when the module is released meanwhile.
std::shared_ptr<dialogtemplate const> loaddialog(vek::platform::ulongptr module, unsigned long id);

} // namespace vek::platform
