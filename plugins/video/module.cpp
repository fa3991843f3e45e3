// The entry points of the video loader module: one media loader plug-in.
#include "plugins/video/videoloader.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginmodule.h"

namespace {

// Describes the module's one plug-in, the video loader, to the host and creates it; the three
// functions are handed to the macro at the end, and index 0 is the valid one.
unsigned long count() {
    return 1;
}

// For another index, out is left untouched.
bool info(unsigned long index, vek::plugininfo& out) {
    if (index != 0) {
        return false;
    }
    out.name = vekvideo::loadername;
    out.desc = vekvideo::loaderdesc;
    out.type = vek::plugtypeloader;
    out.filetypes = vekvideo::loadertypes;
    out.plugtext = vekvideo::loadertext;
    return true;
}

vek::plugin* create(unsigned long index, unsigned short name, float start, float end,
                    unsigned short modify, unsigned short parent) {
    if (index != 0) {
        return nullptr;
    }
    return new vekvideo::videoloader(name, start, end, modify, parent);
}

} // namespace

VEK_PLUGIN_MODULE(count, info, create);
