// Placeholder pictures: a tinted, tiled backdrop with a number in large digits in its middle.
#pragma once

#include "vek/api.h"

namespace vekutil {
class image;
}

namespace vek {

// Draws the picture an application shows where a real picture is not available yet.
//
// The backdrop and the ten digit pictures are the TGA files "backdrop.tga" and "digit0.tga" to
// "digit9.tga" in "{prodpath}:images:digits:". They are read by the first call and kept in one
// process-wide cache until the process ends; later changes to the files are not seen. A call
// that finds digit 0 or the backdrop missing reads all of them again, so a product folder that
// appears later is still picked up. The cache is filled under a lock, so calls from several
// threads are safe with one another (not with a thread changing the path macros meanwhile).
//
// The pictures are meant to be 32-bit BGRA files; a picture of another pixel type is converted
// to BGRA when read (opaque where it has no alpha), and a file that cannot be read counts as
// missing. Digit 0 gives the size of every digit cell; a missing other digit leaves its cell
// empty.
class VEK_API proxy {
  public:
    proxy& operator=(proxy const&) { return *this; }

    // Draws the picture for number into out, replacing out's geometry and buffer (a buffer out
    // owned is released, one it refers to is left alone) with a new BGRA picture that out owns,
    // its rows stored bottom row first. aspect is the frame's width-to-height ratio: 320 pixels
    // wide and 320 / aspect high when aspect >= 1, else 240 high and aspect * 240 wide, cut to
    // whole pixels (a size that is not positive, as for a negative or undefined aspect, is 0).
    // False, with out unchanged, when out is null or the backdrop or digit 0 is not available;
    // false too, out then left without a buffer, when the memory for the picture cannot be had;
    // true otherwise.
    static bool createproxy(unsigned long number, float aspect, vekutil::image* out);
};

} // namespace vek
