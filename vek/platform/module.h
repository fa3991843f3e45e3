// Platform layer: modules (shared objects) of the program, their entry points and exported data.
#pragma once

#include "vek/longptr.h"

#include <optional>
#include <string_view>

namespace vek::platform {

// An entry point of a module; callers convert it to the function type they expect.
using entrypoint = void (*)();

// Loads the module file at `path` (a native path). Returns its module handle, never 0, or 0
// when it cannot be loaded. Each successful load is balanced by one freemodule.
ulongptr loadmodule(char const* path);

// Releases one load of `module`. The last release calls the release hook, then unloads it.
// Handles that this layer did not hand out, 0 and the main program's handle are ignored.
void freemodule(ulongptr module);

// Called with a module whose last load is released, before it is unloaded and its handle can
// come back for another module: what was cached for it (its string table) is forgotten there.
using releasehook = void (*)(ulongptr module);

// Sets the one release hook (null for none).
void setreleasehook(releasehook hook);

// The main program's own module handle; it stays valid for the life of the process.
ulongptr mainmodule();

// The entry point `name` that `module` itself defines, or null. Symbols that the module only
// reaches through the libraries it depends on are not its entry points. A handle that is not
// a loaded module gives null.
entrypoint findentry(ulongptr module, char const* name);

// What vek_add_resources (cmake/VekResources.cmake) puts in a module: its resource script's
// text, and the table of the pictures that the script's ICON and BITMAP statements name.
enum class moduleresource { script, pictures };

// The bytes of `which` that the build put in `module` itself, valid while the module stays
// loaded, or nothing when it has none, under the rules of findentry.
std::optional<std::string_view> findresource(ulongptr module, moduleresource which);

// True when `extension` (without its dot) marks a module file: "DLL", and the platform's own
// "so", both without regard to case.
bool ismoduleextension(char const* extension);

} // namespace vek::platform
