// Writes the stored fields of an element's payload one after another.
#pragma once

#include <cstdint>

#include "vek/scene/types.h"
#include "vek/util/littleendian.h"

namespace vek {

// Each write stores the field little-endian at the current position and advances past it;
// the caller provides the room.
class fieldwriter {
  public:
    explicit fieldwriter(unsigned char* p) : p(p) {}

    unsigned char* position() const { return p; }

    void put(std::uint16_t v) {
        vekutil::le::put16(p, v);
        p += 2;
    }

    void put(std::uint32_t v) {
        vekutil::le::put32(p, v);
        p += 4;
    }

    void put(float v) {
        vekutil::le::putfloat(p, v);
        p += 4;
    }

    // One byte, 1 or 0.
    void put(bool v) {
        *p = v ? 1 : 0;
        p += 1;
    }

    void put(color const& v) {
        put(v.red);
        put(v.green);
        put(v.blue);
        put(v.alpha);
    }

    void put(point3d const& v) {
        put(v.x);
        put(v.y);
        put(v.z);
    }

    void put(keypos const& v) {
        put(v.position);
        put(v.rotation);
        put(v.scale);
    }

  private:
    unsigned char* p;
};

} // namespace vek
