// The name of the frei0r module that stands for an installed effect.
#include "plugins/frei0r/modulename.h"

namespace vekfrei0r {

std::string modulename(std::string const& item) {
    std::string name = "vek_";
    for (char const c : item) {
        bool const letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        bool const capital = c >= 'A' && c <= 'Z';
        name += letter ? c : capital ? char(c - 'A' + 'a') : '_';
    }
    return name;
}

} // namespace vekfrei0r
