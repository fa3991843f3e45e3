// A test module that carries only resources: dialog templates.
#include "vek/api.h"

#define FIXTURE_EXPORT extern "C" VEK_EXPORT

FIXTURE_EXPORT int fixture_dialogs_marker() {
    return 11;
}
