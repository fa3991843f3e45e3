// The options element: an effect's render settings.
#include "vek/scene/options.h"
#include "vek/scene/types.h"

#include <algorithm>
#include <cstdint>

#include "vek/scene/channelvalue.h"
#include "vek/scene/fieldreader.h"
#include "vek/scene/fieldwriter.h"

namespace vek {

namespace {

// Keeps an effect's render settings in a heap record owned by each element, and exposes that one
// record by three routes: numbered float channels, typed accessors and a binary chunk. Values set
// by one route are seen at once by the others, since nothing is cached. The constructors allocate
// the record and no later code replaces the pointer, so the methods use it without a null check.
// The chunk has no field tags: write and read must go through the fields in the same order and
// with the same widths.
constexpr std::uint32_t optionsid = vekutil::chunkid("OPT2");
// The 63 bytes of fields and one byte that carries nothing.
constexpr unsigned long payloadsize = 77;

} // namespace

// Member types fix the widths in the chunk: 9 flags of 1 byte, 3 short integers of 2, and 12
// floats and counts of 4 give 9 + 6 + 48 = 63 bytes. The initialisers are the settings of a new
// element, and what a field keeps when a short payload doesn't reach it.
struct options::record {
    bool reverse = false;
    std::uint16_t rendertype = 0;
    bool bestrender = true;
    bool pixelblending = false;
    std::uint16_t antialias = 0;
    bool lighting = true;
    float lightdirection = 0.0f;
    bool shine = true;
    float shinebrightness = 0.0f;
    float shinespot = 0.0f;
    std::uint16_t shadowtype = 1;
    float shadowopacity = 0.5f;
    float shadowdistance = 4.0f;
    float shadowsoftness = 0.0f;
    // Fixed at 32 bits because unsigned long, used by the accessors, is 8 bytes on some platforms
    // and would change the payload size there.
    std::uint32_t blurcount = 3;
    float blurdistance = 1.0f;
    float flightrotation = 0.0f;
    bool objectrotation = false;
    bool shadows = true;
    bool motionblur = false;
    bool trails = false;
    std::uint32_t trailcount = 30;
    float holdstart = 0.0f;
    float holdend = 0.0f;

    // Compares member by member, so a field added to the record is included without further work.
    // Floats compare by value: 0.0 equals -0.0, and a NaN makes a record unequal even to itself.
    bool operator==(record const&) const = default;
};

options::options() : opt(new record) {
    setelementtype(optionstype);
}

// The arguments go to the element part only; the render settings start from the record's
// initialisers, as in the default constructor.
options::options(unsigned short name, float start, float end, unsigned short modify,
                 unsigned short parent)
    : element(name, start, end, modify, parent), opt(new record) {
    setelementtype(optionstype);
}

// Allocates a second record holding the same values. Sharing the pointer would let a change in one
// element show in the other, and both destructors would delete the same record.
options::options(options const& other) : element(other), opt(new record(*other.opt)) {
    setelementtype(optionstype);
}

options& options::operator=(options const& other) {
    if (this != &other) {
        // Copies the element part and then the record's contents, not the pointer, so both objects
        // keep the record they own and no allocation is needed.
        element::operator=(other);
        *opt = *other.opt;
    }
    return *this;
}

options::~options() {
    delete opt;
}

// The copy is independent and allocated with new; the caller has to see to its deletion.
element* options::clone() {
    return new options(*this);
}

bool options::operator==(options const& other) const {
    // The record is compared only when the element parts match, so two elements with identical
    // settings but different element parts are unequal.
    return element::operator==(other) && *opt == *other.opt;
}

bool options::operator!=(options const& other) const {
    return !(*this == other);
}

void options::set(unsigned short channel, unsigned long /*index*/, float* values) {
    if (values == nullptr) {
        return;
    }
    using namespace channelvalue;
    record& r = *opt;
    // Read before the channel is looked at, so a non-null array must hold at least one float even
    // when the channel turns out to be ignored.
    float const v = values[0];
    switch (channel) {
    case 1:
        r.reverse = toflag(v);
        break;
    case 2:
        r.rendertype = toushort(v);
        // Truncated, not rounded: 2.9 stores 2, and 65537.0 stores 1 because only the low 16 bits
        // stay.
        break;
    case 3:
        r.bestrender = toflag(v);
        break;
    case 4:
        r.pixelblending = toflag(v);
        break;
    case 5:
        r.antialias = toushort(v);
        break;
    case 6:
        r.lighting = toflag(v);
        break;
    case 7:
        r.lightdirection = v;
        break;
    case 8:
        r.shine = toflag(v);
        break;
    case 9:
        r.shinebrightness = v;
        break;
    case 10:
        r.shinespot = v;
        break;
    case 11:
        // Channel numbers don't follow the payload order: shadows is channel 11 here, but in the
        // chunk it comes after objectrotation. Changing one order must not be carried over to the
        // other.
        r.shadows = toflag(v);
        break;
    case 12:
        r.shadowtype = toushort(v);
        break;
    case 13:
        r.shadowopacity = v;
        break;
    case 14:
        r.shadowdistance = v;
        break;
    case 15:
        r.shadowsoftness = v;
        break;
    case 16:
        r.motionblur = toflag(v);
        break;
    case 17:
        r.blurcount = toulong(v);
        break;
    case 18:
        r.blurdistance = v;
        break;
    case 19:
        r.flightrotation = v;
        break;
    case 20:
        r.objectrotation = toflag(v);
        break;
    case 21:
        r.trails = toflag(v);
        break;
    case 22:
        r.trailcount = toulong(v);
        break;
    case 23:
        r.holdstart = v;
        break;
    case 24:
        r.holdend = v;
        break;
    default:
        break;
    }
}

// Forwards with index 0, which has no effect on the result because the longer overload ignores its
// index.
void options::set(unsigned short channel, float* values) {
    set(channel, 0, values);
}

// The mirror of set: both switches must map a number to the same field. For an unlisted channel
// values[0] is left as it was, so a caller can't tell from the result alone that nothing was read.
void options::get(unsigned short channel, unsigned long /*index*/, float* values) {
    if (values == nullptr) {
        return;
    }
    using namespace channelvalue;
    record const& r = *opt;
    switch (channel) {
    case 1:
        values[0] = fromflag(r.reverse);
        break;
    case 2:
        values[0] = float(r.rendertype);
        break;
    case 3:
        values[0] = fromflag(r.bestrender);
        break;
    case 4:
        values[0] = fromflag(r.pixelblending);
        break;
    case 5:
        values[0] = float(r.antialias);
        break;
    case 6:
        values[0] = fromflag(r.lighting);
        break;
    case 7:
        values[0] = r.lightdirection;
        break;
    case 8:
        values[0] = fromflag(r.shine);
        break;
    case 9:
        values[0] = r.shinebrightness;
        break;
    case 10:
        values[0] = r.shinespot;
        break;
    case 11:
        values[0] = fromflag(r.shadows);
        break;
    case 12:
        values[0] = float(r.shadowtype);
        break;
    case 13:
        values[0] = r.shadowopacity;
        break;
    case 14:
        values[0] = r.shadowdistance;
        break;
    case 15:
        values[0] = r.shadowsoftness;
        break;
    case 16:
        values[0] = fromflag(r.motionblur);
        break;
    case 17:
        // A float holds whole numbers exactly only up to 16777216, so a count of 16777217 reads as
        // 16777216 here, while getblurcount returns it exactly.
        values[0] = float(r.blurcount);
        break;
    case 18:
        values[0] = r.blurdistance;
        break;
    case 19:
        values[0] = r.flightrotation;
        break;
    case 20:
        values[0] = fromflag(r.objectrotation);
        break;
    case 21:
        values[0] = fromflag(r.trails);
        break;
    case 22:
        values[0] = float(r.trailcount);
        break;
    case 23:
        values[0] = r.holdstart;
        break;
    case 24:
        values[0] = r.holdend;
        break;
    default:
        break;
    }
}

void options::get(unsigned short channel, float* values) {
    get(channel, 0, values);
}

void options::write(vekutil::chunk& c) {
    c.id = optionsid;
    // Only the name varies in length: with 5 characters the size is 5 + 77 = 82. Of the 77, 64 are
    // the fields and the closing byte, leaving 13 for the rest of the head. The size must be set
    // before allocate.
    c.size = std::uint32_t(gethead().textname.size() + payloadsize);
    c.allocate();
    if (c.data == nullptr) {
        return;
    }
    record const& r = *opt;
    // The writer starts where the head ends and is given no length, so the size computed above is
    // what must cover every put. Adding a float field, for example, means raising payloadsize by
    // 4.
    fieldwriter out(writehead(c.data));
    out.put(r.reverse);
    out.put(r.rendertype);
    out.put(r.bestrender);
    out.put(r.pixelblending);
    out.put(r.antialias);
    out.put(r.lighting);
    out.put(r.lightdirection);
    out.put(r.shine);
    out.put(r.shinebrightness);
    out.put(r.shinespot);
    out.put(r.shadowtype);
    out.put(r.shadowopacity);
    out.put(r.shadowdistance);
    out.put(r.shadowsoftness);
    out.put(r.blurcount);
    out.put(r.blurdistance);
    out.put(r.flightrotation);
    out.put(r.objectrotation);
    out.put(r.shadows);
    out.put(r.motionblur);
    out.put(r.trails);
    out.put(r.trailcount);
    out.put(r.holdstart);
    out.put(r.holdend);
    // Clears what remains after the last field, so the closing byte has a fixed value and equal
    // elements don't differ there.
    std::fill(out.position(), c.data + c.size, 0);
}

void options::read(vekutil::chunk& c) {
    // Checked before anything is touched, so a foreign chunk leaves the head as well as the fields
    // unchanged.
    if (c.id != optionsid) {
        return;
    }
    // A chunk without data counts as empty whatever its size says, so no field is taken from it.
    unsigned long const size = c.data != nullptr ? c.size : 0;
    unsigned long const offset = readhead(c.data, size);
    record& r = *opt;
    // Both values are unsigned, so the subtraction relies on readhead returning no more than size;
    // a larger offset would wrap to a huge length.
    fieldreader in(c.data + offset, size - offset);
    // Same sequence as in write. If only 10 bytes follow the head, the first six fields (8 bytes)
    // are replaced, while lightdirection would need bytes 8 to 11 and keeps its value, as do all
    // fields after it.
    in.get(r.reverse);
    in.get(r.rendertype);
    in.get(r.bestrender);
    in.get(r.pixelblending);
    in.get(r.antialias);
    in.get(r.lighting);
    in.get(r.lightdirection);
    in.get(r.shine);
    in.get(r.shinebrightness);
    in.get(r.shinespot);
    in.get(r.shadowtype);
    in.get(r.shadowopacity);
    in.get(r.shadowdistance);
    in.get(r.shadowsoftness);
    in.get(r.blurcount);
    in.get(r.blurdistance);
    in.get(r.flightrotation);
    in.get(r.objectrotation);
    in.get(r.shadows);
    in.get(r.motionblur);
    in.get(r.trails);
    in.get(r.trailcount);
    in.get(r.holdstart);
    in.get(r.holdend);
}

// The typed setters bypass the channel conversions and store their argument without a range check.
void options::setreverse(bool reverse) {
    opt->reverse = reverse;
}
bool options::getreverse() const {
    return opt->reverse;
}
void options::setrendertype(unsigned short rendertype) {
    opt->rendertype = rendertype;
}
unsigned short options::getrendertype() const {
    return opt->rendertype;
}
void options::setbestrender(bool bestrender) {
    opt->bestrender = bestrender;
}
bool options::getbestrender() const {
    return opt->bestrender;
}
void options::setpixelblending(bool pixelblending) {
    opt->pixelblending = pixelblending;
}
bool options::getpixelblending() const {
    return opt->pixelblending;
}
void options::setantialias(unsigned short antialias) {
    opt->antialias = antialias;
}
unsigned short options::getantialias() const {
    return opt->antialias;
}
void options::setlighting(bool lighting) {
    opt->lighting = lighting;
}
bool options::getlighting() const {
    return opt->lighting;
}
void options::setlightdirection(float lightdirection) {
    opt->lightdirection = lightdirection;
}
float options::getlightdirection() const {
    return opt->lightdirection;
}
void options::setshine(bool shine) {
    opt->shine = shine;
}
bool options::getshine() const {
    return opt->shine;
}
void options::setshinebrightness(float shinebrightness) {
    opt->shinebrightness = shinebrightness;
}
float options::getshinebrightness() const {
    return opt->shinebrightness;
}
void options::setshinespot(float shinespot) {
    opt->shinespot = shinespot;
}
float options::getshinespot() const {
    return opt->shinespot;
}
void options::setshadowtype(unsigned short shadowtype) {
    opt->shadowtype = shadowtype;
}
unsigned short options::getshadowtype() const {
    return opt->shadowtype;
}
void options::setshadowopacity(float shadowopacity) {
    opt->shadowopacity = shadowopacity;
}
float options::getshadowopacity() const {
    return opt->shadowopacity;
}
void options::setshadowdistance(float shadowdistance) {
    opt->shadowdistance = shadowdistance;
}
float options::getshadowdistance() const {
    return opt->shadowdistance;
}
void options::setshadowsoftness(float shadowsoftness) {
    opt->shadowsoftness = shadowsoftness;
}
float options::getshadowsoftness() const {
    return opt->shadowsoftness;
}
void options::setblurcount(unsigned long blurcount) {
    // Where unsigned long has 64 bits, 4294967298 is stored as 2.
    opt->blurcount = std::uint32_t(blurcount);
}
unsigned long options::getblurcount() const {
    return opt->blurcount;
}
void options::setblurdistance(float blurdistance) {
    opt->blurdistance = blurdistance;
}
float options::getblurdistance() const {
    return opt->blurdistance;
}
void options::setflightrotation(float flightrotation) {
    opt->flightrotation = flightrotation;
}
float options::getflightrotation() const {
    return opt->flightrotation;
}
void options::setobjectrotation(bool objectrotation) {
    opt->objectrotation = objectrotation;
}
bool options::getobjectrotation() const {
    return opt->objectrotation;
}
void options::setshadows(bool shadows) {
    // Changes the flag alone; type, opacity, distance and softness stay stored and are still there
    // when shadows are turned on again.
    opt->shadows = shadows;
}
bool options::getshadows() const {
    return opt->shadows;
}
void options::setmotionblur(bool motionblur) {
    opt->motionblur = motionblur;
}
bool options::getmotionblur() const {
    return opt->motionblur;
}
void options::settrails(bool trails) {
    opt->trails = trails;
}
bool options::gettrails() const {
    return opt->trails;
}
void options::settrailcount(unsigned long trailcount) {
    opt->trailcount = std::uint32_t(trailcount);
}
unsigned long options::gettrailcount() const {
    return opt->trailcount;
}
void options::setholdstart(float holdstart) {
    // Not checked against holdend: 0.7 and 0.6 are both kept although they add up to more than 1.
    opt->holdstart = holdstart;
}
float options::getholdstart() const {
    return opt->holdstart;
}
void options::setholdend(float holdend) {
    opt->holdend = holdend;
}
float options::getholdend() const {
    return opt->holdend;
}

} // namespace vek
