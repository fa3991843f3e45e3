// The entry points of the video loader module: one media loader plug-in.
#include "plugins/video/videoloader.h"
#include "vek/render/plugin.h"
#include "vek/util/text.h"

VEK_PLUGIN_ENTRY unsigned long plug_getcount() {
    return 1;
}

VEK_PLUGIN_ENTRY bool plug_getinfo(unsigned long index, vekutil::text* name, vekutil::text* desc,
                                   unsigned short* type, unsigned long* mask,
                                   vekutil::text* filetypes, vekutil::text* seventh) {
    if (index != 0) {
        return false;
    }
    *name = vekvideo::loadername;
    *desc = vekvideo::loaderdesc;
    *type = vek::plugtypeloader;
    *mask = 0;
    *filetypes = vekvideo::loadertypes;
    *seventh = vekvideo::loadertext;
    return true;
}

VEK_PLUGIN_ENTRY vek::plugin* plug_create(unsigned long index, unsigned short name, float start,
                                          float end, unsigned short modify, unsigned short parent) {
    if (index != 0) {
        return nullptr;
    }
    return new vekvideo::videoloader(name, start, end, modify, parent);
}
