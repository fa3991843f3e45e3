// The configuration store's keys and values on POSIX systems: each root a store file of
// registry export text, read afresh for every operation and changed under the file's lock.
#include "vek/platform/configkeys.h"

#include <utility>

#include "vek/platform/posix/configstore.h"
#include "vek/platform/posix/registryfile.h"

namespace vek::platform {

namespace {

char const* rootname(configroot root) {
    switch (root) {
    case configroot::user:
        return "HKEY_CURRENT_USER";
    case configroot::classes:
        return "HKEY_CLASSES_ROOT";
    default:
        return "HKEY_LOCAL_MACHINE";
    }
}

// The store of the root as it is now; a missing file is an empty store.
std::optional<registryfile> load(configroot root, std::string const& file) {
    registryfile store(rootname(root));
    std::string bytes;
    switch (readconfigfile(file, bytes)) {
    case configread::missing:
        return store;
    case configread::found:
        if (store.parse(bytes)) {
            return store;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Applies change to the store of the root under the store's lock.
template <typename change> bool update(configroot root, std::string const& file, change&& apply) {
    return updateconfigfile(file, [&](std::string const* current, std::string& replacement) {
        registryfile store(rootname(root));
        if (current && !store.parse(*current)) {
            return configchange::refuse;
        }
        if (!apply(store)) {
            return configchange::refuse;
        }
        replacement = store.format();
        return configchange::replace;
    });
}

} // namespace

bool configkeyexists(configroot root, configkeypath const& key) {
    std::string const file = configfilepath(root);
    if (file.empty()) {
        return false;
    }
    std::optional<registryfile> const store = load(root, file);
    return store && store->haskey(key);
}

bool createconfigkey(configroot root, configkeypath const& key) {
    std::string const file = configfilepath(root);
    if (file.empty()) {
        return false;
    }
    std::optional<registryfile> const store = load(root, file);
    if (!store) {
        return false;
    }
    // An existing key is opened without touching the file.
    return store->haskey(key) || update(root, file, [&](registryfile& changed) {
               changed.createkey(key);
               return true;
           });
}

std::optional<std::string> readconfigvalue(configroot root, configkeypath const& key,
                                           std::string const& name) {
    std::string const file = configfilepath(root);
    if (file.empty()) {
        return std::nullopt;
    }
    std::optional<registryfile> const store = load(root, file);
    if (!store || !store->haskey(key)) {
        return std::nullopt;
    }
    registryvalue const* value = store->findvalue(key, name);
    if (!value) {
        return std::nullopt;
    }
    return value->data;
}

bool writeconfigvalue(configroot root, configkeypath const& key, std::string const& name,
                      std::uint32_t type, std::string const& data) {
    std::string const file = configfilepath(root);
    if (file.empty()) {
        return false;
    }
    registryvalue const value{name, type, data};
    return update(root, file, [&](registryfile& store) { return store.setvalue(key, value); });
}

} // namespace vek::platform
