// What a frei0r module file stands for: the installed effect named by its own file name, found
// in the product folder beside it.
#pragma once

#include <string>

#include "vek/util/text.h"

namespace vekfrei0r {

struct moduleeffect {
    std::string name;        // the module's file name without ".so", "vek_cube"
    std::string explanation; // the effect's description; the problem when there is no effect
    vekutil::text file;      // the effect file in standard form; empty when there is none
    std::string problem;     // why there is no effect; empty when there is one
};

// The effect of the module file that holds this code, looked up once per module and kept: the
// product folder is the one VEK_PRODUCT names, else the installed one beside the module's
// folder, else the build tree's. The folder is registered as "prodpath" unless another vek
// module of this process registered it already; a different product folder registered before
// is a problem, never replaced.
moduleeffect const& thiseffect();

// The native form of a path in standard form, for messages; the standard form itself when it
// names no native place.
std::string nativeform(vekutil::text const& standard);

// The same lookup for a module file at `modulepath` (a native path), without keeping it.
moduleeffect findeffect(std::string const& modulepath);

} // namespace vekfrei0r
