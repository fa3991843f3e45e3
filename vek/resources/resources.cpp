// String and dialog resources: the resource script that the build embedded in a module, found
// through the module layer and parsed once per module.
#include "vek/resources/resources.h"

#include "vek/platform/module.h"
#include "vek/resources/resourcescript.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace vek::platform {

namespace {

void forget(vek::platform::ulongptr module);

// The module layer reports each module's last release, before its handle can be handed out
// again for another module; the hook is in place before the first entry is cached.
struct scriptcache {
    scriptcache() { setreleasehook(forget); }

    std::mutex lock;
    std::unordered_map<vek::platform::ulongptr, std::shared_ptr<resourcescript const>> scripts;
};

scriptcache& cache() {
    static scriptcache instance;
    return instance;
}

void forget(vek::platform::ulongptr module) {
    scriptcache& store = cache();
    std::lock_guard<std::mutex> guard(store.lock);
    store.scripts.erase(module);
}

std::shared_ptr<resourcescript const> parsemodule(vek::platform::ulongptr module) {
    std::optional<std::string_view> const text = findresource(module, moduleresource::script);
    if (!text) {
        return nullptr;
    }
    return std::make_shared<resourcescript const>(*text);
}

} // namespace

// A module without a script is looked up again next time: it costs one resource lookup, and
// no entry can outlive its module unnoticed.
std::shared_ptr<resourcescript const> scriptof(vek::platform::ulongptr module) {
    scriptcache& store = cache();
    {
        std::lock_guard<std::mutex> guard(store.lock);
        auto found = store.scripts.find(module);
        if (found != store.scripts.end()) {
            return found->second;
        }
    }
    // Parsed outside the lock: the module layer takes its own lock, and calls back into this
    // cache with it released.
    std::shared_ptr<resourcescript const> script = parsemodule(module);
    if (script != nullptr) {
        std::lock_guard<std::mutex> guard(store.lock);
        store.scripts.try_emplace(module, script);
    }
    return script;
}

unsigned long loadstring(vek::platform::ulongptr module, unsigned long id, char* dest,
                         unsigned long room) {
    if (dest == nullptr || room == 0) {
        return 0;
    }
    dest[0] = '\0';
    if (module == 0 || id > largeststringid) {
        return 0;
    }
    try {
        std::shared_ptr<resourcescript const> script = scriptof(module);
        std::string const* found = script != nullptr ? script->findstring(id) : nullptr;
        if (found == nullptr) {
            return 0;
        }
        unsigned long count = found->size() < room - 1 ? found->size() : room - 1;
        std::memcpy(dest, found->data(), count);
        dest[count] = '\0';
        return count;
    } catch (...) {
        return 0;
    }
}

std::shared_ptr<dialogtemplate const> loaddialog(vek::platform::ulongptr module, unsigned long id) {
    if (module == 0 || id > largeststringid) {
        return nullptr;
    }
    try {
        std::shared_ptr<resourcescript const> script = scriptof(module);
        dialogtemplate const* found = script != nullptr ? script->finddialog(id) : nullptr;
        if (found == nullptr) {
            return nullptr;
        }
        return std::shared_ptr<dialogtemplate const>(script, found);
    } catch (...) {
        return nullptr;
    }
}

} // namespace vek::platform
