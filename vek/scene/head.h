// The persistent identity and active span that every element of an effect carries.
#pragma once

#include "vek/util/text.h"

namespace vek {

// Names are unique within an effect; 0 means "no element" wherever a name is a reference.
// start and end are fractions of the whole effect (0.0 to 1.0).
struct head {
    unsigned short name = 0;
    float start = 0.0f;
    float end = 1.0f;
    unsigned short modify = 0; // name of the element this one acts upon
    unsigned short parent = 0; // name of the parent element
    vekutil::text textname;    // display name shown to users
};

} // namespace vek
