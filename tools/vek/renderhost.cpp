// The vek command's host.
#include "tools/vek/renderhost.h"

#include "vek/util/registry.h"

namespace vektool {

namespace {

void scaled(vekutil::image const& source, std::uint32_t width, std::uint32_t height,
            vekutil::image& target) {
    target.cleanup();
    target.type = 18;
    target.roworder = 2;
    target.rowalign = 4;
    target.width = target.bufwidth = width;
    target.height = target.bufheight = height;
    if (target.createbuffer()) {
        source.copyconvert(target);
    }
}

void filldefault(vekutil::registry& key, char const* name) {
    vekutil::text value;
    if (!key.getstring(name, value)) {
        key.setstring(name, defaultengine);
    }
}

} // namespace

struct renderhost::record {
    vekutil::image clips[2];
};

renderhost::renderhost() : m(new record) {}

renderhost::~renderhost() {
    delete m;
}

bool renderhost::openconfiguration() {
    vekutil::registry& key = *getregistry();
    if (!key.open(configurationroot, configurationkey) &&
        !key.create(configurationroot, configurationkey)) {
        return false;
    }
    filldefault(key, "Rend_Engine");
    filldefault(key, "Prev_Engine");
    return true;
}

vekutil::text renderhost::renderengine() {
    vekutil::text value;
    getregistry()->getstring("Rend_Engine", value);
    return value;
}

void renderhost::setclips(vekutil::image const& a, vekutil::image const& b, std::uint32_t width,
                          std::uint32_t height) {
    scaled(a, width, height, m->clips[0]);
    scaled(b, width, height, m->clips[1]);
}

bool renderhost::getframe(unsigned long track, vekutil::image* image) {
    if (image == nullptr) {
        return false;
    }
    if (track != 1 && track != 2) {
        image->cleanup();
        return false;
    }
    vekutil::image const& clip = m->clips[track - 1];
    // The texture size the effect gave the image at the start of the sequence stays.
    bool const samesize = image->width == clip.width && image->height == clip.height;
    std::uint32_t const powwidth = image->powwidth;
    std::uint32_t const powheight = image->powheight;
    float const powscalex = image->powscalex;
    float const powscaley = image->powscaley;
    image->cleanup();
    image->copy(clip);
    if (samesize && powwidth != 0) {
        image->powwidth = powwidth;
        image->powheight = powheight;
        image->powscalex = powscalex;
        image->powscaley = powscaley;
    }
    return image->buffer != nullptr;
}

bool renderhost::endframe(unsigned long, vekutil::image*) {
    return true;
}

vekutil::text renderhost::gethostid() {
    return "vek";
}

} // namespace vektool
