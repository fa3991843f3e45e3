// PNG pictures in memory: decoding into the library's picture type and encoding from it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vek/util/image.h"

namespace vekpictures {

// Decodes a whole PNG file held in memory into target: type 16 (RGBA) when the file carries
// transparency (an alpha channel or a transparency chunk), else type 1 (RGB); grey and palette
// pictures are expanded, 16-bit samples scaled to 8 bits; the samples are taken as they are
// stored, as from JPEG and TGA files (no gamma or colour-profile conversion). Row order 2
// (top row first), row alignment 1, offsets 0, a buffer the image owns. False with target
// empty and problem saying what is wrong when the data is no PNG, is damaged or cut short, or
// the picture cannot be held. A picture whose rows could not come from data of `size` bytes
// (deflate makes at most 1032 bytes of one) counts as damaged, before its memory is asked for.
bool decodepng(unsigned char const* data, std::size_t size, vekutil::image& target,
               std::string& problem);

// Encodes the view of picture (any type with a channel layout, any row order) as an 8-bit RGB
// PNG file into out; alpha is dropped. False with out empty and problem set when the picture
// has no pixels to encode or the encoder fails.
bool encodepng(vekutil::image const& picture, std::vector<unsigned char>& out,
               std::string& problem);

} // namespace vekpictures
