// An envelope: keyed values pushed into one channel of another element at every frame.
#include "vek/scene/envelope.h"
#include "vek/scene/types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "vek/render/render.h"
#include "vek/util/littleendian.h"

namespace vek {

namespace {

// Keeps a list of timed keys, interpolates between them and sends the result to the element linked
// as modify target. beginsequence completes the list with keys at 0.0 and 1.0, so that each
// beginframe can ask calculate for a value anywhere in that span and pass it on through set. The
// search in calculate expects ascending times; insertkey keeps that order, while setkey and
// readkeys store keys as they are given. Keys and target channel live in one record owned by the
// envelope, which write and read turn into a chunk and back.
constexpr std::uint32_t envelopeid = vekutil::chunkid("ENV1");
// Key times closer than this count as the same time, so 0.5 and 0.5009 name one key.
constexpr float keytolerance = 0.001f;
constexpr unsigned long pushedvalues = 10;
// Attribute and key count between the head and the keys.
constexpr unsigned long fixedpayload = 6;

bool near(float a, float b) {
    return std::fabs(a - b) < keytolerance;
}

// The tension/continuity/bias weights of one segment's two ends.
struct weights {
    float a0, b0, a1, b1;
};

// With all components 0 each weight is 1. An x of 1 makes the weights of that end 0, which
// flattens the curve there.
weights segmentweights(point3d const& s0, point3d const& s1) {
    weights w;
    w.a0 = (1.0f - s0.x) * (1.0f + s0.y) * (1.0f + s0.z);
    w.b0 = (1.0f - s0.x) * (1.0f - s0.y) * (1.0f - s0.z);
    w.a1 = (1.0f - s1.x) * (1.0f - s1.y) * (1.0f + s1.z);
    w.b1 = (1.0f - s1.x) * (1.0f + s1.y) * (1.0f - s1.z);
    return w;
}

// Hermite basis functions of t.
struct basis {
    float h1, h2, h3, h4;
};

// At t = 0 only h1 is 1 and at t = 1 only h2 is, so the curve meets both keys. At t = 0.5 the four
// are 0.5, 0.5, 0.125 and -0.125.
basis hermite(float t) {
    basis h;
    float const t2 = t * t;
    float const t3 = t2 * t;
    h.h2 = 3.0f * t2 - t3 - t3;
    h.h1 = 1.0f - h.h2;
    h.h4 = t3 - t2;
    h.h3 = h.h4 - t2 + t;
    return h;
}

// The neighbour of a segment that shapes the tangent at one of its ends: its values and
// the segment length's share of the span of time the tangent covers. With no count the
// tangent takes its end form.
struct neighbour {
    float const* values = nullptr;
    unsigned short count = 0;
    float adj = 0.0f;
};

// For a segment from 0.2 to 0.5 with the previous key at 0.0, adj is 0.3 / 0.5 = 0.6. A zero span
// is not divided by and gives the end form. The values are borrowed from the key, which must
// outlive the result.
neighbour tangentneighbour(envkey const* k, float length, float span) {
    neighbour n;
    if (k != nullptr && span != 0.0f) {
        n.values = k->getvalues();
        n.count = k->getvaluecount();
        n.adj = length / span;
    }
    return n;
}

// One segment of the curve, from the values p0 to the values p1.
struct segment {
    float const* p0;
    float const* p1;
    neighbour before;
    neighbour after;
};

// The spline's value j within segment s, for the basis of the position in it.
float splinevalue(segment const& s, unsigned short j, basis const& h, weights const& w) {
    float const p0 = s.p0[j];
    float const p1 = s.p1[j];
    float const d = p1 - p0;
    float dd0;
    // Tested for each value, because a neighbouring key may hold fewer values than the segment's
    // own keys.
    if (j < s.before.count) {
        dd0 = s.before.adj * (w.a0 * (p0 - s.before.values[j]) + w.b0 * d);
    } else {
        // With neutral weights this is d. If both ends take this form, the spline becomes a
        // straight line.
        dd0 = 0.5f * (w.a0 + w.b0) * d;
    }
    float ds1;
    if (j < s.after.count) {
        ds1 = s.after.adj * (w.a1 * d + w.b1 * (s.after.values[j] - p1));
    } else {
        ds1 = 0.5f * (w.a1 + w.b1) * d;
    }
    return p0 * h.h1 + p1 * h.h2 + dd0 * h.h3 + ds1 * h.h4;
}

// The key at a boundary of the sequence: a linear copy of k at time.
envkey boundarycopy(envkey const& k, float time) {
    envkey copy(k);
    copy.settime(time);
    // Type 1 is the linear case in calculate.
    copy.settype(1);
    return copy;
}

} // namespace

struct envelope::record {
    unsigned short attribute = 0;
    std::vector<envkey> keys;
};

envelope::envelope() : env(new record) {
    setelementtype(envelopetype);
}

envelope::envelope(unsigned short name, float start, float end, unsigned short modify,
                   unsigned short parent)
    : element(name, start, end, modify, parent), env(new record) {
    setelementtype(envelopetype);
}

// Copies the record itself, so the two envelopes do not share keys. The base copy brings no links.
envelope::envelope(envelope const& other) : element(other), env(new record(*other.env)) {
    setelementtype(envelopetype);
}

// Assigns the record's contents and not the pointer, so each envelope still deletes its own.
envelope& envelope::operator=(envelope const& other) {
    if (this != &other) {
        element::operator=(other);
        *env = *other.env;
    }
    return *this;
}

envelope::~envelope() {
    delete env;
}

element* envelope::clone() {
    return new envelope(*this);
}

bool envelope::operator==(envelope const& other) const {
    return element::operator==(other) && env->attribute == other.env->attribute &&
           env->keys == other.env->keys;
}

bool envelope::operator!=(envelope const& other) const {
    return !(*this == other);
}

void envelope::setattribute(unsigned short attribute) {
    env->attribute = attribute;
}

unsigned short envelope::getattribute() const {
    return env->attribute;
}

// Clearing first makes all n keys default ones; resize alone would keep the old keys.
void envelope::createkeys(unsigned long n) {
    env->keys.clear();
    env->keys.resize(n);
}

unsigned long envelope::getkeycount() const {
    return env->keys.size();
}

// An index out of range leaves out as it was.
void envelope::getkey(unsigned long i, envkey& out) const {
    if (i < env->keys.size()) {
        out = env->keys[i];
    }
}

// Returns the first key within the tolerance, not the nearest, or the key count if there is none.
std::size_t envelope::findkey(float time) const {
    auto const& keys = env->keys;
    std::size_t i = 0;
    while (i < keys.size() && !near(keys[i].gettime(), time)) {
        ++i;
    }
    return i;
}

bool envelope::getkey(float time, envkey& out) const {
    std::size_t const i = findkey(time);
    if (i == env->keys.size()) {
        return false;
    }
    out = env->keys[i];
    return true;
}

void envelope::setkey(unsigned long i, envkey const& k) {
    if (i < env->keys.size()) {
        env->keys[i] = k;
    }
}

// Replaces an existing key near that time and adds nothing when there is none.
void envelope::setkey(envkey const& k) {
    std::size_t const i = findkey(k.gettime());
    if (i < env->keys.size()) {
        env->keys[i] = k;
    }
}

// Returns 0 after replacing a key, otherwise the position of the new one.
unsigned long envelope::insertkey(envkey const& k) {
    auto& keys = env->keys;
    std::size_t const same = findkey(k.gettime());
    if (same < keys.size()) {
        keys[same] = k;
        return 0;
    }
    // Inserting before the first later key keeps the times ascending: 0.25 goes to position 1
    // among 0.0, 0.5 and 1.0.
    auto const later = std::find_if(
        keys.begin(), keys.end(), [&k](envkey const& key) { return key.gettime() > k.gettime(); });
    auto const placed = keys.insert(later, k);
    return static_cast<unsigned long>(placed - keys.begin());
}

void envelope::deletekey(float time) {
    auto& keys = env->keys;
    if (keys.size() == 1) {
        keys.clear();
        return;
    }
    // Compares exactly, without the tolerance that findkey allows.
    auto const exact = std::find_if(keys.begin(), keys.end(),
                                    [time](envkey const& key) { return key.gettime() == time; });
    if (exact != keys.end()) {
        keys.erase(exact);
    }
}

// The caller must provide room for as many values as the keys hold; without keys, out is left
// untouched.
void envelope::calculate(float time, float* out) const {
    auto const& keys = env->keys;
    if (keys.empty() || out == nullptr) {
        return;
    }
    if (keys.size() == 1) {
        std::copy_n(keys[0].getvalues(), keys[0].getvaluecount(), out);
        return;
    }
    std::size_t const last = keys.size() - 2;
    std::size_t i = 0;
    // A time equal to a key's belongs to the segment ending there. Stopping at last keeps i + 1
    // inside the list.
    while (i < last && !(time <= keys[i + 1].gettime())) {
        ++i;
    }
    envkey const& k0 = keys[i];
    envkey const& k1 = keys[i + 1];
    float const t0 = k0.gettime();
    float const t1 = k1.gettime();
    float const length = t1 - t0;
    // Used when both keys share one time, where the division below is skipped.
    float t = time < t0 ? 0.0f : 1.0f;
    if (length != 0.0f) {
        t = (time - t0) / length;
    }
    unsigned short const count = std::min(k0.getvaluecount(), k1.getvaluecount());
    float const* p0 = k0.getvalues();
    float const* p1 = k1.getvalues();
    // The key at the end of the segment decides how the segment is interpolated.
    switch (k1.gettype()) {
    case 0: {
        // A key at 0.0 or 1.0 counts as the end of the curve, so what lies beyond it does not
        // shape the tangent.
        envkey const* kp = i > 0 && t0 != 0.0f ? &keys[i - 1] : nullptr;
        envkey const* kn = i < last && t1 != 1.0f ? &keys[i + 2] : nullptr;
        segment const s{p0, p1, tangentneighbour(kp, length, kp ? t1 - kp->gettime() : 0.0f),
                        tangentneighbour(kn, length, kn ? kn->gettime() - t0 : 0.0f)};
        basis const h = hermite(t);
        weights const w = segmentweights(*k0.getspline(), *k1.getspline());
        for (unsigned short j = 0; j < count; ++j) {
            out[j] = splinevalue(s, j, h, w);
        }
        break;
    }
    case 1:
        for (unsigned short j = 0; j < count; ++j) {
            out[j] = p0[j] + t * (p1[j] - p0[j]);
        }
        break;
    case 2:
        // Holds the earlier key's values until the time is within 0.001 of the later key.
        std::copy_n(near(time, t1) ? p1 : p0, count, out);
        break;
    default:
        break;
    }
}

// A first key at 0.2 gets a copy at 0.0, and the last key one at 1.0. The copies stay in the list,
// so a second run adds none and write stores them too.
bool envelope::beginsequence(render* /*r*/) {
    auto& keys = env->keys;
    if (keys.empty()) {
        return true;
    }
    if (keys.front().gettime() != 0.0f) {
        insertkey(boundarycopy(keys.front(), 0.0f));
    }
    if (keys.back().gettime() != 1.0f) {
        insertkey(boundarycopy(keys.back(), 1.0f));
    }
    return true;
}

bool envelope::beginframe(render* r) {
    element* target = getmodifyptr();
    if (r == nullptr || target == nullptr) {
        return true;
    }
    // Values the keys do not supply reach the target as 0.0.
    float values[pushedvalues] = {};
    calculate(r->getpercent(), values);
    target->set(env->attribute, values);
    return true;
}

void envelope::write(vekutil::chunk& c) {
    head& h = gethead();
    unsigned long keybytes = 0;
    for (envkey const& k : env->keys) {
        keybytes += k.size();
    }
    c.id = envelopeid;
    // The 20 is 14 bytes of fixed head fields plus the 6 of fixedpayload.
    c.size = std::uint32_t(h.textname.size() + 20 + keybytes);
    c.allocate();
    if (c.data == nullptr) {
        return;
    }
    unsigned char* p = writehead(c.data);
    vekutil::le::put16(p, env->attribute);
    vekutil::le::put32(p + 2, std::uint32_t(env->keys.size()));
    p += fixedpayload;
    for (envkey const& k : env->keys) {
        p = k.write(p);
    }
    // textname.size() counts one byte more than writehead stores, so room remains after the last
    // key.
    std::fill(p, c.data + c.size, 0);
}

void envelope::read(vekutil::chunk& c) {
    if (c.id != envelopeid) {
        return;
    }
    // Without a block the size counts as 0, so the checks below return before data is read.
    unsigned long const size = c.data != nullptr ? c.size : 0;
    unsigned long offset = readhead(c.data, size);
    env->attribute = 0;
    env->keys.clear();
    // The offset is at most size, so the subtraction cannot wrap. Two to five bytes still yield
    // the attribute.
    if (size - offset < fixedpayload) {
        if (size - offset >= 2) {
            env->attribute = vekutil::le::get16(c.data + offset);
        }
        return;
    }
    env->attribute = vekutil::le::get16(c.data + offset);
    unsigned long const stated = vekutil::le::get32(c.data + offset + 2);
    offset += fixedpayload;
    readkeys(c.data + offset, size - offset, stated);
}

// Stops at the stated count or when the rest cannot hold another record. A record longer than the
// remaining room ends the reading, and the keys before it are kept.
void envelope::readkeys(unsigned char* p, unsigned long room, unsigned long stated) {
    auto& keys = env->keys;
    // No more keys than the smallest records the payload could hold.
    keys.reserve(std::min(stated, room / envkey::fixedsize));
    for (unsigned long n = 0; n < stated && room >= envkey::fixedsize; ++n) {
        unsigned long const bytes = envkey::storedsize(p);
        if (bytes > room) {
            break;
        }
        keys.emplace_back().read(p);
        p += bytes;
        room -= bytes;
    }
}

} // namespace vek
