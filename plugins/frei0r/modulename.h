// The name of the frei0r module that stands for an installed effect.
#pragma once

#include <string>

namespace vekfrei0r {

// "vek_" and the effect's item name in lower case, every character other than an ASCII letter
// or digit written as "_": the effect "Page Turn" is the module "vek_page_turn".
std::string modulename(std::string const& item);

} // namespace vekfrei0r
