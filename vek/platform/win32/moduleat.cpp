// The module that holds an address, found through the loader's module list.
#include "vek/platform/moduleat.h"

#include <windows.h>

namespace vek::platform {

// The main program's handle is its HMODULE, so an address of the program gives mainmodule().
ulongptr moduleat(void const* address) {
    HMODULE module = nullptr;
    if (address == nullptr || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                  static_cast<LPCSTR>(address), &module)) {
        return 0;
    }
    return reinterpret_cast<ulongptr>(module);
}

} // namespace vek::platform
