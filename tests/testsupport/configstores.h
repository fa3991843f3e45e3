// Test fixtures: the configuration stores that tests make through VEK_REGISTRY, removed with
// their folder.
#pragma once

#include <filesystem>

namespace vektest {

// Removes the stores of every VEK_REGISTRY value that names folder or a folder below it, where
// they do not lie in the folder itself (on Windows they are registry keys).
void removeconfigstores(std::filesystem::path const& folder);

} // namespace vektest
