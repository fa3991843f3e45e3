// Key paths of the configuration store, on every system.
#include "vek/platform/configkeys.h"

namespace vek::platform {

// Cuts the path at each backslash and copies the non-empty names in order, so "\a\\b" yields {"a",
// "b"}; one control character rejects the whole path.
std::optional<configkeypath> splitconfigkeypath(std::string_view path) {
    configkeypath key;
    while (!path.empty()) {
        std::size_t const slash = path.find('\\');
        std::string_view const name = path.substr(0, slash);
        for (char const c : name) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                return std::nullopt;
            }
        }
        if (!name.empty()) {
            key.emplace_back(name);
        }
        // The last name has no slash after it, and npos + 1 would wrap to 0 and loop forever.
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return key;
}

} // namespace vek::platform
