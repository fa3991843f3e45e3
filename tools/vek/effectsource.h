// The effect that an EFFECT argument of the vek command names, found, checked whole and read.
#pragma once

#include <string>

#include "vek/scene/effect.h"
#include "vek/util/text.h"

namespace vektool {

class renderhost;

// What loadeffect found: the effect file in standard form (empty for a JSON source, which
// is read through a scratch file) and the name people know it by.
struct effectorigin {
    vekutil::text file;
    std::string shown;
};

// Reads into effect the effect that argument names: an effect file (.vek), an effect's JSON
// source (.json) or the name of an effect installed in the host's catalogue. A file that ends
// inside a chunk, a source with a fault and an effect without a name are refused. False, with
// problem holding the whole message, when the effect cannot be read.
bool loadeffect(renderhost& host, std::string const& argument, vek::effect& effect,
                effectorigin& origin, std::string& problem);

} // namespace vektool
