// The blending engine fixture module: what it offers and what it draws.
#pragma once

// One engine plug-in, "Test Blend Engine" (type 1), for tests of hosts that drive whole
// renders. render draws into the render's destination picture, in its type and size, the
// blend of the pictures of the effect's first two media elements (each rescaled to the
// destination): every channel byte is a + (b - a) x percent, rounded to nearest, so that
// percent 0.0 gives the first picture exactly and 1.0 the second. With fewer than two media
// pictures the destination is filled with zero bytes.
namespace vektest::blend {

inline constexpr char const name[] = "Test Blend Engine";

} // namespace vektest::blend
