// Module resources: icons and bitmaps, made into gdi bitmaps.
#pragma once

#include "vek/longptr.h"

namespace vek::platform {

// A new gdi bitmap (a gdi handle the caller deletes) of the ICON (kind IMAGE_ICON) or BITMAP
// (IMAGE_BITMAP) resource `id` (16-bit) of `module`, or 0 when there is none or its picture
// cannot be read. The picture is a TGA file (grey, BGR or BGRA) that the build embedded beside
// the script; an alpha channel is not kept: the bitmap holds the colours alone.
vek::platform::ulongptr loadimage(vek::platform::ulongptr module, unsigned long id,
                                  unsigned long kind);

} // namespace vek::platform
