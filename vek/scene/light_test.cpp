// Tests of the light: defaults, channels, the spot direction inside the key position,
// equality, copies and the stored "LIT2"/"LIT1" chunks with their older forms.
#include "vek/scene/light.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tests/testsupport/payload.h"
#include "vek/util/chunk.h"
#include "vek/util/littleendian.h"

namespace {

using vek::color;
using vek::keypos;
using vek::light;
using vek::point3d;

constexpr std::uint32_t lit2 = vekutil::chunkid("LIT2");
constexpr std::uint32_t lit1 = vekutil::chunkid("LIT1");
// Fills output arrays beforehand; a slot that still holds it afterwards was not written by get.
constexpr float sentinel = -123.0f;

// Nine different numbers, so two swapped components would show up in a comparison.
keypos const placed{{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 9.0f}};
color const tint{0.1f, 0.2f, 0.3f, 0.4f};
color const shiny{0.5f, 0.6f, 0.7f, 0.8f};

// A light with every field away from its default and a text name of 3 bytes.
light changed() {
    // The 16-bit values have different high and low bytes, so a wrong byte order would show in the
    // stored chunk.
    light l(0x1234, 0.25f, 0.75f, 0x0A0B, 0x0C0D);
    l.settextname("abc");
    l.setlighttype(0x0102);
    l.setattenuation(0x0304);
    l.setcolor(tint);
    l.setspecular(shiny);
    l.setkeypos(placed);
    l.setspotcut(30.0f);
    l.setspotexp(2.0f);
    l.setconstant_coeff(1.0f);
    l.setlinear_coeff(0.5f);
    l.setquadratic_coeff(0.25f);
    return l;
}

// Uses the order of channel 7: position, rotation, scale.
std::vector<float> floats(keypos const& k) {
    return {k.position.x, k.position.y, k.position.z, k.rotation.x, k.rotation.y,
            k.rotation.z, k.scale.x,    k.scale.y,    k.scale.z};
}

TEST(light, defaults) {
    // Both constructors must leave the same light fields; the second one differs only in its
    // element part, checked after the loop.
    for (light const& l : {light(), light(7, 0.1f, 0.9f, 2, 3)}) {
        EXPECT_EQ(l.getelementtype(), 6);
        EXPECT_EQ(l.getlighttype(), 0);
        EXPECT_EQ(l.getattenuation(), 0);
        color c;
        l.getcolor(c);
        EXPECT_EQ(c, (color{1.0f, 1.0f, 1.0f, 1.0f}));
        l.getspecular(c);
        EXPECT_EQ(c, (color{1.0f, 1.0f, 1.0f, 1.0f}));
        keypos k;
        l.getkeypos(k);
        EXPECT_EQ(k, (keypos{{0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}));
        point3d d;
        l.getspotdir(d);
        EXPECT_EQ(d, (point3d{0.0f, 0.0f, -1.0f}));
        EXPECT_EQ(l.getspotcut(), 15.0f);
        EXPECT_EQ(l.getspotexp(), 64.0f);
        EXPECT_EQ(l.getconstant_coeff(), 100.0f);
        EXPECT_EQ(l.getlinear_coeff(), 0.0f);
        EXPECT_EQ(l.getquadratic_coeff(), 0.0f);
    }
    light l(7, 0.1f, 0.9f, 2, 3);
    EXPECT_EQ(l.getname(), 7);
    EXPECT_EQ(l.getend(), 0.9f);
    EXPECT_EQ(l.getparent(), 3);
}

TEST(light, spotdirectionistherotation) {
    light l;
    l.setspotdir({1.0f, 0.0f, 0.0f});
    keypos k;
    l.getkeypos(k);
    // Only values 4 to 6 change; the default position 0, 0, 4 and scale 1, 1, 1 stay.
    EXPECT_EQ(floats(k), (std::vector<float>{0, 0, 4, 1, 0, 0, 1, 1, 1}));
    l.getkeypos()->rotation.y = 2.0f;
    EXPECT_EQ(l.getspotdir()->y, 2.0f);
    // Equal addresses prove that there is one stored direction and no second copy to keep in step.
    EXPECT_EQ(l.getspotdir(), &l.getkeypos()->rotation);
    l.getcolor()->alpha = 0.5f;
    l.getspecular()->red = 0.25f;
    color c;
    l.getcolor(c);
    EXPECT_EQ(c.alpha, 0.5f);
    l.getspecular(c);
    EXPECT_EQ(c.red, 0.25f);
}

// given goes in through set and read is what get must return. field fetches the same data through
// the typed getter, so an error made alike in set and get cannot hide.
struct channelcase {
    unsigned short channel;
    std::vector<float> given;
    std::vector<float> read;
    std::function<std::vector<float>(light const&)> field;
};

std::vector<float> rgba(color const& c) {
    return {c.red, c.green, c.blue, c.alpha};
}

std::vector<channelcase> const channeltable = {
    {0, {2.9f}, {2.0f}, [](light const& l) { return std::vector<float>{float(l.getlighttype())}; }},
    {0,
     {65538.0f},
     {2.0f},
     [](light const& l) { return std::vector<float>{float(l.getlighttype())}; }},
    {1,
     {-2.5f},
     {65534.0f},
     [](light const& l) { return std::vector<float>{float(l.getattenuation())}; }},
    {2,
     {0.9f, 0.8f, 0.7f},
     {0.9f, 0.8f, 0.7f},
     [](light const& l) {
         color c;
         l.getcolor(c);
         return rgba(c);
     }},
    {3,
     {0.9f, 0.8f, 0.7f},
     {0.9f, 0.8f, 0.7f},
     [](light const& l) {
         color c;
         l.getspecular(c);
         return rgba(c);
     }},
    {4,
     {0.0f, 1.0f, 0.0f},
     {0.0f, 1.0f, 0.0f},
     [](light const& l) {
         point3d d;
         l.getspotdir(d);
         return std::vector<float>{d.x, d.y, d.z};
     }},
    {5, {45.0f}, {45.0f}, [](light const& l) { return std::vector<float>{l.getspotcut()}; }},
    {6, {8.0f}, {8.0f}, [](light const& l) { return std::vector<float>{l.getspotexp()}; }},
    {7,
     {11, 12, 13, 14, 15, 16, 17, 18, 19},
     {11, 12, 13, 14, 15, 16, 17, 18, 19},
     [](light const& l) {
         keypos k;
         l.getkeypos(k);
         return floats(k);
     }},
    {8, {3.0f}, {3.0f}, [](light const& l) { return std::vector<float>{l.getconstant_coeff()}; }},
    {9, {4.0f}, {4.0f}, [](light const& l) { return std::vector<float>{l.getlinear_coeff()}; }},
    {10, {5.0f}, {5.0f}, [](light const& l) { return std::vector<float>{l.getquadratic_coeff()}; }},
};

TEST(light, channelsreachtheirfields) {
    for (channelcase const& t : channeltable) {
        SCOPED_TRACE(t.channel);
        light l = changed();
        light const reference = changed();
        std::vector<float> given = t.given;
        // Padding to 12 floats gives every channel more than it takes. If a colour channel used a
        // fourth value, 77 would appear as its alpha.
        given.resize(12, 77.0f);
        l.set(t.channel, given.data());
        std::vector<float> field = t.field(l);
        std::vector<float> out(12, sentinel);
        // The index of 5 differs from the 0 that the short form passes, so a result that depended
        // on it would stand out.
        l.get(t.channel, 5, out.data());
        // Whatever follows the channel's own values must still be the sentinel, which shows that
        // get writes no more than the channel's count.
        std::vector<float> tail(out.begin() + long(t.read.size()), out.end());
        out.resize(t.read.size());
        EXPECT_EQ(out, t.read);
        EXPECT_EQ(tail, std::vector<float>(tail.size(), sentinel));
        // Colours keep their alpha.
        if (field.size() == 4) {
            EXPECT_EQ(field[3], t.channel == 2 ? tint.alpha : shiny.alpha);
            field.resize(3);
        }
        EXPECT_EQ(field, t.read);
        // Puts the channel's former values back, taken from an unchanged light. Equality with the
        // reference then shows that the first set disturbed no field outside its channel.
        std::vector<float> old(12, 0.0f);
        light source = changed();
        source.get(t.channel, old.data());
        l.set(t.channel, old.data());
        EXPECT_TRUE(l == reference);
    }
}

TEST(light, colourchannelkeepsalpha) {
    light l;
    float grey[3] = {0.5f, 0.5f, 0.5f};
    l.set(2, grey);
    color c;
    l.getcolor(c);
    // The alpha of 1 is the default, since the channel supplies just three values.
    EXPECT_EQ(c, (color{0.5f, 0.5f, 0.5f, 1.0f}));
}

TEST(light, otherchannelsareignored) {
    // 11 is the first number past the last channel and 65535 the largest possible; those from 1000
    // to 1017 belong to the element and are ignored by a light as well.
    for (unsigned short ch : {11, 12, 100, 1000, 1001, 1002, 1007, 1010, 1017, 65535}) {
        SCOPED_TRACE(ch);
        light l = changed();
        float values[10];
        // No light field of changed() is 0, so a stray write of these zeros would break the
        // equality below.
        std::fill(values, values + 10, 0.0f);
        l.set(ch, values);
        l.set(ch, 1, values);
        EXPECT_TRUE(l == changed());
        EXPECT_EQ(l.getname(), 0x1234);
        EXPECT_EQ(l.getelementtype(), 6);
        std::fill(values, values + 10, sentinel);
        l.get(ch, values);
        l.get(ch, 1, values);
        EXPECT_EQ(std::vector<float>(values, values + 10), std::vector<float>(10, sentinel));
    }
    light l = changed();
    // Runs through every known channel and one unknown, with null in place of the values.
    for (unsigned short ch = 0; ch <= 11; ++ch) {
        l.set(ch, nullptr);
        l.get(ch, nullptr);
    }
    EXPECT_TRUE(l == changed());
}

// light overrides none of these four callbacks, so the calls reach the element's own versions,
// which must return false here even for a null argument.
TEST(light, callbacksarethebase) {
    light l;
    EXPECT_FALSE(l.beginsequence(nullptr));
    EXPECT_FALSE(l.beginframe(nullptr));
    EXPECT_FALSE(l.endframe(nullptr));
    EXPECT_FALSE(l.endsequence(nullptr));
}

// Each entry changes one property relative to its present value, so it makes a difference whether
// it starts from a default light or from changed(). The last two touch the element part instead of
// the light's fields.
std::vector<std::function<void(light&)>> const mutations = {
    [](light& l) { l.setlighttype(l.getlighttype() + 1); },
    [](light& l) { l.setattenuation(l.getattenuation() + 1); },
    [](light& l) { l.getcolor()->red += 0.5f; },
    [](light& l) { l.getcolor()->green += 0.5f; },
    [](light& l) { l.getcolor()->blue += 0.5f; },
    [](light& l) { l.getcolor()->alpha += 0.5f; },
    [](light& l) { l.getspecular()->red += 0.5f; },
    [](light& l) { l.getspecular()->green += 0.5f; },
    [](light& l) { l.getspecular()->blue += 0.5f; },
    [](light& l) { l.getspecular()->alpha += 0.5f; },
    [](light& l) { l.getkeypos()->position.x += 1.0f; },
    [](light& l) { l.getkeypos()->position.z += 1.0f; },
    [](light& l) { l.getkeypos()->rotation.x += 1.0f; },
    [](light& l) { l.getkeypos()->rotation.z += 1.0f; },
    [](light& l) { l.getkeypos()->scale.x += 1.0f; },
    [](light& l) { l.getkeypos()->scale.z += 1.0f; },
    [](light& l) { l.setspotcut(l.getspotcut() + 1.0f); },
    [](light& l) { l.setspotexp(l.getspotexp() + 1.0f); },
    [](light& l) { l.setconstant_coeff(l.getconstant_coeff() + 1.0f); },
    [](light& l) { l.setlinear_coeff(l.getlinear_coeff() + 1.0f); },
    [](light& l) { l.setquadratic_coeff(l.getquadratic_coeff() + 1.0f); },
    [](light& l) { l.setmodify(l.getmodify() + 1); },
    [](light& l) { l.setrender(!l.getrender()); },
};

TEST(light, equalityseeseveryfield) {
    // Two starting points keep a field from passing merely because it happens to hold its default.
    for (light const& base : {light(), changed()}) {
        light same(base);
        EXPECT_TRUE(same == base);
        EXPECT_FALSE(same != base);
        for (std::size_t i = 0; i < mutations.size(); ++i) {
            SCOPED_TRACE(i);
            light other(base);
            mutations[i](other);
            EXPECT_FALSE(other == base);
            EXPECT_TRUE(other != base);
        }
    }
}

TEST(light, copiesassignmentandclone) {
    light original = changed();
    light copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(copy.getelementtype(), 6);
    light assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
    EXPECT_TRUE(assigned.gettextname() == "abc");
    // The clone is deleted through the element pointer, which works because the destructor is
    // virtual.
    std::unique_ptr<vek::element> clone(original.clone());
    // The cast succeeds only if clone made a real light and not a bare element.
    auto* typed = dynamic_cast<light*>(clone.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(*typed == original);
}

TEST(light, storedlayout) {
    light l = changed();
    vekutil::chunk c;
    l.write(c);
    EXPECT_EQ(c.id, lit2);
    // 8 is the size() of the text "abc", so the whole chunk has 132 bytes.
    ASSERT_EQ(c.size, 8u + 124u);
    ASSERT_NE(c.data, nullptr);
    // In the stored head, modify lies at offset 10 and the text length at 14; the text itself
    // starts at 18.
    EXPECT_EQ(vekutil::le::get16(c.data + 10), 0x0A0B);
    EXPECT_EQ(vekutil::le::get32(c.data + 14), 3u);
    vektest::payload expected;
    expected.u16(0x0102).u16(0x0304).rgba(tint).placement(placed);
    // The trailing 19 zeros complete the 92 bytes of fields to 111, which is 132 less the 21 bytes
    // of head and text.
    expected.f32(30.0f).f32(2.0f).f32(1.0f).f32(0.5f).f32(0.25f).rgba(shiny).zeros(19);
    ASSERT_EQ(expected.size(), 111u);
    EXPECT_EQ(vektest::bytesfrom(c, 21), expected.content());

    light empty;
    empty.write(c);
    // An empty text still contributes 5 to the size, giving 5 + 124 = 129. The chunk from the
    // first write is reused for this one.
    EXPECT_EQ(c.size, 129u);
}

TEST(light, roundtrip) {
    for (light const& written : {light(), changed()}) {
        light source(written);
        vekutil::chunk c;
        source.write(c);
        // The target starts with other values and another text, so when a default light is read
        // back, anything read skipped would remain visible.
        light back = changed();
        back.settextname("zz");
        back.read(c);
        EXPECT_TRUE(back == written);
        EXPECT_TRUE(back.gettextname() == written.gettextname());
    }
}

// A "LIT2" payload without the specular colour, or with only part of it.
TEST(light, currentformwithoutspecular) {
    vektest::payload p;
    p.head(4, 0.0f, 1.0f, 0, 0, "ab");
    p.u16(1).u16(2).rgba(tint).placement(placed);
    p.f32(30.0f).f32(2.0f).f32(1.0f).f32(0.5f).f32(0.25f);
    ASSERT_EQ(p.size(), 76u + 18u + 2u);
    // 15 bytes hold three whole floats but not the full colour of 16, so not even red may be taken
    // from them.
    for (unsigned long partial : {0ul, 4ul, 15ul}) {
        SCOPED_TRACE(partial);
        vektest::payload cut = p;
        cut.zeros(partial);
        vekutil::chunk c = cut.chunk(lit2);
        light l;
        // Neither the default white nor the zeros that follow the fields equal this colour, so
        // finding it again proves that read left it alone.
        l.setspecular(shiny);
        l.read(c);
        color s;
        l.getspecular(s);
        EXPECT_EQ(s, shiny);
        EXPECT_EQ(l.getquadratic_coeff(), 0.25f);
        EXPECT_EQ(l.getlighttype(), 1);
        EXPECT_TRUE(l.gettextname() == "ab");
    }
}

TEST(light, oldform) {
    vektest::payload p;
    p.head(4, 0.0f, 1.0f, 0, 0, "");
    // This rotation differs from the direction stored after it, so the check below can tell which
    // of the two was kept.
    keypos const oldplace{{1.0f, 2.0f, 3.0f}, {0.1f, 0.2f, 0.3f}, {2.0f, 2.0f, 2.0f}};
    p.u16(3).u16(1).rgba(tint).placement(oldplace);
    p.xyz({0.0f, 1.0f, 0.0f}).f32(20.0f).f32(10.0f);
    // The fields are 2 + 2 + 16 + 36 for the part up to the key position, then 12 + 4 + 4,
    // together 76 bytes after the 18-byte head.
    ASSERT_EQ(p.size(), 18u + 76u);
    vekutil::chunk c = p.chunk(lit1);
    light l;
    l.setspecular(shiny);
    // The old form stores no coefficients, so these values must come through the read unchanged.
    l.setconstant_coeff(7.0f);
    l.setlinear_coeff(8.0f);
    l.setquadratic_coeff(9.0f);
    l.read(c);
    EXPECT_EQ(l.getname(), 4);
    EXPECT_EQ(l.getlighttype(), 3);
    EXPECT_EQ(l.getattenuation(), 1);
    keypos k;
    l.getkeypos(k);
    EXPECT_EQ(floats(k), (std::vector<float>{1, 2, 3, 0, 1, 0, 2, 2, 2}));
    EXPECT_EQ(l.getspotcut(), 20.0f);
    EXPECT_EQ(l.getspotexp(), 10.0f);
    EXPECT_EQ(l.getconstant_coeff(), 7.0f);
    EXPECT_EQ(l.getlinear_coeff(), 8.0f);
    EXPECT_EQ(l.getquadratic_coeff(), 9.0f);
    color s;
    l.getspecular(s);
    EXPECT_EQ(s, shiny);
    l.getcolor(s);
    EXPECT_EQ(s, tint);
}

TEST(light, oldformcutshort) {
    vektest::payload p;
    p.head(4, 0.0f, 1.0f, 0, 0, "");
    p.u16(3).u16(1).rgba(tint).placement(placed);
    p.xyz({0.0f, 1.0f, 0.0f}).f32(20.0f).f32(10.0f);
    // The direction ends at byte 68 of the fields and spotcut at 72. At 56 and 67 the direction is
    // missing or one byte short, at 68 it just fits, and at 75 spotcut fits too while spotexp
    // lacks one byte.
    for (unsigned long n : {18ul + 56ul, 18ul + 67ul, 18ul + 68ul, 18ul + 75ul}) {
        SCOPED_TRACE(n);
        vekutil::chunk c = p.chunk(lit1, n);
        light l;
        l.read(c);
        point3d d;
        l.getspotdir(d);
        // Without the direction, the rotation read as part of the key position stays in force, not
        // the light's default.
        EXPECT_EQ(d, n >= 18 + 68 ? (point3d{0.0f, 1.0f, 0.0f}) : placed.rotation);
        EXPECT_EQ(l.getspotcut(), n >= 18 + 72 ? 20.0f : 15.0f);
        EXPECT_EQ(l.getspotexp(), 64.0f);
    }
}

TEST(light, otheridentifierschangenothing) {
    light source = changed();
    vekutil::chunk c;
    source.write(c);
    for (std::uint32_t id : {vekutil::chunkid("LIT3"), vekutil::chunkid("CAM2"), 0u}) {
        // The payload remains a complete light, so the identifier alone must make read refuse it.
        c.id = id;
        light l;
        l.read(c);
        EXPECT_TRUE(l == light());
        EXPECT_EQ(l.gettextname().length(), 0u);
    }
}

TEST(light, truncatedchunkkeepswhatliesoutside) {
    light source = changed();
    vekutil::chunk full;
    source.write(full);
    // The head takes 18 bytes and the text "abc" 3, so the light's fields start at 21.
    long const fields = 21;
    // Tries every length from 0 to the full 132 bytes, so each field boundary is met exactly, one
    // byte short and one byte over.
    for (std::uint32_t n = 0; n <= full.size; ++n) {
        SCOPED_TRACE(n);
        vekutil::chunk c = vektest::cut(full, n);
        light l;
        l.read(c);
        // Signed, because a cut inside the head makes it negative: n = 10 gives -11, and then no
        // field counts as inside.
        long const room = long(n) - fields;
        auto inside = [room](long offset, long size) { return offset + size <= room; };
        EXPECT_EQ(l.getlighttype(), inside(0, 2) ? 0x0102 : 0);
        EXPECT_EQ(l.getattenuation(), inside(2, 2) ? 0x0304 : 0);
        color c4;
        l.getcolor(c4);
        // The colour needs 4 + 16 = 20 bytes of room. At n = 40 the room is 19 and red keeps its
        // default, although its own four bytes are present.
        EXPECT_EQ(c4.red, inside(4, 16) ? tint.red : 1.0f);
        keypos k;
        l.getkeypos(k);
        EXPECT_EQ(k.position.x, inside(20, 36) ? 1.0f : 0.0f);
        EXPECT_EQ(l.getspotcut(), inside(56, 4) ? 30.0f : 15.0f);
        EXPECT_EQ(l.getconstant_coeff(), inside(64, 4) ? 1.0f : 100.0f);
        EXPECT_EQ(l.getquadratic_coeff(), inside(72, 4) ? 0.25f : 0.0f);
        l.getspecular(c4);
        // Specular is complete from n = 21 + 92 = 113 on; the 19 zero bytes after it are not
        // needed.
        EXPECT_EQ(c4, inside(76, 16) ? shiny : (color{1.0f, 1.0f, 1.0f, 1.0f}));
    }
}

TEST(light, textlengthpastthechunk) {
    light source = changed();
    vekutil::chunk c;
    source.write(c);
    // After the length field 132 - 18 = 114 bytes are left, and the stored length becomes 115, one
    // more than can be there.
    vekutil::le::put32(c.data + 14, c.size - 18 + 1);
    light l;
    l.read(c);
    // The head's fields before the text are still taken. The text stays empty and the light's
    // fields keep their defaults, as their position depends on the text's length.
    EXPECT_EQ(l.getname(), 0x1234);
    EXPECT_EQ(l.gettextname().length(), 0u);
    EXPECT_EQ(l.getlighttype(), 0);
    EXPECT_EQ(l.getspotcut(), 15.0f);
}

} // namespace
