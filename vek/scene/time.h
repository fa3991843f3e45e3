// The clock of a transition: ticks per second and per sample, length and position in ticks.
#pragma once

#include <cstdint>

#include "vek/api.h"
#include "vek/util/text.h"

namespace vek {

// A plain value: the four fields are read and written directly, copied and compared field by
// field. A new or cleared time has every field 0.
class VEK_API time {
  public:
    std::int32_t rate = 0;     // ticks per second
    std::int32_t scale = 0;    // ticks per sample
    std::int32_t length = 0;   // length of the whole sequence, in ticks
    std::int32_t position = 0; // current position in ticks; -1 from callers means "not set yet"

    time() = default;

    void clear();
    bool operator==(time const& other) const;
    bool operator!=(time const& other) const;

    // The stored record: rate, scale, length, position, each 32-bit signed little-endian.
    static unsigned long size(); // 16
    // Both take a buffer of at least 16 bytes and return it advanced by 16.
    unsigned char* read(unsigned char* p);
    unsigned char* write(unsigned char* p);

    float timebase() const;       // samples per second; 0.0 when scale is 0
    long totalsamples() const;    // length / scale, truncated; 0 when scale is 0
    long currentsample() const;   // position / scale, truncated; 0 when scale is 0
    float currentpercent() const; // position / length as a fraction; 0.0 when length is 0

    // Formats value, a position in ticks of this time, into code. Styles: 1, 2, 4 timecode at
    // 24, 25, 30 frames per second; 3 drop-frame timecode at 29.97; 5 sample count; 6 16 mm
    // film feet + frames (40 a foot); 7 35 mm (16 a foot); any other style gives the empty
    // text. precision adds a sub-frame part. False, with code unchanged, when rate or scale
    // is 0. A negative value prints negative timecode components; the sample-count and film
    // styles print its 32-bit two's-complement value.
    bool converttocode(long value, vekutil::text& code, unsigned short style,
                       unsigned long precision) const;
    // Parsing is not offered: the result is always 0.
    long converttotime(vekutil::text const& code, unsigned short style,
                       unsigned long precision) const;
};

} // namespace vek
