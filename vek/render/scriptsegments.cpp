// Writes the timed segments of the real-time engine's script.
#include "vek/render/scriptsegments.h"
#include "vek/scene/types.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"

namespace vek {

namespace {

// Turns the envelopes attached to objects, surfaces and options into Timed lines on a shared
// scriptwriter. A public write method walks the modifiers; the writer for the attribute copies the
// keys, has spansof lay them out as spans and works out the value for each channel. The values
// then pass through writesegment, which fits the span between the holds, and writeline, which
// composes the text. Nothing is collected here, so lines reach the script in the order of the
// calls. The copies let placement change its keys while the envelopes stay as they are.
constexpr unsigned short dissolveattribute = 1;
constexpr unsigned short morphattribute = 2;
constexpr unsigned short placementattribute = 3;
// Surface attributes are numbered apart from the object attributes above: 1, 2 and 3 occur in both
// sets, so an attribute has a meaning only together with the kind of element that carries the
// envelope.
constexpr unsigned short colorattribute = 1;
constexpr unsigned short specularattribute = 2;
constexpr unsigned short shineattribute = 3;
constexpr unsigned short smoothattribute = 5;
constexpr unsigned short opacityattribute = 17;
constexpr unsigned short lightdirectionattribute = 7;

// The code on the zero-length hold lines. It is the number lightcode gives for type 1; objectcode
// never returns it.
constexpr long holdcode = 1;
constexpr float degreestoradians = 0.0174532924f;
// A divisor, not a factor: a color value of 0.8 goes out as 0.1 on the ar, ag and ab channels.
constexpr float ambientshare = 8.0f;
constexpr float nospline[3] = {0.0f, 0.0f, 0.0f};

// Indexed by the position of a value in a placement key. The written array and the chosen flags in
// writeplacement use the same order, so all three must change together.
char const* const placementchannels[envkey::maxvalues] = {"x",  "y",  "z",  "ox", "oy",
                                                          "oz", "sx", "sy", "sz"};

// Set while the hold lines of a segment are written, so that they are written plainly.
thread_local bool writingholds = false;

// A key as the script sees it: every missing value is 0.
struct keycopy {
    float time = 0.0f;
    float spline[3] = {};
    unsigned short type = 0;
    float values[envkey::maxvalues] = {};
};

// One span of the effect and the key that ends it.
struct keyspan {
    // Points into the vector from copykeys, which stays in key order even when the spans run
    // backwards.
    std::size_t index;
    float start;
    float end;
};

// An envelope without keys gives an empty vector, from which spansof makes no spans, so no Timed
// line is written for it.
std::vector<keycopy> copykeys(envelope const& env) {
    std::vector<keycopy> keys(env.getkeycount());
    envkey k;
    for (unsigned long i = 0; i < keys.size(); ++i) {
        env.getkey(i, k);
        keycopy& c = keys[i];
        c.time = k.gettime();
        point3d const* s = k.getspline();
        c.spline[0] = s->x;
        c.spline[1] = s->y;
        c.spline[2] = s->z;
        c.type = k.gettype();
        for (unsigned short v = 0; v < k.getvaluecount(); ++v) {
            c.values[v] = k.getvalue(v);
        }
    }
    return keys;
}

// Forward, the keys in index order, each span running from the key before; reversed, the
// keys in descending order with their spans mirrored, so that the effect plays backwards.
std::vector<keyspan> spansof(std::vector<keycopy> const& keys, bool reverse) {
    std::vector<keyspan> spans;
    spans.reserve(keys.size());
    std::size_t const m = keys.size();
    for (std::size_t step = 0; step < m; ++step) {
        if (!reverse) {
            // Times 0, 0.4 and 1 give the spans 0 to 0, 0 to 0.4 and 0.4 to 1. A first key later
            // than 0 is approached from the start of the effect.
            float const start = step == 0 ? 0.0f : keys[step - 1].time;
            spans.push_back({step, start, keys[step].time});
        } else {
            std::size_t const i = m - 1 - step;
            // The last key has none after it and takes 1 instead, so the first mirrored span
            // starts at 0. Times 0, 0.4 and 1 give 0 to 0 for key 2, 0 to 0.6 for key 1 and 0.6 to
            // 1 for key 0.
            float const later = i + 1 < m ? keys[i + 1].time : 1.0f;
            spans.push_back({i, 1.0f - later, 1.0f - keys[i].time});
        }
    }
    return spans;
}

// Differs from lightcode only for type 1, which is 0 here and 1 there, so the two cannot be
// swapped.
long objectcode(unsigned short type) {
    switch (type) {
    case 1:
        return 0;
    case 2:
        return 7;
    default:
        return 6;
    }
}

long lightcode(unsigned short type) {
    switch (type) {
    case 1:
        return 1;
    case 2:
        return 7;
    default:
        return 6;
    }
}

// The envelopes among an element's modifiers, in order.
template <typename visitor> void foreachenvelope(element& e, visitor visit) {
    for (unsigned long i = 0; i < e.getmodifiercount(); ++i) {
        element* modifier = e.getmodifier(i);
        if (modifier->getelementtype() != envelopetype) {
            continue;
        }
        // The type number alone does not prove the class: a modifier that carries envelopetype but
        // is no envelope object is passed over.
        if (auto* env = dynamic_cast<envelope*>(modifier)) {
            visit(*env);
        }
    }
}

// The comparison is also false for a NaN, which therefore comes out as 0.
float abovezero(float value) {
    return value > 0.0f ? value : 0.0f;
}

} // namespace

// Both references are kept, not copied, so the writer and the options must outlive this object.
// The options are read again on each call, and a change to them shows in the lines written
// afterwards.
scriptsegments::scriptsegments(scriptwriter& out, options const& settings)
    : out(out), settings(settings) {}

void scriptsegments::rotate(float degrees, float& x, float& y) {
    float const r = degrees * degreestoradians;
    double const c = std::cos(double(r));
    double const s = std::sin(double(r));
    // Both results are worked out before either is stored, because each needs the old x and y.
    // Positive degrees turn clockwise with y pointing up: 90 takes (1, 0) to (0, -1), up to
    // rounding.
    float const turnedx = float(c * double(x)) + float(s * double(y));
    float const turnedy = float(c * double(y)) - float(s * double(x));
    x = turnedx;
    y = turnedy;
}

void scriptsegments::nudge(float& x, float& y, float z) {
    // At z 0 the shift is -0.003 in x and +0.006 in y. It vanishes for x at z 4 and for y at z 5,
    // and changes sign beyond.
    x = x - (4.0f - z) * 0.00075f;
    y = y + (5.0f - z) * 0.0012f;
}

void scriptsegments::writeobject(object& obj, unsigned short j, unsigned long n) {
    foreachenvelope(obj, [&](envelope const& env) {
        unsigned short const attribute = env.getattribute();
        if (j >= 1 && attribute != dissolveattribute) {
            return;
        }
        switch (attribute) {
        case dissolveattribute:
            writedissolve(env, obj, n);
            break;
        case morphattribute:
            writemorph(env, n);
            break;
        case placementattribute:
            writeplacement(env, obj, n);
            break;
        default:
            break;
        }
    });
}

void scriptsegments::writesurface(surface& srf, object const& obj, unsigned long n) {
    foreachenvelope(srf, [&](envelope const& env) { writesurfacekeys(env, obj, n); });
}

void scriptsegments::writelightdirection(options& opts, unsigned long n) {
    foreachenvelope(opts, [&](envelope const& env) {
        if (env.getattribute() != lightdirectionattribute) {
            return;
        }
        std::vector<keycopy> const keys = copykeys(env);
        for (keyspan const& s : spansof(keys, settings.getreverse())) {
            keycopy const& k = keys[s.index];
            // Zero degrees means the direction (0, -1). A key value of 90 turns it to (-1, 0),
            // written as ox -1 and oy 0.
            float x = 0.0f;
            float y = -1.0f;
            rotate(k.values[0], x, y);
            long const code = lightcode(k.type);
            writesegment(s.start, s.end, code, n, "ox", x, k.spline);
            writesegment(s.start, s.end, code, n, "oy", y, k.spline);
        }
    });
}

void scriptsegments::writedissolve(envelope const& env, object const& obj, unsigned long n) {
    // Written once per envelope, ahead of its Timed lines and even if it has no keys, but only
    // when the object's own dissolve is exactly 0.
    if (obj.getdissolve() == 0.0f) {
        out.setline("tm", 1.0);
    }
    std::vector<keycopy> const keys = copykeys(env);
    for (keyspan const& s : spansof(keys, settings.getreverse())) {
        keycopy const& k = keys[s.index];
        // The channel runs opposite to the key: a dissolve of 0.25 is written as 0.75.
        writesegment(s.start, s.end, objectcode(k.type), n, "ta", 1.0f - k.values[0], k.spline);
    }
}

void scriptsegments::writemorph(envelope const& env, unsigned long n) {
    std::vector<keycopy> const keys = copykeys(env);
    for (keyspan const& s : spansof(keys, settings.getreverse())) {
        keycopy const& k = keys[s.index];
        writesegment(s.start, s.end, objectcode(k.type), n, "mrph", k.values[0], k.spline);
    }
}

// Goes over the spans twice. The first pass nudges end keys and settles which channels are needed;
// the second rotates and writes. The choice holds for the whole envelope: a chosen channel gets a
// line at every key, including those where it does not change.
void scriptsegments::writeplacement(envelope const& env, object const& obj, unsigned long n) {
    std::vector<keycopy> keys = copykeys(env);
    std::size_t const m = keys.size();
    float const flight = settings.getflightrotation();
    bool const reverse = settings.getreverse();
    // Each of the three conditions includes the one before. The first forces the x and y channels,
    // the second rotates the positions, and the third corrects and forces the z rotation.
    bool const flying = obj.gettransition() && flight != 0.0f;
    bool const flyingalone = flying && obj.getparent() == 0;
    bool const turning = flyingalone && settings.getobjectrotation();

    // The engine turns a flying object itself; the middle keys give up that share of their
    // z rotation.
    if (turning && m > 1) {
        // Angles above 180 count as the short way round: 270 becomes -90, so the middle keys gain
        // 90 degrees instead of losing 270.
        float const turn = flight > 180.0f ? flight - 360.0f : flight;
        for (std::size_t i = 1; i + 1 < m; ++i) {
            keys[i].values[5] -= turn;
        }
    }

    bool chosen[envkey::maxvalues] = {};
    // The comparison below sees positions before the flight rotation, which can turn a move in x
    // alone into a move in y. Forcing both channels keeps such a move from being lost.
    chosen[0] = chosen[1] = flying;
    chosen[5] = turning;
    std::vector<keyspan> const spans = spansof(keys, reverse);
    for (std::size_t s = 0; s < spans.size(); ++s) {
        std::size_t const i = spans[s].index;
        float* v = keys[i].values;
        // Only the first and last keys qualify, and z and the scales do not matter. With three
        // keys at the origin the ends move to (-0.003, 0.006) while the middle stays, so x and y
        // then differ between keys and get chosen.
        if ((i == 0 || i + 1 == m) && v[0] == 0.0f && v[1] == 0.0f && v[3] == 0.0f &&
            v[4] == 0.0f && v[5] == 0.0f) {
            nudge(v[0], v[1], v[2]);
        }
        // The key before in span order has already been nudged, so final unrotated values are
        // compared. A channel that keeps one value through all keys is left out unless it was
        // forced above.
        if (s > 0) {
            float const* before = keys[spans[s - 1].index].values;
            for (unsigned short c = 0; c < envkey::maxvalues; ++c) {
                chosen[c] = chosen[c] || v[c] != before[c];
            }
        }
    }

    for (keyspan const& s : spans) {
        keycopy& k = keys[s.index];
        float* v = k.values;
        // True for a key at time 0 in either direction; reversed, its span ends at 1. The mirrored
        // form also accepts a time too small to change 1.0f, such as 1e-9. Such a key keeps its
        // position unrotated.
        bool const endsatstart = reverse ? 1.0f - k.time == 1.0f : k.time == 0.0f;
        if (flyingalone && !endsatstart) {
            rotate(flight, v[0], v[1]);
        }
        // The script's z, ox and oy run opposite to the key's. The signs change only here, after
        // the nudge and the rotation, which work on the key's own values.
        float const written[envkey::maxvalues] = {v[0], v[1], -v[2], -v[3], -v[4],
                                                  v[5], v[6], v[7],  v[8]};
        for (unsigned short c = 0; c < envkey::maxvalues; ++c) {
            if (chosen[c]) {
                writesegment(s.start, s.end, objectcode(k.type), n, placementchannels[c],
                             written[c], k.spline);
            }
        }
    }
}

void scriptsegments::writesurfacekeys(envelope const& env, object const& obj, unsigned long n) {
    unsigned short const attribute = env.getattribute();
    std::vector<keycopy> const keys = copykeys(env);
    for (keyspan const& s : spansof(keys, settings.getreverse())) {
        keycopy const& k = keys[s.index];
        float const* v = k.values;
        long const code = objectcode(k.type);
        auto const segment = [&](char const* channel, float value) {
            writesegment(s.start, s.end, code, n, channel, value, k.spline);
        };
        switch (attribute) {
        case colorattribute:
            segment("dr", v[0]);
            segment("dg", v[1]);
            segment("db", v[2]);
            segment("ar", v[0] / ambientshare);
            segment("ag", v[1] / ambientshare);
            segment("ab", v[2] / ambientshare);
            break;
        case specularattribute:
            segment("sr", v[0]);
            segment("sg", v[1]);
            segment("sb", v[2]);
            break;
        case shineattribute:
            segment("sp", v[0]);
            break;
        case smoothattribute:
            segment("smoo", v[0]);
            break;
        case opacityattribute:
            // The object's own dissolve comes off the opacity: 0.75 with a dissolve of 0.25 gives
            // 0.5, and with 0.9 gives 0 rather than a negative value.
            segment("ta", abovezero(v[0] - obj.getdissolve()));
            break;
        default:
            break;
        }
    }
}

void scriptsegments::writesegment(float a, float b, long code, unsigned long n, char const* channel,
                                  float value, float const* spline) {
    // Set only during the nested calls below. Without it a hold line, which itself starts at 0 or
    // ends at 1, would call for another hold line without end and would be squeezed like an
    // ordinary span.
    bool const plain = writingholds;
    bool closinghold = false;
    if (!plain) {
        float const holdstart = settings.getholdstart();
        float const holdend = settings.getholdend();
        if (holdstart != 0.0f && a == 0.0f) {
            writingholds = true;
            writesegment(0.0f, 0.0f, holdcode, n, channel, value, nospline);
            writingholds = false;
        }
        // This test and the one on a above need the unsqueezed span, so they come before a and b
        // change; afterwards an end of 1 would have become 1 - holdend.
        closinghold = holdend != 0.0f && b == 1.0f;
        // Holds of 0.2 and 0.3 leave 0.5 of the effect, so the span 0.4 to 1 becomes 0.4 to 0.7.
        // If the holds fill the effect or more, the span keeps its times, though hold lines are
        // still written.
        if ((holdstart != 0.0f || holdend != 0.0f) && holdstart + holdend < 1.0f) {
            float const held = (1.0f - holdstart) - holdend;
            a = holdstart + a * held;
            b = holdstart + b * held;
        }
    }
    writeline(a, b, code, n, channel, value, spline);
    if (closinghold) {
        writingholds = true;
        writesegment(1.0f, 1.0f, holdcode, n, channel, value, nospline);
        writingholds = false;
    }
}

void scriptsegments::writeline(float a, float b, long code, unsigned long n, char const* channel,
                               float value, float const* spline) {
    // A span 0.2 to 0.45 with code 6, number 3, channel ta, value 0.75 and no spline gives
    // Timed(0.2,0.45,6,3,ta,0.75,0,0,0).
    out.put("Timed(").putreal(a).put(",").putreal(b).put(",").putcount(code).put(",");
    out.putid(n).put(",").put(channel).put(",").putreal(value).put(",");
    out.putreal(spline[0]).put(",").putreal(spline[1]).put(",").putreal(spline[2]).put(")");
    out.endline();
}

} // namespace vek
