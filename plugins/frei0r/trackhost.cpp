// The host of one frei0r transition instance.
#include "plugins/frei0r/trackhost.h"

#include "plugins/softengine/settings.h"
#include "vek/util/registry.h"

namespace vekfrei0r {

namespace {

// Gives the renderer its input pictures and its engine settings. configure opens the registry key
// for a pair of settings, filling it where needed; settracks stores where the two frames lie, and
// getframe hands them out by reference. A change made with copyframes takes effect at the next
// settracks.
std::string keyname(long quality, long antialias) {
    return std::string(configurationkey) + "\\q" + std::to_string(quality) + "a" +
           std::to_string(antialias);
}

// Writes a value only when the key holds another, so that opening a key already made costs
// no write to the store.
bool ensurestring(vekutil::registry& key, char const* name, char const* value) {
    vekutil::text held;
    return (key.getstring(name, held) && held == value) || key.setstring(name, value);
}

bool ensurenumber(vekutil::registry& key, char const* name, long value) {
    // Starts unequal to value, so that a match can only come from what getnumber stored.
    long held = value + 1;
    return (key.getnumber(name, held) && held == value) || key.setnumber(name, value);
}

} // namespace

// Type and sizes are set before the two calc calls, which work from them. The transition's output
// record is made here too, and its bufbytes gives the size of a whole frame.
vekutil::image frameview(std::uint32_t width, std::uint32_t height) {
    vekutil::image image;
    image.type = 18;
    image.roworder = 2;
    image.rowalign = 4;
    image.width = image.bufwidth = width;
    image.height = image.bufheight = height;
    image.calcbytes();
    image.calcpowers();
    return image;
}

struct trackhost::record {
    vekutil::image tracks[2];
    bool copying = false;
    std::vector<std::uint32_t> copies[2];
    // The key now open and complete; empty while there is none.
    std::string key;
    std::string refused; // the last key the store refused, not asked for again
};

trackhost::trackhost(std::uint32_t width, std::uint32_t height) : m(new record) {
    m->tracks[0] = frameview(width, height);
    m->tracks[1] = frameview(width, height);
}

trackhost::~trackhost() {
    delete m;
}

// Asking again for the current settings returns at once, so this can run before every frame.
// Settings 1 and 0 give the key "Software\vek\frei0r\q1a0".
bool trackhost::configure(long quality, long antialias, std::string& problem) {
    std::string const name = keyname(quality, antialias);
    if (name == m->key) {
        return true;
    }
    if (name == m->refused) {
        return false;
    }
    // Until every value is in place no key counts as open, so a failure below cannot leave the old
    // name looking current.
    m->key.clear();
    vekutil::registry& key = *getregistry();
    bool const ready = key.create(configurationroot, name.c_str()) &&
                       ensurestring(key, "Rend_Engine", enginename) &&
                       ensurestring(key, "Prev_Engine", enginename) &&
                       ensurenumber(key, softengine::qualityvalue, quality) &&
                       ensurenumber(key, softengine::antialiasvalue, antialias);
    if (!ready) {
        key.close();
        m->refused = name;
        problem = "cannot open or make the configuration key HKEY_CURRENT_USER\\" + name +
                  " (is the configuration store damaged or not writable? VEK_REGISTRY names "
                  "another folder for it)";
        return false;
    }
    m->key = name;
    // Only the latest refusal is remembered, and a success forgets it, so that key may then be
    // tried again.
    m->refused.clear();
    return true;
}

void trackhost::settracks(std::uint32_t const* one, std::uint32_t const* two) {
    std::uint32_t const* frames[2] = {one, two};
    for (int t = 0; t < 2; ++t) {
        vekutil::image& track = m->tracks[t];
        if (m->copying) {
            // assign reuses the vector's memory from frame to frame when the size is unchanged.
            m->copies[t].assign(frames[t], frames[t] + std::size_t(track.width) * track.height);
            frames[t] = m->copies[t].data();
        }
        // Without copies, nothing writes to the pictures of the tracks.
        track.buffer = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(frames[t]));
    }
}

void trackhost::copyframes(bool copy) {
    m->copying = copy;
}

bool trackhost::getframe(unsigned long track, vekutil::image* image) {
    if (image == nullptr) {
        return false;
    }
    if (track != 1 && track != 2) {
        image->cleanup();
        return false;
    }
    vekutil::image const& frame = m->tracks[track - 1];
    // The texture size the effect gave the image at the start of the sequence stays.
    bool const keep =
        image->width == frame.width && image->height == frame.height && image->powwidth != 0;
    // copyref replaces these fields with the track's own, so they are saved before it and put back
    // after.
    std::uint32_t const powwidth = image->powwidth;
    std::uint32_t const powheight = image->powheight;
    float const powscalex = image->powscalex;
    float const powscaley = image->powscaley;
    image->copyref(frame);
    if (keep) {
        image->powwidth = powwidth;
        image->powheight = powheight;
        image->powscalex = powscalex;
        image->powscaley = powscaley;
    }
    // False as well while the track has been given no frame.
    return image->buffer != nullptr;
}

bool trackhost::endframe(unsigned long, vekutil::image*) {
    return true;
}

vekutil::text trackhost::gethostid() {
    return "frei0r";
}

} // namespace vekfrei0r
