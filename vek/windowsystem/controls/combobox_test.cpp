// Tests of the combo box: items and searches, the dropped list by mouse and keys with its
// notifications in order, selection by keys and characters while closed, and its picture.
#include "vek/testsupport/controltest.h"

#include <string>
#include <vector>

namespace {

using namespace vek::platform;
using vektest::notification;

// Drives a combo box of four items through real input and through messages, and checks its state,
// its picture and the notifications its parent receives. SetUp creates it at (10, 10) with
// identifier 8 and a height of 100, fills it, and clears the log so that each test sees just what
// it caused. The expected coordinates follow from a 21-pixel field: the list starts at y 31 and
// its lines are 13 high. Input sent without the fixture's helpers needs a pump before its effect
// can be checked.
class combobox : public vektest::controltest {
  protected:
    unsigned long combo = 0;

    void SetUp() override {
        vektest::controltest::SetUp();
        combo = control("COMBOBOX", CBS_DROPDOWNLIST | WS_TABSTOP, 10, 10, 100, 100, 8);
        ASSERT_NE(combo, 0u);
        for (char const* item : {"circle", "square", "star", "Stripe"}) {
            sendmessage(combo, CB_ADDSTRING, 0, reinterpret_cast<longptr>(item));
        }
        vektest::pump();
        vektest::notifications().clear();
    }
    // The 8 is the identifier given to the control in SetUp; notifications compare equal only with
    // the same identifier and code.
    static notification command(unsigned long code) {
        return {WM_COMMAND, 8, static_cast<long>(code)};
    }
    // Looks for the list on the screen instead of asking the combo box: the window 5 pixels below
    // the field is the popup unless it is the parent or the combo box itself, which give 0.
    unsigned long popup() const {
        windowrect box;
        getwindowrect(combo, &box);
        unsigned long at = windowfrompoint({box.left + 5, box.bottom + 5});
        return at != combo && at != parent ? at : 0;
    }
    std::string text() const {
        char buffer[32] = {};
        getwindowtext(combo, buffer, sizeof buffer);
        return buffer;
    }
};

TEST_F(combobox, TheFieldKeepsItsHeightAndTheRestIsTheList) {
    windowrect box;
    getwindowrect(combo, &box);
    // A 13-pixel line plus 8; the other 79 of the 100 pixels became the list's room.
    EXPECT_EQ(box.bottom - box.top, 21);
    EXPECT_EQ(sendmessage(combo, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(sendmessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(text(), "");
    // The search begins after the index given, so from item 1 it finds "star" at 2 and not
    // "square" at 1; the next one starts at the last item and wraps to 0.
    EXPECT_EQ(sendmessage(combo, CB_FINDSTRING, 1, reinterpret_cast<longptr>("S")), 2);
    EXPECT_EQ(sendmessage(combo, CB_FINDSTRING, 3, reinterpret_cast<longptr>("c")), 0);
    EXPECT_EQ(sendmessage(combo, CB_FINDSTRINGEXACT, static_cast<unsigned long>(-1),
                          reinterpret_cast<longptr>("STAR")),
              2);
    EXPECT_EQ(sendmessage(combo, CB_SETITEMDATA, 3, 12), CB_OKAY);
    EXPECT_EQ(sendmessage(combo, CB_GETITEMDATA, 3, 0), 12);
    EXPECT_EQ(sendmessage(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(text(), "square") << "the window text is the selected item's";
    char item[16] = {};
    EXPECT_EQ(sendmessage(combo, CB_GETLBTEXT, 3, reinterpret_cast<longptr>(item)), 6);
    EXPECT_EQ(std::string(item), "Stripe");
    EXPECT_EQ(sendmessage(combo, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
    // An index past the end is an error and also drops the selection of item 1 made above.
    EXPECT_EQ(sendmessage(combo, CB_SETCURSEL, 9, 0), CB_ERR);
    EXPECT_EQ(sendmessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // Changes made by messages from the program notify nobody.
    EXPECT_TRUE(vektest::notifications().empty());
}

TEST_F(combobox, AClickDropsTheListAndAClickOnAnItemTakesIt) {
    click(50, 20);
    EXPECT_EQ(getfocus(), combo);
    EXPECT_EQ(sendmessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    ASSERT_NE(popup(), 0u);
    EXPECT_TRUE(iswindowvisible(popup()));
    EXPECT_EQ(getactivewindow(), parent) << "the list does not take the activation";
    // The list starts under the field: items 13 pixels high after a 1-pixel frame.
    inputmousemove(50, 31 + 1 + 13 * 2 + 6);
    vektest::pump();
    // 33 pixels into the list, less the frame, divided by 13 gives item 2.
    click(50, 31 + 1 + 13 * 2 + 6);
    EXPECT_EQ(sendmessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(sendmessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(text(), "star");
    // CBN_SETFOCUS leads because the press sets the focus before it drops the list.
    std::vector<notification> const expected = {
        command(CBN_SETFOCUS), command(CBN_DROPDOWN),  command(CBN_SELENDOK),
        command(CBN_CLOSEUP),  command(CBN_SELCHANGE),
    };
    EXPECT_EQ(vektest::notifications(), expected);
    EXPECT_EQ(getcapture(), 0u);
}

TEST_F(combobox, AClickOutsideOrEscapeCancels) {
    sendmessage(combo, CB_SETCURSEL, 0, 0);
    click(50, 20);
    inputmousemove(50, 31 + 1 + 13 * 3 + 6);
    vektest::pump();
    // Item 3 is highlighted at this point; the press outside closes the list and the release then
    // finds nothing to do.
    click(250, 200);
    EXPECT_EQ(sendmessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(sendmessage(combo, CB_GETCURSEL, 0, 0), 0);
    key(VK_F4);
    EXPECT_EQ(sendmessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    // Moves the highlight to item 1, not the selection, so Escape leaves item 0 and no
    // CBN_SELCHANGE appears below.
    key(VK_DOWN);
    key(VK_ESCAPE);
    EXPECT_EQ(sendmessage(combo, CB_GETCURSEL, 0, 0), 0);
    std::vector<notification> const expected = {
        command(CBN_SETFOCUS), command(CBN_DROPDOWN), command(CBN_SELENDCANCEL),
        command(CBN_CLOSEUP),  command(CBN_DROPDOWN), command(CBN_SELENDCANCEL),
        command(CBN_CLOSEUP),
    };
    EXPECT_EQ(vektest::notifications(), expected);
    // The highlight starts again from the selection at 0, not from where the cancelled list left
    // it; two steps down reach item 2.
    key(VK_F4);
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_EQ(sendmessage(combo, CB_GETCURSEL, 0, 0), 2) << "Enter takes the item";
}

TEST_F(combobox, KeysAndCharactersChangeTheSelectionWhileClosed) {
    setfocus(combo);
    vektest::pump();
    vektest::notifications().clear();
    // From no selection Down goes to the first item.
    key(VK_DOWN);
    EXPECT_EQ(sendmessage(combo, CB_GETCURSEL, 0, 0), 0);
    // Starting from item 0 the letter visits 1, 2 and 3 in turn, upper and lower case alike, since
    // "Stripe" matches too.
    inputchar('s');
    vektest::pump();
    EXPECT_EQ(sendmessage(combo, CB_GETCURSEL, 0, 0), 1);
    inputchar('S');
    vektest::pump();
    inputchar('s');
    vektest::pump();
    EXPECT_EQ(sendmessage(combo, CB_GETCURSEL, 0, 0), 3);
    inputchar('s');
    vektest::pump();
    EXPECT_EQ(sendmessage(combo, CB_GETCURSEL, 0, 0), 1) << "round to the first match";
    key(VK_END);
    key(VK_END);
    // The changes went to 0, 1, 2, 3, 1 and 3; the second End finds the last item selected and
    // adds none.
    EXPECT_EQ(of(WM_COMMAND).size(), 6u) << "one CBN_SELCHANGE a change";
    for (notification const& n : of(WM_COMMAND)) {
        EXPECT_EQ(n, command(CBN_SELCHANGE));
    }
}

TEST_F(combobox, TheFieldShowsItsButtonAndTheFocusedSelection) {
    sendmessage(combo, CB_SETCURSEL, 1, 0);
    vektest::pump();
    EXPECT_EQ(pixel(10, 10), sys(gdi::COLOR_BTNSHADOW)) << "the sunken edge";
    EXPECT_EQ(pixel(11, 11), sys(gdi::COLOR_3DDKSHADOW));
    EXPECT_EQ(pixel(12, 28), sys(gdi::COLOR_WINDOW));
    EXPECT_EQ(pixel(91, 13), sys(gdi::COLOR_BTNHIGHLIGHT)) << "the button's raised edge";
    setfocus(combo);
    vektest::pump();
    // This point lies in the field to the right of the text, where the highlight shows once the
    // closed combo box has the focus.
    EXPECT_EQ(pixel(80, 16), sys(gdi::COLOR_HIGHLIGHT));
    dumponfailure();
}

} // namespace
