// The span kernels on processors without a tuned implementation.
#include "plugins/softengine/cpu/spankernels.h"

namespace softengine {

std::vector<spankernels> spanvariants() {
    return {portablespans()};
}

} // namespace softengine
