// A broken fixture module: a shared object that exports none of the plug-in entry points.
#include "tests/modules/calllog/calllog.h"

VEK_CALLLOG_MODULE("noentries")

extern "C" VEK_EXPORT unsigned long plug_count() {
    return 1;
}
