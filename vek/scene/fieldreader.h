// Reads the stored fields of an element's payload one after another, never past its end.
#pragma once

#include <cstdint>

#include "vek/scene/types.h"
#include "vek/util/littleendian.h"

namespace vek {

// Each read advances by the field's stored size. A field, or a whole record (colour, point,
// key position), is taken only when all of its bytes lie inside the payload; otherwise the
// destination keeps its value.
class fieldreader {
  public:
    // size bytes at data; data may be null when size is 0.
    fieldreader(unsigned char const* data, unsigned long size) : data(data), size(size) {}

    void get(std::uint16_t& out) {
        if (fits(2)) {
            out = vekutil::le::get16(data + offset);
        }
        offset += 2;
    }

    void get(std::uint32_t& out) {
        if (fits(4)) {
            out = vekutil::le::get32(data + offset);
        }
        offset += 4;
    }

    void get(float& out) {
        if (fits(4)) {
            out = vekutil::le::getfloat(data + offset);
        }
        offset += 4;
    }

    // One byte: 0 is false, any other value true.
    void get(bool& out) {
        if (fits(1)) {
            out = data[offset] != 0;
        }
        offset += 1;
    }

    void get(color& out) {
        if (fits(16)) {
            get(out.red);
            get(out.green);
            get(out.blue);
            get(out.alpha);
        } else {
            offset += 16;
        }
    }

    void get(point3d& out) {
        if (fits(12)) {
            get(out.x);
            get(out.y);
            get(out.z);
        } else {
            offset += 12;
        }
    }

    void get(keypos& out) {
        if (fits(36)) {
            get(out.position);
            get(out.rotation);
            get(out.scale);
        } else {
            offset += 36;
        }
    }

  private:
    unsigned char const* data;
    unsigned long size;
    unsigned long offset = 0;

    bool fits(unsigned long n) const { return offset <= size && n <= size - offset; }
};

} // namespace vek
