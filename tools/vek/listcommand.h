// `vek list`: the installed effects, group by group, with their titles and descriptions.
#pragma once

#include <string>
#include <vector>

namespace vektool {

// args are the arguments after "list": none, or --help. Prints each group of the product's
// effect catalogue, then each of its effects: the name `vek render` takes, its title and its
// description (texts quoted, as UTF-8 with control characters escaped). Returns 0 when listed,
// 1 without a product folder, 2 for bad arguments.
int listcommand(std::vector<std::string> const& args);

} // namespace vektool
