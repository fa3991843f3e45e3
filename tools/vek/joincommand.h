// `vek join`: two video clips joined by a transition over their overlap into one video file,
// their sound crossfaded.
#pragma once

#include <string>
#include <vector>

namespace vektool {

// Runs the command on the arguments after "join". Exit codes: 0 done, 1 a file could not be
// read or written, 2 bad arguments, 130 interrupted. Messages go to standard error, the summary
// to standard output.
int joincommand(std::vector<std::string> const& args);

// The command's usage text.
std::string joinusage();

} // namespace vektool
