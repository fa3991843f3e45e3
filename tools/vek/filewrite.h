// Files written by a library into a temporary name beside their place and renamed into it when
// complete (wholefile.h writes bytes held in memory the same way).
#pragma once

#include <string>

namespace vektool {

// The temporary name beside path: the same folder, ".NAME.partial".
std::string partialname(std::string const& path);

// Renames the completed partialname(path) to path; false with the system's reason, the
// partial file removed.
bool commitpartial(std::string const& path, std::string& problem);

// Whether both paths name one file that is there.
bool samefile(std::string const& a, std::string const& b);

// Removes partialname(path) when it is there.
void droppartial(std::string const& path);

} // namespace vektool
