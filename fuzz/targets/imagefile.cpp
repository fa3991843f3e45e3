// Fuzz target: a picture file (a "VEKI" chunk stream).
#include "fuzz/support/fuzzfiles.h"
#include "vek/util/image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const name = vekfuzz::sandbox::get().write("picture.img", data, size);
    vekutil::image picture;
    picture.readfile(name.c_str());
    return 0;
}
