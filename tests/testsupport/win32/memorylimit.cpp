// Work under a memory limit on Windows: in this process, where a 32-bit program's address space
// is the only bound.
#include "tests/testsupport/memorylimit.h"

namespace vektest {

std::string withmemorylimit(std::function<std::string()> const& work) {
    return work();
}

} // namespace vektest
