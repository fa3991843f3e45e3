// Tests of the object element's mesh: storage and accessors, channels, equality and copies, the
// calculations against single-precision reference computations, and the frame hook.
#include "vek/scene/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vek/render/plugin.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"

namespace {

using vek::color;
using vek::keypos;
using vek::object;
using vek::point2d;
using vek::point3d;
using vek::surface;

// Exercises object through its public accessors and compares the results with reference functions
// that compute the same morph, smoothing, projection and flight steps in single precision, mostly
// bit for bit. Seeded generators build the meshes, so a seed gives the same mesh in each run and
// in a second object. Later tests use a fixture whose render holds an options element, and call
// beginframe and endframe as a frame would. The constant below lies outside the generated
// coordinates of -10 to 10; outputs are filled with it first, so a getter that must leave its
// output alone can be told from one that wrote 0.
constexpr float sentinel = -123.0f;

// Copies the representation with memcpy because reading a float through an integer pointer breaks
// the aliasing rules. Two NaNs with the same pattern compare equal this way, while == would call
// them different.
std::uint32_t bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Equal to the bit, so that -0.0 and 0.0 differ and rounding faults show.
#define EXPECT_SAMEFLOAT(a, b) EXPECT_EQ(bits(a), bits(b)) << (a) << " vs " << (b)

// A small deterministic generator of floats with many significant bits.
class numbers {
  public:
    explicit numbers(std::uint32_t seed) : state(seed) {}
    // The state wraps modulo 2^32, as unsigned arithmetic does, and the shift drops the low eight
    // bits, which repeat after short periods in a generator of this kind. Results are below 2^24.
    // Seed 0 gives state 1013904223 and returns 3960563; value then takes 3960563 % 2000001 =
    // 1960562, which becomes about 0.96 times the range.
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // -range to range, with a fraction.
    float value(float range) { return (float(next() % 2000001u) / 1000000.0f - 1.0f) * range; }

  private:
    std::uint32_t state;
};

// Takes a copy, so a result survives later calls that rewrite the object's array in place. A null
// array gives an empty vector whatever n is, and expectsamefloats then reports a size mismatch
// instead of reading through null.
std::vector<float> floats(float const* p, unsigned long n) {
    return p == nullptr ? std::vector<float>{} : std::vector<float>(p, p + n);
}

// The size check must come first: ASSERT_EQ leaves this helper on a mismatch, so the loop never
// indexes past the shorter vector. It leaves only the helper, and the calling test goes on.
void expectsamefloats(std::vector<float> const& a, std::vector<float> const& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_SAMEFLOAT(a[i], b[i]) << " at " << i;
    }
}

// An object of n points at generated positions.
void fillpoints(object& o, unsigned long n, std::uint32_t seed) {
    // createpoints replaces the whole mesh, so texture coordinates, normals, shares, flags and
    // polygon surfaces are back at zero after this helper. Callers must set those afterwards.
    o.createpoints(n);
    numbers g(seed);
    for (unsigned long i = 0; i < n; ++i) {
        // The elements of a braced list are evaluated from left to right, so x, y and z take the
        // generator's values in that fixed order. As function arguments in parentheses their order
        // would be unspecified, and meshes could differ between compilers.
        o.setpoint(i, {g.value(10.0f), g.value(10.0f), g.value(10.0f)});
    }
}

TEST(object, defaults) {
    object o;
    EXPECT_EQ(o.getelementtype(), 7);
    EXPECT_EQ(o.getpointcount(), 0u);
    EXPECT_EQ(o.getpolycount(), 0u);
    EXPECT_EQ(o.getsurfacecount(), 0);
    EXPECT_EQ(o.getmorphcount(), 0u);
    EXPECT_EQ(o.getpoints(), nullptr);
    EXPECT_EQ(o.getpointsmooths(), nullptr);
    EXPECT_EQ(o.getmorphsets(), nullptr);
    keypos k;
    o.getkeypos(k);
    // The three groups are position, rotation and scale. Only the scale starts at ones, so the
    // default placement leaves a mesh at its own size.
    EXPECT_EQ(k, (keypos{{}, {}, {1.0f, 1.0f, 1.0f}}));
    EXPECT_EQ(o.getmorph(), 0.0f);
    EXPECT_EQ(o.getdissolve(), 0.0f);
    EXPECT_EQ(o.getlastmorph(), 0.0f);
    EXPECT_FALSE(o.getshadowself() || o.getshadowcast() || o.getshadowreceive() ||
                 o.getmorphsurfaces() || o.gettransition() || o.getneednormals() ||
                 o.getoriginal());
    EXPECT_EQ(*o.getpivot(), point3d{});
    EXPECT_EQ(o.getfilename().length(), 0u);
    EXPECT_EQ(o.getenginedata(), nullptr);

    // The arguments are name, start, end, modify and parent, so the 4 checked below is the last
    // one and the 3 before it is the modify name.
    object named(8001, 0.1f, 0.9f, 3, 4);
    EXPECT_EQ(named.getelementtype(), 7);
    EXPECT_EQ(named.getname(), 8001);
    EXPECT_EQ(named.getparent(), 4);
}

TEST(object, createpointsmakeszeroedarraysandtruncatedpolygons) {
    struct row {
        unsigned long points;
        unsigned long polygons;
    };
    // The polygon count truncates: 7 points make 7 / 3 = 2 polygons and leave one point over, and
    // 1 or 2 points make none.
    for (row const r : {row{0, 0}, row{1, 0}, row{2, 0}, row{3, 1}, row{7, 2}, row{9, 3}}) {
        object o;
        // Five non-zero points come first, so the zeros found later show that createpoints
        // replaced old contents and did not merely start from fresh memory. The row with 0 points
        // shows that the old arrays are dropped as well.
        fillpoints(o, 5, 1);
        o.createpoints(r.points);
        EXPECT_EQ(o.getpointcount(), r.points);
        EXPECT_EQ(o.getpolycount(), r.polygons);
        if (r.points == 0) {
            EXPECT_EQ(o.getpoints(), nullptr);
            EXPECT_EQ(o.getpointtextures(), nullptr);
            EXPECT_EQ(o.getpointnormals(), nullptr);
            EXPECT_EQ(o.getpointcolors(), nullptr);
            EXPECT_EQ(o.getpointshares(), nullptr);
            EXPECT_EQ(o.getpointsmooths(), nullptr);
            EXPECT_EQ(o.getpolysurfaces(), nullptr);
            continue;
        }
        for (float v : floats(o.getpoints(), 3 * r.points)) {
            EXPECT_SAMEFLOAT(v, 0.0f);
        }
        for (float v : floats(o.getpointcolors(), 4 * r.points)) {
            EXPECT_SAMEFLOAT(v, 0.0f);
        }
        for (unsigned long i = 0; i < r.points; ++i) {
            EXPECT_EQ(o.getpointshare(i), 0u);
            EXPECT_FALSE(o.getpointsmooth(i));
        }
        for (unsigned long t = 0; t < r.polygons; ++t) {
            // Polygon t keeps its front surface at 2t and its back surface at 2t + 1, so the array
            // holds two entries for each polygon, not for each point.
            EXPECT_EQ(o.getpolysurfaces()[2 * t], 0);
            EXPECT_EQ(o.getpolysurfaces()[2 * t + 1], 0);
        }
    }
}

TEST(object, createpointskeepsthemorphsets) {
    object o;
    fillpoints(o, 3, 2);
    o.createmorphsets(2);
    o.setmorphpoint(1, 2, {1.0f, 2.0f, 3.0f});
    // The sets were made for three points and are neither resized nor cleared here, so point 2 of
    // set 1 keeps its value although the mesh now has six points.
    o.createpoints(6);
    EXPECT_EQ(o.getmorphcount(), 2u);
    point3d p;
    o.getmorphpoint(1, 2, p);
    EXPECT_EQ(p, (point3d{1.0f, 2.0f, 3.0f}));
}

TEST(object, accessorsstoreperpointandperpolygonvalues) {
    object o;
    // Seven points make polygons 0 and 1 and one trailing point. Point 5 is used throughout
    // because it is the last corner of polygon 1: 3 x 1 + 2 = 5.
    o.createpoints(7);
    o.setpoint(5, {1.0f, 2.0f, 3.0f});
    o.setpointtexture(5, {0.25f, 0.75f});
    o.setpointnormal(5, {-1.0f, 0.5f, 2.0f});
    o.setpointcolor(5, {0.1f, 0.2f, 0.3f, 0.4f});
    o.setpointshare(5, 6);
    o.setpointsmooth(5, true);
    o.setpolysurfacefront(1, 9);
    o.setpolysurfaceback(1, 11);

    point3d p;
    o.getpolypoint(1, 2, p);
    EXPECT_EQ(p, (point3d{1.0f, 2.0f, 3.0f}));
    // Polygon 1 starts at point 3, which is float 9 of the positions. Its corner 2 starts six
    // floats further on, so the next check reads the x of point 5.
    EXPECT_EQ(o.getpolypoints(1), o.getpoints() + 9);
    EXPECT_EQ(o.getpolypoints(1)[6], 1.0f);
    point2d uv;
    o.getpointtexture(5, uv);
    EXPECT_EQ(uv, (point2d{0.25f, 0.75f}));
    // The raw arrays differ in stride. For point 5 the second texture coordinate is at 2 x 5 + 1 =
    // 11, the normal's x at 3 x 5 = 15 and the fourth colour value at 4 x 5 + 3 = 23.
    EXPECT_EQ(o.getpointtextures()[11], 0.75f);
    o.getpointnormal(5, p);
    EXPECT_EQ(p, (point3d{-1.0f, 0.5f, 2.0f}));
    EXPECT_EQ(o.getpointnormals()[15], -1.0f);
    color c;
    o.getpointcolor(5, c);
    EXPECT_EQ(c, (color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(o.getpointcolors()[23], 0.4f);
    EXPECT_EQ(o.getpointshare(5), 6u);
    EXPECT_EQ(o.getpointshares()[5], 6u);
    EXPECT_TRUE(o.getpointsmooth(5));
    EXPECT_TRUE(o.getpointsmooths()[5]);
    EXPECT_EQ(o.getpolysurfacefront(1), 9);
    EXPECT_EQ(o.getpolysurfaceback(1), 11);
    EXPECT_EQ(o.getpolysurfaces()[2], 9);
    EXPECT_EQ(o.getpolysurfaces()[3], 11);

    // Shares are kept in 32 bits.
    o.setpointshare(4, static_cast<unsigned long>(0x100000002ull));
    // The value passed was 0x100000002, whose low 32 bits are 2. Where unsigned long has 32 bits
    // the cast already gives 2; where it has 64 the setter has to drop the upper half.
    EXPECT_EQ(o.getpointshare(4), 2u);

    // Writing through the arrays changes the object.
    o.getpoints()[0] = 8.0f;
    o.getpoint(0, p);
    EXPECT_EQ(p.x, 8.0f);
}

TEST(object, indicesoutofrangeareignored) {
    object o;
    o.createpoints(7);
    o.createsurfacelist(2);
    o.createmorphsets(2);
    surface s;

    // Index 7 equals the point count and is thus the first one out of range, the place where a
    // comparison with <= instead of < would show.
    o.setpoint(7, {1.0f, 1.0f, 1.0f});
    o.setpointtexture(7, {1.0f, 1.0f});
    o.setpointnormal(7, {1.0f, 1.0f, 1.0f});
    o.setpointcolor(7, {1.0f, 1.0f, 1.0f, 1.0f});
    o.setpointshare(7, 3);
    o.setpointsmooth(7, true);
    // Polygon 2 is refused although point 6 exists, since seven points make only two polygons. The
    // limit is the polygon count, not the point index divided by 3.
    o.setpolysurfacefront(2, 1);
    o.setpolysurfaceback(2, 1);
    o.setsurfaceid(2, 5);
    o.setsurfaceptr(2, &s);
    o.setmorphpoint(2, 0, {1.0f, 1.0f, 1.0f});
    o.setmorphpoint(0, 7, {1.0f, 1.0f, 1.0f});
    for (float v : floats(o.getpoints(), 21)) {
        EXPECT_EQ(v, 0.0f);
    }
    for (unsigned long set = 0; set < 2; ++set) {
        for (float v : floats(o.getmorphset(set), 21)) {
            EXPECT_EQ(v, 0.0f);
        }
    }

    point3d const mark{sentinel, sentinel, sentinel};
    // Each entry wraps one getter with one bad index, so the loop below can check that the marked
    // point comes back untouched. Corner 3 of polygon 1 would be point 6, which exists: that call
    // must be refused by the limit on the corner, because a check of the resulting point index
    // alone would let it through.
    std::vector<std::function<void(point3d&)>> const pointgetters = {
        [&](point3d& p) { o.getpoint(7, p); },
        [&](point3d& p) { o.getpointnormal(7, p); },
        [&](point3d& p) { o.getpolypoint(1, 3, p); },
        [&](point3d& p) { o.getpolypoint(2, 0, p); },
        [&](point3d& p) { o.getmorphpoint(2, 0, p); },
        [&](point3d& p) { o.getmorphpoint(0, 7, p); },
    };
    for (auto const& get : pointgetters) {
        point3d p = mark;
        get(p);
        EXPECT_EQ(p, mark);
    }
    point2d uv{sentinel, sentinel};
    o.getpointtexture(7, uv);
    EXPECT_EQ(uv, (point2d{sentinel, sentinel}));
    color c{sentinel, sentinel, sentinel, sentinel};
    o.getpointcolor(7, c);
    EXPECT_EQ(c, (color{sentinel, sentinel, sentinel, sentinel}));

    // Getters that return a value have no output to leave alone, so they answer 0, false or null.
    // A caller can't tell this from a stored 0 and must compare the index with the count if the
    // difference matters.
    EXPECT_EQ(o.getpointshare(99), 0u);
    EXPECT_FALSE(o.getpointsmooth(7));
    EXPECT_EQ(o.getpolysurfacefront(2), 0);
    EXPECT_EQ(o.getpolysurfaceback(2), 0);
    EXPECT_EQ(o.getsurfaceid(2), 0);
    EXPECT_EQ(o.getsurfaceptr(2), nullptr);
    EXPECT_EQ(o.getpolypoints(2), nullptr);
    EXPECT_EQ(o.getmorphset(2), nullptr);
}

TEST(object, surfacelist) {
    object o;
    surface s;
    o.createsurfacelist(3);
    EXPECT_EQ(o.getsurfacecount(), 3);
    for (unsigned short i = 0; i < 3; ++i) {
        EXPECT_EQ(o.getsurfaceid(i), 0);
        EXPECT_EQ(o.getsurfaceptr(i), nullptr);
    }
    o.setsurfaceid(2, 4002);
    o.setsurfaceptr(2, &s);
    EXPECT_EQ(o.getsurfaceid(2), 4002);
    EXPECT_EQ(o.getsurfaceptr(2), &s);
    // Making the list again starts it afresh, even when it shrinks: entry 0 is back at id 0 and a
    // null pointer. The surface itself is not owned and lives on in this test.
    o.createsurfacelist(1);
    EXPECT_EQ(o.getsurfacecount(), 1);
    EXPECT_EQ(o.getsurfaceid(0), 0);
    EXPECT_EQ(o.getsurfaceptr(0), nullptr);
}

TEST(object, morphsetsexistonlywithpoints) {
    object o;
    // The count is stored even though no sets are made without points. A morph count above 0
    // therefore doesn't prove that getmorphset returns an array, and callers need to check for
    // null.
    o.createmorphsets(2);
    EXPECT_EQ(o.getmorphcount(), 2u);
    EXPECT_EQ(o.getmorphset(0), nullptr);
    EXPECT_EQ(o.getmorphsets(), nullptr);
    point3d p{sentinel, sentinel, sentinel};
    o.setmorphpoint(0, 0, {1.0f, 1.0f, 1.0f});
    o.getmorphpoint(0, 0, p);
    EXPECT_EQ(p.x, sentinel);

    o.createpoints(4);
    o.createmorphsets(3);
    EXPECT_EQ(o.getmorphcount(), 3u);
    ASSERT_NE(o.getmorphsets(), nullptr);
    for (unsigned long set = 0; set < 3; ++set) {
        // The table of sets and the indexed getter must hand out the same arrays, or writes
        // through one would be missed by the other.
        EXPECT_EQ(o.getmorphsets()[set], o.getmorphset(set));
        for (float v : floats(o.getmorphset(set), 12)) {
            EXPECT_EQ(v, 0.0f);
        }
    }
    o.setmorphpoint(2, 3, {4.0f, 5.0f, 6.0f});
    // Point 3 of a set begins at float 3 x 3 = 9, the same layout as the mesh positions.
    EXPECT_EQ(o.getmorphset(2)[9], 4.0f);
    o.getmorphpoint(2, 3, p);
    EXPECT_EQ(p, (point3d{4.0f, 5.0f, 6.0f}));

    o.createmorphsets(0);
    EXPECT_EQ(o.getmorphcount(), 0u);
    EXPECT_EQ(o.getmorphset(0), nullptr);
}

// Morph sets made for fewer points than the object has later reach only the points they hold.
TEST(object, morphsetsofanothersizestaywithintheirpoints) {
    object o;
    o.createpoints(3);
    o.createmorphsets(2);
    for (unsigned long i = 0; i < 3; ++i) {
        o.setmorphpoint(0, i, {1.0f, 1.0f, 1.0f});
        o.setmorphpoint(1, i, {3.0f, 3.0f, 3.0f});
    }
    o.createpoints(6);
    point3d p{sentinel, sentinel, sentinel};
    // Point 4 is valid for the mesh of six points but lies beyond the three points each set holds,
    // so the getter must compare with the size of the set and leave the output alone.
    o.getmorphpoint(0, 4, p);
    EXPECT_EQ(p.x, sentinel);
    // Two sets at morph 0.5 give 1 + 0.5 x (3 - 1) = 2 for points 0 to 2. Points 3 to 5 have no
    // morph data and keep the zeros from createpoints.
    o.setmorph(0.5f);
    o.calcmorph();
    for (unsigned long i = 0; i < 6; ++i) {
        o.getpoint(i, p);
        EXPECT_EQ(p.x, i < 3 ? 2.0f : 0.0f) << i;
    }
    // Now the mesh is smaller than the sets, so calcmorph must stop at the point count. The new
    // morph of 1.0 also differs from the last one of 0.5; with an equal value nothing would be
    // recomputed and the new point would stay at zero.
    o.createpoints(1);
    o.setmorph(1.0f);
    o.calcmorph();
    o.getpoint(0, p);
    EXPECT_EQ(p, (point3d{3.0f, 3.0f, 3.0f}));
}

TEST(object, channels) {
    object o;
    o.createpoints(3);
    o.createmorphsets(2);
    struct row {
        unsigned short channel;
        float in;
        float stored;
    };
    // Channel 2 clamps to the number of sets, here 2, and not to 1.0: 5.0 becomes 2.0 and 1.25 is
    // kept. Channel 1 clamps to 0.0 to 1.0. The indices 17 and 99 used below have no meaning for
    // these channels, so set and get may use different ones.
    for (row const r : {row{1, 1.5f, 1.0f}, row{1, -0.5f, 0.0f}, row{1, 0.3f, 0.3f},
                        row{2, 5.0f, 2.0f}, row{2, -1.0f, 0.0f}, row{2, 1.25f, 1.25f}}) {
        float v = r.in;
        o.set(r.channel, 17, &v);
        float out = sentinel;
        o.get(r.channel, 99, &out);
        EXPECT_EQ(out, r.stored) << r.channel << " " << r.in;
        EXPECT_EQ(r.channel == 1 ? o.getdissolve() : o.getmorph(), r.stored);
    }
    // The morph stored by the channel is clamped again by calcmorph.
    float five = 5.0f;
    o.set(2, &five);
    // The channel stored 2.0, the morph count, and calcmorph brings that down to 1.0 and writes it
    // back. A morph read after the channel and before calcmorph can therefore be above 1.0.
    o.calcmorph();
    EXPECT_EQ(o.getmorph(), 1.0f);

    float placement[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The nine values are read in the order position, rotation, scale, three floats each, and get
    // below writes them in the same order.
    o.set(3, placement);
    keypos k;
    o.getkeypos(k);
    EXPECT_EQ(k, (keypos{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    float nine[9] = {};
    o.get(3, nine);
    EXPECT_EQ(std::vector<float>(nine, nine + 9), std::vector<float>(placement, placement + 9));

    float pivot[3] = {-1.0f, -2.0f, -3.0f};
    o.set(4, pivot);
    EXPECT_EQ(*o.getpivot(), (point3d{-1.0f, -2.0f, -3.0f}));
    float three[3] = {};
    o.get(4, three);
    EXPECT_EQ(std::vector<float>(three, three + 3), std::vector<float>(pivot, pivot + 3));

    // Other channels, the element's own included, do nothing; null arrays are ignored.
    object const before(o);
    // get must leave the value at 42 for a channel it doesn't know, so the caller's array keeps
    // whatever it held. Code that reads such a channel has to fill the array beforehand.
    for (unsigned short channel : {0, 5, 6, 1000, 1001, 1002, 1007}) {
        float v = 42.0f;
        o.set(channel, &v);
        EXPECT_EQ(v, 42.0f);
        o.get(channel, &v);
        EXPECT_EQ(v, 42.0f) << channel;
    }
    for (unsigned short channel : {1, 2, 3, 4}) {
        o.set(channel, nullptr);
        o.get(channel, nullptr);
    }
    EXPECT_TRUE(o == before);
    EXPECT_EQ(o.getname(), 0);
}

TEST(object, settersstorevaluesasgiven) {
    object o;
    // Unlike the channels, the setters don't clamp: 7.0 and -3.0 come back as they went in. A
    // morph is only brought into range when calcmorph runs.
    o.setmorph(7.0f);
    o.setdissolve(-3.0f);
    o.setlastmorph(-1.0f);
    EXPECT_EQ(o.getmorph(), 7.0f);
    EXPECT_EQ(o.getdissolve(), -3.0f);
    EXPECT_EQ(o.getlastmorph(), -1.0f);
    o.setfilename("Z:meshes:a.vko");
    o.setmastername("master");
    EXPECT_STREQ(o.getfilename().cstring(), "Z:meshes:a.vko");
    EXPECT_STREQ(o.getmastername().cstring(), "master");
    int data = 0;
    o.setenginedata(&data);
    EXPECT_EQ(o.getenginedata(), &data);
    o.setpivot({1.0f, 2.0f, 3.0f});
    point3d p;
    o.getpivot(p);
    EXPECT_EQ(p, (point3d{1.0f, 2.0f, 3.0f}));
    *o.getkeypos() = keypos{{9, 9, 9}, {}, {}};
    keypos k;
    // The assignment above went through the pointer to the object's own placement, so reading it
    // by value must show the change without a setter call.
    o.getkeypos(k);
    EXPECT_EQ(k.position.x, 9.0f);
}

// An object with every compared part away from its default.
object fullobject(surface* s) {
    // The last two arguments, modify and parent, stay 0. Tests that copy or compare this object
    // rely on the exact values below, such as the morph point (1, 2, 3) in set 1 and the last
    // morph of 0.75.
    object o(8001, 0.1f, 0.9f, 0, 0);
    fillpoints(o, 6, 3);
    for (unsigned long i = 0; i < 6; ++i) {
        o.setpointtexture(i, {0.1f * float(i), 0.2f});
        o.setpointcolor(i, {0.5f, 0.25f, float(i), 1.0f});
        o.setpointnormal(i, {1.0f, 0.0f, 0.0f});
        // The shares run 0, 1, 2, 3, 4, 5 and back to 0, so point 5 stores (5 + 1) % 6 = 0. As a
        // share, 0 ends a chain, and the ring thus stops there.
        o.setpointshare(i, (i + 1) % 6);
    }
    o.setpolysurfacefront(1, 1);
    o.setpolysurfaceback(0, 1);
    o.createsurfacelist(2);
    o.setsurfaceid(0, 5000);
    o.setsurfaceid(1, 5001);
    o.setsurfaceptr(0, s);
    // The points must exist by now, since createmorphsets makes no arrays for an object without
    // points and the morph point set next would be ignored.
    o.createmorphsets(2);
    o.setmorphpoint(1, 4, {1.0f, 2.0f, 3.0f});
    o.setfilename("a.vko");
    o.setmastername("m");
    o.setkeypos({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    o.setmorph(0.5f);
    o.setshadowself(true);
    o.setshadowcast(true);
    o.setshadowreceive(true);
    o.setmorphsurfaces(true);
    o.setdissolve(0.25f);
    o.settransition(true);
    o.setpivot({1.0f, 1.0f, 1.0f});
    o.setoriginal(true);
    o.setneednormals(true);
    // The last morph differs from the morph of 0.5, so a copy that set the one from the other
    // would show.
    o.setlastmorph(0.75f);
    o.calcboundingbox();
    return o;
}

TEST(object, equalityweighsthestoredparts) {
    surface s;
    object const base = fullobject(&s);
    using change = std::function<void(object&)>;
    // Each entry changes one stored part and must make the objects unequal. The entry for the
    // point count keeps six points and differs because createpoints fills the mesh with zeros. The
    // one for the surface count goes from two entries to three, which also clears the ids.
    std::vector<std::pair<std::string, change>> const differing = {
        {"name", [](object& o) { o.setname(1); }},
        {"points",
         [](object& o) {
             o.setpoint(2, {0.0f, 0.0f, 0.0f});
         }},
        {"negative zero",
         [](object& o) {
             o.setpoint(0, {-0.0f, 1.0f, 1.0f});
         }},
        {"texture",
         [](object& o) {
             o.setpointtexture(0, {9.0f, 9.0f});
         }},
        {"color", [](object& o) { o.setpointcolor(0, {}); }},
        {"polysurface", [](object& o) { o.setpolysurfaceback(1, 3); }},
        {"point count", [](object& o) { o.createpoints(6); }},
        {"morph count", [](object& o) { o.createmorphsets(3); }},
        {"morph point",
         [](object& o) {
             o.setmorphpoint(0, 0, {1.0f, 0.0f, 0.0f});
         }},
        {"filename", [](object& o) { o.setfilename("b.vko"); }},
        {"mastername", [](object& o) { o.setmastername(""); }},
        {"keypos", [](object& o) { o.getkeypos()->scale.z = 0.0f; }},
        {"morph", [](object& o) { o.setmorph(0.0f); }},
        {"shadowself", [](object& o) { o.setshadowself(false); }},
        {"shadowcast", [](object& o) { o.setshadowcast(false); }},
        {"shadowreceive", [](object& o) { o.setshadowreceive(false); }},
        {"morphsurfaces", [](object& o) { o.setmorphsurfaces(false); }},
        {"dissolve", [](object& o) { o.setdissolve(0.0f); }},
        {"transition", [](object& o) { o.settransition(false); }},
        {"pivot", [](object& o) { o.setpivot({}); }},
        {"surface count", [](object& o) { o.createsurfacelist(3); }},
        {"surface id", [](object& o) { o.setsurfaceid(1, 5002); }},
    };
    for (auto const& [what, apply] : differing) {
        // A fresh copy is changed for each entry, so changes don't add up and a part that equality
        // forgets can't hide behind an earlier one. The ASSERT first makes sure that the copy
        // starts out equal.
        object o(base);
        ASSERT_TRUE(o == base);
        apply(o);
        EXPECT_TRUE(o != base) << what;
        EXPECT_FALSE(o == base) << what;
    }
    surface other;
    int data = 0;
    // These fields don't count for equality, so a caller can't use == to find out whether normals,
    // shares, flags or engine data changed. The last entry shows that the text name stays out too,
    // although the numeric name counts.
    std::vector<std::pair<std::string, change>> const ignored = {
        {"normals",
         [](object& o) {
             o.setpointnormal(0, {7.0f, 7.0f, 7.0f});
         }},
        {"shares", [](object& o) { o.setpointshare(0, 5); }},
        {"smooths", [](object& o) { o.setpointsmooth(0, true); }},
        {"original", [](object& o) { o.setoriginal(false); }},
        {"neednormals", [](object& o) { o.setneednormals(false); }},
        {"lastmorph", [](object& o) { o.setlastmorph(-1.0f); }},
        {"surface pointer", [&](object& o) { o.setsurfaceptr(1, &other); }},
        {"engine data", [&](object& o) { o.setenginedata(&data); }},
        {"text name", [](object& o) { o.settextname("x"); }},
    };
    for (auto const& [what, apply] : ignored) {
        object o(base);
        apply(o);
        EXPECT_TRUE(o == base) << what;
    }
    // A box computed for other points.
    object moved(base);
    // The base points lie within -10 to 10, so a point at 50 is sure to change the box when it is
    // computed again. The two objects below then differ in their boxes alone.
    moved.setpoint(0, {50.0f, 50.0f, 50.0f});
    object boxed(moved);
    boxed.calcboundingbox();
    EXPECT_TRUE(boxed == moved);
}

TEST(object, copiesareequalanddeep) {
    surface s;
    object source = fullobject(&s);
    int data = 0;
    source.setenginedata(&data);
    source.setpointsmooth(3, true);

    // Called with each kind of copy. Equality leaves out the surface pointers, engine data, flags,
    // shares, last morph and box, so these are checked one by one. The lambda ends by changing the
    // copy, which makes it unequal to the source; whoever calls it can't expect the copy to be
    // intact afterwards.
    auto checkcopy = [&](object& copy) {
        EXPECT_TRUE(copy == source);
        EXPECT_EQ(copy.getelementtype(), 7);
        EXPECT_EQ(copy.getsurfaceptr(0), &s);
        EXPECT_EQ(copy.getenginedata(), &data);
        EXPECT_TRUE(copy.getoriginal());
        EXPECT_TRUE(copy.getneednormals());
        EXPECT_EQ(copy.getlastmorph(), 0.75f);
        EXPECT_TRUE(copy.getpointsmooth(3));
        EXPECT_EQ(copy.getpointshare(5), 0u);
        EXPECT_EQ(copy.getpointshare(4), 5u);
        point3d a;
        point3d b;
        point3d c;
        point3d d;
        copy.getboundingbox(a, b);
        source.getboundingbox(c, d);
        EXPECT_EQ(a, c);
        EXPECT_EQ(b, d);
        // The arrays must be separate, while the surface and engine pointers above are shared.
        // With shared arrays a write to the copy would reach the source, and both destructors
        // would release the same memory.
        EXPECT_NE(copy.getpoints(), source.getpoints());
        EXPECT_NE(copy.getmorphset(1), source.getmorphset(1));
        // The copied table has to point to the copy's own sets. Copying only the table would leave
        // it pointing into the source.
        EXPECT_EQ(copy.getmorphsets()[1], copy.getmorphset(1));
        copy.setpoint(0, {100.0f, 0.0f, 0.0f});
        copy.setmorphpoint(1, 4, {0.0f, 0.0f, 0.0f});
        point3d p;
        source.getpoint(0, p);
        // Source coordinates are between -10 and 10, so 100 could only have come from the write to
        // the copy.
        EXPECT_NE(p.x, 100.0f);
        source.getmorphpoint(1, 4, p);
        EXPECT_EQ(p, (point3d{1.0f, 2.0f, 3.0f}));
    };
    object constructed(source);
    checkcopy(constructed);
    object assigned;
    // The target starts with more points and more sets than the source, so the assignment must
    // replace its arrays and counts rather than write into what is there.
    fillpoints(assigned, 9, 4);
    assigned.createmorphsets(5);
    assigned = source;
    checkcopy(assigned);
    // clone returns a new object that the caller must delete. Deleting it through the element
    // pointer works because the destructor is virtual.
    std::unique_ptr<vek::element> cloned(source.clone());
    auto* asobject = dynamic_cast<object*>(cloned.get());
    ASSERT_NE(asobject, nullptr);
    checkcopy(*asobject);

    object const before(assigned);
    object& self = assigned;
    // Source and target are the same object here. An assignment that released its arrays before
    // copying would read freed memory, so the case has to be caught first or the copy made before
    // the release.
    assigned = self;
    EXPECT_TRUE(assigned == before);
    EXPECT_EQ(assigned.getpointcount(), 6u);

    // A source without points or sets leaves the target without them.
    object empty;
    assigned = empty;
    EXPECT_EQ(assigned.getpointcount(), 0u);
    EXPECT_EQ(assigned.getpoints(), nullptr);
    EXPECT_EQ(assigned.getmorphcount(), 0u);
    EXPECT_EQ(assigned.getmorphsets(), nullptr);
    EXPECT_EQ(assigned.getsurfacecount(), 0);
}

// The morph as the steps describe it, in single precision, over sets of equal size.
std::vector<float> referencemorph(std::vector<std::vector<float>> const& sets, float morph) {
    float m = morph;
    if (m < 0.0f) {
        m = 0.0f;
    }
    if (m > 1.0f) {
        m = 1.0f;
    }
    // Needs at least one set: the subtraction is unsigned and would wrap to a huge index for an
    // empty list.
    unsigned long const last = sets.size() - 1;
    // The morph is spread over the gaps between the sets. Three sets have two gaps, so morph 0.4
    // gives t = 0.8, which is set 0 with a fraction of 0.8 towards set 1. With one set t is 0 for
    // every morph.
    float const t = float(last) * m;
    unsigned long const i = (unsigned long)t;
    float const f = t - float(i);
    if (float(i) + f > float(last)) {
        return sets[last];
    }
    // At morph 1.0 with three sets t is 2, so i is the last set and f is 0. Returning here keeps
    // the loop below from reaching for set 3, which doesn't exist.
    if (f == 0.0f) {
        return sets[i];
    }
    std::vector<float> out(sets[i].size());
    for (std::size_t k = 0; k < out.size(); ++k) {
        // The form a + f x (b - a) is part of the test: a x (1 - f) + b x f is equal on paper but
        // rounds differently, and the comparison is made bit for bit.
        out[k] = sets[i][k] + f * (sets[i + 1][k] - sets[i][k]);
    }
    return out;
}

// An object of n points with count generated morph sets, which are also returned.
std::vector<std::vector<float>> fillmorphsets(object& o, unsigned long n, unsigned long count,
                                              std::uint32_t seed) {
    // The points must come before the sets, which are sized by the point count. The sets use
    // another seed than the points, so a calcmorph that did nothing would leave values that don't
    // match them.
    fillpoints(o, n, seed);
    o.createmorphsets(count);
    numbers g(seed + 1);
    std::vector<std::vector<float>> sets(count);
    for (unsigned long k = 0; k < count; ++k) {
        for (unsigned long i = 0; i < n; ++i) {
            point3d const p{g.value(5.0f), g.value(5.0f), g.value(5.0f)};
            o.setmorphpoint(k, i, p);
            sets[k].insert(sets[k].end(), {p.x, p.y, p.z});
        }
    }
    return sets;
}

TEST(object, morphinterpolatesbetweenthesets) {
    for (unsigned long count : {1ul, 2ul, 3ul, 7ul}) {
        for (float morph :
             {0.0f, 0.1f, 0.25f, 0.3f, 1.0f / 3.0f, 0.5f, 0.77f, 0.999f, 1.0f, 1.5f, -0.25f}) {
            object o;
            auto const sets = fillmorphsets(o, 9, count, 11);
            o.setmorph(morph);
            // Forces the calculation. A new object has a last morph of 0.0, so without this line
            // calcmorph would skip the case of morph 0.0 and leave the generated points in place.
            o.setlastmorph(-1.0f);
            o.calcmorph();
            expectsamefloats(floats(o.getpoints(), 27), referencemorph(sets, morph));
            float const clamped = morph < 0.0f ? 0.0f : (morph > 1.0f ? 1.0f : morph);
            EXPECT_EQ(o.getmorph(), clamped);
            EXPECT_EQ(o.getlastmorph(), clamped);
            EXPECT_TRUE(o.getneednormals());
        }
    }
}

TEST(object, morphworkedvalues) {
    object o;
    o.createpoints(3);
    o.createmorphsets(3);
    for (unsigned long i = 0; i < 3; ++i) {
        o.setmorphpoint(0, i, {0.0f, 2.0f, -4.0f});
        o.setmorphpoint(1, i, {1.0f, 4.0f, -8.0f});
        o.setmorphpoint(2, i, {10.0f, 20.0f, 30.0f});
    }
    point3d p;
    // Three sets have two gaps, so 0.25 x 2 = 0.5 is halfway from set 0 to set 1: (0 + 0.5 x 1, 2
    // + 0.5 x 2, -4 + 0.5 x -4) = (0.5, 3, -6).
    o.setmorph(0.25f);
    o.calcmorph();
    o.getpoint(1, p);
    EXPECT_EQ(p, (point3d{0.5f, 3.0f, -6.0f}));
    o.setmorph(1.0f);
    o.calcmorph();
    o.getpoint(2, p);
    EXPECT_EQ(p, (point3d{10.0f, 20.0f, 30.0f}));

    // Without a change of the morph nothing is recomputed.
    o.setpoint(2, {});
    // Point 2 was just moved to the origin by hand. The morph still equals the last morph of 1.0,
    // so calcmorph must leave both the point and the cleared flag alone. Edits to points thus
    // survive until the morph changes or the last morph is set to -1.0.
    o.setneednormals(false);
    o.calcmorph();
    o.getpoint(2, p);
    EXPECT_EQ(p, point3d{});
    EXPECT_FALSE(o.getneednormals());

    // A morph that is not a number counts as the first set.
    o.setmorph(std::numeric_limits<float>::quiet_NaN());
    // Comparisons with NaN such as < and > are false, so a plain clamp lets it through, and
    // converting it to an index is undefined. calcmorph has to turn it into 0.0, which is also
    // what it stores.
    o.calcmorph();
    o.getpoint(0, p);
    EXPECT_EQ(p, (point3d{0.0f, 2.0f, -4.0f}));
    EXPECT_EQ(o.getmorph(), 0.0f);
}

TEST(object, morphwithoutsetsdoesnothing) {
    object o;
    fillpoints(o, 3, 5);
    std::vector<float> const before = floats(o.getpoints(), 9);
    o.setmorph(0.5f);
    // Even a forced calculation does nothing without sets: the last morph stays at -1.0 and no new
    // normals are asked for. An object that gets its sets later is therefore still computed on the
    // next call.
    o.setlastmorph(-1.0f);
    o.calcmorph();
    EXPECT_EQ(floats(o.getpoints(), 9), before);
    EXPECT_EQ(o.getlastmorph(), -1.0f);
    EXPECT_FALSE(o.getneednormals());

    // Sets counted but never made (no points then) leave the points alone but count as done.
    object counted;
    // The count becomes 2 while there are no points, so no arrays exist even after the points are
    // made. calcmorph must check for the missing arrays and not rely on the count, yet it records
    // the morph as done.
    counted.createmorphsets(2);
    counted.createpoints(3);
    counted.setpoint(0, {1.0f, 1.0f, 1.0f});
    counted.setmorph(0.5f);
    counted.calcmorph();
    point3d p;
    counted.getpoint(0, p);
    EXPECT_EQ(p, (point3d{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(counted.getlastmorph(), 0.5f);
}

point3d facenormal(float const* p) {
    // The normal is the cross product of edge 0 to 2 with edge 0 to 1, in that order. The triangle
    // (0,0,0), (1,0,0), (0,1,0) gives a z of 0 x 0 - 1 x 1 = -1; swapping the edges would turn
    // every normal round. The result is not normalised, so larger triangles have longer normals
    // and weigh more in the smoothing averages.
    float const ax = p[6] - p[0];
    float const ay = p[7] - p[1];
    float const az = p[8] - p[2];
    float const bx = p[3] - p[0];
    float const by = p[4] - p[1];
    float const bz = p[5] - p[2];
    return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
}

TEST(object, facenormals) {
    object o;
    o.createpoints(3);
    o.setpoint(1, {1.0f, 0.0f, 0.0f});
    o.setpoint(2, {0.0f, 1.0f, 0.0f});
    o.setneednormals(true);
    o.calcnormals(false);
    for (unsigned long i = 0; i < 3; ++i) {
        point3d n;
        o.getpointnormal(i, n);
        EXPECT_EQ(n, (point3d{0.0f, 0.0f, -1.0f}));
    }
    EXPECT_FALSE(o.getneednormals());

    // Generated triangles; the two trailing points belong to none and keep their normals.
    object g;
    // Fifty points make 16 triangles from points 0 to 47. Points 48 and 49 are given normals by
    // hand, so an overwrite would show.
    fillpoints(g, 50, 7);
    g.setpointnormal(48, {5.0f, 5.0f, 5.0f});
    g.setpointnormal(49, {6.0f, 6.0f, 6.0f});
    g.calcnormals(false);
    float const* points = g.getpoints();
    for (unsigned long i = 0; i < 48; ++i) {
        point3d const expected = facenormal(points + 9 * (i / 3));
        point3d n;
        g.getpointnormal(i, n);
        EXPECT_SAMEFLOAT(n.x, expected.x);
        EXPECT_SAMEFLOAT(n.y, expected.y);
        EXPECT_SAMEFLOAT(n.z, expected.z);
    }
    point3d n;
    g.getpointnormal(49, n);
    EXPECT_EQ(n, (point3d{6.0f, 6.0f, 6.0f}));

    object none;
    // The early way out for an object without points must clear the flag too, or the need for
    // normals would be raised again every frame.
    none.setneednormals(true);
    none.calcnormals(true);
    EXPECT_FALSE(none.getneednormals());
}

// The smoothing pass as described, with its own chain walk (a set of visited points) and its
// own surface resolution; points after the last triangle keep their normals.
std::vector<float> referencesmooth(object const& o, std::vector<float> normals,
                                   std::vector<unsigned long> const& shares,
                                   std::vector<unsigned short> const& fronts,
                                   std::vector<surface const*> const& list) {
    unsigned long const n = o.getpointcount();
    std::vector<bool> marks(n, false);
    // A point takes its smoothness from the front surface of its triangle, i / 3. The tests run in
    // this order so that trailing points, list positions past the end and null surfaces are turned
    // away before anything is read through them.
    auto smooth = [&](unsigned long i) {
        unsigned long const t = i / 3;
        if (t >= fronts.size() || fronts[t] >= list.size() || list[fronts[t]] == nullptr) {
            return false;
        }
        return list[fronts[t]]->getsmooth();
    };
    for (unsigned long i = 0; i < n; ++i) {
        if (marks[i] || !smooth(i)) {
            continue;
        }
        std::vector<unsigned long> chain{i};
        std::set<unsigned long> seen{i};
        // Follows the shares until one is 0, lies past the points or was already visited. The
        // visited set ends rings that don't lead back to the start: 0, 4, 7, 4 stops at the second
        // 4, where a test for the starting point alone would run for ever.
        for (unsigned long k = shares[i]; k != 0 && k < n && seen.insert(k).second; k = shares[k]) {
            chain.push_back(k);
        }
        // The sum starts with the point's own normal and adds the others in chain order. Float
        // addition depends on the order, so another order could differ in the last bit and fail
        // the comparison.
        float sum[3] = {normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]};
        unsigned long count = 1;
        for (std::size_t at = 1; at < chain.size(); ++at) {
            unsigned long const k = chain[at];
            // A point marked by an earlier chain already holds an average, so it is left out of
            // both the sum and the count. Points on rough surfaces do take part: only the point
            // that starts a chain must be on a smooth one.
            if (!marks[k]) {
                for (int c = 0; c < 3; ++c) {
                    sum[c] += normals[3 * k + c];
                }
                ++count;
            }
        }
        if (count > 1) {
            for (float& c : sum) {
                c /= float(count);
            }
        }
        for (unsigned long k : chain) {
            if (!marks[k]) {
                // Trailing points add their normals to the average and are marked, but are not
                // overwritten. The face pass doesn't recompute them, so an average stored there
                // would feed into the next frame's sum and the normals would drift from frame to
                // frame.
                if (count > 1 && k / 3 < fronts.size()) {
                    for (int c = 0; c < 3; ++c) {
                        normals[3 * k + c] = sum[c];
                    }
                }
                marks[k] = true;
            }
        }
    }
    return normals;
}

TEST(object, smoothnormalsaverageonsmoothsurfaces) {
    // Two triangles in different planes, their first corners tied in a ring.
    for (bool smooth : {true, false}) {
        surface s;
        s.setsmooth(smooth);
        object o;
        o.createpoints(6);
        o.setpoint(1, {1.0f, 0.0f, 0.0f});
        o.setpoint(2, {0.0f, 1.0f, 0.0f});
        o.setpoint(4, {0.0f, 0.0f, 3.0f});
        o.setpoint(5, {1.0f, 0.0f, 0.0f});
        o.setpointshare(0, 3);
        o.setpointshare(3, 0);
        o.createsurfacelist(1);
        o.setsurfaceptr(0, &s);
        // Both triangles use list position 0, the value createpoints leaves. The face normals are
        // (0, 0, -1) and (0, -3, 0), and their average over the tied corners is (0, -1.5, -0.5).
        // The corners without a share keep their face normals, which is why points 1 and 4 serve
        // as references below.
        o.calcnormals(true);
        point3d a;
        point3d b;
        o.getpointnormal(0, a);
        o.getpointnormal(3, b);
        point3d first;
        point3d second;
        o.getpointnormal(1, first);
        o.getpointnormal(4, second);
        EXPECT_EQ(first, (point3d{0.0f, 0.0f, -1.0f}));
        EXPECT_EQ(second, (point3d{0.0f, -3.0f, 0.0f}));
        if (smooth) {
            EXPECT_EQ(a, (point3d{0.0f, -1.5f, -0.5f}));
            EXPECT_EQ(b, a);
            EXPECT_TRUE(o.getpointsmooth(0));
            EXPECT_TRUE(o.getpointsmooth(3));
        } else {
            EXPECT_EQ(a, first);
            EXPECT_EQ(b, second);
        }
    }
}

// The share chains and front surfaces of a generated mesh.
struct damagedmesh {
    // The values exactly as given to the object, kept so that the reference can walk them without
    // using the object's getters.
    std::vector<unsigned long> shares;
    std::vector<unsigned short> fronts;
};

// Replaces the mesh of o by one with chains of every kind: rings, chains that leave the
// points, chains that loop back into themselves, self-references, points on surfaces past the
// list, unresolved and rough surfaces, and trailing points. The point count varies with seed.
damagedmesh makedamagedmesh(object& o, std::uint32_t seed,
                            std::vector<surface const*> const& list) {
    numbers g(seed * 77);
    // Gives 60, 61 or 62 points, which is 20 triangles in each case with 0, 1 or 2 trailing
    // points. Seeds that are equal modulo 3 have the same point count.
    unsigned long const n = 60 + seed % 3;
    fillpoints(o, n, seed);
    o.createsurfacelist(static_cast<unsigned short>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        o.setsurfaceptr(static_cast<unsigned short>(i), const_cast<surface*>(list[i]));
    }
    damagedmesh mesh;
    mesh.fronts.resize(o.getpolycount());
    for (unsigned long t = 0; t < o.getpolycount(); ++t) {
        std::uint32_t const r = g.next() % 10;
        // Six draws in ten land on position 0 and the rest on 1 to 4. For a list of four surfaces
        // position 4 lies past the end; for a list of two, so do 2 and 3.
        mesh.fronts[t] = r < 6 ? 0 : static_cast<unsigned short>(r - 5);
        o.setpolysurfacefront(t, mesh.fronts[t]);
    }
    mesh.shares.resize(n);
    for (unsigned long i = 0; i < n; ++i) {
        std::uint32_t const r = g.next() % 20;
        // Of the 20 draws, 0 to 2 end the chain, 3 and 4 point past the mesh at n + 3 or n + 4, 5
        // makes the point share with itself, and the rest pick a point at random, which yields
        // rings, merging chains and loops.
        mesh.shares[i] = r < 3 ? 0 : (r < 5 ? n + r : (r == 5 ? i : g.next() % n));
        o.setpointshare(i, mesh.shares[i]);
    }
    return mesh;
}

TEST(object, smoothnormalsmatchthereferenceondamagedchains) {
    surface smooth;
    smooth.setsmooth(true);
    surface rough;
    std::vector<surface const*> const list = {&smooth, &rough, nullptr, &smooth};
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        object o;
        damagedmesh const mesh = makedamagedmesh(o, seed, list);
        unsigned long const n = o.getpointcount();
        o.calcnormals(false);
        // The copy is needed because the next call writes its averages into the same array. The
        // reference starts from these plain face normals, as calcnormals(true) does after its own
        // face pass.
        std::vector<float> const faces = floats(o.getpointnormals(), 3 * n);
        o.calcnormals(true);
        expectsamefloats(floats(o.getpointnormals(), 3 * n),
                         referencesmooth(o, faces, mesh.shares, mesh.fronts, list));
    }
}

// One object smoothed frame after frame while its mesh is replaced (the point count changing
// and coming back) and while copies are assigned to it gives, frame for frame, what a new
// object with the same mesh gives.
TEST(object, smoothnormalsrepeatoverframesandmeshchanges) {
    surface smooth;
    smooth.setsmooth(true);
    surface rough;
    std::vector<surface const*> const list = {&smooth, &rough, nullptr, &smooth};
    object o;
    object assigned;
    // Runs of meshes of the same point count, then another count.
    for (std::uint32_t seed : {1u, 4u, 7u, 10u, 2u, 5u, 8u, 3u, 6u, 9u, 12u, 13u}) {
        // The seeds give 61 points four times, then 62, then 60, then 61 again. Anything the
        // object keeps between calls must be reset both when only the contents change and when the
        // size does.
        makedamagedmesh(o, seed, list);
        object fresh;
        makedamagedmesh(fresh, seed, list);
        unsigned long const n = o.getpointcount();
        for (int frame = 0; frame < 3; ++frame) {
            o.calcnormals(true);
            fresh.calcnormals(true);
            expectsamefloats(floats(o.getpointnormals(), 3 * n),
                             floats(fresh.getpointnormals(), 3 * n));
        }
        // The assigned object still holds the previous round's mesh and whatever its last
        // smoothing left. After the assignment it must behave like the new mesh, so nothing
        // derived from the old chains may survive.
        assigned = o;
        assigned.calcnormals(true);
        fresh.calcnormals(true);
        expectsamefloats(floats(assigned.getpointnormals(), 3 * n),
                         floats(fresh.getpointnormals(), 3 * n));
    }
}

// A mesh that does not move gives the same normals every frame, also where share chains run
// through the points after its last triangle.
TEST(object, smoothnormalsdonotdependonearlierframes) {
    surface smooth;
    smooth.setsmooth(true);
    std::vector<surface const*> const list = {&smooth, &smooth};
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        object o;
        makedamagedmesh(o, seed, list);
        unsigned long const n = o.getpointcount();
        // For seeds giving 61 or 62 points, chains can run through points 60 and 61, whose normals
        // the face pass doesn't touch. The first call must leave them as they were, or the next
        // would start from other numbers.
        o.calcnormals(true);
        std::vector<float> const first = floats(o.getpointnormals(), 3 * n);
        for (int frame = 1; frame < 3; ++frame) {
            o.calcnormals(true);
            expectsamefloats(floats(o.getpointnormals(), 3 * n), first);
        }
    }
}

TEST(object, smoothnormalsendloopingchains) {
    surface s;
    s.setsmooth(true);
    object o;
    fillpoints(o, 9, 3);
    o.createsurfacelist(1);
    o.setsurfaceptr(0, &s);
    // 0 -> 4 -> 7 -> 4 ... and 8 -> 8: both walks must stop.
    o.setpointshare(0, 4);
    o.setpointshare(4, 7);
    o.setpointshare(7, 4);
    o.setpointshare(8, 8);
    o.calcnormals(false);
    point3d n0;
    point3d n4;
    point3d n7;
    o.getpointnormal(0, n0);
    o.getpointnormal(4, n4);
    o.getpointnormal(7, n7);
    o.calcnormals(true);
    point3d out;
    o.getpointnormal(7, out);
    // The chain from point 0 is 0, 4, 7 and stops where it would return to 4, so each point counts
    // once and the divisor is 3.
    EXPECT_SAMEFLOAT(out.x, (n0.x + n4.x + n7.x) / 3.0f);
    for (unsigned long i = 0; i < 9; ++i) {
        // Smoothing flags every point it has handled on a smooth surface, also those without a
        // partner. calcsmooths is stricter and flags only points whose partner fits.
        EXPECT_TRUE(o.getpointsmooth(i)) << i;
    }
}

TEST(object, smoothingflags) {
    surface smooth;
    smooth.setsmooth(true);
    surface rough;
    struct row {
        std::string what;
        unsigned short frontofpartner;
        surface* first;
        point3d partnernormal;
        bool flagged;
    };
    // Facing alike means a positive product of the two normals, so (0, 0, 1) with (1, 0, 0) gives
    // 0 and is not flagged. In the row with the other surface index both positions hold the same
    // smooth surface: the list positions are compared, not the surfaces they lead to.
    std::vector<row> const rows = {
        {"same smooth surface facing alike", 0, &smooth, {0.0f, 0.0f, 2.0f}, true},
        {"facing apart", 0, &smooth, {0.0f, 0.0f, -2.0f}, false},
        {"at right angles", 0, &smooth, {1.0f, 0.0f, 0.0f}, false},
        {"other surface index", 1, &smooth, {0.0f, 0.0f, 2.0f}, false},
        {"rough surface", 0, &rough, {0.0f, 0.0f, 2.0f}, false},
        {"unresolved surface", 0, nullptr, {0.0f, 0.0f, 2.0f}, false},
        {"surface past the list", 5, &smooth, {0.0f, 0.0f, 2.0f}, false},
    };
    for (row const& r : rows) {
        object o;
        o.createpoints(6);
        o.createsurfacelist(2);
        o.setsurfaceptr(0, r.first);
        o.setsurfaceptr(1, &smooth);
        o.setpolysurfacefront(1, r.frontofpartner);
        // Gives both triangles position 5, so their indices agree and the pair must be refused
        // because the list has only two entries, not because the surfaces differ.
        if (r.frontofpartner == 5) {
            o.setpolysurfacefront(0, 5);
        }
        o.setpointnormal(1, {0.0f, 0.0f, 1.0f});
        o.setpointnormal(4, r.partnernormal);
        o.setpointshare(1, 4);
        // This flag is set by hand and must be gone afterwards: calcsmooths has to clear old flags
        // before it sets new ones. The share goes only from 1 to 4, yet both ends are flagged.
        o.setpointsmooth(2, true);
        o.calcsmooths();
        EXPECT_EQ(o.getpointsmooth(1), r.flagged) << r.what;
        EXPECT_EQ(o.getpointsmooth(4), r.flagged) << r.what;
        EXPECT_FALSE(o.getpointsmooth(2)) << r.what;
    }

    // A share past the points, and a trailing point without a triangle, are skipped.
    object o;
    // Four points make one triangle, and point 3 belongs to none. Its normal agrees with that of
    // point 0, so only the missing triangle can prevent the flag.
    o.createpoints(4);
    o.createsurfacelist(1);
    o.setsurfaceptr(0, &smooth);
    o.setpointnormal(0, {1.0f, 0.0f, 0.0f});
    o.setpointnormal(3, {1.0f, 0.0f, 0.0f});
    o.setpointshare(0, 3);
    o.setpointshare(1, 40);
    o.calcsmooths();
    EXPECT_FALSE(o.getpointsmooth(0));
    EXPECT_FALSE(o.getpointsmooth(3));
    o.calcshares();
    EXPECT_EQ(o.getpointshare(0), 3u);
}

// The projection angles, written out from their definitions.
float refatan(float q) {
    // Computes in double and rounds once to float. The single-precision function may differ in the
    // last bit, which the comparison would report.
    return float(std::atan(double(q)));
}

float refangle(float a, float c) {
    // Both special cases come before the division. With a and c both 0 there is no direction and
    // the angle is 0; with only c at 0 the result is a quarter turn whose sign is opposite to that
    // of a.
    if (a == 0.0f && c == 0.0f) {
        return 0.0f;
    }
    if (c == 0.0f) {
        return a < 0.0f ? 1.570796327f : -1.570796327f;
    }
    return c < 0.0f ? 3.141592654f - refatan(a / c) : -refatan(a / c);
}

point2d refpair(float a, float b, float c) {
    float const r = std::sqrt(a * a + c * c);
    float phi = 0.0f;
    // At r = 0 the point lies on the axis and b / r can't be used. The elevation is then a quarter
    // turn up or down by the sign of b, or 0 at the centre itself.
    if (r != 0.0f) {
        phi = refatan(b / r);
    } else if (b != 0.0f) {
        phi = b < 0.0f ? -1.570796327f : 1.570796327f;
    }
    return {refangle(a, c), phi};
}

point2d referenceprojection(unsigned short type, unsigned short axis, point3d const& p,
                            point3d const& center, point3d const& size) {
    float const x = p.x - center.x;
    float const y = p.y - center.y;
    // z is negated before the centre is subtracted, so the point that maps to the centre has z =
    // -center.z. Negating the difference instead would move the picture whenever center.z is not
    // 0.
    float const z = -p.z - center.z;
    float u = 0.0f;
    float v = 0.0f;
    if (type == 1) {
        // Axis 0 takes u from z, the others from x; axis 1 takes v from z, the others from y. An
        // axis above 2 behaves like 2, here and in the other two projections.
        u = axis == 0 ? 0.5f + z / size.z : 0.5f + x / size.x;
        v = axis == 1 ? 0.5f - z / size.z : 0.5f - y / size.y;
    } else if (type == 2) {
        float const theta = axis == 0   ? refangle(z, -y)
                            : axis == 1 ? refangle(-x, z)
                                        : refangle(-x, -y);
        float const h = axis == 0 ? x / size.x : axis == 1 ? y / size.y : z / size.z;
        u = 1.0f - theta / 6.283185308f;
        v = 0.5f - h;
    } else {
        point2d const a = axis == 0   ? refpair(z, x, -y)
                          : axis == 1 ? refpair(-x, y, z)
                                      : refpair(-x, z, -y);
        u = 1.0f - a.x / 6.283185308f;
        v = 0.5f - a.y / 3.141592654f;
    }
    // Clamping comes before v is turned over in the return, so both results stay within 0.0 to 1.0
    // and points outside the projection's size get the colour of its edge.
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return {u, 1.0f - v};
}

TEST(object, planarprojectionworkedvalues) {
    surface s;
    s.setprojtype(1);
    s.setprojaxis(2);
    s.setprojsize({2.0f, 2.0f, 2.0f});
    object o;
    o.createpoints(3);
    // With size 2, point (1, 1) gives u = 0.5 + 1 / 2 = 1 and v = 0.5 - 1 / 2 = 0, which is turned
    // over to 1. Point (3, -3) gives 2 for both before clamping, so it ends at (1, 0).
    o.setpoint(1, {1.0f, 1.0f, 0.0f});
    o.setpoint(2, {3.0f, -3.0f, 0.0f});
    o.createsurfacelist(1);
    o.setsurfaceptr(0, &s);
    o.calctexture();
    point2d uv;
    o.getpointtexture(0, uv);
    EXPECT_EQ(uv, (point2d{0.5f, 0.5f}));
    o.getpointtexture(1, uv);
    EXPECT_EQ(uv, (point2d{1.0f, 1.0f}));
    o.getpointtexture(2, uv);
    EXPECT_EQ(uv, (point2d{1.0f, 0.0f}));
}

TEST(object, cylindricalandsphericalworkedvalues) {
    struct row {
        unsigned short type;
        point3d point;
        point2d expected;
    };
    // Along Z: the point (1, 0, 0) lies a quarter turn round; the pole of the sphere is at
    // the top of the picture.
    for (row const r :
         {row{2, {1.0f, 0.0f, 0.0f}, {0.75f, 0.5f}}, row{2, {0.0f, 0.0f, 0.0f}, {1.0f, 0.5f}},
          row{3, {0.0f, 0.0f, -1.0f}, {1.0f, 1.0f}}, row{3, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f}}}) {
        surface s;
        s.setprojtype(r.type);
        s.setprojaxis(2);
        s.setprojsize({1.0f, 1.0f, 1.0f});
        object o;
        o.createpoints(3);
        o.setpoint(0, r.point);
        o.createsurfacelist(1);
        o.setsurfaceptr(0, &s);
        // For the cylinder, (1, 0, 0) has an angle of a quarter turn, so u = 1 - 0.25 = 0.75. On
        // the sphere z = -1 becomes +1 after negation, the elevation is a quarter turn, and v =
        // 0.5 - 0.5 = 0 is turned over to 1.
        o.calctexture();
        point2d uv;
        o.getpointtexture(0, uv);
        EXPECT_SAMEFLOAT(uv.x, r.expected.x) << r.type;
        EXPECT_SAMEFLOAT(uv.y, r.expected.y) << r.type;
    }
}

TEST(object, projectionsmatchthereference) {
    // These values are exact in binary, so the points placed on the centre below give differences
    // of exactly 0 and do reach the special angle cases.
    point3d const center{0.25f, -0.5f, 0.125f};
    point3d const size{3.0f, 1.5f, 2.5f};
    for (unsigned short type = 1; type <= 3; ++type) {
        for (unsigned short axis = 0; axis <= 3; ++axis) {
            surface s;
            s.setprojtype(type);
            s.setprojaxis(axis);
            s.setprojcenter(center);
            s.setprojsize(size);
            object o;
            fillpoints(o, 99, type * 10u + axis);
            // A few points on the axes and at the centre reach the special angle cases.
            o.setpoint(0, {center.x, center.y, -center.z});
            o.setpoint(1, {center.x + 1.0f, center.y, -center.z});
            o.setpoint(2, {center.x, center.y + 1.0f, -center.z});
            o.setpoint(3, {center.x, center.y, -center.z - 1.0f});
            o.setpoint(4, {center.x - 1.0f, center.y - 1.0f, -center.z});
            o.createsurfacelist(1);
            o.setsurfaceptr(0, &s);
            o.calctexture();
            for (unsigned long i = 0; i < 99; ++i) {
                point3d p;
                o.getpoint(i, p);
                point2d const expected = referenceprojection(type, axis, p, center, size);
                point2d uv;
                o.getpointtexture(i, uv);
                EXPECT_SAMEFLOAT(uv.x, expected.x) << type << " " << axis << " " << i;
                EXPECT_SAMEFLOAT(uv.y, expected.y) << type << " " << axis << " " << i;
            }
        }
    }
}

TEST(object, pointswithoutaprojectiongetzero) {
    surface none;
    surface unknown;
    unknown.setprojtype(4);
    surface planar;
    planar.setprojtype(1);
    planar.setprojsize({1.0f, 1.0f, 1.0f});
    object o;
    fillpoints(o, 17, 9);
    // The filled-in 0.3 tells three outcomes apart: triangles without a projection are written
    // with zeros, the planar one gets computed values, and points that calctexture skips keep 0.3.
    for (unsigned long i = 0; i < 17; ++i) {
        o.setpointtexture(i, {0.3f, 0.3f});
    }
    o.createsurfacelist(4);
    o.setsurfaceptr(0, &none);
    o.setsurfaceptr(1, &unknown);
    o.setsurfaceptr(3, &planar);
    // Triangles: projection type 0, type 4, unresolved, past the list, planar.
    unsigned short const fronts[5] = {0, 1, 2, 9, 3};
    // Seventeen points make five triangles and two trailing points. Position 2 was never given a
    // surface and 9 is past the list of four, so triangles 0 to 3, points 0 to 11, all have to end
    // at (0, 0).
    for (unsigned long t = 0; t < 5; ++t) {
        o.setpolysurfacefront(t, fronts[t]);
    }
    o.calctexture();
    for (unsigned long i = 0; i < 12; ++i) {
        point2d uv;
        o.getpointtexture(i, uv);
        EXPECT_EQ(uv, point2d{}) << i;
    }
    point2d uv;
    o.getpointtexture(12, uv);
    EXPECT_NE(uv, (point2d{0.3f, 0.3f}));
    // The two trailing points are not part of a triangle.
    o.getpointtexture(16, uv);
    EXPECT_EQ(uv, (point2d{0.3f, 0.3f}));
}

TEST(object, boundingboxalwayscontainstheorigin) {
    object o;
    o.createpoints(4);
    o.setpoint(0, {5.0f, 2.0f, 3.0f});
    o.setpoint(1, {6.0f, 1.0f, 4.0f});
    o.setpoint(2, {5.5f, 3.0f, 3.5f});
    o.setpoint(3, {5.2f, 2.5f, 7.0f});
    point3d first{sentinel, sentinel, sentinel};
    point3d second = first;
    o.getboundingbox(first, second);
    EXPECT_EQ(first, point3d{});
    EXPECT_EQ(second, point3d{});
    o.calcboundingbox();
    o.getboundingbox(first, second);
    // All points have x of 5 or more, y of 1 or more and z of 3 or more, yet the box reaches to 0
    // on each axis because it starts from the origin. The first corner takes the largest y, so it
    // is not the minimum corner.
    EXPECT_EQ(first, (point3d{0.0f, 3.0f, 0.0f}));
    EXPECT_EQ(second, (point3d{6.0f, 0.0f, 7.0f}));

    o.setpoint(1, {-6.0f, -1.0f, -4.0f});
    // The box is a stored result. Moving a point doesn't update it, and the old corner with x = 0
    // stays until calcboundingbox runs again.
    o.getboundingbox(first, second);
    EXPECT_EQ(first.x, 0.0f);
    o.calcboundingbox();
    o.getboundingbox(first, second);
    EXPECT_EQ(first, (point3d{-6.0f, 3.0f, -4.0f}));
    EXPECT_EQ(second, (point3d{5.5f, -1.0f, 7.0f}));
}

// An effect plug-in that deforms the points of the object it modifies.
class deformer : public vek::plugin {
  public:
    deformer(unsigned short renderpoint, object* target)
        : plugin(3001, 0.0f, 1.0f, 8001, 0), point(renderpoint), target(target) {}
    // The copy shares the target pointer and takes along what was recorded so far. The target is
    // not owned and must outlive the plug-in's use.
    vek::element* clone() override { return new deformer(*this); }
    vekutil::text const& getplugname() const override { return name; }
    unsigned short getplugtype() const override { return 1; }
    vekutil::text const& getplugtext() const override { return name; }
    unsigned short getrenderpoint() const override { return point; }
    // Records the x it finds and then moves the point by 1. The list therefore shows whether the
    // points were reset between frames: 0, 1, 2 if they were not, the same number each time if
    // they were.
    bool render(vek::render* r) override {
        renders.push_back(r);
        point3d p;
        target->getpoint(0, p);
        seen.push_back(p.x);
        target->setpoint(0, {p.x + 1.0f, p.y, p.z});
        return true;
    }

    std::vector<vek::render*> renders;
    std::vector<float> seen;

  private:
    vekutil::text name{"deformer"};
    unsigned short point;
    object* target;
};

// A render whose effect holds an options element.
class objectframe : public ::testing::Test {
  protected:
    vek::render r;
    vek::options* o = new vek::options(1000, 0.0f, 1.0f, 0, 0);

    void SetUp() override {
        r.geteffect()->addelement(0, o);
        // Runs after the element was added, so that the options are in the effect when its links
        // are worked out. beginframe reads the lighting and flight settings from them.
        r.geteffect()->calcpointers();
        // Lighting is off unless a test turns it on, so beginframe leaves the normals alone in the
        // tests that look at points or placement.
        o->setlighting(false);
    }
};

TEST_F(objectframe, sequencebeginforcesthemorph) {
    object obj;
    obj.setlastmorph(0.5f);
    EXPECT_TRUE(obj.beginsequence(&r));
    // -1.0 can't equal a clamped morph, so the next calcmorph is sure to compute, even at morph
    // 0.0.
    EXPECT_EQ(obj.getlastmorph(), -1.0f);
    EXPECT_FALSE(obj.endsequence(&r));
}

TEST_F(objectframe, beginframemorphswhenthesetsask) {
    object obj;
    auto const sets = fillmorphsets(obj, 6, 3, 21);
    obj.setmorph(0.4f);
    obj.beginsequence(&r);
    EXPECT_TRUE(obj.beginframe(&r));
    expectsamefloats(floats(obj.getpoints(), 18), referencemorph(sets, 0.4f));
    EXPECT_TRUE(obj.endframe(&r));

    // One set: only the first frame resets the points.
    object single;
    auto const one = fillmorphsets(single, 3, 1, 22);
    single.beginsequence(&r);
    single.beginframe(&r);
    expectsamefloats(floats(single.getpoints(), 9), one[0]);
    // One set has no gap to blend over, and after the first frame the last morph equals the morph.
    // The second beginframe then leaves this hand-made change in place.
    single.setpoint(0, {});
    single.endframe(&r);
    single.beginframe(&r);
    point3d p{sentinel, 0.0f, 0.0f};
    single.getpoint(0, p);
    EXPECT_EQ(p, point3d{});
}

TEST_F(objectframe, normalsfollowthelightingoptions) {
    surface s;
    s.setsmooth(true);
    struct row {
        bool lighting;
        unsigned short rendertype;
        bool computed;
        bool smoothed;
    };
    // Render type 0 gives averaged normals and type 2 plain face normals. Without lighting nothing
    // is computed, and the need for normals stays raised for a later frame that is lit.
    for (row const c :
         {row{true, 0, true, true}, row{true, 2, true, false}, row{false, 0, false, false}}) {
        o->setlighting(c.lighting);
        o->setrendertype(c.rendertype);
        object obj;
        obj.createpoints(6);
        obj.setpoint(1, {1.0f, 0.0f, 0.0f});
        obj.setpoint(2, {0.0f, 1.0f, 0.0f});
        obj.setpoint(4, {0.0f, 0.0f, 3.0f});
        obj.setpoint(5, {1.0f, 0.0f, 0.0f});
        obj.setpointshare(0, 3);
        obj.createsurfacelist(1);
        obj.setsurfaceptr(0, &s);
        obj.setneednormals(true);
        obj.beginframe(&r);
        point3d n;
        obj.getpointnormal(0, n);
        point3d const expected = !c.computed  ? point3d{}
                                 : c.smoothed ? point3d{0.0f, -1.5f, -0.5f}
                                              : point3d{0.0f, 0.0f, -1.0f};
        EXPECT_EQ(n, expected) << c.lighting << " " << c.rendertype;
        EXPECT_EQ(obj.getneednormals(), !c.computed);
    }
}

// The flight rotation as described, for a percent p.
keypos referenceflight(keypos k, float a, bool objectrotation, float p) {
    // Angles above 180 turn the short way round: 200 becomes -160 and 359 becomes -1, while 180
    // itself is kept. This matters for the object's own rotation, which is scaled below; scaling
    // 359 instead of -1 would give nearly a full spin.
    if (a > 180.0f) {
        a -= 360.0f;
    }
    float const r = a * 0.017453292f;
    float const c = float(std::cos(double(r)));
    float const s = float(std::sin(double(r)));
    // Both coordinates are saved first, because position.x is overwritten before the line for y
    // needs its old value.
    float const x = k.position.x;
    float const y = k.position.y;
    k.position.x = c * x + s * y;
    k.position.y = c * y - s * x;
    if (objectrotation) {
        // The object's own turn grows over the first quarter and shrinks over the last. At 0.125
        // an angle of 90 counts half, so 45 is taken from rotation.z; at 0.9 an angle of 30 counts
        // 0.4 times, which is 12. At 0.0 and 1.0 it is 0, though the position is still turned by
        // the full angle.
        if (p < 0.25f) {
            a = a * (p / 0.25f);
        } else if (p > 0.75f) {
            a = a * ((1.0f - p) / 0.25f);
        }
        k.rotation.z -= a;
    }
    return k;
}

TEST_F(objectframe, flightrotationturnstransitionobjectsandendframeundoesit) {
    keypos const start{{1.5f, -2.25f, 3.0f}, {10.0f, 20.0f, 30.0f}, {1.0f, 2.0f, 3.0f}};
    struct row {
        float angle;
        bool objectrotation;
        float percent;
    };
    for (row const c : {row{30.0f, false, 0.5f}, row{30.0f, true, 0.5f}, row{30.0f, true, 0.1f},
                        row{30.0f, true, 0.9f}, row{200.0f, true, 0.2f}, row{-45.0f, true, 0.8f},
                        row{180.0f, true, 0.0f}, row{359.0f, true, 1.0f}, row{0.0f, true, 0.5f}}) {
        o->setflightrotation(c.angle);
        o->setobjectrotation(c.objectrotation);
        r.setpercent(c.percent);
        object obj;
        obj.settransition(true);
        obj.setkeypos(start);
        obj.beginframe(&r);
        keypos const expected =
            c.angle == 0.0f ? start : referenceflight(start, c.angle, c.objectrotation, c.percent);
        keypos k;
        obj.getkeypos(k);
        EXPECT_SAMEFLOAT(k.position.x, expected.position.x) << c.angle << " " << c.percent;
        EXPECT_SAMEFLOAT(k.position.y, expected.position.y) << c.angle << " " << c.percent;
        EXPECT_SAMEFLOAT(k.rotation.z, expected.rotation.z) << c.angle << " " << c.percent;
        EXPECT_EQ(k.position.z, start.position.z);
        EXPECT_EQ(k.rotation.x, start.rotation.x);
        EXPECT_EQ(k.scale, start.scale);
        if (c.angle != 0.0f) {
            EXPECT_NE(k, start);
        }
        // The placement is compared byte for byte with the start, so endframe must put back a
        // saved copy. Turning by the opposite angle would leave rounding errors that add up over
        // the frames.
        obj.endframe(&r);
        obj.getkeypos(k);
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): restored bit for bit.
        EXPECT_EQ(std::memcmp(&k, &start, sizeof k), 0);
    }
}

TEST_F(objectframe, flightrotationworkedvalue) {
    o->setflightrotation(90.0f);
    o->setobjectrotation(true);
    r.setpercent(0.125f);
    object obj;
    obj.settransition(true);
    obj.setkeypos({{1.0f, 0.0f, 0.0f}, {}, {1.0f, 1.0f, 1.0f}});
    obj.beginframe(&r);
    keypos k;
    obj.getkeypos(k);
    // The cosine of 90 degrees in floats is tiny but not 0, so x is only near 0. The sine rounds
    // to 1, which makes y exactly -1: a positive angle turns clockwise.
    EXPECT_NEAR(k.position.x, 0.0f, 1e-7f);
    EXPECT_EQ(k.position.y, -1.0f);
    EXPECT_EQ(k.rotation.z, -45.0f);
}

TEST_F(objectframe, onlytransitionobjectswithoutparentturn) {
    o->setflightrotation(30.0f);
    o->setobjectrotation(true);
    keypos const start{{1.0f, 2.0f, 3.0f}, {}, {1.0f, 1.0f, 1.0f}};
    object plain;
    plain.setkeypos(start);
    object child(8002, 0.0f, 1.0f, 0, 8001);
    child.settransition(true);
    child.setkeypos(start);
    // The first object is no transition object and the second has a parent, so each fails one of
    // the two conditions. endframe is called for them as well and must cope with a frame in which
    // nothing was turned.
    for (object* obj : {&plain, &child}) {
        obj->beginframe(&r);
        keypos k;
        obj->getkeypos(k);
        EXPECT_EQ(k, start);
        obj->endframe(&r);
    }
    // Without a render there are no options: morph only.
    object alone;
    alone.settransition(true);
    alone.setkeypos(start);
    alone.setneednormals(true);
    // Without a render there is no lighting setting to consult, so the need for normals stays
    // raised and the placement is unchanged. endframe must accept null too.
    EXPECT_TRUE(alone.beginframe(nullptr));
    keypos k;
    alone.getkeypos(k);
    EXPECT_EQ(k, start);
    EXPECT_TRUE(alone.getneednormals());
    EXPECT_TRUE(alone.endframe(nullptr));
}

TEST_F(objectframe, deformingpluginsrunafterthemorph) {
    // Without morph sets the plug-in sees the points left by the previous frame.
    object bare(8001, 0.0f, 1.0f, 0, 0);
    bare.createpoints(3);
    deformer bend(vek::renderpointobject, &bare);
    deformer other(vek::renderpointlast, &bare);
    // The plug-in for the other render point comes first in the list, so passing over it must not
    // end the search for later ones.
    bare.getmodifiers()->push_back(&other);
    bare.getmodifiers()->push_back(&bend);
    for (int i = 0; i < 3; ++i) {
        bare.beginframe(&r);
        bare.endframe(&r);
    }
    EXPECT_EQ(bend.seen, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(bend.renders, (std::vector<vek::render*>{&r, &r, &r}));
    EXPECT_TRUE(other.renders.empty());
    // The last morph was reset before calcmorph, which changes nothing without sets, so -1.0
    // remains. In the case with sets below, calcmorph runs after the reset and stores 0.0. This
    // order is what undoes the previous frame's deformation.
    EXPECT_EQ(bare.getlastmorph(), -1.0f);

    // With morph sets the points are reset from the sets first, every frame.
    object morphing(8001, 0.0f, 1.0f, 0, 0);
    auto const sets = fillmorphsets(morphing, 3, 1, 30);
    deformer twist(vek::renderpointobject, &morphing);
    morphing.getmodifiers()->push_back(&twist);
    for (int i = 0; i < 3; ++i) {
        morphing.beginframe(&r);
        morphing.endframe(&r);
    }
    EXPECT_EQ(twist.seen, (std::vector<float>(3, sets[0][0])));
    EXPECT_EQ(morphing.getlastmorph(), 0.0f);

    // An element that only claims the plug-in type is not called.
    object obj;
    object pretender;
    float two = 2.0f;
    // Calls the base class version by name, because the object's own set ignores channel 1000, as
    // the channel test shows.
    pretender.element::set(1000, &two);
    obj.getmodifiers()->push_back(&pretender);
    obj.getmodifiers()->push_back(nullptr);
    obj.setlastmorph(0.5f);
    EXPECT_TRUE(obj.beginframe(&r));
    // Neither the element that is no plug-in nor the null entry may be called or count as a
    // deformer. Otherwise the last morph would have been reset to -1.0 and the morph recomputed
    // each frame for no gain.
    EXPECT_EQ(obj.getlastmorph(), 0.5f);
}

} // namespace
