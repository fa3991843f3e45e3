// The clock of a transition: derived values, the stored record and display codes.
#include "vek/scene/time.h"

#include <cstdint>
#include <limits>

#include "vek/util/littleendian.h"

namespace vek {

namespace {

using vekutil::text;

// Truncation toward zero to 32 bits as the processor performs it: a result outside the range
// (or not a number) becomes the most negative value instead of being undefined.
std::int32_t truncate32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return std::int32_t(x);
}

// value ticks in units of 1/d of a sample: each operand passes through a single float.
std::int32_t subunits(long value, std::int32_t scale, std::int64_t d) {
    return truncate32(double(float(value)) / double(float(scale)) * double(float(d)));
}

// Quotient and remainder truncated toward zero, without the overflow of the most negative
// value divided by -1.
std::int64_t quotient(std::int64_t a, std::int64_t b) {
    return b == -1 ? std::int64_t(0 - std::uint64_t(a)) : a / b;
}

std::int64_t remainder(std::int64_t a, std::int64_t b) {
    return b == -1 ? 0 : a % b;
}

void addpadded(text& out, std::int64_t value, unsigned long width) {
    out.add(long(value), width, true);
}

// The unsigned styles print the 32-bit two's-complement form of their numbers.
void addunsigned(text& out, std::int64_t value) {
    out.add((unsigned long)(std::uint32_t(value)), 0, false);
}

// The precision is taken at the 32-bit width of the clock's fields, which keeps every
// product below within 64 bits.
std::int64_t precision32(unsigned long precision) {
    return std::uint32_t(precision);
}

void timecode(time const& t, long value, text& code, std::int64_t fps, unsigned long precision) {
    std::int64_t const p = precision32(precision);
    std::int64_t const d = p == 0 ? 1 : p * 10;
    std::int64_t const u = p == 0 ? fps : fps * p * 10;
    std::int64_t m = subunits(value, t.scale, d);
    std::int64_t const hours = m / (u * 3600);
    m -= hours * u * 3600;
    std::int64_t const minutes = m / (u * 60);
    m -= minutes * u * 60;
    std::int64_t const seconds = m / u;
    m -= seconds * u;
    std::int64_t const frames = m / d;
    std::int64_t const sub = m - frames * d;

    char const* separator = t.rate == 2997 ? ";" : ":";
    text out;
    addpadded(out, hours, 2);
    out.add(separator);
    addpadded(out, minutes, 2);
    out.add(separator);
    addpadded(out, seconds, 2);
    out.add(separator);
    addpadded(out, frames, 2);
    if (p != 0) {
        out.add("(.");
        addpadded(out, sub, (unsigned long)(p));
        out.add(")");
    }
    code = out;
}

// 29.97 frames a second counted as 30 with two frame numbers dropped per minute, except every
// tenth minute; the dropped count comes from the real frame count.
bool dropframecode(time const& t, long value, text& code, unsigned long precision) {
    time hundredths;
    hundredths.rate = 2997;
    hundredths.scale = 100;
    hundredths.position = truncate32(double(float(value)) / double(float(t.scale)) * 100.0);
    long const n = hundredths.currentsample();
    long const dropped = 2 * (n / 1800 - n / 18000);
    long const adjusted =
        truncate32((double(float(hundredths.position)) / 100.0 + double(float(dropped))) * 100.0);
    return hundredths.converttocode(adjusted, code, 4, precision);
}

void samplecode(time const& t, long value, text& code, unsigned long precision) {
    text out;
    addunsigned(out, quotient(value, t.scale));
    if (precision != 0) {
        out.add(" (.");
        addunsigned(out, remainder(value, t.scale));
        out.add(")");
    }
    code = out;
}

void filmcode(time const& t, long value, text& code, std::int64_t framesperfoot,
              unsigned long precision) {
    std::int64_t const p = precision32(precision);
    std::int64_t const d = 10 * (p + 1);
    std::int64_t const l = d * framesperfoot;
    std::int64_t const m = subunits(value, t.scale, d);
    std::int64_t const feet = m / l;
    std::int64_t const r = m - feet * l;
    std::int64_t const frames = r / d;
    std::int64_t const sub = r - frames * d;

    text out;
    addunsigned(out, feet);
    out.add(" + ");
    addunsigned(out, frames);
    if (p != 0) {
        out.add(" (.");
        addunsigned(out, sub);
        out.add(")");
    }
    code = out;
}

} // namespace

void time::clear() {
    *this = time();
}

bool time::operator==(time const& other) const {
    return rate == other.rate && scale == other.scale && length == other.length &&
           position == other.position;
}

bool time::operator!=(time const& other) const {
    return !(*this == other);
}

unsigned long time::size() {
    return 16;
}

unsigned char* time::read(unsigned char* p) {
    rate = std::int32_t(vekutil::le::get32(p));
    scale = std::int32_t(vekutil::le::get32(p + 4));
    length = std::int32_t(vekutil::le::get32(p + 8));
    position = std::int32_t(vekutil::le::get32(p + 12));
    return p + 16;
}

unsigned char* time::write(unsigned char* p) {
    vekutil::le::put32(p, std::uint32_t(rate));
    vekutil::le::put32(p + 4, std::uint32_t(scale));
    vekutil::le::put32(p + 8, std::uint32_t(length));
    vekutil::le::put32(p + 12, std::uint32_t(position));
    return p + 16;
}

float time::timebase() const {
    return scale == 0 ? 0.0f : float(rate) / float(scale);
}

long time::totalsamples() const {
    return scale == 0 ? 0 : long(quotient(length, scale));
}

long time::currentsample() const {
    return scale == 0 ? 0 : long(quotient(position, scale));
}

float time::currentpercent() const {
    return length == 0 ? 0.0f : float(position) / float(length);
}

bool time::converttocode(long value, vekutil::text& code, unsigned short style,
                         unsigned long precision) const {
    if (rate == 0 || scale == 0) {
        return false;
    }
    switch (style) {
    case 1:
        timecode(*this, value, code, 24, precision);
        return true;
    case 2:
        timecode(*this, value, code, 25, precision);
        return true;
    case 3:
        return dropframecode(*this, value, code, precision);
    case 4:
        timecode(*this, value, code, 30, precision);
        return true;
    case 5:
        samplecode(*this, value, code, precision);
        return true;
    case 6:
        filmcode(*this, value, code, 40, precision);
        return true;
    case 7:
        filmcode(*this, value, code, 16, precision);
        return true;
    default:
        code = vekutil::text();
        return true;
    }
}

long time::converttotime(vekutil::text const&, unsigned short, unsigned long) const {
    return 0;
}

} // namespace vek
