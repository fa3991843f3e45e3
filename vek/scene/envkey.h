// One key of an envelope: a moment, the channel's values there and the shape arriving at it.
#pragma once

#include "vek/api.h"
#include "vek/scene/types.h"

namespace vek {

// Stored as 20 + 4 * valuecount bytes, little-endian: time, tension, continuity, bias
// (IEEE single each), type and value count (16 bits each), then the values.
class VEK_API envkey {
  public:
    static constexpr unsigned short maxvalues = 9;
    static constexpr unsigned long fixedsize = 20; // bytes of a stored record before its values

    envkey();
    explicit envkey(unsigned short n); // then createvalues(n)
    envkey(envkey const& other);
    envkey& operator=(envkey const& other);
    ~envkey();

    // Equal when value count, time, spline, type and every value are equal.
    bool operator==(envkey const& other) const;
    bool operator!=(envkey const& other) const;

    // Time, spline and type to 0 and no values.
    void clear();

    // Moment of the key as a fraction of the effect.
    void settime(float time);
    float gettime() const;
    // x tension, y continuity, z bias of the curve at this key.
    void setspline(point3d const& spline);
    void getspline(point3d& out) const;
    point3d const* getspline() const;
    // Shape of the segment that ends at this key: 0 spline, 1 linear, 2 step.
    void settype(unsigned short type);
    unsigned short gettype() const;

    // Releases the old values, then makes n values set to 0.0 for n from 1 to 9. For 0, and
    // for any n above 9, which is refused, the key is left with no values.
    void createvalues(unsigned short n);
    // Copies getvaluecount() floats from src.
    void setvalues(float const* src);
    // Ignored when i is not below the value count.
    void setvalue(unsigned short i, float value);
    // 0.0 when i is not below the value count.
    float getvalue(unsigned short i) const;
    // The values, or null when the key has none.
    float* getvalues();
    float const* getvalues() const;
    unsigned short getvaluecount() const;

    // Bytes of the stored record: 20 + 4 * value count.
    unsigned long size() const;
    // Stores the record at p and returns the position after it.
    unsigned char* write(unsigned char* p) const;
    // Bytes of the record stored at p, read from its count field; the first 20 bytes at p
    // must be readable.
    static unsigned long storedsize(unsigned char const* p);
    // Clears the key, loads the record at p and returns the position after it. A record with
    // more than 9 values is skipped over whole and leaves the key without values. The caller
    // guarantees that the whole record, 20 + 4 * its stored count bytes, is readable.
    unsigned char* read(unsigned char* p);

  private:
    struct record;
    record* m;
};

} // namespace vek
