// The faults of an effect that make it render wrongly: what the vek command checks before it
// renders, and what `vek check` lists.
#pragma once

#include <string>
#include <vector>

#include "vek/scene/effect.h"

namespace vektool {

// One fault of one element. An error makes the effect render wrongly (nothing drawn, black
// frames, the placeholder picture); a warning is a part of the effect that does nothing.
struct effectproblem {
    bool error = false;
    std::string element; // the element's kind, number and text name: camera 6000 "Main Camera"
    std::string what;    // what is wrong, paths in the user's form
};

// Every fault of a read effect, element by element in the order of the effect's lists: mesh
// files missing, damaged or empty; cameras that cannot project (field of view, near and far
// planes); keys that are not numbers or of an unknown type; envelopes that drive no element
// or an attribute their target does not have; media files that are missing.
std::vector<effectproblem> checkeffect(vek::effect const& effect);

// "error: camera 6000 "Main Camera": the field of view 0 is not between 0 and 180 degrees"
std::string problemline(effectproblem const& problem);

} // namespace vektool
