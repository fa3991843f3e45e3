// Native paths of this machine beside the system form of paths.
#include "vek/util/nativepath.h"

#include "vek/platform/files.h"

namespace vekutil {

bool nativepath(std::string const& systempath, std::string& native) {
    return vek::platform::nativepath(systempath, native);
}

std::string systemform(std::string const& native) {
    return vek::platform::systemform(native);
}

} // namespace vekutil
