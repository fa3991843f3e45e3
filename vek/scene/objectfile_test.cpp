// Tests of the object element's stored forms: the "OBF1" mesh chunk and the "OBJ1" element chunk
// byte by byte, round trips, damaged and cut chunks, and mesh files with their surfaces and media.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/testsupport/payload.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/scene/effect.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/surface.h"
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/littleendian.h"

namespace {

using vek::color;
using vek::keypos;
using vek::object;
using vek::point2d;
using vek::point3d;
using vek::surface;
using vektest::payload;

// The source keeps its tags in an unnamed namespace, so the tests build their own from the same
// four characters.
constexpr std::uint32_t obf1 = vekutil::chunkid("OBF1");
constexpr std::uint32_t obj1 = vekutil::chunkid("OBJ1");
constexpr std::uint32_t srf1 = vekutil::chunkid("SRF1");
constexpr std::uint32_t med1 = vekutil::chunkid("MED1");
constexpr unsigned long veko = vekutil::chunkid("VEKO");

// A chunk without a block gives an empty vector whatever its size field says, so no range is built
// from a null pointer.
std::vector<unsigned char> bytes(vekutil::chunk const& c) {
    return c.data == nullptr ? std::vector<unsigned char>{}
                             : std::vector<unsigned char>(c.data, c.data + c.size);
}

// Halves and quarters are exact in a float, and the three coordinates follow different rules, so a
// swapped or shifted field shows. Point 2 is (2.5, -2, 0.5).
point3d position(unsigned long i) {
    return {float(i) + 0.5f, -float(i), 0.25f * float(i)};
}
// u rises and v falls by an eighth per point, so exchanging the two would be noticed from the
// first point on.
point2d texture(unsigned long i) {
    return {0.125f * float(i), 1.0f - 0.125f * float(i)};
}
color pointcolor(unsigned long i) {
    return {0.1f * float(i), 0.2f, 0.3f, 1.0f};
}
// x carries both indices: point 4 of set 1 has x = 104. A set or point read from the wrong place
// therefore gives a different number.
point3d morphposition(unsigned long set, unsigned long i) {
    return {float(set * 100 + i), 2.0f * float(set), -float(i)};
}

// A mesh of n generated points with m morph sets and s surface entries.
object mesh(unsigned long n, unsigned long m, unsigned short s) {
    object o;
    o.createpoints(n);
    for (unsigned long i = 0; i < n; ++i) {
        o.setpoint(i, position(i));
        o.setpointtexture(i, texture(i));
        o.setpointcolor(i, pointcolor(i));
        // Gives shares between 0 and n that differ from one point to the next. For n = 3 they are
        // 3, 0 and 1.
        o.setpointshare(i, (i + 3) % (n + 1));
    }
    for (unsigned long t = 0; t < o.getpolycount(); ++t) {
        // Front indices run through 0 to s and start again. The back index starts at 0x0100, whose
        // two bytes differ, so a wrong byte order would show.
        o.setpolysurfacefront(t, static_cast<unsigned short>(t % (s + 1u)));
        o.setpolysurfaceback(t, static_cast<unsigned short>(0x0100 + t));
    }
    // Made after the points, so that the sets have room for all n of them. One test below reverses
    // the order on purpose.
    o.createmorphsets(m);
    for (unsigned long k = 0; k < m; ++k) {
        for (unsigned long i = 0; i < n; ++i) {
            o.setmorphpoint(k, i, morphposition(k, i));
        }
    }
    // The entries are left without ids or surfaces. Tests that need surfaces set them afterwards.
    o.createsurfacelist(s);
    return o;
}

// The expected "OBF1" payload of mesh(n, m, s) with the given original flag.
payload meshpayload(unsigned long n, unsigned long m, unsigned short s, bool original) {
    payload p;
    // Built from the same generators as mesh() but field by field, so the expected bytes do not
    // depend on the code under test.
    p.u32(std::uint32_t(n));
    for (unsigned long i = 0; i < n; ++i) {
        point2d const uv = texture(i);
        p.xyz(position(i)).f32(uv.x).f32(uv.y).rgba(pointcolor(i));
        p.u32(std::uint32_t((i + 3) % (n + 1)));
    }
    // Three points make a polygon and a remainder makes none: 7 points give 2 polygons.
    for (unsigned long t = 0; t < n / 3; ++t) {
        p.u16(static_cast<std::uint16_t>(t % (s + 1u)));
        p.u16(static_cast<std::uint16_t>(0x0100 + t));
    }
    p.u32(std::uint32_t(m));
    // Mirrors the writer: without points the morph count still stands in the chunk, but no set
    // data follows it.
    if (n != 0) {
        for (unsigned long k = 0; k < m; ++k) {
            for (unsigned long i = 0; i < n; ++i) {
                p.xyz(morphposition(k, i));
            }
        }
    }
    p.u16(s).u8(original ? 1 : 0);
    return p;
}

// The row with 7 points has one that belongs to no polygon, so its polygon part is 8 bytes: 4 +
// 280 + 8 + 4 + 84 + 3 = 383. The last row shows that sets without points add nothing to the 11
// fixed bytes.
TEST(objectfile, meshchunklayout) {
    struct row {
        unsigned long points;
        unsigned long morphs;
        unsigned short surfaces;
        bool original;
        unsigned long size;
    };
    // 3 points, one surface: 4 + 120 + 4 + 4 + 2 + 1. 6 points, 2 sets: 144 bytes of morphs.
    for (row const r : {row{3, 0, 1, false, 135}, row{6, 2, 3, true, 4 + 240 + 8 + 4 + 144 + 3},
                        row{0, 0, 0, false, 11}, row{7, 1, 2, true, 4 + 280 + 8 + 4 + 84 + 3},
                        row{0, 4, 2, false, 11}}) {
        object o = mesh(r.points, r.morphs, r.surfaces);
        o.setoriginal(r.original);
        vekutil::chunk c;
        o.writefilechunk(c);
        EXPECT_EQ(c.id, obf1);
        EXPECT_EQ(c.size, r.size) << r.points << " " << r.morphs;
        EXPECT_EQ(bytes(c), meshpayload(r.points, r.morphs, r.surfaces, r.original).content())
            << r.points << " " << r.morphs;
    }
}

TEST(objectfile, meshchunkholdsmorphsetsinorder) {
    object o = mesh(6, 2, 1);
    vekutil::chunk c;
    o.writefilechunk(c);
    // The sets start at byte 256, behind the point count, 6 points, 2 polygons and the morph
    // count.
    unsigned long const morphs = 4 + 240 + 8 + 4;
    for (unsigned long k = 0; k < 2; ++k) {
        for (unsigned long i = 0; i < 6; ++i) {
            // A set of 6 points takes 72 bytes. Point 2 of set 1 is therefore at 256 + 72 + 24 =
            // 352.
            unsigned char const* p = c.data + morphs + 72 * k + 12 * i;
            point3d const expected = morphposition(k, i);
            EXPECT_EQ(vekutil::le::getfloat(p), expected.x);
            EXPECT_EQ(vekutil::le::getfloat(p + 8), expected.z);
        }
    }
    // Two sets of 72 bytes. The 3 bytes taken off are the surface count and the flag.
    EXPECT_EQ(c.size - morphs - 3, 144u);
}

// Sets counted without points, or made for fewer points than the mesh has now, are written
// as zeros where they hold nothing.
TEST(objectfile, meshchunkwritesmissingmorphpointsaszero) {
    object o;
    // The sets are made while the mesh has no points, so they hold nothing for the three points
    // added next.
    o.createmorphsets(2);
    o.createpoints(3);
    vekutil::chunk c;
    o.writefilechunk(c);
    // Each of the 3 points takes 40 bytes and 12 in each set, so 64 * 3, plus one polygon and the
    // 11 fixed bytes, is 207.
    ASSERT_EQ(c.size, (12u * 2 + 40) * 3 + 4 + 11);
    // Covers bytes 132 to 203, the 72 bytes of both sets.
    for (unsigned long k = 4 + 120 + 4 + 4; k < 4 + 120 + 8 + 72; ++k) {
        EXPECT_EQ(c.data[k], 0) << k;
    }
    // The morph count stands behind the point count, 120 bytes of points and one polygon. It still
    // says 2 although the sets hold nothing.
    EXPECT_EQ(vekutil::le::get32(c.data + 128), 2u);
}

TEST(objectfile, meshchunkroundtrip) {
    for (unsigned long n : {0ul, 1ul, 3ul, 8ul, 30ul}) {
        for (unsigned long m : {0ul, 1ul, 3ul}) {
            object o = mesh(n, m, 2);
            o.setoriginal(n % 2 == 1);
            vekutil::chunk c;
            o.writefilechunk(c);
            // The target starts with other counts and, below, the opposite flag, so anything the
            // reader failed to replace would be seen.
            object back = mesh(5, 2, 7);
            back.setoriginal(n % 2 == 0);
            back.readfilechunk(c);
            EXPECT_EQ(back.getpointcount(), n);
            EXPECT_EQ(back.getpolycount(), n / 3);
            // The chunk keeps a morph count for a mesh without points, but the reader makes no
            // sets from it.
            EXPECT_EQ(back.getmorphcount(), n != 0 ? m : 0ul);
            EXPECT_EQ(back.getsurfacecount(), 2);
            EXPECT_EQ(back.getoriginal(), n % 2 == 1);
            for (unsigned long i = 0; i < n; ++i) {
                EXPECT_EQ(back.getpointshare(i), o.getpointshare(i));
            }
            for (unsigned short s = 0; s < 2; ++s) {
                // The mesh chunk stores how many surfaces there are, not which ones, so the
                // entries come back unresolved.
                EXPECT_EQ(back.getsurfaceid(s), 0);
                EXPECT_EQ(back.getsurfaceptr(s), nullptr);
            }
            // With no points but some sets, the sets are lost in reading, so equality is expected
            // in the other cases only.
            if (n != 0 || m == 0) {
                EXPECT_TRUE(back == o) << n << " " << m;
            }
            vekutil::chunk again;
            back.writefilechunk(again);
            // An empty mesh is left out because its second chunk has a morph count of 0 where the
            // first had m.
            if (n != 0) {
                EXPECT_EQ(bytes(again), bytes(c));
            }
        }
    }
}

TEST(objectfile, meshchunkwithoutoriginalbytekeepstheflag) {
    for (bool before : {false, true}) {
        payload const p = meshpayload(3, 0, 1, true);
        // Cut by one byte, which removes just the flag. The payload has it set, so the false case
        // would reveal a read past the end.
        vekutil::chunk const c = p.chunk(obf1, p.size() - 1);
        vekutil::chunk copy(c);
        object o;
        o.setoriginal(before);
        o.readfilechunk(copy);
        EXPECT_EQ(o.getoriginal(), before);
        EXPECT_EQ(o.getpointcount(), 3u);
        EXPECT_EQ(o.getsurfacecount(), 1);
    }
    vekutil::chunk c = meshpayload(3, 0, 1, false).chunk(obf1);
    // Any value other than 0 has to count as true, not just the 1 that the writer stores.
    c.data[c.size - 1] = 7;
    object o;
    o.readfilechunk(c);
    EXPECT_TRUE(o.getoriginal());
}

TEST(objectfile, othermeshchunksareignored) {
    object o = mesh(3, 1, 1);
    object const before(o);
    // The payload is a valid mesh and differs from the object's own, so the id alone can be the
    // reason that nothing changes.
    vekutil::chunk c = meshpayload(6, 0, 2, false).chunk(srf1);
    o.readfilechunk(c);
    EXPECT_TRUE(o == before);
}

// Every cut of a valid chunk reads only bytes inside it, and gives the points, sets and
// surface list that the bytes present hold.
TEST(objectfile, cutmeshchunks) {
    payload const full = meshpayload(6, 2, 3, true);
    // The parts end at bytes 244, 252 and 256 of 403. The expectations below are worked out from
    // these borders.
    unsigned long const pointsend = 4 + 240;
    unsigned long const polygonsend = pointsend + 8;
    unsigned long const countend = polygonsend + 4;
    for (unsigned long n = 0; n <= full.size(); ++n) {
        vekutil::chunk c = full.chunk(obf1, n);
        object o;
        // The object starts with content of its own, so that even a chunk cut to 0 bytes has to
        // empty it.
        o.createpoints(9);
        o.createmorphsets(1);
        o.createsurfacelist(5);
        o.readfilechunk(c);
        // Counts whole points only: a chunk cut to 100 bytes has 96 behind the count and gives 2.
        // Below 4 bytes the count itself is missing.
        unsigned long const points = n < pointsend ? (n < 4 ? 0 : (n - 4) / 40) : 6;
        EXPECT_EQ(o.getpointcount(), points) << n;
        for (unsigned long i = 0; i < points; ++i) {
            point3d p;
            o.getpoint(i, p);
            EXPECT_EQ(p, position(i)) << n;
        }
        bool const polygons = n >= polygonsend;
        // This index is the last field of the polygon part, so it is set only once all 8 bytes are
        // there. With fewer points, polygon 1 is missing or was given 0.
        EXPECT_EQ(o.getpolysurfaceback(1), polygons ? 0x0101 : 0) << n;
        // Each set takes 72 bytes. A cut at 330 leaves 74 behind the morph count, which is one
        // set, and the other 2 bytes must not become a surface count.
        unsigned long const sets = n < countend ? 0 : std::min(2ul, (n - countend) / 72);
        EXPECT_EQ(o.getmorphcount(), sets) << n;
        // The surface count can be read only when both sets are complete, from 402 bytes on.
        bool const surfaces = n >= countend + 144 + 2;
        EXPECT_EQ(o.getsurfacecount(), surfaces ? 3 : 0) << n;
        // A new object has the flag off and the flag is the last byte, so only the uncut chunk
        // turns it on.
        EXPECT_EQ(o.getoriginal(), n == full.size()) << n;
    }
}

// Counts that promise more than the chunk holds make only what the chunk holds.
TEST(objectfile, overlongcountsinthemeshchunk) {
    struct row {
        std::string what;
        payload bytes;
        unsigned long points;
        unsigned long morphs;
        unsigned short surfaces;
    };
    // A complete mesh of one point in 44 bytes. One point makes no polygon, so the morph count may
    // follow directly.
    payload onepoint;
    onepoint.u32(1).xyz({1, 2, 3}).f32(0).f32(0).rgba({}).u32(0);
    // In the first row 100 bytes hold 2 points, and 20 are left over. In the fourth row 15 bytes
    // hold one set, and the 3 behind it must not be read as a surface list of 2.
    std::vector<row> const rows = {
        {"huge point count", payload().u32(0xFFFFFFFFu).zeros(100), 2, 0, 0},
        {"point count past the data", payload().u32(5).zeros(40), 1, 0, 0},
        {"huge morph count",
         payload(onepoint).u32(0xFFFFFFFFu).xyz({7, 7, 7}).xyz({8, 8, 8}).zeros(5), 1, 2, 0},
        {"morph count past the data", payload(onepoint).u32(3).xyz({7, 7, 7}).u16(2).u8(1), 1, 1,
         0},
        {"empty payload", payload(), 0, 0, 0},
        {"only a point count", payload().u32(3), 0, 0, 0},
        {"morphs without points", payload().u32(0).u32(9).u16(4).u8(1), 0, 0, 4},
    };
    for (row const& r : rows) {
        vekutil::chunk c = r.bytes.chunk(obf1);
        // Starts with points, sets and surfaces, so that an expected 0 means the reader cleared
        // them.
        object o = mesh(6, 2, 2);
        o.readfilechunk(c);
        EXPECT_EQ(o.getpointcount(), r.points) << r.what;
        EXPECT_EQ(o.getmorphcount(), r.morphs) << r.what;
        EXPECT_EQ(o.getsurfacecount(), r.surfaces) << r.what;
    }
    // The complete sets of an overlong morph count are read.
    vekutil::chunk c = rows[2].bytes.chunk(obf1);
    object o;
    o.readfilechunk(c);
    point3d p;
    // Set 1 has to be the second group of 12 bytes, (8, 8, 8), although the stored count was far
    // larger than 2.
    o.getmorphpoint(1, 0, p);
    EXPECT_EQ(p, (point3d{8, 8, 8}));
    // A chunk that claims a size but has no block reads as empty.
    vekutil::chunk hollow;
    hollow.id = obf1;
    // The object still holds the point read above, so a count of 0 shows that the chunk was read
    // as an empty mesh and not ignored.
    hollow.size = 500;
    o.readfilechunk(hollow);
    EXPECT_EQ(o.getpointcount(), 0u);
}

// A mesh whose shares and surface indices point outside it, read from a chunk, still gives
// finite calculations.
TEST(objectfile, damagedmeshcalculationsfinish) {
    payload p;
    p.u32(7);
    for (std::uint32_t i = 0; i < 7; ++i) {
        // One share is far beyond the 7 points. The reader passes it on unchanged, so the
        // calculations have to cope with it.
        std::uint32_t const shares[7] = {4, 0xFFFFFFFFu, 1, 2, 0, 3, 6};
        p.xyz({float(i), float(i * i), 1.0f}).f32(0).f32(0).rgba({}).u32(shares[i]);
    }
    // The first polygon uses surface 0 and the second names surface 900, while the list that
    // follows has a single entry.
    p.u16(0).u16(0).u16(900).u16(0).u32(0).u16(1).u8(0);
    vekutil::chunk c = p.chunk(obf1);
    object o;
    o.readfilechunk(c);
    ASSERT_EQ(o.getpointcount(), 7u);
    // Two triangles from 7 points: the last point belongs to none and must not disturb the
    // calculations.
    ASSERT_EQ(o.getpolycount(), 2u);
    surface s;
    s.setsmooth(true);
    s.setprojtype(1);
    s.setprojsize({1, 1, 1});
    // Set after reading, because readfilechunk makes the surface list anew.
    o.setsurfaceptr(0, &s);
    o.calcnormals(true);
    o.calcsmooths();
    o.calctexture();
    o.calcboundingbox();
    point2d uv;
    o.getpointtexture(3, uv);
    // Point 3 is in the second triangle, whose surface does not exist, so its texture position
    // stays at the stored zero.
    EXPECT_EQ(uv, point2d{});
    // Along X: u from -z, v from y, both clamped.
    o.getpointtexture(1, uv);
    EXPECT_EQ(uv, (point2d{0.0f, 1.0f}));
    // Every triangle lies in the plane z = 1 with the normal (0, 0, -2); only points 1 and 2
    // share a triangle on the smooth surface.
    point3d n;
    // Point 4 is in the second triangle, of points 3, 4 and 5. Its edges from point 3 are (1, 7)
    // and (2, 16) in x and y, and 1 * 16 - 7 * 2 = 2 gives the length.
    o.getpointnormal(4, n);
    EXPECT_EQ(n, (point3d{0.0f, 0.0f, -2.0f}));
    for (unsigned long i = 0; i < 7; ++i) {
        EXPECT_EQ(o.getpointsmooth(i), i == 1 || i == 2) << i;
    }
}

// A named object with every stored setting away from its default.
object settings() {
    // The five arguments reappear in the same order in the head of settingspayload.
    object o(8001, 0.25f, 0.75f, 0x0A0B, 0x0C0D);
    o.settextname("cube");
    // Reading the element also tries to load this file. It does not exist, so the tests using this
    // object see no mesh.
    o.setfilename("X:none.vko");
    o.setmastername("master");
    o.setkeypos({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    o.setmorph(0.5f);
    o.setshadowself(true);
    o.setshadowreceive(true);
    o.setdissolve(0.125f);
    o.settransition(true);
    o.setpivot({-1, -2, -3});
    o.createsurfacelist(3);
    o.setsurfaceid(0, 5000);
    o.setsurfaceid(1, 5002);
    // The two bytes of this id differ, so storing them in the wrong order would show.
    o.setsurfaceid(2, 0x1234);
    return o;
}

// Ends with the last surface id and leaves out the 21 bytes of tail, which the layout test adds
// and the reader does not need.
payload settingspayload() {
    payload p;
    p.head(8001, 0.25f, 0.75f, 0x0A0B, 0x0C0D, "cube");
    // A text is stored as its length in 32 bits and then its characters, with no terminator behind
    // them.
    p.u32(10);
    for (char ch : std::string("X:none.vko")) {
        p.u8(static_cast<unsigned char>(ch));
    }
    p.u32(6);
    for (char ch : std::string("master")) {
        p.u8(static_cast<unsigned char>(ch));
    }
    p.placement({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}).f32(0.5f);
    // The flags go in the order self, cast, receive, morphsurfaces. As 1, 0, 1, 0 they differ from
    // their neighbours, so an exchange of two adjacent ones is noticed.
    p.u8(1).u8(0).u8(1).u8(0).f32(0.125f).u8(1).xyz({-1, -2, -3});
    p.u16(3).u16(5000).u16(5002).u16(0x1234);
    return p;
}

TEST(objectfile, elementchunklayout) {
    object o = settings();
    vekutil::chunk c;
    o.write(c);
    EXPECT_EQ(c.id, obj1);
    // The texts' sizes (length + 5), two bytes an id and 95.
    EXPECT_EQ(c.size, 9u + 15u + 11u + 6u + 95u);
    payload expected = settingspayload();
    // The writer always ends with 21 zero bytes, so the whole chunk has 115 + 21 = 136.
    expected.zeros(21);
    EXPECT_EQ(bytes(c), expected.content());

    object bare;
    bare.write(c);
    // Three empty texts count 5 each. The 110 bytes are 14 of head, 12 of text counts, 63 of
    // settings and 21 of tail.
    EXPECT_EQ(c.size, 15u + 95u);
    payload empty;
    empty.head(0, 0.0f, 1.0f, 0, 0, "").u32(0).u32(0);
    // A new object is not all zeros: its scale is 1 in each direction, and the head carries a 1 as
    // its third value.
    empty.placement({{}, {}, {1, 1, 1}}).f32(0).u8(0).u8(0).u8(0).u8(0).f32(0).u8(0);
    empty.xyz({}).u16(0).zeros(21);
    EXPECT_EQ(bytes(c), empty.content());
}

TEST(objectfile, elementchunkroundtrip) {
    object const o = settings();
    // write() needs an object that is not const, so a copy is written and the original remains for
    // the comparison.
    object source(o);
    vekutil::chunk c;
    source.write(c);
    object back;
    back.read(c);
    EXPECT_TRUE(back == o);
    EXPECT_STREQ(back.gettextname().cstring(), "cube");
    EXPECT_EQ(back.getsurfacecount(), 3);
    EXPECT_EQ(back.getsurfaceid(2), 0x1234);
    for (unsigned short i = 0; i < 3; ++i) {
        // The chunk carries ids without the surfaces themselves, so reading it alone cannot set
        // the pointers.
        EXPECT_EQ(back.getsurfaceptr(i), nullptr);
    }
    // The mesh file does not exist: no points.
    EXPECT_EQ(back.getpointcount(), 0u);

    // The tail is not needed, and a surface count of 0 empties the list.
    payload p;
    p.head(1, 0, 1, 0, 0, "").u32(0).u32(0).placement({}).f32(0).zeros(4).f32(0).u8(0);
    p.xyz({}).u16(0);
    vekutil::chunk shortchunk = p.chunk(obj1);
    // Starts with three surfaces and the transition flag on, so the expected 0 and false must come
    // from the chunk.
    object reader = settings();
    reader.read(shortchunk);
    EXPECT_EQ(reader.getsurfacecount(), 0);
    EXPECT_EQ(reader.getname(), 1);
    EXPECT_FALSE(reader.gettransition());
}

TEST(objectfile, elementchunkofanotheridisignored) {
    object o = settings();
    object const before(o);
    // The payload would be accepted under "OBJ1", which leaves the id as the reason for ignoring
    // it.
    vekutil::chunk c = settingspayload().chunk(srf1);
    o.read(c);
    EXPECT_TRUE(o == before);
}

// Every cut of the chunk reads only inside it: fields wholly present are taken, the surface
// list holds only the ids present.
TEST(objectfile, cutelementchunks) {
    payload const full = settingspayload();
    // The three ids take the last 6 bytes, so they start at byte 109 of 115.
    unsigned long const idsstart = full.size() - 6;
    for (unsigned long n = 0; n <= full.size(); ++n) {
        vekutil::chunk c = full.chunk(obj1, n);
        object o;
        o.read(c);
        // Half an id does not count: a cut at 112 leaves 3 bytes behind the count and gives one
        // entry.
        unsigned short const ids =
            n < idsstart ? 0 : static_cast<unsigned short>((n - idsstart) / 2);
        EXPECT_EQ(o.getsurfacecount(), ids) << n;
        if (ids > 0) {
            EXPECT_EQ(o.getsurfaceid(ids - 1),
                      (std::vector<unsigned short>{5000, 5002, 0x1234}[ids - 1]));
        }
        // The name is complete at byte 36: 14 of head, 8 for "cube" with its count, then a count
        // and 10 characters. A cut inside it gives an empty name, not a shortened one.
        bool const named = n >= 14 + 4 + 4 + 4 + 10;
        EXPECT_STREQ(o.getfilename().cstring(), named ? "X:none.vko" : "") << n;
        // The placement ends at byte 82. Cut before that, it is not taken in part, so the scale
        // stays at the 1 of a new object.
        bool const placed = n >= 22 + 14 + 10 + 36;
        EXPECT_EQ(o.getkeypos()->scale.z, placed ? 9.0f : 1.0f) << n;
        // The pivot (12) and the surface count (2) stand between this flag and the ids, so the
        // flag is complete at byte 95.
        EXPECT_EQ(o.gettransition(), n >= idsstart - 2 - 12) << n;
    }
    // Texts and counts that promise more than the chunk holds.
    payload overlong;
    // The file name claims far more characters than the 80 bytes behind its count. The reader
    // gives up the rest of the chunk instead of taking fields from the wrong place.
    overlong.head(2, 0, 1, 0, 0, "").u32(0xFFFFFFF0u).zeros(80);
    vekutil::chunk c = overlong.chunk(obj1);
    object o = settings();
    o.read(c);
    EXPECT_EQ(o.getfilename().length(), 0u);
    EXPECT_EQ(o.getsurfacecount(), 0);
    payload manyids;
    manyids.head(2, 0, 1, 0, 0, "").u32(0).u32(0).placement({}).f32(0).zeros(4).f32(0).u8(0);
    // Claims 60000 ids and holds two, so the list must have two entries.
    manyids.xyz({}).u16(60000).u16(77).u16(78);
    c = manyids.chunk(obj1);
    o.read(c);
    EXPECT_EQ(o.getsurfacecount(), 2);
    EXPECT_EQ(o.getsurfaceid(1), 78);
}

// Mesh files in a temporary folder reached as drive X.
class meshfile : public vektest::tempfoldertest {
  protected:
    // The base class is constructed first, so the folder exists when its path is taken here.
    vektest::scopedenv drive{"VEK_DRIVE_X", temp.path().string()};

    // A disk stream of the given chunks.
    static void writechunks(char const* name, unsigned long magic,
                            std::vector<vekutil::chunk> const& chunks) {
        // The stream id is a parameter so that tests can also make files that the mesh reader has
        // to refuse.
        vekutil::file f;
        f.create(name, magic, 1);
        // A failed ASSERT leaves this helper but not the test that called it. The test then goes
        // on and fails at its own checks.
        ASSERT_EQ(f.geterror(), 0);
        for (vekutil::chunk const& c : chunks) {
            ASSERT_EQ(f.writechunk(c), 0);
        }
        f.close();
    }

    static std::vector<vekutil::chunk> readchunks(char const* name) {
        std::vector<vekutil::chunk> out;
        vekutil::file f;
        f.create(name, veko, 0);
        vekutil::chunk c;
        // Stops at the first chunk that cannot be read. A file that does not open gives an empty
        // list, which a test sees as a wrong count.
        while (f.geterror() == 0 && f.readchunk(c) == 0) {
            out.push_back(c);
        }
        f.close();
        return out;
    }

    // Gives the chunk an element writes by itself, to compare with what a mesh file holds or to
    // build such a file by hand.
    static vekutil::chunk chunkof(vek::element& e) {
        vekutil::chunk c;
        e.write(c);
        return c;
    }
};

TEST_F(meshfile, writesthemeshthenthesurfacesandtheirmedia) {
    object o = mesh(6, 1, 3);
    surface first(4000, 0, 1, 0, 0);
    surface second(4001, 0, 1, 0, 0);
    surface third(4002, 0, 1, 0, 0);
    vek::media picture(3000, 0, 1, 0, 0);
    picture.setfilename("X:pictures:a.tga");
    // The surface needs both: writefile goes by the pointer to write the media, and readfileplus
    // goes by the name to expect it.
    second.setmedianame(3000);
    second.setmediaptr(&picture);
    o.setsurfaceptr(0, &first);
    o.setsurfaceptr(1, &second);
    o.setsurfaceptr(2, &third);
    o.writefile("X:meshes:cube.vko");
    std::vector<vekutil::chunk> const chunks = readchunks("X:meshes:cube.vko");
    // The mesh, the first surface, the second with its picture directly behind it, and the third.
    ASSERT_EQ(chunks.size(), 5u);
    vekutil::chunk mc;
    o.writefilechunk(mc);
    EXPECT_EQ(bytes(chunks[0]), bytes(mc));
    EXPECT_EQ(chunks[1].id, srf1);
    EXPECT_EQ(bytes(chunks[1]), bytes(chunkof(first)));
    EXPECT_EQ(bytes(chunks[2]), bytes(chunkof(second)));
    EXPECT_EQ(chunks[3].id, med1);
    EXPECT_EQ(bytes(chunks[3]), bytes(chunkof(picture)));
    EXPECT_EQ(bytes(chunks[4]), bytes(chunkof(third)));
}

TEST_F(meshfile, anunresolvedsurfaceendsthelistinthefile) {
    object o = mesh(3, 0, 3);
    surface first;
    surface third;
    o.setsurfaceptr(0, &first);
    o.setsurfaceptr(2, &third);
    o.writefile("X:gap.vko");
    // The mesh and the first surface. The third is resolved but stands behind the gap, so it is
    // left out.
    EXPECT_EQ(readchunks("X:gap.vko").size(), 2u);
}

TEST_F(meshfile, nothingiswrittenwhenthefilecannotbecreated) {
    // An ordinary file takes the name of the folder that the path needs, so the mesh file cannot
    // be created.
    temp.writefile("blocked", "not a folder");
    object o = mesh(3, 0, 0);
    o.writefile("X:blocked:cube.vko");
    EXPECT_TRUE(std::filesystem::is_regular_file(temp.path() / "blocked"));
    EXPECT_EQ(temp.readfile("blocked"), "not a folder");
}

TEST_F(meshfile, readfileloadsonlythemesh) {
    object o = mesh(9, 2, 2);
    o.setoriginal(true);
    surface s;
    o.setsurfaceptr(0, &s);
    o.setsurfaceptr(1, &s);
    o.writefile("X:cube.vko");
    // Differs from the file in points, sets and surfaces, so what the reading replaces can be told
    // from what it keeps.
    object back = mesh(3, 0, 5);
    back.setfilename("kept");
    back.readfile("X:cube.vko");
    EXPECT_EQ(back.getpointcount(), 9u);
    EXPECT_EQ(back.getmorphcount(), 2u);
    EXPECT_TRUE(back.getoriginal());
    // The list gets its length from the mesh chunk, but the surface chunks behind it are not read,
    // so the entries stay unresolved.
    EXPECT_EQ(back.getsurfacecount(), 2);
    EXPECT_EQ(back.getsurfaceptr(0), nullptr);
    EXPECT_STREQ(back.getfilename().cstring(), "kept");
    // The names differ on purpose up to here. With both cleared, the comparison covers what the
    // file should have restored.
    back.setfilename("");
    o.setfilename("");
    EXPECT_TRUE(back == o);
}

TEST_F(meshfile, readfileofamissingorforeignfilechangesnothing) {
    object mc = mesh(6, 0, 1);
    vekutil::chunk c;
    mc.writefilechunk(c);
    // The chunk inside is a good mesh. The stream id is what makes the file foreign.
    writechunks("X:effect.vek", vekutil::chunkid("VEKE"), {c});
    // Too short to hold even the four characters of the stream id.
    temp.writefile("short.vko", "VE");
    for (char const* name : {"X:missing.vko", "X:effect.vek", "X:short.vko", ""}) {
        object o = mesh(3, 1, 1);
        object const before(o);
        o.readfile(name);
        EXPECT_TRUE(o == before) << name;
        // The effect is null, but these files are refused before it matters.
        o.readfileplus(name, nullptr);
        EXPECT_TRUE(o == before) << name;
    }
    // A stream whose first chunk is not a mesh leaves the mesh alone too.
    surface s;
    // A good mesh follows as the second chunk, but the reader does not search for it.
    writechunks("X:surfacefirst.vko", veko, {chunkof(s), c});
    object o = mesh(3, 1, 1);
    object const before(o);
    o.readfile("X:surfacefirst.vko");
    EXPECT_TRUE(o == before);
}

TEST_F(meshfile, elementchunkreadsthemeshfileitnames) {
    object o = mesh(6, 1, 0);
    o.writefile("X:meshes:ball.vko");
    // The element brings its own three ids, while the mesh file was written with an empty surface
    // list.
    object element = settings();
    element.setfilename("X:meshes:ball.vko");
    vekutil::chunk c;
    element.write(c);
    object back;
    back.read(c);
    EXPECT_EQ(back.getpointcount(), 6u);
    EXPECT_EQ(back.getmorphcount(), 1u);
    // The element's own surface ids replace the mesh file's list.
    EXPECT_EQ(back.getsurfacecount(), 3);
    EXPECT_EQ(back.getsurfaceid(1), 5002);
    point3d p;
    back.getpoint(5, p);
    EXPECT_EQ(p, position(5));
}

// The mesh file of readfileplus: a mesh with two surfaces, the second with a picture.
class meshplus : public meshfile {
  protected:
    // In the effect's calls, type 4 is the surface list and type 3 the media list.
    vek::effect e;
    surface existing{5000, 0, 1, 0, 0};
    surface first{7, 0, 1, 0, 0};
    surface second{8, 0, 1, 0, 0};
    vek::media picture{3456, 0, 1, 0, 0};
    vekutil::chunk meshchunk;

    void SetUp() override {
        // The effect gets a copy of its own. With the name 5000 taken, the next new surface has to
        // become 5001.
        e.addelement(4, new surface(existing));
        // Different colors tell the two surfaces apart after their names have been replaced.
        first.setcolor({1, 0, 0, 1});
        second.setcolor({0, 1, 0, 1});
        // A media name other than 0 makes the reader expect a media chunk right behind this
        // surface. The first surface has none.
        second.setmedianame(3456);
        picture.setfilename("X:pictures:a.tga");
        object o = mesh(6, 0, 2);
        o.writefilechunk(meshchunk);
    }
};

TEST_F(meshplus, makessurfacesandmediaundernewnames) {
    writechunks("X:two.vko", veko, {meshchunk, chunkof(first), chunkof(second), chunkof(picture)});
    object o;
    o.readfileplus("X:two.vko", &e);
    ASSERT_EQ(o.getpointcount(), 6u);
    ASSERT_EQ(o.getsurfacecount(), 2);
    // The names 7 and 8 from the file are gone: the effect gives out the next free ones after
    // 5000.
    EXPECT_EQ(o.getsurfaceid(0), 5001);
    EXPECT_EQ(o.getsurfaceid(1), 5002);
    ASSERT_EQ(e.getlistcount(4), 3u);
    // Item 0 is the surface that was there before, so the new ones follow it in file order.
    EXPECT_EQ(o.getsurfaceptr(0), e.getlistitem(4, 1));
    EXPECT_EQ(o.getsurfaceptr(1), e.getlistitem(4, 2));
    color c;
    o.getsurfaceptr(0)->getcolor(c);
    EXPECT_EQ(c, (color{1, 0, 0, 1}));
    // Without a media name, the reader goes straight on to the next surface chunk.
    EXPECT_EQ(o.getsurfaceptr(0)->getmedianame(), 0);
    EXPECT_EQ(o.getsurfaceptr(0)->getmediaptr(), nullptr);

    ASSERT_EQ(e.getlistcount(3), 1u);
    auto* m = dynamic_cast<vek::media*>(e.getlistitem(3, 0));
    ASSERT_NE(m, nullptr);
    // The stored 3456 is not kept. The effect had no media yet, and its first new name is 4000.
    EXPECT_EQ(m->getname(), 4000);
    EXPECT_STREQ(m->getfilename().cstring(), "X:pictures:a.tga");
    // The surface must have moved from 3456 to the new name along with its picture.
    EXPECT_EQ(o.getsurfaceptr(1)->getmedianame(), 4000);
    EXPECT_EQ(o.getsurfaceptr(1)->getmediaptr(), m);
}

TEST_F(meshplus, stopsquietlyattheunexpected) {
    struct row {
        std::string what;
        std::vector<vekutil::chunk> chunks;
        unsigned long surfaces;
        unsigned long media;
    };
    object foreign;
    // The surface that lacks its media is still kept, so those rows expect one. In the second row
    // the picture stands where a surface is due, and the surface behind it is not looked for. In
    // the last row the list has two entries, so the third surface stays unread.
    std::vector<row> const rows = {
        {"no surfaces", {meshchunk}, 0, 0},
        {"another chunk first", {meshchunk, chunkof(picture), chunkof(first)}, 0, 0},
        {"media missing", {meshchunk, chunkof(second)}, 1, 0},
        {"a surface where the media should be", {meshchunk, chunkof(second), chunkof(first)}, 1, 0},
        {"an object chunk second", {meshchunk, chunkof(first), chunkof(foreign)}, 1, 0},
        {"more surfaces than the list",
         {meshchunk, chunkof(first), chunkof(first), chunkof(first)},
         2,
         0},
    };
    for (row const& r : rows) {
        // A new effect for each row makes the surface names start at 5000 again.
        vek::effect fresh;
        writechunks("X:cut.vko", veko, r.chunks);
        object o;
        o.readfileplus("X:cut.vko", &fresh);
        EXPECT_EQ(o.getpointcount(), 6u) << r.what;
        EXPECT_EQ(fresh.getlistcount(4), r.surfaces) << r.what;
        EXPECT_EQ(fresh.getlistcount(3), r.media) << r.what;
        for (unsigned short i = 0; i < 2; ++i) {
            bool const made = i < r.surfaces;
            // Entries the file did not fill stay null with id 0, while those made before the stop
            // keep their surface.
            EXPECT_EQ(o.getsurfaceptr(i), made ? fresh.getlistitem(4, i) : nullptr) << r.what;
            EXPECT_EQ(o.getsurfaceid(i), made ? 5000 + i : 0) << r.what;
        }
    }
}

// A surface with a media name but no media element is written without it; reading the file
// back stops where the media was expected.
TEST_F(meshplus, asurfacewithoutitsmediaelement) {
    object o = mesh(6, 0, 2);
    // The copy carries the media name 3456, but no media element was ever linked to it.
    surface named(second);
    surface plain(first);
    o.setsurfaceptr(0, &named);
    o.setsurfaceptr(1, &plain);
    o.writefile("X:unlinked.vko");
    EXPECT_EQ(readchunks("X:unlinked.vko").size(), 3u);
    vek::effect fresh;
    object back;
    back.readfileplus("X:unlinked.vko", &fresh);
    // The first surface is read, then the second one's chunk turns up where the media should be.
    // That ends the reading, so the second list entry stays empty.
    EXPECT_EQ(fresh.getlistcount(4), 1u);
    EXPECT_EQ(fresh.getlistcount(3), 0u);
    EXPECT_EQ(back.getsurfaceptr(1), nullptr);
}

TEST_F(meshplus, roundtripthroughafile) {
    object o = mesh(9, 2, 2);
    surface a(first);
    surface b(second);
    vek::media m(picture);
    // The name is already there from the copied surface. The pointer is what makes writefile put
    // the picture into the file.
    b.setmediaptr(&m);
    o.setsurfaceptr(0, &a);
    o.setsurfaceptr(1, &b);
    o.writefile("X:round.vko");
    object back;
    back.readfileplus("X:round.vko", &e);
    object expected(o);
    // The new surface ids are the difference expected between the written object and the one read
    // back.
    expected.setsurfaceid(0, 5001);
    expected.setsurfaceid(1, 5002);
    EXPECT_TRUE(back == expected);
    // Item 2, because the effect's own surface is item 0 and the copy of the first surface is item
    // 1.
    auto* made = static_cast<surface*>(e.getlistitem(4, 2));
    surface compared(b);
    // A surface read from the file may differ from its source in just these two names, its own and
    // its media's.
    compared.setname(5002);
    compared.setmedianame(4000);
    EXPECT_TRUE(*made == compared);
    auto* madepicture = static_cast<vek::media*>(e.getlistitem(3, 0));
    vek::media comparedpicture(m);
    comparedpicture.setname(4000);
    EXPECT_TRUE(*madepicture == comparedpicture);
}

} // namespace
