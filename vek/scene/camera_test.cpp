// Tests of the camera: defaults, channels with the element channels behind them, the frustum,
// the frame cycle, equality, copies and the stored "CAM2"/"CAM1" chunks.
#include "vek/scene/camera.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "tests/testsupport/payload.h"
#include "vek/render/render.h"
#include "vek/scene/envelope.h"
#include "vek/util/chunk.h"
#include "vek/util/littleendian.h"

namespace {

using vek::camera;
using vek::color;
using vek::keypos;
using vek::viewvolume;

// Checks the camera through its public methods, mostly against the fixture changed(), whose values
// differ from the defaults so that a lost or swapped field shows. Tables drive the channel,
// frustum and equality tests, and SCOPED_TRACE names the failing row. The storage tests write a
// chunk or build one by hand, then alter its id, length or text length before reading it back.
// Equality does not look at the text name, so tests that care about the name check it separately.
constexpr std::uint32_t cam2 = vekutil::chunkid("CAM2");
constexpr std::uint32_t cam1 = vekutil::chunkid("CAM1");
// Fills output buffers before a get, so that a float the camera did not write can be recognised.
constexpr float sentinel = -123.0f;

// Comparing bit patterns demands the exact float and also tells -0.0 from 0.0, which a float
// comparison would not.
std::uint32_t bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

float frombits(std::uint32_t b) {
    return std::bit_cast<float>(b);
}

// Nine different numbers, so that two exchanged components cannot pass unnoticed.
keypos const placed{{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 9.0f}};

// A camera with every stored field away from its default and a text name of 3 bytes.
camera changed() {
    // The two bytes of each 16-bit value differ, so a wrong byte order would show in the stored
    // layout. The frustum bounds stay at 0, which the round trip test relies on.
    camera c(0x1234, 0.25f, 0.75f, 0x0A0B, 0x0C0D);
    c.settextname("abc");
    c.settype(0x0102);
    c.setkeypos(placed);
    c.setviewvolume({30.0f, 0.5f, 50.0f});
    c.setambient({0.1f, 0.2f, 0.3f, 0.4f});
    c.setstandard(false);
    return c;
}

// Serves both constructors: whichever one made the camera, the record, element type and text name
// must come out the same.
void expectdefaults(camera const& c) {
    EXPECT_EQ(c.getelementtype(), 5);
    EXPECT_TRUE(c.gettextname() == "Main Camera");
    EXPECT_EQ(c.gettype(), 0);
    keypos k;
    c.getkeypos(k);
    EXPECT_EQ(k, (keypos{{0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}));
    EXPECT_EQ(bits(c.getfovy()), 0x422472CAu);
    EXPECT_EQ(c.getnear(), 0.1f);
    EXPECT_EQ(c.getfar(), 10.0f);
    color a;
    c.getambient(a);
    EXPECT_EQ(a, (color{0.31f, 0.31f, 0.31f, 1.0f}));
    EXPECT_TRUE(c.getstandard());
    EXPECT_EQ(c.getleft(), 0.0f);
    EXPECT_EQ(c.getright(), 0.0f);
    EXPECT_EQ(c.gettop(), 0.0f);
    EXPECT_EQ(c.getbottom(), 0.0f);
}

TEST(camera, defaults) {
    expectdefaults(camera());
    camera c(7, 0.1f, 0.9f, 2, 3);
    expectdefaults(c);
    EXPECT_EQ(c.getname(), 7);
    EXPECT_EQ(c.getstart(), 0.1f);
    EXPECT_EQ(c.getend(), 0.9f);
    EXPECT_EQ(c.getmodify(), 2);
    EXPECT_EQ(c.getparent(), 3);
}

// The pointers must lead to the camera's own fields, not to copies, so changes are followed both
// ways: written through the pointer and read by getter, then set by setter and read through the
// pointer.
TEST(camera, viewvolumeisthethreefields) {
    camera c;
    viewvolume v;
    c.getviewvolume(v);
    EXPECT_EQ(bits(v.fovy), 0x422472CAu);
    EXPECT_EQ(v.near, 0.1f);
    EXPECT_EQ(v.far, 10.0f);
    viewvolume* own = c.getviewvolume();
    own->fovy = 60.0f;
    own->near = 0.5f;
    own->far = 20.0f;
    EXPECT_EQ(c.getfovy(), 60.0f);
    EXPECT_EQ(c.getnear(), 0.5f);
    EXPECT_EQ(c.getfar(), 20.0f);
    c.setfar(30.0f);
    EXPECT_EQ(c.getviewvolume()->far, 30.0f);
    c.getambient()->alpha = 0.5f;
    c.getkeypos()->scale.y = 2.0f;
    color a;
    c.getambient(a);
    keypos k;
    c.getkeypos(k);
    EXPECT_EQ(a.alpha, 0.5f);
    EXPECT_EQ(k.scale.y, 2.0f);
}

// The camera's channels with the values they take and give; each writes the floats listed.
struct channelcase {
    unsigned short channel;
    std::vector<float> given;
    std::vector<float> read;
    // Reads the field through the typed getters, so a set is checked without relying on the
    // matching channel get.
    std::function<std::vector<float>(camera const&)> field;
};

std::vector<channelcase> const channeltable = {
    {0, {2.9f}, {2.0f}, [](camera const& c) { return std::vector<float>{float(c.gettype())}; }},
    {0,
     {-1.5f},
     {65535.0f},
     [](camera const& c) { return std::vector<float>{float(c.gettype())}; }},
    {1, {90.0f}, {90.0f}, [](camera const& c) { return std::vector<float>{c.getfovy()}; }},
    {2, {0.25f}, {0.25f}, [](camera const& c) { return std::vector<float>{c.getnear()}; }},
    {3, {99.0f}, {99.0f}, [](camera const& c) { return std::vector<float>{c.getfar()}; }},
    {4,
     {0.5f, 0.6f, 0.7f},
     {0.5f, 0.6f, 0.7f, 0.4f},
     [](camera const& c) {
         color a;
         c.getambient(a);
         return std::vector<float>{a.red, a.green, a.blue, a.alpha};
     }},
    {5,
     {11, 12, 13, 14, 15, 16, 17, 18, 19},
     {11, 12, 13, 14, 15, 16, 17, 18, 19},
     [](camera const& c) {
         keypos k;
         c.getkeypos(k);
         return std::vector<float>{k.position.x, k.position.y, k.position.z,
                                   k.rotation.x, k.rotation.y, k.rotation.z,
                                   k.scale.x,    k.scale.y,    k.scale.z};
     }},
    {6,
     {-1.0f, 2.0f, 3.0f, -4.0f},
     {-1.0f, 2.0f, 3.0f, -4.0f},
     [](camera const& c) {
         return std::vector<float>{c.getleft(), c.gettop(), c.getright(), c.getbottom()};
     }},
    {7, {0.5f}, {1.0f}, [](camera const& c) { return std::vector<float>{float(c.getstandard())}; }},
};

// Each row starts from two equal cameras. One is set through the channel and checked by getter and
// by channel get, then given the other's old value, after which both must be equal again.
TEST(camera, channelsreachtheirfields) {
    for (channelcase const& t : channeltable) {
        SCOPED_TRACE(t.channel);
        camera c = changed();
        camera reference = changed();
        std::vector<float> given = t.given;
        // Pads the input with 77 so that a set taking too many floats would show. On channel 4,
        // for example, a fourth float would turn alpha into 77.
        given.resize(12, 77.0f);
        c.set(t.channel, given.data());
        // After the set, the field reads back as the channel gives it (alpha kept on 4).
        std::vector<float> const expected = t.read;
        EXPECT_EQ(t.field(c), expected);
        std::vector<float> out(12, sentinel);
        c.get(t.channel, out.data());
        // What lies past the expected floats must still hold the sentinel, which proves that get
        // wrote no more than the row lists.
        std::vector<float> tail(out.begin() + long(expected.size()), out.end());
        out.resize(expected.size());
        EXPECT_EQ(out, expected);
        EXPECT_EQ(tail, std::vector<float>(tail.size(), sentinel));
        // Nothing but the field changed: putting the old value back restores equality.
        std::vector<float> old(12, 0.0f);
        reference.get(t.channel, old.data());
        // On channel 4 the old alpha is in the array too, but set does not read it. Equality still
        // returns because alpha never changed.
        c.set(t.channel, old.data());
        EXPECT_TRUE(c == reference);
    }
}

TEST(camera, ambientchannelkeepsalpha) {
    camera c;
    // Exactly three floats: the set must not need a fourth.
    float rgb[3] = {0.5f, 0.6f, 0.7f};
    c.set(4, rgb);
    color a;
    c.getambient(a);
    EXPECT_EQ(a, (color{0.5f, 0.6f, 0.7f, 1.0f}));
}

TEST(camera, standardflag) {
    camera c;
    // Negative zero compares equal to 0.0, so it clears the flag as well. The flag is raised
    // before each pass to make the clearing visible.
    for (float v : {0.0f, -0.0f}) {
        c.setstandard(true);
        c.set(7, &v);
        EXPECT_FALSE(c.getstandard());
    }
    // A NaN is not equal to 0.0, so it counts as set, and the channel then gives 1.0 rather than
    // the NaN.
    float one = std::numeric_limits<float>::quiet_NaN();
    c.set(7, &one);
    EXPECT_TRUE(c.getstandard());
    float out = sentinel;
    c.get(7, &out);
    EXPECT_EQ(out, 1.0f);
}

TEST(camera, elementchannelsbehindthecamera) {
    camera c(0x1234, 0.25f, 0.75f, 1, 2);
    float v = sentinel;
    c.get(1001, &v);
    EXPECT_EQ(v, float(0x1234));
    c.get(1000, &v);
    EXPECT_EQ(v, 5.0f);
    float start = 0.5f;
    c.set(1002, 4, &start);
    EXPECT_EQ(c.getstart(), 0.5f);
    float selected = 1.0f;
    c.set(1007, &selected);
    EXPECT_TRUE(c.getselected());
    vek::envelope e;
    c.getmodifiers()->push_back(&e);
    c.get(1010, &v);
    EXPECT_EQ(v, 1.0f);
    c.get(1011, 0, &v);
    EXPECT_NE(v, 0.0f);
    c.get(1011, 1, &v);
    EXPECT_EQ(v, 0.0f);
    // These sit just outside the handled ranges: 8 and 9 follow the camera's last channel, 999 and
    // 1018 enclose the base's. A get must leave the array untouched and a set must leave the
    // camera equal.
    for (unsigned short ch : {8, 9, 100, 999, 1018}) {
        float values[10];
        std::fill(values, values + 10, sentinel);
        camera before = c;
        c.get(ch, values);
        c.set(ch, values);
        for (float x : values) {
            EXPECT_EQ(x, sentinel);
        }
        EXPECT_TRUE(c == before);
    }
}

TEST(camera, nullvaluesareignored) {
    camera c = changed();
    // Mixes camera channels, an unused one and two of the base's, since the null test has to hold
    // for all of them and for both overloads.
    for (unsigned short ch : {0, 1, 4, 5, 6, 7, 8, 1001, 1011}) {
        c.set(ch, nullptr);
        c.get(ch, nullptr);
        c.set(ch, 2, nullptr);
        c.get(ch, 2, nullptr);
    }
    EXPECT_TRUE(c == changed());
}

// The expected top and right are float bit patterns, so the results must match to the last bit.
struct frustumcase {
    float fovy;
    float near;
    float aspect;
    std::uint32_t top;
    std::uint32_t right;
};

// Worked out in double precision from top = near x tan(fovy / 2), right = aspect x top.
frustumcase const frustumtable[] = {
    {frombits(0x422472CA), 0.1f, 4.0f / 3.0f, 0x3D19999C, 0x3D4CCCD0},
    {90.0f, 1.0f, 1.0f, 0x3F800000, 0x3F800000},
    {60.0f, 2.5f, 1.7778f, 0x3FB8C089, 0x402439E4},
    {frombits(0x422472CA), 0.1f, frombits(0x3FAAAA8F), 0x3D19999C, 0x3D4CCCAF},
};

// Rows one and four differ only in the lowest bits of the aspect: top is the same, while right
// ends in D0 in one and AF in the other. At 90 degrees with near 1 and aspect 1, both values are
// 0x3F800000, which is 1.0.
TEST(camera, calcfrustrum) {
    for (frustumcase const& t : frustumtable) {
        SCOPED_TRACE(t.fovy);
        camera c;
        c.setfovy(t.fovy);
        c.setnear(t.near);
        c.calcfrustrum(t.aspect);
        EXPECT_EQ(bits(c.gettop()), t.top);
        EXPECT_EQ(bits(c.getright()), t.right);
        // Exact comparison is right here, because negating a float does not round.
        EXPECT_EQ(c.getbottom(), -c.gettop());
        EXPECT_EQ(c.getleft(), -c.getright());
    }
    camera c;
    // The default view volume gives 0.1 x 0.375 = 0.0375 for top, and 4/3 of that is 0.05 for
    // right.
    c.calcfrustrum(4.0f / 3.0f);
    EXPECT_NEAR(c.gettop(), 0.0375f, 1e-6f);
    EXPECT_NEAR(c.getright(), 0.05f, 1e-6f);
}

// At 90 degrees the half angle's tangent is 1, so top equals near and right equals the aspect. Any
// tiny error in the double result disappears when it is stored as a float, so the exact
// comparisons hold.
TEST(camera, beginsequencecomputesthefrustumoftypezero) {
    vek::render r;
    r.setaspect(2.0f);
    camera c;
    c.setfovy(90.0f);
    c.setnear(1.0f);
    EXPECT_TRUE(c.beginsequence(&r));
    EXPECT_EQ(c.gettop(), 1.0f);
    EXPECT_EQ(c.getright(), 2.0f);
    EXPECT_EQ(c.getleft(), -2.0f);
    EXPECT_EQ(c.getbottom(), -1.0f);
    EXPECT_TRUE(c.beginsequence(nullptr));
    EXPECT_TRUE(c.beginframe(nullptr));
}

TEST(camera, beginframerecomputesonlywhenmodified) {
    vek::render r;
    r.setaspect(1.0f);
    camera c;
    c.setfovy(90.0f);
    c.setnear(1.0f);
    c.beginsequence(&r);
    // No modifier is attached yet, so the next beginframe must keep the top of 1.0 computed with
    // the old near. Once the envelope is in the list, the same call gives 2.0.
    c.setnear(2.0f);
    EXPECT_TRUE(c.beginframe(&r));
    EXPECT_EQ(c.gettop(), 1.0f);
    vek::envelope e;
    c.getmodifiers()->push_back(&e);
    EXPECT_TRUE(c.beginframe(&r));
    EXPECT_EQ(c.gettop(), 2.0f);
    EXPECT_EQ(c.getright(), 2.0f);
    // The camera does not override these two, so the false comes from the element base.
    EXPECT_TRUE(c.endframe(&r) == false && c.endsequence(&r) == false);
}

// With aspect 1.5 and the default view volume, a computed top would be about 0.0375 and not 2, so
// a recalculation by mistake would show. The modifier is attached so that type alone holds
// beginframe back.
TEST(camera, othertypeskeepboundsasset) {
    vek::render r;
    r.setaspect(1.5f);
    camera c;
    c.settype(1);
    float bounds[4] = {-3.0f, 2.0f, 3.0f, -2.0f};
    c.set(6, bounds);
    vek::envelope e;
    c.getmodifiers()->push_back(&e);
    EXPECT_TRUE(c.beginsequence(&r));
    EXPECT_TRUE(c.beginframe(&r));
    float out[4];
    c.get(6, out);
    EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>(bounds, bounds + 4));
}

// Each entry changes one field, so an equality that leaves a field out fails at that entry's
// index. The last two change the element part rather than the record. The text name has no entry
// because equality ignores it.
std::vector<std::function<void(camera&)>> const mutations = {
    [](camera& c) { c.settype(c.gettype() + 1); },
    [](camera& c) { c.getkeypos()->position.x += 1.0f; },
    [](camera& c) { c.getkeypos()->position.y += 1.0f; },
    [](camera& c) { c.getkeypos()->position.z += 1.0f; },
    [](camera& c) { c.getkeypos()->rotation.x += 1.0f; },
    [](camera& c) { c.getkeypos()->rotation.y += 1.0f; },
    [](camera& c) { c.getkeypos()->rotation.z += 1.0f; },
    [](camera& c) { c.getkeypos()->scale.x += 1.0f; },
    [](camera& c) { c.getkeypos()->scale.y += 1.0f; },
    [](camera& c) { c.getkeypos()->scale.z += 1.0f; },
    [](camera& c) { c.setfovy(c.getfovy() + 1.0f); },
    [](camera& c) { c.setnear(c.getnear() + 1.0f); },
    [](camera& c) { c.setfar(c.getfar() + 1.0f); },
    [](camera& c) { c.getambient()->red += 0.5f; },
    [](camera& c) { c.getambient()->green += 0.5f; },
    [](camera& c) { c.getambient()->blue += 0.5f; },
    [](camera& c) { c.getambient()->alpha += 0.5f; },
    [](camera& c) { c.setstandard(!c.getstandard()); },
    [](camera& c) { c.setleft(c.getleft() + 1.0f); },
    [](camera& c) { c.setright(c.getright() + 1.0f); },
    [](camera& c) { c.settop(c.gettop() + 1.0f); },
    [](camera& c) { c.setbottom(c.getbottom() + 1.0f); },
    [](camera& c) { c.setend(c.getend() - 0.5f); },
    [](camera& c) { c.setparent(c.getparent() + 1); },
};

// Runs each mutation on a fresh copy, so changes do not add up, and on both a default and a
// changed base. Both operators are checked each time.
TEST(camera, equalityseeseveryfield) {
    for (camera const& base : {camera(), changed()}) {
        camera same(base);
        EXPECT_TRUE(same == base);
        EXPECT_FALSE(same != base);
        for (std::size_t i = 0; i < mutations.size(); ++i) {
            SCOPED_TRACE(i);
            camera other(base);
            mutations[i](other);
            EXPECT_FALSE(other == base);
            EXPECT_TRUE(other != base);
        }
    }
}

TEST(camera, copiesassignmentandclone) {
    camera original = changed();
    // The bounds are not stored in chunks, but copies must carry them, so two are moved away from
    // 0 first.
    original.setleft(-1.0f);
    original.settop(2.0f);
    camera copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_TRUE(copy.gettextname() == "abc");
    EXPECT_EQ(copy.getelementtype(), 5);
    camera assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
    EXPECT_EQ(assigned.gettop(), 2.0f);
    // The caller owns what clone returns; the unique_ptr deletes it through the element base,
    // whose destructor is virtual.
    std::unique_ptr<vek::element> clone(original.clone());
    auto* typed = dynamic_cast<camera*>(clone.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(*typed == original);
}

// The head takes 21 bytes here: the text length stands at offset 14 in four bytes, and the three
// letters follow at 18. The fields then take 2 + 36 + 12 + 16 + 1 = 67 bytes, and with the 19
// zeros that makes 86, or 107 in all. The top of 5.0 must not appear among them.
TEST(camera, storedlayout) {
    camera c = changed();
    c.settop(5.0f);
    vekutil::chunk k;
    c.write(k);
    EXPECT_EQ(k.id, cam2);
    ASSERT_EQ(k.size, 8u + 99u);
    ASSERT_NE(k.data, nullptr);
    EXPECT_EQ(vekutil::le::get16(k.data), 0x1234);
    EXPECT_EQ(vekutil::le::get32(k.data + 14), 3u);
    vektest::payload expected;
    expected.u16(0x0102).placement(placed).f32(30.0f).f32(0.5f).f32(50.0f);
    expected.rgba({0.1f, 0.2f, 0.3f, 0.4f}).u8(0).zeros(19);
    ASSERT_EQ(expected.size(), 86u);
    EXPECT_EQ(vektest::bytesfrom(k, 21), expected.content());
}

TEST(camera, newcamerachunksize) {
    camera c;
    vekutil::chunk k;
    c.write(k);
    ASSERT_EQ(k.size, 16u + 99u);
    EXPECT_EQ(vekutil::le::get32(k.data + 14), 11u);
    // The 11 letters of "Main Camera" end the head at 18 + 11 = 29, and the standard flag lies 66
    // bytes into the fields.
    EXPECT_EQ(k.data[29 + 66], 1);
}

// Reading must leave the bounds alone, so left keeps its 9.0. It is put back to 0 before the
// comparison, since equality counts the bounds. The text names differ at that point, yet the
// cameras are equal.
TEST(camera, roundtripleavesboundsout) {
    camera source = changed();
    vekutil::chunk k;
    source.write(k);
    camera back;
    back.setleft(9.0f);
    back.read(k);
    EXPECT_TRUE(back.gettextname() == "Main Camera");
    EXPECT_EQ(back.getleft(), 9.0f);
    back.setleft(0.0f);
    EXPECT_TRUE(back == source);
    source.settop(1.0f);
    EXPECT_FALSE(back == source);
}

TEST(camera, readingrenamesthecamera) {
    vektest::payload p;
    // The stored text name is dropped on reading, but the numeric name 3 from the same head is
    // kept. The payload ends right after the flag, so a read does not need the 19 zero bytes.
    p.head(3, 0.0f, 1.0f, 0, 0, "Side view");
    p.u16(1).placement(placed).f32(45.0f).f32(1.0f).f32(100.0f);
    p.rgba({0.5f, 0.5f, 0.5f, 1.0f}).u8(0);
    vekutil::chunk k = p.chunk(cam2);
    camera c;
    c.settextname("Other");
    c.read(k);
    EXPECT_TRUE(c.gettextname() == "Main Camera");
    EXPECT_EQ(c.getname(), 3);
    EXPECT_EQ(c.gettype(), 1);
    EXPECT_EQ(c.getfovy(), 45.0f);
    EXPECT_FALSE(c.getstandard());
}

TEST(camera, oldformhasnostandardflag) {
    vektest::payload p;
    p.head(3, 0.0f, 1.0f, 0, 0, "x");
    p.u16(0).placement(placed).f32(45.0f).f32(1.0f).f32(100.0f);
    p.rgba({0.5f, 0.5f, 0.5f, 1.0f});
    // With one extra byte, a zero lies exactly where the newer form keeps its flag. Reading it as
    // one would clear standard, so the old id has to leave it alone.
    for (unsigned long extra : {0ul, 1ul, 20ul}) {
        SCOPED_TRACE(extra);
        vektest::payload withtail = p;
        withtail.zeros(extra);
        vekutil::chunk k = withtail.chunk(cam1);
        camera c;
        c.setname(9);
        c.read(k);
        EXPECT_TRUE(c.getstandard());
        EXPECT_EQ(c.getname(), 3);
        EXPECT_EQ(c.getfar(), 100.0f);
        color a;
        c.getambient(a);
        EXPECT_EQ(a, (color{0.5f, 0.5f, 0.5f, 1.0f}));
        EXPECT_TRUE(c.gettextname() == "Main Camera");
        // The second read shows that the flag keeps its current value and is not reset to the
        // default of true.
        c.setstandard(false);
        c.read(k);
        EXPECT_FALSE(c.getstandard());
    }
}

TEST(camera, otheridentifierschangenothing) {
    camera source = changed();
    vekutil::chunk k;
    source.write(k);
    // The payload stays valid and only the id changes, so nothing but the id can be the cause of
    // the refusal.
    for (std::uint32_t id : {vekutil::chunkid("CAM3"), vekutil::chunkid("LIT2"), 0u}) {
        k.id = id;
        camera c = changed();
        c.settextname("kept");
        c.read(k);
        EXPECT_TRUE(c == changed());
        EXPECT_TRUE(c.gettextname() == "kept");
    }
}

// Tries every length from 0 to 107. A field is taken only when it fits completely: fovy covers
// bytes 38 to 41 of the fields, so it needs n of at least 21 + 42 = 63. From 88 on, the flag fits
// as well and everything is loaded.
TEST(camera, truncatedchunkkeepswhatliesoutside) {
    camera source = changed();
    vekutil::chunk full;
    source.write(full);
    long const fields = 21;
    for (std::uint32_t n = 0; n <= full.size; ++n) {
        SCOPED_TRACE(n);
        vekutil::chunk k = vektest::cut(full, n);
        camera c;
        c.read(k);
        // Signed, because a cut inside the head makes it negative: n = 10 gives -11, and no field
        // counts as inside.
        long const room = long(n) - fields;
        auto inside = [room](long offset, long size) { return offset + size <= room; };
        EXPECT_EQ(c.gettype(), inside(0, 2) ? 0x0102 : 0);
        keypos kp;
        c.getkeypos(kp);
        // The placement is read as one 36-byte unit, so its first and last floats must change at
        // the same length. The 16 bytes of the colour behave alike.
        EXPECT_EQ(kp.position.x, inside(2, 36) ? 1.0f : 0.0f);
        EXPECT_EQ(kp.scale.z, inside(2, 36) ? 9.0f : 1.0f);
        EXPECT_EQ(bits(c.getfovy()), inside(38, 4) ? bits(30.0f) : 0x422472CAu);
        EXPECT_EQ(c.getnear(), inside(42, 4) ? 0.5f : 0.1f);
        EXPECT_EQ(c.getfar(), inside(46, 4) ? 50.0f : 10.0f);
        color a;
        c.getambient(a);
        EXPECT_EQ(a.red, inside(50, 16) ? 0.1f : 0.31f);
        EXPECT_EQ(a.alpha, inside(50, 16) ? 0.4f : 1.0f);
        EXPECT_EQ(c.getstandard(), !inside(66, 1));
        EXPECT_TRUE(c.gettextname() == "Main Camera");
    }
}

TEST(camera, textlengthpastthechunk) {
    camera source = changed();
    vekutil::chunk k;
    source.write(k);
    // The claimed text length runs far past the 107 bytes, and adding 18 to it in 32 bits would
    // wrap round to 2. The numeric name stored ahead of it is still read, while the camera's
    // fields keep their defaults.
    vekutil::le::put32(k.data + 14, 0xFFFFFFF0u);
    camera c;
    c.read(k);
    EXPECT_EQ(c.getname(), 0x1234);
    EXPECT_EQ(c.gettype(), 0);
    EXPECT_EQ(c.getfar(), 10.0f);
    EXPECT_TRUE(c.gettextname() == "Main Camera");
}

} // namespace
