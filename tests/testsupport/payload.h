// Builds element chunks byte by byte, for tests of stored layouts and of old or damaged forms.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vek/scene/types.h"
#include "vek/util/chunk.h"
#include "vek/util/littleendian.h"

namespace vektest {

// Little-endian fields appended in order; chunk() makes a chunk of exactly these bytes, so
// that a read past its end is caught by the sanitizers.
class payload {
  public:
    // The stored element header: name, start, end, modify, parent and the text name.
    payload& head(unsigned short name, float start, float end, unsigned short modify,
                  unsigned short parent, std::string const& textname) {
        u16(name).f32(start).f32(end).u16(modify).u16(parent);
        u32(std::uint32_t(textname.size()));
        bytes.insert(bytes.end(), textname.begin(), textname.end());
        return *this;
    }
    payload& u8(unsigned char v) {
        bytes.push_back(v);
        return *this;
    }
    payload& u16(std::uint16_t v) {
        unsigned char b[2];
        vekutil::le::put16(b, v);
        bytes.insert(bytes.end(), b, b + 2);
        return *this;
    }
    payload& u32(std::uint32_t v) {
        unsigned char b[4];
        vekutil::le::put32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    payload& f32(float v) {
        unsigned char b[4];
        vekutil::le::putfloat(b, v);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    payload& rgba(vek::color const& c) { return f32(c.red).f32(c.green).f32(c.blue).f32(c.alpha); }
    payload& xyz(vek::point3d const& p) { return f32(p.x).f32(p.y).f32(p.z); }
    payload& placement(vek::keypos const& k) {
        return xyz(k.position).xyz(k.rotation).xyz(k.scale);
    }
    payload& zeros(unsigned long n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }

    unsigned long size() const { return bytes.size(); }
    std::vector<unsigned char> const& content() const { return bytes; }

    vekutil::chunk chunk(std::uint32_t id) const { return chunk(id, bytes.size()); }

    // The first n bytes only.
    vekutil::chunk chunk(std::uint32_t id, unsigned long n) const {
        vekutil::chunk c;
        c.id = id;
        c.size = std::uint32_t(n);
        c.allocate();
        if (n > 0) {
            std::memcpy(c.data, bytes.data(), n);
        }
        return c;
    }

  private:
    std::vector<unsigned char> bytes;
};

// A copy of the first n bytes of c, in a block of exactly n bytes.
inline vekutil::chunk cut(vekutil::chunk const& c, std::uint32_t n) {
    vekutil::chunk out;
    out.id = c.id;
    out.size = n;
    out.allocate();
    if (n > 0) {
        std::memcpy(out.data, c.data, n);
    }
    return out;
}

// The bytes of c from offset to its end.
inline std::vector<unsigned char> bytesfrom(vekutil::chunk const& c, unsigned long offset) {
    if (c.data == nullptr || offset > c.size) {
        return {};
    }
    return std::vector<unsigned char>(c.data + offset, c.data + c.size);
}

} // namespace vektest
