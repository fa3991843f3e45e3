// A plug-in module built outside the tree that takes its name from its own string table and
// defines its entry points with the installed macro.
#include "plugin.h"
#include "vek/vek.h"

namespace {

unsigned long count() {
    return 1;
}

bool info(unsigned long index, vek::plugininfo& out) {
    if (index != 0) {
        return false;
    }
    out.name.load(vekgui::moduleof(reinterpret_cast<void const*>(&count)), IDS_PLUGIN_NAME);
    out.type = vek::plugtypeloader;
    return out.name.length() > 0;
}

vek::plugin* create(unsigned long, unsigned short, float, float, unsigned short, unsigned short) {
    return nullptr;
}

} // namespace

VEK_PLUGIN_MODULE(count, info, create);
