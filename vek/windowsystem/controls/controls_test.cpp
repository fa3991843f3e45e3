// Tests of buttons, edit fields, tab controls and progress bars through the input layer: their
// behaviour, their notifications in order and their classic look.
#include "vek/testsupport/controltest.h"
#include "vek/windowsystem/controls/controlsupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vek::platform;
using vektest::notification;

// Controls are created at fixed places in a test window, driven by injected mouse and keyboard
// input or by direct messages, and then checked in up to three ways: the state they report, the
// list of notifications their parent received, and single pixels. Mouse points and pixel positions
// share the coordinates the controls are created with, so a control at 10, 10 has its corner at
// pixel 10, 10. Raw input calls and repaints need vektest::pump() before results are read, while
// click() and key() are followed directly by checks. Notifications accumulate through a test, so
// each comparison covers everything since its start.
class controls : public vektest::controltest {
  protected:
    static notification command(unsigned long id, unsigned long code) {
        return {WM_COMMAND, id, static_cast<long>(code)};
    }
    static long checked(unsigned long button) { return sendmessage(button, BM_GETCHECK, 0, 0); }
    // The buffer holds 63 characters and the closing zero, enough for the short texts used here.
    static std::string textof(unsigned long window) {
        char buffer[64] = {};
        getwindowtext(window, buffer, sizeof buffer);
        return buffer;
    }
};

TEST_F(controls, AutomaticRadioButtonsCheckOneOfTheirGroup) {
    // WS_GROUP starts a group that runs on in creation order until the next control with that
    // style. A, B and C therefore form one group and the fourth button starts another; creating
    // them in a different order would change the groups.
    unsigned long a = control("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 16, 11, "A");
    unsigned long b = control("BUTTON", BS_AUTORADIOBUTTON, 10, 30, 80, 16, 12, "B");
    unsigned long c = control("BUTTON", BS_AUTORADIOBUTTON, 10, 50, 80, 16, 13, "C");
    unsigned long other = control("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, 80, 16, 14);
    // Set by message, so this mark adds no entry to the notifications compared at the end. It is
    // there to show that clicks in the first group leave it alone.
    sendmessage(other, BM_SETCHECK, BST_CHECKED, 0);
    click(20, 38);
    EXPECT_EQ(checked(b), static_cast<long>(BST_CHECKED));
    click(20, 58);
    EXPECT_EQ(checked(b), static_cast<long>(BST_UNCHECKED));
    EXPECT_EQ(checked(c), static_cast<long>(BST_CHECKED));
    EXPECT_EQ(checked(a), static_cast<long>(BST_UNCHECKED));
    EXPECT_EQ(checked(other), static_cast<long>(BST_CHECKED)) << "another group keeps its own";
    inputmousedown(VK_LBUTTON, 20, 18);
    inputmouseup(VK_LBUTTON, 200, 18); // released outside: no click
    vektest::pump();
    EXPECT_EQ(checked(a), static_cast<long>(BST_UNCHECKED));
    // Neither the mark set by message nor the press on A that was released at x 200, beyond its
    // right edge at 90, appears here.
    std::vector<notification> const expected = {command(12, BN_CLICKED), command(13, BN_CLICKED)};
    EXPECT_EQ(vektest::notifications(), expected);
}

TEST_F(controls, CheckBoxesToggleWithClicksAndSpace) {
    unsigned long box = control("BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 80, 16, 21, "C");
    click(20, 18);
    EXPECT_EQ(checked(box), static_cast<long>(BST_CHECKED));
    // The key goes to the window with the focus, which the click before it gave to the box.
    key(VK_SPACE);
    EXPECT_EQ(checked(box), static_cast<long>(BST_UNCHECKED));
    EXPECT_EQ(vektest::notifications().size(), 2u);
    // The mark: a sunken box 13 pixels square at the left, white inside, the tick in black.
    sendmessage(box, BM_SETCHECK, BST_CHECKED, 0);
    vektest::pump();
    // The box spans columns 10 to 22 (10 + 13 - 1). Columns 10 and 11 are the dark outer and inner
    // edges, 21 and 22 the light inner and outer ones, and white begins inside them.
    EXPECT_EQ(pixel(10, 11), sys(gdi::COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(11, 12), sys(gdi::COLOR_3DDKSHADOW));
    EXPECT_EQ(pixel(22, 22), sys(gdi::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(pixel(21, 13), sys(gdi::COLOR_3DLIGHT));
    EXPECT_EQ(pixel(20, 13), sys(gdi::COLOR_WINDOW));
    // Counts the tick's pixels. The scan stops before column 22 because the caption to the right
    // of the box is lettered too and would add to the count; 7 columns of 3 give 21.
    long ink = 0;
    for (long y = 12; y < 23; ++y) {
        for (long x = 12; x < 22; ++x) {
            ink += pixel(x, y) == sys(gdi::COLOR_WINDOWTEXT) ? 1 : 0;
        }
    }
    EXPECT_EQ(ink, 21) << "seven columns of three";
    dumponfailure();
}

TEST_F(controls, PushButtonsArePaintedRaisedFramedWhenDefaultAndFlatWhenPushed) {
    control("BUTTON", BS_PUSHBUTTON, 10, 10, 60, 20, 31, "");
    control("BUTTON", BS_DEFPUSHBUTTON, 100, 10, 60, 20, 32, "");
    vektest::pump();
    // The captions are empty so that no lettering covers the sampled points. The raised edge is
    // two pixels thick: its far corner is 10 + 60 - 1 = 69 across and 10 + 20 - 1 = 29 down, with
    // the inner ring at 68, 28.
    EXPECT_EQ(pixel(10, 10), sys(gdi::COLOR_3DLIGHT));
    EXPECT_EQ(pixel(11, 11), sys(gdi::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(pixel(69, 29), sys(gdi::COLOR_3DDKSHADOW));
    EXPECT_EQ(pixel(68, 28), sys(gdi::COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(40, 20), sys(gdi::COLOR_BTNFACE));
    EXPECT_EQ(pixel(100, 10), sys(gdi::COLOR_WINDOWFRAME)) << "the default's frame";
    // The default button's frame takes the outermost pixel, so the raised edge starts one pixel
    // further in than on the plain button.
    EXPECT_EQ(pixel(101, 11), sys(gdi::COLOR_3DLIGHT));
    // The mouse button stays down while the pixels are read, since the pushed look lasts only
    // until the release. Releasing inside the button then completes the click.
    inputmousedown(VK_LBUTTON, 40, 20);
    vektest::pump();
    EXPECT_EQ(pixel(10, 10), sys(gdi::COLOR_WINDOWFRAME)) << "pushed";
    EXPECT_EQ(pixel(11, 11), sys(gdi::COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(12, 12), sys(gdi::COLOR_BTNFACE));
    inputmouseup(VK_LBUTTON, 40, 20);
    vektest::pump();
    EXPECT_EQ(vektest::notifications(), (std::vector<notification>{command(31, BN_CLICKED)}));
    dumponfailure();
}

// Static text is lettered in the controls' font: its ink is as wide as that font measures the
// text (the window system's default font is far wider).
TEST_F(controls, StaticTextIsDrawnInTheControlsFont) {
    char const text[] = "Mmmmmmmm Quality";
    control("STATIC", SS_LEFT, 10, 10, 300, 40, 41, text);
    vektest::pump();
    // Both start outside the scanned columns 10 to 309, on the wrong sides of each other. If no
    // ink is found, right stays below left and the assertion stops the test before a meaningless
    // width is compared.
    long left = 1000;
    long right = -1;
    for (long y = 10; y < 50; ++y) {
        for (long x = 10; x < 310; ++x) {
            if (pixel(x, y) != sys(gdi::COLOR_BTNFACE)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, left) << "no text";
    // Subtracting 1 from the array size leaves out the closing zero. The tolerance of 2 pixels
    // allows for blank space at the sides of the outer letters, which the measured width includes
    // and the ink does not.
    EXPECT_NEAR(double(right - left + 1), double(textwidth(text, long(sizeof text - 1))), 2.0);
    dumponfailure();
}

TEST_F(controls, BitmapButtonsShowTheirImage) {
    unsigned long button = control("BUTTON", BS_PUSHBUTTON | BS_BITMAP, 10, 10, 40, 30, 41);
    gdi::handle dc = gdi::createcompatibledc(0);
    gdi::handle bitmap = gdi::createcompatiblebitmap(dc, 4, 2);
    gdi::handle old = gdi::selectobject(dc, bitmap);
    gdi::rect all{0, 0, 4, 2};
    gdi::handle red = gdi::createsolidbrush(gdi::rgb(255, 0, 0));
    gdi::fillrect(dc, all, red);
    // The bitmap is taken out of the device context before that is deleted and before the button
    // gets it, as a bitmap can be selected into only one context at a time.
    gdi::selectobject(dc, old);
    gdi::deletedc(dc);
    // The answer is the image held before, 0 for none.
    EXPECT_EQ(sendmessage(button, BM_SETIMAGE, IMAGE_BITMAP, static_cast<longptr>(bitmap)), 0);
    EXPECT_EQ(sendmessage(button, BM_GETIMAGE, IMAGE_BITMAP, 0), static_cast<longptr>(bitmap));
    vektest::pump();
    // Centred: (40 - 4) / 2 = 18 and (30 - 2) / 2 = 14 in the button.
    EXPECT_EQ(pixel(28, 24), gdi::rgb(255, 0, 0));
    // The last red pixel: 28 + 4 - 1 = 31 and 24 + 2 - 1 = 25. Columns 27 and 32, just outside,
    // must show the button's face, which rules out a stretched or shifted image.
    EXPECT_EQ(pixel(31, 25), gdi::rgb(255, 0, 0));
    EXPECT_EQ(pixel(27, 24), sys(gdi::COLOR_BTNFACE));
    EXPECT_EQ(pixel(32, 24), sys(gdi::COLOR_BTNFACE));
    // The button goes first so that it never holds a deleted bitmap. The bitmap remains the test's
    // to delete.
    destroywindow(button);
    gdi::deleteobject(bitmap);
    gdi::deleteobject(red);
    dumponfailure();
}

TEST_F(controls, EditFieldsTakeTypingAndReportFocusAndChanges) {
    unsigned long field = control("EDIT", ES_AUTOHSCROLL | WS_TABSTOP, 10, 10, 100, 20, 51);
    unsigned long number = control("EDIT", ES_NUMBER | WS_TABSTOP, 10, 40, 100, 20, 52);
    sendmessage(field, EM_LIMITTEXT, 4, 0);
    click(20, 20);
    for (char c : std::string("abcde")) {
        inputchar(static_cast<unsigned char>(c));
    }
    vektest::pump();
    EXPECT_EQ(textof(field), "abcd");
    // With Shift held, two steps left from the end select "cd". X replaces them, and since the
    // selection makes room, the limit of 4 does not refuse it.
    inputkeydown(VK_SHIFT);
    key(VK_LEFT);
    key(VK_LEFT);
    inputkeyup(VK_SHIFT);
    inputchar('X');
    vektest::pump();
    EXPECT_EQ(textof(field), "abX");
    click(20, 50);
    // Taken after the first field's typing, so that just the beeps caused by "1a2" count.
    unsigned long beeps = beepcount();
    for (char c : std::string("1a2")) {
        inputchar(static_cast<unsigned char>(c));
    }
    vektest::pump();
    EXPECT_EQ(textof(number), "12");
    EXPECT_EQ(beepcount(), beeps + 1) << "the letter is refused with a beep";
    // In order: focus, a pair of update and change for each of a to d, the refusal of e, one pair
    // for X replacing two letters, the focus moving over, then pairs for 1 and 2. Selecting with
    // Shift notifies nothing, nor does the refused letter in the number field.
    std::vector<notification> const expected = {
        command(51, EN_SETFOCUS),  command(51, EN_UPDATE),   command(51, EN_CHANGE),
        command(51, EN_UPDATE),    command(51, EN_CHANGE),   command(51, EN_UPDATE),
        command(51, EN_CHANGE),    command(51, EN_UPDATE),   command(51, EN_CHANGE),
        command(51, EN_MAXTEXT),   command(51, EN_UPDATE),   command(51, EN_CHANGE),
        command(51, EN_KILLFOCUS), command(52, EN_SETFOCUS), command(52, EN_UPDATE),
        command(52, EN_CHANGE),    command(52, EN_UPDATE),   command(52, EN_CHANGE),
    };
    EXPECT_EQ(vektest::notifications(), expected);
}

TEST_F(controls, TheFocusedFieldShowsItsSelectionAndCaret) {
    unsigned long field = control("EDIT", 0, 10, 10, 100, 20, 51, "Hello");
    vektest::pump();
    // Counts the pixels of exactly this colour within the field's 100 by 20 rectangle.
    auto count = [this](gdi::colorref wanted) {
        long n = 0;
        for (long y = 10; y < 30; ++y) {
            for (long x = 10; x < 110; ++x) {
                n += pixel(x, y) == wanted ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_EQ(count(sys(gdi::COLOR_HIGHLIGHT)), 0);
    EXPECT_GT(count(sys(gdi::COLOR_WINDOWTEXT)), 10) << "the text";
    setfocus(field);
    // Selects from boundary 1 to boundary 3, the letters "el".
    sendmessage(field, EM_SETSEL, 1, 3);
    vektest::pump();
    EXPECT_GT(count(sys(gdi::COLOR_HIGHLIGHT)), 40) << "the selection";
    EXPECT_GT(count(sys(gdi::COLOR_HIGHLIGHTTEXT)), 5);
    unsigned long end = 0;
    // The end is written through the pointer in the last argument; the 0 before it means that the
    // start is not wanted.
    sendmessage(field, EM_GETSEL, 0, reinterpret_cast<longptr>(&end));
    EXPECT_EQ(end, 3u);
    // A click puts the caret at the nearest boundary: the field's start.
    click(11, 15);
    // Without pointers the answer packs the start in the low half and the end in the high half.
    // Both being 0 also shows that the click dropped the earlier selection.
    EXPECT_EQ(sendmessage(field, EM_GETSEL, 0, 0), static_cast<long>(makelong(0, 0)));
    EXPECT_EQ(pixel(11, 12), sys(gdi::COLOR_WINDOWTEXT)) << "the caret";
    dumponfailure();
}

TEST_F(controls, TabsChangeByMouseAndKeysUnlessTheParentRefuses) {
    unsigned long tabs = control("SysTabControl32", WS_TABSTOP, 10, 10, 200, 100, 61);
    for (char const* title : {"One", "Two", "Three"}) {
        tabitem item;
        item.mask = TCIF_TEXT;
        item.text = const_cast<char*>(title);
        // Index 9 lies past the end at each insertion, and the tab is still accepted.
        EXPECT_GE(sendmessage(tabs, TCM_INSERTITEM, 9, reinterpret_cast<longptr>(&item)), 0);
    }
    EXPECT_EQ(sendmessage(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(sendmessage(tabs, TCM_GETCURSEL, 0, 0), 0) << "the first tab is selected";
    windowrect second;
    ASSERT_EQ(sendmessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<longptr>(&second)), 1);
    // The tab's rectangle is relative to the control, so the control's own origin of 10 is added
    // to reach the middle of the second tab.
    click(10 + (second.left + second.right) / 2, 10 + 10);
    EXPECT_EQ(sendmessage(tabs, TCM_GETCURSEL, 0, 0), 1);
    key(VK_RIGHT);
    EXPECT_EQ(sendmessage(tabs, TCM_GETCURSEL, 0, 0), 2);
    // Sets what the parent answers to WM_NOTIFY from here on. A nonzero answer to TCN_SELCHANGING
    // refuses the change, so the third attempt in the list below has no TCN_SELCHANGE after it.
    vektest::notifyanswer() = 1;
    key(VK_LEFT);
    EXPECT_EQ(sendmessage(tabs, TCM_GETCURSEL, 0, 0), 2) << "refused";
    std::vector<notification> const expected = {
        {WM_NOTIFY, 61, TCN_SELCHANGING}, {WM_NOTIFY, 61, TCN_SELCHANGE},
        {WM_NOTIFY, 61, TCN_SELCHANGING}, {WM_NOTIFY, 61, TCN_SELCHANGE},
        {WM_NOTIFY, 61, TCN_SELCHANGING},
    };
    EXPECT_EQ(vektest::notifications(), expected);
    // The refusal is still in force, yet this succeeds because the message does not ask the
    // parent. It answers with the previous selection, 2; index 7 of three tabs gives -1 and leaves
    // tab 0 selected, which the deletion below relies on.
    EXPECT_EQ(sendmessage(tabs, TCM_SETCURSEL, 0, 0), 2);
    EXPECT_EQ(sendmessage(tabs, TCM_SETCURSEL, 7, 0), -1);
    EXPECT_EQ(sendmessage(tabs, TCM_DELETEITEM, 0, 0), 1);
    EXPECT_EQ(sendmessage(tabs, TCM_GETCURSEL, 0, 0), -1) << "the selected tab went";
    EXPECT_EQ(sendmessage(tabs, TCM_DELETEALLITEMS, 0, 0), 1);
    EXPECT_EQ(sendmessage(tabs, TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(vektest::notifications().size(), 5u) << "requests notify nothing";
}

TEST_F(controls, ProgressBarsFillTheirShareOfTheWell) {
    unsigned long bar = control("msctls_progress32", PBS_SMOOTH, 10, 10, 102, 12, 71);
    // Answers with the range it replaces, packed as low and high: 0 to 100 is the initial one.
    EXPECT_EQ(sendmessage(bar, PBM_SETRANGE, 0, static_cast<long>(makelong(0, 200))),
              static_cast<long>(makelong(0, 100)));
    // Position messages answer with the position before the change: 0 to 50, plus 30 makes 80, and
    // a step of 20 makes 100. PBM_SETSTEP likewise returns the old step, 10.
    EXPECT_EQ(sendmessage(bar, PBM_SETPOS, 50, 0), 0);
    EXPECT_EQ(sendmessage(bar, PBM_DELTAPOS, 30, 0), 50);
    EXPECT_EQ(sendmessage(bar, PBM_SETSTEP, 20, 0), 10);
    EXPECT_EQ(sendmessage(bar, PBM_STEPIT, 0, 0), 80);
    EXPECT_EQ(sendmessage(bar, PBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(sendmessage(bar, PBM_SETPOS, 900, 0), 100);
    EXPECT_EQ(sendmessage(bar, PBM_GETPOS, 0, 0), 200) << "kept within the range";
    sendmessage(bar, PBM_SETPOS, 100, 0);
    vektest::pump();
    // The well inside a 1-pixel sunken edge is 100 wide: half of it filled.
    EXPECT_EQ(pixel(10, 10), sys(gdi::COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(111, 21), sys(gdi::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(pixel(11, 15), sys(gdi::COLOR_HIGHLIGHT));
    // Position 100 of 200 fills 50 of the 100 columns, 11 to 60, so column 61 is the first empty
    // one. PBS_SMOOTH makes the fill one unbroken bar, so its end can be checked to the pixel.
    EXPECT_EQ(pixel(60, 15), sys(gdi::COLOR_HIGHLIGHT));
    EXPECT_EQ(pixel(61, 15), sys(gdi::COLOR_BTNFACE));
    dumponfailure();
}

} // namespace
