// Reads the stored records of the catalogue caches field by field, never past a chunk's end.
#pragma once

#include <cstdint>

#include "vek/util/chunk.h"
#include "vek/util/littleendian.h"
#include "vek/util/text.h"

namespace vek {

// Each read takes one field and advances past it when all of its bytes lie inside the chunk;
// a field that does not fit leaves its destination unchanged, and every later read fails
// too, so a record is complete exactly when its last read succeeded.
class chunkfields {
  public:
    explicit chunkfields(vekutil::chunk const& c)
        : data(c.data), size(c.data == nullptr ? 0 : c.size) {}

    bool get(std::uint16_t& out) {
        if (!fits(2)) {
            return fail();
        }
        out = vekutil::le::get16(data + offset);
        offset += 2;
        return true;
    }

    bool get(std::uint32_t& out) {
        if (!fits(4)) {
            return fail();
        }
        out = vekutil::le::get32(data + offset);
        offset += 4;
        return true;
    }

    bool get(unsigned long& out) {
        std::uint32_t value = 0;
        if (!get(value)) {
            return false;
        }
        out = value;
        return true;
    }

    // The stored text form: a 32-bit length, then that many characters.
    bool get(vekutil::text& out) {
        if (!fits(4)) {
            return fail();
        }
        std::uint32_t const count = vekutil::le::get32(data + offset);
        if (!fits(4ul + count)) {
            return fail();
        }
        out.read(data + offset);
        offset += 4ul + count;
        return true;
    }

    bool complete() const { return !failed; }

  private:
    unsigned char* data;
    unsigned long size;
    unsigned long offset = 0;
    bool failed = false;

    bool fits(unsigned long n) const { return !failed && offset <= size && n <= size - offset; }
    bool fail() {
        failed = true;
        return false;
    }
};

} // namespace vek
