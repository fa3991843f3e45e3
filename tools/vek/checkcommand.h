// `vek check EFFECT`: the faults that would make an effect render wrongly.
#pragma once

#include <string>
#include <vector>

namespace vektool {

std::string checkusage();
int checkcommand(std::vector<std::string> const& args);

} // namespace vektool
