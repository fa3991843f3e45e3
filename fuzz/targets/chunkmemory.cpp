// Fuzz target: a chunk stream read from a memory block, record by record to its end.
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/littleendian.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // The block is the input after a 12-byte header of total size, checksum and magic. A
    // reader's caller guarantees that the block holds the size the header states, so a larger
    // stated size is cut to the block; a smaller one is the input's to choose.
    if (size < 12) {
        return 0;
    }
    std::vector<unsigned char> block(data, data + size);
    if (vekutil::le::get32(block.data()) > size) {
        vekutil::le::put32(block.data(), std::uint32_t(size));
    }
    vekutil::file f;
    f.create(block.data(), vekutil::le::get32(block.data() + 8), 0);
    vekutil::chunk c;
    while (f.geterror() == 0 && f.readchunk(c) == 0) {
    }
    f.close();
    return 0;
}
