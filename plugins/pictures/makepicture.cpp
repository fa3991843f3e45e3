// The pictures that the decoders fill.
#include "plugins/pictures/makepicture.h"

namespace vekpictures {

// Drops whatever target held, describes a tightly packed picture stored from the top row down, and
// only then has createbuffer allocate from those fields.
bool makepicture(vekutil::image& target, std::uint8_t type, std::uint32_t width,
                 std::uint32_t height) {
    target.cleanup();
    target.type = type;
    target.roworder = 2;
    target.rowalign = 1;
    target.width = target.bufwidth = width;
    target.height = target.bufheight = height;
    return target.createbuffer();
}

} // namespace vekpictures
