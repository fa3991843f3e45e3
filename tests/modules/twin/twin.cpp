// The twin fixture module: plug-ins that clash with the engine module's and cannot be made.
#include "tests/modules/twin/twin.h"

#include "tests/modules/calllog/calllog.h"
#include "vek/render/plugin.h"

VEK_CALLLOG_MODULE("twin")

VEK_PLUGIN_ENTRY unsigned long plug_getcount() {
    return 2;
}

VEK_PLUGIN_ENTRY bool plug_getinfo(unsigned long index, vekutil::text* name, vekutil::text* desc,
                                   unsigned short* type, unsigned long* mask,
                                   vekutil::text* filetypes, vekutil::text* seventh) {
    if (index > 1) {
        return false;
    }
    *name = index == 0 ? vektest::twin::enginename : vektest::twin::onlyname;
    *desc = index == 0 ? vektest::twin::enginedesc : vektest::twin::onlydesc;
    *type = 1;
    *mask = 0;
    *filetypes = index == 0 ? "twin" : "";
    *seventh = "twin";
    return true;
}

VEK_PLUGIN_ENTRY vek::plugin* plug_create(unsigned long, unsigned short, float, float,
                                          unsigned short, unsigned short) {
    return nullptr;
}
