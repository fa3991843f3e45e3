// Modules on Windows: dynamic-link libraries through LoadLibrary and GetProcAddress.
#include "vek/platform/module.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace vek::platform {

namespace {

// Loads counted per handle, so that only handles this layer handed out reach FreeLibrary.
struct moduletable {
    std::mutex lock;
    std::unordered_map<HMODULE, std::size_t> loads;
};

moduletable& modules() {
    static moduletable table;
    return table;
}

std::atomic<releasehook> onrelease{nullptr};

HMODULE tohandle(ulongptr module) {
    return reinterpret_cast<HMODULE>(module);
}

bool isknown(HMODULE handle) {
    if (handle == nullptr) {
        return false;
    }
    if (handle == GetModuleHandleA(nullptr)) {
        return true;
    }
    moduletable& table = modules();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.loads.count(handle) != 0;
}

// GetProcAddress reads the module's own export table only; forwarded exports lead into other
// modules and are not the module's own.
FARPROC findsymbol(ulongptr module, char const* name) {
    HMODULE const handle = tohandle(module);
    if (name == nullptr || !isknown(handle)) {
        return nullptr;
    }
    FARPROC const symbol = GetProcAddress(handle, name);
    HMODULE owner = nullptr;
    if (symbol == nullptr ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(symbol), &owner) ||
        owner != handle) {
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
    // A file that is not a module, or one whose libraries are missing, fails without a message
    // box; the module's own folder is searched for its libraries.
    DWORD previous = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    HMODULE const handle = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetThreadErrorMode(previous, nullptr);
    if (handle == nullptr) {
        return 0;
    }
    moduletable& table = modules();
    std::lock_guard<std::mutex> guard(table.lock);
    ++table.loads[handle];
    return reinterpret_cast<ulongptr>(handle);
}

void freemodule(ulongptr module) {
    HMODULE const handle = tohandle(module);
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
    // The hook goes first: once the module is unloaded, its handle may come back for another.
    releasehook const hook = onrelease.load();
    if (last && hook != nullptr) {
        hook(module);
    }
    FreeLibrary(handle);
}

void setreleasehook(releasehook hook) {
    onrelease.store(hook);
}

ulongptr mainmodule() {
    return reinterpret_cast<ulongptr>(GetModuleHandleA(nullptr));
}

entrypoint findentry(ulongptr module, char const* name) {
    return reinterpret_cast<entrypoint>(findsymbol(module, name));
}

// The build compiles each part into the module as a named RCDATA resource. The script's string
// tables are not read with LoadString: the library parses the script's own tables, so that
// both systems find the same strings.
std::optional<std::string_view> findresource(ulongptr module, moduleresource which) {
    HMODULE const handle = tohandle(module);
    if (!isknown(handle)) {
        return std::nullopt;
    }
    char const* const name = which == moduleresource::script ? "VEK_SCRIPT" : "VEK_FILES";
    HRSRC const found = FindResourceA(handle, name, RT_RCDATA);
    HGLOBAL const loaded = found != nullptr ? LoadResource(handle, found) : nullptr;
    void const* const bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        return std::nullopt;
    }
    return std::string_view(static_cast<char const*>(bytes), SizeofResource(handle, found));
}

bool ismoduleextension(char const* extension) {
    return extension != nullptr && equalnocase(extension, "DLL");
}

} // namespace vek::platform
