// The twin fixture module: plug-ins that clash with the engine module's and cannot be made.
#include "tests/modules/twin/twin.h"

#include "tests/modules/calllog/calllog.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginmodule.h"

VEK_CALLLOG_MODULE("twin")

namespace {

unsigned long count() {
    return 2;
}

bool info(unsigned long index, vek::plugininfo& out) {
    if (index > 1) {
        return false;
    }
    out.name = index == 0 ? vektest::twin::enginename : vektest::twin::onlyname;
    out.desc = index == 0 ? vektest::twin::enginedesc : vektest::twin::onlydesc;
    out.type = 1;
    out.mask = 0;
    out.filetypes = index == 0 ? "twin" : "";
    out.plugtext = "twin";
    return true;
}

vek::plugin* create(unsigned long, unsigned short, float, float, unsigned short, unsigned short) {
    return nullptr;
}

} // namespace

VEK_PLUGIN_MODULE(count, info, create);
