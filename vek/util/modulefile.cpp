// The file of a loaded module.
#include "vek/util/modulefile.h"

#include "vek/platform/moduleat.h"

namespace vekutil {

std::string modulefile(void const* address) {
    return vek::platform::modulefile(address);
}

} // namespace vekutil
