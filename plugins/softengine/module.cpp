// The entry points of the software engine module.
#include "plugins/softengine/softengine.h"
#include "vek/render/pluginmodule.h"

namespace {

// Must agree with info and create, which accept index 0 alone.
unsigned long count() {
    return 1;
}

bool info(unsigned long index, vek::plugininfo& out) {
    // For another index `out` is left untouched, so its fields mean something only after true.
    if (index != 0) {
        return false;
    }
    out.name = softengine::enginename;
    out.desc = softengine::enginedesc;
    out.type = softengine::enginetype;
    return true;
}

vek::plugin* create(unsigned long index, unsigned short name, float start, float end,
                    unsigned short modify, unsigned short parent) {
    if (index != 0) {
        return nullptr;
    }
    // The new engine is handed over as a raw pointer; nothing here keeps or deletes it.
    return new softengine::engine(name, start, end, modify, parent);
}

} // namespace

VEK_PLUGIN_MODULE(count, info, create);
