// Platform layer: the row primitives on processors without a tuned implementation.
#include "vek/platform/cpu/pixelrows.h"

namespace vek::platform {

void addalpharow(unsigned char const* source, unsigned char* destination, std::uint32_t width) {
    portablepixelrows().addalpha(source, destination, width);
}

void dropalpharow(unsigned char const* source, unsigned char* destination, std::uint32_t width) {
    portablepixelrows().dropalpha(source, destination, width);
}

std::vector<pixelrowkernels> pixelrowvariants() {
    return {portablepixelrows()};
}

} // namespace vek::platform
