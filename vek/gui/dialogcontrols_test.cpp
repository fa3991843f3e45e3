// Tests of the dialog toolkit's control operations, driven through the input layer where a user
// would act: generic operations, user values and marks, typing filters, radio groups, sliders,
// scroll bars, popups, lists, tabs, progress bars and custom controls.
#include "vek/gui/dialog.h"

#include "tests/modules/toolkit/toolkit.h"
#include "vek/gdi/gdiapi.h"
#include "vek/gui/draw.h"
#include "vek/platform/module.h"
#include "vek/testsupport/windowlog.h"
#include "vek/util/image.h"
#include "vek/util/text.h"
#include "vek/windowsystem/input.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace vek::platform;
using vekgui::dialog;
namespace gdi = vek::platform::gdi;

// The defaulted comparison lets whole vectors of events be checked in one expectation, order and
// parameters included.
struct event {
    unsigned long id;
    unsigned long code;
    vek::platform::longptr param;
    bool operator==(event const&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print readable events
// when an expectation fails.
std::ostream& operator<<(std::ostream& out, event const& e) {
    return out << "{id " << e.id << " event " << e.code << " param " << e.param << "}";
}

// Stands in for an application's handler: it logs what it is told and, through react, lets a test
// call back into the dialog while the event is still being delivered.
class recorder final : public vekgui::eventhandler {
  public:
    std::vector<event> events;
    std::function<void(dialog*, unsigned long, unsigned long, vek::platform::longptr)> react;

    bool doevent(dialog* dlg, unsigned long id, unsigned long code,
                 vek::platform::longptr param) override {
        // The event is logged before react runs, so events caused by the reaction appear after the
        // one that caused them.
        events.push_back({id, code, param});
        if (react) {
            react(dlg, id, code, param);
        }
        return false;
    }
    // Picks out the events with the given codes in their original order. Tests can then ignore
    // unrelated traffic, such as focus or drawing events, without losing the sequence of those
    // they care about.
    std::vector<event> of(std::vector<unsigned long> const& codes) const {
        std::vector<event> found;
        for (event const& e : events) {
            for (unsigned long c : codes) {
                if (e.code == c) {
                    found.push_back(e);
                }
            }
        }
        return found;
    }
};

// The conversion to std::string makes EXPECT_EQ compare characters; two plain character pointers
// would be compared by address.
std::string textof(vekutil::text const& t) {
    return t.cstring();
}

// Gives each test a fresh dialog made from the fixture module's template. The dialog reports to
// events, while custom controls report to whichever recorder a test binds to them.
class controlstest : public vektest::windowtest {
  protected:
    void SetUp() override {
        vektest::windowtest::SetUp();
        module = loadmodule(VEK_FIXTURE_TOOLKIT);
        ASSERT_NE(module, 0u);
        // The toolkit's control classes are set up before the dialog is created, since its
        // template contains custom controls that need their class.
        dialog::initcontrols(module);
        ASSERT_TRUE(d.create(module, IDD_CONTROLS, 0, &events));
        // Messages left over from the creation are handled now, so they do not mix with what a
        // test triggers.
        pump();
    }
    // Undoes SetUp from the inside out: the dialog goes while its control classes still exist, and
    // the module is released last because dialog and controls were made from it.
    void TearDown() override {
        d.destroy();
        dialog::freecontrols(module);
        vektest::windowtest::TearDown();
        freemodule(module);
    }

    void pump() { vektest::pump(d.gethandle()); }
    unsigned long control(unsigned long id) { return d.ctrl_gethandle(id); }
    // A point of a control in screen coordinates, from its top-left corner.
    windowpoint at(unsigned long id, long x, long y) {
        // Window rectangles are in screen coordinates, which is what the simulated mouse input
        // takes.
        windowrect rect;
        getwindowrect(control(id), &rect);
        return {rect.left + x, rect.top + y};
    }
    windowpoint centre(unsigned long id) {
        windowrect rect;
        getwindowrect(control(id), &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // Press and release are queued at one point and then pumped, so the control has reacted by the
    // time this returns.
    void click(windowpoint p) {
        inputmousedown(VK_LBUTTON, p.x, p.y);
        inputmouseup(VK_LBUTTON, p.x, p.y);
        pump();
    }
    void press(unsigned int key) {
        inputkey(key);
        pump();
    }
    void type(char const* characters) {
        for (char const* c = characters; *c != '\0'; ++c) {
            // The cast keeps a character above 127 from turning into a negative number and then
            // into a huge code.
            inputchar(static_cast<unsigned char>(*c));
        }
        pump();
    }
    std::string fieldtext(unsigned long id) {
        vekutil::text t;
        d.field_get(id, t);
        return textof(t);
    }

    vek::platform::ulongptr module = 0;
    recorder events;
    // Handlers bound to custom controls hear of their end: they outlive the dialog.
    recorder bound;
    recorder second;
    // Members are destroyed in reverse order of declaration, so with d last the dialog goes before
    // the recorders it may still report to.
    dialog d;
};

TEST_F(controlstest, GenericOperationsActOnTheControlsWindow) {
    vek::rectangle r;
    d.ctrl_getposition(IDC_DISPLAY, r);
    // 130, 4, 40, 12 dialog units at 6 x 13 base units.
    EXPECT_EQ(r.left, 195.0f);
    // The vertical values are 4 x 13 / 8 = 6.5, rounded to 7, and 12 x 13 / 8 = 19.5, rounded to
    // 20, which puts the bottom at 27. Horizontally 130 x 6 / 4 = 195 and 40 x 6 / 4 = 60 are
    // exact.
    EXPECT_EQ(r.top, 7.0f);
    EXPECT_EQ(r.right, 255.0f);
    EXPECT_EQ(r.bottom, 27.0f);
    // The fractions show that position and size are truncated separately: the right edge is 10 +
    // 39 = 49 although 50.2 was asked for.
    vek::rectangle moved{10.9f, 20.5f, 50.2f, 41.0f};
    d.ctrl_setposition(IDC_DISPLAY, moved);
    d.ctrl_getposition(IDC_DISPLAY, r);
    EXPECT_EQ(r.left, 10.0f);
    EXPECT_EQ(r.top, 20.0f);
    EXPECT_EQ(r.right, 49.0f) << "width 39.3 truncated";
    EXPECT_EQ(r.bottom, 40.0f) << "height 20.5 truncated";
    // 4242 is an id without a control throughout these tests; operations on it must leave the
    // caller's values alone.
    vek::rectangle untouched{1, 2, 3, 4};
    d.ctrl_getposition(4242, untouched);
    EXPECT_EQ(untouched.right, 3.0f);

    // Hides the three middle buttons of a group of five, so the loop can check that both
    // neighbours of the range stay visible.
    d.ctrl_setshow(IDC_RADIO + 1, IDC_RADIO + 3, false);
    for (unsigned long id = IDC_RADIO; id <= IDC_RADIOLAST; ++id) {
        EXPECT_EQ(iswindowvisible(control(id)), id == IDC_RADIO || id == IDC_RADIOLAST) << id;
    }
    d.ctrl_setshow(IDC_RADIO + 2, true);
    EXPECT_TRUE(iswindowvisible(control(IDC_RADIO + 2)));
    d.ctrl_setenable(IDC_RADIO, IDC_RADIOLAST, false);
    EXPECT_FALSE(iswindowenabled(control(IDC_RADIO)));
    EXPECT_FALSE(iswindowenabled(control(IDC_RADIOLAST)));
    d.ctrl_setenable(IDC_RADIO, true);
    EXPECT_TRUE(iswindowenabled(control(IDC_RADIO)));
    // A reversed range touches nothing, and the call must return.
    d.ctrl_setshow(5, 2, false);
    d.ctrl_setenable(~0ul, ~0ul, false); // the largest id ends the range

    d.ctrl_settext(IDC_DISPLAY, "abc");
    EXPECT_EQ(d.ctrl_gettextlength(IDC_DISPLAY), 3u);
    vekutil::text read("old");
    d.ctrl_gettext(IDC_DISPLAY, read);
    EXPECT_EQ(textof(read), "abc");
    d.ctrl_gettext(4242, read);
    EXPECT_EQ(textof(read), "abc") << "no control leaves the target alone";
    EXPECT_EQ(d.ctrl_gettextlength(4242), 0u);

    d.ctrl_setfocus(IDC_FILTERED);
    EXPECT_EQ(getfocus(), control(IDC_FILTERED));
    // An unknown id passes a handle of 0 on, so the focus ends up nowhere instead of staying in
    // the filtered field.
    d.ctrl_setfocus(4242);
    EXPECT_EQ(getfocus(), 0u);

    EXPECT_EQ(d.ctrl_getdraw(4242), nullptr);
    vekgui::draw* surface = d.ctrl_getdraw(IDC_CUSTOM);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->getwidth(), 30);
    // The id is not used for releasing, so 0 serves as well as the real one; the next call shows
    // that a null surface is accepted too.
    d.ctrl_releasedraw(0, surface);
    d.ctrl_releasedraw(IDC_CUSTOM, nullptr);
}

TEST_F(controlstest, TheUserDataSlotHoldsOneMeaningAtATime) {
    struct slotcase {
        float value;
        long slot;
        float back;
    };
    // The cases cover truncation toward zero on both sides, the largest run of exactly
    // representable integers (2^24) and saturation. 1e20 is stored as 2147483647, and the nearest
    // float to that is 2147483648.
    for (slotcase c : {slotcase{3.9f, 3, 3.0f}, slotcase{-2.5f, -2, -2.0f},
                       slotcase{16777216.0f, 16777216, 16777216.0f},
                       slotcase{1e20f, 2147483647, 2147483648.0f}}) {
        d.user_set(IDC_DISPLAY, c.value);
        // The slot is wider than the number, so only its low 32 bits are compared.
        EXPECT_EQ(static_cast<int>(getwindowlong(control(IDC_DISPLAY), GWLP_USERDATA)), c.slot)
            << c.value;
        EXPECT_EQ(d.user_get(IDC_DISPLAY), c.back) << c.value;
    }
    EXPECT_EQ(d.user_get(4242), 0.0f);
    d.user_set(4242, 5.0f);

    // The marks replace each other and the number stored above, because they share the slot;
    // taking the title mark off leaves 0 and does not bring the highlight back.
    d.ctrl_sethilight(IDC_DISPLAY, true);
    EXPECT_EQ(getwindowlong(control(IDC_DISPLAY), GWLP_USERDATA), 0x77777777);
    d.ctrl_settitlecolor(IDC_DISPLAY, true);
    EXPECT_EQ(getwindowlong(control(IDC_DISPLAY), GWLP_USERDATA), 0x77777778);
    d.ctrl_settitlecolor(IDC_DISPLAY, false);
    EXPECT_EQ(getwindowlong(control(IDC_DISPLAY), GWLP_USERDATA), 0);
}

TEST_F(controlstest, FieldsShowAndGiveBackNumbers) {
    d.field_set(IDC_DISPLAY, -42l);
    EXPECT_EQ(fieldtext(IDC_DISPLAY), "-42");
    long whole = 7;
    d.field_get(IDC_DISPLAY, whole);
    EXPECT_EQ(whole, -42);
    // "2.25" has four characters, so padding to a width of 7 puts three zeros in front. 2.25 is
    // exact in binary, which allows the plain equality when it is read back.
    d.field_set(IDC_DISPLAY, 2.25f, 7, 2, true);
    EXPECT_EQ(fieldtext(IDC_DISPLAY), "0002.25");
    float real = 0;
    d.field_get(IDC_DISPLAY, real);
    EXPECT_EQ(real, 2.25f);
    EXPECT_EQ(d.field_getlength(IDC_DISPLAY), 7u);

    d.field_set(IDC_DISPLAY, vekutil::text("x1"));
    d.field_get(IDC_DISPLAY, whole);
    EXPECT_EQ(whole, 0) << "a text that does not begin with a number";
    // A value different from 0 shows that the unknown id leaves it untouched instead of writing a
    // default.
    whole = 9;
    d.field_get(4242, whole);
    EXPECT_EQ(whole, 9);

    // An empty field has length 0 and takes the path that clears the target; the old "full" must
    // not survive.
    d.field_set(IDC_DISPLAY, vekutil::text(""));
    vekutil::text empty("full");
    d.field_get(IDC_DISPLAY, empty);
    EXPECT_EQ(textof(empty), "");
    EXPECT_EQ(empty.length(), 0u);
}

// One row per typing session: the filters installed one after another, the characters typed, the
// text the field ends with, and the number of refused characters, each of which beeps once.
struct filtercase {
    std::vector<unsigned short> types; // field_init calls in order
    char const* typed;
    char const* shown;
    unsigned long beeps;
};

class filtertest : public controlstest, public ::testing::WithParamInterface<filtercase> {};

TEST_P(filtertest, TypedCharactersPassTheFilter) {
    filtercase const& c = GetParam();
    for (unsigned short t : c.types) {
        d.field_init(IDC_FILTERED, t);
    }
    // Typed characters go to the window with the focus, so the field needs it before any input.
    d.ctrl_setfocus(IDC_FILTERED);
    // The beep count runs on across the process, so only the difference is checked.
    unsigned long const before = beepcount();
    type(c.typed);
    EXPECT_EQ(fieldtext(IDC_FILTERED), c.shown);
    EXPECT_EQ(beepcount() - before, c.beeps);
}

// The rows {1, 3} and {3, 1} show that a second filter replaces the first. Were they stacked, "a1"
// would lose both characters and beep twice. In {3, 0} the unknown type 0 leaves filter 3 in
// place, and "12\b" shows that backspace still edits a digits field. The last row, with no filter,
// is the control case.
INSTANTIATE_TEST_SUITE_P(
    controlstest, filtertest,
    ::testing::Values(filtercase{{1}, "ab1c", "abc", 1}, filtercase{{2}, "a1!b", "a1b", 1},
                      filtercase{{3}, "-12-3", "-12-3", 0}, filtercase{{3}, "1.5", "15", 1},
                      filtercase{{4}, "x.!", "x.!", 0}, filtercase{{5}, "ab", "AB", 0},
                      filtercase{{5}, "a1b", "AB", 1}, filtercase{{3}, "12\b", "1", 0},
                      filtercase{{1, 3}, "a1", "1", 1}, filtercase{{3, 1}, "a1", "a", 1},
                      filtercase{{3, 0}, "a1", "1", 1}, filtercase{{}, "a.1", "a.1", 0}));

TEST_F(controlstest, FiltersLetSetTextThrough) {
    // Filter 3 would refuse each of these letters if they were typed, so their arrival proves that
    // set text does not pass through it.
    d.field_init(IDC_FILTERED, 3);
    d.field_set(IDC_FILTERED, vekutil::text("abc"));
    EXPECT_EQ(fieldtext(IDC_FILTERED), "abc");
}

TEST_F(controlstest, RadioGroupsCheckOneButton) {
    d.radio_set(IDC_RADIO, IDC_RADIOLAST, 2);
    for (unsigned long id = IDC_RADIO; id <= IDC_RADIOLAST; ++id) {
        EXPECT_EQ(d.check_get(id), id == IDC_RADIO + 2) << id;
    }
    EXPECT_EQ(d.radio_get(IDC_RADIO, IDC_RADIOLAST), 2u);
    // Index 5 is one past the last button. The largest unsigned long wraps to the id just below
    // the group, so the test against the lower end is what rejects it.
    d.radio_set(IDC_RADIO, IDC_RADIOLAST, 5);
    d.radio_set(IDC_RADIO, IDC_RADIOLAST, ~0ul);
    EXPECT_EQ(d.radio_get(IDC_RADIO, IDC_RADIOLAST), 2u) << "beyond the group nothing changes";

    // A real click must move the choice by the buttons' own grouping, with no call to radio_set,
    // and report the change to the dialog's handler.
    click(centre(IDC_RADIOLAST));
    EXPECT_EQ(d.radio_get(IDC_RADIO, IDC_RADIOLAST), 4u);
    EXPECT_EQ(events.of({vekgui::event_change}).back(),
              (event{IDC_RADIOLAST, vekgui::event_change, 1}));

    // With the last button cleared no button is checked, and the answer is 0, as it would be for a
    // checked first button.
    d.check_set(IDC_RADIOLAST, false);
    EXPECT_EQ(d.radio_get(IDC_RADIO, IDC_RADIOLAST), 0u) << "none checked";
    EXPECT_FALSE(d.check_get(4242));
}

TEST_F(controlstest, BindingACustomControlCallsItsHandlerAtOnce) {
    // The starting value of -1 can be neither the fresh record's 0 nor the 77 stored later, so the
    // check on seen also proves that the handler ran.
    long seen = -1;
    // Reads and writes the control's value from inside event_create, which works only if the
    // record is in place before the handler is called.
    bound.react = [&](dialog* dlg, unsigned long id, unsigned long code, vek::platform::longptr) {
        if (code == vekgui::event_create) {
            seen = dlg->custom_getlong(id);
            dlg->custom_setlong(id, 77);
        }
    };
    // Before a binding exists the custom operations answer false or 0, and each refused
    // custom_init must leave the handler uncalled.
    EXPECT_FALSE(d.custom_sendevent(IDC_BOUND, 99, 1)) << "unbound";
    EXPECT_FALSE(d.custom_setlong(IDC_BOUND, 1));
    EXPECT_EQ(d.custom_getlong(IDC_BOUND), 0);
    EXPECT_FALSE(d.custom_init(IDC_BOUND, nullptr));
    EXPECT_FALSE(d.custom_init(4242, &bound));
    EXPECT_FALSE(d.custom_init(IDC_DISPLAY, &bound)) << "not a custom control";
    EXPECT_TRUE(bound.events.empty());

    ASSERT_TRUE(d.custom_init(IDC_BOUND, &bound));
    EXPECT_EQ(bound.events, (std::vector<event>{{IDC_BOUND, vekgui::event_create, 0}}));
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(d.custom_getlong(IDC_BOUND), 77);
    EXPECT_TRUE(d.custom_setlong(IDC_BOUND, -5));
    EXPECT_EQ(d.custom_getlong(IDC_BOUND), -5);

    bound.events.clear();
    // An event code that the toolkit does not interpret reaches the handler unchanged, with its id
    // and parameter.
    d.custom_sendevent(IDC_BOUND, 99, 123);
    EXPECT_EQ(bound.events, (std::vector<event>{{IDC_BOUND, 99, 123}}));

    // Binding again replaces the record (the old one is given back) and starts from 0.
    ASSERT_TRUE(d.custom_init(IDC_BOUND, &second));
    EXPECT_EQ(d.custom_getlong(IDC_BOUND), 0);
    events.events.clear();
    d.ctrl_setfocus(IDC_BOUND);
    // This is F5, reported as function key code 25. The bound control keeps it to its newest
    // handler: neither the dialog's recorder nor the replaced one may hear of it.
    press(VK_F1 + 4);
    EXPECT_EQ(second.of({vekgui::event_funckey}),
              (std::vector<event>{{IDC_BOUND, vekgui::event_funckey, 25}}));
    EXPECT_TRUE(events.of({vekgui::event_funckey}).empty());
    EXPECT_EQ(bound.of({vekgui::event_funckey}).size(), 0u);
}

TEST_F(controlstest, BoundControlsHearKeysAndTheMouse) {
    ASSERT_TRUE(d.custom_init(IDC_BOUND, &bound));
    d.ctrl_setfocus(IDC_BOUND);
    bound.events.clear();
    // The expected list shows two channels: F5 arrives as a function key alone, the letter as a
    // character alone, and backspace as both, function key code first. The letter is 'a' because
    // no shift key is down.
    press(VK_F1 + 4);
    press('A');
    press(VK_BACK);
    press(VK_ESCAPE); // no function key code, no character of its own here
    EXPECT_EQ(bound.of({vekgui::event_funckey, vekgui::event_char}),
              (std::vector<event>{{IDC_BOUND, vekgui::event_funckey, 25},
                                  {IDC_BOUND, vekgui::event_char, 'a'},
                                  {IDC_BOUND, vekgui::event_funckey, 11},
                                  {IDC_BOUND, vekgui::event_char, 8}}));

    // A drag out of the control: the capture keeps the moves coming.
    bound.events.clear();
    // The point is 5, 6 from the control's corner and reaches the handler packed as makelong(5,
    // 6). The move of 200, 100 lies far outside the control but still arrives, as 205, 106,
    // relative to the same corner.
    windowpoint p = at(IDC_BOUND, 5, 6);
    inputmousedown(VK_LBUTTON, p.x, p.y);
    inputmousemove(p.x + 200, p.y + 100);
    inputmouseup(VK_LBUTTON, p.x + 200, p.y + 100);
    inputmousedown(VK_RBUTTON, p.x, p.y);
    inputmouseup(VK_RBUTTON, p.x + 1, p.y);
    pump();
    EXPECT_EQ(bound.of({vekgui::event_leftdown, vekgui::event_mousemove, vekgui::event_leftup,
                        vekgui::event_rightdown, vekgui::event_rightup}),
              (std::vector<event>{
                  {IDC_BOUND, vekgui::event_leftdown, static_cast<long>(makelong(5, 6))},
                  {IDC_BOUND, vekgui::event_mousemove, static_cast<long>(makelong(205, 106))},
                  {IDC_BOUND, vekgui::event_leftup, static_cast<long>(makelong(205, 106))},
                  {IDC_BOUND, vekgui::event_rightdown, static_cast<long>(makelong(5, 6))},
                  {IDC_BOUND, vekgui::event_rightup, static_cast<long>(makelong(6, 6))}}));
    // The releases must have given the capture back, or later input would go on to this control.
    EXPECT_EQ(getcapture(), 0u);
}

TEST_F(controlstest, ACancelledCaptureEndsThePress) {
    ASSERT_TRUE(d.custom_init(IDC_BOUND, &bound));
    unsigned long const window = control(IDC_BOUND);
    // When a press is cut short there is no mouse position to report, so event_leftup carries the
    // control's own window handle instead of packed coordinates.
    auto const handle = static_cast<long>(window);

    // Another window takes the capture.
    windowpoint p = at(IDC_BOUND, 2, 2);
    inputmousedown(VK_LBUTTON, p.x, p.y);
    pump();
    ASSERT_EQ(getcapture(), window);
    // Clears the log after the press, so that the release caused by the lost capture stands alone.
    bound.events.clear();
    // The capture change is reported during this call, so the expectation follows without a pump.
    setcapture(control(IDC_CUSTOM));
    EXPECT_EQ(bound.events, (std::vector<event>{{IDC_BOUND, vekgui::event_leftup, handle}}));
    releasecapture();
    // The button is still down for the input layer. Letting it go here, outside the control's
    // capture, gives the second half of the test a clean start.
    inputmouseup(VK_LBUTTON, p.x, p.y);
    pump();

    // The window system cancels the mode: disabling the control.
    inputmousedown(VK_LBUTTON, p.x, p.y);
    pump();
    bound.events.clear();
    // Disabling makes the window system end the press by itself, and the handler must again hear a
    // release with the window handle. No pump is needed here either.
    d.ctrl_setenable(IDC_BOUND, false);
    EXPECT_EQ(bound.of({vekgui::event_leftup}),
              (std::vector<event>{{IDC_BOUND, vekgui::event_leftup, handle}}));
    EXPECT_EQ(getcapture(), 0u);
    inputmouseup(VK_LBUTTON, p.x, p.y);
    pump();
}

// Keeps a number of its own for each control it serves, as the toolkit's handlers do, and
// gives it back when the control goes.
class owninghandler final : public vekgui::eventhandler {
  public:
    // Rises with each creation and falls with each destruction, so 0 at the end means that what
    // was allocated has been freed.
    int live = 0;
    std::vector<long> destroyed;

    bool doevent(dialog* dlg, unsigned long id, unsigned long code,
                 vek::platform::longptr param) override {
        if (code == vekgui::event_create) {
            // The allocation's address is stored as the control's value. This relies on the record
            // being in the slot before event_create goes out.
            dlg->custom_setlong(
                id, reinterpret_cast<vek::platform::longptr>(new long(static_cast<long>(id))));
            ++live;
        } else if (code == vekgui::event_ctrldestroy) {
            // The value must still be readable during event_ctrldestroy, so the record may be
            // released only after the handler has returned from this event.
            delete reinterpret_cast<long*>(dlg->custom_getlong(id));
            --live;
            destroyed.push_back(param);
        }
        return true;
    }
};

TEST_F(controlstest, HandlersFreeTheirDataWhenTheWholeDialogGoes) {
    owninghandler owner;
    ASSERT_TRUE(d.custom_init(IDC_CUSTOM, &owner));
    ASSERT_TRUE(d.custom_init(IDC_BOUND, &owner));
    EXPECT_EQ(owner.live, 2);
    // The handles are noted before the dialog goes, because afterwards the ids no longer lead to
    // windows.
    std::vector<long> const windows = {static_cast<long>(control(IDC_CUSTOM)),
                                       static_cast<long>(control(IDC_BOUND))};
    // The dialog is destroyed inside the test because owner is local and would be gone by
    // TearDown. TearDown then destroys it a second time, which therefore has to be harmless.
    d.destroy();
    EXPECT_EQ(owner.live, 0);
    // The order matters as well: the controls report their end in the order listed, each with its
    // own window handle as parameter.
    EXPECT_EQ(owner.destroyed, windows);
    EXPECT_TRUE(events.of({vekgui::event_ctrldestroy}).empty())
        << "unbound controls of a dialog already gone report to nobody";
}

TEST_F(controlstest, ABoundControlPaintsThroughItsHandler) {
    bound.react = [](dialog*, unsigned long, unsigned long code, vek::platform::longptr param) {
        if (code == vekgui::event_draw) {
            // For a drawing event the parameter is the address of a surface, used here only while
            // the event lasts.
            auto* surface = reinterpret_cast<vekgui::draw*>(param);
            surface->setpen(0, 1, vek::color{1, 0, 0}, 0);
            surface->setfill(vek::color{0, 0, 1}, true);
            surface->rectangle(2, 2, 12, 8);
        }
    };
    ASSERT_TRUE(d.custom_init(IDC_BOUND, &bound));
    // The redraw paints before it returns, so the single drawing event is already logged without a
    // pump.
    d.ctrl_redraw(IDC_BOUND);
    ASSERT_EQ(bound.of({vekgui::event_draw}).size(), 1u);

    vekutil::image const* picture = getpicture(d.gethandle());
    ASSERT_NE(picture, nullptr);
    windowpoint origin{0, 0};
    clienttoscreen(control(IDC_BOUND), &origin);
    windowpoint dialogorigin{0, 0};
    clienttoscreen(d.gethandle(), &dialogorigin);
    // The picture belongs to the whole dialog, so a point in the control is shifted by the
    // distance between the two client origins. The bytes are stored blue, green, red, hence the
    // reversed indices.
    auto pixel = [&](long x, long y) {
        unsigned char const* p =
            picture->pixaddress(static_cast<unsigned long>(origin.x - dialogorigin.x + x),
                                static_cast<unsigned long>(origin.y - dialogorigin.y + y));
        return gdi::rgb(p[2], p[1], p[0]);
    };
    gdi::colorref const face = getsyscolor(COLOR_BTNFACE);
    gdi::colorref const red = gdi::rgb(255, 0, 0);
    gdi::colorref const blue = gdi::rgb(0, 0, 255);
    EXPECT_EQ(pixel(0, 0), face) << "erased in the button face";
    EXPECT_EQ(pixel(2, 2), red) << "the outline";
    EXPECT_EQ(pixel(11, 7), red);
    EXPECT_EQ(pixel(5, 5), blue) << "the fill";
    EXPECT_EQ(pixel(12, 8), face) << "right and bottom are outside";
}

TEST_F(controlstest, ASliderHoldsItsValueInSteps) {
    unsigned long const slider = control(IDC_SLIDER);
    auto position = [&] { return sendmessage(slider, TBM_GETPOS, 0, 0); };
    d.slider_init(IDC_SLIDER, 0.0f, 1.0f, 0.1f, 10, IDC_DISPLAY);
    EXPECT_EQ(sendmessage(slider, TBM_GETRANGEMIN, 0, 0), 0);
    // The trackbar itself works in whole steps: (1 - 0) / 0.1 makes 10 of them.
    EXPECT_EQ(sendmessage(slider, TBM_GETRANGEMAX, 0, 0), 10);
    EXPECT_EQ(sendmessage(slider, TBM_GETPAGESIZE, 0, 0), 1);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(d.slider_get(IDC_SLIDER), 0.0f);
    // The linked field shows one decimal, matching the step of 0.1.
    EXPECT_EQ(fieldtext(IDC_DISPLAY), "0.0");

    // 0.5 / 0.1 lies just below 5 and is truncated.
    d.slider_set(IDC_SLIDER, 0.5f);
    // The value is kept apart from the trackbar's position: it reads back as exactly 0.5 although
    // the thumb stands at step 4.
    EXPECT_EQ(d.slider_get(IDC_SLIDER), 0.5f);
    EXPECT_EQ(position(), 4);
    EXPECT_EQ(fieldtext(IDC_DISPLAY), "0.5");
    // Values past either end, and not a number, are ignored instead of being clamped, so value,
    // position and shown text stay at 0.5.
    for (float outside : {1.5f, -0.1f, std::numeric_limits<float>::quiet_NaN()}) {
        d.slider_set(IDC_SLIDER, outside);
        EXPECT_EQ(d.slider_get(IDC_SLIDER), 0.5f) << outside;
        EXPECT_EQ(position(), 4) << outside;
        EXPECT_EQ(fieldtext(IDC_DISPLAY), "0.5") << outside;
    }

    // The keyboard moves the trackbar, whose requests change the value.
    d.ctrl_setfocus(IDC_DISPLAY);
    events.events.clear();
    d.ctrl_setfocus(IDC_SLIDER);
    EXPECT_EQ(events.of({vekgui::event_focus}),
              (std::vector<event>{{IDC_SLIDER, vekgui::event_focus, 0}}));
    struct keycase {
        unsigned int key;
        float value;
        long position;
        char const* shown;
    };
    // Positions are truncated: 0.5 + 0.1 is 0.6000000238 in single precision, 6.0000001 steps;
    // the maximum 1 is 9.9999998 steps.
    for (keycase c : {keycase{VK_RIGHT, 0.6f, 6, "0.6"}, keycase{VK_END, 1.0f, 9, "1.0"},
                      keycase{VK_RIGHT, 1.0f, 9, "1.0"}, keycase{VK_HOME, 0.0f, 0, "0.0"},
                      keycase{VK_LEFT, 0.0f, 0, "0.0"}, keycase{VK_NEXT, 0.1f, 1, "0.1"}}) {
        // The rows build on each other, each key starting from the value the previous one left.
        // VK_RIGHT after VK_END and VK_LEFT after VK_HOME check that the value stops at the ends.
        press(c.key);
        EXPECT_EQ(d.slider_get(IDC_SLIDER), c.value) << c.key;
        EXPECT_EQ(position(), c.position) << c.key;
        EXPECT_EQ(fieldtext(IDC_DISPLAY), c.shown) << c.key;
    }
    EXPECT_FALSE(events.of({vekgui::event_change}).empty());
    EXPECT_EQ(events.of({vekgui::event_change}).back().id, static_cast<unsigned long>(IDC_SLIDER));
    events.events.clear();
    d.ctrl_setfocus(IDC_DISPLAY);
    EXPECT_EQ(events.of({vekgui::event_unfocus}).front(),
              (event{IDC_SLIDER, vekgui::event_unfocus, 0}));
}

TEST_F(controlstest, AVerticalSliderGrowsUpwards) {
    unsigned long const slider = control(IDC_VSLIDER);
    auto position = [&] { return sendmessage(slider, TBM_GETPOS, 0, 0); };
    d.slider_init(IDC_VSLIDER, 0.0f, 10.0f, 1.0f, 0, 0);
    // Positions of a vertical trackbar grow downwards, so the value is counted from the other end:
    // position = 10 - value. The minimum 0 stands at 10 and the value 3 at 7.
    EXPECT_EQ(position(), 10) << "the minimum at the bottom";
    d.slider_set(IDC_VSLIDER, 3.0f);
    EXPECT_EQ(position(), 7);
    d.ctrl_setfocus(IDC_VSLIDER);
    struct keycase {
        unsigned int key;
        float value;
        long position;
    };
    // VK_HOME goes to the top, which is the maximum here, and VK_DOWN lowers the value. Each row
    // again starts where the previous one ended.
    for (keycase c :
         {keycase{VK_HOME, 10.0f, 0}, keycase{VK_UP, 10.0f, 0}, keycase{VK_DOWN, 9.0f, 1},
          keycase{VK_END, 0.0f, 10}, keycase{VK_UP, 1.0f, 9}}) {
        press(c.key);
        EXPECT_EQ(d.slider_get(IDC_VSLIDER), c.value) << c.key;
        EXPECT_EQ(position(), c.position) << c.key;
    }
    // The thumb requests count from the top.
    d.slider_update(IDC_VSLIDER, TB_THUMBTRACK, 2);
    EXPECT_EQ(d.slider_get(IDC_VSLIDER), 8.0f);
    // The end of a drag carries a position of 0, which must not be taken for a new value.
    d.slider_update(IDC_VSLIDER, TB_ENDTRACK, 0);
    EXPECT_EQ(d.slider_get(IDC_VSLIDER), 8.0f);
}

TEST_F(controlstest, ASlidersRangeIsSentAsSixteenBits) {
    // The step of 0.00001 makes 100000 steps, too many for 16 bits, so the trackbar's maximum
    // arrives as 34464.
    d.slider_init(IDC_SLIDER, 0.0f, 1.0f, 0.00001f, 0, IDC_DISPLAY);
    EXPECT_EQ(sendmessage(control(IDC_SLIDER), TBM_GETRANGEMAX, 0, 0), 100000 - 65536);
    EXPECT_EQ(fieldtext(IDC_DISPLAY), "0") << "1e-05 has no decimals";
    d.slider_init(IDC_SLIDER, -1.0f, 1.0f, 0.25f, 0, IDC_DISPLAY);
    // (1 - -1) / 0.25 gives 8 steps, and the step's two decimals set the form of the shown text,
    // "-1.00".
    EXPECT_EQ(sendmessage(control(IDC_SLIDER), TBM_GETRANGEMAX, 0, 0), 8);
    EXPECT_EQ(fieldtext(IDC_DISPLAY), "-1.00");
    // Step 5 from the minimum is -1 + 5 x 0.25 = 0.25.
    d.slider_update(IDC_SLIDER, TB_THUMBPOSITION, 5);
    EXPECT_EQ(d.slider_get(IDC_SLIDER), 0.25f);
    EXPECT_EQ(fieldtext(IDC_DISPLAY), "0.25");
}

TEST_F(controlstest, SlidersAndScrollBarsKeepToTheirKind) {
    d.slider_init(IDC_SLIDER, 0.0f, 1.0f, 0.5f, 0, 0);
    // Initialised again: one focus report, not two stacked procedures.
    d.slider_init(IDC_SLIDER, 0.0f, 2.0f, 0.5f, 0, 0);
    d.ctrl_setfocus(IDC_DISPLAY);
    events.events.clear();
    d.ctrl_setfocus(IDC_SLIDER);
    EXPECT_EQ(events.of({vekgui::event_focus}).size(), 1u);

    d.slider_set(IDC_SLIDER, 1.5f);
    // Scroll bar calls on a slider must be ignored: the position reads as 0 and the slider's 1.5
    // survives.
    d.scroll_set(IDC_SLIDER, 3);
    d.scroll_update(IDC_SLIDER, SB_BOTTOM, 0);
    EXPECT_EQ(d.scroll_get(IDC_SLIDER), 0u);
    EXPECT_EQ(d.slider_get(IDC_SLIDER), 1.5f);

    d.scroll_init(IDC_SCROLL, 100, 10);
    // The same in the other direction: slider calls leave the scroll bar's position at 0. The
    // plain text control and the unknown id also read as 0.
    d.slider_set(IDC_SCROLL, 0.5f);
    d.slider_update(IDC_SCROLL, TB_BOTTOM, 0);
    EXPECT_EQ(d.slider_get(IDC_SCROLL), 0.0f);
    EXPECT_EQ(d.scroll_get(IDC_SCROLL), 0u);
    EXPECT_EQ(d.slider_get(IDC_DISPLAY), 0.0f);
    EXPECT_EQ(d.slider_get(4242), 0.0f);
    EXPECT_EQ(d.scroll_get(4242), 0u);

    // A slider made a scroll bar: the record is replaced.
    d.scroll_init(IDC_SLIDER, 50, 5);
    d.scroll_set(IDC_SLIDER, 7);
    EXPECT_EQ(d.scroll_get(IDC_SLIDER), 7u);
    EXPECT_EQ(d.slider_get(IDC_SLIDER), 0.0f);
}

TEST_F(controlstest, AScrollBarPagesThroughItsRange) {
    unsigned long const bar = control(IDC_SCROLL);
    d.scroll_init(IDC_SCROLL, 100, 10);
    scrollinfo info;
    info.mask = SIF_ALL;
    sendmessage(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<vek::platform::longptr>(&info));
    EXPECT_EQ(info.min, 0);
    // The platform's maximum is inclusive, so a range of 100 ends at 99. With a page of 10
    // showing, the last position that can be reached is 100 - 10 = 90.
    EXPECT_EQ(info.max, 99);
    EXPECT_EQ(info.page, 10u);
    EXPECT_EQ(info.pos, 0);

    d.ctrl_setfocus(IDC_SCROLL);
    struct keycase {
        unsigned long from;
        unsigned int key;
        unsigned long to;
    };
    // Each row sets its own start and so stands alone. Page down from 85 would reach 95 and stops
    // at 90; page up from 5 would go below 0 and stops there. A page moves by 10, an arrow key by
    // 1.
    for (keycase c : {keycase{85, VK_NEXT, 90}, keycase{90, VK_RIGHT, 90},
                      keycase{89, VK_RIGHT, 90}, keycase{5, VK_PRIOR, 0}, keycase{15, VK_PRIOR, 5},
                      keycase{0, VK_LEFT, 0}, keycase{3, VK_LEFT, 2}, keycase{40, VK_NEXT, 50},
                      keycase{40, VK_END, 90}, keycase{40, VK_HOME, 0}}) {
        d.scroll_set(IDC_SCROLL, c.from);
        press(c.key);
        EXPECT_EQ(d.scroll_get(IDC_SCROLL), c.to) << c.from << " key " << c.key;
        // The scroll bar's own thumb must agree with the dialog's stored position.
        EXPECT_EQ(sendmessage(bar, SBM_GETPOS, 0, 0), static_cast<long>(c.to));
    }
    d.scroll_update(IDC_SCROLL, SB_THUMBTRACK, 33);
    EXPECT_EQ(d.scroll_get(IDC_SCROLL), 33u);

    // The range changes under a kept position.
    d.scroll_change(IDC_SCROLL, 40, 20);
    EXPECT_EQ(d.scroll_get(IDC_SCROLL), 33u);
    info = scrollinfo{};
    info.mask = SIF_ALL;
    sendmessage(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<vek::platform::longptr>(&info));
    EXPECT_EQ(info.max, 39);
    EXPECT_EQ(info.page, 20u);
    d.scroll_update(IDC_SCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(d.scroll_get(IDC_SCROLL), 20u);

    // Nothing to scroll: every request is ignored.
    d.scroll_init(IDC_SCROLL, 5, 10);
    d.scroll_set(IDC_SCROLL, 3);
    // Runs through the whole span of request codes, so thumb requests, which carry a position of 1
    // here, are covered too.
    for (unsigned long request = SB_LINEUP; request <= SB_ENDSCROLL; ++request) {
        d.scroll_update(IDC_SCROLL, request, 1);
        EXPECT_EQ(d.scroll_get(IDC_SCROLL), 3u) << request;
    }
}

TEST_F(controlstest, PopupsSelectByIndexAndByPrefix) {
    vekutil::text item("kept");
    // With nothing selected the read fails and must also empty the target, which is why item
    // starts as "kept".
    EXPECT_FALSE(d.popup_get(IDC_POPUP, item));
    EXPECT_EQ(textof(item), "");
    // An existing control without a selection gives its -1 as an unsigned long, unlike the unknown
    // id at the end of the test, which gives 0.
    EXPECT_EQ(d.popup_get(IDC_POPUP), static_cast<unsigned long>(-1));
    EXPECT_EQ(d.popup_getlength(IDC_POPUP), 0u);
    for (char const* name : {"Beta", "alpha", "Bravo", "gamma"}) {
        d.popup_add(IDC_POPUP, name);
    }
    EXPECT_EQ(d.popup_getcount(IDC_POPUP), 4u);
    struct prefixcase {
        char const* prefix;
        unsigned long index;
    };
    // The search starts at the second item and wraps round to the first.
    for (prefixcase c :
         {prefixcase{"b", 2}, prefixcase{"BE", 0}, prefixcase{"Al", 1}, prefixcase{"g", 3}}) {
        // Puts the selection on a known item before each search, so a prefix that failed to match
        // would show as index 1. Matching ignores case: "BE" finds Beta.
        d.popup_set(IDC_POPUP, 1ul);
        d.popup_set(IDC_POPUP, vekutil::text(c.prefix));
        EXPECT_EQ(d.popup_get(IDC_POPUP), c.index) << c.prefix;
    }
    d.popup_set(IDC_POPUP, 1ul);
    EXPECT_TRUE(d.popup_get(IDC_POPUP, item));
    EXPECT_EQ(textof(item), "alpha");
    EXPECT_EQ(d.popup_getlength(IDC_POPUP), 5u);

    events.events.clear();
    d.ctrl_setfocus(IDC_POPUP);
    // The key moves the selection from 1 to 2, and the change event carries the new index.
    press(VK_DOWN);
    EXPECT_EQ(d.popup_get(IDC_POPUP), 2u);
    EXPECT_EQ(events.of({vekgui::event_change}),
              (std::vector<event>{{IDC_POPUP, vekgui::event_change, 2}}));

    d.popup_clear(IDC_POPUP);
    EXPECT_EQ(d.popup_getcount(IDC_POPUP), 0u);
    EXPECT_FALSE(d.popup_get(IDC_POPUP, item));
    EXPECT_FALSE(d.popup_get(4242, item));
    EXPECT_EQ(d.popup_get(4242), 0u);
}

TEST_F(controlstest, ListsKeepTheirOrderAndSelections) {
    for (char const* name : {"pear", "Apple", "fig"}) {
        d.list_add(IDC_LIST, name);
    }
    EXPECT_EQ(d.list_getcount(IDC_LIST), 3u);
    EXPECT_EQ(d.list_get(IDC_LIST), static_cast<unsigned long>(-1));
    // The sorted list puts "pear" at index 2 although it was added first, and the capital "P"
    // still finds it.
    d.list_set(IDC_LIST, vekutil::text("P"));
    vekutil::text item;
    EXPECT_TRUE(d.list_get(IDC_LIST, item));
    EXPECT_EQ(textof(item), "pear") << "sorted: Apple, fig, pear";
    EXPECT_EQ(d.list_get(IDC_LIST), 2u);
    EXPECT_EQ(d.list_getlength(IDC_LIST), 4u);
    d.ctrl_setfocus(IDC_LIST);
    press(VK_HOME);
    EXPECT_EQ(d.list_get(IDC_LIST), 0u);
    // A single-selection list answers the multiple-selection requests with an error, which the
    // dialog turns into a count of 0 and an index of -1.
    EXPECT_EQ(d.list_getselectcount(IDC_LIST), 0u) << "not a multiple-selection list";
    EXPECT_EQ(d.list_getselected(IDC_LIST, 0, item), -1);

    for (char const* name : {"a", "b", "c", "d"}) {
        d.list_add(IDC_MULTI, name);
    }
    // Selects b by its index and d by a prefix in the other case; "zz" matches nothing and must
    // not disturb either of them.
    d.list_setselect(IDC_MULTI, 1ul, true);
    d.list_setselect(IDC_MULTI, vekutil::text("D"), true);
    d.list_setselect(IDC_MULTI, vekutil::text("zz"), true);
    EXPECT_EQ(d.list_getselectcount(IDC_MULTI), 2u);
    // The first argument after the id counts among the selected items, the result counts in the
    // whole list: selected item 0 is list item 1, and selected item 1 is list item 3.
    EXPECT_EQ(d.list_getselected(IDC_MULTI, 0, item), 1);
    EXPECT_EQ(textof(item), "b");
    EXPECT_EQ(d.list_getselected(IDC_MULTI, 1, item), 3);
    EXPECT_EQ(textof(item), "d");
    EXPECT_EQ(d.list_getselected(IDC_MULTI, 2, item), -1);
    d.list_setselect(IDC_MULTI, 1ul, false);
    EXPECT_EQ(d.list_getselectcount(IDC_MULTI), 1u);
    d.list_clear(IDC_MULTI);
    EXPECT_EQ(d.list_getcount(IDC_MULTI), 0u);
    EXPECT_EQ(d.list_getselected(4242, 0, item), -1);
}

TEST_F(controlstest, AListClickReportsTheListsOwnSelection) {
    for (char const* name : {"pear", "Apple", "fig"}) {
        d.list_add(IDC_LIST, name);
    }
    unsigned long const list = control(IDC_LIST);
    windowrect listrect;
    getwindowrect(list, &listrect);
    events.events.clear();
    // Each click lands on an item other than the one selected at that moment, so three clicks give
    // three changes. The last goes back to index 0, which must be reported like the others.
    for (long index : {1L, 2L, 0L}) {
        windowrect item;
        // The item's rectangle is relative to the list, so it is combined with the list's corner;
        // the offsets of 3 and 2 aim inside the row instead of at its edge.
        ASSERT_NE(sendmessage(list, LB_GETITEMRECT, static_cast<unsigned long>(index),
                              reinterpret_cast<vek::platform::longptr>(&item)),
                  LB_ERR);
        click(at(IDC_LIST, item.left + 3, item.top + 2));
    }
    EXPECT_EQ(events.of({vekgui::event_change}),
              (std::vector<event>{{IDC_LIST, vekgui::event_change, 1},
                                  {IDC_LIST, vekgui::event_change, 2},
                                  {IDC_LIST, vekgui::event_change, 0}}));
    EXPECT_EQ(d.list_get(IDC_LIST), 0u);
}

TEST_F(controlstest, ButtonsShowIconsAndBitmapsOfTheDialogsModule) {
    unsigned long const button = control(IDC_IMAGE);
    // Asks for an icon also after button_setbitmap, so the later checks show that the button holds
    // its picture as an icon in both cases.
    auto imageof = [&] {
        return static_cast<unsigned long>(sendmessage(button, BM_GETIMAGE, IMAGE_ICON, 0));
    };
    // The image is centred in the button: top-left corner of a width x height picture.
    auto corner = [&](long width, long height) {
        windowrect dialogrect;
        windowrect rect;
        getwindowrect(d.gethandle(), &dialogrect);
        getwindowrect(button, &rect);
        return windowpoint{rect.left - dialogrect.left + (rect.right - rect.left - width) / 2,
                           rect.top - dialogrect.top + (rect.bottom - rect.top - height) / 2};
    };
    // The point is measured from the dialog window's corner, and the stored bytes run blue, green,
    // red. Negative offsets reach the pixels just outside the image.
    auto pixel = [&](windowpoint p, long dx, long dy) {
        unsigned char const* bytes = getpicture(d.gethandle())
                                         ->pixaddress(static_cast<unsigned long>(p.x + dx),
                                                      static_cast<unsigned long>(p.y + dy));
        return gdi::rgb(bytes[2], bytes[1], bytes[0]);
    };
    gdi::colorref const face = gdi::getsyscolor(gdi::COLOR_BTNFACE);

    d.button_seticon(IDC_IMAGE, IDI_FLAG);
    unsigned long const flag = imageof();
    ASSERT_NE(flag, 0u);
    pump();
    // The icon is 3 x 2 pixels, with a red row above a blue one. The pixels just left and right of
    // it must show the button face, which proves both the size and the centring.
    windowpoint p = corner(3, 2);
    EXPECT_EQ(pixel(p, 0, 0), gdi::rgb(255, 0, 0));
    EXPECT_EQ(pixel(p, 2, 0), gdi::rgb(255, 0, 0));
    EXPECT_EQ(pixel(p, 0, 1), gdi::rgb(0, 0, 255));
    EXPECT_EQ(pixel(p, 2, 1), gdi::rgb(0, 0, 255));
    EXPECT_EQ(pixel(p, -1, 0), face);
    EXPECT_EQ(pixel(p, 3, 1), face);

    // Setting a second image replaces the first, and the replaced handle must already be dead:
    // deleting it again fails.
    d.button_setbitmap(IDC_IMAGE, IDB_SQUARE);
    unsigned long const square = imageof();
    ASSERT_NE(square, 0u);
    EXPECT_NE(square, flag);
    EXPECT_FALSE(gdi::deleteobject(flag)) << "the replaced image was released already";
    pump();
    p = corner(2, 2);
    EXPECT_EQ(pixel(p, 0, 0), gdi::rgb(0, 255, 0));
    EXPECT_EQ(pixel(p, 1, 1), gdi::rgb(128, 128, 128));

    struct failcase {
        char const* name;
        bool icon;
        unsigned long resourceid;
    };
    // Each failed load must leave the square image on the button. The last row adds 0x10000 to a
    // valid id, so cutting the id to 16 bits would wrongly find a picture.
    for (failcase c : {failcase{"an icon under a bitmap's id", true, IDB_SQUARE},
                       failcase{"a picture that cannot be read", true, IDI_CUT},
                       failcase{"no such resource", false, IDI_UNNAMED},
                       failcase{"an id beyond 16 bits", false, 0x10000 + IDB_FLAG}}) {
        if (c.icon) {
            d.button_seticon(IDC_IMAGE, c.resourceid);
        } else {
            d.button_setbitmap(IDC_IMAGE, c.resourceid);
        }
        EXPECT_EQ(imageof(), square) << c.name;
    }
    d.button_seticon(4242, IDI_FLAG);
    EXPECT_EQ(imageof(), square) << "an id without a control";

    // Takes the image off the button before deleting it, so the button is not left with a dead
    // handle. That the deletion succeeds shows that none of the failed loads released it.
    sendmessage(button, BM_SETIMAGE, IMAGE_ICON, 0);
    EXPECT_TRUE(gdi::deleteobject(square)) << "the image the button showed last was live";
}

TEST_F(controlstest, TabsReportTheirSelection) {
    // With no tabs there is no selection, and -1 comes back as an unsigned long; the missing
    // control below gives 0 instead.
    EXPECT_EQ(d.tab_get(IDC_TABS), static_cast<unsigned long>(-1));
    for (char const* title : {"One", "Two", "Three"}) {
        EXPECT_TRUE(d.tab_add(IDC_TABS, title));
    }
    EXPECT_TRUE(d.tab_set(IDC_TABS, 1));
    EXPECT_EQ(d.tab_get(IDC_TABS), 1u);
    // With three tabs index 7 does not exist, so the selection stays on tab 1.
    EXPECT_FALSE(d.tab_set(IDC_TABS, 7));
    EXPECT_FALSE(d.tab_add(4242, "x"));
    EXPECT_EQ(d.tab_get(4242), 0u);

    events.events.clear();
    // The click falls inside the first tab while the second is selected, so it causes a real
    // change, reported with the new index 0.
    click(at(IDC_TABS, 4, 6));
    EXPECT_EQ(d.tab_get(IDC_TABS), 0u);
    EXPECT_EQ(events.of({vekgui::event_change}),
              (std::vector<event>{{IDC_TABS, vekgui::event_change, 0}}));
    // Clearing removes the selection together with the tabs, so the answer is -1 again.
    EXPECT_TRUE(d.tab_clear(IDC_TABS));
    EXPECT_EQ(d.tab_get(IDC_TABS), static_cast<unsigned long>(-1));
    EXPECT_FALSE(d.tab_clear(4242));
}

TEST_F(controlstest, ProgressBoundsAreSixteenBits) {
    unsigned long const bar = control(IDC_PROGRESS);
    // The minimum of 70000 keeps only its low 16 bits, 4464, and so ends up above the maximum of
    // 5. The bar hands both back as sent.
    d.progress_init(IDC_PROGRESS, 70000, 5);
    // In this request 1 asks for the lower bound and 0 for the upper one.
    EXPECT_EQ(sendmessage(bar, PBM_GETRANGE, 1, 0), 70000 - 65536);
    EXPECT_EQ(sendmessage(bar, PBM_GETRANGE, 0, 0), 5);
    // A range that fits replaces the earlier one, so the position of 120 lies inside it and reads
    // back unchanged.
    d.progress_init(IDC_PROGRESS, 0, 200);
    d.progress_set(IDC_PROGRESS, 120);
    EXPECT_EQ(sendmessage(bar, PBM_GETPOS, 0, 0), 120);
}

} // namespace
