// The vek command's host.
#include "tools/vek/renderhost.h"

#include "vek/render/render.h"
#include "vek/scene/time.h"
#include "vek/util/registry.h"

namespace vektool {

namespace {

void filldefault(vekutil::registry& key, char const* name) {
    vekutil::text value;
    if (!key.getstring(name, value)) {
        key.setstring(name, defaultengine);
    }
}

} // namespace

struct renderhost::record {
    clipfeed* feeds[2] = {nullptr, nullptr};
    long held[2] = {-1, -1}; // the frame of each feed last handed out
    std::string failure;
};

renderhost::renderhost() : m(new record) {}

renderhost::~renderhost() {
    releaseclips();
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

void renderhost::setclips(clipfeed* a, clipfeed* b) {
    releaseclips();
    m->feeds[0] = a;
    m->feeds[1] = b;
}

void renderhost::releaseclips() {
    for (int t = 0; t < 2; ++t) {
        if (m->feeds[t] != nullptr && m->held[t] >= 0) {
            m->feeds[t]->release(static_cast<unsigned long>(m->held[t]));
        }
        m->held[t] = -1;
    }
}

std::string const& renderhost::failure() const {
    return m->failure;
}

bool renderhost::getframe(unsigned long track, vekutil::image* image) {
    if (image == nullptr) {
        return false;
    }
    clipfeed* feed = track == 1 || track == 2 ? m->feeds[track - 1] : nullptr;
    if (feed == nullptr) {
        image->cleanup();
        return false;
    }
    vek::time const& clock = getrender()->gettime();
    long const frame = clock.scale > 0 ? clock.position / clock.scale : clock.position;
    long& held = m->held[track - 1];
    if (held >= 0 && held < frame) {
        feed->release(static_cast<unsigned long>(frame - 1));
    }
    held = frame;
    vekutil::image const* clip = feed->frame(static_cast<unsigned long>(frame < 0 ? 0 : frame));
    // The texture size the effect gave the image at the start of the sequence stays.
    bool const samesize =
        clip != nullptr && image->width == clip->width && image->height == clip->height;
    std::uint32_t const powwidth = image->powwidth;
    std::uint32_t const powheight = image->powheight;
    float const powscalex = image->powscalex;
    float const powscaley = image->powscaley;
    image->cleanup();
    if (clip == nullptr) {
        if (m->failure.empty()) {
            m->failure = std::string(track == 1 ? "clip A" : "clip B") + ": " + feed->problem();
        }
        return false;
    }
    image->copyref(*clip);
    if (samesize && powwidth != 0) {
        image->powwidth = powwidth;
        image->powheight = powheight;
        image->powscalex = powscalex;
        image->powscaley = powscaley;
    }
    return true;
}

bool renderhost::endframe(unsigned long, vekutil::image*) {
    return true;
}

vekutil::text renderhost::gethostid() {
    return "vek";
}

} // namespace vektool
