// The camera element: placement, view volume, ambient colour and frustum bounds.
#include "vek/scene/camera.h"
#include "vek/scene/types.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "vek/render/render.h"
#include "vek/scene/channelvalue.h"
#include "vek/scene/fieldreader.h"
#include "vek/scene/fieldwriter.h"

namespace vek {

namespace {

// Keeps a camera's settings in a separately allocated record and moves them in and out by numbered
// float channels, typed setters and getters, and stored chunks. Channels the switches do not list
// go on to the element base. The frustum bounds are derived from the view volume by calcfrustrum,
// which beginsequence and beginframe call for type 0, so a changed fovy or near shows in the
// bounds only after one of these runs. The stored fields carry no tags, so write and read must
// keep the same order and widths.
constexpr std::uint32_t cameraid = vekutil::chunkid("CAM2");
constexpr std::uint32_t oldcameraid = vekutil::chunkid("CAM1");
// The 67 bytes of fields and 19 bytes that carry nothing.
constexpr unsigned long payloadsize = 99;
constexpr char const* cameraname = "Main Camera";
constexpr double pi = 3.141592653589793;

} // namespace

struct camera::record {
    std::uint16_t type = 0;
    // The type is qualified because the member's own name hides it inside the struct.
    vek::keypos keypos{{0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    // The bit pattern fixes the exact float, about 41.11 degrees. The tangent of half that angle
    // is about 0.375, so near 0.1 gives a top of about 0.0375.
    viewvolume volume{std::bit_cast<float>(std::uint32_t(0x422472CA)), 0.1f, 10.0f};
    color ambient{0.31f, 0.31f, 0.31f, 1.0f};
    bool standard = true;
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    // Floats compare by value: -0.0 equals 0.0, and a record holding a NaN is unequal even to its
    // own copy.
    bool operator==(record const&) const = default;
};

camera::camera() : cam(new record) {
    init();
}

camera::camera(unsigned short name, float start, float end, unsigned short modify,
               unsigned short parent)
    : element(name, start, end, modify, parent), cam(new record) {
    init();
}

// The copy gets a record of its own, since each destructor deletes the one it points to.
camera::camera(camera const& other) : element(other), cam(new record(*other.cam)) {
    setelementtype(cameratype);
}

// Assigns into the existing record instead of replacing it, so pointers handed out by
// getviewvolume, getambient and getkeypos stay valid.
camera& camera::operator=(camera const& other) {
    if (this != &other) {
        element::operator=(other);
        *cam = *other.cam;
    }
    return *this;
}

// Must stay in this file, where record is a complete type.
camera::~camera() {
    delete cam;
}

void camera::init() {
    setelementtype(cameratype);
    settextname(cameraname);
}

element* camera::clone() {
    return new camera(*this);
}

bool camera::operator==(camera const& other) const {
    return element::operator==(other) && *cam == *other.cam;
}

bool camera::operator!=(camera const& other) const {
    return !(*this == other);
}

// The null test comes before the switch, so a null array does not reach the base either. The index
// matters only to base channels; 0 to 7 ignore it.
void camera::set(unsigned short channel, unsigned long index, float* values) {
    if (values == nullptr) {
        return;
    }
    record& r = *cam;
    switch (channel) {
    case 0:
        r.type = channelvalue::toushort(values[0]);
        break;
    case 1:
        r.volume.fovy = values[0];
        break;
    case 2:
        r.volume.near = values[0];
        break;
    case 3:
        r.volume.far = values[0];
        break;
    case 4:
        r.ambient.red = values[0];
        r.ambient.green = values[1];
        r.ambient.blue = values[2];
        break;
    case 5:
        r.keypos = {{values[0], values[1], values[2]},
                    {values[3], values[4], values[5]},
                    {values[6], values[7], values[8]}};
        break;
    case 6:
        // The channel order differs from the order of the record's members. On type 0, the next
        // beginsequence with a render overwrites these values.
        r.left = values[0];
        r.top = values[1];
        r.right = values[2];
        r.bottom = values[3];
        break;
    case 7:
        r.standard = channelvalue::toflag(values[0]);
        break;
    default:
        element::set(channel, index, values);
        break;
    }
}

void camera::set(unsigned short channel, float* values) {
    set(channel, 0, values);
}

// The caller's array must have room for all that a channel writes: four floats for 4 and 6, nine
// for 5.
void camera::get(unsigned short channel, unsigned long index, float* values) {
    if (values == nullptr) {
        return;
    }
    record const& r = *cam;
    switch (channel) {
    case 0:
        values[0] = float(r.type);
        break;
    case 1:
        values[0] = r.volume.fovy;
        break;
    case 2:
        values[0] = r.volume.near;
        break;
    case 3:
        values[0] = r.volume.far;
        break;
    case 4:
        values[0] = r.ambient.red;
        values[1] = r.ambient.green;
        values[2] = r.ambient.blue;
        values[3] = r.ambient.alpha;
        break;
    case 5: {
        keypos const& k = r.keypos;
        float const all[9] = {k.position.x, k.position.y, k.position.z, k.rotation.x, k.rotation.y,
                              k.rotation.z, k.scale.x,    k.scale.y,    k.scale.z};
        std::copy_n(all, 9, values);
        break;
    }
    case 6:
        values[0] = r.left;
        values[1] = r.top;
        values[2] = r.right;
        values[3] = r.bottom;
        break;
    case 7:
        values[0] = channelvalue::fromflag(r.standard);
        break;
    default:
        element::get(channel, index, values);
        break;
    }
}

void camera::get(unsigned short channel, float* values) {
    get(channel, 0, values);
}

void camera::write(vekutil::chunk& c) {
    c.id = cameraid;
    // The constant covers more than the camera's own 86 bytes. For the text "abc", textname.size()
    // counts 8, so the total is 107: a 21-byte head and 86 bytes after it.
    c.size = std::uint32_t(gethead().textname.size() + payloadsize);
    c.allocate();
    if (c.data == nullptr) {
        return;
    }
    record const& r = *cam;
    fieldwriter out(writehead(c.data));
    out.put(r.type);
    out.put(r.keypos);
    out.put(r.volume.fovy);
    out.put(r.volume.near);
    out.put(r.volume.far);
    out.put(r.ambient);
    out.put(r.standard);
    std::fill(out.position(), c.data + c.size, 0);
}

void camera::read(vekutil::chunk& c) {
    if (c.id != cameraid && c.id != oldcameraid) {
        return;
    }
    // Null data counts as an empty payload, whatever size the chunk claims.
    unsigned long const size = c.data != nullptr ? c.size : 0;
    unsigned long const offset = readhead(c.data, size);
    record& r = *cam;
    // The offset must not exceed size, or the unsigned subtraction would wrap to a huge length.
    fieldreader in(c.data + offset, size - offset);
    in.get(r.type);
    in.get(r.keypos);
    in.get(r.volume.fovy);
    in.get(r.volume.near);
    in.get(r.volume.far);
    in.get(r.ambient);
    // In the old form, a byte following the ambient colour is not a flag and must not be taken for
    // one.
    if (c.id == cameraid) {
        in.get(r.standard);
    }
    // Comes after readhead, which brings in the stored text name that this replaces.
    settextname(cameraname);
}

// Divides near by the cotangent of the half angle. With fovy 90, near 1 and aspect 2, the half
// angle is 45 degrees, so top is 1, right 2, bottom -1 and left -2. A fovy of 0 makes the
// cotangent infinite and top 0.
void camera::calcfrustrum(float aspect) {
    record& r = *cam;
    double const a = double(r.volume.fovy) * pi / 180.0 / 2.0;
    r.top = float(double(r.volume.near) / (std::cos(a) / std::sin(a)));
    r.bottom = -r.top;
    r.right = aspect * r.top;
    r.left = -r.right;
}

bool camera::beginsequence(render* r) {
    if (r != nullptr && cam->type == 0) {
        calcfrustrum(r->getaspect());
    }
    return true;
}

// Without modifiers the bounds from beginsequence stand, even if a setter has changed fovy or near
// since.
bool camera::beginframe(render* r) {
    if (r != nullptr && cam->type == 0 && getmodifiercount() > 0) {
        calcfrustrum(r->getaspect());
    }
    return true;
}

void camera::settype(unsigned short type) {
    cam->type = type;
}
unsigned short camera::gettype() const {
    return cam->type;
}
void camera::setviewvolume(viewvolume const& volume) {
    cam->volume = volume;
}
void camera::getviewvolume(viewvolume& out) const {
    out = cam->volume;
}
// Writing through this pointer changes the view volume but leaves the frustum bounds as they were.
viewvolume* camera::getviewvolume() {
    return &cam->volume;
}
void camera::setambient(color const& ambient) {
    cam->ambient = ambient;
}
void camera::getambient(color& out) const {
    out = cam->ambient;
}
color* camera::getambient() {
    return &cam->ambient;
}
void camera::setstandard(bool standard) {
    cam->standard = standard;
}
bool camera::getstandard() const {
    return cam->standard;
}
void camera::setkeypos(keypos const& placement) {
    cam->keypos = placement;
}
void camera::getkeypos(keypos& out) const {
    out = cam->keypos;
}
keypos* camera::getkeypos() {
    return &cam->keypos;
}

void camera::setfovy(float fovy) {
    cam->volume.fovy = fovy;
}
float camera::getfovy() const {
    return cam->volume.fovy;
}
void camera::setnear(float near) {
    cam->volume.near = near;
}
float camera::getnear() const {
    return cam->volume.near;
}
void camera::setfar(float far) {
    cam->volume.far = far;
}
float camera::getfar() const {
    return cam->volume.far;
}

void camera::setleft(float left) {
    cam->left = left;
}
float camera::getleft() const {
    return cam->left;
}
void camera::setright(float right) {
    cam->right = right;
}
float camera::getright() const {
    return cam->right;
}
void camera::settop(float top) {
    cam->top = top;
}
float camera::gettop() const {
    return cam->top;
}
void camera::setbottom(float bottom) {
    cam->bottom = bottom;
}
float camera::getbottom() const {
    return cam->bottom;
}

} // namespace vek
