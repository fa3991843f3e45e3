// Modules and their embedded resources on POSIX systems.
#include "vek/platform/resources.h"

namespace vek::platform {

unsigned long loadstring(unsigned long, unsigned long, char* dest, unsigned long room) {
    if (room > 0) {
        dest[0] = '\0';
    }
    return 0;
}

} // namespace vek::platform
