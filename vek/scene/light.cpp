// The light element: one light source of an effect.
#include "vek/scene/light.h"
#include "vek/scene/types.h"

#include <algorithm>
#include <cstdint>

#include "vek/scene/channelvalue.h"
#include "vek/scene/fieldreader.h"
#include "vek/scene/fieldwriter.h"

namespace vek {

namespace {

// write stores only this identifier, while read accepts both and uses the identifier to pick the
// field layout.
constexpr std::uint32_t lightid = vekutil::chunkid("LIT2");
constexpr std::uint32_t oldlightid = vekutil::chunkid("LIT1");
// The 92 bytes of fields and 19 bytes that carry nothing.
constexpr unsigned long payloadsize = 124;

// Reads three floats and leaves alpha alone, which is how channels 2 and 3 keep it.
void setrgb(color& c, float const* values) {
    c.red = values[0];
    c.green = values[1];
    c.blue = values[2];
}

void getrgb(color const& c, float* values) {
    values[0] = c.red;
    values[1] = c.green;
    values[2] = c.blue;
}

} // namespace

struct light::record {
    std::uint16_t lighttype = 0;
    std::uint16_t attenuation = 0;
    // The type is qualified because the member has the same name and hides it inside the record;
    // the same goes for keypos below.
    vek::color color{1.0f, 1.0f, 1.0f, 1.0f};
    vek::color specular{1.0f, 1.0f, 1.0f, 1.0f};
    // The middle triple is the rotation, which doubles as the spot direction, so a new light
    // points along negative z.
    vek::keypos keypos{{0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
    float spotcut = 15.0f;
    float spotexp = 64.0f;
    float constant_coeff = 100.0f;
    float linear_coeff = 0.0f;
    float quadratic_coeff = 0.0f;

    // Compares member by member, floats by value, so a light with a NaN in spotcut, for example,
    // is unequal even to its own copy.
    bool operator==(record const&) const = default;
};

light::light() : lit(new record) {
    setelementtype(lighttype);
}

light::light(unsigned short name, float start, float end, unsigned short modify,
             unsigned short parent)
    : element(name, start, end, modify, parent), lit(new record) {
    setelementtype(lighttype);
}

// The record is copied into a new allocation, so the two lights share no fields and each
// destructor deletes its own.
light::light(light const& other) : element(other), lit(new record(*other.lit)) {
    setelementtype(lighttype);
}

// The fields are copied into the existing record instead of replacing it, so pointers handed out
// earlier by getcolor() or getkeypos() stay valid and show the new values.
light& light::operator=(light const& other) {
    if (this != &other) {
        element::operator=(other);
        *lit = *other.lit;
    }
    return *this;
}

light::~light() {
    delete lit;
}

// The caller owns the returned light and has to delete it.
element* light::clone() {
    return new light(*this);
}

bool light::operator==(light const& other) const {
    return element::operator==(other) && *lit == *other.lit;
}

bool light::operator!=(light const& other) const {
    return !(*this == other);
}

// The caller must supply as many floats as the channel takes: three for 2, 3 and 4, nine for 7 and
// one for each other known channel. The array's length is not checked.
void light::set(unsigned short channel, unsigned long /*index*/, float* values) {
    if (values == nullptr) {
        return;
    }
    record& r = *lit;
    switch (channel) {
    case 0:
        r.lighttype = channelvalue::toushort(values[0]);
        break;
    case 1:
        r.attenuation = channelvalue::toushort(values[0]);
        break;
    case 2:
        setrgb(r.color, values);
        break;
    case 3:
        setrgb(r.specular, values);
        break;
    case 4:
        r.keypos.rotation = {values[0], values[1], values[2]};
        break;
    case 5:
        r.spotcut = values[0];
        break;
    case 6:
        r.spotexp = values[0];
        break;
    case 7:
        // Values 4 to 6 land in the rotation, so this channel also overwrites a direction set
        // through channel 4.
        r.keypos = {{values[0], values[1], values[2]},
                    {values[3], values[4], values[5]},
                    {values[6], values[7], values[8]}};
        break;
    case 8:
        r.constant_coeff = values[0];
        break;
    case 9:
        r.linear_coeff = values[0];
        break;
    case 10:
        r.quadratic_coeff = values[0];
        break;
    default:
        break;
    }
}

void light::set(unsigned short channel, float* values) {
    set(channel, 0, values);
}

void light::get(unsigned short channel, unsigned long /*index*/, float* values) {
    if (values == nullptr) {
        return;
    }
    record const& r = *lit;
    switch (channel) {
    case 0:
        values[0] = float(r.lighttype);
        break;
    case 1:
        values[0] = float(r.attenuation);
        break;
    case 2:
        getrgb(r.color, values);
        break;
    case 3:
        getrgb(r.specular, values);
        break;
    case 4:
        values[0] = r.keypos.rotation.x;
        values[1] = r.keypos.rotation.y;
        values[2] = r.keypos.rotation.z;
        break;
    case 5:
        values[0] = r.spotcut;
        break;
    case 6:
        values[0] = r.spotexp;
        break;
    case 7: {
        keypos const& k = r.keypos;
        float const all[9] = {k.position.x, k.position.y, k.position.z, k.rotation.x, k.rotation.y,
                              k.rotation.z, k.scale.x,    k.scale.y,    k.scale.z};
        std::copy_n(all, 9, values);
        break;
    }
    case 8:
        values[0] = r.constant_coeff;
        break;
    case 9:
        values[0] = r.linear_coeff;
        break;
    case 10:
        values[0] = r.quadratic_coeff;
        break;
    default:
        break;
    }
}

void light::get(unsigned short channel, float* values) {
    get(channel, 0, values);
}

void light::write(vekutil::chunk& c) {
    c.id = lightid;
    // The constant covers all but the text's own size(). With the name "abc", size() is 8 and the
    // chunk takes 8 + 124 = 132 bytes: 18 of head, 3 of text, 92 of fields and 19 zeros.
    c.size = std::uint32_t(gethead().textname.size() + payloadsize);
    c.allocate();
    if (c.data == nullptr) {
        return;
    }
    record const& r = *lit;
    // writehead returns the position just after the head, where the fields begin. Their order from
    // here on must match readcurrent.
    fieldwriter out(writehead(c.data));
    out.put(r.lighttype);
    out.put(r.attenuation);
    out.put(r.color);
    out.put(r.keypos);
    out.put(r.spotcut);
    out.put(r.spotexp);
    out.put(r.constant_coeff);
    out.put(r.linear_coeff);
    out.put(r.quadratic_coeff);
    // Specular goes last, so a payload that ends before it still yields all the other fields at
    // their usual offsets.
    out.put(r.specular);
    // Filling up to the chunk's end leaves no byte of the block unset. With "abc" the fields end
    // at 21 + 92 = 113 and bytes 113 to 131 become zero.
    std::fill(out.position(), c.data + c.size, 0);
}

void light::read(vekutil::chunk& c) {
    if (c.id != lightid && c.id != oldlightid) {
        return;
    }
    // A chunk without data counts as empty whatever its size says, so no field is read through the
    // null pointer.
    unsigned long const size = c.data != nullptr ? c.size : 0;
    // The offset must not exceed size: the subtraction below is unsigned and would wrap to a huge
    // length, defeating the bounds checks of fieldreader.
    unsigned long const offset = readhead(c.data, size);
    if (c.id == lightid) {
        readcurrent(c.data + offset, size - offset);
    } else {
        readold(c.data + offset, size - offset);
    }
}

// The field offsets are 0, 2, 4, 20, 56, 60, 64, 68, 72 and 76. The reader advances past a field
// even when it does not fit, so after the first one cut off no later field is taken from a wrong
// place.
void light::readcurrent(unsigned char const* data, unsigned long size) {
    record& r = *lit;
    fieldreader in(data, size);
    in.get(r.lighttype);
    in.get(r.attenuation);
    in.get(r.color);
    in.get(r.keypos);
    in.get(r.spotcut);
    in.get(r.spotexp);
    in.get(r.constant_coeff);
    in.get(r.linear_coeff);
    in.get(r.quadratic_coeff);
    in.get(r.specular);
}

void light::readold(unsigned char const* data, unsigned long size) {
    record& r = *lit;
    fieldreader in(data, size);
    in.get(r.lighttype);
    in.get(r.attenuation);
    in.get(r.color);
    in.get(r.keypos);
    // Must follow the key position, since it overwrites the rotation just read. The direction
    // occupies bytes 56 to 67; if it is cut off, the rotation from the key position remains.
    in.get(r.keypos.rotation);
    in.get(r.spotcut);
    in.get(r.spotexp);
}

void light::setlighttype(unsigned short lighttype) {
    lit->lighttype = lighttype;
}
unsigned short light::getlighttype() const {
    return lit->lighttype;
}
void light::setattenuation(unsigned short attenuation) {
    lit->attenuation = attenuation;
}
unsigned short light::getattenuation() const {
    return lit->attenuation;
}
void light::setcolor(color const& c) {
    lit->color = c;
}
void light::getcolor(color& out) const {
    out = lit->color;
}
// Writing through this pointer also reaches alpha, which channel 2 cannot change.
color* light::getcolor() {
    return &lit->color;
}
void light::setspecular(color const& c) {
    lit->specular = c;
}
void light::getspecular(color& out) const {
    out = lit->specular;
}
color* light::getspecular() {
    return &lit->specular;
}
// Replaces the spot direction too, because the direction is stored as the rotation.
void light::setkeypos(keypos const& placement) {
    lit->keypos = placement;
}
void light::getkeypos(keypos& out) const {
    out = lit->keypos;
}
keypos* light::getkeypos() {
    return &lit->keypos;
}
void light::setspotdir(point3d const& direction) {
    lit->keypos.rotation = direction;
}
void light::getspotdir(point3d& out) const {
    out = lit->keypos.rotation;
}
point3d* light::getspotdir() {
    return &lit->keypos.rotation;
}
void light::setspotcut(float spotcut) {
    lit->spotcut = spotcut;
}
float light::getspotcut() const {
    return lit->spotcut;
}
void light::setspotexp(float spotexp) {
    lit->spotexp = spotexp;
}
float light::getspotexp() const {
    return lit->spotexp;
}
void light::setconstant_coeff(float coeff) {
    lit->constant_coeff = coeff;
}
float light::getconstant_coeff() const {
    return lit->constant_coeff;
}
void light::setlinear_coeff(float coeff) {
    lit->linear_coeff = coeff;
}
float light::getlinear_coeff() const {
    return lit->linear_coeff;
}
void light::setquadratic_coeff(float coeff) {
    lit->quadratic_coeff = coeff;
}
float light::getquadratic_coeff() const {
    return lit->quadratic_coeff;
}

} // namespace vek
