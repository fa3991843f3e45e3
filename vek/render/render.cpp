// The context in which an effect is played, and the frame cycle that drives effect and engine.
#include "vek/render/render.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "vek/render/host.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginorg.h"
#include "vek/scene/effect.h"
#include "vek/scene/options.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"
#include "vek/util/tga.h"

namespace vek {

namespace {

constexpr unsigned long previewflag = 1;
// 1.33333, not exactly 4/3.
constexpr std::uint32_t standardaspectbits = 0x3FAAAA8F;
constexpr char const* squarelogo = "{prodpath}:images:icons:logo128x128.tga";
constexpr char const* widelogo = "{prodpath}:images:icons:logo160x120.tga";
constexpr unsigned short enginename = 1;

float clamped(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// Truncates toward zero into the clock's 32-bit range; not a number gives 0.
std::int32_t toticks(float value) {
    // Only not-a-number compares unequal to itself. It has to be caught first, because it would
    // fail both range tests below and reach the cast, which is undefined for it.
    if (!(value == value)) {
        return 0;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    // 2147483648.0f is exactly 2 to the 31st, while INT32_MAX has no exact float. Testing with >=
    // therefore stops every value the cast below could not hold.
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    return std::int32_t(value);
}

} // namespace

struct render::record {
    unsigned long flags = 0;
    unsigned long width = 0;
    unsigned long height = 0;
    vekutil::image* dest = nullptr;
    vek::time time;
    unsigned long hdc = 0;
    unsigned long hwnd = 0;
    vek::host* host = nullptr;
    color back{0.0f, 0.0f, 0.0f, 0.0f};
    float aspect = 0.0f;
    float percent = 0.0f;
    vek::effect effect;
    // Owned, though a raw pointer: replaced only in beginsequence, and released through the
    // effect's destroyelement.
    plugin* engine = nullptr;
    bool insequence = false;

    // The holds and the reverse switch of the effect's options; none without options.
    struct timing {
        // Both holds are fractions of the clock's length, not ticks.
        float holdstart = 0.0f;
        float holdend = 0.0f;
        bool reverse = false;
    };

    // Read afresh on each call, so a change to the options takes effect at the next calculate.
    timing gettiming() {
        timing t;
        if (options const* o = effect.getoptions()) {
            t.holdstart = o->getholdstart();
            t.holdend = o->getholdend();
            t.reverse = o->getreverse();
        }
        return t;
    }

    bool loaded() const { return effect.getname().length() != 0; }
};

render::render() : m(new record) {
    m->effect.setrender(this);
}

// The new record starts with a null engine, and the assignment leaves it so; the copy gets its
// engine from its own beginsequence.
render::render(render const& other) : m(new record) {
    m->effect.setrender(this);
    *this = other;
}

render& render::operator=(render const& other) {
    if (this == &other) {
        return *this;
    }
    record& r = *m;
    record const& o = *other.m;
    r.flags = o.flags;
    r.width = o.width;
    r.height = o.height;
    r.dest = o.dest;
    r.time = o.time;
    r.hdc = o.hdc;
    r.hwnd = o.hwnd;
    r.host = o.host;
    r.back = o.back;
    r.aspect = o.aspect;
    r.percent = o.percent;
    r.effect = o.effect;
    // The link is set again after the assignment, so that the effect points to this render and not
    // to the other one.
    r.effect.setrender(this);
    r.insequence = o.insequence;
    return *this;
}

render::~render() {
    // The order matters: the sequence ends while engine and effect both still exist, and the
    // engine goes before the record, since the effect that destroys it is embedded there.
    endsequence();
    m->effect.destroyelement(m->engine);
    m->engine = nullptr;
    delete m;
}

void render::setflags(unsigned long flags) {
    m->flags = flags;
}

unsigned long render::getflags() const {
    return m->flags;
}

void render::changeflags(unsigned long bits, bool on) {
    if (on) {
        m->flags |= bits;
    } else {
        m->flags &= ~bits;
    }
}

void render::setwidth(unsigned long width) {
    m->width = width;
}

unsigned long render::getwidth() const {
    return m->width;
}

void render::setheight(unsigned long height) {
    m->height = height;
}

unsigned long render::getheight() const {
    return m->height;
}

void render::setdest(vekutil::image* dest) {
    m->dest = dest;
}

vekutil::image* render::getdest() const {
    return m->dest;
}

void render::settime(time const& t) {
    m->time = t;
}

time& render::gettime() {
    return m->time;
}

void render::setcurrent(long position) {
    m->time.position = std::int32_t(position);
}

long render::getcurrent() const {
    return m->time.position;
}

void render::sethdc(unsigned long hdc) {
    m->hdc = hdc;
}

unsigned long render::gethdc() const {
    return m->hdc;
}

void render::sethwnd(unsigned long hwnd) {
    m->hwnd = hwnd;
}

unsigned long render::gethwnd() const {
    return m->hwnd;
}

void render::sethost(host* h) {
    m->host = h;
}

host* render::gethost() const {
    return m->host;
}

void render::setback(color const& back) {
    m->back = back;
}

color& render::getback() {
    return m->back;
}

float render::getaspect() const {
    return m->aspect;
}

void render::setaspect(float aspect) {
    m->aspect = aspect;
}

float render::getpercent() const {
    return m->percent;
}

void render::setpercent(float percent) {
    m->percent = percent;
}

effect* render::geteffect() {
    // The effect is a member of the record, so this address stays the same for the life of the
    // render, even across assignment.
    return &m->effect;
}

plugin* render::getengine() const {
    return m->engine;
}

void render::calculate() {
    record::timing const t = m->gettiming();
    float const hold = t.holdstart + t.holdend;
    float percent = m->time.length != 0 ? float(m->time.position) / float(m->time.length) : 0.0f;
    percent = percent - t.holdstart;
    // Holds totalling 1.0 or more leave no unheld part; dividing then would be by zero or would
    // flip the sign.
    if (hold < 1.0f) {
        percent = percent / (1.0f - hold);
    }
    // The clamp is what makes the holds: with the same numbers, position 100 falls below 0 and
    // stays at 0.0, and position 900 gives 1.3 and stays at 1.0.
    percent = clamped(percent);
    if (t.reverse) {
        percent = 1.0f - percent;
    }
    m->percent = percent;
    m->aspect = std::bit_cast<float>(standardaspectbits);
}

void render::calctimefrompercent() {
    record::timing const t = m->gettiming();
    float const hold = t.holdstart + t.holdend;
    float a = clamped(m->percent);
    if (t.reverse) {
        a = 1.0f - a;
    }
    if (hold < 1.0f) {
        a = (1.0f - hold) * a;
    }
    float const share = t.holdstart + a;
    m->time.position = toticks(float(m->time.length) * share);
}

bool render::beginsequence() {
    record& r = *m;
    // The old sequence must end before the engine can be exchanged, so that the engine that began
    // it also ends it.
    if (r.insequence) {
        endsequence();
    }
    if (!r.loaded()) {
        return true;
    }
    if (r.host != nullptr) {
        vekutil::text wanted;
        char const* const setting = (r.flags & previewflag) != 0 ? "Prev_Engine" : "Rend_Engine";
        bool const named =
            r.host->getregistry()->getstring(setting, wanted) && wanted.length() != 0;
        // An engine already bearing the wanted name is reused from one sequence to the next.
        if (named && (r.engine == nullptr || r.engine->getplugname() != wanted)) {
            r.effect.destroyelement(r.engine);
            element* made =
                r.host->getpluginorg()->newelement(wanted, enginename, 0.0f, 1.0f, 0, 0);
            // An element that is not a plug-in gives null here and is deleted below. The previous
            // engine is already gone, so the sequence then runs without one.
            r.engine = dynamic_cast<plugin*>(made);
            if (r.engine == nullptr) {
                delete made;
            }
        }
    }
    // Percent and aspect must be current before effect and engine begin, since both are handed
    // this render to read.
    calculate();
    r.effect.beginsequence(this);
    if (r.engine != nullptr) {
        r.engine->beginsequence(this);
    }
    r.insequence = true;
    return true;
}

bool render::beginframe() {
    // The flag stays false while no effect is loaded, so each frame tries again and the sequence
    // starts with the first frame after loading.
    if (!m->insequence) {
        beginsequence();
    }
    if (!m->loaded()) {
        return true;
    }
    calculate();
    m->effect.beginframe(this);
    if (m->engine != nullptr) {
        m->engine->beginframe(this);
    }
    return true;
}

bool render::renderframe() {
    if (m->loaded() && m->engine != nullptr) {
        m->engine->render(this);
        return true;
    }
    if (m->dest != nullptr) {
        vekutil::image logo;
        // A logo that cannot be read does not end the step: it is cleaned up, still copied to the
        // destination, and true is returned.
        if (!vekutil::readtga(m->width == m->height ? squarelogo : widelogo, &logo)) {
            logo.cleanup();
        }
        logo.copyconvert(*m->dest);
    }
    return true;
}

bool render::endframe() {
    if (!m->loaded()) {
        return true;
    }
    // Ending runs opposite to beginning: the engine, begun last, finishes while the effect is
    // still within its frame.
    if (m->engine != nullptr) {
        m->engine->endframe(this);
    }
    m->effect.endframe(this);
    return true;
}

bool render::endsequence() {
    // The sequence flag makes a repeated call do nothing, so the destructor can call this
    // unconditionally.
    if (!m->insequence || !m->loaded()) {
        return true;
    }
    if (m->engine != nullptr) {
        m->engine->endsequence(this);
    }
    m->effect.endsequence(this);
    m->insequence = false;
    return true;
}

} // namespace vek
