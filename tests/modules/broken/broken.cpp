// A broken test module: two of the three plug-in entry points and no resources of its own. It
// depends on the strings module, which has all of them, so a lookup that strays into a
// dependency finds what this module lacks.
namespace vek {
class plugin;
}

#include "vek/api.h"

#define FIXTURE_EXPORT extern "C" VEK_EXPORT

extern "C" int fixture_strings_marker();

FIXTURE_EXPORT unsigned long plug_getcount() {
    return fixture_strings_marker() == 7 ? 1 : 0;
}

FIXTURE_EXPORT vek::plugin* plug_create(unsigned long, unsigned short, float, float, unsigned short,
                                        unsigned short) {
    return nullptr;
}
