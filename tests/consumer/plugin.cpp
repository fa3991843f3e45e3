// A plug-in module built outside the tree that takes its name from its own string table.
#include "plugin.h"
#include "vek/vek.h"

extern "C" __attribute__((visibility("default"))) unsigned long plug_getcount() {
    return IDS_PLUGIN_NAME;
}
