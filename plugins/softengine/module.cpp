// The entry points of the software engine module.
#include "plugins/softengine/softengine.h"

VEK_PLUGIN_ENTRY unsigned long plug_getcount() {
    return 1;
}

VEK_PLUGIN_ENTRY bool plug_getinfo(unsigned long index, vekutil::text* name, vekutil::text* desc,
                                   unsigned short* type, unsigned long* mask,
                                   vekutil::text* filetypes, vekutil::text* seventh) {
    if (index != 0) {
        return false;
    }
    *name = softengine::enginename;
    *desc = softengine::enginedesc;
    *type = softengine::enginetype;
    *mask = 0;
    *filetypes = "";
    *seventh = "";
    return true;
}

VEK_PLUGIN_ENTRY vek::plugin* plug_create(unsigned long index, unsigned short name, float start,
                                          float end, unsigned short modify, unsigned short parent) {
    if (index != 0) {
        return nullptr;
    }
    try {
        return new softengine::engine(name, start, end, modify, parent);
    } catch (...) {
        return nullptr;
    }
}
