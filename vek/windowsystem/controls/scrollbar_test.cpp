// Tests of the scroll bar and trackbar controls: their state requests and the scroll requests
// that mouse and keys make of the parent, in order.
#include "vek/testsupport/controltest.h"

#include <vector>

namespace {

using namespace vek::platform;
using vektest::notification;

// The ids are tied together: vs expects control 3, the id makebar passes, and hs expects control
// 4, the id trackbar::make passes. A test that creates its own control must pass the id its helper
// expects.
class bars : public vektest::controltest {
  protected:
    static notification vs(unsigned long request, unsigned long pos = 0) {
        return {WM_VSCROLL, 3, static_cast<long>(request), pos};
    }
    static notification hs(unsigned long request, unsigned long pos = 0) {
        return {WM_HSCROLL, 4, static_cast<long>(request), pos};
    }
    // A vertical bar 16 x 116 at (10, 10): arrows of 16, a track of 84.
    unsigned long makebar(int max, unsigned int page, unsigned int flags = SIF_DISABLENOSCROLL) {
        unsigned long bar = control("SCROLLBAR", SBS_VERT, 10, 10, 16, 116, 3);
        scrollinfo info;
        // The default flags put SIF_DISABLENOSCROLL in the mask, and the test of a bar with
        // nothing to scroll counts on it.
        info.mask = SIF_RANGE | SIF_PAGE | SIF_POS | flags;
        info.min = 0;
        info.max = max;
        info.page = page;
        sendmessage(bar, SBM_SETSCROLLINFO, 0, reinterpret_cast<longptr>(&info));
        // Pumping comes before clearing, so that anything the set-up causes is dropped and a
        // test's log starts empty.
        vektest::pump();
        vektest::notifications().clear();
        return bar;
    }
};

TEST_F(bars, ScrollInformationIsKeptWithinTheRange) {
    unsigned long bar = makebar(99, 10);
    scrollinfo info;
    info.mask = SIF_ALL;
    EXPECT_EQ(sendmessage(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<longptr>(&info)), 1);
    EXPECT_EQ(info.min, 0);
    EXPECT_EQ(info.max, 99);
    EXPECT_EQ(info.page, 10u);
    // SBM_SETPOS answers with the position before the change, hence 0. The requested 95 is cut to
    // 99 - 10 + 1 = 90.
    EXPECT_EQ(sendmessage(bar, SBM_SETPOS, 95, 1), 0);
    EXPECT_EQ(sendmessage(bar, SBM_GETPOS, 0, 0), 90) << "the largest position is max - page + 1";
    // The answer is again the old position. The page of 10 stays in force, so the shorter range
    // cuts the position to 50 - 10 + 1 = 41.
    EXPECT_EQ(sendmessage(bar, SBM_SETRANGE, 0, 50), 90);
    EXPECT_EQ(sendmessage(bar, SBM_GETPOS, 0, 0), 41);
    // Starting from -1 makes an end of the range that was not written show up as a failure.
    int low = -1;
    int high = -1;
    sendmessage(bar, SBM_GETRANGE, reinterpret_cast<ulongptr>(&low),
                reinterpret_cast<longptr>(&high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 50);
}

TEST_F(bars, ArrowsTrackAndThumbMakeTheirRequests) {
    unsigned long bar = makebar(99, 10);
    // The bar starts at y = 10, so the clicks fall at 5, 110 and 90 in the bar: the up arrow is 0
    // to 16, the track 16 to 100, the down arrow 100 to 116.
    click(18, 15);  // the up arrow
    click(18, 120); // the down arrow
    click(18, 100); // the track below the thumb
    // At position 0 the thumb touches the up arrow and there is no track above it to click. At 50
    // it starts at 58, so the click at 20 in the bar lies above it.
    sendmessage(bar, SBM_SETPOS, 50, 1);
    vektest::pump();
    click(18, 30); // the track above the thumb
    std::vector<notification> const expected = {
        vs(SB_LINEUP),   vs(SB_ENDSCROLL), vs(SB_LINEDOWN), vs(SB_ENDSCROLL),
        vs(SB_PAGEDOWN), vs(SB_ENDSCROLL), vs(SB_PAGEUP),   vs(SB_ENDSCROLL),
    };
    EXPECT_EQ(vektest::notifications(), expected);
    EXPECT_EQ(sendmessage(bar, SBM_GETPOS, 0, 0), 50) << "the bar leaves moving to its parent";

    // The thumb at 50 of 90: 16 + 50 * (84 - 8) / 90 = 58 in the bar, 8 long.
    vektest::notifications().clear();
    // The press lands 4 pixels into the thumb, which covers 58 to 66 in the bar.
    inputmousedown(VK_LBUTTON, 18, 10 + 62);
    inputmousemove(18, 98);
    // The bar ends at y = 126 on the screen, so this move and the release reach it through the
    // mouse capture.
    inputmousemove(18, 200);
    inputmouseup(VK_LBUTTON, 18, 200);
    vektest::pump();
    std::vector<notification> const log = vektest::notifications();
    // An ASSERT, because the lines below index the log and must not run on a shorter one.
    ASSERT_EQ(log.size(), 4u);
    // The first move puts the thumb partway down, so its position is checked by bounds, not by an
    // exact rounded value.
    EXPECT_EQ(log[0].code, static_cast<long>(SB_THUMBTRACK));
    EXPECT_GT(log[0].position, 50u);
    EXPECT_LT(log[0].position, 90u);
    EXPECT_EQ(log[1], vs(SB_THUMBTRACK, 90)) << "dragged past the end";
    EXPECT_EQ(log[2], vs(SB_THUMBPOSITION, 90));
    EXPECT_EQ(log[3], vs(SB_ENDSCROLL));
    EXPECT_EQ(getcapture(), 0u);
}

TEST_F(bars, AHeldArrowRepeatsAndKeysAsk) {
    unsigned long bar = control("SCROLLBAR", SBS_VERT | WS_TABSTOP, 10, 10, 16, 116, 3);
    // The bar needs a range to scroll over before its arrow can repeat.
    sendmessage(bar, SBM_SETRANGE, 0, 20);
    vektest::pump();
    vektest::notifications().clear();
    inputmousedown(VK_LBUTTON, 18, 120);
    vektest::pump();
    EXPECT_EQ(vektest::notifications().size(), 1u);
    // 399 ms and then 1 ms pin the first repeat to exactly 400 ms after the press. The next 50 ms
    // bring the second repeat, which makes three requests with the one from the press itself.
    advancetestclock(399);
    vektest::pump();
    EXPECT_EQ(vektest::notifications().size(), 1u) << "not before 400 ms";
    advancetestclock(1);
    vektest::pump();
    advancetestclock(50);
    vektest::pump();
    inputmouseup(VK_LBUTTON, 18, 120);
    vektest::pump();
    std::vector<notification> const held = {vs(SB_LINEDOWN), vs(SB_LINEDOWN), vs(SB_LINEDOWN),
                                            vs(SB_ENDSCROLL)};
    EXPECT_EQ(vektest::notifications(), held);
    EXPECT_EQ(getfocus(), bar) << "a tab stop takes the focus when pressed";

    struct keycase {
        unsigned int key;
        unsigned long request;
    };
    // The keys reach the bar because the press above left the focus on it.
    keycase const keys[] = {{VK_UP, SB_LINEUP},     {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP},
                            {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM}};
    for (keycase const& k : keys) {
        vektest::notifications().clear();
        key(k.key);
        std::vector<notification> const expected = {vs(k.request), vs(SB_ENDSCROLL)};
        EXPECT_EQ(vektest::notifications(), expected) << k.key;
    }
}

TEST_F(bars, ABarWithNothingToScrollIsDisabled) {
    // Positions 0 to 4 all fit in a page of 10, so there is nothing to scroll.
    unsigned long bar = makebar(4, 10);
    click(18, 15);
    click(18, 100);
    setfocus(bar);
    key(VK_DOWN);
    EXPECT_TRUE(vektest::notifications().empty());
    // Grey arrows and no thumb: the track's checkerboard where a thumb would be.
    EXPECT_NE(pixel(18, 20), sys(gdi::COLOR_BTNTEXT));
    // 18 + 30 = 48 is even, so this pixel is expected in the highlight colour.
    EXPECT_EQ(pixel(18, 30),
              sys((18 + 30) % 2 == 0 ? gdi::COLOR_BTNHIGHLIGHT : gdi::COLOR_BTNFACE));
    scrollinfo info;
    // Just the range is set here. The page stays 10, so a maximum of 99 gives positions up to 90.
    info.mask = SIF_RANGE;
    info.max = 99;
    sendmessage(bar, SBM_SETSCROLLINFO, 1, reinterpret_cast<longptr>(&info));
    vektest::pump();
    click(18, 120);
    EXPECT_EQ(vektest::notifications().size(), 2u) << "enabled again with something to scroll";
    dumponfailure();
}

class trackbar : public bars {
  protected:
    unsigned long make(unsigned long style, long w, long h) {
        unsigned long bar = control("msctls_trackbar32", style, 10, 10, w, h, 4);
        // The low word is the minimum and the high word the maximum, so this is the range 0 to 10.
        sendmessage(bar, TBM_SETRANGE, 0, static_cast<long>(makelong(0, 10)));
        sendmessage(bar, TBM_SETPAGESIZE, 0, 3);
        vektest::pump();
        vektest::notifications().clear();
        return bar;
    }
};

TEST_F(trackbar, KeysMoveTheTrackbarAndReportTheRequests) {
    unsigned long bar = make(TBS_AUTOTICKS, 216, 30);
    EXPECT_EQ(sendmessage(bar, TBM_GETRANGEMAX, 0, 0), 10);
    EXPECT_EQ(sendmessage(bar, TBM_GETPAGESIZE, 0, 0), 3);
    setfocus(bar);
    vektest::pump();
    struct keycase {
        unsigned int key;
        unsigned long request;
        long pos;
    };
    // The cases build on each other, so their order matters: each starts where the last one ended.
    // From 10, Page Down would reach 13 and is cut to 10, and Up at 0 stays at 0, yet both still
    // report their request.
    keycase const keys[] = {
        {VK_RIGHT, TB_LINEDOWN, 1}, {VK_DOWN, TB_LINEDOWN, 2}, {VK_NEXT, TB_PAGEDOWN, 5},
        {VK_LEFT, TB_LINEUP, 4},    {VK_END, TB_BOTTOM, 10},   {VK_NEXT, TB_PAGEDOWN, 10},
        {VK_PRIOR, TB_PAGEUP, 7},   {VK_HOME, TB_TOP, 0},      {VK_UP, TB_LINEUP, 0},
    };
    for (keycase const& k : keys) {
        vektest::notifications().clear();
        key(k.key);
        EXPECT_EQ(sendmessage(bar, TBM_GETPOS, 0, 0), k.pos) << k.key;
        // The position is 0 in these notifications, since the trackbar sends it with the thumb
        // requests alone.
        std::vector<notification> const expected = {hs(k.request), hs(TB_ENDTRACK)};
        EXPECT_EQ(vektest::notifications(), expected) << k.key;
    }
    sendmessage(bar, TBM_SETPOS, 1, 40);
    EXPECT_EQ(sendmessage(bar, TBM_GETPOS, 0, 0), 10) << "kept within the range";
    // Lowering the maximum pulls the position along, from 10 to 6.
    sendmessage(bar, TBM_SETRANGEMAX, 1, 6);
    EXPECT_EQ(sendmessage(bar, TBM_GETPOS, 0, 0), 6);
    // The frequency travels in wparam. Both ends count as ticks, plus (6 - 0 - 1) / 2 = 2 between
    // them.
    sendmessage(bar, TBM_SETTICFREQ, 2, 0);
    EXPECT_EQ(sendmessage(bar, TBM_GETNUMTICS, 0, 0), 4) << "0, 2, 4, 6";
}

TEST_F(trackbar, TheThumbIsDraggedAndTheChannelPages) {
    // Positions 0 to 10 over x = 8 ... 208 of the bar: 20 pixels each, the screen's x + 10.
    unsigned long bar = make(0, 216, 30);
    // x = 18 is 8 in the bar, the centre of the thumb at position 0, so the drag offset is 0.
    inputmousedown(VK_LBUTTON, 18, 15);
    // Positions are rounded to the nearest: 61 pixels give (61 * 10 + 100) / 200 = 3, and 65
    // pixels give 3 as well, so the second move reports nothing.
    inputmousemove(18 + 61, 15);
    inputmousemove(18 + 65, 15);
    inputmouseup(VK_LBUTTON, 18 + 65, 15);
    vektest::pump();
    std::vector<notification> const dragged = {hs(TB_THUMBTRACK, 3), hs(TB_THUMBPOSITION, 3),
                                               hs(TB_ENDTRACK)};
    EXPECT_EQ(vektest::notifications(), dragged) << "no report while the position stays";
    EXPECT_EQ(sendmessage(bar, TBM_GETPOS, 0, 0), 3);

    vektest::notifications().clear();
    // The mouse is at 208 in the bar, which is position 10. The press pages at once, from 3 to 6.
    inputmousedown(VK_LBUTTON, 18 + 200, 15);
    vektest::pump();
    EXPECT_EQ(sendmessage(bar, TBM_GETPOS, 0, 0), 6);
    advancetestclock(400);
    vektest::pump();
    advancetestclock(50);
    vektest::pump();
    // By now the thumb is under the mouse: the page before went to min(9 + 3, 10) = 10. This tick
    // must add no request.
    advancetestclock(50);
    vektest::pump();
    inputmouseup(VK_LBUTTON, 18 + 200, 15);
    vektest::pump();
    EXPECT_EQ(sendmessage(bar, TBM_GETPOS, 0, 0), 10) << "3, 6, 9, then up to the mouse";
    std::vector<notification> const paged = {hs(TB_PAGEDOWN), hs(TB_PAGEDOWN), hs(TB_PAGEDOWN),
                                             hs(TB_ENDTRACK)};
    EXPECT_EQ(vektest::notifications(), paged);
}

TEST_F(trackbar, AVerticalTrackbarRunsFromTheTopAndReportsVertically) {
    // Id 3 is used here, as the expected notifications come from vs.
    unsigned long bar = control("msctls_trackbar32", TBS_VERT, 10, 10, 30, 216, 3);
    sendmessage(bar, TBM_SETRANGE, 0, static_cast<long>(makelong(0, 10)));
    vektest::pump();
    vektest::notifications().clear();
    inputmousedown(VK_LBUTTON, 15, 18);
    // Along a vertical bar y counts: 140 pixels from position 0 are (140 * 10 + 100) / 200 = 7.
    inputmousemove(15, 18 + 140);
    inputmouseup(VK_LBUTTON, 15, 18 + 140);
    vektest::pump();
    std::vector<notification> const expected = {vs(TB_THUMBTRACK, 7), vs(TB_THUMBPOSITION, 7),
                                                vs(TB_ENDTRACK)};
    EXPECT_EQ(vektest::notifications(), expected);
    // The thumb is drawn at its position: a raised face across at y = 10 + 8 + 140.
    EXPECT_EQ(pixel(20, 158), sys(gdi::COLOR_BTNFACE));
    // The thumb starts 2 pixels in from the bar's left side at x = 10, so x = 12 is its outer edge
    // line and x = 13 the inner one.
    EXPECT_EQ(pixel(12, 158), sys(gdi::COLOR_BTNFACE)) << "the thumb's light edge";
    EXPECT_EQ(pixel(13, 158), sys(gdi::COLOR_BTNHIGHLIGHT));
    dumponfailure();
}

} // namespace
