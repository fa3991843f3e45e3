// A plug-in module built outside the tree that takes its name from its own string table.
#include "plugin.h"
#include "vek/vek.h"

VEK_PLUGIN_ENTRY unsigned long plug_getcount() {
    return IDS_PLUGIN_NAME;
}
