// The pictures that the decoders fill.
#pragma once

#include <cstdint>

#include "vek/util/image.h"

namespace vekpictures {

// Makes target an empty picture of the type and size with a buffer of its own, rows of exactly
// width * pixelbytes bytes, top row first. False when the buffer cannot be made.
bool makepicture(vekutil::image& target, std::uint8_t type, std::uint32_t width,
                 std::uint32_t height);

} // namespace vekpictures
