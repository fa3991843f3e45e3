// The record that both catalogue caches begin with: "OTIM", six 16-bit values.
#pragma once

#include <cstdint>

#include "vek/render/chunkfields.h"
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/littleendian.h"

namespace vek {

constexpr std::uint32_t cachestampid = vekutil::chunkid("OTIM");

// Writes the record; nothing when its chunk cannot be made.
inline void writecachestamp(vekutil::file& f, std::uint16_t const (&stamp)[6]) {
    vekutil::chunk c;
    c.id = cachestampid;
    c.size = sizeof stamp;
    c.allocate();
    if (c.data == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < 6; ++i) {
        vekutil::le::put16(c.data + 2 * i, stamp[i]);
    }
    f.writechunk(c);
}

// Takes the values that lie wholly inside the record, in order; the others stay as they are.
inline void readcachestamp(vekutil::chunk const& c, std::uint16_t (&stamp)[6]) {
    chunkfields fields(c);
    for (std::uint16_t& value : stamp) {
        fields.get(value);
    }
}

} // namespace vek
