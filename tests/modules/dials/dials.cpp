// A test module that carries only resources: the template of the dial and colour button tests.
#include "vek/api.h"

#define FIXTURE_EXPORT extern "C" VEK_EXPORT

FIXTURE_EXPORT int fixture_dials_marker() {
    return 13;
}
