// Tests of the surface: defaults, channels and their conversions, the media and engine links,
// equality, copies and the stored "SRF1" chunk.
#include "vek/scene/surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "tests/testsupport/payload.h"
#include "vek/scene/camera.h"
#include "vek/util/chunk.h"
#include "vek/util/littleendian.h"

namespace {

using vek::color;
using vek::keypos;
using vek::point3d;
using vek::surface;

// Checks a surface from the outside, through its setters, getters, numbered channels and chunk
// reads and writes. Many tests start from changed(), so a lost, misplaced or stray write shows
// when the result is compared with a second changed(). The floats() overloads flatten colours,
// points and placements into lists, which lets channeltable describe channels of different widths
// with one row type. The channel tests rely on operator== to notice side effects, and
// equalityseesthestoredfields backs that by altering one value at a time. The chunk tests share
// one layout: 18 bytes of head, the text, then 142 bytes of surface fields.
constexpr std::uint32_t srf1 = vekutil::chunkid("SRF1");
// Fills output buffers before a get; a slot that still holds it afterwards was not written. No
// surface in these tests stores this value.
constexpr float sentinel = -123.0f;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The components differ within and across these constants, so a swapped component or a mixed-up
// field cannot compare equal.
color const diffuse{0.1f, 0.2f, 0.3f, 0.4f};
color const highlight{0.5f, 0.6f, 0.7f, 0.8f};
color const glow{0.9f, 1.0f, 1.1f, 1.2f};
point3d const box{2.0f, 3.0f, 4.0f};
point3d const middle{-1.0f, -2.0f, -3.0f};
keypos const placed{{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 9.0f}};

// The order position, rotation, scale is also the order in which channel 16 passes its nine
// floats.
std::vector<float> floats(keypos const& k) {
    return {k.position.x, k.position.y, k.position.z, k.rotation.x, k.rotation.y,
            k.rotation.z, k.scale.x,    k.scale.y,    k.scale.z};
}

std::vector<float> floats(color const& c) {
    return {c.red, c.green, c.blue, c.alpha};
}

std::vector<float> floats(point3d const& p) {
    return {p.x, p.y, p.z};
}

// A surface with every stored field away from its default and a text name of 3 bytes.
surface changed() {
    // The two bytes of each 16-bit value here and below differ, so a wrong byte order or an offset
    // off by one shows up in storedlayout.
    surface s(0x1234, 0.25f, 0.75f, 0x0A0B, 0x0C0D);
    s.settextname("abc");
    s.setcolor(diffuse);
    s.setspecular(highlight);
    s.setshine(0.5f);
    s.setluminosity(glow);
    s.setsmooth(true);
    s.setdoublesided(true);
    s.setpointcolors(true);
    s.setprojtype(0x0102);
    s.setprojaxis(0x0304);
    s.setprojsize(box);
    s.setprojcenter(middle);
    s.setrepeatwidth(true);
    s.setrepeatheight(true);
    s.setmedianame(0x0506);
    s.setkeypos(placed);
    return s;
}

// Runs the same checks on both constructors: the five-argument one sets only inherited values and
// must leave the surface's own fields at their defaults. Scale starts at 1 rather than 0, unlike
// the other numbers.
TEST(surface, defaults) {
    for (surface const& s : {surface(), surface(7, 0.1f, 0.9f, 2, 3)}) {
        EXPECT_EQ(s.getelementtype(), 4);
        color c;
        s.getcolor(c);
        EXPECT_EQ(c, color{});
        s.getspecular(c);
        EXPECT_EQ(c, color{});
        s.getluminosity(c);
        EXPECT_EQ(c, color{});
        EXPECT_EQ(s.getshine(), 0.0f);
        EXPECT_FALSE(s.getsmooth());
        EXPECT_FALSE(s.getdoublesided());
        EXPECT_FALSE(s.getpointcolors());
        EXPECT_EQ(s.getprojtype(), 0);
        EXPECT_EQ(s.getprojaxis(), 0);
        point3d p;
        s.getprojsize(p);
        EXPECT_EQ(p, point3d{});
        s.getprojcenter(p);
        EXPECT_EQ(p, point3d{});
        EXPECT_FALSE(s.getrepeatwidth());
        EXPECT_FALSE(s.getrepeatheight());
        keypos k;
        s.getkeypos(k);
        EXPECT_EQ(floats(k), (std::vector<float>{0, 0, 0, 0, 0, 0, 1, 1, 1}));
        EXPECT_EQ(s.getmedianame(), 0);
        EXPECT_EQ(s.getenginedata(), nullptr);
        EXPECT_EQ(s.gettextname().length(), 0u);
    }
    surface s(7, 0.1f, 0.9f, 2, 3);
    EXPECT_EQ(s.getmediaptr(), nullptr);
    EXPECT_EQ(s.getname(), 7);
    EXPECT_EQ(s.getstart(), 0.1f);
    EXPECT_EQ(s.getmodify(), 2);
}

// The getters without arguments return pointers into the surface, not to copies: what is written
// through them comes back from the getters that fill a caller's variable. The pointer from
// getkeypos() stays writable even when taken from a const surface, as view shows.
TEST(surface, pointergettersareitsfields) {
    surface s;
    s.getcolor()->alpha = 1.0f;
    s.getspecular()->red = 0.5f;
    s.getluminosity()->blue = 0.25f;
    s.getprojsize()->y = 3.0f;
    s.getprojcenter()->z = 4.0f;
    surface const& view = s;
    view.getkeypos()->scale.x = 2.0f;
    EXPECT_EQ(s.getcolor()->alpha, 1.0f);
    color c;
    s.getspecular(c);
    EXPECT_EQ(c.red, 0.5f);
    s.getluminosity(c);
    EXPECT_EQ(c.blue, 0.25f);
    point3d p;
    s.getprojsize(p);
    EXPECT_EQ(p.y, 3.0f);
    s.getprojcenter(p);
    EXPECT_EQ(p.z, 4.0f);
    keypos k;
    s.getkeypos(k);
    EXPECT_EQ(k.scale.x, 2.0f);
}

// One row of channeltable: what to send to a channel and what must then be found, both through get
// and in the field itself.
struct channelcase {
    unsigned short channel;
    // Only the floats the channel should consume; channelsreachtheirfields pads the list before
    // passing it on.
    std::vector<float> given;
    std::vector<float> read; // what get gives afterwards
    // Reads the target through its own getter, so an error that set and get share cannot hide
    // itself.
    std::function<std::vector<float>(surface const&)> field;
};

// Rows assume a surface from changed(). Channel 1 takes three floats but gives four, the last
// being the kept alpha of 0.4. The 16-bit channels drop the fraction and then wrap modulo 65536:
// 2.9 gives 2, -1 gives 65535, and 65537.9 becomes 65537 and then 1. Flags that start true are
// sent zero so that a change is visible. Channel 15 is absent because it carries a pointer and has
// its own test.
std::vector<channelcase> const channeltable = {
    {1,
     {0.9f, 0.8f, 0.7f},
     {0.9f, 0.8f, 0.7f, 0.4f},
     [](surface const& s) {
         color c;
         s.getcolor(c);
         return floats(c);
     }},
    {2,
     {1, 2, 3, 4},
     {1, 2, 3, 4},
     [](surface const& s) {
         color c;
         s.getspecular(c);
         return floats(c);
     }},
    {3, {9.5f}, {9.5f}, [](surface const& s) { return std::vector<float>{s.getshine()}; }},
    {4,
     {5, 6, 7, 8},
     {5, 6, 7, 8},
     [](surface const& s) {
         color c;
         s.getluminosity(c);
         return floats(c);
     }},
    {5, {0.0f}, {0.0f}, [](surface const& s) { return std::vector<float>{float(s.getsmooth())}; }},
    {6,
     {-0.0f},
     {0.0f},
     [](surface const& s) { return std::vector<float>{float(s.getdoublesided())}; }},
    {7,
     {2.9f},
     {2.0f},
     [](surface const& s) { return std::vector<float>{float(s.getprojtype())}; }},
    {7,
     {-1.0f},
     {65535.0f},
     [](surface const& s) { return std::vector<float>{float(s.getprojtype())}; }},
    {8,
     {65537.9f},
     {1.0f},
     [](surface const& s) { return std::vector<float>{float(s.getprojaxis())}; }},
    {9,
     {7, 8, 9},
     {7, 8, 9},
     [](surface const& s) {
         point3d p;
         s.getprojsize(p);
         return floats(p);
     }},
    {10,
     {-7, -8, -9},
     {-7, -8, -9},
     [](surface const& s) {
         point3d p;
         s.getprojcenter(p);
         return floats(p);
     }},
    {11,
     {0.0f},
     {0.0f},
     [](surface const& s) { return std::vector<float>{float(s.getpointcolors())}; }},
    {12,
     {4097.5f},
     {4097.0f},
     [](surface const& s) { return std::vector<float>{float(s.getmedianame())}; }},
    {13,
     {0.0f},
     {0.0f},
     [](surface const& s) { return std::vector<float>{float(s.getrepeatwidth())}; }},
    {14,
     {0.0f},
     {0.0f},
     [](surface const& s) { return std::vector<float>{float(s.getrepeatheight())}; }},
    {16,
     {11, 12, 13, 14, 15, 16, 17, 18, 19},
     {11, 12, 13, 14, 15, 16, 17, 18, 19},
     [](surface const& s) {
         keypos k;
         s.getkeypos(k);
         return floats(k);
     }},
    {17,
     {0.75f},
     {0.75f},
     [](surface const& s) {
         color c;
         s.getcolor(c);
         return std::vector<float>{c.alpha};
     }},
};

// For each row, checks that set reaches the right field, that get returns the same values and
// writes no further, and that nothing else in the surface moved.
TEST(surface, channelsreachtheirfields) {
    for (channelcase const& t : channeltable) {
        SCOPED_TRACE(t.channel);
        surface s = changed();
        surface const reference = changed();
        std::vector<float> given = t.given;
        // The longest row has nine floats, so each list gains filler. A set that consumed too many
        // would store 77, for example as the alpha of channel 1.
        given.resize(12, 77.0f);
        s.set(t.channel, 3, given.data());
        EXPECT_EQ(t.field(s), t.read);
        std::vector<float> out(12, sentinel);
        s.get(t.channel, out.data());
        // Splits the buffer at the expected width: the front must equal the row, and the rest must
        // still be sentinel.
        std::vector<float> tail(out.begin() + long(t.read.size()), out.end());
        out.resize(t.read.size());
        EXPECT_EQ(out, t.read);
        EXPECT_EQ(tail, std::vector<float>(tail.size(), sentinel));
        // Puts the old value of this one channel back, taken from a fresh surface. Equality with
        // reference then proves that the first set disturbed no other compared field.
        std::vector<float> old(12, 0.0f);
        surface source = changed();
        source.get(t.channel, old.data());
        s.set(t.channel, old.data());
        EXPECT_TRUE(s == reference);
    }
}

// Channels 1 and 17 share one colour: the first replaces red, green and blue and keeps alpha at
// 0.4, the second replaces alpha alone.
TEST(surface, colourandopacitychannels) {
    surface s;
    s.setcolor(diffuse);
    float rgb[3] = {1.0f, 1.0f, 1.0f};
    s.set(1, rgb);
    EXPECT_EQ(*s.getcolor(), (color{1.0f, 1.0f, 1.0f, 0.4f}));
    float opacity = 0.9f;
    s.set(17, &opacity);
    EXPECT_EQ(*s.getcolor(), (color{1.0f, 1.0f, 1.0f, 0.9f}));
    float out = sentinel;
    s.get(17, &out);
    EXPECT_EQ(out, 0.9f);
}

// A flag becomes true for whatever does not compare equal to zero. Negative zero equals zero and
// gives false, while NaN and -2 give true; get answers with exactly 0 or 1.
TEST(surface, flagchannels) {
    for (unsigned short ch : {5, 6, 11, 13, 14}) {
        SCOPED_TRACE(ch);
        for (auto [given, expected] : {std::pair{-0.0f, 0.0f}, std::pair{nan, 1.0f},
                                       std::pair{0.0f, 0.0f}, std::pair{-2.0f, 1.0f}}) {
            surface s;
            s.set(ch, &given);
            float out = sentinel;
            s.get(ch, &out);
            EXPECT_EQ(out, expected);
        }
    }
}

// Channel 15 passes an address in place of float values: set keeps the pointer itself and reads
// nothing through it, and get writes nothing, even into a valid buffer.
TEST(surface, mediapointerchannel) {
    surface s;
    vek::camera target;
    // The conversion to element comes first, so the address handed over is that of the element
    // part, whatever its place inside the camera.
    auto* asvalues = reinterpret_cast<float*>(static_cast<vek::element*>(&target));
    s.set(15, asvalues);
    EXPECT_EQ(s.getmediaptr(), &target);
    float out[4] = {sentinel, sentinel, sentinel, sentinel};
    s.get(15, out);
    EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>(4, sentinel));
    s.get(15, nullptr);
    // Here null is a value that clears the link, whereas the other channels ignore a null pointer.
    s.set(15, 2, nullptr);
    EXPECT_EQ(s.getmediaptr(), nullptr);
    s.setmediaptr(&target);
    EXPECT_EQ(s.getmediaptr(), &target);
}

// Unknown channel numbers must neither change the surface nor touch the caller's buffer. Numbers
// such as 1001 and 65535 also show that the channel is not reduced to a smaller number that would
// hit a real one.
TEST(surface, otherchannelsareignored) {
    for (unsigned short ch : {0, 18, 100, 1000, 1001, 1002, 1006, 1010, 1017, 65535}) {
        SCOPED_TRACE(ch);
        surface s = changed();
        float values[10];
        std::fill(values, values + 10, 0.0f);
        s.set(ch, values);
        EXPECT_TRUE(s == changed());
        // The name and element type are checked directly, as the mutations list does not show that
        // equality covers them.
        EXPECT_EQ(s.getname(), 0x1234);
        EXPECT_EQ(s.getelementtype(), 4);
        std::fill(values, values + 10, sentinel);
        s.get(ch, values);
        EXPECT_EQ(std::vector<float>(values, values + 10), std::vector<float>(10, sentinel));
    }
    surface s = changed();
    for (unsigned short ch = 0; ch <= 18; ++ch) {
        // Channel 15 is left out because a null set there is a real change, not one to be ignored.
        if (ch != 15) {
            s.set(ch, nullptr);
        }
        s.get(ch, nullptr);
    }
    EXPECT_TRUE(s == changed());
}

// The four sequence and frame callbacks accept null and leave the compared fields alone; the two
// begin calls answer true and the two end calls false.
TEST(surface, callbacks) {
    surface s = changed();
    EXPECT_TRUE(s.beginsequence(nullptr));
    EXPECT_TRUE(s.beginframe(nullptr));
    EXPECT_FALSE(s.endframe(nullptr));
    EXPECT_FALSE(s.endsequence(nullptr));
    EXPECT_TRUE(s == changed());
}

// Each entry changes one compared value, relative to what it finds, so it works on a default
// surface as well as on changed(): flags are toggled and numbers increased. The last entry alters
// an inherited value, so equality must include the base part too. A new stored field needs an
// entry here.
std::vector<std::function<void(surface&)>> const mutations = {
    [](surface& s) { s.getcolor()->red += 0.5f; },
    [](surface& s) { s.getcolor()->alpha += 0.5f; },
    [](surface& s) { s.getspecular()->green += 0.5f; },
    [](surface& s) { s.getspecular()->alpha += 0.5f; },
    [](surface& s) { s.setshine(s.getshine() + 1.0f); },
    [](surface& s) { s.getluminosity()->blue += 0.5f; },
    [](surface& s) { s.getluminosity()->alpha += 0.5f; },
    [](surface& s) { s.setsmooth(!s.getsmooth()); },
    [](surface& s) { s.setdoublesided(!s.getdoublesided()); },
    [](surface& s) { s.setpointcolors(!s.getpointcolors()); },
    [](surface& s) { s.setprojtype(s.getprojtype() + 1); },
    [](surface& s) { s.setprojaxis(s.getprojaxis() + 1); },
    [](surface& s) { s.getprojsize()->x += 1.0f; },
    [](surface& s) { s.getprojsize()->z += 1.0f; },
    [](surface& s) { s.getprojcenter()->y += 1.0f; },
    [](surface& s) { s.setrepeatwidth(!s.getrepeatwidth()); },
    [](surface& s) { s.setrepeatheight(!s.getrepeatheight()); },
    [](surface& s) { s.setmedianame(s.getmedianame() + 1); },
    [](surface& s) { s.getkeypos()->position.x += 1.0f; },
    [](surface& s) { s.getkeypos()->rotation.y += 1.0f; },
    [](surface& s) { s.getkeypos()->scale.z += 1.0f; },
    [](surface& s) { s.setstart(s.getstart() + 0.5f); },
};

// Both operators are checked for each mutation, since != could otherwise drift from ==.
TEST(surface, equalityseesthestoredfields) {
    for (surface const& base : {surface(), changed()}) {
        surface same(base);
        EXPECT_TRUE(same == base);
        EXPECT_FALSE(same != base);
        for (std::size_t i = 0; i < mutations.size(); ++i) {
            SCOPED_TRACE(i);
            surface other(base);
            mutations[i](other);
            EXPECT_FALSE(other == base);
            EXPECT_TRUE(other != base);
        }
    }
    // The links take no part in equality: a surface with both set still equals one without them.
    int engine = 0;
    vek::camera media;
    surface linked = changed();
    linked.setenginedata(&engine);
    linked.setmediaptr(&media);
    EXPECT_TRUE(linked == changed());
}

// Copy construction, assignment and clone all carry over the two links as plain addresses. Several
// surfaces then point at the same local objects, which are declared first and so outlive them.
TEST(surface, copiessharethelinks) {
    int engine = 0;
    vek::camera media;
    surface original = changed();
    original.setenginedata(&engine);
    original.setmediaptr(&media);
    surface copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(copy.getmediaptr(), &media);
    EXPECT_EQ(copy.getenginedata(), &engine);
    EXPECT_EQ(copy.getelementtype(), 4);
    surface assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
    EXPECT_EQ(assigned.getmediaptr(), &media);
    EXPECT_EQ(assigned.getenginedata(), &engine);
    // Assigning a surface to itself must not lose its links.
    auto const& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.getmediaptr(), &media);
    // The caller owns the clone, hence the unique_ptr. The cast checks that the clone is a full
    // surface and not just its base part.
    std::unique_ptr<vek::element> clone(original.clone());
    auto* typed = dynamic_cast<surface*>(clone.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(*typed == original);
    EXPECT_EQ(typed->getmediaptr(), &media);
    EXPECT_EQ(typed->getenginedata(), &engine);
}

// Pins the byte layout. With the 3-byte text the surface fields begin at 14 + 4 + 3 = 21, and 21 +
// 142 gives the size of 163.
TEST(surface, storedlayout) {
    surface s = changed();
    vekutil::chunk c;
    s.write(c);
    EXPECT_EQ(c.id, srf1);
    ASSERT_EQ(c.size, 8u + 155u);
    ASSERT_NE(c.data, nullptr);
    EXPECT_EQ(vekutil::le::get16(c.data + 12), 0x0C0D);
    EXPECT_EQ(vekutil::le::get32(c.data + 14), 3u);
    vektest::payload expected;
    expected.rgba(diffuse).rgba(highlight).f32(0.5f).rgba(glow).u8(1).u8(1).u8(1);
    expected.u16(0x0102).u16(0x0304).xyz(box).xyz(middle).u8(1).u8(1).u16(0x0506);
    // The placement ends 123 bytes into the surface fields; 19 zero bytes then fill the record up
    // to 142.
    expected.placement(placed).zeros(19);
    ASSERT_EQ(expected.size(), 142u);
    EXPECT_EQ(vektest::bytesfrom(c, 21), expected.content());

    // The same chunk is written again, and its size must follow the new record: without a text it
    // is 18 + 142 = 160.
    surface empty;
    empty.write(c);
    EXPECT_EQ(c.size, 160u);
}

// The links are not stored, so read must leave those of the receiving surface in place. The text
// name is compared separately because the mutations list has no entry for it.
TEST(surface, roundtripleavesthelinks) {
    int engine = 0;
    vek::camera media;
    for (surface const& written : {surface(), changed()}) {
        surface source(written);
        vekutil::chunk c;
        source.write(c);
        surface back;
        back.setenginedata(&engine);
        back.setmediaptr(&media);
        back.read(c);
        EXPECT_TRUE(back == written);
        EXPECT_TRUE(back.gettextname() == written.gettextname());
        EXPECT_EQ(back.getmediaptr(), &media);
        EXPECT_EQ(back.getenginedata(), &engine);
    }
}

// Flag bytes count as true for values other than 1, including 0x80 and 0xFF, which would be
// negative as signed bytes. The payload ends after the placement, so the 19 closing zero bytes are
// not needed to read the fields.
TEST(surface, nonzerobytesreadastrue) {
    vektest::payload p;
    p.head(1, 0.0f, 1.0f, 0, 0, "");
    p.rgba({}).rgba({}).f32(0.0f).rgba({}).u8(2).u8(0x80).u8(0xFF);
    p.u16(0).u16(0).xyz({}).xyz({}).u8(7).u8(0).u16(0).placement({});
    vekutil::chunk c = p.chunk(srf1);
    surface s;
    s.read(c);
    EXPECT_TRUE(s.getsmooth());
    EXPECT_TRUE(s.getdoublesided());
    EXPECT_TRUE(s.getpointcolors());
    EXPECT_TRUE(s.getrepeatwidth());
    EXPECT_FALSE(s.getrepeatheight());
}

// The contents stay a valid record and only the identifier changes, so read has to decide by the
// identifier before storing anything.
TEST(surface, otheridentifierschangenothing) {
    surface source = changed();
    vekutil::chunk c;
    source.write(c);
    for (std::uint32_t id : {vekutil::chunkid("SRF2"), vekutil::chunkid("OBJ1"), 0u}) {
        c.id = id;
        surface s;
        s.read(c);
        EXPECT_TRUE(s == surface());
        EXPECT_EQ(s.getname(), 0);
    }
}

// Cuts the record at every length from 0 to its full size. A field is taken only if all its bytes
// are present; otherwise it keeps its default and is never half filled. At 36 bytes the colour has
// 15 of its 16 and stays default, at 37 it is read.
TEST(surface, truncatedchunkkeepswhatliesoutside) {
    surface source = changed();
    vekutil::chunk full;
    source.write(full);
    long const fields = 21;
    for (std::uint32_t n = 0; n <= full.size; ++n) {
        SCOPED_TRACE(n);
        vekutil::chunk c = vektest::cut(full, n);
        surface s;
        s.read(c);
        // Signed arithmetic matters: below 21 bytes the room is negative and no field fits, where
        // an unsigned difference would wrap to a huge number.
        long const room = long(n) - fields;
        // Offsets count from the start of the surface fields, in the order spelled out in
        // storedlayout.
        auto inside = [room](long offset, long size) { return offset + size <= room; };
        EXPECT_EQ(*s.getcolor(), inside(0, 16) ? diffuse : color{});
        EXPECT_EQ(s.getshine(), inside(32, 4) ? 0.5f : 0.0f);
        EXPECT_EQ(*s.getluminosity(), inside(36, 16) ? glow : color{});
        EXPECT_EQ(s.getsmooth(), inside(52, 1));
        EXPECT_EQ(s.getpointcolors(), inside(54, 1));
        EXPECT_EQ(s.getprojtype(), inside(55, 2) ? 0x0102 : 0);
        EXPECT_EQ(s.getprojaxis(), inside(57, 2) ? 0x0304 : 0);
        EXPECT_EQ(*s.getprojsize(), inside(59, 12) ? box : point3d{});
        EXPECT_EQ(*s.getprojcenter(), inside(71, 12) ? middle : point3d{});
        EXPECT_EQ(s.getrepeatheight(), inside(84, 1));
        EXPECT_EQ(s.getmedianame(), inside(85, 2) ? 0x0506 : 0);
        keypos k;
        s.getkeypos(k);
        EXPECT_EQ(k.scale.x, inside(87, 36) ? 7.0f : 1.0f);
    }
}

// A text length beyond the chunk gives an empty text, and the fields after it keep their defaults,
// as their position depends on that length. The name lies before the length and is still read. The
// value has its top bit set, so it would be negative as a signed number.
TEST(surface, textlengthpastthechunk) {
    surface source = changed();
    vekutil::chunk c;
    source.write(c);
    vekutil::le::put32(c.data + 14, 0x80000000u);
    surface s;
    s.read(c);
    EXPECT_EQ(s.getname(), 0x1234);
    EXPECT_EQ(s.gettextname().length(), 0u);
    EXPECT_EQ(*s.getcolor(), color{});
    EXPECT_EQ(s.getmedianame(), 0);
}

} // namespace
