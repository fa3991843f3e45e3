// One key of an envelope.
#include "vek/scene/envkey.h"

#include <algorithm>
#include <array>

#include "vek/util/littleendian.h"

namespace vek {

// Keeps one key's data in a record that the envkey owns alone and copies whole, so keys never
// share values. The values sit in a fixed array, and valuecount says how many of them are in use.
// The stored form is a fixed part followed by that many floats. Since read and write check no
// bounds, a caller needs size before writing and storedsize before reading.
struct envkey::record {
    float time = 0.0f;
    point3d spline;
    unsigned short type = 0;
    unsigned short valuecount = 0;
    std::array<float, maxvalues> values{};
};

envkey::envkey() : m(new record) {}

envkey::envkey(unsigned short n) : m(new record) {
    createvalues(n);
}

envkey::envkey(envkey const& other) : m(new record(*other.m)) {}

envkey& envkey::operator=(envkey const& other) {
    if (this != &other) {
        *m = *other.m;
    }
    return *this;
}

envkey::~envkey() {
    delete m;
}

bool envkey::operator==(envkey const& other) const {
    record const& a = *m;
    record const& b = *other.m;
    // Only values in use are compared. Floats compare by ==, so a key holding a NaN is not equal
    // even to itself.
    return a.valuecount == b.valuecount && a.time == b.time && a.spline == b.spline &&
           a.type == b.type &&
           std::equal(a.values.begin(), a.values.begin() + a.valuecount, b.values.begin());
}

bool envkey::operator!=(envkey const& other) const {
    return !(*this == other);
}

void envkey::clear() {
    *m = record{};
}

void envkey::settime(float time) {
    m->time = time;
}
float envkey::gettime() const {
    return m->time;
}
void envkey::setspline(point3d const& spline) {
    m->spline = spline;
}
void envkey::getspline(point3d& out) const {
    out = m->spline;
}
point3d const* envkey::getspline() const {
    return &m->spline;
}
void envkey::settype(unsigned short type) {
    m->type = type;
}
unsigned short envkey::gettype() const {
    return m->type;
}

// A count above maxvalues gives no values at all; it is not cut down to the limit. Existing values
// are zeroed either way.
void envkey::createvalues(unsigned short n) {
    m->values.fill(0.0f);
    m->valuecount = n <= maxvalues ? n : 0;
}

// src must hold at least valuecount floats.
void envkey::setvalues(float const* src) {
    if (src != nullptr) {
        std::copy(src, src + m->valuecount, m->values.begin());
    }
}

void envkey::setvalue(unsigned short i, float value) {
    if (i < m->valuecount) {
        m->values[i] = value;
    }
}

float envkey::getvalue(unsigned short i) const {
    return i < m->valuecount ? m->values[i] : 0.0f;
}

float* envkey::getvalues() {
    return m->valuecount != 0 ? m->values.data() : nullptr;
}

float const* envkey::getvalues() const {
    return m->valuecount != 0 ? m->values.data() : nullptr;
}

unsigned short envkey::getvaluecount() const {
    return m->valuecount;
}

// Three values give 20 + 12 = 32 bytes.
unsigned long envkey::size() const {
    return fixedsize + 4ul * m->valuecount;
}

unsigned char* envkey::write(unsigned char* p) const {
    vekutil::le::putfloat(p, m->time);
    vekutil::le::putfloat(p + 4, m->spline.x);
    vekutil::le::putfloat(p + 8, m->spline.y);
    vekutil::le::putfloat(p + 12, m->spline.z);
    vekutil::le::put16(p + 16, m->type);
    vekutil::le::put16(p + 18, m->valuecount);
    p += fixedsize;
    for (unsigned short i = 0; i < m->valuecount; ++i, p += 4) {
        vekutil::le::putfloat(p, m->values[i]);
    }
    return p;
}

// Needs the fixed part readable at p, and uses the stored count before any limit.
unsigned long envkey::storedsize(unsigned char const* p) {
    return fixedsize + 4ul * vekutil::le::get16(p + 18);
}

unsigned char* envkey::read(unsigned char* p) {
    clear();
    m->time = vekutil::le::getfloat(p);
    m->spline.x = vekutil::le::getfloat(p + 4);
    m->spline.y = vekutil::le::getfloat(p + 8);
    m->spline.z = vekutil::le::getfloat(p + 12);
    m->type = vekutil::le::get16(p + 16);
    unsigned short const stored = vekutil::le::get16(p + 18);
    p += fixedsize;
    createvalues(stored);
    for (unsigned short i = 0; i < m->valuecount; ++i) {
        m->values[i] = vekutil::le::getfloat(p + 4ul * i);
    }
    // Advances by the stored count, not the kept one: ten stored values leave the key empty but
    // still move p by 40, to the next key.
    return p + 4ul * stored;
}

} // namespace vek
