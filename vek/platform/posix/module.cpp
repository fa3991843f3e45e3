// Modules on POSIX systems: shared objects through the dynamic loader.
#include "vek/platform/module.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace vek::platform {

namespace {

// Loads counted per handle, so that only handles this layer handed out reach the loader.
struct moduletable {
    std::mutex lock;
    std::unordered_map<void*, std::size_t> loads;
};

moduletable& modules() {
    static moduletable table;
    return table;
}

std::atomic<releasehook> onrelease{nullptr};

void* mainhandle() {
    static void* const handle = dlopen(nullptr, RTLD_LAZY);
    return handle;
}

void* tohandle(ulongptr module) {
    return reinterpret_cast<void*>(module);
}

bool isknown(void* handle) {
    if (handle == nullptr) {
        return false;
    }
    if (handle == mainhandle()) {
        return true;
    }
    moduletable& table = modules();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.loads.count(handle) != 0;
}

// dlsym also searches the libraries a module depends on; a module's own symbol is one whose
// defining object is the module itself.
bool definedby(void* handle, void* symbol) {
    link_map* owner = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &owner) != 0 || owner == nullptr) {
        return false;
    }
    Dl_info info;
    link_map* definer = nullptr;
    if (dladdr1(symbol, &info, reinterpret_cast<void**>(&definer), RTLD_DL_LINKMAP) == 0) {
        return false;
    }
    return definer == owner;
}

void* findsymbol(ulongptr module, char const* name) {
    void* handle = tohandle(module);
    if (name == nullptr || !isknown(handle)) {
        return nullptr;
    }
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr || !definedby(handle, symbol)) {
        return nullptr;
    }
    return symbol;
}

char asciiupper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalnocase(char const* a, char const* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (asciiupper(*a) != asciiupper(*b)) {
            return false;
        }
    }
    return *a == *b;
}

} // namespace

ulongptr loadmodule(char const* path) {
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return 0;
    }
    moduletable& table = modules();
    std::lock_guard<std::mutex> guard(table.lock);
    ++table.loads[handle];
    return reinterpret_cast<ulongptr>(handle);
}

void freemodule(ulongptr module) {
    void* handle = tohandle(module);
    bool last = false;
    {
        moduletable& table = modules();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.loads.find(handle);
        if (found == table.loads.end()) {
            return;
        }
        if (--found->second == 0) {
            table.loads.erase(found);
            last = true;
        }
    }
    // The hook goes first: once the loader has unloaded the module, its handle may come back
    // for another one.
    releasehook const hook = onrelease.load();
    if (last && hook != nullptr) {
        hook(module);
    }
    dlclose(handle);
}

void setreleasehook(releasehook hook) {
    onrelease.store(hook);
}

ulongptr mainmodule() {
    return reinterpret_cast<ulongptr>(mainhandle());
}

entrypoint findentry(ulongptr module, char const* name) {
    return reinterpret_cast<entrypoint>(findsymbol(module, name));
}

// The build defines each part behind two exported symbols: the bytes and their count.
std::optional<std::string_view> findresource(ulongptr module, moduleresource which) {
    bool const script = which == moduleresource::script;
    auto const* bytes = static_cast<char const*>(
        findsymbol(module, script ? "vek_resource_script" : "vek_resource_files"));
    auto const* size = static_cast<unsigned long const*>(
        findsymbol(module, script ? "vek_resource_script_size" : "vek_resource_files_size"));
    if (bytes == nullptr || size == nullptr) {
        return std::nullopt;
    }
    return std::string_view(bytes, *size);
}

bool ismoduleextension(char const* extension) {
    if (extension == nullptr) {
        return false;
    }
    return equalnocase(extension, "DLL") || equalnocase(extension, "so");
}

} // namespace vek::platform
