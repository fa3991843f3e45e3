// The picture loader: reads a still once per sequence and hands copies to its media element.
#include "plugins/pictures/pictureloader.h"

#include <string>

#include "plugins/pictures/picturefile.h"
#include "vek/scene/media.h"
#include "vek/scene/time.h"
#include "vek/scene/types.h"

namespace vekpictures {

namespace {

// Supplies a media element with a still picture that is read once and copied out on each render.
// beginsequence fills the private record and sets its open flag last, render delivers only while
// that flag is set, and endsequence clears flag and picture. A render before a successful
// beginsequence or after endsequence therefore changes nothing. Both beginsequence and render look
// up the target afresh through mediatarget, so no pointer to it is kept between calls.
vek::media* mediatarget(vek::element* target) {
    return target != nullptr && target->getelementtype() == vek::mediatype
               ? static_cast<vek::media*>(target)
               : nullptr;
}

// Copies picture into the media's image, keeping the shared texture size of an image of the
// same size.
void deliver(vekutil::image const& picture, vekutil::image& into) {
    // Compared and saved before the assignment, which overwrites the texture fields along with the
    // pixels.
    bool const samesize = into.width == picture.width && into.height == picture.height;
    std::uint32_t const powwidth = into.powwidth;
    std::uint32_t const powheight = into.powheight;
    float const powscalex = into.powscalex;
    float const powscaley = into.powscaley;
    into = picture;
    // A powwidth of 0 is taken as no texture size given yet, so there is nothing to put back.
    if (samesize && powwidth != 0) {
        into.powwidth = powwidth;
        into.powheight = powheight;
        into.powscalex = powscalex;
        into.powscaley = powscaley;
    }
}

} // namespace

// The texts live here because the getters return references, which must stay valid after the call.
struct pictureloader::record {
    vekutil::image picture;
    bool open = false;
    vekutil::text const name{loadername};
    vekutil::text const desc{loaderdesc};
    vekutil::text const types{loadertypes};
    vekutil::text const text{loadertext};
};

pictureloader::pictureloader(unsigned short name, float start, float end, unsigned short modify,
                             unsigned short parent)
    : plugin(name, start, end, modify, parent), m(new record) {}

// Each loader makes and deletes a record of its own; sharing the pointer would delete it twice.
pictureloader::pictureloader(pictureloader const& other) : plugin(other), m(new record) {
    m->picture = other.m->picture;
    m->open = other.m->open;
}

pictureloader& pictureloader::operator=(pictureloader const& other) {
    if (this != &other) {
        plugin::operator=(other);
        // The record stays and only its state is copied, as the texts are const and equal in every
        // loader.
        m->picture = other.m->picture;
        m->open = other.m->open;
    }
    return *this;
}

pictureloader::~pictureloader() {
    delete m;
}

vek::element* pictureloader::clone() {
    return new pictureloader(*this);
}

bool pictureloader::beginsequence(vek::render*) {
    // Cleared first, so a failed start cannot leave the picture of an earlier sequence to be
    // rendered.
    m->open = false;
    m->picture.cleanup();
    vek::media* source = mediatarget(getmodifyptr());
    if (source == nullptr) {
        return false;
    }
    std::string problem;
    if (!readpicture(source->getfilename(), m->picture, problem)) {
        return false;
    }
    // The media's own clock is fetched and altered, not built anew, which keeps its position.
    vek::time clock = source->gettime();
    clock.rate = 25;
    clock.scale = 1;
    clock.length = 1;
    source->settime(clock);
    m->open = true;
    return true;
}

bool pictureloader::render(vek::render*) {
    vek::media* source = mediatarget(getmodifyptr());
    if (!m->open || source == nullptr) {
        return false;
    }
    // A copy is handed over, so changes made to the media's image do not reach the kept picture.
    deliver(m->picture, *source->getimage());
    return true;
}

bool pictureloader::endsequence(vek::render*) {
    m->open = false;
    m->picture.cleanup();
    return true;
}

vekutil::text const& pictureloader::getplugname() const {
    return m->name;
}

vekutil::text const& pictureloader::getdesc() const {
    return m->desc;
}

unsigned short pictureloader::getplugtype() const {
    return vek::plugtypeloader;
}

vekutil::text const& pictureloader::getplugtext() const {
    return m->text;
}

vekutil::text const& pictureloader::getfiletypes() const {
    return m->types;
}

} // namespace vekpictures
