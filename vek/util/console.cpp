// What a host program needs to know about its console streams.
#include "vek/util/console.h"

#include "vek/platform/console.h"

namespace vekutil {

bool isterminal(consolestream stream) {
    return vek::platform::isterminal(stream == consolestream::output
                                         ? vek::platform::consolestream::output
                                         : vek::platform::consolestream::error);
}

} // namespace vekutil
