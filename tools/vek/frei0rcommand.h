// `vek frei0r`: a frei0r transition module and a Kdenlive description for every installed
// effect.
#pragma once

#include <string>
#include <vector>

namespace vektool {

std::string frei0rusage();
// Exit status 0 done, 1 a file could not be read or written, 2 bad arguments.
int frei0rcommand(std::vector<std::string> const& args);

} // namespace vektool
