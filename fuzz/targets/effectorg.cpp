// Fuzz target: the effect catalogue's cache file ("EFOG"), read by the catalogue's constructor.
#include "vek/render/effectorg.h"
#include "fuzz/support/fuzzfiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vekfuzz::sandbox::get().write("product/orgs/effects.org", data, size);
    vek::effectorg org;
    for (unsigned long g = 0; g < org.getgroupcount(); ++g) {
        vekutil::text const& group = org.getgroupname(g);
        for (unsigned long i = 0; i < org.getitemcount(group); ++i) {
            org.getfilename(org.getitemname(group, i));
        }
    }
    return 0;
}
