// Tests of the render context: percent and time arithmetic, the frame cycle and the logo.
#include "vek/render/render.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "tests/testsupport/recorder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/render/host.h"
#include "vek/scene/effect.h"
#include "vek/scene/options.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

namespace {

using vek::render;
using vektest::journal;

// Kept as bits, so the tests compare the aspect exactly instead of within a tolerance. They set
// 1.7778 beforehand and find this value after calculate and after beginframe.
constexpr std::uint32_t standardaspect = 0x3FAAAA8F;

// A render whose effect is loaded and has an options element with these holds.
void prepare(render& r, float holdstart, float holdend, bool reverse) {
    // The name is what makes the effect count as loaded: the render cycle test that leaves it
    // empty sees no element called.
    vek::effect& e = *r.geteffect();
    e.setname("Loaded");
    auto* o = static_cast<vek::options*>(e.newelement(0, 1000, 0.0f, 1.0f, 0, 0, ""));
    o->setholdstart(holdstart);
    o->setholdend(holdend);
    o->setreverse(reverse);
    e.addelement(0, o);
    // Runs after addelement, so that the effect works out its pointers with the options element
    // already in its list.
    e.calcpointers();
}

TEST(renderarithmetic, percentfromtheclockwithholdsandreverse) {
    struct testcase {
        long position;
        long length;
        float holdstart, holdend;
        bool reverse;
        float percent;
    };
    // The share of the length that has passed, less the start hold, is stretched over what the
    // holds leave free and clamped to 0 to 1; reverse then takes it from 1. For 30 of 120 with
    // holds of 0.25, the share 0.25 becomes 0, and reversed 1. For 80 of 100 the holds add up to
    // 1.1, so 0.8 - 0.6 stands unstretched. A length of 0 gives a share of 0.
    testcase const cases[] = {
        {50, 100, 0.1f, 0.1f, false, 0.5f},
        {5, 100, 0.1f, 0.1f, false, 0.0f},
        {95, 100, 0.1f, 0.1f, false, 1.0f},
        // The holds fill the whole effect: no stretching.
        {80, 100, 0.6f, 0.5f, false, 0.8f - 0.6f},
        {25, 100, 0.0f, 0.0f, true, 0.75f},
        {30, 120, 0.25f, 0.25f, true, 1.0f},
        {0, 0, 0.0f, 0.0f, false, 0.0f},
        {0, 0, 0.0f, 0.0f, true, 1.0f},
        {150, 100, 0.0f, 0.0f, false, 1.0f},
        {-10, 100, 0.0f, 0.0f, false, 0.0f},
        {1, 3, 0.0f, 0.0f, false, 1.0f / 3.0f},
    };
    for (testcase const& c : cases) {
        render r;
        prepare(r, c.holdstart, c.holdend, c.reverse);
        vek::time t;
        t.length = std::int32_t(c.length);
        // settime brings a position along with the length, as the next test shows, so it has to
        // come before setcurrent or it would replace the position under test.
        r.settime(t);
        r.setcurrent(c.position);
        r.setaspect(1.7778f);
        r.calculate();
        EXPECT_EQ(r.getpercent(), c.percent) << c.position << " of " << c.length;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.getaspect()), standardaspect);
    }
}

TEST(renderarithmetic, withoutoptionsthereisnoholdandnoreverse) {
    // The effect has neither a name nor options here, and calculate still works from the clock
    // alone: 50 / 200 = 0.25.
    render r;
    vek::time t;
    t.length = 200;
    t.position = 50;
    r.settime(t);
    r.calculate();
    EXPECT_EQ(r.getpercent(), 0.25f);
}

TEST(renderarithmetic, timefrompercentinvertsthecalculation) {
    struct testcase {
        float percent;
        long length;
        float holdstart, holdend;
        bool reverse;
        long position;
    };
    // The way back: clamp the percent, undo the reverse, squeeze by the free share, add the start
    // hold and multiply by the length. With holds of 0.1, 0.5 becomes 0.1 + 0.5 * 0.8 = 0.5, so 50
    // of 100. A percent of -1 clamps to 0 and lands on the start hold, 0.2 * 100 = 20. Holds of
    // 0.6 and 0.5 leave nothing to squeeze into, so 0.2 + 0.6 gives 80.
    testcase const cases[] = {
        {0.75f, 100, 0.0f, 0.0f, true, 25},
        {1.5f, 100, 0.0f, 0.0f, false, 100},
        {-1.0f, 100, 0.2f, 0.0f, false, 20},
        {0.5f, 100, 0.1f, 0.1f, false, 50},
        {0.5f, 100, 0.25f, 0.25f, true, 50},
        {0.2f, 100, 0.6f, 0.5f, false, 80},
        {0.999f, 1000, 0.0f, 0.0f, false, 999},
        {1.0f, 0, 0.0f, 0.0f, false, 0},
        // A start hold beyond the clock's range stops at its end.
        {1.0f, 2000000000, 5.0f, 0.0f, false, 2147483647},
    };
    for (testcase const& c : cases) {
        render r;
        prepare(r, c.holdstart, c.holdend, c.reverse);
        r.gettime().length = std::int32_t(c.length);
        r.setpercent(c.percent);
        r.calctimefrompercent();
        EXPECT_EQ(r.getcurrent(), c.position) << c.percent;
    }
}

TEST(renderfields, accessorsandflags) {
    render r;
    EXPECT_EQ(r.getflags(), 0u);
    EXPECT_EQ(r.getaspect(), 0.0f);
    EXPECT_EQ(r.geteffect()->getname(), "");
    EXPECT_EQ(r.getengine(), nullptr);
    // The flags work as a bit mask: 5 with 2 switched on is 7, and switching 5 off clears both of
    // its bits at once and leaves 2.
    r.setflags(5);
    r.changeflags(2, true);
    EXPECT_EQ(r.getflags(), 7u);
    r.changeflags(5, false);
    EXPECT_EQ(r.getflags(), 2u);
    r.setwidth(720);
    r.setheight(576);
    r.sethdc(11);
    r.sethwnd(12);
    r.setback(vek::color{0.1f, 0.2f, 0.3f, 1.0f});
    // getback returns a reference, so this changes the red of the stored colour and leaves its
    // green at 0.2.
    r.getback().red = 0.5f;
    r.gettime().rate = 25;
    EXPECT_EQ(r.getwidth(), 720u);
    EXPECT_EQ(r.getheight(), 576u);
    EXPECT_EQ(r.gethdc(), 11u);
    EXPECT_EQ(r.gethwnd(), 12u);
    EXPECT_EQ(r.getback().red, 0.5f);
    EXPECT_EQ(r.getback().green, 0.2f);
    EXPECT_EQ(r.gettime().rate, 25);
}

TEST(renderfields, copiestakeeveryfieldandpointtheireffecthere) {
    render a;
    prepare(a, 0.1f, 0.0f, false);
    a.setflags(3);
    a.setwidth(64);
    a.setpercent(0.5f);
    render b(a);
    EXPECT_EQ(b.getflags(), 3u);
    EXPECT_EQ(b.getwidth(), 64u);
    EXPECT_EQ(b.getpercent(), 0.5f);
    // Equal in content but at another address: the copy has an effect of its own, so neither
    // render depends on the lifetime of the other's.
    EXPECT_TRUE(*b.geteffect() == *a.geteffect());
    EXPECT_NE(b.geteffect(), a.geteffect());
    EXPECT_EQ(b.getengine(), nullptr);
    // The copied effect's plug-ins would be made through this render.
    render c;
    c = a;
    // The const reference makes the next statement a self-assignment, where an operator that
    // cleared its own effect before copying would lose the options checked below.
    auto const& self = c;
    c = self;
    EXPECT_EQ(c.getwidth(), 64u);
    ASSERT_NE(c.geteffect()->getoptions(), nullptr);
    EXPECT_EQ(c.geteffect()->getoptions()->getholdstart(), 0.1f);
}

class rendercycle : public ::testing::Test {
  protected:
    // Declared before r and therefore destroyed after it. A render destroyed within a sequence
    // still calls its elements, and the recorders then write into this log.
    journal log;
    render r;

    void addrecorder(unsigned short type, unsigned short name) {
        r.geteffect()->addelement(type, new vektest::recorder(type, name, log));
    }
};

// With the effect's name left empty each step reports success but reaches no element, and aspect
// and percent keep the values set by hand because no calculation runs.
TEST_F(rendercycle, withoutaloadedeffectnothingruns) {
    addrecorder(6, 7000);
    r.setaspect(1.7778f);
    r.setpercent(0.3f);
    EXPECT_TRUE(r.beginsequence());
    EXPECT_TRUE(r.beginframe());
    EXPECT_TRUE(r.renderframe());
    EXPECT_TRUE(r.endframe());
    EXPECT_TRUE(r.endsequence());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(r.getaspect(), 1.7778f);
    EXPECT_EQ(r.getpercent(), 0.3f);
}

TEST_F(rendercycle, cycledrivestheeffectinorder) {
    r.geteffect()->setname("Loaded");
    // Added in the opposite order to the calls expected below, which shows that elements are not
    // called in the order they were added: 4000, of the lower type, comes first.
    addrecorder(6, 7000);
    addrecorder(3, 4000);
    r.gettime().length = 100;
    r.setaspect(1.7778f);
    // Ending without a sequence calls nobody.
    EXPECT_TRUE(r.endsequence());
    EXPECT_TRUE(log.empty());

    r.setcurrent(50);
    // The first frame begins the sequence itself.
    EXPECT_TRUE(r.beginframe());
    EXPECT_EQ(r.getpercent(), 0.5f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.getaspect()), standardaspect);
    EXPECT_TRUE(r.renderframe());
    EXPECT_TRUE(r.endframe());
    EXPECT_TRUE(r.endsequence());
    // A second end succeeds too and adds no line, so a caller may end a sequence without knowing
    // whether one is open.
    EXPECT_TRUE(r.endsequence());
    journal const expected{"beginsequence 4000", "beginsequence 7000", "beginframe 4000",
                           "beginframe 7000",    "endframe 4000",      "endframe 7000",
                           "endsequence 4000",   "endsequence 7000"};
    EXPECT_EQ(log, expected);
}

TEST_F(rendercycle, destroyingarenderendsitssequence) {
    auto* other = new render;
    other->geteffect()->setname("Loaded");
    other->geteffect()->addelement(6, new vektest::recorder(6, 7000, log));
    other->beginsequence();
    // Drops the line of beginsequence, so that what remains comes from the destructor alone.
    log.clear();
    delete other;
    EXPECT_EQ(log, (journal{"endsequence 7000"}));
}

// A product folder with the two logos in one colour each.
class renderlogo : public vektest::tempfoldertest {
  protected:
    void SetUp() override {
        vekutil::filesys::addpath("prodpath", vektest::standardpath(temp.path(), true).c_str());
        writetga("images/icons/logo128x128.tga", 128, 128, 200, 10, 20);
        writetga("images/icons/logo160x120.tga", 160, 120, 30, 220, 40);
    }

    // An uncompressed 24-bit picture of one colour, top row first.
    void writetga(std::string const& name, int width, int height, unsigned char red,
                  unsigned char green, unsigned char blue) {
        // The 18 bytes of a TGA header: type 2 is uncompressed true colour, bytes 12 to 15 hold
        // width and height with the low byte first, byte 16 the bits per pixel, and 0x20 in byte
        // 17 puts the top row first. A width of 160 is stored as 0xA0, 0.
        std::string bytes(18, '\0');
        bytes[2] = 2;
        bytes[12] = char(width & 0xFF);
        bytes[13] = char(width >> 8);
        bytes[14] = char(height & 0xFF);
        bytes[15] = char(height >> 8);
        bytes[16] = 24;
        bytes[17] = 0x20;
        for (int i = 0; i < width * height; ++i) {
            // TGA stores a pixel as blue, green, red, the reverse of the order of the parameters.
            bytes += char(blue);
            bytes += char(green);
            bytes += char(red);
        }
        temp.writefile(name, bytes);
    }

    // The centre pixel of an RGB destination after renderframe, as red, green, blue.
    static std::string shown(render& r) {
        vekutil::image dest;
        dest.type = 1;
        dest.width = dest.bufwidth = 16;
        dest.height = dest.bufheight = 12;
        dest.rowalign = 1;
        dest.createbuffer();
        r.setdest(&dest);
        r.renderframe();
        // The picture is local to this function while the render lives on, so the pointer must be
        // taken back before returning.
        r.setdest(nullptr);
        unsigned char const* p = dest.pixaddress(8, 6);
        return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
    }
};

TEST_F(renderlogo, squareframesshowthesquarelogoandothersthewideone) {
    render r;
    // The choice follows the render's own width and height; the destination in shown stays 16 by
    // 12 throughout.
    r.setwidth(200);
    r.setheight(200);
    EXPECT_EQ(shown(r), "200 10 20");
    r.setwidth(720);
    r.setheight(576);
    EXPECT_EQ(shown(r), "30 220 40");
    // A loaded effect without an engine shows the logo too.
    r.geteffect()->setname("Loaded");
    EXPECT_EQ(shown(r), "30 220 40");
    // No destination: nothing to fill.
    EXPECT_TRUE(r.renderframe());
}

TEST_F(renderlogo, amissinglogoleavesthedestinationasitwas) {
    // The square logo stays on disk, so the zeros below also show that it does not stand in for
    // the wide one.
    std::filesystem::remove(temp.path() / "images" / "icons" / "logo160x120.tga");
    render r;
    r.setwidth(720);
    r.setheight(576);
    EXPECT_EQ(shown(r), "0 0 0");
}

class quiethost : public vek::host {
  public:
    bool getframe(unsigned long /*track*/, vekutil::image* /*image*/) override { return false; }
};

TEST_F(renderlogo, withoutanengineconfiguredtherenderkeepsnone) {
    // Set before the host is made and restored after the host is gone, since locals are destroyed
    // in reverse order.
    vektest::scopedenv registry("VEK_REGISTRY", temp.path().string());
    quiethost h;
    render& r = *h.getrender();
    r.geteffect()->setname("Loaded");
    // The key is not open: no engine.
    r.beginsequence();
    EXPECT_EQ(r.getengine(), nullptr);
    r.endsequence();
    {
        // The block ends the life of the writing key before the host opens the same path.
        vekutil::registry key;
        key.create(2, "Software\\vektest");
        key.setstring("Rend_Engine", "");
        key.setstring("Prev_Engine", "No Such Engine");
    }
    ASSERT_TRUE(h.getregistry()->open(2, "Software\\vektest"));
    r.beginsequence();
    EXPECT_EQ(r.getengine(), nullptr);
    // Nothing but the flags changes between the two attempts, so the engine lookup is tried with
    // flags 0 and with flags 1.
    r.setflags(1);
    r.beginsequence();
    EXPECT_EQ(r.getengine(), nullptr);
    r.setwidth(720);
    r.setheight(576);
    EXPECT_EQ(shown(r), "30 220 40");
}

} // namespace
