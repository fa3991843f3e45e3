// Tests of the colours of the standard controls: the parent's answer to the colour request, the
// class background without one, and the text of static controls.
#include "vek/windowsystem/windows.h"

#include "vek/gdi/gdiapi.h"
#include "vek/testsupport/windowlog.h"
#include "vek/util/image.h"
#include "vek/windowsystem/winapi.h"

#include <gtest/gtest.h>

namespace {

using namespace vek::platform;

// Checks which colours a control ends up with when its parent does or does not answer the colour
// request. The handle declared here is what links a test to the parent's procedure: 0 means no
// brush, and anything else is returned as the brush to paint with. The tests create a parent and a
// control, pump so that they paint, then read single pixels of the parent's picture or count them
// by colour.
gdi::handle answer = 0;

// A parent that answers every colour request with `answer` and paints text in red.
longptr colouringproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    // Logged before it is answered, so the tests can count the requests and see which control sent
    // them.
    vektest::messagelog().push_back({window, message, wparam, lparam});
    switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        // The device context arrives in wparam. The text turns red even when no brush is returned,
        // which lets a test see the text colour apart from the background.
        gdi::settextcolor(wparam, gdi::rgb(255, 0, 0));
        return static_cast<long>(answer);
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

unsigned short registercolouring() {
    windowclass wc;
    wc.classname = "colouring";
    wc.procedure = colouringproc;
    // A system colour index plus one, the form in which a class names a system colour as its
    // background.
    wc.background = COLOR_WINDOW + 1;
    return registerclass(wc);
}

class controlcolours : public vektest::windowtest {
  protected:
    void SetUp() override {
        vektest::windowtest::SetUp();
        answer = 0;
    }
    void TearDown() override {
        vektest::windowtest::TearDown();
        // The last answered case leaves its brush behind; it is deleted after the windows' own
        // teardown.
        if (answer != 0) {
            gdi::deleteobject(answer);
        }
    }

    static gdi::colorref pixel(unsigned long window, long x, long y) {
        // The picture stores blue first, then green and red, so the bytes are taken in reverse.
        unsigned char const* p = getpicture(window)->pixaddress(static_cast<unsigned long>(x),
                                                                static_cast<unsigned long>(y));
        return gdi::rgb(p[2], p[1], p[0]);
    }
};

TEST_F(controlcolours, ControlsAskTheirParentForTheirColours) {
    struct controlcase {
        char const* classname;
        unsigned long style;
        unsigned int request;
        int background; // the class background without an answer
    };
    controlcase const cases[] = {
        {"STATIC", SS_LEFT, WM_CTLCOLORSTATIC, COLOR_BTNFACE},
        {"STATIC", SS_BLACKFRAME, WM_CTLCOLORSTATIC, COLOR_BTNFACE},
        {"EDIT", 0, WM_CTLCOLOREDIT, COLOR_WINDOW},
        {"BUTTON", BS_AUTOCHECKBOX, WM_CTLCOLORBTN, COLOR_BTNFACE},
    };
    for (controlcase const& k : cases) {
        // Each class is tried without and with a brush, which makes eight rounds.
        for (bool answered : {false, true}) {
            // A brush belongs to one round: it is deleted before the next starts, and answer must
            // be 0 for the rounds without one.
            if (answer != 0) {
                gdi::deleteobject(answer);
                answer = 0;
            }
            // The round starts from a fresh window system and an empty log, so the parent's class
            // has to be registered again.
            resetwindows();
            vektest::messagelog().clear();
            ASSERT_NE(registercolouring(), 0);
            if (answered) {
                answer = gdi::createsolidbrush(gdi::rgb(1, 2, 3));
            }
            unsigned long parent =
                createwindow(0, "colouring", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, 0, 0, 0, 0);
            unsigned long control =
                createwindow(0, k.classname, "", WS_CHILD | WS_VISIBLE | k.style, 10, 5, 20, 10,
                             parent, 7, 0, 0);
            ASSERT_NE(control, 0u) << k.classname;
            vektest::pump();
            // One paint asks exactly once, even for the classes that could ask both when erasing
            // and when painting.
            EXPECT_EQ(vektest::logged({k.request}).size(), 1u) << k.classname;
            EXPECT_EQ(vektest::logged({k.request})[0].lparam, static_cast<long>(control));
            gdi::colorref expected = answered ? gdi::rgb(1, 2, 3) : getsyscolor(k.background);
            // Right of where a check box has its box.
            EXPECT_EQ(pixel(parent, 28, 7), expected) << k.classname << " " << answered;
            // Outside the control the parent keeps its class background whatever it answered.
            EXPECT_EQ(pixel(parent, 5, 5), getsyscolor(COLOR_WINDOW)) << "the parent's own";
        }
    }
}

TEST_F(controlcolours, StaticTextIsDrawnInTheColoursChosen) {
    ASSERT_NE(registercolouring(), 0);
    unsigned long parent =
        createwindow(0, "colouring", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 20, 0, 0, 0, 0);
    unsigned long label = createwindow(0, "STATIC", "Hi", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 40,
                                       16, parent, 1, 0, 0);
    vektest::pump();
    // Counts over the label's whole area, 40 by 16 pixels, so 640 is every pixel.
    auto count = [parent](gdi::colorref wanted) {
        long n = 0;
        for (long y = 0; y < 16; ++y) {
            for (long x = 0; x < 40; ++x) {
                n += pixel(parent, x, y) == wanted ? 1 : 0;
            }
        }
        return n;
    };
    // answer is 0 here, so the red comes from the colour set in the device context and the
    // background from the class.
    EXPECT_GT(count(gdi::rgb(255, 0, 0)), 5) << "the text in the parent's colour";
    EXPECT_GT(count(getsyscolor(COLOR_BTNFACE)), 400) << "on the class background";
    enablewindow(label, false);
    vektest::pump();
    // A disabled label sets its grey after the parent has chosen red, so no red may remain.
    EXPECT_EQ(count(gdi::rgb(255, 0, 0)), 0) << "disabled text is grey";
    EXPECT_GT(count(getsyscolor(COLOR_GRAYTEXT)), 5);
    setwindowtext(label, "");
    vektest::pump();
    // With no text left every pixel is background, which also shows that a text change repaints
    // the label.
    EXPECT_EQ(count(getsyscolor(COLOR_BTNFACE)), 640);
}

} // namespace
