// Fuzz target: a still picture file (PNG, JPEG or TGA) read by the picture module's reader.
#include "plugins/pictures/picturefile.h"
#include "fuzz/support/fuzzfiles.h"
#include "vek/util/image.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vekutil::text const name(vekfuzz::sandbox::get().write("picture.tga", data, size).c_str());
    vekutil::image picture;
    std::string problem;
    if (vekpictures::readpicture(name, picture, problem)) {
        picture.convertcolorformat(18);
    }
    return 0;
}
