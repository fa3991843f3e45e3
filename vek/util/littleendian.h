// Little-endian, unaligned reads and writes of stored fields, byte by byte.
#pragma once

#include <bit>
#include <cstdint>

namespace vekutil::le {

inline void put16(unsigned char* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

inline void put32(unsigned char* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

inline void putfloat(unsigned char* p, float v) {
    // Stores the bit pattern unchanged, so 1.0f becomes the bytes 00 00 80 3f.
    put32(p, std::bit_cast<std::uint32_t>(v));
}

inline std::uint16_t get16(unsigned char const* p) {
    // Bytes promote to int before shifting, so no bits are lost: 34 12 reads as 0x1234.
    return std::uint16_t(p[0] | p[1] << 8);
}

inline std::uint32_t get32(unsigned char const* p) {
    // Widened first, because a byte of 0x80 or more shifted by 24 would not fit int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline float getfloat(unsigned char const* p) {
    return std::bit_cast<float>(get32(p));
}

} // namespace vekutil::le
