// One tagged block of bytes: the unit in which everything persistent is stored.
#pragma once

#include <cstdint>

#include "vek/api.h"

namespace vekutil {

// The identifier of four ASCII characters, laid out so that they read in order in memory
// and on disk ("ENV1" is the bytes 0x45 0x4E 0x56 0x31).
constexpr std::uint32_t chunkid(char const (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
           std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

class VEK_API chunk {
  public:
    std::uint32_t id = 0;
    std::uint32_t size = 0;
    unsigned char* data = nullptr; // owned block of size bytes, or null

    chunk() = default;
    // Copies take their own copy of the block, so no block is ever released twice.
    chunk(chunk const& other);
    chunk& operator=(chunk const& other);
    ~chunk();

    // Releases any block and obtains an uninitialised one of size bytes; data stays null
    // when it cannot be obtained. A size of 0 yields a valid empty block.
    void allocate();
};

} // namespace vekutil
