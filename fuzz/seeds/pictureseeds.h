// Seeds of the picture-file target, as (file name, bytes) pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vekfuzz {

std::vector<std::pair<std::string, std::string>> pictureseeds();

} // namespace vekfuzz
