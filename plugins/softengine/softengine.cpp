// The software engine plug-in element.
#include "plugins/softengine/softengine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "plugins/softengine/cpu/spankernels.h"
#include "plugins/softengine/panel.h"
#include "plugins/softengine/rasteriser.h"
#include "plugins/softengine/scenebuilder.h"
#include "plugins/softengine/settings.h"
#include "plugins/softengine/threadpool.h"
#include "vek/gui/desktop.h"
#include "vek/gui/dialog.h"
#include "vek/render/host.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/options.h"
#include "vek/util/image.h"

namespace softengine {

namespace {

constexpr int largestsupersampling = 4;
constexpr std::uint8_t bgratype = 18;
constexpr std::uint8_t rawtype = 64;

// Adding 0.5 before the cut to an integer rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The
// clamp keeps the result within 0 to 255, so packed can shift it without spilling into the next
// channel.
std::uint32_t byteof(float v) {
    return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Blue goes into the lowest byte and alpha into the highest, the order in which resolveblocks
// takes the samples apart.
std::uint32_t packed(vek::color const& c) {
    return byteof(c.blue) | byteof(c.green) << 8 | byteof(c.red) << 16 | byteof(c.alpha) << 24;
}

bool holdsview(vekutil::image const& im) {
    if (im.buffer == nullptr || im.width == 0 || im.height == 0 || im.pixelbytes == 0) {
        return false;
    }
    // The sums are done in 64 bits so that large offsets or row sizes cannot wrap round and pass
    // the test. The height is known not to be 0 here, so the subtraction is sound. A 40 x 30 view
    // of four-byte pixels in 160-byte rows, without offsets, ends at 29 * 160 + 40 * 4 = 4800.
    std::uint64_t const lastrow = std::uint64_t(im.yoffset) + im.height - 1;
    std::uint64_t const end = std::uint64_t(im.byteoffset) + lastrow * im.rowbytes +
                              (std::uint64_t(im.xoffset) + im.width) * im.pixelbytes;
    return end <= im.bufbytes;
}

// Where the four channels of a destination pixel go; -1 for a channel it does not have.
struct layout {
    short red = -1, green = -1, blue = -1, alpha = -1;
    bool grey = false; // one channel: the mean of red, green and blue
};

layout layoutof(vekutil::image const& im) {
    layout l;
    if (im.type == rawtype) {
        return {2, 1, 0, 3, false};
    }
    im.indexes(l.red, l.green, l.blue, l.alpha);
    // A picture without red but with an alpha index has a single channel, and that index is where
    // the grey value is written.
    l.grey = l.red < 0 && l.alpha >= 0;
    return l;
}

// Writes internal rows [first, end), samples' rows from first on, into the destination's rows,
// averaging factor x factor blocks of samples into one pixel. Blue with red and alpha with green
// are summed two at a time in the halves of a word (at most 16 x 255 each).
template <int factor>
void resolveblocks(std::uint32_t const* samples, int samplewidth, vekutil::image& dest,
                   layout const& l, int first, int end) {
    constexpr std::uint32_t n = factor * factor;
    auto const mean = [](std::uint32_t sum) {
        // Adding half the count rounds the mean to nearest: with 4 samples, a sum of 6 gives (6 +
        // 2) / 4 = 2 instead of 1.
        return static_cast<unsigned char>((sum + n / 2) / n);
    };
    // y counts destination rows while first and end count sample rows, so both must be multiples
    // of factor or a block would be split between bands. The samples begin at row first: with
    // factor 2 and first 8, y starts at 4 and its block at offset 0.
    for (int y = first / factor; y < end / factor; ++y) {
        unsigned char* d = dest.rowaddress(std::uint32_t(y));
        std::uint32_t const* top =
            samples + std::size_t(y * factor - first) * std::size_t(samplewidth);
        for (std::uint32_t x = 0; x < dest.width; ++x, d += dest.pixelbytes) {
            std::uint32_t br = 0, ga = 0;
            for (int j = 0; j < factor; ++j) {
                std::uint32_t const* s =
                    top + std::size_t(j) * std::size_t(samplewidth) + std::size_t(x) * factor;
                for (int i = 0; i < factor; ++i) {
                    br += s[i] & 0x00FF00FFu;
                    ga += (s[i] >> 8) & 0x00FF00FFu;
                }
            }
            unsigned char const blue = mean(br & 0xFFFFu), red = mean(br >> 16);
            unsigned char const green = mean(ga & 0xFFFFu), alpha = mean(ga >> 16);
            if (l.grey) {
                d[l.alpha] = static_cast<unsigned char>((blue + green + red) / 3);
                continue;
            }
            d[l.blue] = blue;
            d[l.green] = green;
            d[l.red] = red;
            // A destination without alpha has index -1 here, and writing through it would touch
            // the byte before the pixel.
            if (l.alpha >= 0) {
                d[l.alpha] = alpha;
            }
        }
    }
}

// Whether the destination's pixels are four bytes laid out as the samples are.
bool assamples(vekutil::image const& dest, layout const& l) {
    return dest.pixelbytes == 4 && !l.grey && l.blue == 0 && l.green == 1 && l.red == 2 &&
           l.alpha == 3;
}

void resolve(std::uint32_t const* samples, int samplewidth, vekutil::image& dest, layout const& l,
             int factor, int first, int end) {
    // The span kernel averages two sample rows straight into destination pixels, which works only
    // when these have the byte order of the samples. Other layouts take the general templates
    // below.
    if (factor == 2 && assamples(dest, l)) {
        for (int y = first / 2; y < end / 2; ++y) {
            std::uint32_t const* top =
                samples + std::size_t(y * 2 - first) * std::size_t(samplewidth);
            chosenspans().averaged(
                top, top + samplewidth,
                reinterpret_cast<std::uint32_t*>(dest.rowaddress(std::uint32_t(y))),
                int(dest.width));
        }
        return;
    }
    switch (factor) {
    case 1:
        return resolveblocks<1>(samples, samplewidth, dest, l, first, end);
    case 2:
        return resolveblocks<2>(samples, samplewidth, dest, l, first, end);
    case 3:
        return resolveblocks<3>(samples, samplewidth, dest, l, first, end);
    // render clamps the factor to 1 to 4, so only 4 arrives here.
    default:
        return resolveblocks<4>(samples, samplewidth, dest, l, first, end);
    }
}

// Without a render or a host the key is null, and readsettings then returns the defaults.
settings settingsof(vek::render* r) {
    vek::host* h = r != nullptr ? r->gethost() : nullptr;
    return readsettings(h != nullptr ? h->getregistry() : nullptr);
}

// Red is in the lowest byte of this colour, the reverse of packed: 0xFF0000 gives full blue. Alpha
// is set to 1, as the setting holds none.
vek::color colorof(long colorref) {
    auto const part = [colorref](int shift) { return float((colorref >> shift) & 0xFF) / 255.0f; };
    return vek::color{part(0), part(8), part(16), 1.0f};
}

} // namespace

struct engine::record {
    vekutil::text name{enginename};
    vekutil::text desc{enginedesc};
    std::unique_ptr<threadpool> pool;
    rasteriser raster;
    scenebuilder scene;

    panel controls;

    // The pool is replaced only when the wanted count differs from its size, so calling this for
    // every frame keeps the threads alive, and a changed setting takes effect at the next frame.
    void preparepool(settings const& s) {
        unsigned const wanted = threadcount(s);
        if (!pool || pool->size() != wanted) {
            pool = std::make_unique<threadpool>(wanted);
        }
    }
};

engine::engine(unsigned short name, float start, float end, unsigned short modify,
               unsigned short parent)
    : plugin(name, start, end, modify, parent), p(std::make_unique<record>()) {}

// A copy starts with a fresh record, so it shares neither pool, rasteriser state nor media
// pictures with the engine it came from.
engine::engine(engine const& other) : plugin(other), p(std::make_unique<record>()) {}

// Defined here because the unique_ptr can destroy a record only where that type is complete.
engine::~engine() = default;

vek::element* engine::clone() {
    return new (std::nothrow) engine(*this);
}

// The channels are the element's own: the plug-in base's set and get, which do nothing, are passed
// over on purpose.
// NOLINTBEGIN(bugprone-parent-virtual-call)
void engine::set(unsigned short channel, unsigned long index, float* values) {
    element::set(channel, index, values);
}
void engine::set(unsigned short channel, float* values) {
    element::set(channel, values);
}
void engine::get(unsigned short channel, unsigned long index, float* values) {
    element::get(channel, index, values);
}
void engine::get(unsigned short channel, float* values) {
    element::get(channel, values);
}
// NOLINTEND(bugprone-parent-virtual-call)

bool engine::beginsequence(vek::render* r) {
    // Pictures may remain from a sequence that was never ended, so they are dropped at this end as
    // well. The pool is prepared now so that the first frame need not start the threads.
    p->scene.forgettextures();
    p->preparepool(settingsof(r));
    return true;
}

bool engine::beginframe(vek::render*) {
    return true;
}

bool engine::endframe(vek::render*) {
    return true;
}

bool engine::endsequence(vek::render*) {
    // Only the pictures go; the pool stays for a following sequence.
    p->scene.forgettextures();
    return true;
}

vekutil::text const& engine::getplugname() const {
    return p->name;
}
vekutil::text const& engine::getdesc() const {
    return p->desc;
}
unsigned short engine::getplugtype() const {
    return enginetype;
}
vekutil::text const& engine::getplugtext() const {
    return vekutil::blank_text;
}

// Checks the destination before anything is drawn, then fills the rasteriser from the scene and
// draws it in bands, each averaged down to destination pixels unless the drawing goes there
// directly. Settings are read again on every call, so changes apply between frames of one
// sequence.
bool engine::render(vek::render* r) {
    if (r == nullptr || r->getdest() == nullptr) {
        return false;
    }
    vekutil::image& dest = *r->getdest();
    // The limit of 65536 pixels a side keeps the sizes in samples small enough for int: at factor
    // 4 that is 262144.
    if (!holdsview(dest) || dest.width > (1u << 16) || dest.height > (1u << 16)) {
        return false;
    }
    layout const l = layoutof(dest);
    // Colour output needs all three indexes, since resolveblocks writes through them without a
    // test of its own.
    if (!l.grey && (l.red < 0 || l.green < 0 || l.blue < 0)) {
        return false;
    }
    settings const s = settingsof(r);
    p->preparepool(s);
    vek::effect& e = *r->geteffect();
    vek::options const* opts = e.getoptions();
    int const factor = std::clamp(samplesperside(s, opts != nullptr ? opts->getantialias() : 0), 1,
                                  largestsupersampling);
    int const width = int(dest.width) * factor;
    int const height = int(dest.height) * factor;
    // With one sample per pixel and the samples' own byte layout, the rasteriser can write the
    // destination itself and no resolving is needed.
    bool const direct = factor == 1 && dest.type == bgratype && dest.pixelbytes == 4;

    // Other than straight into a four-byte destination, each band is drawn into rows of its own
    // and written from there.
    target t;
    t.width = width;
    t.height = height;
    if (direct) {
        t.top = dest.rowaddress(0);
        // The stride is measured between two row addresses, so it takes in padding and either row
        // order. A picture of one row has no second address to measure.
        t.stride = dest.height > 1 ? dest.rowaddress(1) - dest.rowaddress(0) : 0;
    }

    // The sizes are already in samples. The last argument is the factor when samples decide
    // coverage only, and 1 when each sample is coloured on its own. begin must come before build,
    // which adds triangles to the rasteriser, and draw comes last.
    p->raster.begin(width, height, coverageonly(s) ? factor : 1);
    p->scene.build(e, p->raster, width, height);
    p->raster.draw(*p->pool, t, packed(s.ownback ? colorof(s.back) : r->getback()), factor,
                   [&](int first, int end, target const& band) {
                       if (!direct) {
                           // The band's top is the sample row first, as resolve expects, and only
                           // the destination rows of this band are written.
                           resolve(reinterpret_cast<std::uint32_t const*>(band.top), width, dest, l,
                                   factor, first, end);
                       }
                   });
    return true;
}

bool engine::addcontrols(vek::render* r, vekgui::dialog* dlg, unsigned long positionid) {
    vek::host* h = r != nullptr ? r->gethost() : nullptr;
    // The address of a function in this file identifies the module that holds it, whichever
    // program has loaded it.
    vek::platform::ulongptr const module =
        vekgui::moduleof(reinterpret_cast<void const*>(&settingsof));
    // The panel's colour button is a custom control of this module's own class.
    vekgui::dialog::initcontrols(module);
    return p->controls.open(module, dlg, positionid, h != nullptr ? h->getregistry() : nullptr);
}

bool engine::delcontrols(vek::render*, vekgui::dialog* dlg) {
    return p->controls.close(dlg);
}

} // namespace softengine
