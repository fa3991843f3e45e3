// The module that holds an address, found through the dynamic loader.
#include "vek/platform/moduleat.h"

#include <dlfcn.h>
#include <link.h>

#include "vek/platform/module.h"

namespace vek::platform {

ulongptr moduleat(void const* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (address == nullptr ||
        dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        return 0;
    }
    if (map->l_name == nullptr || map->l_name[0] == '\0') {
        return mainmodule();
    }
    // The module is loaded, so this finds its handle without loading it again; the extra
    // reference it takes is given back at once.
    void* handle = dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return 0;
    }
    dlclose(handle);
    return reinterpret_cast<ulongptr>(handle);
}

std::string modulefile(void const* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (address == nullptr ||
        dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr || map->l_name == nullptr) {
        return std::string();
    }
    return map->l_name;
}

} // namespace vek::platform
