// Conversions between the floats of element channels and the integer and flag fields they set.
#pragma once

#include <cmath>
#include <cstdint>

namespace vek::channelvalue {

// Truncates toward zero and keeps the low 16 bits; a value outside the 32-bit integer range,
// or not a number, gives 0.
inline std::uint16_t toushort(float value) {
    float const whole = std::trunc(value);
    if (!(whole > -2147483648.0f && whole < 2147483648.0f)) {
        return 0;
    }
    return std::uint16_t(std::int32_t(whole));
}

// Truncates toward zero and keeps the low 32 bits (so -1.0 gives 4294967295); a value outside
// the 64-bit integer range, or not a number, gives 0.
inline std::uint32_t toulong(float value) {
    float const whole = std::trunc(value);
    if (!(whole > -9223372036854775808.0f && whole < 9223372036854775808.0f)) {
        return 0;
    }
    return std::uint32_t(std::int64_t(whole));
}

// Any value but 0.0 (or -0.0) is true; not a number is true.
inline bool toflag(float value) {
    return value != 0.0f;
}

inline float fromflag(bool flag) {
    return flag ? 1.0f : 0.0f;
}

} // namespace vek::channelvalue
