// Tests of envelopes: keys, the curve, the sequence and frame callbacks and the "ENV1" chunk.
#include "vek/scene/envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "vek/render/render.h"
#include "vek/util/chunk.h"
#include "vek/util/littleendian.h"

namespace {

using vek::element;
using vek::envelope;
using vek::envkey;
using vek::point3d;

// Exercises an envelope from outside: keys go in through makekey and withkeys, the curve is read
// back through calculate or beginframe, and stored chunks are compared byte by byte. Expected
// curve values are either worked by hand or computed by reference, a second evaluation that takes
// one value index at a time. Expected payloads are built with bytes and wrapped by chunkof. The
// chunk tests share exampleenvelope, so their sizes and offsets hold only while its name, key
// count and value counts stay as they are.
constexpr std::uint32_t env1 = vekutil::chunkid("ENV1");

// The constructor fixes the value count before setvalues runs, because setvalues copies just as
// many floats as the key already has. An empty vector gives a key without values.
envkey makekey(float time, std::vector<float> values, unsigned short type = 0,
               point3d spline = {}) {
    envkey k(static_cast<unsigned short>(values.size()));
    k.settime(time);
    k.setspline(spline);
    k.settype(type);
    k.setvalues(values.data());
    return k;
}

// An envelope whose keys are set in order through setkey, so no key is moved or merged.
envelope withkeys(std::vector<envkey> const& keys) {
    envelope e;
    // The keys must exist first: setkey by position ignores an index that is not below the count,
    // so without this line the envelope would stay empty.
    e.createkeys(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        e.setkey(i, keys[i]);
    }
    return e;
}

std::vector<float> keytimes(envelope const& e) {
    std::vector<float> times;
    // The index is an unsigned long so that getkey resolves to the overload by position; a float
    // would search by time, and a plain int would be ambiguous between the two.
    for (unsigned long i = 0; i < e.getkeycount(); ++i) {
        envkey k;
        e.getkey(i, k);
        times.push_back(k.gettime());
    }
    return times;
}

// A position past the end gives back a default key, since getkey leaves k unchanged then.
envkey keyat(envelope const& e, unsigned long i) {
    envkey k;
    e.getkey(i, k);
    return k;
}

float at(envelope const& e, float x) {
    // The marker -77.0 shows up as the result when calculate writes nothing. Ten floats leave room
    // for as many values as a key can hold.
    float out[10] = {-77.0f};
    e.calculate(x, out);
    return out[0];
}

// The curve written out directly from its definition, one value at a time, for comparison.
struct refkey {
    float time;
    float tension, continuity, bias;
    unsigned short type;
    std::vector<float> values;
};

// Needs at least two keys, and value j in the keys it touches; neither is checked. Operations are
// split into single steps because the result is compared bit for bit, so regrouping a sum or
// product here can make a test fail.
float reference(std::vector<refkey> const& keys, float x, std::size_t j) {
    std::size_t const n = keys.size();
    std::size_t i = 0;
    // A time equal to a key's time belongs to the segment ending there: with keys at 0.0, 0.2 and
    // 0.45, x = 0.2 gives i = 0. The search stops at i = n - 2, so later times extend the last
    // segment, and times before the first key extend segment 0.
    while (i + 2 < n && !(x <= keys[i + 1].time)) {
        i = i + 1;
    }
    refkey const& k0 = keys[i];
    refkey const& k1 = keys[i + 1];
    float const L = k1.time - k0.time;
    float const t = (x - k0.time) / L;
    float const p0 = k0.values[j];
    float const p1 = k1.values[j];
    float const d = p1 - p0;
    // The later key of a segment chooses its form; the type of the earlier key plays no part.
    if (k1.type == 1) {
        float const step = t * d;
        return p0 + step;
    }
    if (k1.type == 2) {
        // The step holds p0 until x is within 0.001 of the later key. For a key at 1.0, x = 0.9985
        // is 0.0015 away and gives p0, while 0.9995 gives p1.
        float distance = x - k1.time;
        if (distance < 0.0f) {
            distance = -distance;
        }
        return distance < 0.001f ? p1 : p0;
    }
    // Hermite weights for the two values (h1, h2) and the two tangents (h3, h4). At t = 0.25 they
    // are h2 = 0.1875 - 0.03125 = 0.15625, h1 = 0.84375, h4 = -0.046875 and h3 = 0.140625.
    float const t2 = t * t;
    float const t3 = t2 * t;
    float h2 = 3.0f * t2;
    h2 = h2 - t3;
    h2 = h2 - t3;
    float const h1 = 1.0f - h2;
    float const h4 = t3 - t2;
    float h3 = h4 - t2;
    h3 = h3 + t;

    // a0 and b0 weigh the differences before and after the earlier key, a1 and b1 those before and
    // after the later one. Continuity changes sign between the two pairs, so a nonzero value makes
    // the tangents on both sides of a key differ. With tension 1 the four are zero.
    float a0 = 1.0f - k0.tension;
    a0 = a0 * (1.0f + k0.continuity);
    a0 = a0 * (1.0f + k0.bias);
    float b0 = 1.0f - k0.tension;
    b0 = b0 * (1.0f - k0.continuity);
    b0 = b0 * (1.0f - k0.bias);
    float a1 = 1.0f - k1.tension;
    a1 = a1 * (1.0f - k1.continuity);
    a1 = a1 * (1.0f + k1.bias);
    float b1 = 1.0f - k1.tension;
    b1 = b1 * (1.0f + k1.continuity);
    b1 = b1 * (1.0f - k1.bias);

    float dd0;
    // The first key has no predecessor, so both weights apply to the segment's own difference;
    // with zero settings half is 1 and the tangent is d. A key at exactly 0.0 is treated this way
    // even when another key precedes it.
    if (k0.time == 0.0f || i == 0) {
        float const half = 0.5f * (a0 + b0);
        dd0 = half * d;
    } else {
        refkey const& kp = keys[i - 1];
        // Scales the tangent to uneven key spacing. For keys at 0.0, 0.2 and 0.45, the segment
        // from 0.2 to 0.45 gives about 0.25 / 0.45 = 0.556; equal spacing gives 0.5, the plain
        // average of the two differences.
        float const adj0 = L / (k1.time - kp.time);
        float const in = a0 * (p0 - kp.values[j]);
        float const out = b0 * d;
        dd0 = adj0 * (in + out);
    }
    float ds1;
    // Mirrors the start rule at the other side: the last key, or a key at exactly 1.0 even if more
    // keys follow, uses only the segment's own difference.
    if (std::bit_cast<std::uint32_t>(k1.time) == std::bit_cast<std::uint32_t>(1.0f) ||
        i + 1 == n - 1) {
        float const half = 0.5f * (a1 + b1);
        ds1 = half * d;
    } else {
        refkey const& kn = keys[i + 2];
        float const adj1 = L / (kn.time - k0.time);
        float const in = a1 * d;
        float const out = b1 * (kn.values[j] - p1);
        ds1 = adj1 * (in + out);
    }
    // The four terms are added in this order because float sums round differently when reordered.
    float result = p0 * h1;
    result = result + p1 * h2;
    result = result + dd0 * h3;
    result = result + ds1 * h4;
    return result;
}

envelope fromreference(std::vector<refkey> const& keys) {
    std::vector<envkey> converted;
    converted.reserve(keys.size());
    for (refkey const& r : keys) {
        converted.push_back(makekey(r.time, r.values, r.type, {r.tension, r.continuity, r.bias}));
    }
    return withkeys(converted);
}

TEST(envelope, constructionsetstype) {
    envelope a;
    envelope b(7, 0.25f, 0.75f, 3, 0);
    envelope c(b); // NOLINT(performance-unnecessary-copy-initialization): the copy is tested.
    EXPECT_EQ(a.getelementtype(), 1);
    EXPECT_EQ(b.getelementtype(), 1);
    EXPECT_EQ(c.getelementtype(), 1);
    EXPECT_EQ(b.getname(), 7);
    EXPECT_EQ(b.getstart(), 0.25f);
    EXPECT_EQ(b.getend(), 0.75f);
    EXPECT_EQ(b.getmodify(), 3);
    EXPECT_EQ(a.getattribute(), 0);
    EXPECT_EQ(a.getkeycount(), 0u);
}

// Channels 1000 and 1002 reach element state, 1002 being the start. For the others, a 42.0 coming
// back would also appear if set had stored it somewhere, so the attribute and key count are
// checked afterwards.
TEST(envelope, answersonlytheelementchannels) {
    envelope e(7, 0.25f, 0.75f, 3, 0);
    float v = 0.0f;
    e.get(1000, &v);
    EXPECT_EQ(v, 1.0f);
    v = 0.5f;
    e.set(1002, &v);
    EXPECT_EQ(e.getstart(), 0.5f);
    for (unsigned short channel : {0, 1, 2, 999}) {
        v = 42.0f;
        e.set(channel, &v);
        e.get(channel, &v);
        EXPECT_EQ(v, 42.0f);
    }
    EXPECT_EQ(e.getattribute(), 0);
    EXPECT_EQ(e.getkeycount(), 0u);
}

struct examplecase {
    char const* what;
    unsigned short type;
    point3d spline;
    float x;
    float expected;
};

// The values run from 0.0 to 10.0 and the case's type goes on the later key only. With full
// tension the tangents vanish and x = 0.25 gives 10 * 0.15625 = 1.5625; with zero settings the
// tangents are both 10 and the spline falls back to the straight line, 2.5.
TEST(envelope, twokeyexamples) {
    examplecase const cases[] = {
        {"linear", 1, {}, 0.25f, 2.5f},
        {"linear extended before", 1, {}, -0.5f, -5.0f},
        {"linear extended after", 1, {}, 1.5f, 15.0f},
        {"step before", 2, {}, 0.25f, 0.0f},
        {"step near the key", 2, {}, 0.9995f, 10.0f},
        {"step at the key", 2, {}, 1.0f, 10.0f},
        {"step just outside", 2, {}, 0.9985f, 0.0f},
        {"step after the key", 2, {}, 1.0005f, 10.0f},
        {"flat spline", 0, {}, 0.25f, 2.5f},
        {"full tension", 0, {1.0f, 0.0f, 0.0f}, 0.25f, 1.5625f},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        envelope e = withkeys(
            {makekey(0.0f, {0.0f}, 0, c.spline), makekey(1.0f, {10.0f}, c.type, c.spline)});
        EXPECT_EQ(at(e, c.x), c.expected);
    }
}

// One set of times starts at 0.1 and ends at 0.9, so its end tangents follow from position alone
// and not from a key at 0.0 or 1.0. Samples run from -0.3 to 1.3 to cover extension on both sides.
TEST(envelope, curvematchesitsdefinitionbitforbit) {
    std::vector<float> const times[] = {
        {0.0f, 0.2f, 0.45f, 0.8f, 1.0f},
        {0.1f, 0.3f, 0.65f, 0.9f},
        {0.0f, 0.35f, 1.0f},
    };
    point3d const settings[] = {
        {0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f},   {0.0f, -0.6f, 0.0f},
        {0.0f, 0.0f, 0.8f}, {-0.4f, 0.3f, -0.7f}, {1.0f, -1.0f, 1.0f},
    };
    std::size_t checked = 0;
    for (auto const& keytimes : times) {
        for (std::size_t s = 0; s < std::size(settings); ++s) {
            std::vector<refkey> keys;
            for (std::size_t i = 0; i < keytimes.size(); ++i) {
                // Each key gets its own setting, so both ends of a segment differ.
                point3d const p = settings[(s + i) % std::size(settings)];
                float const fi = float(i);
                keys.push_back({keytimes[i],
                                p.x,
                                p.y,
                                p.z,
                                0,
                                {fi * 1.7f - 2.0f, 10.0f / (fi + 1.0f), fi * fi * 0.3f}});
            }
            envelope const e = fromreference(keys);
            for (int step = -30; step <= 130; ++step) {
                float const x = float(step) * 0.01f;
                float out[10] = {};
                e.calculate(x, out);
                for (std::size_t j = 0; j < 3; ++j) {
                    float const want = reference(keys, x, j);
                    // Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ here,
                    // and so does a last-digit rounding difference.
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(out[j]),
                              std::bit_cast<std::uint32_t>(want))
                        << "x " << x << " value " << j << " setting " << s << " got " << out[j]
                        << " want " << want;
                    ++checked;
                }
            }
        }
    }
    // Three time sets, six settings, 161 samples and three values make 8694 comparisons; the count
    // fails if a loop is cut short or skipped.
    EXPECT_EQ(checked, 3u * 6u * 161u * 3u);
}

// A linear segment ends at 0.4 and a step segment at 0.6, with splines around them. Spline
// tangents still use neighbour keys across such segments: the one from 0.6 to 0.85 looks back to
// the key at 0.4.
TEST(envelope, mixedsegmentsmatchtheirdefinition) {
    std::vector<refkey> const keys = {
        {0.0f, 0.2f, 0.1f, -0.3f, 0, {1.0f, -1.0f}},  {0.25f, -0.5f, 0.0f, 0.4f, 0, {4.0f, 2.0f}},
        {0.4f, 0.0f, 0.0f, 0.0f, 1, {-3.0f, 0.5f}},   {0.6f, 0.3f, -0.2f, 0.1f, 2, {6.0f, 6.5f}},
        {0.85f, 0.0f, 0.9f, -0.9f, 0, {0.0f, 1.25f}}, {1.0f, 0.7f, 0.0f, 0.0f, 0, {2.0f, -4.0f}},
    };
    envelope const e = fromreference(keys);
    for (int step = -10; step <= 110; ++step) {
        // The offset keeps samples away from the key times: step 40 gives about 0.4003, which lies
        // in the segment after the key at 0.4.
        float const x = float(step) * 0.01f + 0.0003f;
        float out[10] = {};
        e.calculate(x, out);
        for (std::size_t j = 0; j < 2; ++j) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(out[j]),
                      std::bit_cast<std::uint32_t>(reference(keys, x, j)))
                << "x " << x << " value " << j;
        }
    }
}

TEST(envelope, calculatewithfewkeys) {
    float out[10];
    std::fill(std::begin(out), std::end(out), -1.0f);
    envelope none;
    none.calculate(0.5f, out);
    EXPECT_EQ(out[0], -1.0f);

    // A single key yields its own values at any time, here 0.9 for a key at 0.3, and positions
    // beyond its three values stay as the caller left them.
    envelope one = withkeys({makekey(0.3f, {4.0f, 5.0f, 6.0f})});
    one.calculate(0.9f, out);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[1], 5.0f);
    EXPECT_EQ(out[2], 6.0f);
    EXPECT_EQ(out[3], -1.0f);

    // A segment whose later key has type 3 has no curve, so the buffer is left alone.
    envelope unknown = withkeys({makekey(0.0f, {1.0f}), makekey(1.0f, {2.0f}, 3)});
    out[0] = -1.0f;
    unknown.calculate(0.5f, out);
    EXPECT_EQ(out[0], -1.0f);
}

TEST(envelope, valuecountsthatdiffer) {
    float out[10];
    std::fill(std::begin(out), std::end(out), -1.0f);
    // The later key lacks a value: only the values both keys carry are written.
    envelope shorter = withkeys({makekey(0.0f, {0.0f, 0.0f, 0.0f}), makekey(1.0f, {10.0f}, 1)});
    shorter.calculate(0.5f, out);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], -1.0f);

    // The earlier key decides how many values the segment has.
    std::fill(std::begin(out), std::end(out), -1.0f);
    envelope longer = withkeys({makekey(0.0f, {0.0f}), makekey(1.0f, {10.0f, 20.0f}, 1)});
    longer.calculate(0.5f, out);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], -1.0f);

    // Neighbours without the value give the tangents their end form.
    envelope neighbours = withkeys({makekey(0.0f, {0.0f}), makekey(0.3f, {0.0f, 3.0f}),
                                    makekey(0.6f, {0.0f, 6.0f}), makekey(0.9f, {0.0f})});
    // These two keys stand for the middle segment's second value taken alone, so index 0 here
    // matches out[1]. The outer keys carry one value each and cannot supply a difference for it.
    std::vector<refkey> const ends = {{0.3f, 0, 0, 0, 0, {3.0f}}, {0.6f, 0, 0, 0, 0, {6.0f}}};
    neighbours.calculate(0.4f, out);
    EXPECT_EQ(out[1], reference(ends, 0.4f, 0));
}

TEST(envelope, zerolengthsegment) {
    // Both keys share a time, so t would divide by zero. A time before 0.5 takes the earlier key's
    // 2.0; 0.5 itself and later times take 8.0.
    envelope e = withkeys({makekey(0.5f, {2.0f}), makekey(0.5f, {8.0f})});
    EXPECT_EQ(at(e, 0.2f), 2.0f);
    EXPECT_EQ(at(e, 0.5f), 8.0f);
    EXPECT_EQ(at(e, 0.9f), 8.0f);

    envelope linear = withkeys({makekey(0.5f, {2.0f}), makekey(0.5f, {8.0f}, 1)});
    EXPECT_EQ(at(linear, 0.2f), 2.0f);
    EXPECT_EQ(at(linear, 0.9f), 8.0f);

    // Keys out of order can leave a tangent no span of time; it is taken as at the ends.
    envelope unordered = withkeys({makekey(0.6f, {1.0f}), makekey(0.2f, {3.0f}),
                                   makekey(0.6f, {5.0f}), makekey(0.9f, {2.0f})});
    std::vector<refkey> const without = {
        {0.2f, 0, 0, 0, 0, {3.0f}}, {0.6f, 0, 0, 0, 0, {5.0f}}, {0.9f, 0, 0, 0, 0, {2.0f}}};
    EXPECT_EQ(at(unordered, 0.4f), reference(without, 0.4f, 0));
}

TEST(envelope, insertkey) {
    envelope e = withkeys({makekey(0.0f, {0.0f}), makekey(0.5f, {5.0f}), makekey(1.0f, {1.0f})});
    // The new time is 0.0004 from the key at 0.5, so that key is replaced, time included. The
    // result is 0 although the key sits at position 1, so a caller cannot tell a replacement from
    // an insertion at the front by the result alone.
    EXPECT_EQ(e.insertkey(makekey(0.5004f, {9.0f})), 0u);
    EXPECT_EQ(e.getkeycount(), 3u);
    EXPECT_EQ(keytimes(e), (std::vector<float>{0.0f, 0.5004f, 1.0f}));
    EXPECT_EQ(keyat(e, 1).getvalue(0), 9.0f);

    EXPECT_EQ(e.insertkey(makekey(0.7f, {7.0f})), 2u);
    EXPECT_EQ(keytimes(e), (std::vector<float>{0.0f, 0.5004f, 0.7f, 1.0f}));
    EXPECT_EQ(e.insertkey(makekey(-0.5f, {})), 0u);
    // No key is later than 1.5, so it goes to the end, and the position returned is the count
    // before the insertion.
    EXPECT_EQ(e.insertkey(makekey(1.5f, {})), 5u);
    EXPECT_EQ(keytimes(e), (std::vector<float>{-0.5f, 0.0f, 0.5004f, 0.7f, 1.0f, 1.5f}));

    envelope empty;
    EXPECT_EQ(empty.insertkey(makekey(0.4f, {1.0f})), 0u);
    EXPECT_EQ(empty.getkeycount(), 1u);
    EXPECT_TRUE(keyat(empty, 0) == makekey(0.4f, {1.0f}));
}

// Removal compares times exactly, unlike the lookups with their 0.001 tolerance: 0.5 does not
// remove a key at 0.5001. With one key left the time is not looked at, and on an empty envelope
// the call does nothing.
TEST(envelope, deletekey) {
    envelope near = withkeys({makekey(0.0f, {}), makekey(0.5001f, {})});
    near.deletekey(0.5f);
    EXPECT_EQ(near.getkeycount(), 2u);

    envelope single = withkeys({makekey(0.3f, {})});
    single.deletekey(0.9f);
    EXPECT_EQ(single.getkeycount(), 0u);
    single.deletekey(0.9f);
    EXPECT_EQ(single.getkeycount(), 0u);

    envelope three = withkeys({makekey(0.0f, {}), makekey(0.5f, {}), makekey(1.0f, {})});
    three.deletekey(0.5f);
    EXPECT_EQ(keytimes(three), (std::vector<float>{0.0f, 1.0f}));

    envelope doubled = withkeys({makekey(0.5f, {1.0f}), makekey(0.5f, {2.0f}), makekey(1.0f, {})});
    // Of two keys at the same time only the first goes, so the one holding 2.0 remains.
    doubled.deletekey(0.5f);
    EXPECT_EQ(keytimes(doubled), (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(keyat(doubled, 0).getvalue(0), 2.0f);
}

TEST(envelope, getandsetkeys) {
    envelope e = withkeys({makekey(0.0f, {1.0f}), makekey(0.5f, {2.0f}), makekey(1.0f, {3.0f})});
    envkey out = makekey(0.9f, {9.0f});
    envkey const untouched = out;
    e.getkey(3ul, out);
    EXPECT_TRUE(out == untouched);
    // 0.5011 is 0.0011 from the key and misses; 0.4991 is 0.0009 away and matches.
    EXPECT_FALSE(e.getkey(0.5011f, out));
    EXPECT_TRUE(out == untouched);
    EXPECT_TRUE(e.getkey(0.4991f, out));
    EXPECT_EQ(out.getvalue(0), 2.0f);

    // Position 3 equals the count, so nothing is replaced and no key is appended.
    e.setkey(3, makekey(2.0f, {}));
    EXPECT_EQ(e.getkeycount(), 3u);
    // setkey by time never adds: 0.7 has no key nearby and is dropped, while 0.9995 replaces the
    // key at 1.0 and brings its own time along.
    e.setkey(makekey(0.7f, {5.0f}));
    EXPECT_EQ(keytimes(e), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    e.setkey(makekey(0.9995f, {5.0f}));
    EXPECT_EQ(keytimes(e), (std::vector<float>{0.0f, 0.5f, 0.9995f}));
    EXPECT_EQ(keyat(e, 2).getvalue(0), 5.0f);

    e.createkeys(2);
    EXPECT_EQ(e.getkeycount(), 2u);
    EXPECT_TRUE(keyat(e, 1) == envkey());
    e.createkeys(0);
    EXPECT_EQ(e.getkeycount(), 0u);
}

// The added keys copy values and spline settings from their neighbours but have type 1, so the
// value stays constant from 0.8 to 1.0 even though the last key is a step.
TEST(envelope, beginsequenceaddsboundarykeys) {
    envkey const first = makekey(0.2f, {1.0f, 2.0f}, 0, {0.1f, 0.2f, 0.3f});
    envkey const last = makekey(0.8f, {3.0f, 4.0f}, 2);
    envelope e = withkeys({first, last});
    EXPECT_TRUE(e.beginsequence(nullptr));
    EXPECT_EQ(keytimes(e), (std::vector<float>{0.0f, 0.2f, 0.8f, 1.0f}));
    envkey start = first;
    start.settime(0.0f);
    start.settype(1);
    envkey end = last;
    end.settime(1.0f);
    end.settype(1);
    EXPECT_TRUE(keyat(e, 0) == start);
    EXPECT_TRUE(keyat(e, 1) == first);
    EXPECT_TRUE(keyat(e, 2) == last);
    EXPECT_TRUE(keyat(e, 3) == end);

    envelope const normalised = e;
    // A second run finds keys at 0.0 and 1.0 already and must leave the envelope equal, so
    // repeating a sequence does not pile up keys.
    EXPECT_TRUE(e.beginsequence(nullptr));
    EXPECT_TRUE(e == normalised);
}

TEST(envelope, beginsequencereplacesnearbykeys) {
    // Both keys lie within 0.001 of a boundary, so the boundary copies replace them and the count
    // stays at two.
    envelope e = withkeys({makekey(0.0005f, {1.0f}), makekey(0.9995f, {2.0f})});
    e.beginsequence(nullptr);
    EXPECT_EQ(keytimes(e), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(keyat(e, 0).gettype(), 1);
    EXPECT_EQ(keyat(e, 1).getvalue(0), 2.0f);

    envelope single = withkeys({makekey(0.5f, {7.0f})});
    single.beginsequence(nullptr);
    EXPECT_EQ(keytimes(single), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(keyat(single, 2).getvalue(0), 7.0f);

    envelope none;
    EXPECT_TRUE(none.beginsequence(nullptr));
    EXPECT_EQ(none.getkeycount(), 0u);
}

// Records what an envelope pushes into it.
class recorder : public element {
  public:
    using element::set;
    element* clone() override { return new recorder(*this); }
    void read(vekutil::chunk&) override {}
    void write(vekutil::chunk&) override {}
    // Copies ten floats whatever the key holds, so the caller must pass a buffer of at least ten.
    void set(unsigned short channel, float* values) override {
        ++calls;
        pushed = channel;
        std::copy(values, values + 10, received);
    }

    int calls = 0;
    unsigned short pushed = 0;
    float received[10] = {};
};

TEST(envelope, beginframepushesintothetarget) {
    envelope e = withkeys({makekey(0.0f, {0.0f, 100.0f}), makekey(1.0f, {10.0f, 200.0f}, 1)});
    e.setattribute(6);
    vek::render r;
    r.setpercent(0.25f);

    // No target is set yet; the call still returns true.
    EXPECT_TRUE(e.beginframe(&r));

    recorder target;
    e.setmodifyptr(&target);
    EXPECT_TRUE(e.beginframe(&r));
    EXPECT_EQ(target.calls, 1);
    EXPECT_EQ(target.pushed, 6);
    // At 0.25 the two lines give 2.5 and 100 + 0.25 * 100 = 125; the remaining eight entries are
    // 0.0, which checks that unused positions are cleared.
    float const expected[10] = {2.5f, 125.0f};
    EXPECT_TRUE(std::equal(target.received, target.received + 10, expected));
}

TEST(envelope, drivesanelementchannel) {
    envelope e = withkeys({makekey(0.0f, {0.0f}), makekey(1.0f, {0.5f}, 1)});
    // Channel 1003 is the end of an element, so halfway from 0.0 to 0.5 the target's end becomes
    // 0.25.
    e.setattribute(1003);
    envelope target;
    e.setmodifyptr(&target);
    vek::render r;
    r.setpercent(0.5f);
    e.beginframe(&r);
    EXPECT_EQ(target.getend(), 0.25f);
}

// Equality covers the attribute, the name and the keys, but neither the text name nor the target
// pointer: the copy has no target and still compares equal.
TEST(envelope, copiesandequality) {
    envelope e(4, 0.1f, 0.9f, 2, 0);
    e.setattribute(3);
    e.insertkey(makekey(0.0f, {1.0f}));
    e.insertkey(makekey(1.0f, {2.0f}));
    recorder target;
    e.setmodifyptr(&target);

    envelope copy(e);
    EXPECT_TRUE(copy == e);
    EXPECT_EQ(copy.getmodifyptr(), nullptr);
    std::unique_ptr<element> cloned(e.clone());
    auto* asenvelope = dynamic_cast<envelope*>(cloned.get());
    ASSERT_NE(asenvelope, nullptr);
    EXPECT_TRUE(*asenvelope == e);

    // Tries one change on a fresh copy and requires both operators to agree that the result
    // differs.
    auto const differs = [&](auto change) {
        envelope other = e;
        change(other);
        return other != e && !(other == e);
    };
    EXPECT_TRUE(differs([](envelope& o) { o.setattribute(4); }));
    EXPECT_TRUE(differs([](envelope& o) { o.setname(5); }));
    EXPECT_TRUE(differs([](envelope& o) { o.deletekey(1.0f); }));
    EXPECT_TRUE(differs([](envelope& o) { o.setkey(makekey(1.0f, {2.5f})); }));
    EXPECT_FALSE(differs([](envelope& o) { o.settextname("other"); }));

    envelope assigned;
    assigned = e;
    EXPECT_TRUE(assigned == e);
    // Changing the assigned envelope must not reach e, which shows that the keys are copied and
    // not shared.
    assigned.setkey(makekey(0.0f, {9.0f}));
    EXPECT_EQ(keyat(e, 0).getvalue(0), 1.0f);
    envelope& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.getkeycount(), 2u);
}

// Builds a stored payload field by field.
struct bytes {
    std::vector<unsigned char> data;
    bytes& u16(std::uint16_t v) {
        // The vector grows before data() is taken, because resizing may move the storage and leave
        // an earlier pointer dangling.
        data.resize(data.size() + 2);
        vekutil::le::put16(data.data() + data.size() - 2, v);
        return *this;
    }
    bytes& u32(std::uint32_t v) {
        data.resize(data.size() + 4);
        vekutil::le::put32(data.data() + data.size() - 4, v);
        return *this;
    }
    bytes& f32(float v) {
        data.resize(data.size() + 4);
        vekutil::le::putfloat(data.data() + data.size() - 4, v);
        return *this;
    }
    bytes& str(char const* s) {
        // Strings are stored as a 32-bit length followed by the characters, without a terminating
        // zero.
        u32(std::uint32_t(std::char_traits<char>::length(s)));
        data.insert(data.end(), s, s + std::char_traits<char>::length(s));
        return *this;
    }
    // Follows the layout of envkey::write: 20 fixed bytes, then four per value. The count comes
    // from the vector and is not limited, so oversized keys can be built as well.
    bytes& key(float time, point3d spline, std::uint16_t type, std::vector<float> const& values) {
        f32(time).f32(spline.x).f32(spline.y).f32(spline.z).u16(type);
        u16(std::uint16_t(values.size()));
        for (float v : values) {
            f32(v);
        }
        return *this;
    }
};

vekutil::chunk chunkof(std::vector<unsigned char> const& data, std::uint32_t id = env1) {
    vekutil::chunk c;
    c.id = id;
    // The size is set before allocate, which takes no length of its own, and the copy then fills
    // exactly that many bytes.
    c.size = std::uint32_t(data.size());
    c.allocate();
    std::copy(data.begin(), data.end(), c.data);
    return c;
}

envelope exampleenvelope() {
    envelope e(0x1001, 0.25f, 0.75f, 0x2002, 0x0003);
    e.settextname("Fade");
    e.setattribute(3);
    e.insertkey(makekey(0.0f, {1.0f, 2.0f, 3.0f}, 1, {0.5f, -0.5f, 0.25f}));
    e.insertkey(makekey(1.0f, {4.0f, 5.0f, 6.0f}, 2));
    return e;
}

// The head takes 14 bytes plus 8 for the text name, the attribute ends at 24 and the key count at
// 28. Two keys of 32 bytes reach 92, and the closing zero byte makes 93.
TEST(envelope, chunklayout) {
    envelope e = exampleenvelope();
    vekutil::chunk c;
    e.write(c);
    EXPECT_EQ(c.id, env1);
    ASSERT_EQ(c.size, 93u);
    bytes expected;
    expected.u16(0x1001).f32(0.25f).f32(0.75f).u16(0x2002).u16(0x0003).str("Fade");
    expected.u16(3).u32(2);
    expected.key(0.0f, {0.5f, -0.5f, 0.25f}, 1, {1.0f, 2.0f, 3.0f});
    expected.key(1.0f, {}, 2, {4.0f, 5.0f, 6.0f});
    expected.data.push_back(0);
    EXPECT_EQ(std::vector<unsigned char>(c.data, c.data + c.size), expected.data);
}

TEST(envelope, chunkroundtrip) {
    envelope const e = exampleenvelope();
    vekutil::chunk c;
    envelope(e).write(c);
    // Starts with three keys and another attribute, so anything left over from before the read
    // would break the equality.
    envelope back = withkeys({makekey(0.1f, {}), makekey(0.2f, {}), makekey(0.3f, {})});
    back.setattribute(9);
    back.read(c);
    EXPECT_TRUE(back == e);
    EXPECT_TRUE(back.gettextname() == "Fade");

    envelope empty;
    empty.write(c);
    // 14 bytes of head, 4 for the empty name's length, 2 for the attribute, 4 for the key count
    // and the closing byte. The chunk held 93 bytes before, so write must also shrink the size.
    EXPECT_EQ(c.size, 25u);
    back.read(c);
    EXPECT_TRUE(back == envelope());
    EXPECT_EQ(back.getkeycount(), 0u);
}

TEST(envelope, otherchunksareignored) {
    envelope const e = exampleenvelope();
    vekutil::chunk c;
    envelope(e).write(c);
    c.id = vekutil::chunkid("ENV2");
    envelope other(5, 0.0f, 1.0f, 0, 0);
    other.setattribute(8);
    envelope const before = other;
    other.read(c);
    EXPECT_TRUE(other == before);
}

// Reads each prefix of the payload. Name and attribute become 0 when cut off, not their earlier
// values. Keys count from 60 and 92 bytes on, so the closing zero byte is not needed for the
// second key.
TEST(envelope, truncatedchunkskeepscompletekeys) {
    vekutil::chunk full;
    exampleenvelope().write(full);
    std::vector<unsigned char> const data(full.data, full.data + full.size);
    for (std::uint32_t n = 0; n <= full.size; ++n) {
        SCOPED_TRACE(n);
        vekutil::chunk c = chunkof(std::vector<unsigned char>(data.begin(), data.begin() + n));
        envelope e = withkeys({makekey(0.5f, {})});
        e.setattribute(9);
        e.read(c);
        EXPECT_EQ(e.getname(), n >= 2 ? 0x1001 : 0);
        EXPECT_EQ(e.getattribute(), n >= 24 ? 3 : 0);
        unsigned long const keys = n >= 92 ? 2 : n >= 60 ? 1 : 0;
        EXPECT_EQ(e.getkeycount(), keys);
        if (keys > 0) {
            EXPECT_EQ(keyat(e, 0).getvalue(2), 3.0f);
        }
    }
}

TEST(envelope, keycountbeyondthepayload) {
    vekutil::chunk full;
    exampleenvelope().write(full);
    for (std::uint32_t stated : {3u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        // Offset 24 holds the key count. The larger counts would overflow 32 bits when multiplied
        // by a key size, so the bytes present must limit reading, not the stated number.
        vekutil::le::put32(full.data + 24, stated);
        envelope e;
        e.read(full);
        EXPECT_EQ(e.getkeycount(), 2u) << stated;
    }
    // A count below the number of stored keys is honoured, and the second key is ignored.
    vekutil::le::put32(full.data + 24, 1);
    envelope e;
    e.read(full);
    EXPECT_EQ(e.getkeycount(), 1u);
}

TEST(envelope, storedkeywithtoomanyvalues) {
    std::vector<float> ten(10, 1.0f);
    bytes b;
    b.u16(1).f32(0.0f).f32(1.0f).u16(0).u16(0).str("");
    b.u16(2).u32(2);
    // Ten values are more than a key accepts, so it keeps its time but has no values. Reading must
    // still step over their 40 bytes, or the second key would be decoded from the wrong place.
    b.key(0.25f, {0.1f, 0.2f, 0.3f}, 1, ten);
    b.key(0.75f, {}, 2, {8.0f});
    envelope e;
    vekutil::chunk c = chunkof(b.data);
    e.read(c);
    ASSERT_EQ(e.getkeycount(), 2u);
    EXPECT_EQ(keyat(e, 0).gettime(), 0.25f);
    EXPECT_EQ(keyat(e, 0).getvaluecount(), 0);
    EXPECT_TRUE(keyat(e, 1) == makekey(0.75f, {8.0f}, 2));

    // A stated count whose values run past the payload ends the keys.
    bytes cut;
    cut.u16(1).f32(0.0f).f32(1.0f).u16(0).u16(0).str("").u16(2).u32(1);
    // The stated count asks for 20 + 4 * 65535 = 262160 bytes while 24 are there, so the key is
    // dropped, along with the two from the previous read.
    cut.f32(0.5f).f32(0.0f).f32(0.0f).f32(0.0f).u16(0).u16(65535).f32(1.0f);
    c = chunkof(cut.data);
    e.read(c);
    EXPECT_EQ(e.getkeycount(), 0u);
}

TEST(envelope, chunkwithoutblock) {
    vekutil::chunk c;
    c.id = env1;
    // The size is stated but allocate is never called, so there is no block to read; the envelope
    // falls back to its default state.
    c.size = 93;
    envelope e = exampleenvelope();
    e.read(c);
    EXPECT_TRUE(e == envelope());
}

} // namespace
