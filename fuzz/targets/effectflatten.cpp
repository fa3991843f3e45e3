// Fuzz target: a flattened effect read from a memory stream (the input is its records), then
// written flat again and read back.
#include "vek/scene/effect.h"
#include "vek/util/file.h"
#include "vek/util/littleendian.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t magic = vekutil::chunkid("VEKE");

void readflat(vek::effect& e, unsigned char* block) {
    vekutil::file f;
    f.create(block, magic, 0);
    e.readflatten(f);
    f.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::vector<unsigned char> block(12 + size);
    vekutil::le::put32(block.data(), std::uint32_t(block.size()));
    vekutil::le::put32(block.data() + 8, magic);
    if (size != 0) {
        std::memcpy(block.data() + 12, data, size);
    }
    vek::effect e;
    readflat(e, block.data());

    vekutil::file out;
    out.create(nullptr, magic, 1);
    if (e.writeflatten(out) && out.getmemptr() != nullptr) {
        std::vector<unsigned char> written(out.getmemptr(), out.getmemptr() + out.getmemsize());
        vek::effect again;
        readflat(again, written.data());
    }
    out.close();
    return 0;
}
