// The two built-in test pictures that stand in for clips A and B when none is given.
#pragma once

#include <cstdint>

#include "vek/util/image.h"

namespace vektool {

// Draws built-in picture 1 (clip A: warm bands with a large letter A) or 2 (clip B: cool
// rings with a large letter B) at width x height into target as BGRA (type 18), top row
// first, opaque. The two differ clearly in every region of the frame. Any other number, or a
// picture that cannot be held, leaves target empty.
void drawtestpicture(int which, std::uint32_t width, std::uint32_t height, vekutil::image& target);

} // namespace vektool
