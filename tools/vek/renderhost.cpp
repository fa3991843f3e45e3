// The vek command's host.
#include "tools/vek/renderhost.h"

#include "vek/render/render.h"
#include "vek/scene/time.h"
#include "vek/util/registry.h"

namespace vektool {

namespace {

// Hands the render the pictures of its two host tracks and stores the engine names. The pictures
// come from two feeds, picked by the render's clock, or from stills scaled once in setclips. With
// feeds, getframe turns the clock position into a frame number, releases the frames before it and
// refers the image to the feed's picture. The destructor calls releaseclips, which still calls the
// feeds, so a feed must live until the host is gone or releaseclips has run.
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
    // Releases the frames of feed t before `frame` that are not yet released.
    void releasebefore(int t, unsigned long frame) {
        // next only moves up, so no frame number is released twice: with next at 3 and frame 6,
        // frames 3, 4 and 5 go. A frame below next releases nothing.
        for (; feeds[t] != nullptr && next[t] < frame; ++next[t]) {
            feeds[t]->release(next[t]);
        }
    }

    clipfeed* feeds[2] = {nullptr, nullptr};
    vekutil::image stills[2]; // shown when there are no feeds
    unsigned long first[2] = {0, 0};
    unsigned long next[2] = {0, 0}; // the first frame of each feed not yet released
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

void renderhost::setclips(clipfeed* a, clipfeed* b, unsigned long firsta, unsigned long firstb) {
    // Must come first: it needs the old feeds and counters, which the lines below overwrite.
    releaseclips();
    m->feeds[0] = a;
    m->feeds[1] = b;
    m->first[0] = m->next[0] = firsta;
    m->first[1] = m->next[1] = firstb;
}

void renderhost::setclips(vekutil::image const& a, vekutil::image const& b, std::uint32_t width,
                          std::uint32_t height) {
    // getframe prefers a feed to a still, so the feeds have to be cleared for the stills to show.
    setclips(nullptr, nullptr);
    scaled(a, width, height, m->stills[0]);
    scaled(b, width, height, m->stills[1]);
}

void renderhost::releaseclips() {
    vek::time const& clock = getrender()->gettime();
    // Positions 0 to length both count, hence the 1: length 100 at scale 4 gives 26 frames, 0 to
    // 25.
    unsigned long const frames =
        clock.scale > 0 ? static_cast<unsigned long>(clock.length / clock.scale) + 1 : 1;
    for (int t = 0; t < 2; ++t) {
        m->releasebefore(t, m->first[t] + frames);
        // With the feed cleared, a second call, such as the destructor's, releases nothing.
        m->feeds[t] = nullptr;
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
        // The track test comes first because it guards the index into stills.
        if ((track != 1 && track != 2) || m->stills[track - 1].buffer == nullptr) {
            return false;
        }
        image->copyref(m->stills[track - 1]);
        return true;
    }
    vek::time const& clock = getrender()->gettime();
    long const step = clock.scale > 0 ? clock.position / clock.scale : clock.position;
    // Position 10 at scale 4 with a first frame of 5 gives step 2 and frame 7; a negative step
    // shows the first frame.
    long const frame = long(m->first[track - 1]) + (step < 0 ? 0 : step);
    m->releasebefore(int(track - 1), static_cast<unsigned long>(frame));
    vekutil::image const* clip = feed->frame(static_cast<unsigned long>(frame));
    // The texture size the effect gave the image at the start of the sequence stays.
    bool const samesize =
        clip != nullptr && image->width == clip->width && image->height == clip->height;
    std::uint32_t const powwidth = image->powwidth;
    std::uint32_t const powheight = image->powheight;
    float const powscalex = image->powscalex;
    float const powscaley = image->powscaley;
    image->cleanup();
    if (clip == nullptr) {
        // The first failure is kept; later ones do not replace it.
        if (m->failure.empty()) {
            m->failure = std::string(track == 1 ? "clip A" : "clip B") + ": " + feed->problem();
        }
        return false;
    }
    image->copyref(*clip);
    // A powwidth of 0 means there was no texture size to keep, and a picture of another size
    // brings its own.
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
