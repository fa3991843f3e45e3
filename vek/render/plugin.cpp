// Plug-in elements: the base class of engines, media loaders and effect plug-ins.
#include "vek/render/plugin.h"
#include "vek/scene/types.h"

#include <cstring>

#include "vek/util/littleendian.h"

namespace vek {

namespace {

// Supplies the neutral behaviour that a plug-in inherits for whatever it does not override, and
// keeps the text that ties an element to its catalogue entry. That text lives in a record owned by
// the element; the catalogue and the effect, as friends, reach its private operations. writehead
// and readhead carry it through a stored chunk, so the two must agree on id and layout.
constexpr std::uint32_t headid = vekutil::chunkid("PLG1");
constexpr unsigned long textcountsize = 4;

} // namespace

struct plugin::record {
    vekutil::text plugid;
};

plugin::plugin() : plg(new record) {
    setelementtype(vek::plugintype);
}

plugin::plugin(unsigned short name, float start, float end, unsigned short modify,
               unsigned short parent)
    : element(name, start, end, modify, parent), plg(new record) {
    setelementtype(vek::plugintype);
}

// Makes a record of its own for the copy, since each destructor deletes the one it holds.
plugin::plugin(plugin const& other) : element(other), plg(new record(*other.plg)) {
    setelementtype(vek::plugintype);
}

plugin& plugin::operator=(plugin const& other) {
    if (this != &other) {
        element::operator=(other);
        plg->plugid = other.plg->plugid;
    }
    return *this;
}

plugin::~plugin() {
    delete plg;
}

void plugin::set(unsigned short, unsigned long, float*) {}

void plugin::set(unsigned short, float*) {}

void plugin::get(unsigned short, unsigned long, float*) {}

void plugin::get(unsigned short, float*) {}

void plugin::read(vekutil::chunk&) {}

void plugin::write(vekutil::chunk&) {}

bool plugin::beginsequence(vek::render*) {
    return false;
}

bool plugin::beginframe(vek::render*) {
    return false;
}

bool plugin::endframe(vek::render*) {
    return false;
}

bool plugin::endsequence(vek::render*) {
    return false;
}

vekutil::text const& plugin::getdesc() const {
    return vekutil::blank_text;
}

unsigned long plugin::getmask() const {
    return 0;
}

vekutil::text const& plugin::getfiletypes() const {
    return vekutil::blank_text;
}

unsigned short plugin::getrenderpoint() const {
    return renderpointinplace;
}

bool plugin::addcontrols(vek::render*, vekgui::dialog*, unsigned long) {
    return false;
}

bool plugin::delcontrols(vek::render*, vekgui::dialog*) {
    return false;
}

vek::element* plugin::design(vek::render*, unsigned long) {
    return nullptr;
}

bool plugin::render(vek::render*) {
    return false;
}

bool plugin::operator==(plugin const& other) const {
    return plg->plugid == other.plg->plugid;
}

bool plugin::operator!=(plugin const& other) const {
    return !(*this == other);
}

vekutil::text const& plugin::getplugid() const {
    return plg->plugid;
}

void plugin::setplugid(vekutil::text const& plugid) {
    plg->plugid = plugid;
}

// The size must be set before allocate, which works from it. When no memory is obtained the size
// goes back to 0, so the chunk does not announce bytes it lacks.
void plugin::writehead(vekutil::chunk& c) {
    c.id = headid;
    c.size = std::uint32_t(plg->plugid.size());
    c.allocate();
    if (c.data == nullptr) {
        c.size = 0;
        return;
    }
    // Bytes that the text does not fill stay zero.
    std::memset(c.data, 0, c.size);
    plg->plugid.write(c.data);
}

// The size is checked against the four length bytes before they are read and subtracted; a smaller
// size would wrap round to a huge limit.
void plugin::readhead(vekutil::chunk& c, vekutil::text& plugid) {
    if (c.id != headid) {
        return;
    }
    // A record whose stored length runs past the chunk names no plug-in.
    if (c.data == nullptr || c.size < textcountsize ||
        vekutil::le::get32(c.data) > c.size - textcountsize) {
        // With a size of 10, for example, at most 6 characters fit, so a stored length of 7 ends
        // here.
        plugid.clear();
        return;
    }
    plugid.read(c.data);
}

} // namespace vek
