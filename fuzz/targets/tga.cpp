// Fuzz target: a TGA picture file.
#include "vek/util/tga.h"
#include "fuzz/support/fuzzfiles.h"
#include "vek/util/image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vekutil::text const name(vekfuzz::sandbox::get().write("picture.tga", data, size).c_str());
    vekutil::image picture;
    if (vekutil::readtga(name, &picture)) {
        picture.convertcolorformat(16);
    }
    return 0;
}
