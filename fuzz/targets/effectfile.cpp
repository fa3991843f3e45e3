// Fuzz target: an effect file, read whole and by each of the partial reads, then copied.
#include "fuzz/support/fuzzfiles.h"
#include "vek/scene/effect.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vekutil::text const name(vekfuzz::sandbox::get().write("effect.vek", data, size).c_str());
    vek::effect whole;
    whole.read(name);
    // Stored floats may be NaN, so a copy need not compare equal: it is only made.
    vek::effect copy(whole);
    vek::effect partial;
    partial.readheader(name);
    partial.readicon(name);
    partial.readoptions(name);
    return 0;
}
