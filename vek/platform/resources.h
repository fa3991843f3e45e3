// Platform layer: modules and their embedded resources (string tables).
#pragma once

namespace vek::platform {

// Copies string `id` of the string table of `module` (a module handle; the main program has
// one too) into dest, at most room - 1 characters and a NUL. Returns the characters copied:
// 0 when the module has no such string or the string is empty.
unsigned long loadstring(unsigned long module, unsigned long id, char* dest, unsigned long room);

} // namespace vek::platform
