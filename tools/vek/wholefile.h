// Files written whole or not at all: through a scratch file beside the target, renamed over it
// once every byte is written.
#pragma once

#include <string>
#include <string_view>

namespace vektool {

// Writes bytes into the native file `path`, replacing it only when the write succeeded; a
// failed write leaves the old file (or none) and no scratch file behind. False, with problem
// holding the system's reason ("No space left on device"), otherwise.
bool writewholefile(std::string const& path, std::string_view bytes, std::string& problem);

} // namespace vektool
