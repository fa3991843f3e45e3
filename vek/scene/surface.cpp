// The surface element: the material that the triangles of a mesh refer to.
#include "vek/scene/surface.h"
#include "vek/scene/types.h"

#include <algorithm>
#include <cstdint>

#include "vek/scene/channelvalue.h"
#include "vek/scene/fieldreader.h"
#include "vek/scene/fieldwriter.h"

namespace vek {

namespace {

// Written by write and required by read, which returns before touching the surface when a chunk
// carries another identifier.
constexpr std::uint32_t surfaceid = vekutil::chunkid("SRF1");
// The 14-byte header, 4 bytes of the name's count, 123 bytes of fields and 19 bytes that
// carry nothing, less the 5 that the name's size counts beyond its characters.
constexpr unsigned long payloadsize = 155;

// Reads four floats, so the caller's array must hold that many. Channel 1 does not use it, because
// it must leave alpha as it is.
void setfloats(color& c, float const* v) {
    c = {v[0], v[1], v[2], v[3]};
}

void getfloats(color const& c, float* v) {
    v[0] = c.red;
    v[1] = c.green;
    v[2] = c.blue;
    v[3] = c.alpha;
}

// The three-float counterpart for points; the type of the first argument decides how many floats
// are written.
void getfloats(point3d const& p, float* v) {
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
}

} // namespace

// All the state a surface adds to its element, held behind srf so that the header needs just a
// declaration. Copying is memberwise and picks up a new field by itself, but samestoredfields,
// write and read list their fields by hand and must be extended with it.
struct surface::record {
    vek::color color;
    vek::color specular;
    float shine = 0.0f;
    vek::color luminosity;
    bool smooth = false;
    bool doublesided = false;
    bool pointcolors = false;
    std::uint16_t projtype = 0;
    std::uint16_t projaxis = 0;
    point3d projsize;
    point3d projcenter;
    bool repeatwidth = false;
    bool repeatheight = false;
    // The third group is the scale, which starts at 1 on each axis so that an unset placement does
    // not shrink anything to nothing.
    vek::keypos keypos{{}, {}, {1.0f, 1.0f, 1.0f}};
    std::uint16_t medianame = 0;
    element* mediaptr = nullptr;
    void* enginedata = nullptr;

    // Leaves out mediaptr and enginedata, which are links made at run time and are not stored in
    // the chunk either. Floats are compared with ==, so a surface whose shine is NaN is unequal
    // even to itself.
    bool samestoredfields(record const& o) const {
        return color == o.color && specular == o.specular && shine == o.shine &&
               luminosity == o.luminosity && smooth == o.smooth && doublesided == o.doublesided &&
               pointcolors == o.pointcolors && projtype == o.projtype && projaxis == o.projaxis &&
               projsize == o.projsize && projcenter == o.projcenter &&
               repeatwidth == o.repeatwidth && repeatheight == o.repeatheight &&
               keypos == o.keypos && medianame == o.medianame;
    }
};

surface::surface() : srf(new record) {
    setelementtype(surfacetype);
}

surface::surface(unsigned short name, float start, float end, unsigned short modify,
                 unsigned short parent)
    : element(name, start, end, modify, parent), srf(new record) {
    setelementtype(surfacetype);
}

// Gives the copy a record of its own; sharing the pointer would make both destructors delete the
// same record. The media and engine pointers inside are copied as pointers.
surface::surface(surface const& other) : element(other), srf(new record(*other.srf)) {
    setelementtype(surfacetype);
}

// Writes into the existing record instead of replacing it, so pointers handed out earlier by
// getcolor() and its like stay valid and show the new values.
surface& surface::operator=(surface const& other) {
    if (this != &other) {
        element::operator=(other);
        *srf = *other.srf;
    }
    return *this;
}

// Frees the record alone; the media element and the engine's data belong to others.
surface::~surface() {
    delete srf;
}

// The caller owns the new surface.
element* surface::clone() {
    return new surface(*this);
}

bool surface::operator==(surface const& other) const {
    return element::operator==(other) && srf->samestoredfields(*other.srf);
}

bool surface::operator!=(surface const& other) const {
    return !(*this == other);
}

void surface::set(unsigned short channel, unsigned long /*index*/, float* values) {
    record& r = *srf;
    // Must come before the null check, since null is a meaningful value here and clears the link.
    // The array's address is itself the pointer and is not read through.
    if (channel == 15) {
        r.mediaptr = reinterpret_cast<element*>(values);
        return;
    }
    if (values == nullptr) {
        return;
    }
    using namespace channelvalue;
    // Read for any channel that gets this far, even one the switch ignores, so a non-null array
    // must hold at least one float.
    float const v = values[0];
    switch (channel) {
    // Sets three components and leaves alpha to channel 17, so a change of colour does not disturb
    // the opacity.
    case 1:
        r.color.red = values[0];
        r.color.green = values[1];
        r.color.blue = values[2];
        break;
    case 2:
        setfloats(r.specular, values);
        break;
    case 3:
        r.shine = v;
        break;
    case 4:
        setfloats(r.luminosity, values);
        break;
    case 5:
        r.smooth = toflag(v);
        break;
    case 6:
        r.doublesided = toflag(v);
        break;
    case 7:
        r.projtype = toushort(v);
        // Values outside 16 bits wrap: 65537.5 is truncated to 65537 and stored as 1.
        break;
    case 8:
        r.projaxis = toushort(v);
        break;
    case 9:
        r.projsize = {values[0], values[1], values[2]};
        break;
    case 10:
        r.projcenter = {values[0], values[1], values[2]};
        break;
    case 11:
        r.pointcolors = toflag(v);
        break;
    case 12:
        r.medianame = toushort(v);
        break;
    case 13:
        r.repeatwidth = toflag(v);
        break;
    case 14:
        r.repeatheight = toflag(v);
        break;
    // Takes nine floats: position at 0 to 2, rotation at 3 to 5, scale at 6 to 8. get uses the
    // same layout.
    case 16:
        r.keypos = {{values[0], values[1], values[2]},
                    {values[3], values[4], values[5]},
                    {values[6], values[7], values[8]}};
        break;
    case 17:
        r.color.alpha = v;
        break;
    default:
        break;
    }
}

void surface::set(unsigned short channel, float* values) {
    set(channel, 0, values);
}

void surface::get(unsigned short channel, unsigned long /*index*/, float* values) {
    if (values == nullptr) {
        return;
    }
    using namespace channelvalue;
    record const& r = *srf;
    switch (channel) {
    // Writes four floats, alpha included, although set reads three; the array must have room for
    // all four.
    case 1:
        getfloats(r.color, values);
        break;
    case 2:
        getfloats(r.specular, values);
        break;
    case 3:
        values[0] = r.shine;
        break;
    case 4:
        getfloats(r.luminosity, values);
        break;
    case 5:
        values[0] = fromflag(r.smooth);
        break;
    case 6:
        values[0] = fromflag(r.doublesided);
        break;
    case 7:
        // Exact for every stored value, as a float represents all 16-bit integers.
        values[0] = float(r.projtype);
        break;
    case 8:
        values[0] = float(r.projaxis);
        break;
    case 9:
        getfloats(r.projsize, values);
        break;
    case 10:
        getfloats(r.projcenter, values);
        break;
    case 11:
        values[0] = fromflag(r.pointcolors);
        break;
    case 12:
        values[0] = float(r.medianame);
        break;
    case 13:
        values[0] = fromflag(r.repeatwidth);
        break;
    case 14:
        values[0] = fromflag(r.repeatheight);
        break;
    case 16:
        getfloats(r.keypos.position, values);
        getfloats(r.keypos.rotation, values + 3);
        getfloats(r.keypos.scale, values + 6);
        break;
    case 17:
        values[0] = r.color.alpha;
        break;
    default:
        break;
    }
}

void surface::get(unsigned short channel, float* values) {
    get(channel, 0, values);
}

void surface::write(vekutil::chunk& c) {
    c.id = surfaceid;
    // The size of the text name already includes 5 bytes beyond its characters: an empty name
    // gives 5 + 155 = 160 bytes, and one of 3 characters gives 163. It must be set before
    // allocate, which takes no size argument.
    c.size = std::uint32_t(gethead().textname.size() + payloadsize);
    c.allocate();
    // The identifier and size remain set in this case, so a caller must look at data to learn
    // whether anything was written.
    if (c.data == nullptr) {
        return;
    }
    record const& r = *srf;
    // Fields start where writehead stopped, a place that moves with the length of the text name.
    fieldwriter out(writehead(c.data));
    // This order is the stored format, and read must follow it exactly. The colours and shine take
    // 52 bytes, three flags 3, the projection 28, two flags 2, medianame 2 and keypos 36: 123 in
    // all. Note that medianame precedes keypos, the reverse of their order in the record.
    out.put(r.color);
    out.put(r.specular);
    out.put(r.shine);
    out.put(r.luminosity);
    out.put(r.smooth);
    out.put(r.doublesided);
    out.put(r.pointcolors);
    out.put(r.projtype);
    out.put(r.projaxis);
    out.put(r.projsize);
    out.put(r.projcenter);
    out.put(r.repeatwidth);
    out.put(r.repeatheight);
    out.put(r.medianame);
    out.put(r.keypos);
    // Clears the 19 bytes left after the fields. The end comes from c.size, so a field added above
    // without adjusting payloadsize would eat into this gap and eventually pass the end of the
    // block.
    std::fill(out.position(), c.data + c.size, 0);
}

void surface::read(vekutil::chunk& c) {
    if (c.id != surfaceid) {
        return;
    }
    // A chunk without a block counts as empty whatever its size says, so nothing is read through
    // the null pointer.
    unsigned long const size = c.data != nullptr ? c.size : 0;
    unsigned long const offset = readhead(c.data, size);
    record& r = *srf;
    // Relies on readhead returning an offset no larger than size; the unsigned difference would
    // wrap otherwise.
    fieldreader in(c.data + offset, size - offset);
    // With 20 bytes left after the head, the 16 bytes of color are taken, while specular does not
    // fit in the remaining 4 and keeps its old value.
    in.get(r.color);
    in.get(r.specular);
    in.get(r.shine);
    in.get(r.luminosity);
    in.get(r.smooth);
    in.get(r.doublesided);
    in.get(r.pointcolors);
    in.get(r.projtype);
    in.get(r.projaxis);
    in.get(r.projsize);
    in.get(r.projcenter);
    in.get(r.repeatwidth);
    in.get(r.repeatheight);
    // Replaces the name but not mediaptr, which still refers to the earlier media element until
    // the name is resolved again.
    in.get(r.medianame);
    in.get(r.keypos);
}

bool surface::beginsequence(render* /*r*/) {
    return true;
}

bool surface::beginframe(render* /*r*/) {
    return true;
}

void surface::setcolor(color const& c) {
    srf->color = c;
}
void surface::getcolor(color& out) const {
    out = srf->color;
}
// Gives direct access to the record: writes through the pointer take effect at once, without a
// setter call. The other pointer getters work the same way.
color* surface::getcolor() {
    return &srf->color;
}
void surface::setspecular(color const& c) {
    srf->specular = c;
}
void surface::getspecular(color& out) const {
    out = srf->specular;
}
color* surface::getspecular() {
    return &srf->specular;
}
void surface::setshine(float shine) {
    srf->shine = shine;
}
float surface::getshine() const {
    return srf->shine;
}
void surface::setluminosity(color const& c) {
    srf->luminosity = c;
}
void surface::getluminosity(color& out) const {
    out = srf->luminosity;
}
color* surface::getluminosity() {
    return &srf->luminosity;
}
void surface::setsmooth(bool smooth) {
    srf->smooth = smooth;
}
bool surface::getsmooth() const {
    return srf->smooth;
}
void surface::setdoublesided(bool doublesided) {
    srf->doublesided = doublesided;
}
bool surface::getdoublesided() const {
    return srf->doublesided;
}
void surface::setpointcolors(bool pointcolors) {
    srf->pointcolors = pointcolors;
}
bool surface::getpointcolors() const {
    return srf->pointcolors;
}
// Stores the number as given, without checking it against the known projections, so code that uses
// it must handle other values.
void surface::setprojtype(unsigned short projtype) {
    srf->projtype = projtype;
}
unsigned short surface::getprojtype() const {
    return srf->projtype;
}
void surface::setprojaxis(unsigned short projaxis) {
    srf->projaxis = projaxis;
}
unsigned short surface::getprojaxis() const {
    return srf->projaxis;
}
void surface::setprojsize(point3d const& size) {
    srf->projsize = size;
}
void surface::getprojsize(point3d& out) const {
    out = srf->projsize;
}
point3d* surface::getprojsize() {
    return &srf->projsize;
}
void surface::setprojcenter(point3d const& center) {
    srf->projcenter = center;
}
void surface::getprojcenter(point3d& out) const {
    out = srf->projcenter;
}
point3d* surface::getprojcenter() {
    return &srf->projcenter;
}
void surface::setrepeatwidth(bool repeatwidth) {
    srf->repeatwidth = repeatwidth;
}
bool surface::getrepeatwidth() const {
    return srf->repeatwidth;
}
void surface::setrepeatheight(bool repeatheight) {
    srf->repeatheight = repeatheight;
}
bool surface::getrepeatheight() const {
    return srf->repeatheight;
}
// Does not touch mediaptr; name and pointer are set independently and can disagree until the name
// is resolved.
void surface::setmedianame(unsigned short medianame) {
    srf->medianame = medianame;
}
unsigned short surface::getmedianame() const {
    return srf->medianame;
}
// Keeps the bare pointer, so the media element must outlive its use through this surface or be
// cleared here with null.
void surface::setmediaptr(element* media) {
    srf->mediaptr = media;
}
element* surface::getmediaptr() {
    return srf->mediaptr;
}
void surface::setkeypos(keypos const& placement) {
    srf->keypos = placement;
}
void surface::getkeypos(keypos& out) const {
    out = srf->keypos;
}
// Although the method is const, the result is writable: const covers the pointer srf, not the
// record behind it.
keypos* surface::getkeypos() const {
    return &srf->keypos;
}
// Held as an opaque pointer and not freed here. Copies and clones receive the same pointer, so
// whoever releases the data must consider them as well.
void surface::setenginedata(void* data) {
    srf->enginedata = data;
}
void* surface::getenginedata() const {
    return srf->enginedata;
}

} // namespace vek
