// Fuzz target: the plug-in catalogue's cache file ("PLOG"), read by the catalogue's
// constructor. No module is loaded: the cache's module paths come from the input.
#include "vek/render/pluginorg.h"
#include "fuzz/support/fuzzfiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vekfuzz::sandbox::get().write("product/orgs/plugins.org", data, size);
    vek::pluginorg org;
    for (unsigned long i = 0; i < org.getitemcount(); ++i) {
        vekutil::text name, desc, filetypes;
        unsigned short type = 0;
        unsigned long mask = 0;
        org.getiteminfo(i, name, desc, type, mask, filetypes);
        org.getiteminfo(org.getitemname(i), desc, type, mask, filetypes);
        org.findplugin(type, vekutil::text("tga"));
    }
    return 0;
}
