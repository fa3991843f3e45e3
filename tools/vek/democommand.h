// `vek demo`: shows how an envelope of keys is evaluated across an effect.
#pragma once

#include <string>
#include <vector>

namespace vektool {

// Prints the demonstration envelope, its values from 0.0 to 1.0 and its chunk size. Takes no
// arguments (exit 2 otherwise).
int democommand(std::vector<std::string> const& args);

} // namespace vektool
