// Inside the effect: its private record and what its three sources share. effect.cpp holds
// the elements and their lists, effectcycle.cpp the frame cycle and the real-time checks,
// effectfile.cpp the reading and writing.
#pragma once

#include "vek/scene/effect.h"
#include "vek/scene/element.h"
#include "vek/scene/types.h"
#include "vek/util/image.h"
#include "vek/util/text.h"

namespace vek {

class options;
class render;

struct effect::record {
    vekutil::text name;
    vekutil::text desc;
    float bestpct = 0.0f;
    vekutil::text allow;
    vekutil::text headertext;
    vekutil::image icon;
    bool transition = true;
    elementlist lists[elementtypecount];
    options* optionsref = nullptr;
    vekutil::text pendingid;
    bool insequence = false;
    vek::render* render = nullptr;
};

// The process-wide limits of the real-time engine (canpreviewRT, canrenderRT, writesc3d).
struct rtlimits {
    long objmax = 96;
    long polymax = 1500;
    long trackmax = 2;
    long bmpmax = 1;
    long vidmax = 0;
    long bmpbytesmax = 524288;
    bool fullpath = false;
};

// The limits, read from the configuration key of r's host by the first call (the defaults
// without a host) and shared by the whole process from then on.
rtlimits const& realtimelimits(render* r);

// True when the allow text holds the keyword anywhere.
bool allows(vekutil::text const& allow, char const* keyword);

} // namespace vek
