// One frei0r instance of a vek transition.
#include "plugins/frei0r/transition.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "plugins/frei0r/moduleeffect.h"
#include "plugins/frei0r/parameters.h"
#include "plugins/frei0r/trackhost.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/media.h"
#include "vek/scene/options.h"
#include "vek/scene/time.h"
#include "vek/scene/types.h"
#include "vek/util/image.h"

namespace vekfrei0r {

namespace {

// Progress 0..1 becomes a position on a clock this long.
constexpr std::int32_t clocklength = 1000000;

// Whether a media element of a host track may crop its picture, which writes into it.
bool writeshostpictures(vek::effect& e) {
    for (unsigned long i = 0; i < e.getlistcount(vek::mediatype); ++i) {
        auto const* m = dynamic_cast<vek::media const*>(e.getlistitem(vek::mediatype, i));
        // Modifiers count like crop margins, since they may bring in a crop that the media's own
        // values do not show.
        if (m != nullptr && m->ishost() &&
            (m->getcropleft() != 0 || m->getcroptop() != 0 || m->getcropright() != 0 ||
             m->getcropbottom() != 0 || m->getmodifiercount() != 0)) {
            return true;
        }
    }
    return false;
}

std::string sizetext(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

struct transition::record {
    record(std::uint32_t width, std::uint32_t height) : host(width, height) {}

    trackhost host;
    vekutil::image dest;
    double values[parametercount] = {};
    bool ownreverse = false; // the effect's own reverse option
    // update compares this with the parameter to tell whether the sequence must begin again.
    bool reversed = false;   // the "reverse" value the running sequence was begun with
    // A black frame for both tracks while the sequence begins, before the host gives frames.
    std::vector<std::uint32_t> blank;

    vek::render& render() { return *host.getrender(); }

    // (Re)begins the sequence with the reverse setting of the parameter.
    void begin() {
        vek::render& r = render();
        r.endsequence();
        reversed = values[reverseindex] >= 0.5;
        // An effect without options plays forwards only.
        if (vek::options* o = r.geteffect()->getoptions(); o != nullptr) {
            // The two reversals cancel out: an effect that is itself reversed, played with
            // "reverse" on, runs forwards.
            o->setreverse(ownreverse != reversed);
        }
        r.beginsequence();
    }
};

transition::transition(std::unique_ptr<record> r) : m(std::move(r)) {}

transition::~transition() {
    // Ends the sequence while the record, with the pictures the render points to, is still alive.
    m->render().endsequence();
}

// Prepares everything a frame needs, in an order that matters: settings key, effect, tracks,
// output record, clock, then the sequence. An early return destroys the half-made record through
// its unique_ptr.
std::unique_ptr<transition> transition::make(vekutil::text const& effect, std::uint32_t width,
                                             std::uint32_t height, std::string& problem) {
    if (width == 0 || height == 0 || width > maxside || height > maxside) {
        problem = "frames of " + sizetext(width, height) +
                  " pixels cannot be rendered: each side must be 1 to " + std::to_string(maxside);
        return nullptr;
    }
    auto m = std::make_unique<record>(width, height);
    for (int i = 0; i < parametercount; ++i) {
        m->values[i] = parameters[i].initial;
    }
    if (!m->host.configure(qualityof(m->values[qualityindex]),
                           antialiasof(m->values[antialiasindex]), problem)) {
        return nullptr;
    }
    vek::render& r = m->render();
    vek::effect& e = *r.geteffect();
    if (!e.read(effect) || e.getname().length() == 0) {
        problem = "the effect file " + nativeform(effect) + " is damaged or is no effect file";
        return nullptr;
    }
    // Read before begin, which overwrites the effect's option with the combined direction.
    m->ownreverse = e.getoptions() != nullptr && e.getoptions()->getreverse();
    // Has to precede settracks, so that the blank frames are already copied for an effect that
    // writes into its pictures.
    m->host.copyframes(writeshostpictures(e));

    vekutil::image& dest = m->dest;
    dest = frameview(width, height);
    m->blank.assign(std::size_t(width) * height, 0xFF000000u);
    m->host.settracks(m->blank.data(), m->blank.data());
    r.setwidth(width);
    r.setheight(height);
    r.setdest(&dest);
    vek::time clock;
    clock.rate = 25;
    clock.scale = 1;
    clock.length = clocklength;
    r.settime(clock);
    r.setback(vek::color{0.0f, 0.0f, 0.0f, 1.0f});
    m->begin();
    // Asked only after begin, since the sequence has to be started before a missing engine shows.
    if (r.getengine() == nullptr) {
        problem = std::string("the rendering engine \"") + enginename +
                  "\" is not installed in the product folder's plugins";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<transition>(new transition(std::move(m)));
}

void transition::setparameter(int index, double value) {
    if (index < 0 || index >= parametercount) {
        return;
    }
    // Only progress is clamped on entry. The others are kept as given, so getparameter returns
    // them unchanged, and are converted when update uses them.
    m->values[index] = index == progressindex ? clampedprogress(value) : value;
}

double transition::getparameter(int index) const {
    return index >= 0 && index < parametercount ? m->values[index] : 0.0;
}

void transition::update(std::uint32_t const* one, std::uint32_t const* two, std::uint32_t* out,
                        std::string& problem) {
    problem.clear();
    if (out == nullptr) {
        return;
    }
    vekutil::image& dest = m->dest;
    // Returns before tracks or settings are touched; changed parameters wait for the next call
    // with both inputs.
    if (one == nullptr || two == nullptr) {
        std::memset(out, 0, dest.bufbytes);
        return;
    }
    // The new frames go in before a possible begin, so that a restarted sequence finds them and
    // not those of an earlier call, which the caller may have freed.
    m->host.settracks(one, two);
    dest.buffer = reinterpret_cast<unsigned char*>(out);
    // The result is not needed here: rendering goes on after a refusal, and problem carries the
    // message.
    m->host.configure(qualityof(m->values[qualityindex]), antialiasof(m->values[antialiasindex]),
                      problem);
    if ((m->values[reverseindex] >= 0.5) != m->reversed) {
        m->begin();
    }
    vek::render& r = m->render();
    // Progress 0.25 becomes position 250000 of the 1000000 on the clock.
    r.setcurrent(long(std::lround(m->values[progressindex] * clocklength)));
    r.beginframe();
    r.renderframe();
    r.endframe();
    if (!m->blank.empty()) {
        // The tracks no longer point at the blank frame. Assigning a new vector gives its memory
        // back, which clear would keep: about 8 MB at 1920 x 1080.
        m->blank = std::vector<std::uint32_t>();
    }
}

} // namespace vekfrei0r
