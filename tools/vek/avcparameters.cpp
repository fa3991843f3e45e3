// Reading AVC decoder configuration records and length-led NAL units.
#include "tools/vek/avcparameters.h"

namespace vektool {

namespace {

void appendunit(std::vector<std::uint8_t>& out, std::uint8_t const* unit, std::size_t size) {
    // The length goes out highest byte first: 300 is written as 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(std::uint8_t(size >> shift));
    }
    out.insert(out.end(), unit, unit + size);
}

// Appends `count` units each led by a two-byte length from record[at]; false past the end.
bool appendsets(std::uint8_t const* record, std::size_t size, std::size_t& at, unsigned count,
                std::vector<std::uint8_t>& out) {
    for (unsigned i = 0; i < count; ++i) {
        // On a false return the units read so far stay in out, so the caller has to drop it. On
        // success at stands just past the last unit, where the next count or set begins.
        if (at + 2 > size) {
            return false;
        }
        std::size_t const length = std::size_t(record[at]) << 8 | record[at + 1];
        at += 2;
        if (at + length > size) {
            return false;
        }
        appendunit(out, record + at, length);
        at += length;
    }
    return true;
}

} // namespace

bool avcfourbytelengths(std::uint8_t const* record, std::size_t size) {
    // The low two bits of byte 4 hold the length size less one, so 3 means four bytes.
    return size > 5 && record[0] == 1 && (record[4] & 3) == 3;
}

std::vector<std::uint8_t> avcparametersets(std::uint8_t const* record, std::size_t size) {
    std::vector<std::uint8_t> out;
    std::size_t at = 6;
    // The low five bits of byte 5 count the sequence sets. If they reach the very end, the picture
    // set count is missing and the record is refused.
    if (size < 7 || record[0] != 1 || !appendsets(record, size, at, record[5] & 0x1f, out) ||
        at >= size) {
        return {};
    }
    unsigned const pictures = record[at++];
    if (!appendsets(record, size, at, pictures, out)) {
        return {};
    }
    return out;
}

bool avcidrpicture(std::uint8_t const* data, std::size_t size) {
    std::size_t at = 0;
    // Five bytes cover the length and the unit's first byte, whose low five bits give its type; 5
    // is an IDR slice.
    while (at + 5 <= size) {
        std::size_t const length = std::size_t(data[at]) << 24 | std::size_t(data[at + 1]) << 16 |
                                   std::size_t(data[at + 2]) << 8 | data[at + 3];
        if ((data[at + 4] & 0x1f) == 5) {
            return true;
        }
        at += 4 + length;
    }
    return false;
}

} // namespace vektool
