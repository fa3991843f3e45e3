// The attributes, size and times of one file or folder, as filesys::getinfo reads them.
#pragma once

#include <cstdint>

namespace vekutil {

struct fileinfo {
    std::uint8_t exists = 0;    // 1 when the attributes could be read
    std::uint8_t writable = 0;  // 1 when the entry is not read-only
    std::uint8_t isfile = 0;    // 1 when the entry is not a folder
    std::uint8_t isfolder = 0;  // 1 when the entry is a folder
    std::uint32_t filesize = 0; // the low 32 bits of the size in bytes
    // Year, month, day, hour, minute, second, in Coordinated Universal Time.
    std::int16_t created[6] = {};
    std::int16_t modified[6] = {};
};

} // namespace vekutil
