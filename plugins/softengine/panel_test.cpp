// Tests of the engine's settings: the panel that a host shows through addcontrols, used with
// the mouse and keyboard, and the frames drawn with the settings it keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/softengine/panel_test.h"
#include "plugins/softengine/panelids.h"
#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/gui/colorbtn.h"
#include "vek/gui/desktop.h"
#include "vek/gui/dialog.h"
#include "vek/render/host.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginorg.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

namespace {

constexpr char const enginename[] = "Soft Engine";
constexpr char const keypath[] = "Software\\vektest";
constexpr unsigned int vk_right = 0x27;
constexpr unsigned int vk_down = 0x28;
constexpr unsigned int vk_end = 0x23;

// A host that supplies no frames of its own; the tests need only its registry, plugins and render.
class quiethost : public vek::host {
  public:
    bool getframe(unsigned long, vekutil::image*) override { return false; }
};

vek::platform::ulongptr testmodule() {
    // The address of a function in this test program finds the module that holds the test's dialog
    // template.
    return vekgui::moduleof(reinterpret_cast<void const*>(&testmodule));
}

void pressandrelease(unsigned int key) {
    vekgui::input_keydown(key);
    vekgui::input_keyup(key);
}

// Gives each test its own engine module and settings store in a temporary folder. The base class
// makes the folder before the members that use it, and the variable is set before SetUp opens a
// key, so no stored value carries over between tests.
class enginesettings : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};
    vektest::scopedenv registry{"VEK_REGISTRY", temp.path().string()};

    void SetUp() override {
        product.addmodule(VEK_SOFTENGINE_MODULE, "softengine.dll");
        vekutil::registry key;
        // The key is created here because the helpers and sessions below only open it.
        ASSERT_TRUE(key.create(2, keypath));
        key.setstring("Rend_Engine", enginename);
    }

    // Answers -1 both when the key cannot be opened and when the value is absent, so a test can
    // tell that nothing was written.
    static long stored(char const* name) {
        vekutil::registry key;
        long value = -1;
        if (!key.open(2, keypath) || !key.getnumber(name, value)) {
            return -1;
        }
        return value;
    }
    static void store(char const* name, long value) {
        vekutil::registry key;
        // A failed assertion here ends only this helper; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(key.open(2, keypath));
        ASSERT_TRUE(key.setnumber(name, value));
    }
};

// The host's dialog with the engine's panel over its placeholder.
struct panelsession {
    quiethost host;
    // Members are destroyed in reverse order, so the window and then the engine go before the host
    // that made the engine.
    std::unique_ptr<vek::plugin> engine;
    vekgui::dialog window;
    vekgui::dialog* panel = nullptr;

    panelsession() {
        host.getregistry()->open(2, keypath);
        // The engine is looked up by name among the host's plugins. A null result is kept and
        // reported by open.
        engine.reset(static_cast<vek::plugin*>(
            host.getpluginorg()->newelement(enginename, 0, 0.0f, 0.0f, 0, 0)));
        vekgui::dialog::initcontrols(testmodule());
    }
    ~panelsession() {
        // A non-null panel means it is still shown. It is removed through the engine before the
        // window goes, so the child never outlives its parent.
        if (panel != nullptr) {
            engine->delcontrols(host.getrender(), &window);
        }
        window.destroy();
    }

    bool open() {
        // The order matters: the engine must exist and the window must be created before the panel
        // can be placed in it.
        if (engine == nullptr || !window.create(testmodule(), IDD_TESTHOST, 0, nullptr) ||
            !engine->addcontrols(host.getrender(), &window, IDC_TESTPLACE)) {
            return false;
        }
        // The panel is the window's first child. Fetching it here lets the tests address its
        // controls directly, and pumping the events settles the new dialog before any input.
        panel = window.getchild(0);
        vekgui::pumpevents(window.gethandle());
        return panel != nullptr;
    }

    // The screen position of the centre of a control of the panel, or of its left part.
    void pointat(unsigned long id, long& x, long& y, float across = 0.5f) {
        vek::rectangle r;
        panel->ctrl_getposition(id, r);
        long left = 0, top = 0, right = 0, bottom = 0;
        vekgui::windowbounds(panel->gethandle(), left, top, right, bottom);
        // Control positions count from the panel's corner, while the mouse works in screen
        // coordinates, so both are added. With the panel at 200, a control from 10 to 110 and
        // across 0.9, x is 200 + 100 = 300.
        x = left + long(r.left + (r.right - r.left) * across);
        y = top + long((r.top + r.bottom) / 2);
    }
    void click(unsigned long id, float across = 0.5f) {
        long x = 0, y = 0;
        pointat(id, x, y, across);
        // The pointer is moved before the button goes down, and the events are pumped last so that
        // the stored values can be checked on return.
        vekgui::input_mousemove(x, y);
        vekgui::input_mousedown(0, x, y);
        vekgui::input_mouseup(0, x, y);
        vekgui::pumpevents(window.gethandle());
    }
    void keys(unsigned long id, unsigned int key, int times) {
        // Key presses go to the focused control, so the focus has to be set before the first one.
        panel->ctrl_setfocus(id);
        for (int i = 0; i < times; ++i) {
            pressandrelease(key);
        }
        vekgui::pumpevents(window.gethandle());
    }
};

TEST_F(enginesettings, panellandsontheplaceholderandgoesagain) {
    panelsession s;
    ASSERT_TRUE(s.open());
    vek::rectangle place;
    s.window.ctrl_getposition(IDC_TESTPLACE, place);
    vek::rectangle at;
    s.panel->getposition(at);
    EXPECT_EQ(at.left, place.left);
    EXPECT_EQ(at.top, place.top);
    EXPECT_EQ(s.panel->getdialogid(), static_cast<unsigned long>(IDD_SOFTPANEL));
    EXPECT_NE(s.panel->ctrl_gethandle(IDC_THREADS), 0u);

    // A null window must not close the panel. The right window closes it once, and a repeated call
    // answers false because nothing is open any more.
    EXPECT_FALSE(s.engine->delcontrols(s.host.getrender(), nullptr));
    EXPECT_TRUE(s.engine->delcontrols(s.host.getrender(), &s.window));
    EXPECT_EQ(s.window.getchildcount(), 0u);
    EXPECT_FALSE(s.engine->delcontrols(s.host.getrender(), &s.window));
    // Keeps the session's destructor from removing the panel a second time.
    s.panel = nullptr;
}

TEST_F(enginesettings, nodialognopanel) {
    panelsession s;
    // No window is created here and `panel` stays null, so the destructor has no controls to
    // remove.
    EXPECT_FALSE(s.engine->addcontrols(s.host.getrender(), nullptr, IDC_TESTPLACE));
}

TEST_F(enginesettings, panelshowsthestoredsettings) {
    store("SoftEngine_Quality", 2);
    store("SoftEngine_Threads", 5);
    store("SoftEngine_OwnBack", 1);
    // Unpacks with red in the lowest byte: 0x80, 0x40 and 0x20 are the 128, 64 and 32 expected
    // below.
    store("SoftEngine_Back", 0x204080);
    panelsession s;
    ASSERT_TRUE(s.open());
    EXPECT_EQ(s.panel->popup_get(IDC_QUALITY), 2u);
    // No antialias value was stored, so this checks the default, the first entry of the list.
    EXPECT_EQ(s.panel->popup_get(IDC_ANTIALIAS), 0u);
    EXPECT_EQ(s.panel->slider_get(IDC_THREADS), 5.0f);
    EXPECT_TRUE(s.panel->check_get(IDC_OWNBACK));
    EXPECT_EQ(s.panel->slider_get(IDC_BACKRED), 128.0f);
    EXPECT_EQ(s.panel->slider_get(IDC_BACKGREEN), 64.0f);
    EXPECT_EQ(s.panel->slider_get(IDC_BACKBLUE), 32.0f);
    vekutil::text shown;
    s.panel->ctrl_gettext(IDC_THREADSVALUE, shown);
    EXPECT_STREQ(shown.cstring(), "5");
}

TEST_F(enginesettings, mouseandkeyschangethestoredsettings) {
    panelsession s;
    ASSERT_TRUE(s.open());
    // The colour sliders wait for the check box: a click on one changes nothing.
    s.click(IDC_BACKRED, 0.9f);
    EXPECT_EQ(s.panel->slider_get(IDC_BACKRED), 0.0f);
    // -1 shows that the click wrote nothing at all, not merely that the colour stayed black.
    EXPECT_EQ(stored("SoftEngine_Back"), -1);

    s.click(IDC_OWNBACK);
    EXPECT_EQ(stored("SoftEngine_OwnBack"), 1);
    // The same click as before now works because the check box enabled the slider. Its exact value
    // depends on the layout, so only a change is asked for.
    s.click(IDC_BACKRED, 0.9f);
    EXPECT_GT(s.panel->slider_get(IDC_BACKRED), 0.0f);
    // The End key gives an exact value where the click could not: red goes to 255, and sixteen
    // steps of 1 take blue from 0 to 16, hence 0x1000FF.
    s.keys(IDC_BACKRED, vk_end, 1);
    s.keys(IDC_BACKBLUE, vk_right, 16);
    EXPECT_EQ(stored("SoftEngine_Back"), 0x1000FF);

    // Three steps lead to 3, so the thread slider starts at 0 when nothing is stored.
    s.keys(IDC_THREADS, vk_right, 3);
    EXPECT_EQ(stored("SoftEngine_Threads"), 3);
    // One step down leads to 2, so the default quality is 1, the middle entry.
    s.keys(IDC_QUALITY, vk_down, 1);
    EXPECT_EQ(stored("SoftEngine_Quality"), 2);
    s.keys(IDC_ANTIALIAS, vk_down, 3);
    EXPECT_EQ(stored("SoftEngine_Antialias"), 3);

    s.click(IDC_OWNBACK);
    EXPECT_EQ(stored("SoftEngine_OwnBack"), 0);
}

TEST_F(enginesettings, colourbuttonfollowsthesliders) {
    store("SoftEngine_OwnBack", 1);
    store("SoftEngine_Back", 0x336699);
    panelsession s;
    ASSERT_TRUE(s.open());
    vek::color shown;
    vekgui::getcolorbtn()->getvalue(s.panel, IDC_BACKCOLOUR, shown);
    // Exact comparison works because the panel computes the shown colour with the same division of
    // a byte by 255.
    EXPECT_EQ(shown.red, float(0x99) / 255.0f);
    EXPECT_EQ(shown.green, float(0x66) / 255.0f);
    EXPECT_EQ(shown.blue, float(0x33) / 255.0f);
    // Moves green alone to 255; the other two bytes must survive the rebuild of the colour, giving
    // 0x33FF99.
    s.keys(IDC_BACKGREEN, vk_end, 1);
    EXPECT_EQ(stored("SoftEngine_Back"), 0x33FF99);
    vekgui::getcolorbtn()->getvalue(s.panel, IDC_BACKCOLOUR, shown);
    EXPECT_EQ(shown.green, 1.0f);
}

// A white square rotated 20 degrees, half the frame's size, on the render's blue background.
struct framesession {
    quiethost host;
    vekutil::image dest;
    // Refers to the render owned by `host`, which is declared first and therefore built before it
    // and destroyed after it.
    vek::render& r;
    vek::options* opts = nullptr;

    framesession() : r(*host.getrender()) {
        // Opens the key that store writes to, so the engine in this session sees the settings of
        // the test.
        host.getregistry()->open(2, keypath);
        dest.type = 18;
        dest.roworder = 2;
        dest.rowalign = 4;
        dest.width = dest.bufwidth = 40;
        dest.height = dest.bufheight = 30;
        dest.createbuffer();
        r.setwidth(40);
        r.setheight(30);
        r.setdest(&dest);
        vek::time t;
        t.rate = 25;
        t.scale = 1;
        t.length = 10;
        r.settime(t);
        vek::effect& e = *r.geteffect();
        e.setname("Test");
        e.settransition(true);
        opts = static_cast<vek::options*>(e.newelement(0, 0.0f, 1.0f, 0, 0, ""));
        // Without lighting the square's white does not depend on any light, which the checks for
        // 255 in the pixels rely on.
        opts->setlighting(false);
        e.addelement(0, opts);
        auto* white = static_cast<vek::surface*>(e.newelement(4, 0.0f, 1.0f, 0, 0, ""));
        white->setcolor({1, 1, 1, 1});
        e.addelement(4, white);
        auto* o = static_cast<vek::object*>(e.newelement(7, 0.0f, 1.0f, 0, 0, ""));
        // Two triangles that share the diagonal from (-2, -1.5) to (2, 1.5) make up the rectangle.
        vek::point3d const corners[6] = {{-2, -1.5f, 0}, {-2, 1.5f, 0}, {2, 1.5f, 0},
                                         {-2, -1.5f, 0}, {2, 1.5f, 0},  {2, -1.5f, 0}};
        o->createpoints(6);
        for (std::size_t i = 0; i < 6; ++i) {
            o->setpoint(i, corners[i]);
        }
        o->createsurfacelist(1);
        o->setsurfaceid(0, white->getname());
        e.addelement(7, o);
        vek::keypos k;
        // Read first and then changed, so the fields not set here keep the values the object
        // already has.
        o->getkeypos(k);
        // The turn makes the edges slant across the pixel grid, so smoothing has partly covered
        // pixels to show.
        k.rotation = {0, 0, 20};
        k.scale = {0.5f, 0.5f, 1};
        o->setkeypos(k);
        e.calcpointers();
        // Blue has no red in it, while white has full red; blended counts on that difference.
        r.setback({0, 0, 1, 1});
    }

    void frame() {
        // Each call runs a whole sequence, so a test can store new settings between two calls and
        // see them in the second frame.
        r.beginsequence();
        r.setcurrent(0);
        r.beginframe();
        r.renderframe();
        r.endframe();
        r.endsequence();
    }
    unsigned char const* pixel(std::uint32_t x, std::uint32_t y) const {
        // The bytes of a pixel are read in the order blue, green, red.
        return dest.pixaddress(x, y);
    }
    // Pixels between the square and the background: neither fully white nor background.
    int blended() const {
        int n = 0;
        for (std::uint32_t y = 0; y < dest.height; ++y) {
            for (std::uint32_t x = 0; x < dest.width; ++x) {
                // Red is 0 on the blue background and 255 on the square, so a value in between can
                // only be a mixture of both. With another background this count would not hold.
                unsigned char const red = pixel(x, y)[2];
                n += red > 0 && red < 255 ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_F(enginesettings, ownbackgroundreplacestherendersone) {
    framesession f;
    f.frame();
    // The first frame, with no own background stored, must show the render's blue; it is the
    // baseline for the second.
    EXPECT_EQ(f.pixel(0, 0)[0], 255);
    store("SoftEngine_OwnBack", 1);
    // The packed colour has red in the lowest byte, while the pixel has it at index 2, so the
    // corner must read 0 at index 0 and 255 at index 2.
    store("SoftEngine_Back", 0x0000FF);
    f.frame();
    unsigned char const* corner = f.pixel(0, 0);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[2], 255);
    // The middle of the 40 x 30 frame lies on the square. Green is 255 there only if the square is
    // still drawn, since neither background contains green.
    EXPECT_EQ(f.pixel(20, 15)[1], 255);
}

TEST_F(enginesettings, qualityandantialiasingchoosethesamples) {
    // One combination of the two stored settings and the effect's own antialiasing, with whether
    // the edges must come out smooth.
    struct testcase {
        long quality;
        long antialias;
        unsigned short effectantialias;
        bool smooth;
    };
    testcase const cases[] = {
        {1, 0, 0, false},                   // normal quality follows the effect
        {1, 0, 3, true},  {0, 0, 3, false}, // draft never smooths
        {0, 4, 0, false}, {1, 3, 0, true},  // the panel's choice over the effect's
        {1, 1, 3, false}, {2, 1, 0, true},  // best smooths even when the choice is none
    };
    for (testcase const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "quality " << c.quality << " antialias " << c.antialias
                                          << " effect " << c.effectantialias);
        // Stored before the session is built, and each case gets a fresh session, so no state
        // passes from one case to the next.
        store("SoftEngine_Quality", c.quality);
        store("SoftEngine_Antialias", c.antialias);
        framesession f;
        f.opts->setantialias(c.effectantialias);
        f.frame();
        // The edges count as smooth only with more than 20 mixed pixels, so a few stray ones would
        // not pass for smoothing.
        EXPECT_EQ(f.blended() > 20, c.smooth);
    }
}

TEST_F(enginesettings, valuesoutofrangeareclamped) {
    // The three values should come back as 2, 0 and 64, the nearest ends of their ranges.
    store("SoftEngine_Quality", 99);
    store("SoftEngine_Antialias", -4);
    store("SoftEngine_Threads", 100000);
    framesession f;
    f.frame();
    // Quality 99 must act as the best one, which smooths although the effect asks for none. This
    // checks the clamping in the drawing; the panel below checks it in the controls.
    EXPECT_GT(f.blended(), 20);
    panelsession s;
    ASSERT_TRUE(s.open());
    EXPECT_EQ(s.panel->popup_get(IDC_QUALITY), 2u);
    EXPECT_EQ(s.panel->popup_get(IDC_ANTIALIAS), 0u);
    EXPECT_EQ(s.panel->slider_get(IDC_THREADS), 64.0f);
}

} // namespace
