// Fuzz target: a video file opened by the video decoder, some of its frames read in order and
// by seeks backwards.
#include "fuzz/support/fuzzfiles.h"
#include "plugins/video/videodecoder.h"
#include "vek/util/image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vekfuzz::sandbox const& box = vekfuzz::sandbox::get();
    box.write("clip.vid", data, size);
    vekvideo::videodecoder decoder;
    decoder.setthreadcount(1);
    // Pictures of legitimate sizes still take more memory than the fuzzer's limits allow.
    decoder.setmaxpixels(1024 * 1024);
    if (decoder.open((box.folder() / "clip.vid").string())) {
        vekutil::image picture;
        std::int64_t const last = decoder.getinfo().framecount - 1;
        for (std::int64_t index :
             {std::int64_t(0), std::int64_t(1), last, last / 2, std::int64_t(2)}) {
            decoder.readframe(index, picture);
        }
    }
    return 0;
}
