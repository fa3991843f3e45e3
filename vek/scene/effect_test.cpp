// Tests of the effect document: names, links, destruction, copies, defaults and the frame cycle.
#include "vek/scene/effect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/testsupport/recorder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/render/host.h"
#include "vek/render/render.h"
#include "vek/scene/camera.h"
#include "vek/scene/envelope.h"
#include "vek/scene/light.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/file.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/littleendian.h"
#include "vek/util/registry.h"

namespace {

using vek::effect;
using vek::element;
using vektest::journal;
using vektest::recorder;

// Adds an element of the type under a given name and returns it.
element* addnamed(effect& e, unsigned short type, unsigned short name, unsigned short modify = 0,
                  unsigned short parent = 0) {
    // The span 0.0 to 1.0 covers the whole effect. The effect owns the result, and modify and
    // parent stay bare names until the test calls calcpointers.
    element* made = e.newelement(type, name, 0.0f, 1.0f, modify, parent, "");
    e.addelement(type, made);
    return made;
}

// Covers the empty list, a gap that is not filled, and a last name that is not the highest. The
// longest walk is 6003, 6004, 6001, 6002: it starts one above 6002, passes 6003 and 6004 as taken,
// and stops at 6005.
TEST(effectnames, newelementidfollowsthelastnameandskipstakenones) {
    struct testcase {
        std::vector<unsigned short> cameras;
        unsigned short expected;
    };
    testcase const cases[] = {
        {{}, 6000},           {{6000, 6002}, 6003},       {{6001}, 6002},
        {{6001, 6000}, 6002}, {{6005, 6006, 6007}, 6008}, {{6003, 6004, 6001, 6002}, 6005},
    };
    for (testcase const& c : cases) {
        effect e;
        for (unsigned short name : c.cameras) {
            addnamed(e, 5, name);
        }
        EXPECT_EQ(e.newelementid(5), c.expected) << "cameras: " << c.cameras.size();
    }
}

// Nothing is added in the loop, so each list is empty and the start value (type + 1) * 1000 shows:
// 1000 for the options up to 8000 for the objects.
TEST(effectnames, eachtypedrawsfromitsownthousand) {
    effect e;
    for (unsigned short t = 0; t < 8; ++t) {
        EXPECT_EQ(e.newelementid(t), (t + 1) * 1000) << t;
    }
    // Only the type's own list is searched.
    addnamed(e, 6, 6000);
    EXPECT_EQ(e.newelementid(5), 6000);
}

// Type 2 is missing from the loop because a plug-in element comes from the catalogue of a host and
// not from a constructor called in newelement.
TEST(effectnames, newelementmakeseverybuiltintypewithoutaddingit) {
    effect e;
    for (unsigned short t : {0, 1, 3, 4, 5, 6, 7}) {
        element* made = e.newelement(t, 0.25f, 0.75f, 12, 34, "");
        ASSERT_NE(made, nullptr) << t;
        EXPECT_EQ(made->getelementtype(), t);
        // The name is the start value of the type in each round, since no element made here enters
        // a list.
        EXPECT_EQ(made->getname(), (t + 1) * 1000);
        EXPECT_EQ(made->getstart(), 0.25f);
        EXPECT_EQ(made->getend(), 0.75f);
        EXPECT_EQ(made->getmodify(), 12);
        EXPECT_EQ(made->getparent(), 34);
        EXPECT_EQ(e.getlistcount(t), 0u);
        // newelement leaves ownership with the caller until addelement, so the test has to delete
        // what it made.
        delete made;
    }
    std::unique_ptr<element> opt(e.newelement(0, ""));
    EXPECT_NE(dynamic_cast<vek::options*>(opt.get()), nullptr);
    EXPECT_EQ(e.newelement(8, ""), nullptr);
    // A plug-in needs the catalogue of a host, reached through the render context.
    EXPECT_EQ(e.newelement(2, "Anything"), nullptr);
    vek::render r;
    e.setrender(&r);
    // A render context that was set up without a host of the test's own does not make the plug-in
    // either.
    EXPECT_EQ(e.newelement(2, "Anything"), nullptr);
}

// The short overload passes name 0 and an empty span as placeholders, because the head is expected
// from the chunk that is read next. It does not draw a name from newelementid.
TEST(effectnames, newelementfromachunkhasnonameandnospan) {
    effect e;
    element* made = e.newelement(6, "");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getname(), 0);
    EXPECT_EQ(made->getstart(), 0.0f);
    EXPECT_EQ(made->getend(), 0.0f);
    delete made;
}

// Three lights and a camera cover both sides of the search. For c, "Light" is held by a and "Light
// 1" by b, so the second number is the first one free.
TEST(effectnames, uniquetextnamecountsupfromthecurrentname) {
    effect e;
    element* a = addnamed(e, 6, 7000);
    element* b = addnamed(e, 6, 7001);
    element* c = addnamed(e, 6, 7002);
    element* camera = addnamed(e, 5, 6000);
    a->settextname("Light");
    b->settextname("Light 1");
    c->settextname("Light");
    // The camera holds the very name that c is to get; it must not count, as only the list of the
    // element's own type is searched.
    camera->settextname("Light 2");
    e.uniquetextname(c);
    EXPECT_EQ(c->gettextname(), "Light 2");
    // Its own name does not clash.
    e.uniquetextname(b);
    EXPECT_EQ(b->gettextname(), "Light 1");
    // An element outside the lists is compared with the list of its type.
    element* loose = e.newelement(6, "");
    loose->settextname("Light 1");
    e.uniquetextname(loose);
    // The number is added to the whole current name.
    EXPECT_EQ(loose->gettextname(), "Light 1 1");
    // The loose light was never added, so the effect will not delete it.
    delete loose;
    // A null element has to be ignored without a crash.
    e.uniquetextname(nullptr);
}

// The second light shares the name 6000 with the camera, so that the order in which finditem walks
// the types can be seen. Index 2 and type 9 lie just outside and beyond the valid ranges and must
// give null.
TEST(effectlists, accessorsandlookups) {
    effect e;
    element* cam = addnamed(e, 5, 6000);
    element* light = addnamed(e, 6, 7000);
    element* second = addnamed(e, 6, 6000);
    EXPECT_EQ(e.getlistcount(6), 2u);
    EXPECT_EQ(e.getlistitem(6, 1), second);
    EXPECT_EQ(e.getlistitem(6, 2), nullptr);
    EXPECT_EQ(e.getlistitem(9, 0), nullptr);
    EXPECT_EQ(e.findlistitem(6, 7000), light);
    EXPECT_EQ(e.findlistitem(6, 1), nullptr);
    // Lists are searched in type order.
    EXPECT_EQ(e.finditem(6000), cam);
    // getlist hands out an untyped pointer, and the cast back has to name exactly
    // vek::elementlist.
    auto* list = static_cast<vek::elementlist*>(e.getlist(6));
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0], light);
    // Both arguments are ones that addelement ignores; the count for type 9 reads 0 because the
    // type has no list.
    e.addelement(9, nullptr);
    EXPECT_EQ(e.getlistcount(9), 0u);
}

// One effect holds an example of each link: two envelopes on a camera, one with a target name that
// does not exist, a light with a parent, a surface with a medium and one without, and an object
// with three surface slots.
TEST(effectlinks, calcpointersresolveseverykindoflink) {
    effect e;
    element* cam = addnamed(e, 5, 6000);
    element* env1 = addnamed(e, 1, 2000, 6000);
    element* env2 = addnamed(e, 1, 2001, 6000);
    element* stray = addnamed(e, 1, 2002, 4242);
    element* child = addnamed(e, 6, 7000, 0, 6000);
    auto* med = static_cast<vek::media*>(addnamed(e, 3, 4000));
    auto* srf = static_cast<vek::surface*>(addnamed(e, 4, 5000));
    auto* bare = static_cast<vek::surface*>(addnamed(e, 4, 5001));
    auto* obj = static_cast<vek::object*>(addnamed(e, 7, 8000));
    auto* opt = static_cast<vek::options*>(addnamed(e, 0, 1000));
    srf->setmedianame(4000);
    obj->createsurfacelist(3);
    // The ids are out of list order, and 5999 belongs to no surface, so the test tells a lookup by
    // name from one by position.
    obj->setsurfaceid(0, 5001);
    obj->setsurfaceid(1, 5000);
    obj->setsurfaceid(2, 5999);
    // The options element is in its list already, but the reference is set only by calcpointers.
    EXPECT_EQ(e.getoptions(), nullptr);

    e.calcpointers();
    EXPECT_EQ(e.getoptions(), opt);
    EXPECT_EQ(env1->getmodifyptr(), cam);
    EXPECT_EQ(env2->getmodifyptr(), cam);
    ASSERT_EQ(cam->getmodifiercount(), 2u);
    EXPECT_EQ(cam->getmodifier(0), env1);
    EXPECT_EQ(cam->getmodifier(1), env2);
    EXPECT_EQ(stray->getmodifyptr(), nullptr);
    EXPECT_EQ(child->getparentptr(), cam);
    ASSERT_EQ(cam->getchildcount(), 1u);
    EXPECT_EQ(cam->getchild(0), child);
    EXPECT_EQ(srf->getmediaptr(), med);
    EXPECT_EQ(bare->getmediaptr(), nullptr);
    EXPECT_EQ(obj->getsurfaceptr(0), bare);
    EXPECT_EQ(obj->getsurfaceptr(1), srf);
    EXPECT_EQ(obj->getsurfaceptr(2), nullptr);

    // A second pass rebuilds the lists instead of adding to them.
    env2->setmodify(0);
    e.calcpointers();
    EXPECT_EQ(cam->getmodifiercount(), 1u);
    EXPECT_EQ(env2->getmodifyptr(), nullptr);
    EXPECT_EQ(cam->getchildcount(), 1u);
}

// Destruction runs down the chain: camera 6000 takes envelopes 2000 and 2001 with it, and 2001
// takes 2002. Envelope 2003 has no target and stays. The light is a child and not a modifier, so
// it survives with its parent name set to 0.
TEST(effectlinks, destroyingatargetdestroysitsmodifiersandfreesitschildren) {
    effect e;
    element* cam = addnamed(e, 5, 6000);
    addnamed(e, 1, 2000, 6000);
    addnamed(e, 1, 2001, 6000);
    addnamed(e, 1, 2002, 2001); // animates an envelope: dies with it
    element* keep = addnamed(e, 1, 2003);
    element* child = addnamed(e, 6, 7000, 0, 6000);
    e.calcpointers();

    e.destroyelement(cam);
    EXPECT_EQ(e.getlistcount(5), 0u);
    ASSERT_EQ(e.getlistcount(1), 1u);
    EXPECT_EQ(e.getlistitem(1, 0), keep);
    EXPECT_EQ(e.getlistitem(6, 0), child);
    EXPECT_EQ(child->getparent(), 0);
    EXPECT_EQ(child->getparentptr(), nullptr);
    e.destroyelement(nullptr);
}

// The envelope has a target and a parent at once, so destroying it must take it off two lists of
// two different elements, both of which stay alive.
TEST(effectlinks, destroyingamodifierunlinksitfromitstarget) {
    effect e;
    element* cam = addnamed(e, 5, 6000);
    element* parent = addnamed(e, 6, 7000);
    addnamed(e, 1, 2000, 6000, 7000);
    e.calcpointers();
    e.destroyelement(1, 2000);
    EXPECT_EQ(cam->getmodifiercount(), 0u);
    EXPECT_EQ(parent->getchildcount(), 0u);
    // Names not found and types above 7 are ignored.
    e.destroyelement(1, 2000);
    // Type 12 comes with a name that a camera does have: the call must not fall back to a search
    // over the other types.
    e.destroyelement(12, 6000);
    EXPECT_EQ(e.getlistcount(5), 1u);
}

// The reference must be null straight after the call, without another calcpointers, or getoptions
// would hand out a deleted element.
TEST(effectlinks, destroyingtheoptionsclearstheoptionsreference) {
    effect e;
    element* opt = addnamed(e, 0, 1000);
    e.calcpointers();
    ASSERT_EQ(e.getoptions(), opt);
    e.destroyelement(opt);
    EXPECT_EQ(e.getoptions(), nullptr);
    EXPECT_EQ(e.getlistcount(0), 0u);
}

// Checks the references that are no modifier or child links: from a surface to its medium and from
// an object to its surface. The medium goes first, while the surface that pointed to it is still
// there to be asked.
TEST(effectlinks, destroyedsurfacesandmedialeavenopointersbehind) {
    effect e;
    element* med = addnamed(e, 3, 4000);
    auto* srf = static_cast<vek::surface*>(addnamed(e, 4, 5000));
    auto* obj = static_cast<vek::object*>(addnamed(e, 7, 8000));
    srf->setmedianame(4000);
    obj->createsurfacelist(1);
    obj->setsurfaceid(0, 5000);
    e.calcpointers();
    e.destroyelement(med);
    EXPECT_EQ(srf->getmediaptr(), nullptr);
    e.destroyelement(srf);
    EXPECT_EQ(obj->getsurfaceptr(0), nullptr);
}

TEST(effectlinks, anelementwhosetypechangedisstillremovedfromitslist) {
    effect e;
    element* cam = addnamed(e, 5, 6000);
    float seven = 7.0f;
    // The camera stays in list 5 whatever type it reports after this, so destroyelement has to go
    // through all lists and not only the one of the reported type.
    cam->set(1000, &seven);
    e.destroyelement(cam);
    EXPECT_EQ(e.getlistcount(5), 0u);
    // An element in no list is deleted all the same (the sanitizers see a leak otherwise).
    e.destroyelement(e.newelement(6, ""));
}

// Envelopes 2000 and 2001 animate each other, and 2002 animates itself. Destroying 2001 takes 2000
// along and leaves 2002. That one is destroyed with the effect at the end of the test, where its
// link to itself is cut before its modifiers are visited.
TEST(effectlinks, modifiersthatanimateeachotheraredestroyedonce) {
    effect e;
    addnamed(e, 1, 2000, 2001);
    element* b = addnamed(e, 1, 2001, 2000);
    addnamed(e, 1, 2002, 2002);
    e.calcpointers();
    e.destroyelement(b);
    EXPECT_EQ(e.getlistcount(1), 1u);
}

// Names need not be unique: a modifier of a name stands in the modifier list of every element
// of that name, and destroying one of them must leave no list holding the modifier.
TEST(effectlinks, amodifierofasharednameleavesnolinkbehindwhendestroyed) {
    effect e;
    element* first = addnamed(e, 5, 6000);
    element* second = addnamed(e, 5, 6000);
    addnamed(e, 1, 2000, 6000);
    addnamed(e, 1, 2001, 2000);
    // After this both cameras list envelope 2000, but its own pointer leads only to the second
    // camera, the last match.
    e.calcpointers();
    ASSERT_EQ(first->getmodifiercount(), 1u);
    ASSERT_EQ(second->getmodifiercount(), 1u);
    e.destroyelement(first);
    EXPECT_EQ(e.getlistcount(1), 0u);
    // Envelope 2000 died with the first camera. Had it stayed in this list, destroying the second
    // camera below would reach a deleted element.
    EXPECT_EQ(second->getmodifiercount(), 0u);
    e.destroyelement(second);
    EXPECT_EQ(e.getlistcount(5), 0u);
}

// A fuzzer's input: two envelopes of the same name 2000, the second animating 2000, as a
// flattened stream. Releasing the effect destroyed the second envelope twice.
TEST(effectlinks, envelopesanimatingtheirownsharednamearedestroyedonce) {
    std::vector<unsigned char> block = {0x45, 0x4e, 0x56, 0x31, 0x08, 0x00, 0x00, 0x00, 0xd0, 0x07,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x45, 0x4e, 0x56, 0x31,
                                        0x19, 0x00, 0x00, 0x00, 0xd0, 0x07, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x1a, 0x00, 0xd0, 0x07, 0x01, 0x00, 0x00, 0x00,
                                        0x1a, 0x00, 0xd0, 0x07, 0x00, 0x00, 0xbf, 0x00, 0x20};
    // Builds the 12-byte head of a flattened stream: the total length with the head itself, here
    // 12 + 49 = 61, then four bytes left at zero, then the identifier at offset 8.
    std::vector<unsigned char> stream(12);
    vekutil::le::put32(stream.data(), std::uint32_t(12 + block.size()));
    vekutil::le::put32(stream.data() + 8, vekutil::chunkid("VEKE"));
    stream.insert(stream.end(), block.begin(), block.end());
    effect e;
    vekutil::file in;
    // Mode 0 opens the buffer for reading, as readflatten requires; the buffer has to outlive the
    // stream.
    in.create(stream.data(), vekutil::chunkid("VEKE"), 0);
    ASSERT_TRUE(e.readflatten(in));
    in.close();
    ASSERT_EQ(e.getlistcount(1), 2u);
    // The second envelope stands in the modifier list of the first and in its own, since both
    // carry the name it animates. Destroying the first must take it off its own list before that
    // list is walked, or it would be destroyed once more from inside its own destruction.
    e.destroyelement(e.getlistitem(1, 0));
    EXPECT_EQ(e.getlistcount(1), 0u);
}

// Goes through the copy constructor, assignment over an effect with contents, and self-assignment.
// The values set first differ from those of a new effect where that is known, such as transition,
// which starts as true.
TEST(effectvalue, copiesclonetheelementsandlinkthem) {
    effect e;
    e.setname("Swirl");
    e.setdesc("Turns");
    e.setallow("NOREV");
    e.setbestpct(0.25f);
    e.settransition(false);
    element* cam = addnamed(e, 5, 6000);
    addnamed(e, 1, 2000, 6000);
    e.calcpointers();

    effect copy(e);
    EXPECT_TRUE(copy == e);
    EXPECT_EQ(copy.getname(), "Swirl");
    EXPECT_FALSE(copy.gettransition());
    element* copiedcam = copy.getlistitem(5, 0);
    ASSERT_NE(copiedcam, nullptr);
    // The copy must own an element of its own: with a shared pointer both effects would delete the
    // same camera.
    EXPECT_NE(copiedcam, cam);
    EXPECT_NE(dynamic_cast<vek::camera*>(copiedcam), nullptr);
    ASSERT_EQ(copiedcam->getmodifiercount(), 1u);
    // The modifier has to be the envelope of the copy, not that of the source, which shows that
    // the links were resolved anew.
    EXPECT_EQ(copiedcam->getmodifier(0), copy.getlistitem(1, 0));

    effect assigned;
    // A light that the source lacks; after the assignment it must be gone, since the old contents
    // are released and not merged.
    addnamed(assigned, 6, 7000);
    assigned = e;
    EXPECT_TRUE(assigned == e);
    EXPECT_EQ(assigned.getlistcount(6), 0u);
    auto const& self = assigned;
    // Reaches the address test in operator=. Without it cleanup would delete the record before
    // copy reads from it.
    assigned = self;
    EXPECT_TRUE(assigned == e);
}

// Each copy of a is changed in one respect, so that an unequal result has one possible cause: the
// start of an element, bestpct, or an additional element.
TEST(effectvalue, comparisonseesheaderfieldsandelementheads) {
    effect a;
    addnamed(a, 5, 6000);
    effect b(a);
    ASSERT_TRUE(a == b);
    b.getlistitem(5, 0)->setstart(0.5f);
    EXPECT_TRUE(a != b);
    effect c(a);
    c.setbestpct(0.1f);
    EXPECT_FALSE(a == c);
    effect d(a);
    addnamed(d, 6, 7000);
    EXPECT_FALSE(a == d);
    // Class data takes no part.
    effect f(a);
    // The field of view belongs to the camera class and not to the head that all elements share,
    // so the effects remain equal.
    static_cast<vek::camera*>(f.getlistitem(5, 0))->setfovy(80.0f);
    EXPECT_TRUE(a == f);
}

// A product folder with an option-defaults file.
class effectdefaults : public vektest::tempfoldertest {
  protected:
    // Points the macro "{prodpath}" at the temporary folder, so that readdefaults, which builds
    // its file name from that macro, finds only what the test wrote.
    void SetUp() override {
        vekutil::filesys::addpath("prodpath", vektest::standardpath(temp.path(), true).c_str());
    }

    // Writes the options as the single chunk of the defaults file. A failed ASSERT here returns
    // from this helper only and not from the test that called it, as GoogleTest does for functions
    // called by a test. The file is closed before readdefaults opens it.
    void writedefaults(vek::options const& stored) {
        vek::options copy(stored);
        vekutil::chunk c;
        copy.write(c);
        vekutil::file f;
        f.create("{prodpath}:orgs:default.opt", vekutil::chunkid("OPT2"), 1);
        ASSERT_EQ(f.geterror(), 0);
        ASSERT_EQ(f.writechunk(c), 0);
        f.close();
    }
};

// The stored options have all five features on, so a keyword shows as the one value that differs:
// "NOROT" turns 90 into 0, and each of the others turns one flag to false. "NOTRT" is no option
// keyword and changes nothing here. The last row runs the keywords together without blanks, which
// a substring search still finds.
TEST_F(effectdefaults, defaultsreplacetheoptionsandtheallowkeywordsswitchoptionsoff) {
    vek::options stored(1234, 0.0f, 1.0f, 0, 0);
    stored.setflightrotation(90.0f);
    stored.setlighting(true);
    stored.setshadows(true);
    stored.setshine(true);
    stored.setreverse(true);
    stored.setholdstart(0.125f);
    writedefaults(stored);

    struct testcase {
        char const* allow;
        float rotation;
        bool lighting, shadows, shine, reverse;
    };
    testcase const cases[] = {
        {"", 90.0f, true, true, true, true},
        {"NOROT", 0.0f, true, true, true, true},
        {"xxNOLIGHTxx", 90.0f, false, true, true, true},
        {"NOSHADOW", 90.0f, true, false, true, true},
        {"NOSHINE", 90.0f, true, true, false, true},
        {"NOREV NOTRT", 90.0f, true, true, true, false},
        {"NOROTNOLIGHTNOSHADOWNOSHINENOREV", 0.0f, false, false, false, false},
    };
    for (testcase const& c : cases) {
        effect e;
        e.setallow(c.allow);
        addnamed(e, 0, 1000);
        // readdefaults works on the options reference, and that is null until the links are
        // resolved.
        e.calcpointers();
        e.readdefaults();
        vek::options* o = e.getoptions();
        ASSERT_NE(o, nullptr);
        // The element was made as 1000; the name 1234 shows that the head was replaced as well as
        // the values.
        EXPECT_EQ(o->getname(), 1234) << c.allow;
        EXPECT_EQ(o->getholdstart(), 0.125f) << c.allow;
        EXPECT_EQ(o->getflightrotation(), c.rotation) << c.allow;
        EXPECT_EQ(o->getlighting(), c.lighting) << c.allow;
        EXPECT_EQ(o->getshadows(), c.shadows) << c.allow;
        EXPECT_EQ(o->getshine(), c.shine) << c.allow;
        EXPECT_EQ(o->getreverse(), c.reverse) << c.allow;
    }
}

// The keywords are applied after a successful read and not on their own: with no file, "NOREV
// NOLIGHT" leaves both flags true.
TEST_F(effectdefaults, withoutthefilenothingchangesnotevenbythekeywords) {
    effect e;
    e.setallow("NOREV NOLIGHT");
    auto* o = static_cast<vek::options*>(addnamed(e, 0, 1000));
    o->setreverse(true);
    o->setlighting(true);
    e.calcpointers();
    e.readdefaults();
    EXPECT_TRUE(o->getreverse());
    EXPECT_TRUE(o->getlighting());
    EXPECT_EQ(o->getname(), 1000);

    // An empty defaults file likewise.
    vekutil::file f;
    // Creates the file with its head but writes no chunk, so there is nothing to take the options
    // from.
    f.create("{prodpath}:orgs:default.opt", vekutil::chunkid("OPT2"), 1);
    f.close();
    e.readdefaults();
    EXPECT_TRUE(o->getreverse());
}

// Had the file been read, the element would carry the stored name 1234.
TEST_F(effectdefaults, withoutanoptionselementthefileisnotread) {
    vek::options stored(1234, 0.0f, 1.0f, 0, 0);
    writedefaults(stored);
    effect e;
    addnamed(e, 0, 1000);
    // Not yet linked: the effect has no options element.
    e.readdefaults();
    EXPECT_EQ(e.getlistitem(0, 0)->getname(), 1000);
}

// An effect of recorders in every list.
class effectcycle : public ::testing::Test {
  protected:
    // Declared before the effect and so destroyed after it: the recorders still write here when
    // the effect ends its sequence in its destructor.
    journal log;
    effect e;
    vek::render r;

    // The effect owns the recorder; the returned pointer serves for later checks and must not be
    // deleted by the test.
    recorder* add(unsigned short type, unsigned short name, float start = 0.0f, float end = 1.0f,
                  unsigned short modify = 0) {
        auto* made = new recorder(type, name, log, start, end, modify);
        e.addelement(type, made);
        return made;
    }
};

// The elements are added in mixed order, so the expected journal can come only from the cycle:
// both media in the order they were added, then the other types from 0 to 7.
TEST_F(effectcycle, sequencebeginswiththemediaandendsinlistorder) {
    add(7, 8000);
    add(3, 4000);
    add(1, 2000);
    add(0, 1000);
    add(3, 4001);
    add(5, 6000);
    add(2, 3000);
    add(4, 5000);
    add(6, 7000);
    e.beginsequence(&r);
    journal const begun{"beginsequence 4000", "beginsequence 4001", "beginsequence 1000",
                        "beginsequence 2000", "beginsequence 3000", "beginsequence 5000",
                        "beginsequence 6000", "beginsequence 7000", "beginsequence 8000"};
    EXPECT_EQ(log, begun);

    log.clear();
    e.beginsequence(&r); // ends the running sequence first
    // Nine calls of endsequence followed by nine of beginsequence, so index 9 is the first one of
    // the new sequence.
    ASSERT_EQ(log.size(), 18u);
    EXPECT_EQ(log[0], "endsequence 1000");
    EXPECT_EQ(log[8], "endsequence 8000");
    EXPECT_EQ(log[9], "beginsequence 4000");

    log.clear();
    EXPECT_TRUE(e.endsequence(&r));
    EXPECT_EQ(log.size(), 9u);
    log.clear();
    // The sequence is over, so this call reaches no element and still returns true.
    EXPECT_TRUE(e.endsequence(&r));
    EXPECT_TRUE(log.empty());
}

// At 0.4 the camera (from 0.5) and the light (to 0.3) are off by their spans. Elements are decided
// in type order: object 8000 sees its light already switched off and goes off too, while envelope
// 2000 and surface 5000 come before their targets, still read them as on, and run.
TEST_F(effectcycle, framesskipelementsoutsidetheirspanandthoseofaswitchedofftarget) {
    recorder* late = add(5, 6000, 0.5f, 1.0f);
    add(1, 2000, 0.0f, 1.0f, 6000); // animates the late camera
    add(6, 7000, 0.0f, 0.3f);
    add(7, 8000, 0.0f, 1.0f, 7000); // its target comes earlier: off too
    add(4, 5000, 0.0f, 1.0f, 8000); // its target comes later and still shows true
    e.calcpointers();
    r.setpercent(0.4f);
    e.beginsequence(&r);
    log.clear();
    e.beginframe(&r);
    EXPECT_EQ(log, (journal{"beginframe 2000", "beginframe 5000"}));
    EXPECT_FALSE(late->getrender());

    log.clear();
    e.endframe(&r);
    EXPECT_EQ(log, (journal{"endframe 2000", "endframe 5000"}));
    // endframe switches all elements on again. The next frame depends on it, since an element that
    // comes before its target reads the flag left from here.
    for (unsigned short t = 0; t < 8; ++t) {
        for (unsigned long i = 0; i < e.getlistcount(t); ++i) {
            EXPECT_TRUE(e.getlistitem(t, i)->getrender());
        }
    }

    // Within the span the envelope's target is on, and its own order is kept.
    r.setpercent(0.6f);
    log.clear();
    e.beginframe(&r);
    EXPECT_EQ(log, (journal{"beginframe 2000", "beginframe 5000", "beginframe 6000"}));
}

// The four plug-ins differ in render point and span. The in-place one renders right after its own
// beginframe, the last one after all lists are done, and the one tied to objects not at all, as
// this effect has no object.
TEST_F(effectcycle, pluginsrenderattheirrenderpoints) {
    auto* inplace = new vektest::recordingplugin(3000, log, vek::renderpointinplace);
    auto* last = new vektest::recordingplugin(3001, log, vek::renderpointlast);
    auto* byobject = new vektest::recordingplugin(3002, log, vek::renderpointobject);
    // The span starts at 0.8 and the frame is at 0.5, so this plug-in is switched off. It still
    // gets beginframe and renders in place, as plug-ins evaluate in every frame, but endframe
    // passes over it.
    auto* outside = new vektest::recordingplugin(3003, log, vek::renderpointinplace, 0.8f, 1.0f);
    e.addelement(2, inplace);
    e.addelement(2, last);
    e.addelement(2, byobject);
    e.addelement(2, outside);
    add(1, 2000);
    add(6, 7000);
    r.setpercent(0.5f);
    e.beginframe(&r);
    journal const expected{"beginframe 2000", "beginframe 3000", "render 3000",
                           "beginframe 3001", "beginframe 3002", "beginframe 3003",
                           "render 3003",     "beginframe 7000", "render 3001"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(outside->getrender());
    log.clear();
    e.endframe(&r);
    EXPECT_EQ(log, (journal{"endframe 2000", "endframe 3000", "endframe 3001", "endframe 3002",
                            "endframe 7000"}));
}

// The effect is made on the heap so that its destruction falls inside the test, where the journal
// can still be read. The entry shows that cleanup ends the sequence before it deletes the
// elements.
TEST_F(effectcycle, destroyingtheeffectendsitssequence) {
    auto* other = new effect;
    other->addelement(6, new recorder(6, 7000, log));
    other->beginsequence(&r);
    log.clear();
    delete other;
    EXPECT_EQ(log, (journal{"endsequence 7000"}));
}

// Media whose pictures are in place, so that the checks load nothing.
vek::media* addstill(effect& e, unsigned short name, long samples = 1, unsigned long side = 2) {
    auto* m = static_cast<vek::media*>(addnamed(e, 3, name));
    vekutil::image& img = *m->getimage();
    img.type = 1;
    img.width = img.bufwidth = std::uint32_t(side);
    img.height = img.bufheight = std::uint32_t(side);
    img.rowalign = 1;
    // Comes after the size and alignment fields are set, since the buffer is made for the picture
    // they describe.
    img.createbuffer();
    vek::time t;
    t.rate = 25;
    t.scale = 1;
    t.length = std::int32_t(samples);
    m->settime(t);
    return m;
}

// Builds names such as "Host Video 3", which mark the medium as a track of the host and not as a
// file.
vek::media* addhost(effect& e, unsigned short name, unsigned long track) {
    auto* m = static_cast<vek::media*>(addnamed(e, 3, name));
    m->setfilename(("Host Video " + std::to_string(track)).c_str());
    return m;
}

// Three points make one polygon and none are shared, so 1000 polygons take 3000 points.
vek::object* addmesh(effect& e, unsigned short name, unsigned long polygons,
                     unsigned short surfaces) {
    auto* o = static_cast<vek::object*>(addnamed(e, 7, name));
    o->createpoints(3 * polygons);
    o->createsurfacelist(surfaces);
    return o;
}

// Each row sits on one side of a default limit, and pairs of rows bracket it: 1500 polygons pass
// and 1501 do not, 96 surfaces pass and 97 do not.
TEST(effectrealtime, previewwithinthedefaultlimits) {
    struct testcase {
        char const* what;
        std::function<void(effect&)> build;
        bool expected;
    };
    testcase const cases[] = {
        {"empty", [](effect&) {}, true},
        {"one still", [](effect& e) { addstill(e, 4000); }, true},
        {"two stills",
         [](effect& e) {
             // A second still is one too many by default, though two host tracks pass in a later
             // row: the kinds are counted apart.
             addstill(e, 4000);
             addstill(e, 4001);
         },
         false},
        {"one video file", [](effect& e) { addstill(e, 4000, 10); }, false},
        {"two host tracks",
         [](effect& e) {
             addhost(e, 4000, 1);
             addhost(e, 4001, 2);
         },
         true},
        {"host track 3 alone", [](effect& e) { addhost(e, 4000, 3); }, true},
        {"host track 3 before a still",
         [](effect& e) {
             // The same two media as in the next row but in the other order, and only that order
             // is refused: the result depends on the list order and not just on the counts.
             addhost(e, 4000, 3);
             addstill(e, 4001);
         },
         false},
        {"a still before host track 3",
         [](effect& e) {
             addstill(e, 4000);
             addhost(e, 4001, 3);
         },
         true},
        {"host track 4", [](effect& e) { addhost(e, 4000, 4); }, false},
        {"1500 polygons",
         [](effect& e) {
             // Polygons are added up over the objects: 1000 + 500 meets the limit exactly, and the
             // limit itself is allowed.
             addmesh(e, 8000, 1000, 2);
             addmesh(e, 8001, 500, 2);
         },
         true},
        {"1501 polygons", [](effect& e) { addmesh(e, 8000, 1501, 1); }, false},
        {"96 surfaces",
         [](effect& e) {
             // Surfaces are added up as well, 90 + 6 = 96. An object without polygons is passed
             // over, so the 500 surfaces in a later row do not count.
             addmesh(e, 8000, 1, 90);
             addmesh(e, 8001, 1, 6);
         },
         true},
        {"97 surfaces", [](effect& e) { addmesh(e, 8000, 1, 97); }, false},
        {"surfaces of an object without polygons", [](effect& e) { addmesh(e, 8000, 0, 500); },
         true},
        {"NOTRT", [](effect& e) { e.setallow("xNOTRTx"); }, false},
    };
    for (testcase const& c : cases) {
        effect e;
        c.build(e);
        // The elements are linked only after build has added them, and before the check looks at
        // them.
        e.calcpointers();
        EXPECT_EQ(e.canpreviewRT(), c.expected) << c.what;
    }
}

// Starts from a scene that can be rendered, with options and an unchanged camera, and spoils or
// varies one thing in each row. The rows that expect true mark where a check stops, such as motion
// blur with a count of 0.
TEST(effectrealtime, renderneedsasimplescene) {
    struct testcase {
        char const* what;
        std::function<void(effect&)> build;
        bool expected;
    };
    // The recording plug-in needs a journal to write to; its entries are not looked at. It is
    // declared outside the loop, so it outlives the effects.
    journal unusedlog;
    auto const opts = [](effect& e) { return e.getoptions(); };
    // Takes the first camera of the list, the one that the check compares with a standard camera;
    // a change to a second camera is expected to make no difference.
    auto const cam = [](effect& e) { return static_cast<vek::camera*>(e.getlistitem(5, 0)); };
    testcase const cases[] = {
        {"plain", [](effect&) {}, true},
        {"shadows", [&](effect& e) { opts(e)->setshadows(true); }, false},
        {"antialias", [&](effect& e) { opts(e)->setantialias(2); }, false},
        {"motion blur", [&](effect& e) { opts(e)->setmotionblur(true); }, false},
        {"motion blur of no frames",
         [&](effect& e) {
             opts(e)->setmotionblur(true);
             opts(e)->setblurcount(0);
         },
         true},
        {"trails", [&](effect& e) { opts(e)->settrails(true); }, false},
        {"soft shadows", [&](effect& e) { opts(e)->setshadowsoftness(0.5f); }, false},
        {"render type 1", [&](effect& e) { opts(e)->setrendertype(1); }, false},
        {"a light", [](effect& e) { addnamed(e, 6, 7000); }, false},
        {"a plug-in",
         [&](effect& e) { e.addelement(2, new vektest::recordingplugin(3000, unusedlog, 0)); },
         false},
        {"camera moved",
         [&](effect& e) {
             vek::keypos k{};
             // Reads the present values first, so that the rotation about y is the only one that
             // differs from the standard camera.
             cam(e)->getkeypos(k);
             k.rotation.y = 1.0f;
             cam(e)->setkeypos(k);
         },
         false},
        {"field of view within 0.01",
         [&](effect& e) { cam(e)->setfovy(vek::camera().getfovy() + 0.009f); }, true},
        {"field of view beyond 0.01",
         [&](effect& e) { cam(e)->setfovy(vek::camera().getfovy() - 0.02f); }, false},
        {"ambient changed",
         [&](effect& e) {
             cam(e)->setambient(vek::color{1.0f, 1.0f, 1.0f, 1.0f});
         },
         false},
        {"not standard", [&](effect& e) { cam(e)->setstandard(false); }, false},
        {"camera animated", [](effect& e) { addnamed(e, 1, 2000, 6000); }, false},
        {"second camera changed",
         [](effect& e) { static_cast<vek::camera*>(addnamed(e, 5, 6001))->setfovy(10.0f); }, true},
        {"small still at original size", [](effect& e) { addstill(e, 4000, 1, 64); }, true},
        {"large still at original size", [](effect& e) { addstill(e, 4000, 1, 512); }, false},
        {"large still scaled",
         [](effect& e) { addstill(e, 4000, 1, 512)->setmaintainoriginal(false); }, true},
        {"preview impossible", [](effect& e) { e.setallow("NOTRT"); }, false},
    };
    for (testcase const& c : cases) {
        effect e;
        addnamed(e, 0, 1000);
        addnamed(e, 5, 6000);
        e.calcpointers();
        // Shadows alone would rule out the real-time engine, so they are switched off for the
        // baseline before build makes its change.
        e.getoptions()->setshadows(false);
        c.build(e);
        // The second pass links what build added. Without it the camera would not list the
        // envelope of the "camera animated" row.
        e.calcpointers();
        EXPECT_EQ(e.canrenderRT(), c.expected) << c.what;
    }
}

class limitshost : public vek::host {
  public:
    // The host supplies no frames; the test needs it only for its key and its render context.
    bool getframe(unsigned long /*track*/, vekutil::image* /*image*/) override { return false; }
};

// Runs in a process of its own: the limits are read once per process.
bool limitsfromthekeyholdforeverycall() {
    vektest::tempfolder folder;
    // Sends the registry of this process to the temporary folder while the function runs, so the
    // limits come from the values written below.
    vektest::scopedenv registry("VEK_REGISTRY", folder.path().string());
    vekutil::filesys::addpath("prodpath", vektest::standardpath(folder.path(), true).c_str());
    {
        vekutil::registry key;
        // The inner block closes the key before the host opens the same one.
        key.create(2, "Software\\vektest");
        key.setnumber("RTbmpMAX", 2);
        key.setnumber("RTpolyMAX", 10);
    }
    limitshost h;
    h.getregistry()->open(2, "Software\\vektest");
    effect& e = *h.getrender()->geteffect();
    // Two stills exceed the default limit but not the 2 written above, so a true result shows that
    // the key was read.
    addstill(e, 4000);
    addstill(e, 4001);
    bool const twostills = e.canpreviewRT();
    // 11 polygons are far below the default of 1500 but one above the 10 from the key.
    addmesh(e, 8000, 11, 1);
    bool const manypolygons = e.canpreviewRT();
    // Later changes of the key are not seen.
    h.getregistry()->setnumber("RTpolyMAX", 100);
    bool const stillmany = e.canpreviewRT();
    return twostills && !manypolygons && !stillmany;
}

TEST(effectrealtime, limitscomefromthehostkeyonce) {
    // In this style GoogleTest starts the test program again for the child instead of only
    // forking. A plain fork would inherit the limits that earlier tests in this process had
    // already caused to be read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The result leaves the child as its exit code, 0 for true. The function has returned by the
    // time std::exit runs, so its temporary folder has already been removed.
    EXPECT_EXIT(std::exit(limitsfromthekeyholdforeverycall() ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

} // namespace
