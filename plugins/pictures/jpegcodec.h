// JPEG pictures in memory: decoding into the library's picture type.
#pragma once

#include <cstddef>
#include <string>

#include "vek/util/image.h"

namespace vekpictures {

// Decodes a whole baseline or progressive (Huffman-coded) JPEG file held in memory into target
// as type 1 (RGB), grey pictures expanded, row order 2 (top row first), row alignment 1,
// offsets 0, a buffer the image owns. False with target empty and problem saying what is wrong
// when the data is no JPEG, is damaged or cut short, uses CMYK colours or arithmetic coding, or
// the picture cannot be held. A picture with more blocks of a component than the data has bits
// (Huffman coding spends at least one on each) counts as damaged before its memory is asked
// for; the decoder's own working memory, which a progressive picture needs for all of it, is
// held to 256 MiB (some 40 million pixels).
bool decodejpeg(unsigned char const* data, std::size_t size, vekutil::image& target,
                std::string& problem);

} // namespace vekpictures
