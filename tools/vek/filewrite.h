// Files that appear whole or not at all: written under a temporary name beside their place and
// renamed into it when complete.
#pragma once

#include <cstddef>
#include <string>

namespace vektool {

// The temporary name beside path: the same folder, ".NAME.partial".
std::string partialname(std::string const& path);

// Writes the bytes to partialname(path), then renames that to path, replacing a file there.
// False, with nothing left at either name and problem giving the system's reason ("No space
// left on device"), when the file cannot be written.
bool writewholefile(std::string const& path, void const* data, std::size_t size,
                    std::string& problem);

// Renames the completed partialname(path) to path; false with the system's reason, the
// partial file removed.
bool commitpartial(std::string const& path, std::string& problem);

// Whether both paths name one file that is there.
bool samefile(std::string const& a, std::string const& b);

// Removes partialname(path) when it is there.
void droppartial(std::string const& path);

} // namespace vektool
