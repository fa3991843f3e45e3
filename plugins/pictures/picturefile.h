// Still picture files: TGA, PNG and JPEG read into the library's picture type, PNG written.
#pragma once

#include <string>
#include <vector>

#include "vek/util/image.h"
#include "vek/util/text.h"

namespace vekpictures {

// Reads the still picture file named in standard form into target. The kind is told by the
// file's first bytes (the PNG signature, the JPEG start marker); any other file is read as a
// TGA picture when its extension is "tga" (any case). What each kind gives is said by
// decodepng, decodejpeg and vekutil::readtga: PNG gives RGB or RGBA, JPEG RGB, TGA its own
// bytes (BGR, BGRA or one channel) in the file's row order. False, with target empty and
// problem saying what is wrong in words for people, for a file that cannot be found or read,
// is of another kind, or is damaged.
bool readpicture(vekutil::text const& name, vekutil::image& target, std::string& problem);

inline constexpr char const pngkind[] = "PNG";
inline constexpr char const jpegkind[] = "JPEG";
inline constexpr char const tgakind[] = "TGA";

// The kind readpicture takes a file for, by its first bytes and its name: pngkind, jpegkind,
// tgakind, or null for none of them.
char const* picturekind(std::vector<unsigned char> const& bytes, vekutil::text const& name);

// The whole file at a native path; false with problem set when it cannot be read.
bool readbytes(std::string const& native, std::vector<unsigned char>& bytes, std::string& problem);

// Writes the view of picture as an RGB PNG file at a native path, replacing a file there.
// False with problem set when the picture cannot be encoded or the file cannot be written.
bool writepngfile(std::string const& native, vekutil::image const& picture, std::string& problem);

} // namespace vekpictures
