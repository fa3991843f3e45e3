// The parameters every vek transition offers its frei0r host, and what their values mean.
#pragma once

namespace vekfrei0r {

// The frei0r parameter types in use, by their numbers in frei0r.h.
enum parametertype : int { booltype = 0, doubletype = 1 };

struct parameter {
    char const* name;
    parametertype type;
    char const* explanation;
    double initial;
};

enum parameterindex { progressindex, reverseindex, qualityindex, antialiasindex, parametercount };

// In the order of their indexes. Doubles run from 0 to 1, as frei0r hosts expect them to.
extern parameter const parameters[parametercount];

// The soft engine's quality, 0 draft, 1 normal, 2 best, from a value 0, 0.5 or 1; values in
// between are rounded and values outside 0..1 clamped.
long qualityof(double value);
// The soft engine's antialiasing, 0 the effect's own, 1 to 4 samples per side, from a value
// 0, 0.25, 0.5, 0.75 or 1; rounded and clamped likewise.
long antialiasof(double value);
// Progress clamped to 0..1; not a number counts as 0.
double clampedprogress(double value);

} // namespace vekfrei0r
