// Fuzz target: one chunk applied to an effect, as an effect file's reader applies it. The
// first input byte picks the chunk id (every element type, the headers, the icon and the
// plug-in id, which is then followed by an options chunk), the rest is the chunk's data.
// Every element read is written again and read into a copy.
#include "fuzz/support/fuzzfiles.h"
#include "vek/scene/effect.h"
#include "vek/scene/element.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint32_t ids[] = {
    vekutil::chunkid("OPT2"), vekutil::chunkid("OPT1"), vekutil::chunkid("ENV1"),
    vekutil::chunkid("PLG1"), vekutil::chunkid("MED1"), vekutil::chunkid("SRF1"),
    vekutil::chunkid("CAM2"), vekutil::chunkid("CAM1"), vekutil::chunkid("LIT2"),
    vekutil::chunkid("LIT1"), vekutil::chunkid("OBJ1"), vekutil::chunkid("HED2"),
    vekutil::chunkid("HED1"), vekutil::chunkid("IMG1"),
};

vekutil::chunk makechunk(std::uint32_t id, std::uint8_t const* data, std::size_t size) {
    vekutil::chunk c;
    c.id = id;
    c.size = std::uint32_t(size);
    c.allocate();
    if (size != 0) {
        std::memcpy(c.data, data, size);
    }
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    vekfuzz::sandbox::get();
    std::uint32_t const id = ids[data[0] % std::size(ids)];
    vekutil::chunk c = makechunk(id, data + 1, size - 1);
    vek::effect e;
    e.processchunk(c);
    if (id == vekutil::chunkid("PLG1")) {
        vekutil::chunk next = makechunk(vekutil::chunkid("OPT2"), data + 1, size - 1);
        e.processchunk(next);
    }
    e.calcpointers();
    for (unsigned short type = 0; type < 8; ++type) {
        for (unsigned long i = 0; i < e.getlistcount(type); ++i) {
            vek::element* read = e.getlistitem(type, i);
            vekutil::chunk written;
            read->write(written);
            std::unique_ptr<vek::element> copy(read->clone());
            copy->read(written);
        }
    }
    return 0;
}
