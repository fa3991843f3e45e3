// Fuzz target: the resource-script parser (string tables, dialog templates, the preprocessor).
#include "vek/resources/resourcescript.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vek::platform::resourcescript script(
        std::string_view(reinterpret_cast<char const*>(data), size));
    for (unsigned long id = 0; id < 4; ++id) {
        script.findstring(id);
        script.finddialog(id);
    }
    return 0;
}
