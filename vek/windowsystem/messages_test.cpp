// Tests of the window system's messages: the queue and its order, quitting, key translation,
// timers on the test clock, key state, the beep, focus, activation and mouse capture.
#include "vek/windowsystem/windows.h"

#include "vek/testsupport/windowlog.h"
#include "vek/windowsystem/input.h"
#include "vek/windowsystem/winapi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vek::platform;
using vektest::logged;
using vektest::loggedmessage;
using vektest::messagelog;

class messages : public vektest::windowtest {
  protected:
    // The messages getmessage hands out until the queue would wait, validating paints.
    std::vector<unsigned int> drain() {
        std::vector<unsigned int> order;
        message msg;
        // A paint message comes back until its area is validated, so the loop ends only because
        // each message is also dispatched.
        while (peekmessage(&msg, 0, 0, 0, PM_REMOVE)) {
            order.push_back(msg.message);
            dispatchmessage(&msg);
        }
        return order;
    }
};

// The sources are filled in roughly the reverse of the order expected: timer, paint and quit
// first, then the character and the posted messages. What comes out thus shows the priority of the
// sources and not the order of the calls.
TEST_F(messages, queuegivespostedinputquitpaintandtimersinorder) {
    unsigned long w = makewindow(0, 0, 50, 50);
    // Creating the window leaves messages of its own, which must be gone before the order is
    // recorded.
    drain();
    settimer(w, 1, 10, nullptr);
    advancetestclock(10);
    invalidaterect(w, nullptr, true);
    postquitmessage(3);
    setfocus(w);
    inputchar('k');
    postmessage(w, WM_USER, 1, 2);
    postmessage(0, WM_USER + 1, 0, 0);

    message msg;
    std::vector<unsigned int> order;
    int result = 0;
    // The first loop stops at WM_QUIT, with the paint and the due timer still waiting behind it.
    while ((result = getmessage(&msg, 0, 0, 0)) > 0) {
        order.push_back(msg.message);
        dispatchmessage(&msg);
        if (msg.message == WM_TIMER) {
            killtimer(w, 1);
        }
    }
    EXPECT_EQ(order, (std::vector<unsigned int>{WM_USER, WM_USER + 1, WM_CHAR}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wparam, 3u);
    order.clear();
    // Taking WM_QUIT cleared the flag, so the same loop can run again and now reaches the paint
    // and the timer.
    while ((result = getmessage(&msg, 0, 0, 0)) > 0) {
        order.push_back(msg.message);
        dispatchmessage(&msg);
        if (msg.message == WM_TIMER) {
            // The timer has to be killed, or getmessage would move the test clock on to the next
            // period for ever and never return -1.
            killtimer(w, 1);
        }
    }
    EXPECT_EQ(order, (std::vector<unsigned int>{WM_PAINT, WM_TIMER}));
    EXPECT_EQ(result, -1) << "nothing can arrive any more";
}

TEST_F(messages, sendingisimmediateandfiltersselectmessages) {
    unsigned long a = makewindow(0, 0, 10, 10);
    unsigned long b = makewindow(0, 0, 10, 10);
    drain();
    messagelog().clear();
    sendmessage(a, WM_USER, 4, 5);
    // The message is in the log without any pumping, as sending calls the procedure directly.
    ASSERT_EQ(messagelog().size(), 1u);
    EXPECT_EQ(messagelog()[0], (loggedmessage{a, WM_USER, 4, 5}));
    EXPECT_EQ(sendmessage(0xBAD, WM_USER, 0, 0), 0);
    EXPECT_FALSE(postmessage(0xBAD, WM_USER, 0, 0));

    postmessage(a, WM_USER + 1, 0, 0);
    postmessage(b, WM_USER + 2, 0, 0);
    postmessage(a, WM_USER + 3, 0, 0);
    message msg;
    // PM_NOREMOVE leaves the message in the queue, so it turns up again in the drain below.
    ASSERT_TRUE(peekmessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    // Taking the last message out from behind the others must not disturb the order of the two
    // that remain.
    ASSERT_TRUE(peekmessage(&msg, 0, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.window, a);
    EXPECT_EQ(drain(), (std::vector<unsigned int>{WM_USER + 1, WM_USER + 2}));

    postmessage(b, WM_USER, 0, 0);
    // The message for b is still queued here, and no other message may be left once the window is
    // gone.
    destroywindow(b);
    EXPECT_FALSE(peekmessage(&msg, 0, 0, 0, PM_NOREMOVE)) << "a window's messages go with it";
}

TEST_F(messages, keydownsbecomecharactersunderthekeyboardstate) {
    // Each case holds some keys, presses one more and expects a single WM_CHAR, or none for 0. The
    // VK_LSHIFT case needs the side key to count as VK_SHIFT, the one that translatemessage looks
    // at.
    struct keycase {
        std::vector<unsigned int> held;
        unsigned int key;
        int character; // 0: none
    };
    keycase const cases[] = {
        {{}, 'A', 'a'},
        {{VK_SHIFT}, 'A', 'A'},
        {{VK_LSHIFT}, 'Q', 'Q'},
        {{VK_CONTROL}, 'C', 3},
        {{}, '1', '1'},
        {{VK_SHIFT}, '1', '!'},
        {{VK_SHIFT}, VK_OEM_MINUS, '_'},
        {{}, VK_SPACE, ' '},
        {{}, VK_RETURN, '\r'},
        {{}, VK_BACK, 8},
        {{}, VK_ESCAPE, 27},
        {{}, VK_NUMPAD0 + 7, '7'},
        {{}, VK_LEFT, 0},
        {{}, VK_F1, 0},
        {{VK_CONTROL}, '1', 0},
    };
    unsigned long w = makewindow(0, 0, 10, 10);
    setfocus(w);
    for (keycase const& c : cases) {
        drain();
        messagelog().clear();
        for (unsigned int k : c.held) {
            inputkeydown(k);
        }
        inputkey(c.key);
        // The held keys are released before anything is pumped, yet they still count: translation
        // uses the key state at the key's place in the queue and not the present one.
        for (unsigned int k : c.held) {
            inputkeyup(k);
        }
        vektest::pump();
        std::vector<loggedmessage> chars = logged({WM_CHAR});
        if (c.character == 0) {
            EXPECT_TRUE(chars.empty()) << c.key;
        } else {
            ASSERT_EQ(chars.size(), 1u) << c.key;
            EXPECT_EQ(chars[0].wparam, static_cast<unsigned long>(c.character)) << c.key;
        }
    }
    drain();
    messagelog().clear();
    inputkeydown(VK_MENU);
    inputkey('F');
    inputkeyup(VK_MENU);
    vektest::pump();
    // Two system key downs: Alt itself and the F pressed with it. Alt has no character, so one
    // WM_SYSCHAR follows.
    EXPECT_EQ(logged({WM_SYSKEYDOWN}).size(), 2u);
    ASSERT_EQ(logged({WM_SYSCHAR}).size(), 1u);
    EXPECT_EQ(logged({WM_SYSCHAR})[0].wparam, static_cast<unsigned long>('f'));
}

// Both characters are typed while a has the focus. The second is taken after the focus has moved
// to b and must go there, so the target is chosen on taking.
TEST_F(messages, keysgototheefocusatthetimetheyaretaken) {
    unsigned long top = makewindow(0, 0, 100, 100);
    unsigned long a = makewindow(0, 0, 10, 10, top, 1);
    unsigned long b = makewindow(20, 0, 10, 10, top, 2);
    setfocus(a);
    drain();
    messagelog().clear();
    inputchar('x');
    postmessage(top, WM_USER, 0, 0);
    inputchar('y');
    message msg;
    ASSERT_TRUE(peekmessage(&msg, 0, 0, 0, PM_REMOVE));
    // The posted message comes first although 'x' was typed before it.
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(peekmessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.window, a);
    setfocus(b);
    ASSERT_TRUE(peekmessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.window, b);
    EXPECT_EQ(msg.wparam, static_cast<unsigned long>('y'));
}

// A timer procedure is a plain function pointer, so the lambda below cannot capture and has to
// count in a variable outside the test.
int timerprocs = 0;

TEST_F(messages, timersfollowthetestclock) {
    unsigned long w = makewindow(0, 0, 10, 10);
    drain();
    EXPECT_EQ(settimer(w, 7, 100, nullptr), 7u);
    message msg;
    // One millisecond short of the due time gives nothing; the next one makes the timer due at
    // exactly 100.
    advancetestclock(99);
    EXPECT_FALSE(peekmessage(&msg, 0, 0, 0, PM_REMOVE));
    advancetestclock(1);
    ASSERT_TRUE(peekmessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.window, w);
    EXPECT_EQ(msg.wparam, 7u);
    EXPECT_FALSE(peekmessage(&msg, 0, 0, 0, PM_REMOVE)) << "one message per period";
    // The clock goes from 100 to 350, past the due times 200 and 300, but one message comes. The
    // timer is then next due at 450.
    advancetestclock(250);
    ASSERT_TRUE(peekmessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(peekmessage(&msg, 0, 0, 0, PM_REMOVE)) << "missed periods do not pile up";

    EXPECT_EQ(tickcount(), 350u);
    ASSERT_EQ(getmessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(tickcount(), 450u) << "waiting for the timer moved the test clock there";

    // At 450 timer 7 is restarted to be due at 480, and timer 8 is set for 470, so 8 comes first
    // although it was set later.
    settimer(w, 7, 30, nullptr);
    settimer(w, 8, 20, nullptr);
    ASSERT_EQ(getmessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.wparam, 8u) << "the timer due first";
    EXPECT_TRUE(killtimer(w, 8));
    EXPECT_FALSE(killtimer(w, 8));
    ASSERT_EQ(getmessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.wparam, 7u);

    timerprocs = 0;
    // The clock stands at 480, and the period of 5 is raised to 10, so this timer is due at 490.
    // With no window the id is chosen by settimer.
    unsigned long own = settimer(
        0, 0, 5, [](unsigned long, unsigned int, unsigned long, unsigned long) { ++timerprocs; });
    EXPECT_NE(own, 0u);
    destroywindow(w);
    ASSERT_EQ(getmessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.wparam, own) << "the window's timer went with it";
    dispatchmessage(&msg);
    EXPECT_EQ(timerprocs, 1);
    EXPECT_TRUE(killtimer(0, own));
    // With the last timer killed there is nothing left to wait for.
    EXPECT_EQ(getmessage(&msg, 0, 0, 0), -1);
    EXPECT_EQ(settimer(0xBAD, 1, 10, nullptr), 0u);
}

TEST_F(messages, keystatefollowsinputandthequeue) {
    EXPECT_EQ(getasynckeystate(VK_SHIFT), 0);
    // Shift goes down before there is a window. The asynchronous state changes at once, the
    // synchronous one only when the message is taken by the pump below.
    inputkeydown(VK_SHIFT);
    EXPECT_EQ(getasynckeystate(VK_SHIFT) & 0x8000, 0x8000);
    EXPECT_EQ(getkeystate(VK_SHIFT) & 0x8000, 0) << "the message is not taken yet";
    unsigned long w = makewindow(0, 0, 10, 10);
    setfocus(w);
    vektest::pump();
    EXPECT_EQ(getkeystate(VK_SHIFT) & 0x8000, 0x8000);
    inputkeyup(VK_SHIFT);
    short state = getasynckeystate(VK_SHIFT);
    EXPECT_EQ(state & 0x8000, 0);
    // Pressed and released before anyone looks: the down bit is clear, but the pressed bit remains
    // for one reading.
    inputkey(VK_MENU);
    EXPECT_EQ(getasynckeystate(VK_MENU), 1) << "pressed since the last look";
    EXPECT_EQ(getasynckeystate(VK_MENU), 0);

    // The count is compared with its earlier value, so beeps made before this point do not matter.
    unsigned long before = beepcount();
    messagebeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(beepcount(), before + 1);
    EXPECT_EQ(lastbeep(), MB_ICONEXCLAMATION);
}

TEST_F(messages, focusandactivationmessages) {
    unsigned long one = makewindow(0, 0, 100, 100);
    unsigned long two = makewindow(200, 0, 100, 100);
    unsigned long child = makewindow(0, 0, 10, 10, one, 1);
    // The window made last is active, so giving the focus to a child of the other one has to
    // change the activation too.
    ASSERT_EQ(getactivewindow(), two);
    messagelog().clear();
    // The result is the window that had the focus before the call, not the one that held it
    // briefly during the activation.
    EXPECT_EQ(setfocus(child), two);
    std::vector<loggedmessage> events = logged({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS});
    std::vector<loggedmessage> const expected = {
        {two, WM_ACTIVATE, WA_INACTIVE, static_cast<long>(one)},
        {one, WM_ACTIVATE, WA_ACTIVE, static_cast<long>(two)},
        // The activation gives the focus to the window first, then it moves on.
        {two, WM_KILLFOCUS, one, 0},
        {one, WM_SETFOCUS, two, 0},
        {one, WM_KILLFOCUS, child, 0},
        {child, WM_SETFOCUS, one, 0},
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(getactivewindow(), one);
    EXPECT_EQ(getwindow(one, GW_HWNDFIRST), one) << "the active window is on top";
    // Destroying the focused child passes the focus to its parent, and destroying the active
    // window below activates the one that is left.
    destroywindow(child);
    EXPECT_EQ(getfocus(), one);
    destroywindow(one);
    EXPECT_EQ(getactivewindow(), two);
    EXPECT_EQ(setfocus(0xBAD), 0u);
}

TEST_F(messages, capturekeepsthemousewithitswindow) {
    unsigned long top = makewindow(100, 100, 200, 200);
    unsigned long a = makewindow(0, 0, 50, 50, top, 1);
    unsigned long b = makewindow(100, 100, 50, 50, top, 2);
    vektest::pump();
    messagelog().clear();
    // Window a covers 100 to 150 on the screen in both directions, so the point 120, 120 lies in
    // it and no capture is needed.
    inputmousemove(120, 120);
    vektest::pump();
    ASSERT_EQ(logged({WM_MOUSEMOVE}).size(), 1u);
    EXPECT_EQ(logged({WM_MOUSEMOVE})[0].window, a);

    setcapture(a);
    messagelog().clear();
    // Both points lie outside a. In its client coordinates 250, 260 becomes 150, 160, and 50, 60
    // becomes -50, -40, so the coordinates in lparam must be read as signed values.
    inputmousemove(250, 260);
    inputmousedown(VK_LBUTTON, 50, 60);
    vektest::pump();
    std::vector<loggedmessage> mouse = logged({WM_MOUSEMOVE, WM_LBUTTONDOWN});
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0], (loggedmessage{a, WM_MOUSEMOVE, 0, static_cast<long>(makelong(150, 160))}));
    EXPECT_EQ(mouse[1].window, a);
    EXPECT_EQ(mouse[1].wparam, MK_LBUTTON);
    EXPECT_EQ(getx(mouse[1].lparam), -50);
    EXPECT_EQ(gety(mouse[1].lparam), -40);

    messagelog().clear();
    // Passing the capture on tells the old holder, with the new one in lparam.
    EXPECT_EQ(setcapture(b), a);
    ASSERT_EQ(logged({WM_CAPTURECHANGED}).size(), 1u);
    EXPECT_EQ(logged({WM_CAPTURECHANGED})[0],
              (loggedmessage{a, WM_CAPTURECHANGED, 0, static_cast<long>(b)}));
    sendmessage(b, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(getcapture(), 0u) << "the default procedure lets the capture go";
    setcapture(b);
    enablewindow(b, false);
    EXPECT_EQ(getcapture(), 0u) << "disabling cancels the mode";
    inputmouseup(VK_LBUTTON, 50, 60);
    messagelog().clear();
    inputmousedown(VK_LBUTTON, 255, 255);
    unsigned long beeps = beepcount();
    vektest::pump();
    EXPECT_EQ(logged({WM_LBUTTONDOWN})[0].window, top) << "the disabled child's parent";
    EXPECT_EQ(beepcount(), beeps);
}

// The presses come at 0, 100 and 700 ms. The second is 100 ms and at most 2 pixels from the first
// and counts as a double click; the third comes 600 ms later, over the limit of 500.
TEST_F(messages, asecondquickclickisadoubleclick) {
    unsigned long w = makewindow(0, 0, 100, 100);
    vektest::pump();
    messagelog().clear();
    inputmousedown(VK_LBUTTON, 10, 10);
    inputmouseup(VK_LBUTTON, 10, 10);
    advancetestclock(100);
    inputmousedown(VK_LBUTTON, 12, 11);
    inputmouseup(VK_LBUTTON, 12, 11);
    advancetestclock(600);
    inputmousedown(VK_LBUTTON, 12, 11);
    // The queue is pumped only now, with the clock at 700, so the presses must be judged by when
    // they were given and not by when they are taken.
    vektest::pump();
    std::vector<loggedmessage> presses = logged({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(presses[1].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(presses[2].message, WM_LBUTTONDOWN) << "too late";
    EXPECT_EQ(presses[2].window, w);
}

} // namespace
