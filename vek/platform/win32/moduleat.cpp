// The module that holds an address, found through the loader's module list.
#include "vek/platform/moduleat.h"

#include <windows.h>

#include <vector>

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

std::string modulefile(void const* address) {
    ulongptr const module = moduleat(address);
    if (module == 0 || module == reinterpret_cast<ulongptr>(GetModuleHandleA(nullptr))) {
        return std::string();
    }
    std::vector<char> name(MAX_PATH);
    for (;;) {
        DWORD const size = static_cast<DWORD>(name.size());
        DWORD const length =
            GetModuleFileNameA(reinterpret_cast<HMODULE>(module), name.data(), size);
        if (length == 0) {
            return std::string();
        }
        if (length < size) {
            return std::string(name.data(), length);
        }
        name.resize(name.size() * 2);
    }
}

} // namespace vek::platform
