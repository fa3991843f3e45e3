// The order of folder search entries, shared by every platform's search.
#include "vek/platform/searchorder.h"

#include <algorithm>

namespace vek::platform {

namespace {

// Orders folder entries by rank, then by name with ASCII capitals folded to lower case, then by
// raw bytes, which gives std::sort the strict ordering it needs.
unsigned char lower(char c) {
    return (unsigned char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

int rank(std::string const& name) {
    if (name == ".") {
        return 0;
    }
    return name == ".." ? 1 : 2;
}

} // namespace

bool listedbefore(direntry const& a, direntry const& b) {
    if (rank(a.name) != rank(b.name)) {
        return rank(a.name) < rank(b.name);
    }
    bool const folded =
        std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                     [](char x, char y) { return lower(x) < lower(y); });
    bool const foldedafter =
        std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(),
                                     [](char x, char y) { return lower(x) < lower(y); });
    if (folded || foldedafter) {
        return folded;
    }
    // Reached only when the folded names are equal, as with "Readme" and "README": the raw bytes
    // decide, and 'E' (0x45) puts "README" before 'e' (0x65).
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
        [](char x, char y) { return (unsigned char)x < (unsigned char)y; });
}

} // namespace vek::platform
