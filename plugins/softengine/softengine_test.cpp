// Tests of the software engine module: whole frames rendered through the library's render
// cycle with a test host, effects built through the library's interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/render/host.h"
#include "vek/render/plugin.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/light.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

namespace {

constexpr char const enginename[] = "Soft Engine";

struct rgb {
    int r, g, b;
};

// A picture of four-byte BGRA pixels, top row first, with a pattern that differs from pixel to
// pixel so any shift or blur shows.
vekutil::image pattern(std::uint32_t w, std::uint32_t h, int seed) {
    vekutil::image im;
    im.type = 18;
    im.roworder = 2;
    im.rowalign = 4;
    im.width = im.bufwidth = w;
    im.height = im.bufheight = h;
    im.createbuffer();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            unsigned char* p = im.pixaddress(x, y);
            p[0] = static_cast<unsigned char>((x * 7 + y * 3 + unsigned(seed) * 50) & 0xFF);
            p[1] = static_cast<unsigned char>((x * 13 ^ y * 5) + unsigned(seed) * 90);
            p[2] = static_cast<unsigned char>((x + y * 11) * unsigned(seed + 1));
            p[3] = 255;
        }
    }
    return im;
}

rgb pixelof(vekutil::image const& im, std::uint32_t x, std::uint32_t y) {
    short r = -1, g = -1, b = -1, a = -1;
    im.indexes(r, g, b, a);
    unsigned char const* p = im.pixaddress(x, y);
    if (r < 0) {
        return {p[a], p[a], p[a]};
    }
    return {p[r], p[g], p[b]};
}

// The largest difference of any channel between two pictures of one size.
int largestdifference(vekutil::image const& a, vekutil::image const& b) {
    int worst = 0;
    for (std::uint32_t y = 0; y < a.height; ++y) {
        for (std::uint32_t x = 0; x < a.width; ++x) {
            rgb const p = pixelof(a, x, y);
            rgb const q = pixelof(b, x, y);
            worst =
                std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    }
    return worst;
}

// Tracks 1 and 2 are two pattern pictures handed out by reference, as a host hands out its
// frames.
class picturehost : public vek::host {
  public:
    vekutil::image tracks[2];

    bool getframe(unsigned long track, vekutil::image* image) override {
        if (track < 1 || track > 2) {
            return false;
        }
        image->copyref(tracks[track - 1]);
        return true;
    }
    bool endframe(unsigned long, vekutil::image*) override { return true; }
};

// Builds effects through the library: quads, cubes, media, surfaces and envelopes.
class builder {
  public:
    explicit builder(vek::effect& e) : e(e) {
        e.setname("Test");
        e.settransition(true);
        opts = static_cast<vek::options*>(e.newelement(0, 0.0f, 1.0f, 0, 0, ""));
        opts->setlighting(false);
        e.addelement(0, opts);
    }

    unsigned short hostmedia(int track) {
        auto* m = static_cast<vek::media*>(e.newelement(3, 0.0f, 1.0f, 0, 0, ""));
        m->setfilename(("Host Video " + std::to_string(track)).c_str());
        e.addelement(3, m);
        return m->getname();
    }

    vek::surface* surface(vek::color c, unsigned short media = 0) {
        auto* s = static_cast<vek::surface*>(e.newelement(4, 0.0f, 1.0f, 0, 0, ""));
        s->setcolor(c);
        s->setmedianame(media);
        e.addelement(4, s);
        return s;
    }

    // Triangles given as corners (clockwise from the front) with texture coordinates, one
    // surface for all of them.
    vek::object* mesh(std::vector<vek::point3d> const& corners, std::vector<vek::point2d> const& uv,
                      vek::surface* s) {
        auto* o = static_cast<vek::object*>(e.newelement(7, 0.0f, 1.0f, 0, 0, ""));
        o->createpoints(corners.size());
        for (std::size_t i = 0; i < corners.size(); ++i) {
            o->setpoint(i, corners[i]);
            o->setpointtexture(i, uv[i]);
        }
        o->createsurfacelist(1);
        o->setsurfaceid(0, s->getname());
        e.addelement(7, o);
        return o;
    }

    // The 4 x 3 quad in the plane z, filling the frame at z = 0.
    vek::object* quad(vek::surface* s, float z = 0.0f) {
        vek::point3d const bl{-2, -1.5f, z}, tl{-2, 1.5f, z}, tr{2, 1.5f, z}, br{2, -1.5f, z};
        vek::point2d const tbl{0, 0}, ttl{0, 1}, ttr{1, 1}, tbr{1, 0};
        return mesh({bl, tl, tr, bl, tr, br}, {tbl, ttl, ttr, tbl, ttr, tbr}, s);
    }

    // The object placed at position, turned by rotation (degrees about x, y and z) and scaled.
    static vek::object* placed(vek::object* o, vek::point3d position, vek::point3d rotation,
                               vek::point3d scale) {
        o->setkeypos(vek::keypos{position, rotation, scale});
        return o;
    }

    // A linear envelope on a channel of target from the values at 0 to those at 1.
    void animate(vek::element* target, unsigned short channel, std::vector<float> const& from,
                 std::vector<float> const& to) {
        auto* env =
            static_cast<vek::envelope*>(e.newelement(1, 0.0f, 1.0f, target->getname(), 0, ""));
        env->setattribute(channel);
        env->createkeys(2);
        for (int k = 0; k < 2; ++k) {
            std::vector<float> const& values = k == 0 ? from : to;
            vek::envkey key(static_cast<unsigned short>(values.size()));
            key.settime(float(k));
            key.settype(1);
            key.setvalues(values.data());
            env->setkey(std::size_t(k), key);
        }
        e.addelement(1, env);
    }

    vek::options* opts = nullptr;

  private:
    vek::effect& e;
};

class softengine : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};
    vektest::scopedenv registry{"VEK_REGISTRY", temp.path().string()};

    void SetUp() override {
        product.addmodule(VEK_SOFTENGINE_MODULE, "softengine.dll");
        vekutil::registry key;
        key.create(2, "Software\\vektest");
        key.setstring("Rend_Engine", enginename);
    }

    // A host with clip pictures of the frame size and the render set to draw into dest.
    struct session {
        picturehost host;
        vekutil::image dest;
        vek::render& r;

        session(std::uint32_t w, std::uint32_t h, std::uint8_t type = 18, std::uint8_t roworder = 2)
            : r(*host.getrender()) {
            host.getregistry()->open(2, "Software\\vektest");
            host.tracks[0] = pattern(w, h, 1);
            host.tracks[1] = pattern(w, h, 2);
            dest.type = type;
            dest.roworder = roworder;
            dest.rowalign = 4;
            dest.width = dest.bufwidth = w;
            dest.height = dest.bufheight = h;
            dest.createbuffer();
            r.setwidth(w);
            r.setheight(h);
            r.setdest(&dest);
            vek::time t;
            t.rate = 25;
            t.scale = 1;
            t.length = 100;
            r.settime(t);
        }
        void frame(long position) {
            r.setcurrent(position);
            r.beginframe();
            r.renderframe();
            r.endframe();
        }
    };
};

// Clip A's quad over clip B's quad; A dissolves away over the effect.
void dissolve(vek::effect& e) {
    builder b(e);
    vek::surface* sa = b.surface({1, 1, 1, 1}, b.hostmedia(1));
    vek::surface* sb = b.surface({1, 1, 1, 1}, b.hostmedia(2));
    b.quad(sb);
    vek::object* a = b.quad(sa);
    b.animate(a, 1, {0.0f}, {1.0f});
    e.calcpointers();
}

TEST_F(softengine, moduleoffersthenamedengine) {
    session s(64, 48);
    dissolve(*s.r.geteffect());
    s.r.beginsequence();
    ASSERT_NE(s.r.getengine(), nullptr);
    EXPECT_EQ(s.r.getengine()->getplugname(), enginename);
    s.r.endsequence();
}

struct framesize {
    std::uint32_t width, height;
};

class fullframe : public softengine, public ::testing::WithParamInterface<framesize> {};

TEST_P(fullframe, dissolvestartsonclipaandendsonclipb) {
    session s(GetParam().width, GetParam().height);
    dissolve(*s.r.geteffect());
    s.r.beginsequence();
    s.frame(0);
    EXPECT_LE(largestdifference(s.dest, s.host.tracks[0]), 1);
    s.frame(50);
    // Halfway, each pixel lies between the two clips.
    rgb const mid = pixelof(s.dest, s.dest.width / 2, s.dest.height / 2);
    rgb const pa = pixelof(s.host.tracks[0], s.dest.width / 2, s.dest.height / 2);
    rgb const pb = pixelof(s.host.tracks[1], s.dest.width / 2, s.dest.height / 2);
    EXPECT_NEAR(mid.r, (pa.r + pb.r) / 2.0, 1.5);
    EXPECT_NEAR(mid.g, (pa.g + pb.g) / 2.0, 1.5);
    s.frame(100);
    EXPECT_LE(largestdifference(s.dest, s.host.tracks[1]), 1);
    s.r.endsequence();
}

// Antialiasing decides coverage with several samples a pixel but colours each pixel once, at its
// centre: the inside of a full-frame picture is the picture itself.
TEST_P(fullframe, antialiasedendsarestilltheclips) {
    for (unsigned short antialias : {1, 2, 3}) {
        session s(GetParam().width, GetParam().height);
        vek::effect& e = *s.r.geteffect();
        dissolve(e);
        e.getoptions()->setantialias(antialias);
        s.r.beginsequence();
        s.frame(0);
        EXPECT_EQ(largestdifference(s.dest, s.host.tracks[0]), 0) << "antialias " << antialias;
        s.frame(100);
        EXPECT_EQ(largestdifference(s.dest, s.host.tracks[1]), 0) << "antialias " << antialias;
        s.r.endsequence();
    }
}

TEST_P(fullframe, sharededgesleavenocracksandnooverlaps) {
    // A grid over the whole frame, its inner corners moved about so the edges run every way,
    // drawn white at half opacity over black: a crack shows black, an overlap too bright.
    session s(GetParam().width, GetParam().height);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    vek::surface* half = b.surface({1, 1, 1, 0.5f});
    int const cols = 9, rows = 7;
    auto corner = [&](int i, int j) {
        float x = -2.0f + 4.0f * float(i) / cols;
        float y = -1.5f + 3.0f * float(j) / rows;
        if (i > 0 && i < cols && j > 0 && j < rows) {
            x += 0.17f * std::sin(float(i * 7 + j * 3));
            y += 0.13f * std::cos(float(i * 5 + j * 11));
        }
        return vek::point3d{x, y, 0.0f};
    };
    std::vector<vek::point3d> points;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            vek::point3d const bl = corner(i, j), tl = corner(i, j + 1);
            vek::point3d const tr = corner(i + 1, j + 1), br = corner(i + 1, j);
            points.insert(points.end(), {bl, tl, tr, bl, tr, br});
        }
    }
    b.mesh(points, std::vector<vek::point2d>(points.size()), half);
    e.calcpointers();
    s.r.beginsequence();
    s.frame(0);
    int wrong = 0;
    for (std::uint32_t y = 0; y < s.dest.height; ++y) {
        for (std::uint32_t x = 0; x < s.dest.width; ++x) {
            rgb const p = pixelof(s.dest, x, y);
            wrong += std::abs(p.r - 128) > 1 || std::abs(p.g - 128) > 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    s.r.endsequence();
}

INSTANTIATE_TEST_SUITE_P(sizes, fullframe,
                         ::testing::Values(framesize{64, 48}, framesize{321, 239},
                                           framesize{720, 576}, framesize{1920, 1080},
                                           framesize{100, 100}, framesize{17, 5}));

TEST_F(softengine, everypixeltypeandroworderreceivestheframe) {
    struct kind {
        std::uint8_t type, roworder;
    };
    for (kind const k : {kind{1, 0}, kind{2, 2}, kind{16, 0}, kind{18, 0}, kind{18, 2}, kind{20, 2},
                         kind{24, 0}, kind{32, 2}}) {
        SCOPED_TRACE(int(k.type));
        session s(40, 30, k.type, k.roworder);
        dissolve(*s.r.geteffect());
        s.r.beginsequence();
        s.frame(100);
        vekutil::image expected;
        expected.type = k.type;
        expected.roworder = k.roworder;
        expected.rowalign = 4;
        expected.width = expected.bufwidth = 40;
        expected.height = expected.bufheight = 30;
        expected.createbuffer();
        s.host.tracks[1].copyconvert(expected);
        EXPECT_LE(largestdifference(s.dest, expected), 1);
        s.r.endsequence();
    }
}

TEST_F(softengine, texturesfromthreebytepicturesandtheirpowerscale) {
    session s(48, 36);
    for (vekutil::image& track : s.host.tracks) {
        track.convertcolorformat(1);
    }
    dissolve(*s.r.geteffect());
    s.r.beginsequence();
    s.frame(0);
    EXPECT_LE(largestdifference(s.dest, s.host.tracks[0]), 1);
    s.r.endsequence();

    // A picture that shares a larger power-of-two size still spans the whole quad.
    vek::effect& e = *s.r.geteffect();
    auto* m = static_cast<vek::media*>(e.getlistitem(3, 0));
    vekutil::image& picture = *m->getimage();
    s.r.beginsequence();
    EXPECT_EQ(picture.powwidth, 64u);
    EXPECT_FLOAT_EQ(picture.powscalex, 0.75f);
    s.frame(0);
    EXPECT_LE(largestdifference(s.dest, s.host.tracks[0]), 1);
    s.r.endsequence();
}

TEST_F(softengine, backgroundfillswhatnothingcovers) {
    session s(32, 24);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    vek::surface* red = b.surface({1, 0, 0, 1});
    vek::object* q = b.quad(red);
    vek::keypos k;
    q->getkeypos(k);
    k.scale = {0.5f, 0.5f, 1.0f};
    q->setkeypos(k);
    e.calcpointers();
    s.r.setback({0, 0, 1, 1});
    s.r.beginsequence();
    s.frame(0);
    rgb const corner = pixelof(s.dest, 0, 0);
    rgb const centre = pixelof(s.dest, 16, 12);
    EXPECT_EQ(corner.r, 0);
    EXPECT_EQ(corner.b, 255);
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.b, 0);
    // The half-size quad covers the middle half of each axis.
    EXPECT_EQ(pixelof(s.dest, 8, 12).r, 255);
    EXPECT_EQ(pixelof(s.dest, 7, 12).r, 0);
    EXPECT_EQ(pixelof(s.dest, 23, 12).r, 255);
    EXPECT_EQ(pixelof(s.dest, 24, 12).r, 0);
    s.r.endsequence();
}

// Two opaque quads with a gap between them and a half-transparent one across the gap: the
// background shows around and between the quads and under the blended one, wherever the
// quads' spans left it.
TEST_F(softengine, backgroundfillsthegapsbetweenspans) {
    session s(32, 24);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    auto const place = [&](vek::object* q, float x, float width) {
        vek::keypos k;
        q->getkeypos(k);
        k.position = {x, 0.0f, 0.0f};
        k.scale = {width, 0.25f, 1.0f};
        q->setkeypos(k);
    };
    vek::surface* red = b.surface({1, 0, 0, 1});
    place(b.quad(red), -1.0f, 0.25f);                      // pixels 4 to 11
    place(b.quad(red), 1.0f, 0.25f);                       // pixels 20 to 27
    place(b.quad(b.surface({0, 1, 0, 0.5f})), 0.0f, 0.5f); // pixels 8 to 23, in front
    e.calcpointers();
    s.r.setback({0, 0, 1, 1});
    s.r.beginsequence();
    s.frame(0);
    struct column {
        std::uint32_t x;
        rgb expected;
    };
    column const row[] = {{0, {0, 0, 255}},    {3, {0, 0, 255}},    {4, {255, 0, 0}},
                          {7, {255, 0, 0}},    {8, {127, 127, 0}},  {11, {127, 127, 0}},
                          {12, {0, 127, 127}}, {19, {0, 127, 127}}, {20, {127, 127, 0}},
                          {23, {127, 127, 0}}, {24, {255, 0, 0}},   {27, {255, 0, 0}},
                          {28, {0, 0, 255}},   {31, {0, 0, 255}}};
    for (column const& c : row) {
        rgb const p = pixelof(s.dest, c.x, 12);
        EXPECT_EQ(p.r, c.expected.r) << "x " << c.x;
        EXPECT_EQ(p.g, c.expected.g) << "x " << c.x;
        EXPECT_EQ(p.b, c.expected.b) << "x " << c.x;
    }
    s.r.endsequence();
}

// A slanted quad drawn first and a wider one behind it drawn after: the one behind shows only
// around the first, on rows where the first wrote its depths before any other was known.
TEST_F(softengine, alaterquadbehindaslantedonestayshidden) {
    session s(32, 24);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    builder::placed(b.quad(b.surface({0, 1, 0, 1})), {0, 0, 0}, {0, 30, 0}, {0.5f, 0.5f, 1});
    builder::placed(b.quad(b.surface({1, 0, 0, 1}), -1.0f), {0, 0, 0}, {0, 0, 0}, {2, 2, 1});
    e.calcpointers();
    s.r.beginsequence();
    s.frame(0);
    rgb const centre = pixelof(s.dest, 16, 12);
    rgb const side = pixelof(s.dest, 2, 12);
    EXPECT_EQ(centre.g, 255);
    EXPECT_EQ(centre.r, 0);
    EXPECT_EQ(side.r, 255);
    EXPECT_EQ(side.g, 0);
    s.r.endsequence();
}

// More slanted quads side by side than a row keeps the depths of before writing them out, and a
// wide quad behind them drawn last: it shows only between them, plain and antialiased.
TEST_F(softengine, aquadbehindmanyslantedonesshowsonlybetweenthem) {
    constexpr int count = 12, spacing = 8;
    session s(count * spacing, 24);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    vek::surface* green = b.surface({0, 1, 0, 1});
    for (int i = 0; i < count; ++i) {
        float const x = -2.0f + 4.0f * (float(i) + 0.5f) / count;
        builder::placed(b.quad(green), {x, 0, 0}, {0, 30, 0}, {0.05f, 0.5f, 1});
    }
    builder::placed(b.quad(b.surface({1, 0, 0, 1}), -1.0f), {0, 0, 0}, {0, 0, 0}, {2, 2, 1});
    e.calcpointers();
    s.r.beginsequence();
    for (unsigned short antialias : {0, 1}) {
        b.opts->setantialias(antialias);
        s.frame(0);
        for (std::uint32_t i = 0; i < count; ++i) {
            rgb const on = pixelof(s.dest, i * spacing + spacing / 2, 12);
            rgb const between = pixelof(s.dest, (i + 1) * spacing - 1, 12);
            EXPECT_EQ(on.g, 255) << "quad " << i << ", antialias " << antialias;
            EXPECT_EQ(on.r, 0) << "quad " << i << ", antialias " << antialias;
            EXPECT_EQ(between.r, 255) << "after quad " << i << ", antialias " << antialias;
            EXPECT_EQ(between.g, 0) << "after quad " << i << ", antialias " << antialias;
        }
    }
    s.r.endsequence();
}

// A small quad drawn first leaves a depth of its own on some rows, so the halves of the picture
// drawn next in front cannot be told by two depths and the rows' depths are written out. A wide
// quad drawn last behind the picture must still stay hidden wherever the picture lies, the
// left half of its quad (copied as it stands) as much as the right.
TEST_F(softengine, aquadbehindacopiedpicturestayshiddenonrowswithwrittendepths) {
    session s(64, 48);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    builder::placed(b.quad(b.surface({1, 0, 0, 1}), -1.0f), {-1, 0, 0}, {0, 0, 0},
                    {0.25f, 0.25f, 1});
    b.quad(b.surface({1, 1, 1, 1}, b.hostmedia(1)));
    builder::placed(b.quad(b.surface({0, 0, 1, 1}), -1.0f), {0, 0, 0}, {0, 0, 0}, {2, 2, 1});
    e.calcpointers();
    s.r.beginsequence();
    s.frame(0);
    EXPECT_EQ(largestdifference(s.dest, s.host.tracks[0]), 0);
    s.r.endsequence();
}

// A unit cube of six coloured faces, each face clockwise from outside.
vek::object* cube(builder& b, vek::effect& e) {
    vek::color const colours[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                   {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    // Each face: centre direction and two in-plane axes (right, up) as seen from outside.
    struct face {
        vek::point3d n, right, up;
    };
    face const faces[6] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                           {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    auto* o = static_cast<vek::object*>(e.newelement(7, 0.0f, 1.0f, 0, 0, ""));
    o->createpoints(36);
    o->createsurfacelist(6);
    for (int f = 0; f < 6; ++f) {
        vek::surface* s = b.surface(colours[f]);
        o->setsurfaceid(static_cast<unsigned short>(f), s->getname());
        auto at = [&](float a, float c) {
            face const& fc = faces[f];
            return vek::point3d{fc.n.x + a * fc.right.x + c * fc.up.x,
                                fc.n.y + a * fc.right.y + c * fc.up.y,
                                fc.n.z + a * fc.right.z + c * fc.up.z};
        };
        vek::point3d const q[6] = {at(-1, -1), at(-1, 1), at(1, 1),
                                   at(-1, -1), at(1, 1),  at(1, -1)};
        for (int i = 0; i < 6; ++i) {
            o->setpoint(std::size_t(f) * 6 + std::size_t(i), q[i]);
        }
        o->setpolysurfacefront(std::size_t(f) * 2, static_cast<unsigned short>(f));
        o->setpolysurfacefront(std::size_t(f) * 2 + 1, static_cast<unsigned short>(f));
    }
    vek::keypos k;
    o->getkeypos(k);
    k.scale = {0.5f, 0.5f, 0.5f};
    o->setkeypos(k);
    e.addelement(7, o);
    return o;
}

TEST_F(softengine, rotatingcubeshowsthefacesturnedtowardthecamera) {
    session s(160, 120);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    vek::object* c = cube(b, e);
    // Turned about y from 0 to 90 degrees: +z's face (red) gives way to -x's face (yellow).
    b.animate(c, 3, {0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0, 90, 0, 0.5f, 0.5f, 0.5f});
    e.calcpointers();
    s.r.beginsequence();
    s.frame(0);
    rgb p = pixelof(s.dest, 80, 60);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(pixelof(s.dest, 2, 2).r, 0); // background outside the cube
    s.frame(100);
    p = pixelof(s.dest, 80, 60);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 0);
    s.frame(50);
    // At 45 degrees the red face is left of the centre and yellow to its right... or the other
    // way: a2 turns +z toward +x, so the red face moves right and yellow comes from the left.
    rgb const leftside = pixelof(s.dest, 70, 60);
    rgb const rightside = pixelof(s.dest, 90, 60);
    EXPECT_EQ(leftside.g, 255) << "yellow on the left";
    EXPECT_EQ(rightside.g, 0) << "red on the right";
    EXPECT_GT(rightside.r, 0);
    s.r.endsequence();
}

TEST_F(softengine, backsidesneedadoublesidedsurface) {
    session s(32, 24);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    vek::surface* green = b.surface({0, 1, 0, 1});
    vek::object* q = b.quad(green);
    vek::keypos k;
    q->getkeypos(k);
    k.rotation = {0, 180, 0};
    q->setkeypos(k);
    e.calcpointers();
    s.r.beginsequence();
    s.frame(0);
    EXPECT_EQ(pixelof(s.dest, 16, 12).g, 0);
    green->setdoublesided(true);
    s.frame(0);
    EXPECT_EQ(pixelof(s.dest, 16, 12).g, 255);
    s.r.endsequence();
}

TEST_F(softengine, parentsandpivotsplaceobjects) {
    session s(40, 30);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    vek::object* parent = b.quad(b.surface({0, 0, 0, 0}));
    vek::object* child = b.quad(b.surface({1, 1, 1, 1}));
    vek::keypos k;
    parent->getkeypos(k);
    k.position = {1.0f, 0.0f, 0.0f}; // moves the child right by a quarter of the frame
    parent->setkeypos(k);
    child->getkeypos(k);
    k.scale = {0.25f, 0.25f, 1.0f};
    child->setkeypos(k);
    child->setpivot({-2.0f, -1.5f, 0.0f}); // shrinks toward the bottom-left corner
    child->setparent(parent->getname());
    e.calcpointers();
    s.r.beginsequence();
    s.frame(0);
    // The child covers x 10..19 (quarter-width after a quarter-width move), y 22..29.
    EXPECT_EQ(pixelof(s.dest, 12, 27).r, 255);
    EXPECT_EQ(pixelof(s.dest, 8, 27).r, 0);
    EXPECT_EQ(pixelof(s.dest, 12, 20).r, 0);
    s.r.endsequence();
}

TEST_F(softengine, lightingshadesbythelightsandtheambientcolour) {
    session s(40, 30);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    b.opts->setlighting(true);
    b.opts->setshine(false);
    vek::surface* white = b.surface({1, 1, 1, 1});
    b.quad(white);
    e.calcpointers();
    s.r.beginsequence();
    s.frame(0);
    // No lights: the standard camera's ambient colour 0.31.
    EXPECT_NEAR(pixelof(s.dest, 20, 15).r, 79, 1);
    s.r.endsequence();

    auto* l = static_cast<vek::light*>(e.newelement(6, 0.0f, 1.0f, 0, 0, ""));
    l->setlighttype(1);
    l->setcolor({0.5f, 0.5f, 0.5f, 1});
    e.addelement(6, l);
    s.r.beginsequence();
    s.frame(0);
    // A distant light straight along -z adds its full colour to the facing quad.
    EXPECT_NEAR(pixelof(s.dest, 20, 15).r, 207, 1);
    white->setluminosity({1, 1, 1, 1});
    s.frame(0);
    EXPECT_EQ(pixelof(s.dest, 20, 15).r, 255);
    s.r.endsequence();
}

struct litcase {
    unsigned short antialias;
    bool textured;
};
constexpr litcase litcases[] = {{0, true}, {1, true}, {0, false}, {1, false}};

std::string nameof(litcase c) {
    return "antialias " + std::to_string(c.antialias) +
           (c.textured ? ", textured" : ", untextured");
}

class litspans : public softengine {
  protected:
    // A frame of a quad at a slant under a point light with highlights, so that its colours and
    // highlights vary across it, with a picture or without, over a grey-blue background.
    static vekutil::image litquad(float opacity, litcase c);
};

vekutil::image litspans::litquad(float opacity, litcase c) {
    session s(64, 48);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    b.opts->setlighting(true);
    b.opts->setshine(true);
    b.opts->setantialias(c.antialias);
    vek::surface* picture = b.surface({1, 1, 1, opacity}, c.textured ? b.hostmedia(1) : 0);
    picture->setspecular({1, 1, 1, 1});
    picture->setshine(8);
    builder::placed(b.quad(picture), {0, 0, 0}, {0, 35, 0}, {0.8f, 0.8f, 1});
    auto* l = static_cast<vek::light*>(e.newelement(6, 0.0f, 1.0f, 0, 0, ""));
    l->setlighttype(0);
    l->setcolor({0.8f, 0.7f, 0.6f, 1});
    l->setspecular({1, 1, 1, 1});
    l->setkeypos(vek::keypos{{0.5f, 0.3f, 1.5f}, {0, 0, 0}, {1, 1, 1}});
    e.addelement(6, l);
    e.calcpointers();
    s.r.setback({0.2f, 0.4f, 0.6f, 1});
    s.r.beginsequence();
    s.frame(0);
    s.r.endsequence();
    vekutil::image frame;
    frame.copy(s.dest);
    return frame;
}

// Lit spans drawn opaque are copied over the row; with an opacity just short of one (which rounds
// to full) they are blended: the frames must be the same, and the light must vary.
TEST_F(litspans, blendedatfullopacityequalthosecopied) {
    for (litcase c : litcases) {
        vekutil::image const opaque = litquad(1.0f, c);
        EXPECT_EQ(largestdifference(opaque, litquad(0.999f, c)), 0) << nameof(c);
        rgb const left = pixelof(opaque, 20, 24), right = pixelof(opaque, 44, 24);
        EXPECT_NE(left.r, right.r) << nameof(c) << ": the light does not vary across the quad";
    }
}

// At half opacity every pixel lies halfway between the background and the opaque frame's pixel
// (antialiased edge pixels, means of samples blended one by one, within one step).
TEST_F(litspans, athalfopacityliehalfwaytothebackground) {
    rgb const back{51, 102, 153};
    for (litcase c : litcases) {
        vekutil::image const opaque = litquad(1.0f, c);
        vekutil::image const half = litquad(0.5f, c);
        int worst = 0, drawn = 0;
        for (std::uint32_t y = 0; y < 48; ++y) {
            for (std::uint32_t x = 0; x < 64; ++x) {
                rgb const o = pixelof(opaque, x, y), h = pixelof(half, x, y);
                auto const halfway = [](int b, int v) { return (b * 128 + v * 128) >> 8; };
                worst = std::max({worst, std::abs(h.r - halfway(back.r, o.r)),
                                  std::abs(h.g - halfway(back.g, o.g)),
                                  std::abs(h.b - halfway(back.b, o.b))});
                drawn += o.r != back.r || o.g != back.g || o.b != back.b ? 1 : 0;
            }
        }
        EXPECT_LE(worst, c.antialias == 0 ? 0 : 1) << nameof(c);
        EXPECT_GT(drawn, 500) << nameof(c);
    }
}

TEST_F(softengine, antialiasingsmoothsedges) {
    session s(40, 30);
    vek::effect& e = *s.r.geteffect();
    builder b(e);
    vek::surface* white = b.surface({1, 1, 1, 1});
    vek::object* q = b.quad(white);
    vek::keypos k;
    q->getkeypos(k);
    k.rotation = {0, 0, 20};
    k.scale = {0.5f, 0.5f, 1};
    q->setkeypos(k);
    e.calcpointers();
    auto greys = [&] {
        int n = 0;
        for (std::uint32_t y = 0; y < 30; ++y) {
            for (std::uint32_t x = 0; x < 40; ++x) {
                int const v = pixelof(s.dest, x, y).r;
                n += v > 0 && v < 255 ? 1 : 0;
            }
        }
        return n;
    };
    s.r.beginsequence();
    s.frame(0);
    EXPECT_EQ(greys(), 0);
    b.opts->setantialias(3);
    s.frame(0);
    EXPECT_GT(greys(), 20);
    EXPECT_EQ(pixelof(s.dest, 20, 15).r, 255);
    s.r.endsequence();
}

// A cube before a picture seen at a slant, plain and antialiased, on one thread and on three.
TEST_F(softengine, threadcountdoesnotchangetheframe) {
    for (unsigned short antialias : {0, 1}) {
        vekutil::image frames[2];
        for (int i = 0; i < 2; ++i) {
            vektest::scopedenv threads("VEK_SOFTENGINE_THREADS", i == 0 ? "1" : "3");
            session s(200, 150);
            vek::effect& e = *s.r.geteffect();
            builder b(e);
            b.opts->setantialias(antialias);
            vek::object* picture = b.quad(b.surface({1, 1, 1, 1}, b.hostmedia(1)), -1.0f);
            vek::keypos k;
            picture->getkeypos(k);
            k.rotation = {10, 35, 0};
            picture->setkeypos(k);
            vek::object* c = cube(b, e);
            b.animate(c, 3, {0, 0, 0, 10, 30, 5, 0.8f, 0.8f, 0.8f},
                      {0, 0, 0, 10, 30, 5, 0.8f, 0.8f, 0.8f});
            e.calcpointers();
            s.r.beginsequence();
            s.frame(0);
            frames[i] = s.dest;
            s.r.endsequence();
        }
        EXPECT_EQ(largestdifference(frames[0], frames[1]), 0) << "antialias " << antialias;
    }
}

} // namespace
