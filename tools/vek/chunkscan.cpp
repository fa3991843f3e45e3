// Whether a chunk file on disk is whole.
#include "tools/vek/chunkscan.h"

#include <fstream>

namespace vektool {

namespace {

// Walks the chunk records of a file without reading their contents: after the four magic bytes it
// reads each eight-byte header, takes the little-endian length from its second half and seeks past
// that many bytes. The file is whole when the walk lands exactly on its end.
std::uint32_t littleendian(unsigned char const* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

} // namespace

bool scanchunkfile(std::string const& native, std::uint32_t magic, char const* what,
                   std::string& problem) {
    std::ifstream in(native, std::ios::binary | std::ios::ate);
    if (!in) {
        problem = "cannot be opened";
        return false;
    }
    std::uint64_t const size = std::uint64_t(in.tellg());
    in.seekg(0);
    unsigned char bytes[8] = {};
    if (size < 4 || !in.read(reinterpret_cast<char*>(bytes), 4) || littleendian(bytes) != magic) {
        problem = std::string("is not ") + what + " file";
        return false;
    }
    std::uint64_t at = 4;
    for (unsigned long chunk = 1; at < size; ++chunk) {
        if (size - at < 8 || !in.read(reinterpret_cast<char*>(bytes), 8)) {
            problem = "the file ends inside chunk " + std::to_string(chunk);
            return false;
        }
        std::uint64_t const length = littleendian(bytes + 4);
        // The test above leaves at least 8 bytes, so this subtraction cannot wrap. A header at
        // offset 4 with length 10 needs a file of at least 22 bytes.
        if (size - at - 8 < length) {
            problem = "the file ends inside chunk " + std::to_string(chunk);
            return false;
        }
        at += 8 + length;
        in.seekg(std::streamoff(at));
    }
    return true;
}

} // namespace vektool
