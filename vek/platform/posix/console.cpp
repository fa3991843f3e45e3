// Console streams on POSIX systems.
#include "vek/platform/console.h"

#include <unistd.h>

namespace vek::platform {

bool isterminal(consolestream stream) {
    return isatty(stream == consolestream::output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

} // namespace vek::platform
