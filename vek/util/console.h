// What a host program needs to know about its console streams.
#pragma once

#include "vek/api.h"

namespace vekutil {

// The standard streams of the running program.
enum class consolestream { output, error };

// True when the stream is connected to a terminal (a person watches it), false when it goes
// to a file, a pipe or nowhere. The library itself never writes to the console.
VEK_API bool isterminal(consolestream stream);

} // namespace vekutil
