// The configuration store's keys and values on Windows: the registry, through RegCreateKeyEx,
// RegOpenKeyEx, RegQueryValueEx and RegSetValueEx.
#include "vek/platform/configkeys.h"

#include <windows.h>

#include <cstdlib>

namespace vek::platform {

namespace {

// Closes an open key when it goes out of scope.
class openkey {
  public:
    openkey() = default;
    ~openkey() {
        if (key != nullptr) {
            RegCloseKey(key);
        }
    }
    openkey(openkey const&) = delete;
    openkey& operator=(openkey const&) = delete;
    HKEY* out() { return &key; }
    HKEY get() const { return key; }

  private:
    HKEY key = nullptr;
};

char const* rootkeyname(configroot root) {
    switch (root) {
    case configroot::user:
        return "user";
    case configroot::classes:
        return "classes";
    default:
        return "machine";
    }
}

HKEY predefinedkey(configroot root) {
    switch (root) {
    case configroot::user:
        return HKEY_CURRENT_USER;
    case configroot::classes:
        return HKEY_CLASSES_ROOT;
    default:
        return HKEY_LOCAL_MACHINE;
    }
}

// Where a key lies: a predefined key and the path below it.
struct location {
    HKEY base;
    std::string path;
};

location locate(configroot root, configkeypath const& key) {
    location where{predefinedkey(root), std::string()};
    char const* const store = std::getenv("VEK_REGISTRY");
    if (store != nullptr && store[0] != '\0') {
        std::string name(store);
        for (char& c : name) {
            c = c == '\\' ? '/' : c;
        }
        where.base = HKEY_CURRENT_USER;
        where.path = std::string("Software\\VEK_REGISTRY\\") + name + "\\" + rootkeyname(root);
    }
    for (std::string const& part : key) {
        where.path += (where.path.empty() ? "" : "\\") + part;
    }
    return where;
}

// Opens the key with the access asked for; a root of VEK_REGISTRY's is made on first use,
// since the roots always exist.
bool openkeyat(configroot root, configkeypath const& key, REGSAM access, openkey& opened) {
    location const where = locate(root, key);
    if (key.empty() && where.base == HKEY_CURRENT_USER && !where.path.empty()) {
        return RegCreateKeyExA(where.base, where.path.c_str(), 0, nullptr, 0, access, nullptr,
                               opened.out(), nullptr) == ERROR_SUCCESS;
    }
    return RegOpenKeyExA(where.base, where.path.c_str(), 0, access, opened.out()) == ERROR_SUCCESS;
}

} // namespace

bool configkeyexists(configroot root, configkeypath const& key) {
    openkey opened;
    return openkeyat(root, key, KEY_READ, opened);
}

bool createconfigkey(configroot root, configkeypath const& key) {
    location const where = locate(root, key);
    openkey opened;
    return RegCreateKeyExA(where.base, where.path.c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                           opened.out(), nullptr) == ERROR_SUCCESS;
}

std::optional<std::string> readconfigvalue(configroot root, configkeypath const& key,
                                           std::string const& name) {
    openkey opened;
    if (!openkeyat(root, key, KEY_QUERY_VALUE, opened)) {
        return std::nullopt;
    }
    // The value may grow between asking its size and reading it: ask again until it fits.
    std::string data;
    for (;;) {
        DWORD size = 0;
        if (RegQueryValueExA(opened.get(), name.c_str(), nullptr, nullptr, nullptr, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        data.resize(size);
        LONG const status = RegQueryValueExA(opened.get(), name.c_str(), nullptr, nullptr,
                                             reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_SUCCESS) {
            data.resize(size);
            return data;
        }
        if (status != ERROR_MORE_DATA) {
            return std::nullopt;
        }
    }
}

bool writeconfigvalue(configroot root, configkeypath const& key, std::string const& name,
                      std::uint32_t type, std::string const& data) {
    openkey opened;
    return openkeyat(root, key, KEY_SET_VALUE, opened) &&
           RegSetValueExA(opened.get(), name.c_str(), 0, type,
                          reinterpret_cast<BYTE const*>(data.data()),
                          DWORD(data.size())) == ERROR_SUCCESS;
}

} // namespace vek::platform
