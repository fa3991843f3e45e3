// Tests of the real-time engine's script: the line formats, the header and light, the walk
// over objects, surfaces and pictures, the timed segments with holds and reverse, and the
// length limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vek/render/script.h"
#include "vek/scene/camera.h"
#include "vek/scene/effect.h"
#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/filesys.h"
#include "vek/util/text.h"

namespace {

using lines = std::vector<std::string>;

// One key of an envelope as the tests write it. The type decides the third field of an object's
// Timed line: 0 is written as 6, 1 as 0 and 2 as 7. The spline supplies the last three fields.
struct keyspec {
    float time;
    std::vector<float> values;
    unsigned short type = 0;
    vek::point3d spline{};
};

// Unless told otherwise the rotation is zero and the scale one. With x and y at zero as well, such
// a placement meets the condition for the nudge, which is why many tests place their object at x =
// 1.
vek::keypos placement(float x, float y, float z, float r0 = 0.0f, float r1 = 0.0f, float r2 = 0.0f,
                      float sx = 1.0f, float sy = 1.0f, float sz = 1.0f) {
    return vek::keypos{{x, y, z}, {r0, r1, r2}, {sx, sy, sz}};
}

vek::color rgba(float r, float g, float b, float a) {
    return vek::color{r, g, b, a};
}

// Splits a script into its lines, each of which must end with CR LF and hold no other line
// break.
lines splitlines(std::string const& script) {
    lines out;
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t const end = script.find("\r\n", start);
        // EXPECT and not ASSERT, because the fatal form cannot be used in a function that returns
        // a value.
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << start;
        // Has to leave the loop: npos + 2 wraps round to 1, so the search would start again near
        // the beginning and never end.
        if (end == std::string::npos) {
            break;
        }
        std::string const line = script.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_FALSE(line.empty()) << "a blank line at " << start;
        out.push_back(line);
        start = end + 2;
    }
    return out;
}

// The lines starting with prefix, in order.
lines linesof(lines const& all, std::string const& prefix) {
    lines out;
    for (std::string const& l : all) {
        // A search backwards from position 0 can match only at position 0, so this tests for a
        // prefix.
        if (l.rfind(prefix, 0) == 0) {
            out.push_back(l);
        }
    }
    return out;
}

class script : public ::testing::Test {
  protected:
    void SetUp() override { vekutil::filesys::addpath("prodpath", "C:Apps:Fx:"); }

    vek::effect e;

    // The type number and the class in the template argument have to agree, as in
    // add<vek::surface>(4, ...); otherwise the cast gives null. The numbers used here are 0
    // options, 1 envelope, 3 media, 4 surface, 5 camera and 7 object. For an envelope, modify is
    // the name of the element it animates.
    template <typename kind>
    kind* add(unsigned short type, unsigned short name, unsigned short modify = 0,
              unsigned short parent = 0) {
        vek::element* made = e.newelement(type, name, 0.0f, 1.0f, modify, parent, "");
        e.addelement(type, made);
        return dynamic_cast<kind*>(made);
    }

    // Options the engine can render for final output: shadows off, everything else default.
    vek::options* addoptions() {
        auto* o = add<vek::options>(0, 1000);
        o->setshadows(false);
        return o;
    }

    vek::object* addobject(unsigned short name, vek::keypos const& place, bool triangles,
                           unsigned short parent = 0, std::vector<unsigned short> surfaces = {}) {
        auto* obj = add<vek::object>(7, name, 0, parent);
        obj->setkeypos(place);
        // The points decide which mesh is loaded: with them the object writes its own file name,
        // without them "null.vko".
        if (triangles) {
            obj->createpoints(3);
        }
        obj->createsurfacelist(static_cast<unsigned short>(surfaces.size()));
        for (std::size_t i = 0; i < surfaces.size(); ++i) {
            // Stores the names of the surfaces. They turn into pointers when build calls
            // calcpointers, so a test may add surfaces before or after the object.
            obj->setsurfaceid(static_cast<unsigned short>(i), surfaces[i]);
        }
        return obj;
    }

    vek::surface* addsurface(unsigned short name, vek::color const& c, float shine = 0.0f,
                             unsigned short media = 0) {
        auto* s = add<vek::surface>(4, name);
        // The surface gets its colour before its media name; with media 0 it has no picture, and
        // the script shows that colour instead.
        s->setcolor(c);
        s->setshine(shine);
        s->setmedianame(media);
        return s;
    }

    vek::media* addmedia(unsigned short name, char const* file) {
        auto* md = add<vek::media>(3, name);
        md->setfilename(file);
        return md;
    }

    vek::envelope* addenvelope(unsigned short name, unsigned short target, unsigned short attribute,
                               std::vector<keyspec> const& keys) {
        auto* env = add<vek::envelope>(1, name, target);
        env->setattribute(attribute);
        env->createkeys(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Each key is made for as many values as its spec lists, so the length of the list
            // must suit the attribute: one for a dissolve, three for a colour, up to nine for a
            // placement.
            vek::envkey k(static_cast<unsigned short>(keys[i].values.size()));
            k.settime(keys[i].time);
            k.settype(keys[i].type);
            k.setspline(keys[i].spline);
            k.setvalues(keys[i].values.data());
            env->setkey(i, k);
        }
        return env;
    }

    // The script of the effect, which must be built.
    lines build(bool fullpath = false, char const* macro = "{M}") {
        // Done on each build, because the tests change parents, surface names and envelopes
        // between two builds of the same effect.
        e.calcpointers();
        vekutil::text out;
        out.initsize(65535);
        EXPECT_TRUE(SC3D_BuildScript(&e, out, fullpath, macro));
        return splitlines(out.cstring());
    }

    // The lines after the root placeholder: the objects.
    lines objectlines(bool fullpath = false) {
        lines const all = build(fullpath);
        lines out;
        bool seen = false;
        // Looks for the root's Load line followed by its z line, since "Set(z,4)" alone could also
        // come from an object. The flag is updated after the copy, so the z line itself stays out
        // and index 0 is the Load line of the first object.
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (seen) {
                out.push_back(all[i]);
            }
            seen = seen ||
                   (i > 0 && all[i - 1] == "Load(9999,\"null.vko\",4)" && all[i] == "Set(z,4)");
        }
        EXPECT_TRUE(seen);
        return out;
    }
};

TEST_F(script, effectthatcannotbepreviewedgetsthefallback) {
    addoptions();
    addobject(8001, placement(0, 0, 2), true);
    // This alone turns an otherwise renderable effect into one that gets the fallback. The
    // picture's path is resolved in full although build passes the macro {M}.
    e.setallow("NOTRT");
    EXPECT_EQ(build(), (lines{";s3d", "Load(Background,Plane,10)",
                              "AttachBmp(\"C:\\Apps\\Fx\\images\\icons\\rendered.tga\",0s)"}));
}

TEST_F(script, oneobjectatthecentregivesthewholescript) {
    auto* o = addoptions();
    // With shine off the light's three specular lines are 0 instead of 1.
    o->setshine(false);
    auto* obj = addobject(8001, placement(0, 0, 2), true);
    obj->setfilename("{prodpath}:objects:a.vko");
    // The object stands at the origin unrotated, so x and y carry the nudge for z = 2. Negating a
    // zero gives a negative zero, which the format keeps: hence "Set(ox,-0)" beside "Set(oz,0)".
    lines const expected{";s3d",
                         "Quality(H,4)",
                         "Load(9001,Light.0)",
                         "Set(ox,0)",
                         "Set(oy,-1)",
                         "Set(oz,1)",
                         "Set(sr,0)",
                         "Set(sg,0)",
                         "Set(sb,0)",
                         "Load(9999,\"null.vko\",4)",
                         "Set(z,4)",
                         "Load(8001,\"{M}\\objects\\a.vko\",-2)",
                         "ChildFrom(9999)",
                         "Set(x,-0.0015)",
                         "Set(y,0.0036)",
                         "Set(z,-2)",
                         "Set(ox,-0)",
                         "Set(oy,-0)",
                         "Set(oz,0)",
                         "Set(sx,1)",
                         "Set(sy,1)",
                         "Set(sz,1)"};
    EXPECT_EQ(build(), expected);
    lines full = build(true);
    ASSERT_GT(full.size(), 11u);
    // Index 11 is the object's Load line: two header lines, seven for the light and two for the
    // root come before it.
    EXPECT_EQ(full[11], "Load(8001,\"C:\\Apps\\Fx\\objects\\a.vko\",-2)");
    // The nudge is the script's own: the stored placement is unchanged.
    vek::keypos kept{};
    obj->getkeypos(kept);
    EXPECT_EQ(kept.position.x, 0.0f);
    EXPECT_EQ(kept.position.y, 0.0f);
}

TEST_F(script, headerreflectsqualityoptionsandcamera) {
    struct qualitycase {
        bool bestrender;
        unsigned short antialias;
        bool lighting;
        char const* line;
    };
    // The letters appear in the order p, A, l. Antialiasing is tested for nonzero, so 1 and 2 both
    // give a plain A.
    qualitycase const cases[] = {{true, 0, true, "Quality(H,4)"},
                                 {false, 0, true, "Quality(H,4,p)"},
                                 {true, 2, true, "Quality(H,4,A)"},
                                 {true, 0, false, "Quality(H,4,l)"},
                                 {false, 1, false, "Quality(H,4,p,A,l)"}};
    auto* o = addoptions();
    auto* cam = add<vek::camera>(5, 6000);
    cam->setnear(0.25f);
    cam->setfar(100.0f);
    for (qualitycase const& c : cases) {
        o->setbestrender(c.bestrender);
        o->setantialias(c.antialias);
        o->setlighting(c.lighting);
        lines const all = build();
        ASSERT_GE(all.size(), 7u);
        // Antialiasing keeps the effect from the engine's final output.
        bool const preview = c.antialias != 0;
        EXPECT_EQ(all[0], ";s3d");
        std::size_t at = 1;
        if (preview) {
            EXPECT_EQ(all[at++], ";prv");
        }
        EXPECT_EQ(all[at++], c.line);
        EXPECT_EQ(all[at++], "Load(3DSceneIF,3DSceneIF)");
        // The same value as without a camera setting for it: the near and far distances set above
        // appear in the next two lines, but the field of view is fixed by the builder.
        EXPECT_EQ(all[at++], "Set(fov,41.1121)");
        EXPECT_EQ(all[at++], "Set(fclp,0.25)");
        EXPECT_EQ(all[at++], "Set(bclp,100)");
        EXPECT_EQ(all[at], "Load(9001,Light.0)");
    }
}

TEST_F(script, lightfollowsthelightdirectionandtheshineswitch) {
    struct lightcase {
        float direction;
        bool shine;
        lines expected;
    };
    // The direction turns the vector (0, -1): 30 degrees gives (-0.5, -0.866025) and 90 degrees
    // (-1, 0). The last zero is written "0.000000" because the rotation leaves a tiny remainder
    // rather than an exact zero. The shine switch moves the three specular lines together and
    // leaves the direction alone.
    lightcase const cases[] = {
        {0.0f,
         true,
         {"Set(ox,0)", "Set(oy,-1)", "Set(oz,1)", "Set(sr,1)", "Set(sg,1)", "Set(sb,1)"}},
        {30.0f,
         false,
         {"Set(ox,-0.5)", "Set(oy,-0.866025)", "Set(oz,1)", "Set(sr,0)", "Set(sg,0)", "Set(sb,0)"}},
        {90.0f,
         true,
         {"Set(ox,-1)", "Set(oy,0.000000)", "Set(oz,1)", "Set(sr,1)", "Set(sg,1)", "Set(sb,1)"}},
    };
    auto* o = addoptions();
    for (lightcase const& c : cases) {
        o->setlightdirection(c.direction);
        o->setshine(c.shine);
        lines const all = build();
        ASSERT_EQ(all[2], "Load(9001,Light.0)");
        // The six lines after the light's Load line; index 9 must then be the root, so a light
        // without envelopes adds no segments.
        EXPECT_EQ(lines(all.begin() + 3, all.begin() + 9), c.expected) << c.direction;
        EXPECT_EQ(all[9], "Load(9999,\"null.vko\",4)");
    }
}

TEST_F(script, valuesarewrittenintheirformats) {
    addoptions();
    // Position and rotation not all zero, so there is no nudge.
    addobject(8001,
              placement(4, 1e-05f, -3.7f, 0.5f, -0.0f, 1e+06f, 1e-07f, -2.5e-05f, 123456789.0f),
              false);
    // Shows signs and formats together: z and the first two rotations are negated, so z = -3.7 is
    // written 3.7 and the rotation -0.0 becomes a plain 0. 123456789 has no exact float; the
    // nearest one, 123456792, is what gets written.
    EXPECT_EQ(objectlines(),
              (lines{"Load(8001,\"null.vko\",4)", "ChildFrom(9999)", "Set(x,4)", "Set(y,0.000010)",
                     "Set(z,3.7)", "Set(ox,-0.5)", "Set(oy,0)", "Set(oz,1000000.000000)",
                     "Set(sx,0.000000)", "Set(sy,-0.000025)", "Set(sz,123456792.000000)"}));
}

TEST_F(script, realformatfollowstheprintedformofadouble) {
    struct realcase {
        float value;
        char const* line;
    };
    // Six significant digits are used as long as they need no exponent. Where one would appear,
    // the value is written with six fixed decimals instead: 1234567 would be 1.23457e+06 and
    // becomes 1234567.000000, and 999999.5 would round up to 1e+06 and becomes 999999.500000.
    // 0.0001 still fits without an exponent, while -1e-30 keeps nothing but its sign.
    realcase const cases[] = {{123456.0f, "Set(sx,123456)"},
                              {1234567.0f, "Set(sx,1234567.000000)"},
                              {0.0001f, "Set(sx,0.0001)"},
                              {999999.5f, "Set(sx,999999.500000)"},
                              {-1e-30f, "Set(sx,-0.000000)"},
                              {0.00025f, "Set(sx,0.00025)"},
                              {3e38f, "Set(sx,300000000549775575777803994281145270272.000000)"}};
    addoptions();
    auto* obj = addobject(8001, placement(1, 0, 0), false);
    for (realcase const& c : cases) {
        obj->setkeypos(placement(1, 0, 0, 0, 0, 0, c.value));
        lines const objects = objectlines();
        ASSERT_GE(objects.size(), 9u);
        // Index 8 is the x scale: Load, ChildFrom, three positions and three rotations come first.
        EXPECT_EQ(objects[8], c.line) << c.value;
    }
}

TEST_F(script, depthsarewrittenaswholenumbers) {
    struct depthcase {
        float z;
        char const* line;
    };
    // The depth in the Load line is -z rounded to a whole number. The tie at -2.5 goes to the even
    // neighbour, -2; -0.4 becomes a depth of 0.4 and so 0; and z = 0 gives -0, the negated zero.
    depthcase const cases[] = {
        {2.0f, "Load(8001,\"null.vko\",-2)"}, {-3.7f, "Load(8001,\"null.vko\",4)"},
        {2.5f, "Load(8001,\"null.vko\",-2)"}, {-0.4f, "Load(8001,\"null.vko\",0)"},
        {0.0f, "Load(8001,\"null.vko\",-0)"}, {-123456.0f, "Load(8001,\"null.vko\",123456)"}};
    addoptions();
    auto* obj = addobject(8001, placement(0, 0, 0), false);
    for (depthcase const& c : cases) {
        obj->setkeypos(placement(1, 1, c.z));
        lines const objects = objectlines();
        ASSERT_FALSE(objects.empty());
        EXPECT_EQ(objects[0], c.line) << c.z;
    }
}

TEST_F(script, objectsettingsandsubobjects) {
    auto* o = addoptions();
    o->setshine(false);
    addsurface(4001, rgba(0.5f, 0.25f, 1, 1))->setdoublesided(true);
    addsurface(4002, rgba(1, 1, 1, 1))->setdoublesided(true);
    addsurface(4003, rgba(0, 0, 0, 1));
    // Three surfaces give one mesh and two sub-objects. The first surface's double-sided flag puts
    // /b on the mesh file, the second's on the index "1", and the third has none. The sub-object
    // numbers are the low 16 bits of 8001 * 10000 + 1 and + 2, that is 56081 and 56082.
    auto* obj = addobject(8001, placement(1, 0, 0), true, 0, {4001, 4002, 4003});
    obj->setfilename("C:Meshes:m.vko");
    // No component is zero, so all three lines appear, as -0.5, 1 and 2: x and y change sign and z
    // does not.
    obj->setpivot({0.5f, -1.0f, 2.0f});
    obj->setmorph(0.25f);
    // Written as 1 - 0.5 on the object and again on both sub-objects. The surfaces are opaque, so
    // they add no opacity lines of their own.
    obj->setdissolve(0.5f);
    lines const expected{"Load(8001,\"C:\\Meshes\\m.vko/b\",-0)",
                         "ChildFrom(9999)",
                         "Set(x,1)",
                         "Set(y,0)",
                         "Set(z,-0)",
                         "Set(ox,-0)",
                         "Set(oy,-0)",
                         "Set(oz,0)",
                         "Set(sx,1)",
                         "Set(sy,1)",
                         "Set(sz,1)",
                         "Set(rpx,-0.5)",
                         "Set(rpy,1)",
                         "Set(rpz,2)",
                         "Set(mrph,0.25)",
                         "Set(ta,0.5)",
                         "Set(tm,1)",
                         "Set(dr,0.5)",
                         "Set(dg,0.25)",
                         "Set(db,1)",
                         "Set(ar,0.0625)",
                         "Set(ag,0.03125)",
                         "Set(ab,0.125)",
                         "LoadSub(56081,\"1/b\",8001,0)",
                         "ChildFrom(8001)",
                         "Set(x,0)",
                         "Set(y,0)",
                         "Set(z,0)",
                         "Set(sx,1)",
                         "Set(sy,1)",
                         "Set(sz,1)",
                         "Set(ta,0.5)",
                         "Set(tm,1)",
                         "Set(dr,1)",
                         "Set(dg,1)",
                         "Set(db,1)",
                         "Set(ar,0.125)",
                         "Set(ag,0.125)",
                         "Set(ab,0.125)",
                         "LoadSub(56082,\"2\",8001,0)",
                         "ChildFrom(8001)",
                         "Set(x,0)",
                         "Set(y,0)",
                         "Set(z,0)",
                         "Set(sx,1)",
                         "Set(sy,1)",
                         "Set(sz,1)",
                         "Set(ta,0.5)",
                         "Set(tm,1)",
                         "Set(dr,0)",
                         "Set(dg,0)",
                         "Set(db,0)",
                         "Set(ar,0)",
                         "Set(ag,0)",
                         "Set(ab,0)"};
    EXPECT_EQ(objectlines(), expected);
}

TEST_F(script, surfacesettingsfollowtheoptions) {
    auto* o = addoptions();
    auto* s = addsurface(4001, rgba(1, 0.5f, 0, 0.75f), 0.5f);
    s->setspecular(rgba(0.25f, 0.5f, 0.75f, 1));
    s->setsmooth(true);
    auto* obj = addobject(8001, placement(1, 0, 0), false, 0, {4001});
    struct surfacecase {
        bool lighting;
        unsigned short rendertype;
        float shine;
        float dissolve;
        lines expected;
    };
    // The opacity is alpha less dissolve: 0.75 alone, then 0.75 - 0.25 = 0.5, then 0.75 - 1 held
    // at 0. In the second case render type 1 suppresses the smoothing line of a smooth surface,
    // and a shine of 0 turns the specular colour black although the surface still stores 0.25,
    // 0.5, 0.75.
    surfacecase const cases[] = {
        {true,
         0,
         0.5f,
         0.0f,
         {"Set(smoo,1)", "Set(ta,0.75)", "Set(tm,1)", "Set(sp,0.5)", "Set(sr,0.25)", "Set(sg,0.5)",
          "Set(sb,0.75)"}},
        {false,
         1,
         0.0f,
         0.25f,
         {"Set(ligh,0)", "Set(ta,0.5)", "Set(tm,1)", "Set(sp,0)", "Set(sr,0)", "Set(sg,0)",
          "Set(sb,0)"}},
        {true,
         0,
         0.5f,
         1.0f,
         {"Set(smoo,1)", "Set(ta,0)", "Set(tm,1)", "Set(sp,0.5)", "Set(sr,0.25)", "Set(sg,0.5)",
          "Set(sb,0.75)"}},
    };
    for (surfacecase const& c : cases) {
        o->setlighting(c.lighting);
        o->setrendertype(c.rendertype);
        s->setshine(c.shine);
        obj->setdissolve(c.dissolve);
        lines const objects = objectlines();
        // The object's own lines: Load, ChildFrom, nine placements, and the dissolve pair.
        std::size_t const first = c.dissolve != 0.0f ? 13 : 11;
        // The 6 stands for the colour lines dr to ab that end the surface; the check after the
        // slice confirms that they follow directly.
        ASSERT_GE(objects.size(), first + c.expected.size() + 6);
        EXPECT_EQ(lines(objects.begin() + first, objects.begin() + first + c.expected.size()),
                  c.expected);
        EXPECT_EQ(objects[first + c.expected.size()], "Set(dr,1)");
    }
}

TEST_F(script, filepicturesattachthefirstbitmaponce) {
    addoptions();
    addmedia(3001, "{prodpath}:images:wood.tga");
    addsurface(4001, rgba(1, 1, 1, 1), 0.0f, 3001);
    addsurface(4002, rgba(1, 1, 1, 1), 0.0f, 3001);
    // Surface 4002 is used by two objects, so the picture is wanted three times: the first use
    // writes the bitmap line and the other two refer back to it, across objects as well.
    auto* obj = addobject(8001, placement(1, 0, 0), false, 0, {4001, 4002});
    addobject(8002, placement(1, 0, 0), false, 0, {4002});
    lines const attached = linesof(build(), "Attach");
    EXPECT_EQ(attached, (lines{"AttachBmp(\"{M}\\images\\wood.tga\",0s)", "Attach(<0>,0s,12b)",
                               "Attach(<0>,0s,12b)"}));
    // A second script starts over with its own bitmap.
    EXPECT_EQ(linesof(build(), "Attach"), attached);

    dynamic_cast<vek::media*>(e.findlistitem(3, 3001))->setmaintainoriginal(false);
    // Name 0 leaves the second position without a surface. It still becomes a sub-object but
    // attaches nothing, so one reference remains, from object 8002.
    obj->setsurfaceid(1, 0);
    lines const full = linesof(build(true), "Attach");
    EXPECT_EQ(full,
              (lines{"AttachBmp(\"C:\\Apps\\Fx\\images\\wood.tga\"0s,x)", "Attach(<0>,0s,12b)"}));
}

TEST_F(script, hostvideotracksswapinreverse) {
    struct trackcase {
        char const* name;
        bool reverse;
        lines expected;
    };
    // Track 3 is still a host picture but has no engine track, so the surface gets no Attach line
    // and, as checked below, no colour lines either. Reverse exchanges the engine tracks of 1 and
    // 2.
    trackcase const cases[] = {{"Host Video 1", false, {"Attach(ral0,0s)"}},
                               {"Host Video 2", false, {"Attach(ral1,0s)"}},
                               {"Host Video 1", true, {"Attach(ral1,0s)"}},
                               {"Host Video 2", true, {"Attach(ral0,0s)"}},
                               {"Host Video 3", false, {}}};
    auto* o = addoptions();
    auto* md = addmedia(3001, "Host Video 1");
    addsurface(4001, rgba(1, 1, 1, 1), 0.0f, 3001);
    addobject(8001, placement(1, 0, 0), false, 0, {4001});
    for (trackcase const& c : cases) {
        md->setfilename(c.name);
        o->setreverse(c.reverse);
        lines const objects = objectlines();
        EXPECT_EQ(linesof(objects, "Attach"), c.expected) << c.name << " " << c.reverse;
        // A host picture replaces the colour lines.
        EXPECT_TRUE(linesof(objects, "Set(dr").empty());
    }
}

TEST_F(script, objectsarewalkeddepthfirstbelowtheroot) {
    addoptions();
    // List order A, its grandchild, another top-level object, A's child.
    addobject(8001, placement(1, 0, 0), false);
    // Added before its parent 8002 exists: the tree is put together by calcpointers in build, so
    // the order of adding does not matter for the parents.
    addobject(8003, placement(1, 0, 0), false, 8002);
    addobject(8004, placement(1, 0, 0), false);
    addobject(8002, placement(1, 0, 0), false, 8001);
    // A child that is no object is passed over.
    add<vek::surface>(4, 4001, 0, 8001);
    lines const structure = linesof(objectlines(), "Load(");
    lines const parents = linesof(objectlines(), "ChildFrom(");
    // A whole branch is finished before the next top-level object: 8001, its child 8002 and
    // grandchild 8003, then 8004. An object's ChildFrom line thus always names one that is already
    // loaded.
    EXPECT_EQ(structure, (lines{"Load(8001,\"null.vko\",-0)", "Load(8002,\"null.vko\",-0)",
                                "Load(8003,\"null.vko\",-0)", "Load(8004,\"null.vko\",-0)"}));
    EXPECT_EQ(parents,
              (lines{"ChildFrom(9999)", "ChildFrom(8001)", "ChildFrom(8002)", "ChildFrom(9999)"}));
}

TEST_F(script, sequencesegmentsfromthehandbook) {
    struct segmentcase {
        char const* what;
        float holdstart;
        float holdend;
        bool reverse;
        std::vector<keyspec> keys;
        lines expected;
    };
    std::vector<float> const at1{1, 0, 2, 0, 0, 0, 1, 1, 1};
    std::vector<float> const at3{3, 0, 2, 0, 0, 0, 1, 1, 1};
    std::vector<float> const at5{5, 0, 2, 0, 0, 0, 1, 1, 1};
    // A line reads: start, end, shape, number, channel, value and three spline numbers. The start
    // is the previous key's time and the end the key's own. With holds of 0.1 and 0.2, time t
    // moves to 0.1 + 0.7 * t, so the key at 1 ends at 0.8. Spans beginning at the start hold get
    // an extra line at 0, and a key at the effect's end gets one at 1. A last key at 0.5 ends at
    // 0.5 * 0.7 = 0.35 and gets no closing line.
    segmentcase const cases[] = {
        {"forward",
         0.0f,
         0.0f,
         false,
         {{0.0f, at1}, {1.0f, at3}},
         {"Timed(0,0,6,8001,x,1,0,0,0)", "Timed(0,1,6,8001,x,3,0,0,0)"}},
        {"holds",
         0.1f,
         0.2f,
         false,
         {{0.0f, at1}, {1.0f, at3}},
         {"Timed(0,0,1,8001,x,1,0,0,0)", "Timed(0.1,0.1,6,8001,x,1,0,0,0)",
          "Timed(0,0,1,8001,x,3,0,0,0)", "Timed(0.1,0.8,6,8001,x,3,0,0,0)",
          "Timed(1,1,1,8001,x,3,0,0,0)"}},
        {"reversed",
         0.0f,
         0.0f,
         true,
         {{0.0f, at1}, {0.25f, at3}, {1.0f, at5}},
         {"Timed(0,0,6,8001,x,5,0,0,0)", "Timed(0,0.75,6,8001,x,3,0,0,0)",
          "Timed(0.75,1,6,8001,x,1,0,0,0)"}},
        {"no closing hold before the end",
         0.0f,
         0.3f,
         false,
         {{0.0f, at1}, {0.5f, at3}},
         {"Timed(0,0,6,8001,x,1,0,0,0)", "Timed(0,0.35,6,8001,x,3,0,0,0)"}},
        {"holds too long to squeeze",
         0.6f,
         0.5f,
         false,
         {{0.0f, at1}, {1.0f, at3}},
         {"Timed(0,0,1,8001,x,1,0,0,0)", "Timed(0,0,6,8001,x,1,0,0,0)",
          "Timed(0,0,1,8001,x,3,0,0,0)", "Timed(0,1,6,8001,x,3,0,0,0)",
          "Timed(1,1,1,8001,x,3,0,0,0)"}},
        {"key shapes and splines",
         0.0f,
         0.0f,
         false,
         {{0.0f, at1, 2, {0.5f, -0.5f, 1.0f}}, {0.5f, at3, 1}, {1.0f, at5, 7}},
         {"Timed(0,0,7,8001,x,1,0.5,-0.5,1)", "Timed(0,0.5,0,8001,x,3,0,0,0)",
          "Timed(0.5,1,6,8001,x,5,0,0,0)"}},
    };
    auto* o = addoptions();
    // The position is not zero in x, here and in the keys, so no nudge mixes into the values.
    // Between the keys only x differs, and so x is the one channel written.
    addobject(8001, placement(1, 0, 2), false);
    auto* env = addenvelope(2001, 8001, 3, {});
    for (segmentcase const& c : cases) {
        o->setholdstart(c.holdstart);
        o->setholdend(c.holdend);
        o->setreverse(c.reverse);
        // Sets the number of keys anew for each case, since the cases have two or three of them.
        env->createkeys(c.keys.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            vek::envkey k(9);
            k.settime(c.keys[i].time);
            k.settype(c.keys[i].type);
            k.setspline(c.keys[i].spline);
            k.setvalues(c.keys[i].values.data());
            env->setkey(i, k);
        }
        EXPECT_EQ(linesof(build(), "Timed("), c.expected) << c.what;
    }
}

TEST_F(script, placementkeysarenudgedattheends) {
    addoptions();
    addobject(8001, placement(1, 0, 0), false);
    // x and y are zero in all three keys and the rotation is too, yet they are written, because
    // the nudge makes the end keys differ from the middle one. Its size depends on the depth: z =
    // 2 gives -0.0015 and 0.0036, z = 0 gives -0.003 and 0.006. The key at 0.5 is left as it is.
    addenvelope(2001, 8001, 3,
                {{0.0f, {0, 0, 2, 0, 0, 0, 1, 1, 1}},
                 {0.5f, {0, 0, 1, 0, 0, 0, 1, 1, 1}},
                 {1.0f, {0, 0, 0, 0, 0, 0, 1, 1, 1}}});
    EXPECT_EQ(linesof(build(), "Timed("),
              (lines{"Timed(0,0,6,8001,x,-0.0015,0,0,0)", "Timed(0,0,6,8001,y,0.0036,0,0,0)",
                     "Timed(0,0,6,8001,z,-2,0,0,0)", "Timed(0,0.5,6,8001,x,0,0,0,0)",
                     "Timed(0,0.5,6,8001,y,0,0,0,0)", "Timed(0,0.5,6,8001,z,-1,0,0,0)",
                     "Timed(0.5,1,6,8001,x,-0.003,0,0,0)", "Timed(0.5,1,6,8001,y,0.006,0,0,0)",
                     "Timed(0.5,1,6,8001,z,-0,0,0,0)"}));
    // The effect's own keys keep their values.
    vek::envkey first;
    // Read back from the effect after the build, to show that the nudge was applied to a copy of
    // the key.
    dynamic_cast<vek::envelope*>(e.findlistitem(1, 2001))->getkey(0ul, first);
    EXPECT_EQ(first.getvalue(0), 0.0f);
    EXPECT_EQ(first.getvalue(1), 0.0f);
}

TEST_F(script, everycomponentthatchangesiswritteninchannelorder) {
    addoptions();
    addobject(8001, placement(1, 0, 0), false);
    // Both keys hold the same values, so this envelope writes nothing; all lines below come from
    // the second one, where each of the nine components changes.
    addenvelope(2001, 8001, 3,
                {{0.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {1.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9}}});
    addenvelope(2002, 8001, 3,
                {{0.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {1.0f, {2, 3, 4, 5, 6, 7, 8, 9, 10}}});
    // Within one key the channels follow each other from x to sz, and then comes the next key. The
    // signs are those of the static lines: z, ox and oy are negated.
    EXPECT_EQ(linesof(build(), "Timed("),
              (lines{"Timed(0,0,6,8001,x,1,0,0,0)", "Timed(0,0,6,8001,y,2,0,0,0)",
                     "Timed(0,0,6,8001,z,-3,0,0,0)", "Timed(0,0,6,8001,ox,-4,0,0,0)",
                     "Timed(0,0,6,8001,oy,-5,0,0,0)", "Timed(0,0,6,8001,oz,6,0,0,0)",
                     "Timed(0,0,6,8001,sx,7,0,0,0)", "Timed(0,0,6,8001,sy,8,0,0,0)",
                     "Timed(0,0,6,8001,sz,9,0,0,0)", "Timed(0,1,6,8001,x,2,0,0,0)",
                     "Timed(0,1,6,8001,y,3,0,0,0)", "Timed(0,1,6,8001,z,-4,0,0,0)",
                     "Timed(0,1,6,8001,ox,-5,0,0,0)", "Timed(0,1,6,8001,oy,-6,0,0,0)",
                     "Timed(0,1,6,8001,oz,7,0,0,0)", "Timed(0,1,6,8001,sx,8,0,0,0)",
                     "Timed(0,1,6,8001,sy,9,0,0,0)", "Timed(0,1,6,8001,sz,10,0,0,0)"}));
}

TEST_F(script, flightrotationturnsthekeysoftopleveltransitionobjects) {
    struct flightcase {
        char const* what;
        float flight;
        bool transition;
        bool child;
        bool objectrotation;
        lines expected;
    };
    // Keys after the first have their position turned by the flight angle: 90 degrees takes (3, 4)
    // to (4, -3) and 270 takes it to (-4, 3). With object rotation the middle key's oz follows the
    // shorter way round: 20 - 90 = -70, or for 270 degrees 20 + 90 = 110. The last key's oz keeps
    // its 30. A child, or an object that is no transition object, is not turned at all.
    flightcase const cases[] = {
        {"above 180 degrees",
         270.0f,
         true,
         false,
         true,
         {"Timed(0,0,6,8001,x,3,0,0,0)", "Timed(0,0,6,8001,y,4,0,0,0)",
          "Timed(0,0,6,8001,oz,10,0,0,0)", "Timed(0,0.5,6,8001,x,-4,0,0,0)",
          "Timed(0,0.5,6,8001,y,3,0,0,0)", "Timed(0,0.5,6,8001,oz,110,0,0,0)",
          "Timed(0.5,1,6,8001,x,-4,0,0,0)", "Timed(0.5,1,6,8001,y,3,0,0,0)",
          "Timed(0.5,1,6,8001,oz,30,0,0,0)"}},
        {"at most 180 degrees",
         90.0f,
         true,
         false,
         true,
         {"Timed(0,0,6,8001,x,3,0,0,0)", "Timed(0,0,6,8001,y,4,0,0,0)",
          "Timed(0,0,6,8001,oz,10,0,0,0)", "Timed(0,0.5,6,8001,x,4,0,0,0)",
          "Timed(0,0.5,6,8001,y,-3,0,0,0)", "Timed(0,0.5,6,8001,oz,-70,0,0,0)",
          "Timed(0.5,1,6,8001,x,4,0,0,0)", "Timed(0.5,1,6,8001,y,-3,0,0,0)",
          "Timed(0.5,1,6,8001,oz,30,0,0,0)"}},
        {"without object rotation",
         90.0f,
         true,
         false,
         false,
         {"Timed(0,0,6,8001,x,3,0,0,0)", "Timed(0,0,6,8001,y,4,0,0,0)",
          "Timed(0,0,6,8001,oz,10,0,0,0)", "Timed(0,0.5,6,8001,x,4,0,0,0)",
          "Timed(0,0.5,6,8001,y,-3,0,0,0)", "Timed(0,0.5,6,8001,oz,20,0,0,0)",
          "Timed(0.5,1,6,8001,x,4,0,0,0)", "Timed(0.5,1,6,8001,y,-3,0,0,0)",
          "Timed(0.5,1,6,8001,oz,30,0,0,0)"}},
        {"a child object",
         90.0f,
         true,
         true,
         true,
         {"Timed(0,0,6,8001,x,3,0,0,0)", "Timed(0,0,6,8001,y,4,0,0,0)",
          "Timed(0,0,6,8001,oz,10,0,0,0)", "Timed(0,0.5,6,8001,x,3,0,0,0)",
          "Timed(0,0.5,6,8001,y,4,0,0,0)", "Timed(0,0.5,6,8001,oz,20,0,0,0)",
          "Timed(0.5,1,6,8001,x,3,0,0,0)", "Timed(0.5,1,6,8001,y,4,0,0,0)",
          "Timed(0.5,1,6,8001,oz,30,0,0,0)"}},
        {"no transition object",
         90.0f,
         false,
         false,
         true,
         {"Timed(0,0,6,8001,oz,10,0,0,0)", "Timed(0,0.5,6,8001,oz,20,0,0,0)",
          "Timed(0.5,1,6,8001,oz,30,0,0,0)"}},
    };
    auto* o = addoptions();
    // Exists to serve as the parent in the child case. It has no envelope, so it adds no Timed
    // lines of its own.
    addobject(8000, placement(1, 0, 0), false);
    auto* obj = addobject(8001, placement(1, 0, 0), false);
    addenvelope(2001, 8001, 3,
                {{0.0f, {3, 4, 1, 0, 0, 10, 1, 1, 1}},
                 {0.5f, {3, 4, 1, 0, 0, 20, 1, 1, 1}},
                 {1.0f, {3, 4, 1, 0, 0, 30, 1, 1, 1}}});
    for (flightcase const& c : cases) {
        o->setflightrotation(c.flight);
        o->setobjectrotation(c.objectrotation);
        obj->settransition(c.transition);
        // A parent of 0 makes the object top-level again, since the same object runs through all
        // the cases.
        obj->setparent(c.child ? 8000 : 0);
        EXPECT_EQ(linesof(build(), "Timed("), c.expected) << c.what;
    }
}

TEST_F(script, reversedflightleavesthekeyattheeffectsendunturned) {
    auto* o = addoptions();
    o->setreverse(true);
    o->setflightrotation(90.0f);
    auto* obj = addobject(8001, placement(1, 0, 0), false);
    obj->settransition(true);
    // Both keys hold the same position, so any difference between the written values comes from
    // the flight rotation.
    addenvelope(2001, 8001, 3,
                {{0.0f, {3, 4, 1, 0, 0, 0, 1, 1, 1}}, {1.0f, {3, 4, 1, 0, 0, 0, 1, 1, 1}}});
    // Played backwards, the key at 1.0 ends its span at 0 and is turned; the key at 0.0 ends
    // its span at 1.0 and is not.
    EXPECT_EQ(linesof(build(), "Timed("),
              (lines{"Timed(0,0,6,8001,x,4,0,0,0)", "Timed(0,0,6,8001,y,-3,0,0,0)",
                     "Timed(0,1,6,8001,x,3,0,0,0)", "Timed(0,1,6,8001,y,4,0,0,0)"}));
}

TEST_F(script, dissolveandmorphenvelopes) {
    addoptions();
    addsurface(4001, rgba(1, 1, 1, 1));
    addsurface(4002, rgba(1, 1, 1, 1));
    auto* obj = addobject(8001, placement(1, 0, 0), false, 0, {4001, 4002});
    // A dissolve is written as opacity: 0 gives ta 1, and 0.75 gives 0.25. The second key has type
    // 1, which appears as shape 0.
    addenvelope(2001, 8001, 1, {{0.0f, {0}}, {1.0f, {0.75f}, 1}});
    addenvelope(2002, 8001, 2, {{1.0f, {2}}});
    // Just three values per key, the position; with x the one component that changes, the rotation
    // and scale channels stay out.
    addenvelope(2003, 8001, 3, {{0.0f, {1, 0, 0}}, {1.0f, {2, 0, 0}}});
    // Attribute 4 of an object has no channel in the script, so nothing below refers to it.
    addenvelope(2004, 8001, 4, {{1.0f, {1, 2, 3}}});
    lines const dissolving{"Timed(0,0,6,8001,ta,1,0,0,0)", "Timed(0,1,0,8001,ta,0.25,0,0,0)"};
    lines const morphing{"Timed(0,1,6,8001,mrph,2,0,0,0)"};
    lines const moving{"Timed(0,0,6,8001,x,1,0,0,0)", "Timed(0,1,6,8001,x,2,0,0,0)"};
    // Of the object's envelopes only the dissolve is repeated for the sub-object; morph and
    // placement reach it through its parent.
    lines const sub{"Timed(0,0,6,56081,ta,1,0,0,0)", "Timed(0,1,0,56081,ta,0.25,0,0,0)"};

    lines objects = objectlines();
    lines expected = dissolving;
    expected.insert(expected.end(), morphing.begin(), morphing.end());
    expected.insert(expected.end(), moving.begin(), moving.end());
    expected.insert(expected.end(), sub.begin(), sub.end());
    EXPECT_EQ(linesof(objects, "Timed("), expected);
    // Without a dissolve of its own the object is given its transparency mode first.
    lines const tm = linesof(objects, "Set(tm,");
    // One line for the object and one for its sub-object, both caused by the dissolve envelope
    // because neither has a static dissolve.
    EXPECT_EQ(tm, (lines{"Set(tm,1)", "Set(tm,1)"}));

    obj->setdissolve(0.5f);
    objects = objectlines();
    // Now tm comes from the object and each sub-object, and not from the envelope.
    std::size_t envelopetm = 0;
    for (std::size_t i = 0; i + 1 < objects.size(); ++i) {
        // The envelope's own mode line stands directly before a Timed line, which tells it apart
        // from the static one that follows "Set(ta,...)".
        if (objects[i] == "Set(tm,1)" && objects[i + 1].rfind("Timed(", 0) == 0) {
            ++envelopetm;
        }
    }
    EXPECT_EQ(envelopetm, 0u);
    EXPECT_EQ(linesof(objects, "Set(tm,").size(), 2u);
}

TEST_F(script, objectwithoutsurfacesgetsitssegmentsonce) {
    addoptions();
    addobject(8001, placement(1, 0, 0), false);
    addenvelope(2001, 8001, 2, {{0.0f, {1}}});
    // The segments end the object even though there is no surface to write them for, and the count
    // below makes sure that they come once.
    EXPECT_EQ(objectlines().back(), "Timed(0,0,6,8001,mrph,1,0,0,0)");
    EXPECT_EQ(linesof(objectlines(), "Timed(").size(), 1u);
}

TEST_F(script, surfaceenvelopesbecomecolourchannels) {
    addoptions();
    addsurface(4001, rgba(1, 1, 1, 1));
    auto* obj = addobject(8001, placement(1, 0, 0), false, 0, {4001});
    obj->setdissolve(0.25f);
    // A colour key feeds six channels: the colour itself and an eighth of it as ambient, so 0.5
    // gives 0.0625 and 0.25 gives 0.03125.
    addenvelope(2001, 4001, 1, {{1.0f, {0.5f, 0.25f, 1.0f}}});
    addenvelope(2002, 4001, 2, {{1.0f, {0.1f, 0.2f, 0.3f}}});
    addenvelope(2003, 4001, 3, {{1.0f, {0.7f}}});
    // Attribute 4 of a surface gives no line, which is why the list goes from sp straight to smoo.
    addenvelope(2004, 4001, 4, {{1.0f, {1, 1, 1}}});
    addenvelope(2005, 4001, 5, {{1.0f, {1}}});
    // The opacity is reduced by the object's static dissolve of 0.25: 0.75 becomes 0.5, and 0.1
    // would fall below zero and is held at 0.
    addenvelope(2006, 4001, 17, {{0.5f, {0.75f}}, {1.0f, {0.1f}}});
    EXPECT_EQ(linesof(objectlines(), "Timed("),
              (lines{"Timed(0,1,6,8001,dr,0.5,0,0,0)", "Timed(0,1,6,8001,dg,0.25,0,0,0)",
                     "Timed(0,1,6,8001,db,1,0,0,0)", "Timed(0,1,6,8001,ar,0.0625,0,0,0)",
                     "Timed(0,1,6,8001,ag,0.03125,0,0,0)", "Timed(0,1,6,8001,ab,0.125,0,0,0)",
                     "Timed(0,1,6,8001,sr,0.1,0,0,0)", "Timed(0,1,6,8001,sg,0.2,0,0,0)",
                     "Timed(0,1,6,8001,sb,0.3,0,0,0)", "Timed(0,1,6,8001,sp,0.7,0,0,0)",
                     "Timed(0,1,6,8001,smoo,1,0,0,0)", "Timed(0,0.5,6,8001,ta,0.5,0,0,0)",
                     "Timed(0.5,1,6,8001,ta,0,0,0,0)"}));
}

TEST_F(script, lightdirectionenvelopesgivelightsegments) {
    auto* o = addoptions();
    o->setholdend(0.5f);
    // A key holds an angle, but the script gets the vector it stands for, in two channels: 0
    // degrees is (0, -1) and 90 degrees is (-1, 0). With an end hold of 0.5 the key at 1 ends at
    // 0.5 and each channel is closed by a line at 1.
    addenvelope(2001, 1000, 7, {{0.0f, {0}}, {1.0f, {90}, 1}});
    // Other attributes of the options give nothing.
    addenvelope(2002, 1000, 8, {{1.0f, {1}}});
    EXPECT_EQ(
        linesof(build(), "Timed("),
        (lines{"Timed(0,0,6,9001,ox,0,0,0,0)", "Timed(0,0,6,9001,oy,-1,0,0,0)",
               "Timed(0,0.5,1,9001,ox,-1,0,0,0)", "Timed(1,1,1,9001,ox,-1,0,0,0)",
               "Timed(0,0.5,1,9001,oy,0.000000,0,0,0)", "Timed(1,1,1,9001,oy,0.000000,0,0,0)"}));
}

// Several objects with children, surfaces, pictures and envelopes of every attribute the
// script carries, played in reverse with holds at both ends.
TEST_F(script, fulleffectinreversewithholds) {
    auto* o = addoptions();
    // Reverse and holds together move a key from t to 0.1 + 0.7 * (1 - t): 1 goes to 0.1, 0.5 to
    // 0.45, 0.25 to 0.625 and 0 to 0.8. These are the end times in the expected lines below, where
    // the last key of each envelope comes first.
    o->setreverse(true);
    o->setholdstart(0.1f);
    o->setholdend(0.2f);
    o->setbestrender(false);
    o->setlightdirection(30.0f);
    auto* cam = add<vek::camera>(5, 6000);
    cam->setnear(0.5f);
    cam->setfar(50.0f);
    addmedia(3001, "{prodpath}:images:wood.tga");
    addmedia(3002, "Host Video 1");

    auto* s1 = addsurface(4001, rgba(0.8f, 0.4f, 0.2f, 1), 0.5f);
    s1->setspecular(rgba(1, 0.5f, 0.25f, 1));
    s1->setsmooth(true);
    s1->setdoublesided(true);
    // Its static opacity on object 8001 is 0.75 - 0.25 = 0.5, written after the sub-object's own
    // 0.75, so both pairs of lines appear. With a shine of 0 its white specular colour is written
    // as 0.
    auto* s2 = addsurface(4002, rgba(1, 1, 1, 0.75f), 0.0f, 3001);
    s2->setspecular(rgba(1, 1, 1, 1));
    addsurface(4003, rgba(1, 1, 1, 1), 0.0f, 3002);
    addsurface(4004, rgba(1, 1, 1, 1), 0.0f, 3001);

    auto* a = addobject(8001, placement(1, 2, 3, 10, 20, 30), true, 0, {4001, 4002});
    a->setfilename("{prodpath}:objects:cube.vko");
    a->setpivot({0.5f, 0.0f, -0.25f});
    a->setmorph(0.5f);
    a->setdissolve(0.25f);
    // At the origin and without rotation, so it is nudged although it is a child; a depth of 0
    // gives -0.003 and 0.006.
    addobject(8002, placement(0, 0, 0), false, 8001);
    addobject(8003, placement(0, 0, -1), false, 0, {4003});
    addobject(8004, placement(0.5f, 0, 2), true, 8003, {4004})
        ->setfilename("{prodpath}:objects:d.vko");

    addenvelope(2001, 1000, 7, {{0.0f, {0}}, {1.0f, {90}, 1, {0.5f, 0, 0}}});
    addenvelope(2010, 4001, 1, {{0.5f, {0.4f, 0.2f, 0.1f}, 2}});
    // Less the dissolve of 0.25, the 0.9 becomes 0.65 and the 0.1 is held at 0.
    addenvelope(2011, 4001, 17, {{0.0f, {0.9f}, 0, {0.25f, -0.5f, 1}}, {1.0f, {0.1f}, 1}});
    addenvelope(2012, 4002, 2, {{0.0f, {0.3f, 0.6f, 0.9f}}});
    addenvelope(2013, 4002, 3, {{1.0f, {0.7f}, 2}});
    addenvelope(2014, 4002, 5, {{1.0f, {1}}});
    addenvelope(2015, 4002, 4, {{1.0f, {1, 1, 1}}});
    addenvelope(2020, 8001, 1, {{0.0f, {0}}, {1.0f, {1}}});
    // Only x and sx differ between the keys, so each key writes these two channels and skips the
    // other seven.
    addenvelope(2021, 8001, 3,
                {{0.0f, {1, 2, 3, 10, 20, 30, 1, 1, 1}},
                 {0.25f, {1, 2, 3, 10, 20, 30, 2, 1, 1}},
                 {1.0f, {5, 2, 3, 10, 20, 30, 2, 1, 1}}});
    addenvelope(2022, 8001, 2, {{1.0f, {1}, 1}});
    addenvelope(2023, 8001, 4, {{1.0f, {1, 1, 1}}});
    // Object 8002 has no static dissolve, so the envelope brings its own "Set(tm,1)" line before
    // the segments.
    addenvelope(2030, 8002, 1, {{0.5f, {0.5f}, 1}});
    // A single key has nothing to differ from, so this placement writes no segments.
    addenvelope(2031, 8002, 3, {{0.0f, {0, 0, 0, 0, 0, 0, 1, 1, 1}}});

    lines const expected{
        ";s3d",
        "Quality(H,4,p)",
        "Load(3DSceneIF,3DSceneIF)",
        "Set(fov,41.1121)",
        "Set(fclp,0.5)",
        "Set(bclp,50)",
        // The light, and its direction key by key, the last key first.
        "Load(9001,Light.0)",
        "Set(ox,-0.5)",
        "Set(oy,-0.866025)",
        "Set(oz,1)",
        "Set(sr,1)",
        "Set(sg,1)",
        "Set(sb,1)",
        "Timed(0,0,1,9001,ox,-1,0,0,0)",
        "Timed(0.1,0.1,1,9001,ox,-1,0.5,0,0)",
        "Timed(0,0,1,9001,oy,0.000000,0,0,0)",
        "Timed(0.1,0.1,1,9001,oy,0.000000,0.5,0,0)",
        "Timed(0,0,1,9001,ox,0,0,0,0)",
        "Timed(0.1,0.8,6,9001,ox,0,0,0,0)",
        "Timed(1,1,1,9001,ox,0,0,0,0)",
        "Timed(0,0,1,9001,oy,-1,0,0,0)",
        "Timed(0.1,0.8,6,9001,oy,-1,0,0,0)",
        "Timed(1,1,1,9001,oy,-1,0,0,0)",
        "Load(9999,\"null.vko\",4)",
        "Set(z,4)",
        // Object 8001 with its first surface, double-sided.
        "Load(8001,\"{M}\\objects\\cube.vko/b\",-3)",
        "ChildFrom(9999)",
        "Set(x,1)",
        "Set(y,2)",
        "Set(z,-3)",
        "Set(ox,-10)",
        "Set(oy,-20)",
        "Set(oz,30)",
        "Set(sx,1)",
        "Set(sy,1)",
        "Set(sz,1)",
        "Set(rpx,-0.5)",
        "Set(rpz,-0.25)",
        "Set(mrph,0.5)",
        "Set(ta,0.75)",
        "Set(tm,1)",
        "Set(smoo,1)",
        "Set(sp,0.5)",
        "Set(sr,1)",
        "Set(sg,0.5)",
        "Set(sb,0.25)",
        "Set(dr,0.8)",
        "Set(dg,0.4)",
        "Set(db,0.2)",
        "Set(ar,0.1)",
        "Set(ag,0.05)",
        "Set(ab,0.025)",
        // Surface 4001: colour, one step key at 0.5.
        "Timed(0,0,1,8001,dr,0.4,0,0,0)",
        "Timed(0.1,0.45,7,8001,dr,0.4,0,0,0)",
        "Timed(0,0,1,8001,dg,0.2,0,0,0)",
        "Timed(0.1,0.45,7,8001,dg,0.2,0,0,0)",
        "Timed(0,0,1,8001,db,0.1,0,0,0)",
        "Timed(0.1,0.45,7,8001,db,0.1,0,0,0)",
        "Timed(0,0,1,8001,ar,0.05,0,0,0)",
        "Timed(0.1,0.45,7,8001,ar,0.05,0,0,0)",
        "Timed(0,0,1,8001,ag,0.025,0,0,0)",
        "Timed(0.1,0.45,7,8001,ag,0.025,0,0,0)",
        "Timed(0,0,1,8001,ab,0.0125,0,0,0)",
        "Timed(0.1,0.45,7,8001,ab,0.0125,0,0,0)",
        // Surface 4001: opacity less the object's dissolve.
        "Timed(0,0,1,8001,ta,0,0,0,0)",
        "Timed(0.1,0.1,0,8001,ta,0,0,0,0)",
        "Timed(0,0,1,8001,ta,0.65,0,0,0)",
        "Timed(0.1,0.8,6,8001,ta,0.65,0.25,-0.5,1)",
        "Timed(1,1,1,8001,ta,0.65,0,0,0)",
        // Object 8001: dissolve.
        "Timed(0,0,1,8001,ta,0,0,0,0)",
        "Timed(0.1,0.1,6,8001,ta,0,0,0,0)",
        "Timed(0,0,1,8001,ta,1,0,0,0)",
        "Timed(0.1,0.8,6,8001,ta,1,0,0,0)",
        "Timed(1,1,1,8001,ta,1,0,0,0)",
        // Object 8001: placement, x and sx change.
        "Timed(0,0,1,8001,x,5,0,0,0)",
        "Timed(0.1,0.1,6,8001,x,5,0,0,0)",
        "Timed(0,0,1,8001,sx,2,0,0,0)",
        "Timed(0.1,0.1,6,8001,sx,2,0,0,0)",
        "Timed(0,0,1,8001,x,1,0,0,0)",
        "Timed(0.1,0.625,6,8001,x,1,0,0,0)",
        "Timed(0,0,1,8001,sx,2,0,0,0)",
        "Timed(0.1,0.625,6,8001,sx,2,0,0,0)",
        "Timed(0.625,0.8,6,8001,x,1,0,0,0)",
        "Timed(1,1,1,8001,x,1,0,0,0)",
        "Timed(0.625,0.8,6,8001,sx,1,0,0,0)",
        "Timed(1,1,1,8001,sx,1,0,0,0)",
        // Object 8001: morph.
        "Timed(0,0,1,8001,mrph,1,0,0,0)",
        "Timed(0.1,0.1,0,8001,mrph,1,0,0,0)",
        // The second surface of 8001 as a sub-object.
        "LoadSub(56081,\"1\",8001,0)",
        "ChildFrom(8001)",
        "Set(x,0)",
        "Set(y,0)",
        "Set(z,0)",
        "Set(sx,1)",
        "Set(sy,1)",
        "Set(sz,1)",
        "Set(ta,0.75)",
        "Set(tm,1)",
        "Set(ta,0.5)",
        "Set(tm,1)",
        "Set(sp,0)",
        "Set(sr,0)",
        "Set(sg,0)",
        "Set(sb,0)",
        "AttachBmp(\"{M}\\images\\wood.tga\",0s)",
        "Timed(0,0,1,56081,sr,0.3,0,0,0)",
        "Timed(0.1,0.8,6,56081,sr,0.3,0,0,0)",
        "Timed(1,1,1,56081,sr,0.3,0,0,0)",
        "Timed(0,0,1,56081,sg,0.6,0,0,0)",
        "Timed(0.1,0.8,6,56081,sg,0.6,0,0,0)",
        "Timed(1,1,1,56081,sg,0.6,0,0,0)",
        "Timed(0,0,1,56081,sb,0.9,0,0,0)",
        "Timed(0.1,0.8,6,56081,sb,0.9,0,0,0)",
        "Timed(1,1,1,56081,sb,0.9,0,0,0)",
        "Timed(0,0,1,56081,sp,0.7,0,0,0)",
        "Timed(0.1,0.1,7,56081,sp,0.7,0,0,0)",
        "Timed(0,0,1,56081,smoo,1,0,0,0)",
        "Timed(0.1,0.1,6,56081,smoo,1,0,0,0)",
        // Only the dissolve of the object reaches its sub-object.
        "Timed(0,0,1,56081,ta,0,0,0,0)",
        "Timed(0.1,0.1,6,56081,ta,0,0,0,0)",
        "Timed(0,0,1,56081,ta,1,0,0,0)",
        "Timed(0.1,0.8,6,56081,ta,1,0,0,0)",
        "Timed(1,1,1,56081,ta,1,0,0,0)",
        // 8002, a child of 8001 at the origin: nudged, without a mesh or surfaces.
        "Load(8002,\"null.vko\",-0)",
        "ChildFrom(8001)",
        "Set(x,-0.003)",
        "Set(y,0.006)",
        "Set(z,-0)",
        "Set(ox,-0)",
        "Set(oy,-0)",
        "Set(oz,0)",
        "Set(sx,1)",
        "Set(sy,1)",
        "Set(sz,1)",
        "Set(tm,1)",
        "Timed(0,0,1,8002,ta,0.5,0,0,0)",
        "Timed(0.1,0.45,0,8002,ta,0.5,0,0,0)",
        // 8003 with the host's first track, swapped by the reverse.
        "Load(8003,\"null.vko\",1)",
        "ChildFrom(9999)",
        "Set(x,-0.00375)",
        "Set(y,0.0072)",
        "Set(z,1)",
        "Set(ox,-0)",
        "Set(oy,-0)",
        "Set(oz,0)",
        "Set(sx,1)",
        "Set(sy,1)",
        "Set(sz,1)",
        "Set(sp,0)",
        "Set(sr,0)",
        "Set(sg,0)",
        "Set(sb,0)",
        "Attach(ral1,0s)",
        // 8004, a child of 8003, with the picture already attached.
        "Load(8004,\"{M}\\objects\\d.vko\",-2)",
        "ChildFrom(8003)",
        "Set(x,0.5)",
        "Set(y,0)",
        "Set(z,-2)",
        "Set(ox,-0)",
        "Set(oy,-0)",
        "Set(oz,0)",
        "Set(sx,1)",
        "Set(sy,1)",
        "Set(sz,1)",
        "Set(sp,0)",
        "Set(sr,0)",
        "Set(sg,0)",
        "Set(sb,0)",
        "Attach(<0>,0s,12b)",
    };
    lines const built = build();
    EXPECT_EQ(built, expected);
    // Names the first line that differs, which is hard to find in a print of two long lists. The
    // smaller size bounds the loop, so lists of unequal length are not read past their end.
    for (std::size_t i = 0; i < std::min(built.size(), expected.size()); ++i) {
        if (built[i] != expected[i]) {
            ADD_FAILURE() << "first difference at line " << i << ": " << built[i];
            break;
        }
    }
    for (std::string const& l : built) {
        // Blanks are allowed where a mesh or bitmap file is named. A LoadSub line does not start
        // with "Load(" and is therefore checked as well.
        if (l.rfind("Load(", 0) != 0 && l.rfind("AttachBmp(", 0) != 0) {
            EXPECT_EQ(l.find(' '), std::string::npos) << l;
        }
    }
}

// Objects of the same size, so that the script grows by the same count of characters each.
void fillobjects(vek::effect& e, unsigned short count) {
    for (unsigned short i = 0; i < count; ++i) {
        vek::element* obj =
            e.newelement(7, static_cast<unsigned short>(10000 + i), 0.0f, 1.0f, 0, 0, "");
        dynamic_cast<vek::object*>(obj)->setkeypos(placement(1, 1, 1));
        e.addelement(7, obj);
    }
    e.calcpointers();
}

unsigned long scriptlength(unsigned short objects) {
    vek::effect e;
    fillobjects(e, objects);
    vekutil::text out;
    EXPECT_TRUE(SC3D_BuildScript(&e, out, false, "{M}"));
    return out.length();
}

TEST_F(script, scriptpast63000charactersbeforeanobjectisdropped) {
    unsigned long const header = scriptlength(0);
    // What one object adds. The check below with two objects confirms that the growth is linear,
    // on which the calculation of the limit rests.
    unsigned long const each = scriptlength(1) - header;
    ASSERT_EQ(scriptlength(2) - header, 2 * each);
    // The most objects for which the text before the last one holds at most 63,000
    // characters.
    auto const fitting = static_cast<unsigned short>((63000 - header) / each + 1);
    // The finished script is longer than 63,000 characters and is still kept, because the limit is
    // checked before an object and not after the last one.
    ASSERT_GT(header + fitting * each, 63000u);

    vek::effect kept;
    fillobjects(kept, fitting);
    vekutil::text out;
    EXPECT_TRUE(SC3D_BuildScript(&kept, out, false, "{M}"));
    EXPECT_EQ(out.length(), header + fitting * each);

    vek::effect dropped;
    fillobjects(dropped, fitting + 1);
    // Gives out some content first, to show that a failed build empties it rather than leaving the
    // earlier text.
    out = "earlier text";
    EXPECT_FALSE(SC3D_BuildScript(&dropped, out, false, "{M}"));
    EXPECT_EQ(out.length(), 0u);

    // The effect file then carries the empty chunk in place of the script.
    vekutil::chunk c;
    // A marker id: when no script can be built, writesc3d must leave the chunk as it was handed
    // in.
    c.id = vekutil::chunkid("KEEP");
    dropped.writesc3d(c);
    EXPECT_EQ(c.id, vekutil::chunkid("KEEP"));
    vekutil::file f;
    f.create(static_cast<unsigned char*>(nullptr), vekutil::chunkid("FLAT"), 1);
    ASSERT_TRUE(dropped.writeflatten2(f, true));
    // Copied before close, so that the bytes no longer depend on the memory the file manages.
    std::vector<unsigned char> block(f.getmemptr(), f.getmemptr() + f.getmemsize());
    f.close();
    vekutil::file in;
    in.create(block.data(), vekutil::chunkid("FLAT"), 0);
    vekutil::chunk first;
    ASSERT_EQ(in.readchunk(first), 0);
    EXPECT_EQ(first.id, 0u);
    EXPECT_EQ(first.size, 0u);
    vekutil::chunk second;
    ASSERT_EQ(in.readchunk(second), 0);
    // The header chunk follows directly, so a reader finds the rest of the effect in place after
    // the empty chunk.
    EXPECT_EQ(second.id, vekutil::chunkid("HED2"));
}

TEST_F(script, scriptbeyondwhatatextholdsisdropped) {
    addoptions();
    addobject(8001, placement(1, 0, 0), false);
    std::vector<keyspec> keys;
    // One object with 2001 morph keys. The check for 63,000 characters runs before an object and
    // so passes here; what fails is the room of the text. A line such as
    // "Timed(0.4995,0.5,6,8001,mrph,1000,0,0,0)" has 40 characters and its line end, so the keys
    // need far more than 65,534.
    for (int i = 0; i <= 2000; ++i) {
        keys.push_back({float(i) / 2000.0f, {float(i)}});
    }
    addenvelope(2001, 8001, 2, keys);
    e.calcpointers();
    vekutil::text out;
    EXPECT_FALSE(SC3D_BuildScript(&e, out, false, "{M}"));
    EXPECT_EQ(out.length(), 0u);
}

TEST_F(script, scriptisappendedandanulleffectgivesnothing) {
    addoptions();
    e.calcpointers();
    // Ends with a line break of its own, because the script is appended as it is and its first
    // line would otherwise run on from this text.
    vekutil::text out("previous\r\n");
    ASSERT_TRUE(SC3D_BuildScript(&e, out, false, "{M}"));
    lines const all = splitlines(out.cstring());
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], "previous");
    EXPECT_EQ(all[1], ";s3d");
    EXPECT_FALSE(SC3D_BuildScript(nullptr, out, false, "{M}"));
    // Compares with the lines of the successful build: a null effect returns before out is
    // touched, unlike a script that grew too long.
    EXPECT_EQ(splitlines(out.cstring()), all);
}

TEST_F(script, effectwithoutoptionsisdescribedwiththedefaults) {
    addobject(8001, placement(1, 0, 0), false);
    lines const all = build();
    ASSERT_GE(all.size(), 9u);
    // The defaults show in the lines: no letter after the 4 and no ";prv", a light direction of 0,
    // and shine switched on, hence the ones at the end.
    EXPECT_EQ(lines(all.begin(), all.begin() + 9),
              (lines{";s3d", "Quality(H,4)", "Load(9001,Light.0)", "Set(ox,0)", "Set(oy,-1)",
                     "Set(oz,1)", "Set(sr,1)", "Set(sg,1)", "Set(sb,1)"}));
}

TEST_F(script, effectfilescriptnamestheproductfolderbytheenginesmacro) {
    addoptions();
    addobject(8001, placement(1, 0, 0), true)->setfilename("{prodpath}:objects:a.vko");
    e.calcpointers();
    vekutil::chunk c;
    e.writesc3d(c);
    ASSERT_EQ(c.id, vekutil::chunkid("SC3D"));
    // Built from pointer and size, so the check does not rely on a terminating zero in the chunk's
    // data.
    lines const all = splitlines(std::string(reinterpret_cast<char const*>(c.data), c.size));
    // The macro here is chosen by writesc3d and not by the test. It survives in the file name
    // because it is not registered as a path, unlike prodpath in SetUp.
    EXPECT_EQ(linesof(all, "Load(8001,"),
              (lines{"Load(8001,\"{rtprodpath}\\objects\\a.vko\",-0)"}));
}

} // namespace
