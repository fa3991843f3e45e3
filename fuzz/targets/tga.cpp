// Fuzz target: a TGA picture, read from a file and from memory; both readers must agree.
#include "vek/util/tga.h"
#include "fuzz/support/fuzzfiles.h"
#include "vek/util/image.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Equal bufbytes are checked before memcmp, so one length bounds the read of both buffers, and
// empty pictures never reach it.
bool samepicture(vekutil::image const& a, vekutil::image const& b) {
    return a.width == b.width && a.height == b.height && a.type == b.type &&
           a.bufbytes == b.bufbytes && a.roworder == b.roworder &&
           (a.bufbytes == 0 || std::memcmp(a.buffer, b.buffer, a.bufbytes) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vekutil::text const name(vekfuzz::sandbox::get().write("picture.tga", data, size).c_str());
    vekutil::image fromfile;
    bool const readfile = vekutil::readtga(name, &fromfile);
    vekutil::image frommemory;
    bool const readmemory = vekutil::readtga(data, size, &frommemory);
    // Two refusals count as agreement. One refusal, or two pictures that differ, traps, which the
    // fuzzer records as a crash.
    if (readfile != readmemory || (readfile && !samepicture(fromfile, frommemory))) {
        __builtin_trap();
    }
    // Conversion comes after the comparison because it works on fromfile itself.
    if (readfile) {
        fromfile.convertcolorformat(16);
    }
    return 0;
}
