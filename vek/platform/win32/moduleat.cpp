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

// The loader keeps a module's full path, which is the path it was given made absolute.
std::string modulefile(void const* address) {
    ulongptr const module = moduleat(address);
    if (module == 0 || reinterpret_cast<HMODULE>(module) == GetModuleHandleA(nullptr)) {
        return std::string();
    }
    char path[MAX_PATH + 1] = {};
    DWORD const length = GetModuleFileNameA(reinterpret_cast<HMODULE>(module), path, sizeof path);
    return length == 0 || length >= sizeof path ? std::string() : std::string(path, length);
}

} // namespace vek::platform
