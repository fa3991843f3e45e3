// Fuzz target: an "IMG1" chunk (the input is its data), read, converted and written again.
#include "vek/util/chunk.h"
#include "vek/util/image.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vekutil::chunk c;
    c.id = vekutil::chunkid("IMG1");
    c.size = std::uint32_t(size);
    c.allocate();
    if (size != 0) {
        std::memcpy(c.data, data, size);
    }
    vekutil::image picture;
    if (!picture.read(c)) {
        return 0;
    }
    vekutil::chunk again;
    picture.write(again);
    picture.quickflip();
    picture.convertcolorformat(18);
    return 0;
}
