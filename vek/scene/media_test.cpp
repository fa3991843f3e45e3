// Tests of the media element: settings and channels, the stored "MED1" chunk and damaged forms
// of it, the source-position arithmetic, field views, cropping, host tracks and the placeholder.
#include "vek/scene/media.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/modules/calllog/calllog.h"
#include "tests/modules/loader/loader.h"
#include "tests/testsupport/payload.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/render/host.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/options.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"

namespace {

using vek::media;
using vekutil::image;

// read() compares a chunk's id with this value and leaves the element alone on a mismatch, see
// otherchunksareignored.
constexpr std::uint32_t med1 = vekutil::chunkid("MED1");
// The mark-out of an element that has had none set: 2^31 - 1, the largest 32-bit position, so
// holding at it changes nothing for ordinary clips.
constexpr long endofsource = 2147483647;
// Fills output arrays before a get(). An element that still holds it afterwards was not written,
// which a 0 could not show.
constexpr float sentinel = -123.0f;

// Arguments follow the order rate, scale, length, position. All four are 32-bit integers, so a
// swapped pair compiles without a word.
vek::time clock(std::int32_t rate, std::int32_t scale, std::int32_t length, std::int32_t position) {
    vek::time t;
    t.rate = rate;
    t.scale = scale;
    t.length = length;
    t.position = position;
    return t;
}

// A media element with every stored setting away from its default.
media changed() {
    // These five arguments reappear in storedform() as the arguments of head(), and the settings
    // below as the bytes after it. Change a value in one place and the other must follow, or
    // chunklayout and truncatedchunks fail.
    media m(0x4001, 0.25f, 0.75f, 0x0102, 0x0304);
    m.settextname("clip");
    m.setfilename("C:clips:a.avi");
    m.setinterpret(2);
    m.setdirection(1);
    m.setendbehavior(2);
    m.setplayrate(0.5f);
    m.setcropping(1, 2, 3, 4);
    // A negative mark-in and a mark-out far from the default show whether signs and full 32-bit
    // values survive storing.
    m.setmarkin(-5);
    m.setmarkout(500);
    m.setmaintainoriginal(false);
    return m;
}

TEST(media, defaults) {
    // Both constructors must leave the media settings at the same defaults; the five arguments of
    // the second reach none of the fields below.
    for (media const& m : {media(), media(4000, 0.1f, 0.9f, 2, 3)}) {
        EXPECT_EQ(m.getelementtype(), 3);
        EXPECT_EQ(m.getfilename(), "");
        EXPECT_EQ(m.getinterpret(), 5);
        EXPECT_EQ(m.getdirection(), 0);
        EXPECT_EQ(m.getendbehavior(), 0);
        EXPECT_EQ(m.getplayrate(), 1.0f);
        EXPECT_EQ(m.getcropleft(), 0u);
        EXPECT_EQ(m.getcroptop(), 0u);
        EXPECT_EQ(m.getcropright(), 0u);
        EXPECT_EQ(m.getcropbottom(), 0u);
        EXPECT_EQ(m.getmarkin(), 0);
        EXPECT_EQ(m.getmarkout(), endofsource);
        EXPECT_EQ(m.gettime(), vek::time());
        EXPECT_FALSE(m.ishost());
        EXPECT_EQ(m.gethosttrack(), 0u);
        EXPECT_EQ(m.getenginedata(), nullptr);
        EXPECT_FALSE(m.getchanged());
        EXPECT_TRUE(m.getmaintainoriginal());
    }
    media m;
    EXPECT_EQ(m.getimage()->buffer, nullptr);
    EXPECT_EQ(m.getimage()->width, 0u);
}

// The track is the number that follows "Host Video " anywhere in the name, so "My Host Video 7"
// gives 7. Without a number the track is 0, and 0 is what ishost() takes as "not a host track".
TEST(media, hosttracksfromthefilename) {
    struct row {
        char const* name;
        unsigned long track;
    };
    for (row const& r : std::vector<row>{{"Host Video 1", 1},
                                         {"Host Video 2", 2},
                                         {"Host Video 12", 12},
                                         {"My Host Video 7", 7},
                                         {"Host Video", 0},
                                         {"Host Video x", 0}}) {
        media m;
        m.setfilename(r.name);
        EXPECT_EQ(m.gethosttrack(), r.track) << r.name;
        EXPECT_EQ(m.ishost(), r.track != 0) << r.name;
        EXPECT_EQ(m.getfilename(), r.name);
    }
    // A file name leaves the track as it was; only a sequence's beginning clears it.
    media m;
    // The second name holds no track, yet track 2 from the first one remains until beginsequence()
    // works it out afresh from the current name.
    m.setfilename("Host Video 2");
    m.setfilename("C:clips:a.avi");
    EXPECT_EQ(m.gethosttrack(), 2u);
    m.beginsequence(nullptr);
    EXPECT_EQ(m.gethosttrack(), 0u);
}

TEST(media, settersstorethe32bitfields) {
    media m;
    // Where long has 64 bits the argument arrives as 2^32 + 7 and the setter keeps the low 32
    // bits, 7. Where long has 32 bits the cast has already cut it.
    m.setcropleft(static_cast<unsigned long>(0x1'0000'0007ull));
    m.setmarkin(static_cast<long>(0x1'0000'0005ll));
    m.setmarkout(-2);
    EXPECT_EQ(m.getcropleft(), 7u);
    EXPECT_EQ(m.getmarkin(), 5);
    EXPECT_EQ(m.getmarkout(), -2);
    m.setcropping(10, 20, 30, 40);
    EXPECT_EQ(m.getcropleft(), 10u);
    EXPECT_EQ(m.getcroptop(), 20u);
    EXPECT_EQ(m.getcropright(), 30u);
    EXPECT_EQ(m.getcropbottom(), 40u);
    int data = 0;
    m.setenginedata(&data);
    EXPECT_EQ(m.getenginedata(), &data);
    m.setchanged(true);
    EXPECT_TRUE(m.getchanged());
    m.settime(clock(30, 1, 90, 4));
    EXPECT_EQ(m.gettime(), clock(30, 1, 90, 4));
}

TEST(media, channelonecarriesthecropvalues) {
    media m;
    // Fractions are cut, not rounded: 10.9 becomes 10 and 40.5 becomes 40. The value -1.0 goes
    // through a signed integer and wraps to 2^32 - 1 in the unsigned field.
    float in[4] = {10.9f, 20.0f, -1.0f, 40.5f};
    m.set(1, in);
    EXPECT_EQ(m.getcropleft(), 10u);
    EXPECT_EQ(m.getcroptop(), 20u);
    EXPECT_EQ(m.getcropright(), 4294967295u);
    EXPECT_EQ(m.getcropbottom(), 40u);
    float out[4] = {sentinel, sentinel, sentinel, sentinel};
    // The form with a middle argument returns the same stored values; the 3 has no effect on them.
    m.get(1, 3, out);
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_EQ(out[1], 20.0f);
    // A float cannot hold 4294967295 exactly. Both the literal and the converted field round to
    // 4294967296, so the comparison is still exact.
    EXPECT_EQ(out[2], 4294967295.0f);
    EXPECT_EQ(out[3], 40.0f);

    // Converting NaN or 1e30 straight to an integer is undefined in C++, so set() has to catch
    // such values first. Both end up as a crop of 0.
    float nan4[4] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, 0.0f, 0.0f};
    m.set(1, 0, nan4);
    EXPECT_EQ(m.getcropleft(), 0u);
    EXPECT_EQ(m.getcroptop(), 0u);

    // Every other channel, the element's own included, is ignored; so is a null array.
    media const before = changed();
    // n equals before only if set() touched none of the compared settings, and got keeps its
    // sentinel only if get() returned without writing.
    for (unsigned short channel : {0, 2, 3, 1000, 1001, 1002, 1006, 1017}) {
        media n = changed();
        float values[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        n.set(channel, values);
        EXPECT_TRUE(n == before) << channel;
        float got[4] = {sentinel, sentinel, sentinel, sentinel};
        n.get(channel, got);
        EXPECT_EQ(got[0], sentinel) << channel;
    }
    media n = changed();
    n.set(1, nullptr);
    n.get(1, nullptr);
    EXPECT_TRUE(n == before);
}

TEST(media, equalitycoversthesettingsonly) {
    media const base = changed();
    // Each change must pick a value other than the one in changed(), for example 9 against a crop
    // of 1, or the inequality below could not hold. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    std::vector<std::pair<char const*, void (*)(media&)>> const differing = {
        {"filename", [](media& m) { m.setfilename("C:clips:b.avi"); }},
        {"interpret", [](media& m) { m.setinterpret(3); }},
        {"direction", [](media& m) { m.setdirection(0); }},
        {"endbehavior", [](media& m) { m.setendbehavior(1); }},
        {"playrate", [](media& m) { m.setplayrate(0.25f); }},
        {"cropleft", [](media& m) { m.setcropleft(9); }},
        {"croptop", [](media& m) { m.setcroptop(9); }},
        {"cropright", [](media& m) { m.setcropright(9); }},
        {"cropbottom", [](media& m) { m.setcropbottom(9); }},
        {"markin", [](media& m) { m.setmarkin(9); }},
        {"markout", [](media& m) { m.setmarkout(9); }},
        {"maintainoriginal", [](media& m) { m.setmaintainoriginal(true); }},
        {"name", [](media& m) { m.setname(9); }},
        {"start", [](media& m) { m.setstart(0.5f); }},
    };
    for (auto const& [what, change] : differing) {
        media m = changed();
        change(m);
        EXPECT_FALSE(m == base) << what;
        EXPECT_TRUE(m != base) << what;
    }
    // State that belongs to playback or to the engine stays out of the comparison. So does the
    // text name, although it is stored in the chunk; chunkroundtrip therefore compares it on its
    // own.
    std::vector<std::pair<char const*, void (*)(media&)>> const ignored = {
        {"time", [](media& m) { m.settime(clock(1, 2, 3, 4)); }},
        {"enginedata", [](media& m) { m.setenginedata(&m); }},
        {"changed", [](media& m) { m.setchanged(true); }},
        {"textname", [](media& m) { m.settextname("other"); }},
        {"image", [](media& m) { m.getimage()->width = 5; }},
    };
    for (auto const& [what, change] : ignored) {
        media m = changed();
        change(m);
        EXPECT_TRUE(m == base) << what;
    }
}

TEST(media, copiescarryeveryfield) {
    media source = changed();
    source.settime(clock(25, 2, 50, 6));
    source.setchanged(true);
    int data = 0;
    source.setenginedata(&data);
    // Setting this name also sets the host track to 2, which gives the copies a track to carry
    // over.
    source.setfilename("Host Video 2");
    source.getimage()->width = 7;

    media built(source);
    media assigned;
    assigned = source;
    // clone() returns a new object through a base pointer and the caller has to delete it, hence
    // the unique_ptr. The cast below proves that the copy has the full derived type.
    std::unique_ptr<vek::element> cloned(source.clone());
    auto* clone = dynamic_cast<media*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    for (media const* m : {&built, &assigned, clone}) {
        // operator== looks at the settings only, so time, changed flag, engine data and track need
        // the separate checks that follow.
        EXPECT_TRUE(*m == source);
        EXPECT_EQ(m->gettime(), source.gettime());
        EXPECT_TRUE(m->getchanged());
        EXPECT_EQ(m->getenginedata(), &data);
        EXPECT_EQ(m->gethosttrack(), 2u);
        EXPECT_EQ(m->getelementtype(), 3);
    }
    EXPECT_EQ(built.getimage()->width, 7u);
    // alias names the same object, which makes the next assignment a self-assignment. It must
    // leave the settings as they were.
    media& alias = assigned;
    assigned = alias;
    EXPECT_TRUE(assigned == source);
}

TEST(media, copiesrefertothesourcespixels) {
    media source;
    image& im = *source.getimage();
    // createbuffer() works from the fields set here, so they have to be filled in before the call.
    im.type = 1;
    im.rowalign = 1;
    im.width = im.bufwidth = 4;
    im.height = im.bufheight = 2;
    ASSERT_TRUE(im.createbuffer());
    // The copy gets the pointer but not the ownership: one image frees the buffer, the others only
    // look at it. A copy's pixels are therefore valid only as long as the source keeps its buffer;
    // here source is declared first and destroyed last.
    media copy(source);
    EXPECT_EQ(copy.getimage()->buffer, im.buffer);
    EXPECT_FALSE(copy.getimage()->ownsbuffer);
    EXPECT_TRUE(im.ownsbuffer);
    media assigned;
    assigned = source;
    EXPECT_EQ(assigned.getimage()->buffer, im.buffer);
    EXPECT_FALSE(assigned.getimage()->ownsbuffer);
}

TEST(media, adjustpowers) {
    media m;
    image& im = *m.getimage();
    im.width = 720;
    im.height = 486;
    // The scales are the part of the texture that the picture fills: 720 / 1024 = 0.703125 and 486
    // / 512 = 0.94921875.
    m.adjustpowers(1024.0f, 512.0f);
    EXPECT_EQ(im.powwidth, 1024u);
    EXPECT_EQ(im.powheight, 512u);
    EXPECT_EQ(im.powscalex, 0.703125f);
    EXPECT_EQ(im.powscaley, 0.94921875f);
    // Sizes are cut to whole numbers first: 2048.9 gives 2048 and a scale of 720 / 2048 =
    // 0.3515625, while 0.5 gives 0. Dividing by that 0 has no useful result, so the vertical scale
    // stays at its last value.
    m.adjustpowers(2048.9f, 0.5f);
    EXPECT_EQ(im.powwidth, 2048u);
    EXPECT_EQ(im.powheight, 0u);
    EXPECT_EQ(im.powscalex, 0.3515625f);
    EXPECT_EQ(im.powscaley, 0.94921875f); // kept: a size below 1
    // NaN counts as 0 here too. Both powers become 0 and both scales are kept.
    m.adjustpowers(0.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(im.powwidth, 0u);
    EXPECT_EQ(im.powheight, 0u);
    EXPECT_EQ(im.powscalex, 0.3515625f);
    EXPECT_EQ(im.powscaley, 0.94921875f);
}

// The stored form of changed(), byte by byte.
vektest::payload storedform() {
    vektest::payload p;
    p.head(0x4001, 0.25f, 0.75f, 0x0102, 0x0304, "clip");
    // A text is stored as its length and then its characters, with no closing zero: 13 is the
    // length of the file name below.
    p.u32(13);
    for (char ch : std::string("C:clips:a.avi")) {
        p.u8(static_cast<unsigned char>(ch));
    }
    // In order: interpret, the direction word, end behaviour, play rate, the four crop values and
    // the mark-in. The word 0x0101 packs two settings: the low byte is direction 1, and bit 8 says
    // that maintainoriginal is false.
    p.u16(2).u16(0x0101).u16(2).f32(0.5f).u32(1).u32(2).u32(3).u32(4).u32(std::uint32_t(-5));
    // The mark-out and two zero bytes end the chunk. From interpret to here it is 2 + 2 + 2 + 4 +
    // 16 + 4 + 4 + 2 = 36 bytes, the number other tests use for the part after the file name.
    p.u32(500).zeros(2);
    return p;
}

TEST(media, chunklayout) {
    media m = changed();
    vekutil::chunk c;
    m.write(c);
    EXPECT_EQ(c.id, med1);
    // text sizes (count + 5) of both texts and 48.
    EXPECT_EQ(c.size, (4u + 5) + (13u + 5) + 48);
    EXPECT_EQ(vektest::bytesfrom(c, 0), storedform().content());

    // Only the low byte of the direction is stored; maintainoriginal sets bit 8 when false.
    media n;
    // The high byte 0x02 of the direction must not reach the stored word, since that byte carries
    // the maintainoriginal bit.
    n.setdirection(0x0203);
    vekutil::chunk d;
    n.write(d);
    ASSERT_EQ(d.size, 5u + 5 + 48);
    // Both texts are empty here, so the direction word follows 18 head bytes, the 4-byte file name
    // length and the 2 bytes of interpret, at offset 24.
    std::size_t const directionat = 18 + 4 + 2;
    EXPECT_EQ(d.data[directionat], 0x03);
    EXPECT_EQ(d.data[directionat + 1], 0x00);
    // The two closing bytes are written as zeros, so equal settings give equal chunks.
    EXPECT_EQ(d.data[d.size - 2], 0);
    EXPECT_EQ(d.data[d.size - 1], 0);
}

TEST(media, chunkroundtrip) {
    for (media const& source : {changed(), media(), [] {
                                    // The third source covers a host track name, a negative
                                    // mark-out and a negative rate, which would come back changed
                                    // if the sign were lost on the way.
                                    media m(9, 0.0f, 1.0f, 0, 0);
                                    m.setfilename("Host Video 2");
                                    m.setmarkout(-1);
                                    m.setplayrate(-2.5f);
                                    return m;
                                }()}) {
        media copy = source;
        vekutil::chunk c;
        copy.write(c);
        media back;
        back.read(c);
        EXPECT_TRUE(back == source);
        EXPECT_EQ(back.gettextname(), source.gettextname());
        // The track has no field of its own in the chunk. read() derives it from the file name, as
        // setfilename() does.
        EXPECT_EQ(back.gethosttrack(), source.gethosttrack());
    }
}

TEST(media, readingthedirectionword) {
    struct row {
        std::uint16_t word;
        bool keptbefore;
        unsigned short direction;
        bool maintainoriginal;
    };
    // Bit 8 can only switch maintainoriginal off; a clear bit keeps what the element had, true or
    // false. The other high bits are ignored: 0xFE02 has bit 8 clear, so the setting stays true
    // and the direction is the low byte, 2.
    for (row const& r : std::vector<row>{{0x0101, true, 1, false},
                                         {0x0001, true, 1, true},
                                         {0x0001, false, 1, false},
                                         {0x01FF, true, 0xFF, false},
                                         {0xFE02, true, 2, true}}) {
        vektest::payload p;
        p.head(1, 0.0f, 1.0f, 0, 0, "").u32(0).u16(5).u16(r.word).u16(0).f32(1.0f);
        // 24 bytes for the four crop values and two marks, and the 2 closing bytes.
        p.zeros(24 + 2);
        media m;
        m.setmaintainoriginal(r.keptbefore);
        vekutil::chunk c = p.chunk(med1);
        m.read(c);
        EXPECT_EQ(m.getdirection(), r.direction) << r.word;
        EXPECT_EQ(m.getmaintainoriginal(), r.maintainoriginal) << r.word;
    }
}

TEST(media, readingahosttrackname) {
    vektest::payload p;
    std::string const name = "Host Video 2";
    p.head(1, 0.0f, 1.0f, 0, 0, "").u32(std::uint32_t(name.size()));
    for (char ch : name) {
        p.u8(static_cast<unsigned char>(ch));
    }
    // Zeros for all 36 bytes after the file name, so the name is the one thing here that can
    // produce a track.
    p.zeros(36);
    media m;
    vekutil::chunk c = p.chunk(med1);
    m.read(c);
    EXPECT_EQ(m.getfilename(), "Host Video 2");
    EXPECT_EQ(m.gethosttrack(), 2u);
}

TEST(media, otherchunksareignored) {
    media m = changed();
    vekutil::chunk c;
    // A complete, valid chunk of default settings. With its own id it would reset the element, so
    // only the check of the id keeps m equal to changed(). The last id differs from the real one
    // in letter case alone.
    media().write(c);
    for (std::uint32_t id :
         {vekutil::chunkid("SRF1"), vekutil::chunkid("MED2"), vekutil::chunkid("med1")}) {
        c.id = id;
        m.read(c);
        EXPECT_TRUE(m == changed()) << id;
    }
}

// A chunk cut anywhere: the fields wholly inside it are taken, the others keep their values,
// and nothing past its end is read (the sanitizers watch the exact-size copies).
TEST(media, truncatedchunks) {
    vektest::payload const full = storedform();
    // 18 fixed bytes, then the 4 characters of "clip".
    unsigned long const headbytes = 18 + 4;
    // The end of the file name: 22 + 4 + 13 = 39. The offsets in the table count from here.
    unsigned long const textend = headbytes + 4 + 13;
    struct field {
        // The shortest cut that still holds the whole field; one byte less and the field must keep
        // its default.
        unsigned long end;
        bool (*taken)(media const&);
    };
    // Every value looked for differs from the default of a new element, so a match proves that the
    // field was read. Direction and maintainoriginal share one word and hence one end.
    std::vector<field> const fields = {
        {headbytes, [](media const& m) { return m.gettextname() == "clip"; }},
        {textend, [](media const& m) { return m.getfilename() == "C:clips:a.avi"; }},
        {textend + 2, [](media const& m) { return m.getinterpret() == 2; }},
        {textend + 4, [](media const& m) { return m.getdirection() == 1; }},
        {textend + 4, [](media const& m) { return !m.getmaintainoriginal(); }},
        {textend + 6, [](media const& m) { return m.getendbehavior() == 2; }},
        {textend + 10, [](media const& m) { return m.getplayrate() == 0.5f; }},
        {textend + 14, [](media const& m) { return m.getcropleft() == 1; }},
        {textend + 18, [](media const& m) { return m.getcroptop() == 2; }},
        {textend + 22, [](media const& m) { return m.getcropright() == 3; }},
        {textend + 26, [](media const& m) { return m.getcropbottom() == 4; }},
        {textend + 30, [](media const& m) { return m.getmarkin() == -5; }},
        {textend + 34, [](media const& m) { return m.getmarkout() == 500; }},
    };
    // The last field ends at textend + 34. The 2 closing bytes complete the 75, and a cut through
    // them costs no setting.
    ASSERT_EQ(textend + 36, full.size());
    // The limit is included, so the loop covers everything from an empty chunk to the whole one.
    for (unsigned long n = 0; n <= full.size(); ++n) {
        media m;
        vekutil::chunk c = full.chunk(med1, n);
        m.read(c);
        for (std::size_t k = 0; k < fields.size(); ++k) {
            EXPECT_EQ(fields[k].taken(m), n >= fields[k].end) << "cut " << n << " field " << k;
        }
        // The table only shows that the direction is not yet 1. This shows that it is still
        // exactly 0, also at a cut of 42, where the low byte of its word is present and the high
        // byte is not.
        if (n < textend + 4) {
            EXPECT_EQ(m.getdirection(), 0) << n;
        }
    }
}

TEST(media, afilenamecountpastthechunk) {
    // Three characters follow the count, so 4 is the smallest count that is too large. The biggest
    // ones guard the bounds arithmetic: in 32 bits the offset 22 plus 0xFFFFFFFF wraps to 21,
    // which would look as if it lay inside the chunk.
    for (std::uint32_t count : {4u, 100u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        vektest::payload p;
        p.head(7, 0.0f, 1.0f, 0, 0, "").u32(count).u8('a').u8('b').u8('c');
        media m = changed();
        vekutil::chunk c = p.chunk(med1);
        m.read(c);
        // The head comes before the bad count and is taken. Reading stops at the count, so the
        // leftover letters are not mistaken for an interpret value and the old settings stay.
        EXPECT_EQ(m.getname(), 7);
        EXPECT_EQ(m.getfilename(), "C:clips:a.avi") << count;
        EXPECT_EQ(m.getinterpret(), 2) << count;
    }
    // A chunk without a block reads as an empty payload.
    vekutil::chunk empty;
    empty.id = med1;
    empty.size = 40;
    media m = changed();
    m.read(empty);
    EXPECT_EQ(m.getfilename(), "C:clips:a.avi");
    EXPECT_EQ(m.getmarkout(), 500);
}

// The source position for one render clock position, from the settings.
struct framecase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    char const* name;
    // Render ticks per sample. The position is divided by it and the fraction dropped: position 9
    // at scale 4 is sample 2. A scale of 0 gives sample 0 instead of a division by zero.
    std::int32_t renderscale;
    // The value -1 means that no position has been set and counts as sample 0. Other negative
    // positions are taken as they are.
    std::int32_t renderposition;
    // Source ticks per sample: sample 5 at scale 3 is source position 15.
    std::int32_t mediascale;
    // Added after the rate has been applied: 7 x 0.5 is cut to 3, and a mark-in of 10 makes it 13.
    long markin;
    long markout;
    // What happens past the mark-out: 0 holds there, 1 loops, 2 runs back and forth, other values
    // run on. With marks 0 and 50, position 80 becomes 50, 30, 20 or 80. A loop shows the mark-out
    // itself, so 100 gives 50 and 101 gives 1. Without a positive span, loop and ping-pong hold at
    // the mark-out.
    unsigned short endbehavior;
    // Only 1 plays backwards. The position is mirrored between the marks after the end behaviour
    // has been applied: with marks 10 and 100, sample 30 lies at 40 and becomes 10 + 100 - 40 =
    // 70.
    unsigned short direction;
    // 4 is a still, whose position is 0 whatever the other settings say. 1 doubles the position as
    // the very last step, so it can pass the mark-out: 80 held at 50 becomes 100. 2 and 3 use
    // fields, and the field does not alter the position. Other values behave like 5, frame by
    // frame.
    unsigned short interpret;
    // Speed factor. NaN acts like 0 and leaves the mark-in; an infinite rate runs into the end
    // behaviour, so a hold gives the mark-out. A negative rate may fall below the mark-in, except
    // in ping-pong, which stops there.
    float playrate;
    std::int32_t expected;
};

constexpr std::int32_t maxpos = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t minpos = std::numeric_limits<std::int32_t>::min();

// The order of the steps decides the results: render position to sample, rate, source ticks,
// mark-in, end behaviour, direction, doubling. BackwardsAfterPingPong shows it: 80 turns back to
// 20 between 0 and 50, and the mirror then makes it 30. Products pass far beyond 32 bits, and
// HugeRate beyond 64, so only the final result is limited to the 32-bit range; cutting earlier
// would spoil the loop cases, which need the exact remainder.
std::vector<framecase> const framecases = {
    // name, render scale, render position, media scale, in, out, end, direction, interpret,
    // rate, expected
    {"SecondFieldOfSampleThree", 2, 7, 1, 10, 100, 0, 0, 2, 1.0f, 13},
    {"HoldInside", 1, 30, 1, 0, 50, 0, 0, 5, 1.0f, 30},
    {"HoldAtMarkout", 1, 50, 1, 0, 50, 0, 0, 5, 1.0f, 50},
    {"HoldPastMarkout", 1, 80, 1, 0, 50, 0, 0, 5, 1.0f, 50},
    {"HoldWithTheDefaultMarkout", 1, 80, 1, 0, endofsource, 0, 0, 5, 1.0f, 80},
    {"LoopPastMarkout", 1, 80, 1, 0, 50, 1, 0, 5, 1.0f, 30},
    {"LoopTwiceTheSpan", 1, 100, 1, 0, 50, 1, 0, 5, 1.0f, 50},
    {"LoopJustPastTwice", 1, 101, 1, 0, 50, 1, 0, 5, 1.0f, 1},
    {"LoopFromMarkin", 1, 25, 1, 10, 20, 1, 0, 5, 1.0f, 15},
    {"LoopWithoutSpanHolds", 1, 10, 1, 50, 50, 1, 0, 5, 1.0f, 50},
    {"LoopWithMarkoutBelowMarkin", 1, 5, 1, 60, 40, 1, 0, 5, 1.0f, 40},
    {"PingPongOnTheWayBack", 1, 80, 1, 0, 50, 2, 0, 5, 1.0f, 20},
    {"PingPongBackAtMarkin", 1, 100, 1, 0, 50, 2, 0, 5, 1.0f, 0},
    {"PingPongUpAgain", 1, 101, 1, 0, 50, 2, 0, 5, 1.0f, 1},
    {"PingPongAtMarkout", 1, 50, 1, 0, 50, 2, 0, 5, 1.0f, 50},
    {"PingPongTurned", 1, 51, 1, 0, 50, 2, 0, 5, 1.0f, 49},
    {"PingPongFromMarkin", 1, 15, 1, 10, 20, 2, 0, 5, 1.0f, 15},
    {"PingPongBelowMarkin", 1, 5, 1, 10, 20, 2, 0, 5, -1.0f, 10},
    {"PingPongWithoutSpanHolds", 1, 5, 1, 30, 30, 2, 0, 5, 1.0f, 30},
    {"OtherEndBehaviourRunsOn", 1, 80, 1, 0, 50, 3, 0, 5, 1.0f, 80},
    {"BackwardsFirstSample", 1, 0, 1, 10, 100, 0, 1, 5, 1.0f, 100},
    {"BackwardsInside", 1, 30, 1, 10, 100, 0, 1, 5, 1.0f, 70},
    {"BackwardsHeldAtTheEnd", 1, 200, 1, 10, 100, 0, 1, 5, 1.0f, 10},
    {"BackwardsAfterTheLoop", 1, 80, 1, 0, 50, 1, 1, 5, 1.0f, 20},
    {"BackwardsAfterPingPong", 1, 80, 1, 0, 50, 2, 1, 5, 1.0f, 30},
    {"DirectionTwoIsForwards", 1, 30, 1, 10, 100, 0, 2, 5, 1.0f, 40},
    {"DoubleRate", 1, 7, 1, 0, 50, 0, 0, 1, 1.0f, 14},
    {"DoubleRateAfterTheHold", 1, 80, 1, 0, 50, 0, 0, 1, 1.0f, 100},
    {"DoubleRateBackwards", 1, 30, 1, 10, 100, 0, 1, 1, 1.0f, 140},
    {"StillIsAlwaysZero", 1, 80, 1, 10, 50, 1, 1, 4, 2.0f, 0},
    {"FrameByFrameZero", 1, 7, 1, 3, 50, 0, 0, 0, 1.0f, 10},
    {"FrameByFrameFive", 1, 7, 1, 3, 50, 0, 0, 5, 1.0f, 10},
    {"FieldsLowerFirstCountSamples", 2, 7, 1, 0, 50, 0, 0, 3, 1.0f, 3},
    {"OtherInterpretIsFrameByFrame", 1, 7, 1, 0, 50, 0, 0, 9, 1.0f, 7},
    {"HalfRate", 1, 7, 1, 0, 50, 0, 0, 5, 0.5f, 3},
    {"HalfRateThenMarkin", 1, 7, 1, 10, 50, 0, 0, 5, 0.5f, 13},
    {"RateAndAHalf", 1, 3, 1, 0, 50, 0, 0, 5, 1.5f, 4},
    {"DoubleSpeed", 1, 7, 1, 0, 50, 0, 0, 5, 2.0f, 14},
    {"NegativeRate", 1, 7, 1, 0, 50, 0, 0, 5, -1.0f, -7},
    {"ZeroRate", 1, 7, 1, 4, 50, 0, 0, 5, 0.0f, 4},
    {"NotANumberRate", 1, 7, 1, 4, 50, 0, 0, 5, std::numeric_limits<float>::quiet_NaN(), 4},
    {"InfiniteRateIsHeld", 1, 7, 1, 4, 50, 0, 0, 5, std::numeric_limits<float>::infinity(), 50},
    {"MediaTicksPerSample", 1, 5, 3, 0, 50, 0, 0, 5, 1.0f, 15},
    {"RenderTicksPerSample", 4, 9, 1, 0, 50, 0, 0, 5, 1.0f, 2},
    {"MediaScaleZero", 1, 9, 0, 6, 50, 0, 0, 5, 1.0f, 6},
    {"RenderScaleZero", 0, 9, 1, 6, 50, 0, 0, 5, 1.0f, 6},
    {"PositionNotSetYet", 1, -1, 1, 6, 50, 0, 0, 5, 1.0f, 6},
    {"NegativeMarks", 1, 3, 1, -10, -2, 0, 0, 5, 1.0f, -7},
    {"HugeProductHeld", 1, maxpos, maxpos, 0, endofsource, 0, 0, 5, 1.0f, maxpos},
    {"HugeProductRunsOnToTheLimit", 1, maxpos, maxpos, 0, 50, 3, 0, 1, 1.0f, maxpos},
    // (2^31 - 1)^2 = 4611686014132420609 lies 609 past a whole number of loops of 1000.
    {"HugeProductLooped", 1, maxpos, maxpos, 0, 1000, 1, 0, 5, 1.0f, 609},
    {"HugeProductPingPonged", 1, maxpos, maxpos, 0, 1000, 2, 0, 5, 1.0f, 609},
    {"HugeNegativeProduct", 1, minpos, maxpos, 0, 50, 3, 1, 1, 1.0f, maxpos},
    {"HugeNegativeProductForwards", 1, minpos, maxpos, 0, 50, 3, 0, 1, 1.0f, minpos},
    {"HugeRate", 1, maxpos, maxpos, 0, 50, 3, 0, 5, 3e38f, maxpos},
    {"ExtremeMarksDoubledToTheLimit", 1, 0, 1, minpos, maxpos, 0, 1, 1, 1.0f, maxpos},
};

class frameposition : public ::testing::TestWithParam<framecase> {};

TEST_P(frameposition, fromtherenderclock) {
    framecase const& c = GetParam();
    media m;
    m.setmarkin(c.markin);
    m.setmarkout(c.markout);
    m.setendbehavior(c.endbehavior);
    m.setdirection(c.direction);
    m.setinterpret(c.interpret);
    m.setplayrate(c.playrate);
    // A position of -1 marks the element's clock as not set, which forces a delivery. The changed
    // flag is thus raised even in rows that expect position 0.
    m.settime(clock(30, c.mediascale, 1000, -1));
    vek::render r;
    r.settime(clock(30, c.renderscale, 1000, c.renderposition));
    m.readmedia(&r);
    EXPECT_EQ(m.gettime().position, c.expected);
    EXPECT_TRUE(m.getchanged());
    // readmedia() moves the position but must leave the source's own scale in place, since the
    // next frame is computed from it.
    EXPECT_EQ(m.gettime().scale, c.mediascale);
}

// The last argument names each test after its row; without it the rows would be numbered.
INSTANTIATE_TEST_SUITE_P(media, frameposition, ::testing::ValuesIn(framecases),
                         [](auto const& info) { return std::string(info.param.name); });

// A picture of 4 x 4 three-byte pixels with its top row first, without a buffer: enough for
// field views.
void frameview(image& im) {
    im.type = 1;
    im.roworder = 2;
    // No padding at the end of a row, so a row takes 4 x 3 = 12 bytes, the offset fieldviews
    // expects for the lower field.
    im.rowalign = 1;
    im.width = im.bufwidth = 4;
    im.height = im.bufheight = 4;
    // Derives the byte counts from the sizes above, so it has to come last.
    im.calcbytes();
}

TEST(media, fieldviews) {
    enum view { frame, upperfield, lowerfield };
    struct row {
        unsigned short interpret;
        std::int32_t renderscale;
        std::int32_t position;
        view expected;
    };
    // The remainder of position by scale picks the field: 0 is the first, anything else the
    // second. Interpret 2 starts with the upper field, 3 with the lower. So 7 at scale 2 is the
    // second field, and so is -4 at scale 3 with its remainder of -1. Scales 0 and 1 leave just
    // the first field.
    for (row const& r : std::vector<row>{{2, 2, 7, lowerfield},
                                         {2, 2, 6, upperfield},
                                         {3, 2, 7, upperfield},
                                         {3, 2, 6, lowerfield},
                                         {2, 0, 7, upperfield},
                                         {3, 1, 7, lowerfield},
                                         {2, 3, -4, lowerfield},
                                         {5, 2, 7, frame},
                                         {1, 2, 7, frame},
                                         {4, 2, 7, frame}}) {
        media m;
        m.setinterpret(r.interpret);
        image& im = *m.getimage();
        frameview(im);
        vek::render rnd;
        rnd.settime(clock(30, r.renderscale, 100, r.position));
        // Twice: the previous frame's field view is undone before each delivery.
        for (int pass = 0; pass < 2; ++pass) {
            m.readmedia(&rnd);
            std::string const what = "interpret " + std::to_string(r.interpret) + " at " +
                                     std::to_string(r.position) + " pass " + std::to_string(pass);
            EXPECT_EQ(im.isfield, r.expected != frame) << what;
            // A field view has every other row, 2 of 4. Were the earlier view not undone, the
            // second pass would halve the height again, to 1.
            EXPECT_EQ(im.height, r.expected == frame ? 4u : 2u) << what;
            // The lower field starts one row of 12 bytes into the picture.
            EXPECT_EQ(im.byteoffset, r.expected == lowerfield ? 12u : 0u) << what;
        }
    }
}

TEST(media, deliveriesonlywhenthepositionmovesorareforced) {
    media m;
    // A still's source position is 0 at every render position, so after the first delivery nothing
    // moves any more.
    m.setinterpret(4);
    vek::render r;
    r.settime(clock(30, 1, 100, -1));
    m.readmedia(&r); // not set yet: forced
    EXPECT_TRUE(m.getchanged());
    // Stands for the engine having taken the picture; with the flag still up, the next readmedia()
    // would deliver again.
    m.setchanged(false);
    for (std::int32_t p : {0, 5, 80}) {
        r.gettime().position = p;
        m.readmedia(&r);
        EXPECT_FALSE(m.getchanged()) << p; // a still stays at position 0
    }
    m.setchanged(true); // a picture the engine has not taken forces a delivery
    m.readmedia(&r);
    EXPECT_TRUE(m.getchanged());

    media moving;
    // An element at position 0 that is not a still: the render stands at 80, so its position moves
    // and a delivery follows.
    moving.settime(clock(30, 1, 100, 0));
    moving.readmedia(&r);
    EXPECT_EQ(moving.gettime().position, 80);
    EXPECT_TRUE(moving.getchanged());
}

TEST(media, beginframereadswhentherenderasksorthemediamust) {
    vek::render r;
    r.settime(clock(30, 1, 100, 10));
    media m;
    m.settime(clock(30, 1, 100, 0));
    EXPECT_TRUE(m.beginframe(&r));
    EXPECT_EQ(m.gettime().position, 10);

    r.setflags(2); // read only when needed
    m.setchanged(false);
    r.gettime().position = 20;
    // The return value reports success, not whether something was read: the render has moved to 20
    // but the element stays at 10.
    EXPECT_TRUE(m.beginframe(&r));
    EXPECT_EQ(m.gettime().position, 10);

    // A raised changed flag overrides the render's wish to read only when needed.
    m.setchanged(true);
    EXPECT_TRUE(m.beginframe(&r));
    EXPECT_EQ(m.gettime().position, 20);

    m.setchanged(false);
    m.setcroptop(5); // a cropping element reads every frame
    r.gettime().position = 30;
    EXPECT_TRUE(m.beginframe(&r));
    EXPECT_EQ(m.gettime().position, 30);
    EXPECT_TRUE(m.getchanged());

    // Flag value 1 does not hold back reading the way 2 does.
    r.setflags(1);
    media n;
    n.settime(clock(30, 1, 100, 0));
    EXPECT_TRUE(n.beginframe(&r));
    EXPECT_EQ(n.gettime().position, 30);
}

TEST(media, readmediatimewithoutaloaderkeepsthestate) {
    media m;
    m.settime(clock(30, 1, 100, 42));
    // The call is made once with the flag up and once with it down, since it must neither raise
    // nor clear it.
    m.setchanged(true);
    m.readmediatime(7);
    EXPECT_EQ(m.gettime().position, 42);
    EXPECT_TRUE(m.getchanged());
    m.setchanged(false);
    m.readmediatime(9);
    EXPECT_FALSE(m.getchanged());
}

TEST(media, thecycleworkswithoutarender) {
    for (char const* name : {"C:clips:a.avi", "Host Video 1", ""}) {
        media m;
        m.setfilename(name);
        // With crop values set, the cropping step is reached too, on an element that has no
        // picture.
        m.setcropping(10, 10, 10, 10);
        EXPECT_TRUE(m.beginsequence(nullptr)) << name;
        EXPECT_TRUE(m.beginframe(nullptr)) << name;
        m.readmedia(nullptr);
        m.readmediatime(3);
        EXPECT_TRUE(m.endframe(nullptr)) << name;
        EXPECT_TRUE(m.endsequence(nullptr)) << name;
        EXPECT_EQ(m.gettime().position, 0) << name;
    }
}

// A product folder in a temporary directory, reached as drive X, with its own configuration
// store.
class productfolder : public vektest::tempfoldertest {
  protected:
    // The base class is constructed first, so temp exists here. Both variables are set before the
    // constructor's body registers a path on drive X.
    vektest::scopedenv drive{"VEK_DRIVE_X", temp.path().string()};
    vektest::scopedenv registry{"VEK_REGISTRY", (temp.path() / "registry").string()};

    productfolder() {
        temp.writefile("prod/plugins/readme.txt", "no modules");
        // Colons separate the folders in these paths: "X:prod:" is the folder prod on drive X.
        vekutil::filesys::addpath("prodpath", "X:prod:");
    }

    // An uncompressed 24-bit TGA picture of width x height, rows from the bottom.
    void putplaceholder(std::uint16_t width, std::uint16_t height) const {
        // The fixed 18-byte header. Bytes left at zero mean no identification text, no colour map
        // and rows from the bottom.
        std::string tga(18, '\0');
        tga[2] = 2;
        // Sizes are stored low byte first.
        tga[12] = char(width & 0xFF);
        tga[13] = char(width >> 8);
        tga[14] = char(height & 0xFF);
        tga[15] = char(height >> 8);
        tga[16] = 24;
        // Widening to unsigned before multiplying keeps large sizes from overflowing a signed int.
        // A 6 x 4 picture takes 72 bytes.
        for (unsigned k = 0; k < unsigned(width) * height * 3; ++k) {
            tga.push_back(char(k & 0xFF));
        }
        temp.writefile("prod/images/icons/nomedia.tga", tga);
    }
};

// A host that records the calls the library makes and hands out pictures of 720 x 486
// three-byte pixels, a fresh view of its own buffer for every frame.
class recordinghost : public vek::host {
  public:
    struct call {
        std::string what;
        unsigned long track;
        image* target;
        // Lets whole call lists be compared at once. The target is compared as a pointer, so the
        // call must have named the very image of the element.
        bool operator==(call const&) const = default;
    };
    std::vector<call> calls;
    image picture;

    recordinghost() {
        picture.type = 1;
        picture.roworder = 2;
        picture.rowalign = 1;
        picture.width = picture.bufwidth = 720;
        picture.height = picture.bufheight = 486;
        picture.createbuffer();
    }

    bool getframe(unsigned long track, image* target) override {
        calls.push_back({"getframe", track, target});
        // The target refers to the host's pixels without owning them. Cropping or field views
        // applied to the target change its own fields and leave picture as it is for the next
        // frame.
        target->copyref(picture);
        return true;
    }
    bool endframe(unsigned long track, image* target) override {
        calls.push_back({"endframe", track, target});
        return true;
    }
};

class hosttrack : public productfolder {
  protected:
    // Declared before r, which holds a pointer to it, so it is destroyed after r.
    recordinghost h;
    vek::render r;

    hosttrack() {
        r.sethost(&h);
        r.settime(clock(30, 1, 90, 0));
    }

    void reverse(bool on, bool transition) {
        vek::effect* e = r.geteffect();
        // The render's effect stays the same over all rows of a test, so the options element is
        // added on the first call only.
        if (e->getoptions() == nullptr) {
            e->addelement(0, new vek::options(1000, 0.0f, 1.0f, 0, 0));
            // Has to run between adding the element and the use of getoptions() below.
            e->calcpointers();
        }
        e->getoptions()->setreverse(on);
        e->settransition(transition);
    }
};

TEST_F(hosttrack, asequencefetchesandhandsbacktheframes) {
    media m;
    m.setfilename("Host Video 2");
    // Marks set by the user do not apply to a host track: beginsequence() replaces them by 0 and
    // the length of the render's clock, 90.
    m.setmarkin(5);
    m.setmarkout(7);
    ASSERT_TRUE(m.beginsequence(&r));
    image* const im = m.getimage();
    using call = recordinghost::call;
    // The beginning of a sequence already fetches one frame, so sizes and texture powers are known
    // before the first beginframe(). That fetch has no matching endframe, which is why the full
    // list below has three fetches and two returns.
    EXPECT_EQ(h.calls, (std::vector<call>{{"getframe", 2, im}}));
    EXPECT_EQ(m.gethosttrack(), 2u);
    EXPECT_EQ(m.getmarkin(), 0);
    EXPECT_EQ(m.getmarkout(), 90);
    EXPECT_EQ(m.gettime().rate, 30);
    EXPECT_EQ(m.gettime().length, 90);
    EXPECT_FALSE(m.getchanged());
    EXPECT_EQ(im->buffer, h.picture.buffer);
    // The next powers of two that hold 720 x 486.
    EXPECT_EQ(im->powwidth, 1024u);
    EXPECT_EQ(im->powheight, 512u);

    for (int frame = 0; frame < 2; ++frame) {
        r.setcurrent(frame);
        EXPECT_TRUE(m.beginframe(&r));
        EXPECT_TRUE(m.endframe(&r));
    }
    EXPECT_TRUE(m.endsequence(&r));
    EXPECT_EQ(h.calls, (std::vector<call>{{"getframe", 2, im},
                                          {"getframe", 2, im},
                                          {"endframe", 2, im},
                                          {"getframe", 2, im},
                                          {"endframe", 2, im}}));
    EXPECT_EQ(m.gettime().position, 0);
    EXPECT_EQ(h.picture.width, 720u); // the host's own picture is untouched
    EXPECT_NE(h.picture.buffer, nullptr);
}

TEST_F(hosttrack, readingonlywhenneededleavesthehostalone) {
    media m;
    m.setfilename("Host Video 1");
    m.beginsequence(&r);
    // Set after the beginning, so that the first fetch has already been made. beginframe() then
    // asks for nothing, but endframe() still reports to the host: two calls in all.
    r.setflags(2);
    m.beginframe(&r);
    m.endframe(&r);
    ASSERT_EQ(h.calls.size(), 2u);
    EXPECT_EQ(h.calls[1].what, "endframe");
}

TEST_F(hosttrack, areversedtransitionexchangesthetracks) {
    struct row {
        char const* name;
        bool reverse;
        bool transition;
        unsigned long track;
    };
    // Tracks 1 and 2 change places only when the effect is both reversed and a transition. Track 3
    // has no partner and stays.
    for (row const& c : std::vector<row>{{"Host Video 2", true, true, 1},
                                         {"Host Video 1", true, true, 2},
                                         {"Host Video 3", true, true, 3},
                                         {"Host Video 2", true, false, 2},
                                         {"Host Video 2", false, true, 2}}) {
        // Must come before beginsequence(), which fixes the track for the whole sequence.
        reverse(c.reverse, c.transition);
        h.calls.clear();
        media m;
        m.setfilename(c.name);
        m.beginsequence(&r);
        EXPECT_EQ(m.gethosttrack(), c.track) << c.name;
        ASSERT_EQ(h.calls.size(), 1u);
        EXPECT_EQ(h.calls[0].track, c.track) << c.name;
        m.endframe(&r);
        // The frame is handed back on the exchanged track, the one it was fetched from.
        EXPECT_EQ(h.calls.back().track, c.track) << c.name;
        m.endsequence(&r);
    }
}

TEST_F(hosttrack, cropping) {
    struct row {
        unsigned long left, top, right, bottom;
        std::uint32_t xoffset, yoffset, width, height;
    };
    // Margins of trunc(size x percent / 100): 10 % of 720 is 72; 20 % of 486 is 97.2.
    for (row const& c : std::vector<row>{{10, 0, 0, 0, 72, 0, 648, 486},
                                         {10, 20, 30, 40, 72, 97, 432, 195},
                                         {0, 0, 1, 0, 0, 0, 713, 486},
                                         {0, 0, 0, 0, 0, 0, 720, 486}}) {
        media m;
        m.setfilename("Host Video 1");
        m.setcropping(c.left, c.top, c.right, c.bottom);
        m.beginsequence(&r);
        // Every frame crops the host's fresh picture once.
        for (int frame = 0; frame < 3; ++frame) {
            m.beginframe(&r);
            image const& im = *m.getimage();
            // A crop applied to an already cropped picture would show here: the second frame of
            // the first row would start at more than 72.
            EXPECT_EQ(im.xoffset, c.xoffset) << c.left;
            EXPECT_EQ(im.yoffset, c.yoffset) << c.left;
            EXPECT_EQ(im.width, c.width) << c.left;
            EXPECT_EQ(im.height, c.height) << c.left;
            // The powers belong to the uncropped picture; 432 pixels alone would fit into 512.
            EXPECT_EQ(im.powwidth, 1024u);
            m.endframe(&r);
        }
        m.endsequence(&r);
    }
}

TEST_F(productfolder, afilewithoutaloadershowstheplaceholder) {
    putplaceholder(6, 4);
    recordinghost h;
    vek::render r;
    r.sethost(&h);
    r.settime(clock(30, 1, 90, 0));
    media m;
    m.setfilename("X:clips:a.nothing");
    // With neither a host track nor a loader there is no source length to take over, so this
    // mark-out survives the beginning.
    m.setmarkout(40);
    ASSERT_TRUE(m.beginsequence(&r));
    image const& im = *m.getimage();
    EXPECT_EQ(im.width, 6u);
    EXPECT_EQ(im.height, 4u);
    EXPECT_EQ(im.type, 2);
    EXPECT_NE(im.buffer, nullptr);
    EXPECT_TRUE(im.ownsbuffer);
    // 6 is raised to 8, while 4 is a power of two already and stays.
    EXPECT_EQ(im.powwidth, 8u);
    EXPECT_EQ(im.powheight, 4u);
    EXPECT_EQ(m.gethosttrack(), 0u);
    EXPECT_EQ(m.getmarkout(), 40);
    EXPECT_EQ(m.gettime().position, 0);
    EXPECT_FALSE(m.getchanged());
    // The host has pictures to give, but a name without a track must not ask it for one.
    EXPECT_TRUE(h.calls.empty());
    for (std::int32_t p : {1, 2, 3}) {
        r.setcurrent(p);
        m.beginframe(&r);
        m.endframe(&r);
    }
    EXPECT_TRUE(h.calls.empty());
    EXPECT_EQ(im.width, 6u);
    EXPECT_TRUE(m.endsequence(&r));
    // The placeholder belongs to the element, so the end of the sequence frees it. The reference
    // im stays valid because the image object itself lives on in m.
    EXPECT_EQ(im.buffer, nullptr);
    EXPECT_EQ(m.gettime().position, 0);
}

TEST_F(productfolder, theplaceholderiscroppedonce) {
    putplaceholder(10, 4);
    vek::render r;
    r.settime(clock(30, 1, 90, 0));
    media m;
    m.setfilename("X:clips:a.nothing");
    // 20 % of 10 pixels is 2, leaving 8. The placeholder is loaded once and not refreshed per
    // frame, so a second crop would take trunc(8 x 0.2) = 1 more and leave 7.
    m.setcropleft(20);
    m.beginsequence(&r);
    image const& im = *m.getimage();
    EXPECT_EQ(im.xoffset, 2u);
    EXPECT_EQ(im.width, 8u);
    for (std::int32_t p : {1, 2, 3}) {
        r.setcurrent(p);
        m.beginframe(&r);
    }
    // This entry point must not crop the placeholder again either.
    m.readmediatime(5);
    EXPECT_EQ(im.xoffset, 2u);
    EXPECT_EQ(im.width, 8u);
    m.endsequence(&r);
}

TEST_F(productfolder, amissingplaceholderleavestheimageempty) {
    vek::render r;
    media m;
    image& im = *m.getimage();
    frameview(im);
    // The image starts with real sizes and pixels, so the zeros below prove that beginsequence()
    // clears an old picture when it finds nothing to show.
    ASSERT_TRUE(im.createbuffer());
    m.setfilename("X:clips:a.nothing");
    ASSERT_TRUE(m.beginsequence(&r));
    EXPECT_EQ(im.buffer, nullptr);
    EXPECT_EQ(im.width, 0u);
    EXPECT_EQ(im.height, 0u);
    EXPECT_TRUE(m.endsequence(&r));
}

TEST_F(productfolder, copiesduringasequencesharetheplaceholder) {
    putplaceholder(2, 2);
    vek::render r;
    media m;
    m.setfilename("X:clips:a.nothing");
    m.beginsequence(&r);
    media copy(m);
    EXPECT_EQ(copy.getimage()->buffer, m.getimage()->buffer);
    EXPECT_FALSE(copy.getimage()->ownsbuffer);
    // The copy still holds the pointer, but its ownsbuffer is false.
    copy.endsequence(&r); // frees nothing it does not own
    EXPECT_NE(m.getimage()->buffer, nullptr);
    EXPECT_TRUE(m.getimage()->ownsbuffer);
    m.endsequence(&r);
}

// A product folder holding the loader fixture module, a host whose catalogue found it, and
// clip files that the loaders open.
class loaderfolder : public productfolder {
  protected:
    // Declared before h, and members are constructed in that order: the module has to be in the
    // plugins folder before the host is built. The initialiser is there for its side effect.
    bool const linked = linkmodule();
    recordinghost h;
    vek::render r;

    loaderfolder() {
        putplaceholder(2, 2);
        temp.writefile("clips/a.tst", "clip");
        temp.writefile("clips/b.anm", "clip");
        r.sethost(&h);
        r.settime(clock(25, 1, 50, 0));
        // Drops lines logged during the setup, so the counts in the tests start at zero.
        vektest::calllog::clear();
    }

    bool linkmodule() const {
        auto const target = temp.path() / "prod" / "plugins" / "loader.dll";
        std::filesystem::create_directories(target.parent_path());
        vektest::linkfile(VEK_FIXTURE_LOADER, target);
        // Constant; a value is needed because the function runs as a member initialiser.
        return true;
    }

    static std::vector<std::string> loaderlines() {
        std::vector<std::string> out;
        for (std::string const& line : vektest::calllog::lines()) {
            // rfind with position 0 matches at the very start only, so this is a "begins with"
            // test. Lines from other sources in the shared log are skipped.
            if (line.rfind("pictures ", 0) == 0 || line.rfind("anims ", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    // The blue channel of the top left pixel: the frame number the loader delivered.
    static int deliveredframe(media& m) {
        image const& im = *m.getimage();
        // -1 cannot be a pixel value, so it tells a missing picture from frame 0.
        return im.buffer == nullptr ? -1 : im.pixaddress(0, 0)[0];
    }
};

using lines = std::vector<std::string>;

TEST_F(loaderfolder, aloaderreadsthefilethroughthesequence) {
    ASSERT_TRUE(linked);
    media m(4001, 0.0f, 1.0f, 0, 0);
    m.setfilename("X:clips:a.tst");
    ASSERT_TRUE(m.beginsequence(&r));
    EXPECT_EQ(loaderlines(), (lines{"pictures 0 create", "pictures 0 beginsequence X:clips:a.tst",
                                    "pictures 0 render 0"}));
    EXPECT_EQ(m.gettime(),
              clock(vektest::loader::rate, vektest::loader::scale, vektest::loader::length, 0));
    // The default mark-out gives way to the length reported by the loader.
    EXPECT_EQ(m.getmarkout(), vektest::loader::length);
    EXPECT_FALSE(m.getchanged());
    image const& im = *m.getimage();
    EXPECT_EQ(im.width, vektest::loader::width);
    EXPECT_EQ(im.type, vektest::loader::pixeltype);
    EXPECT_EQ(im.powwidth, 8u);
    EXPECT_EQ(im.powheight, 4u);
    EXPECT_EQ(deliveredframe(m), 0);

    // Frame 3 of the sequence is source position 300; once the engine has taken it, the same
    // frame again reads nothing.
    long previous = 0;
    for (long frame : {3, 3, 7}) {
        r.setcurrent(frame);
        EXPECT_TRUE(m.beginframe(&r));
        // The flag rises only when the position moves: 0 to 300, then not at all for the repeated
        // frame 3, then 300 to 700.
        EXPECT_EQ(m.getchanged(), frame != previous) << frame;
        previous = frame;
        EXPECT_TRUE(m.endframe(&r));
        EXPECT_EQ(deliveredframe(m), frame);
        // Plays the engine taking the picture. Without it the repeated frame 3 would be read again
        // and the log would hold a second "render 300".
        m.setchanged(false);
    }
    EXPECT_TRUE(m.endsequence(&r));
    EXPECT_EQ(loaderlines(),
              (lines{"pictures 0 create", "pictures 0 beginsequence X:clips:a.tst",
                     "pictures 0 render 0", "pictures 0 render 300", "pictures 0 render 700",
                     "pictures 0 endsequence", "pictures 0 destroy"}));
    EXPECT_EQ(m.gettime().position, 0);
    EXPECT_EQ(im.buffer, nullptr);
    EXPECT_TRUE(h.calls.empty());
    // The end resets the position but keeps the mark-out learnt from the loader.
    EXPECT_EQ(m.getmarkout(), vektest::loader::length);
}

TEST_F(loaderfolder, theloaderischosenbytheextension) {
    struct row {
        char const* file;
        char const* tag;
    };
    // The last row shows that the letter case of the extension does not matter.
    for (row const& c : std::vector<row>{{"X:clips:a.tst", "pictures"},
                                         {"X:clips:b.anm", "anims"},
                                         {"X:clips:B.ANM", "anims"}}) {
        vektest::calllog::clear();
        media m;
        m.setfilename(c.file);
        m.beginsequence(&r);
        m.endsequence(&r);
        lines const got = loaderlines();
        // Has to stop the test, since front() on an empty vector is undefined.
        ASSERT_FALSE(got.empty()) << c.file;
        EXPECT_EQ(got.front(), std::string(c.tag) + " 0 create") << c.file;
    }
}

TEST_F(loaderfolder, withoutaworkingloadertheplaceholderstays) {
    // An unknown extension, none at all, and a known one whose file does not exist. In the last
    // case a loader may be logged, but it must not be asked for a picture.
    for (char const* file : {"X:clips:a.xyz", "X:clips:noextension", "X:clips:missing.tst"}) {
        vektest::calllog::clear();
        media m;
        m.setfilename(file);
        ASSERT_TRUE(m.beginsequence(&r)) << file;
        image const& im = *m.getimage();
        EXPECT_EQ(im.width, 2u) << file;
        EXPECT_EQ(im.type, 2) << file;
        EXPECT_EQ(m.getmarkout(), endofsource) << file;
        r.setcurrent(4);
        m.beginframe(&r);
        EXPECT_EQ(im.width, 2u) << file;
        EXPECT_TRUE(m.endsequence(&r));
        for (std::string const& line : loaderlines()) {
            EXPECT_EQ(line.find("render"), std::string::npos) << file << ": " << line;
        }
    }
}

TEST_F(loaderfolder, astillisreadoncepersequence) {
    media m;
    m.setfilename("X:clips:a.tst");
    m.setinterpret(4);
    m.beginsequence(&r);
    for (long frame = 1; frame <= 5; ++frame) {
        r.setcurrent(frame);
        m.beginframe(&r);
        m.endframe(&r);
    }
    EXPECT_EQ(vektest::calllog::count("pictures 0 render 0"), 1u);
    // The position of a still never moves, so the raised flag is what brings the second read.
    m.setchanged(true);
    m.beginframe(&r);
    EXPECT_EQ(vektest::calllog::count("pictures 0 render 0"), 2u);
    m.endsequence(&r);
}

TEST_F(loaderfolder, acroppingelementreadseveryframe) {
    media m;
    m.setfilename("X:clips:a.tst");
    m.setcropleft(50);
    // Asks for reading only when needed, and the position stays at 200 in each pass; the crop
    // alone causes the three reads. Each read brings an uncropped picture, so the margin has to be
    // made again.
    r.setflags(2);
    m.beginsequence(&r);
    for (int pass = 0; pass < 3; ++pass) {
        r.setcurrent(2);
        m.beginframe(&r);
        image const& im = *m.getimage();
        // Four-byte pixels keep their size and get transparent margins.
        EXPECT_EQ(im.width, 8u);
        EXPECT_EQ(im.xoffset, 0u);
        // 50 % of 8 columns is 4, so columns 0 to 3 have alpha 0 and column 4 is the first opaque
        // one.
        EXPECT_EQ(im.pixaddress(3, 0)[3], 0);
        EXPECT_EQ(im.pixaddress(4, 0)[3], 255);
    }
    EXPECT_EQ(vektest::calllog::count("pictures 0 render 200"), 3u);
    m.endsequence(&r);
}

TEST_F(loaderfolder, readmediatimeasksforanotherposition) {
    media m;
    m.setfilename("X:clips:a.tst");
    m.beginsequence(&r);
    r.setcurrent(2);
    m.beginframe(&r);
    m.setchanged(false);
    m.readmediatime(900);
    // Only the picture changes: position 900 is frame 9, while the clock stays at 200 and the flag
    // stays down, so the next frame is worked out as if this call had not happened.
    EXPECT_EQ(deliveredframe(m), 9);
    EXPECT_EQ(m.gettime().position, 200);
    EXPECT_FALSE(m.getchanged());
    EXPECT_EQ(vektest::calllog::count("pictures 0 render 900"), 1u);
    m.endsequence(&r);
}

TEST_F(loaderfolder, copiesgettheirownloader) {
    media m;
    m.setfilename("X:clips:a.tst");
    m.beginsequence(&r);
    {
        media copy(m);
        media assigned;
        assigned = m;
        // One loader for m and one for each copy; copies do not share it, so ending one cannot
        // close the file under another.
        EXPECT_EQ(vektest::calllog::count("pictures 0 create"), 3u);
        copy.endsequence(&r);
        EXPECT_EQ(vektest::calllog::count("pictures 0 endsequence"), 1u);
        EXPECT_EQ(vektest::calllog::count("pictures 0 destroy"), 1u);
    }
    // copy had already given up its loader, so leaving the block destroys only the one of
    // assigned.
    EXPECT_EQ(vektest::calllog::count("pictures 0 destroy"), 2u);
    r.setcurrent(5);
    m.beginframe(&r);
    EXPECT_EQ(deliveredframe(m), 5);
    m.endsequence(&r);
    EXPECT_EQ(vektest::calllog::count("pictures 0 destroy"), 3u);
}

TEST_F(loaderfolder, asecondbeginningclosesthefirstloader) {
    media m;
    m.setfilename("X:clips:a.tst");
    m.beginsequence(&r);
    // Beginning again without an end must close and destroy the old loader before creating the new
    // one, or the old one would be lost.
    m.beginsequence(&r);
    EXPECT_EQ(
        loaderlines(),
        (lines{"pictures 0 create", "pictures 0 beginsequence X:clips:a.tst", "pictures 0 render 0",
               "pictures 0 endsequence", "pictures 0 destroy", "pictures 0 create",
               "pictures 0 beginsequence X:clips:a.tst", "pictures 0 render 0"}));
    m.endsequence(&r);
    EXPECT_EQ(vektest::calllog::count("pictures 0 destroy"), 2u);
}

TEST_F(loaderfolder, destroyingtheelementdestroysitsloader) {
    {
        media m;
        m.setfilename("X:clips:a.tst");
        m.beginsequence(&r);
    }
    EXPECT_EQ(vektest::calllog::count("pictures 0 destroy"), 1u);
    // The destructor drops the loader without ending its sequence; only endsequence() or a new
    // beginning does that.
    EXPECT_EQ(vektest::calllog::count("pictures 0 endsequence"), 0u);
}

// The effect gives every media image of a sequence the largest powers among them.
TEST_F(loaderfolder, theeffectsharesonetexturesize) {
    vek::effect* e = r.geteffect();
    auto* file = new media(4000, 0.0f, 1.0f, 0, 0);
    file->setfilename("X:clips:a.tst");
    auto* track = new media(4001, 0.0f, 1.0f, 0, 0);
    track->setfilename("Host Video 1");
    // The elements go to the effect, and the plain pointers are used further on, while the effect
    // still holds them.
    e->addelement(3, file);
    e->addelement(3, track);
    // Must follow the last addelement() and come before the sequence begins.
    e->calcpointers();
    ASSERT_TRUE(e->beginsequence(&r));
    for (media* m : {file, track}) {
        EXPECT_EQ(m->getimage()->powwidth, 1024u);
        EXPECT_EQ(m->getimage()->powheight, 512u);
    }
    // The file's picture is 8 x 4 and alone would use powers 8 and 4. Sharing the host picture's
    // 1024 x 512 gives 8 / 1024 and 4 / 512, both 0.0078125.
    EXPECT_EQ(file->getimage()->powscalex, 0.0078125f);
    EXPECT_EQ(file->getimage()->powscaley, 0.0078125f);
    EXPECT_EQ(track->getimage()->powscalex, 0.703125f);
    EXPECT_EQ(track->getimage()->powscaley, 0.94921875f);
    // An engine that uses another size reports it.
    file->adjustpowers(16.0f, 8.0f);
    EXPECT_EQ(file->getimage()->powscalex, 0.5f);
    EXPECT_EQ(file->getimage()->powscaley, 0.5f);
    e->endsequence(&r);
}

} // namespace
