// Windows helpers shared by the file layer: protected entries and temporary files beside a
// target.
#pragma once

#include <string>

namespace vek::platform::win32 {

// True when an existing entry refuses to be replaced or deleted: it is a folder or read-only.
bool isprotected(std::string const& native);

// The name of a new, empty file in the folder of `target` (made, so that no other writer takes
// the name); empty when none can be made.
std::string temporarybeside(std::string const& target);

} // namespace vek::platform::win32
