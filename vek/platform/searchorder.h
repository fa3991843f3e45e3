// Platform layer: the order in which a folder search delivers its entries, on every system.
#pragma once

#include "vek/platform/files.h"

namespace vek::platform {

// "." and ".." first, then the names without regard to ASCII case, ties in byte order.
bool listedbefore(direntry const& a, direntry const& b);

} // namespace vek::platform
