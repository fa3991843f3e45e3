// Tests of the rotary dial through the input layer: mouse angles by style, drags across whole
// turns, the key table, commands, displays, focus and the painted dial.
#include "vek/gui/spinner.h"

#include "vek/gui/dialog.h"
#include "vek/testsupport/dialtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace vek::platform;
using vekgui::getspinner;
using vektest::dialogevent;

// The dial of the test dialog is 60 x 60 pixels: its box runs from 2 to 57, its centre is at
// (29, 29) and the outward mark reaches from 13 to 23 pixels above the centre.
constexpr long centre = 29;

// Binds the shared dial handler to one control of a test dialog and checks it from outside. The
// tests send mouse, key, focus and command input through the fixture, then compare the stored
// value, the events recorded for the dialog, the text of the display fields and single pixels.
// Set-up clears the recorder after binding, and the tests clear it again before the step whose
// events they compare. Expected angles follow from pixel offsets around the centre.
class spinnertest : public vektest::dialtest {
  protected:
    void SetUp() override {
        vektest::dialtest::SetUp();
        // A failed binding ends the set-up here, since every test below relies on the dial's
        // record.
        ASSERT_TRUE(d.custom_init(IDC_DIAL, getspinner()));
        events.events.clear();
    }
    long value() { return getspinner()->getvalue(&d, IDC_DIAL); }
    void command(unsigned long code, vek::platform::longptr param) {
        d.custom_sendevent(IDC_DIAL, code, param);
    }
    // Narrowed to the dial and the given codes, so that unrelated events do not disturb the exact
    // comparisons.
    std::vector<dialogevent> reported(std::vector<unsigned long> const& codes) {
        return events.of(IDC_DIAL, codes);
    }
    // A point at `radius` pixels from the centre in the direction of the angle (0 up, clockwise).
    void atangle(double degrees, long radius, long& x, long& y) {
        // Sine goes to x and cosine to y because angle 0 points up. For 30 degrees at radius 20
        // the offsets are 10 and 17.32, rounded to 10 and 17.
        double const theta = degrees * 3.14159265358979 / 180.0;
        x = centre + std::lround(radius * std::sin(theta));
        y = centre - std::lround(radius * std::cos(theta));
    }
};

TEST_F(spinnertest, ANewDialIsAtZeroWithItsMarkOutwardAndUp) {
    EXPECT_EQ(value(), 0);
    d.ctrl_redraw(IDC_DIAL);
    unsigned long const text = getsyscolor(COLOR_BTNTEXT);
    unsigned long const face = getsyscolor(COLOR_BTNFACE);
    // The triangle is 8 pixels wide at its back, 13 above the centre, and narrows to the tip at
    // 23. Three pixels to the side is therefore inside it at height 14, where half the width is
    // 3.6, and outside it at height 22, where it is 0.4.
    EXPECT_EQ(pixel(IDC_DIAL, centre, centre - 22), text) << "near the tip at the rim";
    EXPECT_EQ(pixel(IDC_DIAL, centre - 3, centre - 14), text) << "the wide end";
    EXPECT_EQ(pixel(IDC_DIAL, centre - 3, centre - 22), face) << "the tip is narrow";
    EXPECT_EQ(pixel(IDC_DIAL, centre, centre + 18), face) << "nothing below the centre";
    EXPECT_EQ(pixel(IDC_DIAL, centre + 18, centre), face);
}

TEST_F(spinnertest, AClickTurnsTheDialToTheMouseAngleOfItsStyle) {
    struct clickcase {
        long style;
        long x, y;
        long value;
    };
    // Default style 0x11: half-turn values -179 ... 180; 0x21: whole-turn values 0 ... 359.
    for (clickcase c :
         {clickcase{0x11, centre, centre - 20, 0}, clickcase{0x11, centre + 20, centre, 90},
          clickcase{0x11, centre, centre + 20, 180},
          clickcase{0x11, centre - 20, centre + 20, -135},
          clickcase{0x11, centre - 20, centre, -90}, clickcase{0x11, centre, centre, 90},
          clickcase{0x11, centre + 10, centre - 17, 30}, clickcase{0x21, centre - 20, centre, 270},
          clickcase{0x21, centre - 20, centre + 20, 225},
          clickcase{0x21, centre, centre - 20, 0}}) {
        command(100, c.style);
        // Starting from 7, which no case expects, shows that the click really set the value, also
        // where the answer is 0.
        getspinner()->setvalue(&d, IDC_DIAL, 7);
        events.events.clear();
        click(IDC_DIAL, c.x, c.y);
        EXPECT_EQ(value(), c.value) << "style " << c.style << " at " << c.x << ", " << c.y;
        // The press reports the track event and the release the change event; the release computes
        // the angle again at the same point and gets the same value.
        EXPECT_EQ(reported({vekgui::event_track, vekgui::event_change}),
                  (std::vector<dialogevent>{{IDC_DIAL, vekgui::event_track, c.value},
                                            {IDC_DIAL, vekgui::event_change, c.value}}))
            << "style " << c.style << " at " << c.x << ", " << c.y;
    }
}

TEST_F(spinnertest, TheFirstClickTakesTheFocus) {
    // Moving the focus away first matters: a dial that is already focused does not ask for it
    // again on a press.
    d.ctrl_setfocus(IDOK);
    events.events.clear();
    click(IDC_DIAL, centre + 20, centre);
    EXPECT_EQ(getfocus(), control(IDC_DIAL));
    // The focus event precedes the track event because the handler takes the focus before it turns
    // the dial. Its parameter, the control's handle, is passed on unchanged.
    EXPECT_EQ(reported({vekgui::event_focus, vekgui::event_track}),
              (std::vector<dialogevent>{
                  {IDC_DIAL, vekgui::event_focus, static_cast<long>(control(IDC_DIAL))},
                  {IDC_DIAL, vekgui::event_track, 90}}));
    events.events.clear();
    d.ctrl_setfocus(IDOK);
    EXPECT_EQ(reported({vekgui::event_unfocus}),
              (std::vector<dialogevent>{
                  {IDC_DIAL, vekgui::event_unfocus, static_cast<long>(control(IDC_DIAL))}}));
}

TEST_F(spinnertest, DraggingClockwiseThroughTheTopTwiceCountsTwoTurns) {
    // Moves are ignored while the record says unfocused, so the drag below depends on create
    // having noticed the existing focus.
    ASSERT_EQ(getfocus(), control(IDC_DIAL))
        << "the dialog's first tab stop: it had the focus before it was bound";
    // 0x41 joins the outward mark with the multi-turn style, the one that can count past 360.
    command(100, 0x41);
    command(101, IDC_DIALVALUE);
    command(102, IDC_DIALTURNS);
    long x = 0;
    long y = 0;
    atangle(0, 20, x, y);
    down(IDC_DIAL, x, y);
    // Every other step goes outside the control, where its capture keeps the moves coming.
    for (int step = 1; step <= 2 * 12 + 1; ++step) {
        atangle(30.0 * step, step % 2 == 0 ? 20 : 45, x, y);
        move(IDC_DIAL, x, y);
    }
    atangle(45, 20, x, y);
    up(IDC_DIAL, x, y);
    EXPECT_EQ(value(), 765);
    EXPECT_EQ(fieldtext(IDC_DIALTURNS), "2");
    EXPECT_EQ(fieldtext(IDC_DIALVALUE), "45");
    std::vector<dialogevent> const tracked = reported({vekgui::event_track});
    // One press and 25 moves make 26 track events; the release reports a change instead.
    ASSERT_EQ(tracked.size(), 26u) << "the press and every move";
    // Index 0 is the press, so index 12 is the twelfth move, back at the top. Positions are
    // rounded to pixels, yet the count is exact there because the value follows the mouse angle
    // and does not add up rounded steps.
    EXPECT_EQ(tracked[12].param, 360) << "once round";
    EXPECT_EQ(tracked[24].param, 720) << "twice round";
    EXPECT_EQ(reported({vekgui::event_change}),
              (std::vector<dialogevent>{{IDC_DIAL, vekgui::event_change, 765}}));

    // And back the other way below zero.
    events.events.clear();
    down(IDC_DIAL, x, y);
    // Twelve quarter turns back take off 1080: 765 - 1080 = -315. Each step stays below half a
    // turn, so the short way round is the intended direction.
    for (int step = 1; step <= 3 * 4; ++step) {
        atangle(45.0 - 90.0 * step, 20, x, y);
        move(IDC_DIAL, x, y);
    }
    up(IDC_DIAL, x, y);
    EXPECT_EQ(value(), -315);
    // -315 / 360 truncates to 0, which leaves the entire negative value to the other field.
    EXPECT_EQ(fieldtext(IDC_DIALTURNS), "0");
    EXPECT_EQ(fieldtext(IDC_DIALVALUE), "-315");
}

TEST_F(spinnertest, KeysTurnTheDialByTheTable) {
    struct keycase {
        long style;
        long from;
        unsigned int key;
        long to;
    };
    // Each row names a style, a starting value, a key and the result. With 0x11, page up from -90
    // works on 270 and lands on 180, and a step right from 180 wraps to -179. With 0x01 nothing
    // folds, so page down from 359 gives 360, where 0x21 gives 0. In the multi-turn style 765 goes
    // back to 720, the start of its turn. The home key is not in the table and keeps 30.
    for (keycase c : {
             keycase{0x11, 45, VK_PRIOR, 0},    keycase{0x11, 0, VK_PRIOR, -90},
             keycase{0x01, 0, VK_PRIOR, 270},   keycase{0x11, 100, VK_PRIOR, 90},
             keycase{0x01, 200, VK_PRIOR, 180}, keycase{0x01, 300, VK_PRIOR, 270},
             keycase{0x01, 90, VK_PRIOR, 0},    keycase{0x11, -90, VK_PRIOR, 180},
             keycase{0x01, 359, VK_NEXT, 360},  keycase{0x21, 359, VK_NEXT, 0},
             keycase{0x01, 0, VK_NEXT, 90},     keycase{0x01, 90, VK_NEXT, 180},
             keycase{0x01, 200, VK_NEXT, 270},  keycase{0x11, 100, VK_NEXT, 180},
             keycase{0x11, 180, VK_NEXT, -90},  keycase{0x11, 180, VK_RIGHT, -179},
             keycase{0x11, 180, VK_DOWN, -179}, keycase{0x11, -179, VK_LEFT, 180},
             keycase{0x11, 0, VK_UP, -1},       keycase{0x01, 0, VK_UP, -1},
             keycase{0x21, -359, VK_UP, 0},     keycase{0x41, 719, VK_RIGHT, 720},
             keycase{0x41, 765, VK_PRIOR, 720}, keycase{0x11, 30, VK_HOME, 30},
         }) {
        command(100, c.style);
        getspinner()->setvalue(&d, IDC_DIAL, c.from);
        // The focus is set before the recorder is cleared, so that the key reaches the dial and a
        // focus report does not mix with the change report.
        d.ctrl_setfocus(IDC_DIAL);
        events.events.clear();
        press(c.key);
        EXPECT_EQ(value(), c.to) << "style " << c.style << " from " << c.from << " key " << c.key;
        // The home row expects an event too, since the handler reports after any function key.
        EXPECT_EQ(reported({vekgui::event_change}),
                  (std::vector<dialogevent>{{IDC_DIAL, vekgui::event_change, c.to}}))
            << "style " << c.style << " from " << c.from << " key " << c.key;
    }
}

TEST_F(spinnertest, CommandSevenKeepsTheValueInTheStylesRange) {
    command(101, IDC_DIALVALUE);
    struct commandcase {
        long style;
        long param;
        long value;
    };
    // 200 exceeds the half-turn range and becomes 200 - 360 = -160, and 725 loses two turns to
    // become 5. 360 alone stays at 360 in style 0x01 because only larger values are reduced. 800
    // is kept by the multi-turn style, and -500 shows that negative values are not folded.
    for (commandcase c :
         {commandcase{0x11, 400, 40}, commandcase{0x11, 200, -160}, commandcase{0x11, 360, 0},
          commandcase{0x01, 360, 360}, commandcase{0x01, 725, 5}, commandcase{0x41, 800, 800},
          commandcase{0x11, -500, -500}}) {
        command(100, c.style);
        events.events.clear();
        command(vekgui::event_change, c.param);
        EXPECT_EQ(value(), c.value) << "style " << c.style << " param " << c.param;
        EXPECT_EQ(fieldtext(IDC_DIALVALUE), std::to_string(c.value));
        EXPECT_TRUE(reported({vekgui::event_change}).empty()) << "a command reports nothing";
    }
    // The style is still 0x11 from the last case, in which the command would have turned 400 into
    // 40.
    getspinner()->setvalue(&d, IDC_DIAL, 400);
    EXPECT_EQ(value(), 400) << "setvalue stores the value as given";
    EXPECT_EQ(fieldtext(IDC_DIALVALUE), "400");
}

TEST_F(spinnertest, TheTurnsDisplayIsUsedInTheMultiTurnStyleOnly) {
    command(101, IDC_DIALVALUE);
    command(102, IDC_DIALTURNS);
    // The dash is a marker: it survives only if the dial does not write to the field.
    d.ctrl_settext(IDC_DIALTURNS, vekutil::text("-"));
    getspinner()->setvalue(&d, IDC_DIAL, 400);
    EXPECT_EQ(fieldtext(IDC_DIALVALUE), "400");
    EXPECT_EQ(fieldtext(IDC_DIALTURNS), "-");
    command(100, 0x40);
    // -800 is -2 turns and -80 because both the division and the remainder truncate toward zero.
    getspinner()->setvalue(&d, IDC_DIAL, -800);
    EXPECT_EQ(fieldtext(IDC_DIALTURNS), "-2");
    EXPECT_EQ(fieldtext(IDC_DIALVALUE), "-80") << "the remainder keeps the value's sign";
}

TEST_F(spinnertest, MovingOverAFocusedDialWithoutAButtonTracksTheSameValue) {
    getspinner()->setvalue(&d, IDC_DIAL, 33);
    d.ctrl_setfocus(IDOK);
    // A move over an unfocused dial is dropped, so no track event is expected from it.
    move(IDC_DIAL, centre + 10, centre + 10);
    EXPECT_TRUE(reported({vekgui::event_track}).empty()) << "not focused yet";
    d.ctrl_setfocus(IDC_DIAL);
    // These two points would give -135 and 90 in a drag; 33 must remain because no button was
    // pressed.
    move(IDC_DIAL, centre - 10, centre + 10);
    move(IDC_DIAL, centre + 20, centre);
    EXPECT_EQ(value(), 33);
    EXPECT_EQ(reported({vekgui::event_track}),
              (std::vector<dialogevent>{{IDC_DIAL, vekgui::event_track, 33},
                                        {IDC_DIAL, vekgui::event_track, 33}}));
    // Without a press the dragging flag is clear, so the release neither reads the position nor
    // reports.
    up(IDC_DIAL, centre + 20, centre);
    EXPECT_TRUE(reported({vekgui::event_change}).empty()) << "a release without a press";
    EXPECT_EQ(value(), 33);
}

TEST_F(spinnertest, ACancelledCaptureEndsTheDragWhereTheMouseWasLast) {
    down(IDC_DIAL, centre + 20, centre);
    move(IDC_DIAL, centre, centre + 20);
    ASSERT_EQ(value(), 180);
    unsigned long const other = makewindow(300, 300, 20, 20);
    // Another window takes the capture while the button is down. The dial then gets a button-up
    // event carrying its own handle, ends the drag and keeps 180, the angle of the last move.
    setcapture(other);
    pump();
    EXPECT_EQ(value(), 180);
    EXPECT_EQ(reported({vekgui::event_change}),
              (std::vector<dialogevent>{{IDC_DIAL, vekgui::event_change, 180}}));
    // The capture and the button are let go before the next move, so that it arrives as a plain
    // move over the dial.
    releasecapture();
    inputmouseup(VK_LBUTTON, 0, 0);
    pump();
    // This point would read -90 if the dial were still dragging.
    move(IDC_DIAL, centre - 20, centre);
    EXPECT_EQ(value(), 180) << "the drag is over";
}

TEST_F(spinnertest, SetStyleLeavesTheMarkUntilCommandHundredRebuildsIt) {
    unsigned long const text = getsyscolor(COLOR_BTNTEXT);
    unsigned long const face = getsyscolor(COLOR_BTNFACE);
    // Outward the tip is near the rim; inward the wide end is.
    auto outward = [&] {
        return pixel(IDC_DIAL, centre - 3, centre - 22) == face &&
               pixel(IDC_DIAL, centre - 3, centre - 14) == text;
    };
    auto inward = [&] {
        return pixel(IDC_DIAL, centre - 3, centre - 22) == text &&
               pixel(IDC_DIAL, centre - 3, centre - 14) == face;
    };
    // 0x10 drops the outward bit, but the stored corner points are still those of the old style,
    // so even a full redraw shows the outward mark.
    getspinner()->setstyle(&d, IDC_DIAL, 0x10);
    d.ctrl_redraw(IDC_DIAL);
    EXPECT_TRUE(outward());
    command(100, 0x10);
    d.ctrl_redraw(IDC_DIAL);
    EXPECT_TRUE(inward());
    EXPECT_EQ(value(), 0);
}

TEST_F(spinnertest, TheMarkMovesWithTheValue) {
    unsigned long const text = getsyscolor(COLOR_BTNTEXT);
    unsigned long const face = getsyscolor(COLOR_BTNFACE);
    // Paints the mark at 0 first, so that the later check for its erasure has something to erase.
    d.ctrl_redraw(IDC_DIAL);
    getspinner()->setvalue(&d, IDC_DIAL, 90);
    EXPECT_EQ(pixel(IDC_DIAL, centre + 20, centre), text) << "pointing right";
    EXPECT_EQ(pixel(IDC_DIAL, centre, centre - 20), face) << "the old mark erased";
    getspinner()->setvalue(&d, IDC_DIAL, -135);
    // 14 left and 14 down is about 20 pixels from the centre, inside the stretch from 13 to 23
    // that the mark covers.
    EXPECT_EQ(pixel(IDC_DIAL, centre - 14, centre + 14), text) << "pointing to the lower left";
    EXPECT_EQ(pixel(IDC_DIAL, centre + 20, centre), face);
}

TEST_F(spinnertest, TheRimIsRaisedAndTheFocusFrameDotted) {
    unsigned long const text = getsyscolor(COLOR_BTNTEXT);
    d.ctrl_setfocus(IDOK);
    d.ctrl_redraw(IDC_DIAL);
    struct rimpoint {
        long x, y;
        int colour;
        char const* where;
    };
    // The outer ring is sampled at 2 and 56 and the inner ring one pixel further in, at 3 and 55,
    // on the vertical and horizontal through the centre. The two points on the top row must show
    // plain background while another control has the focus.
    for (rimpoint p : {rimpoint{centre, 2, COLOR_3DLIGHT, "outer top"},
                       rimpoint{2, centre, COLOR_3DLIGHT, "outer left"},
                       rimpoint{centre, 3, COLOR_BTNHIGHLIGHT, "inner top"},
                       rimpoint{3, centre, COLOR_BTNHIGHLIGHT, "inner left"},
                       rimpoint{centre, 56, COLOR_3DDKSHADOW, "outer bottom"},
                       rimpoint{56, centre, COLOR_3DDKSHADOW, "outer right"},
                       rimpoint{centre, 55, COLOR_BTNSHADOW, "inner bottom"},
                       rimpoint{55, centre, COLOR_BTNSHADOW, "inner right"},
                       rimpoint{centre, 10, COLOR_BTNTEXT, "the mark"},
                       rimpoint{0, 0, COLOR_BTNFACE, "no focus frame"},
                       rimpoint{1, 0, COLOR_BTNFACE, "no focus frame"}}) {
        EXPECT_EQ(pixel(IDC_DIAL, p.x, p.y), getsyscolor(p.colour)) << p.where;
    }
    // No redraw is requested here: the dial repaints itself when it hears of the focus.
    d.ctrl_setfocus(IDC_DIAL);
    std::vector<bool> dots;
    for (long x = 0; x < 12; ++x) {
        dots.push_back(pixel(IDC_DIAL, x, 0) == text);
    }
    // Twelve pixels hold two full periods of the pattern, three on and three off.
    EXPECT_EQ(dots, (std::vector<bool>{true, true, true, false, false, false, true, true, true,
                                       false, false, false}))
        << "a dotted frame";
    EXPECT_EQ(pixel(IDC_DIAL, 0, 2), text);
    // The frame runs along the control's edge at 0 and the rim begins at 2, so both are visible
    // together.
    EXPECT_EQ(pixel(IDC_DIAL, centre, 2), getsyscolor(COLOR_3DLIGHT)) << "the rim stays";
}

TEST_F(spinnertest, AControlWithoutDataIsLeftAlone) {
    vekgui::spinner* dial = getspinner();
    // The missing record is noticed before the null parameter would be used as a drawing surface.
    EXPECT_FALSE(dial->doevent(&d, IDC_UNBOUND, vekgui::event_draw, 0));
    EXPECT_FALSE(dial->doevent(&d, IDC_UNBOUND, vekgui::event_funckey, 7));
    EXPECT_EQ(dial->getvalue(&d, IDC_UNBOUND), 0);
    // Both setters must ignore a control without a record, which the value of 0 read afterwards
    // confirms.
    dial->setvalue(&d, IDC_UNBOUND, 40);
    dial->setstyle(&d, IDC_UNBOUND, 0x40);
    EXPECT_EQ(dial->getvalue(&d, IDC_UNBOUND), 0);
    // Creation needs a drawing surface of the control; without one it fails and answers false.
    EXPECT_FALSE(dial->doevent(&d, 4242, vekgui::event_create, 0)) << "no control, no data";
    EXPECT_EQ(getspinner(), dial) << "one shared handler";
    EXPECT_TRUE(dial->doevent(&d, IDC_DIAL, 4242, 0)) << "unknown events are ignored";
}

} // namespace
