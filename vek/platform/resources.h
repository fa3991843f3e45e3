// Platform layer: modules and their embedded resources (string tables, dialog templates).
#pragma once

#include "vek/platform/dialogtemplate.h"

#include <memory>

namespace vek::platform {

// Copies string `id` of the string table of `module` (a module handle; the main program has
// one too) into dest, at most room - 1 characters and a NUL. Returns the characters copied:
// 0 when the module has no such string or the string is empty. String ids are 16-bit: a
// larger id finds nothing. The strings come from the resource script that the
// build embedded in the module (cmake/VekResources.cmake), parsed at the first lookup.
unsigned long loadstring(unsigned long module, unsigned long id, char* dest, unsigned long room);

// The dialog template `id` (16-bit) of `module`, or null. The template stays valid while the
// result is held, even when the module is released meanwhile.
std::shared_ptr<dialogtemplate const> loaddialog(unsigned long module, unsigned long id);

// A new gdi bitmap (a gdi handle the caller deletes) of the ICON (kind IMAGE_ICON) or BITMAP
// (IMAGE_BITMAP) resource `id` (16-bit) of `module`, or 0 when there is none or its picture
// cannot be read. The picture is a TGA file (grey, BGR or BGRA) that the build embedded beside
// the script; an alpha channel is not kept: the bitmap holds the colours alone.
unsigned long loadimage(unsigned long module, unsigned long id, unsigned long kind);

} // namespace vek::platform
