// The library's own reader of TGA pictures (its built-in pictures and media stills).
#pragma once

#include <cstddef>

#include "vek/api.h"
#include "vek/util/image.h"
#include "vek/util/text.h"

namespace vekutil {

// Internal to the library: the media element and the proxy pictures load their TGA files with
// it. It is exported only so that the test suite, which links the shared library, can reach
// it; vek.h leaves it out and hosts and plug-ins should not rely on it. There is no writer.
//
// Loads the TGA file at name (standard form) into target and is true when the whole picture was
// read. Uncompressed and run-length files of 8 bits (a one-channel picture, type 32), 24 bits
// (BGR, type 2) and 32 bits (BGRA, type 18) per pixel keep their bytes in file order; 15-bit
// files are taken as one byte per pixel, 16-bit ones fail. Colour-mapped files (8- or 16-bit
// indexes into a map of 24- or 32-bit entries) are expanded through their map into BGR or BGRA;
// an index outside the map, or a map of other entries, fails. Rows stay in the file's order:
// roworder is 2 for a file whose origin is the top left, 1 otherwise. rowalign is 1, offsets 0.
//
// A file too short for the picture its header announces fails before target is touched; other
// failures leave target with the fields set so far and its buffer possibly partly filled.
VEK_API bool readtga(text const& name, image* target);

// The same for a whole TGA file already in memory: size bytes at bytes.
VEK_API bool readtga(unsigned char const* bytes, std::size_t size, image* target);

} // namespace vekutil
