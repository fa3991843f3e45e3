// On POSIX systems the stores VEK_REGISTRY names are files in its folder, removed with it.
#include "tests/testsupport/configstores.h"

namespace vektest {

void removeconfigstores(std::filesystem::path const&) {}

} // namespace vektest
