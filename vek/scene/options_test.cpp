// Tests of the options element: defaults, channels and their conversions, equality, copies and
// the stored "OPT2" chunk.
#include "vek/scene/options.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "tests/testsupport/payload.h"
#include "vek/util/chunk.h"
#include "vek/util/littleendian.h"

namespace {

using vek::options;

// The identifier that write is expected to put on a chunk and the one read accepts; opt1 below
// serves as one that read must ignore.
constexpr std::uint32_t opt2 = vekutil::chunkid("OPT2");
constexpr std::uint32_t opt1 = vekutil::chunkid("OPT1");
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// No test stores this number through a channel, so finding it in an output array shows that get
// left the array alone.
constexpr float sentinel = -123.0f;

// Starts from the sentinel, so a channel that get ignores yields -123 instead of an indeterminate
// value.
float getchannel(options& o, unsigned short channel) {
    float v = sentinel;
    o.get(channel, &v);
    return v;
}

// Passes the address of a single float, which is enough here because each options channel carries
// one value.
void setchannel(options& o, unsigned short channel, float value) {
    o.set(channel, &value);
}

// Collects the channels as bit patterns, with channel ch at index ch - 1. Comparing bits lets a
// NaN equal itself and tells -0.0 from 0.0, which comparing floats would not.
std::vector<std::uint32_t> channelbits(options& o) {
    std::vector<std::uint32_t> bits;
    for (unsigned short ch = 1; ch <= 24; ++ch) {
        bits.push_back(std::bit_cast<std::uint32_t>(getchannel(o, ch)));
    }
    return bits;
}

// An options element with every field away from its default, and a text name of 3 bytes.
options changed() {
    // The arguments are name, start, end, modify and parent, in that order. The integers here and
    // below have differing bytes, so a swapped byte order or two exchanged fields show up in the
    // stored layout.
    options o(0x1234, 0.25f, 0.75f, 0x0A0B, 0x0C0D);
    // Three characters put the first field of the stored chunk at byte 21: 14 of header, 4 of
    // count and 3 of text. Several tests below rely on that offset.
    o.settextname("abc");
    o.setreverse(true);
    o.setrendertype(0x0102);
    o.setbestrender(false);
    o.setpixelblending(true);
    o.setantialias(0x0304);
    o.setlighting(false);
    o.setlightdirection(1.5f);
    o.setshine(false);
    o.setshinebrightness(2.5f);
    o.setshinespot(3.5f);
    o.setshadowtype(0x0506);
    o.setshadowopacity(0.125f);
    o.setshadowdistance(8.0f);
    o.setshadowsoftness(0.75f);
    o.setblurcount(0x0708090A);
    o.setblurdistance(2.0f);
    o.setflightrotation(45.0f);
    o.setobjectrotation(true);
    o.setshadows(false);
    o.setmotionblur(true);
    o.settrails(true);
    o.settrailcount(0x0B0C0D0E);
    o.setholdstart(0.1f);
    o.setholdend(0.2f);
    return o;
}

// Runs the same checks on both constructors, so the one with arguments must leave the element's
// own fields at the same defaults as the one without. The five arguments are checked after the
// loop.
TEST(options, defaults) {
    for (options const& o : {options(), options(7, 0.1f, 0.9f, 2, 3)}) {
        EXPECT_EQ(o.getelementtype(), 0);
        EXPECT_FALSE(o.getreverse());
        EXPECT_EQ(o.getrendertype(), 0);
        EXPECT_TRUE(o.getbestrender());
        EXPECT_FALSE(o.getpixelblending());
        EXPECT_EQ(o.getantialias(), 0);
        EXPECT_TRUE(o.getlighting());
        EXPECT_EQ(o.getlightdirection(), 0.0f);
        EXPECT_TRUE(o.getshine());
        EXPECT_EQ(o.getshinebrightness(), 0.0f);
        EXPECT_EQ(o.getshinespot(), 0.0f);
        EXPECT_EQ(o.getshadowtype(), 1);
        EXPECT_EQ(o.getshadowopacity(), 0.5f);
        EXPECT_EQ(o.getshadowdistance(), 4.0f);
        EXPECT_EQ(o.getshadowsoftness(), 0.0f);
        EXPECT_EQ(o.getblurcount(), 3u);
        EXPECT_EQ(o.getblurdistance(), 1.0f);
        EXPECT_EQ(o.getflightrotation(), 0.0f);
        EXPECT_FALSE(o.getobjectrotation());
        EXPECT_TRUE(o.getshadows());
        EXPECT_FALSE(o.getmotionblur());
        EXPECT_FALSE(o.gettrails());
        EXPECT_EQ(o.gettrailcount(), 30u);
        EXPECT_EQ(o.getholdstart(), 0.0f);
        EXPECT_EQ(o.getholdend(), 0.0f);
    }
    options o(7, 0.1f, 0.9f, 2, 3);
    EXPECT_EQ(o.getname(), 7);
    EXPECT_EQ(o.getstart(), 0.1f);
    EXPECT_EQ(o.getend(), 0.9f);
    EXPECT_EQ(o.getmodify(), 2);
    EXPECT_EQ(o.getparent(), 3);
}

// How a channel turns the given float into its field; it selects the list of values that
// conversions returns.
enum class kind { flag, u16, u32, real };

// Pairs a channel with the getter of the field it must reach. The getter returns a double because
// that holds a flag, a 16-bit or 32-bit integer and a float alike without rounding.
struct channelcase {
    unsigned short channel;
    kind k;
    std::function<double(options const&)> field;
};

// Reads each field through its own getter and not through get, so a channel wired to the wrong
// field in both set and get is still caught.
std::vector<channelcase> const channeltable = {
    {1, kind::flag, [](options const& o) { return o.getreverse(); }},
    {2, kind::u16, [](options const& o) { return o.getrendertype(); }},
    {3, kind::flag, [](options const& o) { return o.getbestrender(); }},
    {4, kind::flag, [](options const& o) { return o.getpixelblending(); }},
    {5, kind::u16, [](options const& o) { return o.getantialias(); }},
    {6, kind::flag, [](options const& o) { return o.getlighting(); }},
    {7, kind::real, [](options const& o) { return o.getlightdirection(); }},
    {8, kind::flag, [](options const& o) { return o.getshine(); }},
    {9, kind::real, [](options const& o) { return o.getshinebrightness(); }},
    {10, kind::real, [](options const& o) { return o.getshinespot(); }},
    {11, kind::flag, [](options const& o) { return o.getshadows(); }},
    {12, kind::u16, [](options const& o) { return o.getshadowtype(); }},
    {13, kind::real, [](options const& o) { return o.getshadowopacity(); }},
    {14, kind::real, [](options const& o) { return o.getshadowdistance(); }},
    {15, kind::real, [](options const& o) { return o.getshadowsoftness(); }},
    {16, kind::flag, [](options const& o) { return o.getmotionblur(); }},
    {17, kind::u32, [](options const& o) { return double(o.getblurcount()); }},
    {18, kind::real, [](options const& o) { return o.getblurdistance(); }},
    {19, kind::real, [](options const& o) { return o.getflightrotation(); }},
    {20, kind::flag, [](options const& o) { return o.getobjectrotation(); }},
    {21, kind::flag, [](options const& o) { return o.gettrails(); }},
    {22, kind::u32, [](options const& o) { return double(o.gettrailcount()); }},
    {23, kind::real, [](options const& o) { return o.getholdstart(); }},
    {24, kind::real, [](options const& o) { return o.getholdend(); }},
};

// A value given to a channel and the value the field then holds.
struct conversion {
    float given;
    double stored;
};

std::vector<conversion> conversions(kind k) {
    switch (k) {
    case kind::flag:
        // Zero of either sign clears the flag; any other value sets it, even NaN and 1e-30, so the
        // test is against 0.0 and not a rounding to an integer.
        return {{0.0f, 0}, {0.5f, 1}, {-0.0f, 0}, {-3.0f, 1}, {nan, 1}, {1e-30f, 1}};
    case kind::u16:
        // Truncation toward zero, then the low 16 bits: -2.9 becomes -2 and so 65534, 70000 -
        // 65536 is 4464, and -70000 + 131072 is 61072. 1e10 must give 0 and not its low 16 bits,
        // 58368, so wrapping does not extend to values that large.
        return {{2.9f, 2},  {-2.9f, 65534}, {65537.5f, 1},     {70000.0f, 4464},  {-0.5f, 0},
                {1e10f, 0}, {nan, 0},       {65535.0f, 65535}, {-70000.0f, 61072}};
    case kind::u32:
        // The same rule with 32 bits: -1.5 becomes -1 and so 4294967295, and 5e9 - 4294967296 is
        // 705032704. 1e20 and NaN give 0. 4294967040 is the largest float below 2 to the 32nd, so
        // it passes unchanged.
        return {{2.7f, 2}, {-1.5f, 4294967295.0},        {5e9f, 705032704.0}, {1e20f, 0},
                {nan, 0},  {4294967040.0f, 4294967040.0}};
    case kind::real:
        // The last result is written as double(1e30f) because the double 1e30 is a different
        // number. NaN has no place here, as the test compares with ==; the bit test below covers
        // it.
        return {{0.25f, 0.25}, {-7.5f, -7.5}, {1e30f, double(1e30f)}};
    }
    return {};
}

// Checks two things for each channel and value: the field takes the converted value, and the other
// 23 channels keep their exact bits. Each case starts from a fresh element, so no case depends on
// the one before.
TEST(options, channelsreachtheirfieldsonly) {
    for (channelcase const& c : channeltable) {
        for (conversion const& v : conversions(c.k)) {
            SCOPED_TRACE(testing::Message() << "channel " << c.channel << " given " << v.given);
            options o = changed();
            std::vector<std::uint32_t> before = channelbits(o);
            setchannel(o, c.channel, v.given);
            EXPECT_EQ(c.field(o), v.stored);
            // The read goes back through a float, so large counts may round: after -1.5 the getter
            // gives 4294967295 but the channel gives 4294967296.
            EXPECT_EQ(getchannel(o, c.channel), float(v.stored));
            std::vector<std::uint32_t> after = channelbits(o);
            // Takes over the one entry that was meant to change, so the comparison below covers
            // just the others.
            before[c.channel - 1] = after[c.channel - 1];
            EXPECT_EQ(after, before);
        }
    }
}

// Uses the channels marked real in the table, with values that an arithmetic step could alter: the
// sign of zero, a NaN and the smallest denormal. The results are compared as bits since NaN
// differs from itself under ==.
TEST(options, floatchannelscopybits) {
    for (unsigned short ch : {7, 9, 10, 13, 14, 15, 18, 19, 23, 24}) {
        for (float v : {-0.0f, nan, std::numeric_limits<float>::denorm_min()}) {
            options o;
            setchannel(o, ch, v);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(getchannel(o, ch)),
                      std::bit_cast<std::uint32_t>(v));
        }
    }
}

TEST(options, flagsreadasoneorzero) {
    options o = changed();
    // changed() sets reverse and clears bestrender, which gives one flag of each state to read
    // before they are swapped.
    EXPECT_EQ(getchannel(o, 1), 1.0f);
    EXPECT_EQ(getchannel(o, 3), 0.0f);
    setchannel(o, 1, 0.0f);
    setchannel(o, 3, 42.0f);
    EXPECT_EQ(getchannel(o, 1), 0.0f);
    // The 42 given above is not kept; a flag stores just its state. Likewise the 2.7 given to
    // channel 17 below is truncated when set, so it reads back as 2.
    EXPECT_EQ(getchannel(o, 3), 1.0f);
    setchannel(o, 17, 2.7f);
    EXPECT_EQ(getchannel(o, 17), 2.0f);
}

// Numbers just outside 1 to 24, some from 1000 upward and the largest unsigned short must have no
// effect, through either overload of set and get.
TEST(options, otherchannelsareignored) {
    for (unsigned short ch : {0, 25, 26, 999, 1000, 1001, 1002, 1006, 1010, 1017, 65535}) {
        SCOPED_TRACE(ch);
        options o = changed();
        options const reference = changed();
        // Ten floats give room for a channel that would move several values, and the loop at the
        // end inspects each of them for a stray write.
        float values[10];
        std::fill(values, values + 10, 0.0f);
        o.set(ch, 0, values);
        o.set(ch, values);
        EXPECT_TRUE(o == reference);
        EXPECT_EQ(o.getelementtype(), 0);
        EXPECT_EQ(o.getname(), 0x1234);
        std::fill(values, values + 10, sentinel);
        o.get(ch, 0, values);
        o.get(ch, values);
        for (float v : values) {
            EXPECT_EQ(v, sentinel);
        }
    }
}

// Covers channels 1 to 24 and one number on either side, in both overloads. A null array must be
// neither read nor written, so reaching the comparison at all is part of the test.
TEST(options, nullvaluesareignored) {
    options o = changed();
    for (unsigned short ch = 0; ch <= 25; ++ch) {
        o.set(ch, nullptr);
        o.get(ch, nullptr);
        o.set(ch, 3, nullptr);
        o.get(ch, 3, nullptr);
    }
    EXPECT_TRUE(o == changed());
}

TEST(options, setterskeepthestoredwidth) {
    options o;
    // Where unsigned long has 64 bits, the setter itself must drop bit 32 and keep 5. Where it has
    // 32 bits, the cast has already done so, and the expectation holds on both.
    o.setblurcount(static_cast<unsigned long>(0x100000005ull));
    o.settrailcount(0xFFFFFFFFul);
    EXPECT_EQ(o.getblurcount(), 5u);
    EXPECT_EQ(o.gettrailcount(), 0xFFFFFFFFu);
}

// One way of changing each field, applied to a copy of an options element.
std::vector<std::function<void(options&)>> const mutations = {
    [](options& o) { o.setreverse(!o.getreverse()); },
    [](options& o) { o.setrendertype(o.getrendertype() + 1); },
    [](options& o) { o.setbestrender(!o.getbestrender()); },
    [](options& o) { o.setpixelblending(!o.getpixelblending()); },
    [](options& o) { o.setantialias(o.getantialias() + 1); },
    [](options& o) { o.setlighting(!o.getlighting()); },
    [](options& o) { o.setlightdirection(o.getlightdirection() + 1.0f); },
    [](options& o) { o.setshine(!o.getshine()); },
    [](options& o) { o.setshinebrightness(o.getshinebrightness() + 1.0f); },
    [](options& o) { o.setshinespot(o.getshinespot() + 1.0f); },
    [](options& o) { o.setshadowtype(o.getshadowtype() + 1); },
    [](options& o) { o.setshadowopacity(o.getshadowopacity() + 1.0f); },
    [](options& o) { o.setshadowdistance(o.getshadowdistance() + 1.0f); },
    [](options& o) { o.setshadowsoftness(o.getshadowsoftness() + 1.0f); },
    [](options& o) { o.setblurcount(o.getblurcount() + 1); },
    [](options& o) { o.setblurdistance(o.getblurdistance() + 1.0f); },
    [](options& o) { o.setflightrotation(o.getflightrotation() + 1.0f); },
    [](options& o) { o.setobjectrotation(!o.getobjectrotation()); },
    [](options& o) { o.setshadows(!o.getshadows()); },
    [](options& o) { o.setmotionblur(!o.getmotionblur()); },
    [](options& o) { o.settrails(!o.gettrails()); },
    [](options& o) { o.settrailcount(o.gettrailcount() + 1); },
    [](options& o) { o.setholdstart(o.getholdstart() + 1.0f); },
    [](options& o) { o.setholdend(o.getholdend() + 1.0f); },
    [](options& o) { o.setstart(o.getstart() + 0.5f); },
    [](options& o) { o.setname(o.getname() + 1); },
    [](options& o) { o.setselected(!o.getselected()); },
};

// Changes one field at a time on a copy and expects inequality, so a field left out of the
// comparison fails at its index in mutations. Running from both bases flips each flag in both
// directions. A new field needs its own entry in that list.
TEST(options, equalityseeseveryfield) {
    for (options const& base : {options(), changed()}) {
        options same(base);
        EXPECT_TRUE(same == base);
        EXPECT_FALSE(same != base);
        for (std::size_t i = 0; i < mutations.size(); ++i) {
            SCOPED_TRACE(i);
            options other(base);
            mutations[i](other);
            EXPECT_FALSE(other == base);
            EXPECT_TRUE(other != base);
        }
    }
    // The text name is outside equality: two elements that differ just in it still compare equal.
    // Tests that care about the text must compare it separately.
    options named = changed();
    named.settextname("another");
    EXPECT_TRUE(named == changed());
}

TEST(options, copiesassignmentandclone) {
    options const original = changed();
    options copy(original); // NOLINT(performance-unnecessary-copy-initialization): tested.
    EXPECT_TRUE(copy == original);
    EXPECT_TRUE(copy.gettextname() == "abc");
    options assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
    // A second name for the same object turns the next line into self-assignment, which must leave
    // the values intact.
    auto const& self = assigned;
    assigned = self;
    EXPECT_TRUE(assigned == original);
    options source = changed();
    // The caller owns what clone returns. The unique_ptr deletes it through the base class, which
    // works because the element destructor is virtual.
    std::unique_ptr<vek::element> clone(source.clone());
    auto* typed = dynamic_cast<options*>(clone.get());
    // Stops the test here if the clone has another dynamic type, since the lines below dereference
    // the pointer.
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(*typed == original);
    EXPECT_EQ(typed->getelementtype(), 0);
}

// All four callbacks return false and must cope with a null renderer, as that is what they are
// given.
TEST(options, callbacksarethebase) {
    options o;
    EXPECT_FALSE(o.beginsequence(nullptr));
    EXPECT_FALSE(o.beginframe(nullptr));
    EXPECT_FALSE(o.endframe(nullptr));
    EXPECT_FALSE(o.endsequence(nullptr));
}

TEST(options, emptynamechunksize) {
    options o;
    vekutil::chunk c;
    o.write(c);
    EXPECT_EQ(c.id, opt2);
    // 82 is 14 bytes of header, 4 of count, no text and 64 of fields, the last of which is a zero
    // byte at index 81.
    ASSERT_EQ(c.size, 82u);
    ASSERT_NE(c.data, nullptr);
    // The count of characters sits at byte 14, right behind the header; with no text the fields
    // start at 18.
    EXPECT_EQ(vekutil::le::get32(c.data + 14), 0u);
    EXPECT_EQ(c.data[81], 0);
    // Defaults at their places: bestrender, shadowtype and trailcount.
    EXPECT_EQ(c.data[18 + 3], 1);
    EXPECT_EQ(vekutil::le::get16(c.data + 18 + 21), 1);
    EXPECT_EQ(vekutil::le::get32(c.data + 18 + 51), 30u);
}

TEST(options, storedlayout) {
    options o = changed();
    vekutil::chunk c;
    o.write(c);
    // The same sum written with the text's size: 3 characters count as 8, and 77 is 14 + 4 + 64
    // less the 5 counted beyond the characters.
    ASSERT_EQ(c.size, 8u + 77u);
    ASSERT_NE(c.data, nullptr);
    EXPECT_EQ(vekutil::le::get16(c.data), 0x1234);
    EXPECT_EQ(vekutil::le::get32(c.data + 14), 3u);
    EXPECT_EQ(c.data[18], 'a');
    vektest::payload expected;
    // The stored order differs from the channel order: shadows is channel 11 but lies at offset
    // 48, between objectrotation and motionblur. The groups end at offsets 12, 35, 51 and 64,
    // which gives blurcount offset 35 and trailcount offset 51.
    expected.u8(1).u16(0x0102).u8(0).u8(1).u16(0x0304).u8(0).f32(1.5f);
    expected.u8(0).f32(2.5f).f32(3.5f).u16(0x0506).f32(0.125f).f32(8.0f).f32(0.75f);
    expected.u32(0x0708090A).f32(2.0f).f32(45.0f).u8(1).u8(0).u8(1).u8(1);
    expected.u32(0x0B0C0D0E).f32(0.1f).f32(0.2f).u8(0);
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(vektest::bytesfrom(c, 21), expected.content());
}

TEST(options, roundtrip) {
    for (options const& written : {options(), changed()}) {
        options source(written);
        vekutil::chunk c;
        source.write(c);
        // The target starts with values that differ from what was written: against the defaults,
        // its fields; against changed(), the start and text set below. A value that read skipped
        // would therefore remain visible.
        options back = changed();
        back.setstart(0.0f);
        back.settextname("zz");
        back.read(c);
        EXPECT_TRUE(back == written);
        // Compared on its own because equality ignores the text name.
        EXPECT_TRUE(back.gettextname() == written.gettextname());
    }
}

TEST(options, nonzerobytesreadastrue) {
    vektest::payload p;
    p.head(5, 0.0f, 1.0f, 0, 0, "");
    // The flags hold 7, 0xFF, 2, 0x80, 9, 3 and 4 where they are set, and bestrender and shadows
    // hold 0, the opposite of their defaults. The payload ends after holdend, without the closing
    // zero byte that write adds.
    p.u8(7).u16(0).u8(0).u8(0xFF).u16(0).u8(2).f32(0.0f);
    p.u8(0x80).f32(0.0f).f32(0.0f).u16(1).f32(0.5f).f32(4.0f).f32(0.0f);
    p.u32(3).f32(1.0f).f32(0.0f).u8(9).u8(0).u8(3).u8(4);
    p.u32(30).f32(0.0f).f32(0.0f);
    vekutil::chunk c = p.chunk(opt2);
    options o;
    o.read(c);
    EXPECT_TRUE(o.getreverse());
    EXPECT_FALSE(o.getbestrender());
    EXPECT_TRUE(o.getpixelblending());
    EXPECT_TRUE(o.getlighting());
    EXPECT_TRUE(o.getshine());
    EXPECT_TRUE(o.getobjectrotation());
    EXPECT_FALSE(o.getshadows());
    EXPECT_TRUE(o.getmotionblur());
    EXPECT_TRUE(o.gettrails());
    // The stored 7 reads as 1.0, so the byte has become a plain flag on its way in.
    EXPECT_EQ(getchannel(o, 1), 1.0f);
}

// Offers a complete, valid payload under three other identifiers. Even the head must stay unread,
// so the name remains 0.
TEST(options, otheridentifierschangenothing) {
    options source = changed();
    vekutil::chunk c;
    source.write(c);
    for (std::uint32_t id : {opt1, vekutil::chunkid("CAM2"), std::uint32_t(0)}) {
        c.id = id;
        options o;
        o.read(c);
        EXPECT_TRUE(o == options());
        EXPECT_EQ(o.getname(), 0);
    }
}

// Cuts a full chunk at each length from 0 to 85 and expects a field to change just when all its
// bytes are present. With 23 bytes there is room for 2: reverse at offset 0 is read, but
// rendertype needs offsets 1 and 2 and keeps its default.
TEST(options, truncatedchunkkeepswhatliesoutside) {
    options source = changed();
    vekutil::chunk full;
    source.write(full);
    unsigned long const fields = 21;
    for (std::uint32_t n = 0; n <= full.size; ++n) {
        SCOPED_TRACE(n);
        vekutil::chunk c = vektest::cut(full, n);
        options o;
        o.read(c);
        // Signed on purpose of the arithmetic: a cut at 10 gives -11, so inside is false for every
        // field, where an unsigned difference would wrap to a huge room.
        long const room = long(n) - long(fields);
        auto inside = [room](long offset, long size) { return offset + size <= room; };
        EXPECT_EQ(o.getreverse(), inside(0, 1));
        EXPECT_EQ(o.getrendertype(), inside(1, 2) ? 0x0102 : 0);
        // Negated because the stored value is false and the default is true; the same holds for
        // shadows below.
        EXPECT_EQ(o.getbestrender(), !inside(3, 1));
        EXPECT_EQ(o.getantialias(), inside(5, 2) ? 0x0304 : 0);
        EXPECT_EQ(o.getlightdirection(), inside(8, 4) ? 1.5f : 0.0f);
        EXPECT_EQ(o.getshadowtype(), inside(21, 2) ? 0x0506 : 1);
        EXPECT_EQ(o.getshadowopacity(), inside(23, 4) ? 0.125f : 0.5f);
        EXPECT_EQ(o.getblurcount(), inside(35, 4) ? 0x0708090Au : 3u);
        EXPECT_EQ(o.getshadows(), !inside(48, 1));
        EXPECT_EQ(o.gettrailcount(), inside(51, 4) ? 0x0B0C0D0Eu : 30u);
        EXPECT_EQ(o.getholdend(), inside(59, 4) ? 0.2f : 0.0f);
        EXPECT_EQ(o.getname(), n >= 2 ? 0x1234 : 0);
        // The fields proper take 63 bytes and the last byte carries nothing, so both 84 and 85
        // bytes must restore the whole element.
        if (n >= fields + 63) {
            EXPECT_TRUE(o == source);
        }
    }
}

TEST(options, textlengthpastthechunk) {
    options source = changed();
    vekutil::chunk c;
    source.write(c);
    // Claims 85 characters where 67 bytes follow the count. The header is still read, but the text
    // stays empty and no field may be taken from the bytes after it.
    vekutil::le::put32(c.data + 14, c.size);
    options o;
    o.read(c);
    EXPECT_EQ(o.getname(), 0x1234);
    EXPECT_EQ(o.gettextname().length(), 0u);
    // Puts the five header values back to their defaults, so the final comparison shows whether
    // anything else was changed.
    o.setname(0);
    o.setstart(0.0f);
    o.setend(1.0f);
    o.setmodify(0);
    o.setparent(0);
    EXPECT_TRUE(o == options());
}

TEST(options, chunkwithoutblock) {
    vekutil::chunk c;
    c.id = opt2;
    // The size promises 100 bytes although no block was allocated, so read must not trust the size
    // alone.
    c.size = 100;
    options o = changed();
    o.read(c);
    // The name falls back to 0 while reverse keeps its value: the head is replaced even without
    // data, unlike with a foreign identifier, where nothing changes.
    EXPECT_EQ(o.getname(), 0);
    EXPECT_TRUE(o.getreverse());
}

} // namespace
