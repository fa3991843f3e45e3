// On Windows the stores VEK_REGISTRY names are the keys below
// HKEY_CURRENT_USER\Software\VEK_REGISTRY named after its value, "\" written as "/".
#include "tests/testsupport/configstores.h"

#include <windows.h>

#include <string>
#include <vector>

namespace vektest {

namespace {

std::string storename(std::string text) {
    for (char& c : text) {
        c = c == '\\' ? '/' : c;
    }
    return text;
}

// Whether name is folder or a name below it, ignoring case as the registry does.
bool liesin(std::string const& name, std::string const& folder) {
    return name.size() >= folder.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.data(), int(folder.size()),
                          folder.data(), int(folder.size())) == CSTR_EQUAL &&
           (name.size() == folder.size() || name[folder.size()] == '/');
}

} // namespace

void removeconfigstores(std::filesystem::path const& folder) {
    HKEY stores = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VEK_REGISTRY", 0,
                      KEY_ENUMERATE_SUB_KEYS | KEY_READ | DELETE, &stores) != ERROR_SUCCESS) {
        return;
    }
    std::string const prefix = storename(folder.string());
    std::vector<std::string> doomed;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(stores, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        if (liesin(std::string(name, length), prefix)) {
            doomed.emplace_back(name, length);
        }
    }
    for (std::string const& store : doomed) {
        RegDeleteTreeA(stores, store.c_str());
        RegDeleteKeyA(stores, store.c_str());
    }
    RegCloseKey(stores);
}

} // namespace vektest
