// The parameters every vek transition offers its frei0r host.
#include "plugins/frei0r/parameters.h"

#include <cmath>

namespace vekfrei0r {

namespace {

// Turns frei0r's 0 to 1 doubles into the whole-number settings of the soft engine and keeps
// progress in range. Both settings go through steps, where 0.25 of 4 gives 1 and 0.3 of 4, being
// 1.2, also gives 1. The negated comparison sends not a number to 0 along with negatives.
long steps(double value, long largest) {
    if (!(value > 0.0)) {
        return 0;
    }
    return value >= 1.0 ? largest : std::lround(value * double(largest));
}

} // namespace

parameter const parameters[parametercount] = {
    {"progress", doubletype, "Position in the transition, 0 (clip A) to 1 (clip B)", 0.0},
    {"reverse", booltype, "Plays the effect backwards, still from clip A to clip B", 0.0},
    {"quality", doubletype, "0 draft (no antialiasing), 0.5 normal, 1 best (at least 2 x 2)", 0.5},
    {"antialiasing", doubletype,
     "Samples per pixel side: 0 the effect's own choice, 0.25 one, 0.5 two, 0.75 three, 1 four",
     0.0},
};

long qualityof(double value) {
    return steps(value, 2);
}

long antialiasof(double value) {
    return steps(value, 4);
}

double clampedprogress(double value) {
    if (!(value > 0.0)) {
        return 0.0;
    }
    return value < 1.0 ? value : 1.0;
}

} // namespace vekfrei0r
