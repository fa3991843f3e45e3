// Fuzz target: the configuration store's file parser. What parses is formatted, and the
// formatted text must parse to the same store again.
#include "vek/platform/posix/registryfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    vek::platform::registryfile store("HKEY_CURRENT_USER");
    if (!store.parse(bytes)) {
        return 0;
    }
    std::string const formatted = store.format();
    vek::platform::registryfile again("HKEY_CURRENT_USER");
    if (!again.parse(formatted) || again.format() != formatted) {
        std::abort();
    }
    return 0;
}
