// Platform layer: what a host program needs to know about its console streams.
#pragma once

namespace vek::platform {

// The standard streams of the running program.
enum class consolestream { output, error };

// True when the stream is connected to a terminal (a person watches it), false when it goes
// to a file, a pipe or nowhere.
bool isterminal(consolestream stream);

} // namespace vek::platform
