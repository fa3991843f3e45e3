// Fuzz target: a chunk stream read from disk, record by record to its end.
#include "fuzz/support/fuzzfiles.h"
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/littleendian.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const name = vekfuzz::sandbox::get().write("stream.dat", data, size);
    // The input's own magic is the expected one, so that every input reaches the records.
    std::uint32_t const magic = size >= 4 ? vekutil::le::get32(data) : 0;
    vekutil::file f;
    f.create(vekutil::text(name.c_str()), magic, 0);
    vekutil::chunk c;
    while (f.geterror() == 0 && f.readchunk(c) == 0) {
    }
    f.close();
    return 0;
}
