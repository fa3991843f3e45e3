// Tests of the colour button through the input layer: clicks and the space bar opening the
// colour chooser, confirmed and cancelled choices, colour rounding, and the painted button.
#include "vek/gui/colorbtn.h"

#include "vek/gui/dialog.h"
#include "vek/testsupport/dialtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vek::platform;
using vekgui::getcolorbtn;
using vektest::dialogevent;

// The colour button of the test dialog is 15 x 13 pixels; its box runs from 0 to 13 across and
// from 0 to 11 down.
constexpr long width = 15;
constexpr long height = 13;

struct rgb {
    int red, green, blue;
    bool operator==(rgb const&) const = default;
};

// Googletest prints a failed comparison through this operator, so a wrong colour shows as {255,
// 128, 0} instead of raw bytes.
std::ostream& operator<<(std::ostream& out, rgb const& c) {
    return out << "{" << c.red << ", " << c.green << ", " << c.blue << "}";
}

// The cast cuts off the fraction and does not round, so this is meant for colours that came out of
// a button as byte / 255. A raw 0.5 would give 127 here (127.5 cut off), while the button stores
// 128.
rgb bytesof(vek::color const& c) {
    return {static_cast<int>(c.red * 255.0f), static_cast<int>(c.green * 255.0f),
            static_cast<int>(c.blue * 255.0f)};
}

// Binds the shared handler to the small colour button before each test and records two things
// about every report: the event itself, through the base fixture's log, and the colour it pointed
// to, as bytes in reportedcolours.
class colorbtntest : public vektest::dialtest {
  protected:
    void SetUp() override {
        vektest::dialtest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // control that was never bound.
        ASSERT_TRUE(d.custom_init(IDC_COLOUR, getcolorbtn()));
        // The colour reported with event_change lives only during the call.
        events.react = [this](vekgui::dialog*, unsigned long id, unsigned long code,
                              vek::platform::longptr param) {
            // Both checks must come before the cast: other events carry a handle, a position or a
            // key code in param, and only event_change carries the address of a colour.
            if (id == IDC_COLOUR && code == vekgui::event_change) {
                reportedcolours.push_back(bytesof(*reinterpret_cast<vek::color const*>(param)));
            }
        };
        // Drops what was logged while the dialog was set up and the button bound, so that
        // changes() counts only what the test itself causes.
        events.events.clear();
    }
    // Starts from black, and getvalue writes nothing for a control without data; a result of {0,
    // 0, 0} therefore means either a black button or an unbound one.
    rgb colour() {
        vek::color c{0.0f, 0.0f, 0.0f, 1.0f};
        getcolorbtn()->getvalue(&d, IDC_COLOUR, c);
        return bytesof(c);
    }
    // Calls the handler directly rather than through custom_sendevent; neither way reports
    // event_change, so tests can set a starting colour without disturbing their logs.
    void setcolour(float red, float green, float blue) {
        vek::color c{red, green, blue, 1.0f};
        getcolorbtn()->setvalue(&d, IDC_COLOUR, c);
    }
    // Queues what a user does in the colour chooser once it is open: from its first control,
    // sixteen tabs to the red field, the three channels typed over the fields' text with a tab
    // between them, then Enter for OK.
    void queueconfirm(rgb const& c) {
        // The input is only queued here. It has to be waiting before the chooser opens, because
        // the chooser runs its own message loop inside the pump() that delivers the click or key.
        for (int k = 0; k < 16; ++k) {
            inputkey(VK_TAB);
        }
        for (int channel : {c.red, c.green, c.blue}) {
            if (channel != c.red) {
                inputkey(VK_TAB);
            }
            // A channel is typed digit by digit: 128 goes in as '1', '2', '8'.
            for (char ch : std::to_string(channel)) {
                inputchar(static_cast<unsigned char>(ch));
            }
        }
        inputkey(VK_RETURN);
    }
    std::vector<dialogevent> changes() { return events.of(IDC_COLOUR, {vekgui::event_change}); }
    ::testing::AssertionResult looks(std::string const& art) {
        // Maps pixel values to the letters of the pictures. Pixel values hold red in the low byte,
        // so 0x0080ff is red 255, green 128, blue 0. A map cannot hold one key twice: when the
        // highlight colour is white itself, 'w' moves to 0x01000000, a value beyond 24 bits that
        // no pixel has, and white reads as 'H'.
        std::map<std::uint32_t, char> const legend{
            {getsyscolor(COLOR_BTNFACE), '.'},
            {getsyscolor(COLOR_BTNHIGHLIGHT), 'H'},
            {getsyscolor(COLOR_3DDKSHADOW), 'D'},
            {getsyscolor(COLOR_BTNSHADOW), 'S'},
            {getsyscolor(COLOR_BTNTEXT), 'k'},
            {0x0080ffu, 'o'},
            {0xffffffu == getsyscolor(COLOR_BTNHIGHLIGHT) ? 0x01000000u : 0xffffffu, 'w'}};
        return vektest::dialtest::looks(IDC_COLOUR, width, height, legend, art);
    }

    // Byte copies taken during the call, since the address in a logged event_change is dead once
    // the call returns.
    std::vector<rgb> reportedcolours;
};

// The classic 3-D light is the button face itself, so the inner top-left edge does not show.
constexpr char const raisedblack[] = "HHHHHHHHHHHHHD.\n"
                                     "H...........SD.\n"
                                     "H...........SD.\n"
                                     "H...........SD.\n"
                                     "H...kkkkk...SD.\n"
                                     "H...kkkkk...SD.\n"
                                     "H...kkkkk...SD.\n"
                                     "H...........SD.\n"
                                     "H...........SD.\n"
                                     "H...........SD.\n"
                                     "H..SSSSSSSSSSD.\n"
                                     "H.DDDDDDDDDDDD.\n"
                                     "...............\n";

// With the focus: a dotted frame, its gaps in the context's white background.
constexpr char const raisedorange[] = "HHHHHHHHHHHHHD.\n"
                                      "H...........SD.\n"
                                      "H.kkkHHHkkk.SD.\n"
                                      "H.H.......H.SD.\n"
                                      "H.k.ooooo.H.SD.\n"
                                      "H.k.ooooo.H.SD.\n"
                                      "H.k.ooooo.k.SD.\n"
                                      "H.H.......k.SD.\n"
                                      "H.HHkkkHHHk.SD.\n"
                                      "H...........SD.\n"
                                      "H..SSSSSSSSSSD.\n"
                                      "H.DDDDDDDDDDDD.\n"
                                      "...............\n";

// Pressing swaps the dark and light edges only; the swatch and the focus frame stay on the same
// pixels as in raisedorange.
constexpr char const pressedorange[] = "DDDDDDDDDDDDDH.\n"
                                       "DSSSSSSSSSSS.H.\n"
                                       "DSkkkHHHkkk..H.\n"
                                       "DSH.......H..H.\n"
                                       "DSk.ooooo.H..H.\n"
                                       "DSk.ooooo.H..H.\n"
                                       "DSk.ooooo.k..H.\n"
                                       "DSH.......k..H.\n"
                                       "DSHHkkkHHHk..H.\n"
                                       "DS...........H.\n"
                                       "DS...........H.\n"
                                       "D.HHHHHHHHHHHH.\n"
                                       "...............\n";

TEST_F(colorbtntest, ANewButtonIsBlackRaisedAndWithoutFocusFrame) {
    // Grey with an unusual alpha, so that each channel getvalue writes, and the one it leaves, can
    // be told apart from the starting value.
    vek::color c{0.5f, 0.5f, 0.5f, 0.25f};
    getcolorbtn()->getvalue(&d, IDC_COLOUR, c);
    EXPECT_EQ(c.red, 0.0f);
    EXPECT_EQ(c.green, 0.0f);
    EXPECT_EQ(c.blue, 0.0f);
    EXPECT_EQ(c.alpha, 0.25f) << "alpha is not touched";
    d.ctrl_redraw(IDC_COLOUR);
    EXPECT_TRUE(looks(raisedblack));
}

TEST_F(colorbtntest, ColoursAreRoundedToBytes) {
    struct roundcase {
        float red, green, blue;
        rgb stored;
    };
    // Worked values: 0.5 x 255 = 127.5 is stored as 128; 0.002 gives 0.51, stored as 1. Out of
    // range the low 8 bits remain: 1.5 gives 382.5, rounded to 383, and 383 - 256 = 127; 2.0 gives
    // 510, kept as 254; -0.1 gives about -25.5, taken as -25, kept as 231.
    for (roundcase c : {roundcase{1.0f, 0.5f, 0.0f, {255, 128, 0}},
                        roundcase{0.001f, 0.002f, 0.998f, {0, 1, 254}},
                        roundcase{1.5f, 2.0f, -0.1f, {127, 254, 231}}}) {
        vek::color value{c.red, c.green, c.blue, 1.0f};
        d.custom_sendevent(IDC_COLOUR, vekgui::event_change,
                           reinterpret_cast<vek::platform::longptr>(&value));
        EXPECT_EQ(colour(), c.stored) << c.red << ", " << c.green << ", " << c.blue;
    }
    // A zero param must leave the colour of the last case in place.
    d.custom_sendevent(IDC_COLOUR, vekgui::event_change, 0);
    EXPECT_EQ(colour(), (rgb{127, 254, 231})) << "command 7 without a colour";
    setcolour(1.0f, 0.5f, 0.0f);
    vek::color back{0.0f, 0.0f, 0.0f, 0.5f};
    getcolorbtn()->getvalue(&d, IDC_COLOUR, back);
    EXPECT_EQ(back.red, 1.0f);
    // The stored byte comes back, not the 0.5 that was set: the trip through a button loses
    // precision.
    EXPECT_EQ(back.green, 128.0f / 255.0f);
    EXPECT_EQ(back.blue, 0.0f);
    EXPECT_EQ(back.alpha, 0.5f);
    EXPECT_TRUE(changes().empty()) << "commands and setvalue report nothing";
}

TEST_F(colorbtntest, AClickOpensTheChooserAndTakesTheConfirmedColour) {
    // Puts the focus elsewhere first, so that finding it on the button afterwards proves the press
    // moved it.
    d.ctrl_setfocus(IDOK);
    down(IDC_COLOUR, 6, 6);
    EXPECT_EQ(getfocus(), control(IDC_COLOUR)) << "the press takes the focus";
    // The release is queued and not yet handled; the chooser's keys are queued behind it, and
    // pump() then runs the click, the chooser and the confirmation in one go.
    inputmouseup(VK_LBUTTON, at(IDC_COLOUR, 6, 6).x, at(IDC_COLOUR, 6, 6).y);
    queueconfirm({255, 128, 0});
    pump();
    EXPECT_EQ(colour(), (rgb{255, 128, 0}));
    EXPECT_EQ(reportedcolours, (std::vector<rgb>{{255, 128, 0}}));
    ASSERT_EQ(changes().size(), 1u);
    // Only compared with 0: the colour it pointed to no longer exists, and its value was checked
    // through reportedcolours.
    EXPECT_NE(changes()[0].param, 0);
    EXPECT_EQ(getancestor(getfocus(), GA_PARENT), d.gethandle()) << "back in the dialog";
}

TEST_F(colorbtntest, PressInsideAndReleaseOutsideOpensNothing) {
    setcolour(1.0f, 0.5f, 0.0f);
    down(IDC_COLOUR, 6, 6);
    EXPECT_TRUE(looks(pressedorange));
    // x = 30 lies beyond the 15 pixel width; the button still follows the mouse because the press
    // took the capture.
    move(IDC_COLOUR, 30, 6);
    EXPECT_TRUE(looks(raisedorange)) << "raised while outside";
    // (13, 11) is the last point of the box in both directions, and x = 14 is the first one
    // outside, although the control's window still covers that column.
    move(IDC_COLOUR, 13, 11);
    EXPECT_TRUE(looks(pressedorange)) << "the corner of the box is inside";
    move(IDC_COLOUR, 14, 11);
    EXPECT_TRUE(looks(raisedorange));
    up(IDC_COLOUR, 30, 6);
    EXPECT_TRUE(looks(raisedorange)) << "raised after the release";
    // Were a chooser open, it would take these; without one they go round the dialog.
    queueconfirm({1, 2, 3});
    pump();
    EXPECT_EQ(colour(), (rgb{255, 128, 0}));
    EXPECT_TRUE(changes().empty());
    EXPECT_TRUE(reportedcolours.empty());
}

TEST_F(colorbtntest, TheReleaseAloneDecides) {
    // Pressed on the dialog's background, released over the button.
    down(IDC_COLOUR, 40, 30);
    // The button never saw a press and holds no capture, so the release reaches it simply as the
    // window under the mouse. customcontrolproc passes on a button release without asking for an
    // earlier press.
    inputmouseup(VK_LBUTTON, at(IDC_COLOUR, 3, 3).x, at(IDC_COLOUR, 3, 3).y);
    queueconfirm({10, 20, 30});
    pump();
    EXPECT_EQ(colour(), (rgb{10, 20, 30}));
    EXPECT_EQ(reportedcolours, (std::vector<rgb>{{10, 20, 30}}));
}

TEST_F(colorbtntest, TheSpaceBarOpensTheChooser) {
    setcolour(0.0f, 0.0f, 1.0f);
    d.ctrl_setfocus(IDC_COLOUR);
    inputkey(VK_SPACE);
    queueconfirm({200, 100, 50});
    pump();
    EXPECT_EQ(colour(), (rgb{200, 100, 50}));
    EXPECT_EQ(reportedcolours, (std::vector<rgb>{{200, 100, 50}}));

    // Escape cancels: nothing changes and nothing is reported.
    events.events.clear();
    // Both logs are emptied, so the checks below see the cancelled choice alone and not the
    // confirmed one above.
    reportedcolours.clear();
    inputkey(VK_SPACE);
    // Queued behind the space bar, so the chooser's own loop takes it.
    inputkey(VK_ESCAPE);
    pump();
    EXPECT_EQ(colour(), (rgb{200, 100, 50}));
    EXPECT_TRUE(changes().empty());
    EXPECT_TRUE(reportedcolours.empty());
}

TEST_F(colorbtntest, OtherKeysOnlyRedraw) {
    d.ctrl_setfocus(IDC_COLOUR);
    for (unsigned int key : {VK_RETURN, VK_HOME, VK_F1, VK_DOWN}) {
        inputkey(key);
        // Acts as a trap: a chooser opened by the key would take this input and turn the button
        // {1, 2, 3}, so black shows that none opened.
        queueconfirm({1, 2, 3});
        pump();
        // The trap's tabs and Enter act on the dialog when no chooser is open, so the focus is put
        // back before the next key is sent.
        d.ctrl_setfocus(IDC_COLOUR);
        EXPECT_EQ(colour(), (rgb{0, 0, 0})) << key;
    }
    EXPECT_TRUE(changes().empty());
}

TEST_F(colorbtntest, ACancelledCaptureOpensNothing) {
    setcolour(1.0f, 0.5f, 0.0f);
    down(IDC_COLOUR, 6, 6);
    EXPECT_TRUE(looks(pressedorange));
    unsigned long const other = makewindow(300, 300, 20, 20);
    queueconfirm({1, 2, 3});
    // Taking the capture away during the press makes customcontrolproc send notify_leftup with the
    // button's own handle as param, which must end the press without counting as a click.
    setcapture(other);
    pump();
    releasecapture();
    inputmouseup(VK_LBUTTON, 0, 0);
    pump();
    EXPECT_EQ(colour(), (rgb{255, 128, 0}));
    EXPECT_TRUE(changes().empty());
    std::string raised = raisedblack;
    // In raisedblack the letter k stands for the swatch alone, as no focus frame is drawn there,
    // so replacing it yields an orange button without a frame.
    std::replace(raised.begin(), raised.end(), 'k', 'o');
    EXPECT_TRUE(looks(raised)) << "raised again, the focus gone to the other window";
}

TEST_F(colorbtntest, ACancelledCaptureIsNoClickWhereverItsHandleWouldPoint) {
    // The cancellation carries the window handle where a position stands otherwise: this
    // button is wide enough for the handle's low and high words to fall inside it.
    ASSERT_TRUE(d.custom_init(IDC_WIDECOLOUR, getcolorbtn()));
    unsigned long const handle = control(IDC_WIDECOLOUR);
    // These two checks give the test its meaning: a handle read as a position has x in its low
    // word and y in its high word, and both must fall within the box. With a larger handle the
    // button would ignore the event anyway, as a release outside.
    ASSERT_LE(handle & 0xffffu, 58u);
    ASSERT_LE(handle >> 16, 24u);
    down(IDC_WIDECOLOUR, 30, 10);
    queueconfirm({1, 2, 3});
    setcapture(makewindow(300, 300, 20, 20));
    pump();
    releasecapture();
    inputmouseup(VK_LBUTTON, 0, 0);
    pump();
    vek::color c{0.0f, 0.0f, 0.0f, 1.0f};
    getcolorbtn()->getvalue(&d, IDC_WIDECOLOUR, c);
    EXPECT_EQ(bytesof(c), (rgb{0, 0, 0}));
    EXPECT_TRUE(events.of(IDC_WIDECOLOUR, {vekgui::event_change}).empty());
}

TEST_F(colorbtntest, AReleaseWhereTheHandleWouldPointIsAClick) {
    ASSERT_TRUE(d.custom_init(IDC_WIDECOLOUR, getcolorbtn()));
    unsigned long const handle = control(IDC_WIDECOLOUR);
    // With a high word of 1, a release at y = 1 and x = the low word carries exactly the number a
    // cancellation would carry. The param alone therefore cannot separate the two cases, and this
    // genuine release still has to open the chooser.
    ASSERT_EQ(handle >> 16, 1u);
    down(IDC_WIDECOLOUR, 30, 10);
    inputmouseup(VK_LBUTTON, at(IDC_WIDECOLOUR, static_cast<long>(handle & 0xffffu), 1).x,
                 at(IDC_WIDECOLOUR, static_cast<long>(handle & 0xffffu), 1).y);
    queueconfirm({7, 8, 9});
    pump();
    vek::color c{0.0f, 0.0f, 0.0f, 1.0f};
    getcolorbtn()->getvalue(&d, IDC_WIDECOLOUR, c);
    EXPECT_EQ(bytesof(c), (rgb{7, 8, 9}));
}

TEST_F(colorbtntest, TheFocusFrameIsDottedInsideTheEdges) {
    d.ctrl_setfocus(IDC_COLOUR);
    std::vector<bool> dots;
    // Runs along the top side of the frame, which spans x 2 to 10 in row 2: three dots, three
    // gaps, three dots, as in raisedorange.
    for (long x = 2; x <= 10; ++x) {
        dots.push_back(pixel(IDC_COLOUR, x, 2) == getsyscolor(COLOR_BTNTEXT));
    }
    EXPECT_EQ(dots, (std::vector<bool>{true, true, true, false, false, false, true, true, true}));
    EXPECT_EQ(pixel(IDC_COLOUR, 0, 0), getsyscolor(COLOR_BTNHIGHLIGHT)) << "the edges stay";
    // The param is the control's own window handle, as customcontrolproc sends it for WM_SETFOCUS.
    EXPECT_EQ(events.of(IDC_COLOUR, {vekgui::event_focus}),
              (std::vector<dialogevent>{
                  {IDC_COLOUR, vekgui::event_focus, static_cast<long>(control(IDC_COLOUR))}}));
}

TEST_F(colorbtntest, AButtonBoundWithTheFocusShowsItsFrame) {
    // The focus arrives before the button is bound, so the handler gets no event_focus for it; the
    // frame appears only if binding finds out about the focus by itself.
    d.ctrl_setfocus(IDC_WIDECOLOUR);
    ASSERT_TRUE(d.custom_init(IDC_WIDECOLOUR, getcolorbtn()));
    d.ctrl_redraw(IDC_WIDECOLOUR);
    EXPECT_EQ(pixel(IDC_WIDECOLOUR, 2, 2), getsyscolor(COLOR_BTNTEXT));
    EXPECT_EQ(pixel(IDC_WIDECOLOUR, 4, 2), getsyscolor(COLOR_BTNTEXT));
    EXPECT_EQ(pixel(IDC_WIDECOLOUR, 5, 2), 0xffffffu) << "a gap of the dotted frame";
}

TEST_F(colorbtntest, AControlWithoutDataIsLeftAlone) {
    vekgui::colorbtn* button = getcolorbtn();
    EXPECT_FALSE(button->doevent(&d, IDC_UNBOUND, vekgui::event_draw, 0));
    vek::color c{0.5f, 0.5f, 0.5f, 1.0f};
    button->setvalue(&d, IDC_UNBOUND, c);
    // The grey must survive, since getvalue writes nothing without data.
    button->getvalue(&d, IDC_UNBOUND, c);
    EXPECT_EQ(c.red, 0.5f);
    button->settitle(&d, IDC_UNBOUND, vekutil::text("Colour"));
    // An id without a control has nowhere to keep the data, so even event_create has to fail.
    EXPECT_FALSE(button->doevent(&d, 4242, vekgui::event_create, 0)) << "no control, no data";
    EXPECT_EQ(getcolorbtn(), button) << "one shared handler";
}

} // namespace
