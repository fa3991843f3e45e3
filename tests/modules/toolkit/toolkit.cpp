// A test module that carries only resources: the dialog toolkit's templates.
#include "vek/api.h"

#define FIXTURE_EXPORT extern "C" VEK_EXPORT

FIXTURE_EXPORT int fixture_toolkit_marker() {
    return 12;
}
