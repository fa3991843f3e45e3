// A test module with a string table and the three plug-in entry points.
#include "vek/api.h"

namespace vekutil {
class text;
}
namespace vek {
class plugin;
}

#define FIXTURE_EXPORT extern "C" VEK_EXPORT

FIXTURE_EXPORT unsigned long plug_getcount() {
    return 2;
}

FIXTURE_EXPORT bool plug_getinfo(unsigned long, vekutil::text*, vekutil::text*, unsigned short*,
                                 unsigned long*, vekutil::text*, vekutil::text*) {
    return false;
}

FIXTURE_EXPORT vek::plugin* plug_create(unsigned long, unsigned short, float, float, unsigned short,
                                        unsigned short) {
    return nullptr;
}

// Called by the modules that depend on this one, so that the dependency is kept.
FIXTURE_EXPORT int fixture_strings_marker() {
    return 7;
}
