// Tests of the list box: items in order and sorted, searches, single and multiple selection by
// mouse and keys, the notifications, and the painted selection.
#include "vek/testsupport/controltest.h"

#include <string>
#include <vector>

namespace {

using namespace vek::platform;
using vektest::notification;

// Lists are made at 10, 10, 100 pixels wide and 65 high, room for five rows of 13, with the id 5
// that the expected notifications carry.
class listbox : public vektest::controltest {
  protected:
    unsigned long make(unsigned long style, std::vector<char const*> const& items) {
        unsigned long list = control("LISTBOX", LBS_NOTIFY | style, 10, 10, 100, 65, 5);
        for (char const* item : items) {
            sendmessage(list, LB_ADDSTRING, 0, reinterpret_cast<longptr>(item));
        }
        // Messages left from creating and filling the list are handled first; if the record were
        // cleared before that, it could gain entries that the test itself did not cause.
        vektest::pump();
        vektest::notifications().clear();
        return list;
    }
    // Asks for the text and for its length and checks that the two answers agree, errors included.
    // The 64 bytes include the closing zero, so a text may have up to 63 characters.
    static std::string textat(unsigned long list, long index) {
        char buffer[64] = {};
        long n = sendmessage(list, LB_GETTEXT, static_cast<unsigned long>(index),
                             reinterpret_cast<longptr>(buffer));
        EXPECT_EQ(n, sendmessage(list, LB_GETTEXTLEN, static_cast<unsigned long>(index), 0));
        return n < 0 ? "<err>" : std::string(buffer, static_cast<std::size_t>(n));
    }
    // The middle of a row, counted from the origin that the list's 10, 10 uses: row 1 covers 23 to
    // 35, and rowy(1) is 29.
    static long rowy(long index) { return 10 + index * 13 + 6; }
};

TEST_F(listbox, ItemsKeepTheirOrderOrAreSortedWithTheirData) {
    unsigned long sorted = make(LBS_SORT, {"pear", "Apple", "fig", "apple"});
    std::vector<std::string> seen;
    for (long i = 0; i < sendmessage(sorted, LB_GETCOUNT, 0, 0); ++i) {
        seen.push_back(textat(sorted, i));
    }
    // Sorting ignores case and keeps texts equal but for it in the order they came. Wine's list
    // box puts a later one before an equal one ("apple Apple fig pear"); the Win32
    // documentation of LBS_SORT and LB_ADDSTRING fixes no order among them, so ours stays.
    EXPECT_EQ(seen, (std::vector<std::string>{"Apple", "apple", "fig", "pear"}));
    unsigned long plain = make(0, {"b", "a"});
    // From b, a the inserts make b, c, a, d: index 1 puts c before a, and -1 appends d at 3. Index
    // 9 lies past the end and is refused.
    EXPECT_EQ(sendmessage(plain, LB_INSERTSTRING, 1, reinterpret_cast<longptr>("c")), 1);
    EXPECT_EQ(sendmessage(plain, LB_INSERTSTRING, static_cast<unsigned long>(-1),
                          reinterpret_cast<longptr>("d")),
              3);
    EXPECT_EQ(sendmessage(plain, LB_INSERTSTRING, 9, reinterpret_cast<longptr>("x")), LB_ERR);
    EXPECT_EQ(textat(plain, 1), "c");
    EXPECT_EQ(sendmessage(plain, LB_SETITEMDATA, 2, 77), 0);
    EXPECT_EQ(sendmessage(plain, LB_GETITEMDATA, 2, 0), 77);
    EXPECT_EQ(sendmessage(plain, LB_GETITEMDATA, 9, 0), LB_ERR);
    EXPECT_EQ(sendmessage(plain, LB_SETCURSEL, 2, 0), 2);
    // Deleting b moves the selected a from 2 to 1; the next delete takes a itself, which leaves no
    // selection. The answers 3 and 2 are the numbers of items left.
    EXPECT_EQ(sendmessage(plain, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(sendmessage(plain, LB_GETCURSEL, 0, 0), 1) << "the selection follows its item";
    EXPECT_EQ(sendmessage(plain, LB_DELETESTRING, 1, 0), 2);
    EXPECT_EQ(sendmessage(plain, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(textat(plain, 5), "<err>");
    sendmessage(plain, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(sendmessage(plain, LB_GETCOUNT, 0, 0), 0);
    EXPECT_TRUE(vektest::notifications().empty()) << "requests notify nothing";
}

TEST_F(listbox, SearchesBeginAfterTheStartAndGoRound) {
    unsigned long list = make(0, {"Red", "green", "Rose", "blue", "ROSE"});
    struct searchcase {
        unsigned int message;
        long start;
        char const* text;
        long found;
    };
    // From start 0, "r" passes over Red at 0 itself and finds Rose at 2; from 4, the last item, it
    // comes round to Red. The exact search wants the whole text, so "ros" finds nothing, but case
    // does not count: "rose" matches Rose.
    searchcase const cases[] = {
        {LB_FINDSTRING, -1, "r", 0},
        {LB_FINDSTRING, 0, "r", 2},
        {LB_FINDSTRING, 2, "R", 4},
        {LB_FINDSTRING, 4, "r", 0},
        {LB_FINDSTRING, 0, "ro", 2},
        {LB_FINDSTRING, -1, "x", LB_ERR},
        {LB_FINDSTRINGEXACT, -1, "rose", 2},
        {LB_FINDSTRINGEXACT, 2, "rose", 4},
        {LB_FINDSTRINGEXACT, -1, "ros", LB_ERR},
    };
    for (searchcase const& k : cases) {
        EXPECT_EQ(sendmessage(list, k.message, static_cast<unsigned long>(k.start),
                              reinterpret_cast<longptr>(k.text)),
                  k.found)
            << k.text << " from " << k.start;
    }
    EXPECT_EQ(sendmessage(list, LB_SELECTSTRING, 0, reinterpret_cast<longptr>("b")), 3);
    EXPECT_EQ(sendmessage(list, LB_GETCURSEL, 0, 0), 3);
}

TEST_F(listbox, ClicksKeysAndCharactersSelectOneItem) {
    unsigned long list = make(0, {"alpha", "beta", "bravo", "gamma"});
    click(30, rowy(1));
    EXPECT_EQ(getfocus(), list);
    EXPECT_EQ(sendmessage(list, LB_GETCURSEL, 0, 0), 1);
    key(VK_DOWN);
    EXPECT_EQ(sendmessage(list, LB_GETCURSEL, 0, 0), 2);
    key(VK_DOWN);
    key(VK_DOWN); // at the end already
    EXPECT_EQ(sendmessage(list, LB_GETCURSEL, 0, 0), 3);
    // From gamma at 3 the search goes round past alpha to beta; the capital B then goes on from
    // beta to bravo, as case does not count.
    inputchar('b');
    vektest::pump();
    EXPECT_EQ(sendmessage(list, LB_GETCURSEL, 0, 0), 1) << "from the next item, round";
    inputchar('B');
    vektest::pump();
    EXPECT_EQ(sendmessage(list, LB_GETCURSEL, 0, 0), 2);
    key(VK_HOME);
    EXPECT_EQ(sendmessage(list, LB_GETCURSEL, 0, 0), 0);
    // One for the focus, then six changes: the click, two of the three Down keys, the two
    // characters and Home. The third Down stays on item 3 and sends none.
    std::vector<notification> const expected = {
        {WM_COMMAND, 5, static_cast<long>(LBN_SETFOCUS)},
        {WM_COMMAND, 5, static_cast<long>(LBN_SELCHANGE)},
        {WM_COMMAND, 5, static_cast<long>(LBN_SELCHANGE)},
        {WM_COMMAND, 5, static_cast<long>(LBN_SELCHANGE)},
        {WM_COMMAND, 5, static_cast<long>(LBN_SELCHANGE)},
        {WM_COMMAND, 5, static_cast<long>(LBN_SELCHANGE)},
        {WM_COMMAND, 5, static_cast<long>(LBN_SELCHANGE)},
    };
    EXPECT_EQ(vektest::notifications(), expected) << "no change at the end, none sent";
    EXPECT_EQ(sendmessage(list, LB_GETSELCOUNT, 0, 0), LB_ERR);
    EXPECT_EQ(sendmessage(list, LB_SETSEL, 1, 0), LB_ERR);
    // LB_ERR is the answer although -1 did clear the selection, which the next line confirms.
    EXPECT_EQ(sendmessage(list, LB_SETCURSEL, static_cast<unsigned long>(-1), 0), LB_ERR);
    EXPECT_EQ(sendmessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(listbox, MultipleSelectionTogglesAndExtendedSelectsRanges) {
    unsigned long multiple = make(LBS_MULTIPLESEL, {"a", "b", "c", "d"});
    // Item 1 is switched on and off again, which leaves 0 and 3 selected. The last click puts the
    // caret on 0, from where Down reaches 1 without touching a flag.
    click(30, rowy(1));
    click(30, rowy(3));
    click(30, rowy(1));
    click(30, rowy(0));
    int picked[4] = {};
    EXPECT_EQ(sendmessage(multiple, LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_EQ(sendmessage(multiple, LB_GETSELITEMS, 4, reinterpret_cast<longptr>(picked)), 2);
    EXPECT_EQ(picked[0], 0);
    EXPECT_EQ(picked[1], 3);
    key(VK_DOWN);
    key(VK_SPACE);
    EXPECT_GT(sendmessage(multiple, LB_GETSEL, 1, 0), 0) << "Space toggles the focused item";
    EXPECT_EQ(sendmessage(multiple, LB_SETSEL, 0, -1), 0);
    EXPECT_EQ(sendmessage(multiple, LB_GETSELCOUNT, 0, 0), 0);
    EXPECT_EQ(sendmessage(multiple, LB_SETSEL, 1, 2), 0);
    EXPECT_EQ(sendmessage(multiple, LB_GETSEL, 2, 0), 1);
    EXPECT_EQ(sendmessage(multiple, LB_GETSEL, 9, 0), LB_ERR);
    // The next list stands at the same place, so this one has to make way for its clicks.
    destroywindow(multiple);

    unsigned long extended = make(LBS_EXTENDEDSEL, {"a", "b", "c", "d", "e"});
    click(30, rowy(1));
    // The click on 1 set the anchor, so Shift with a click on 3 selects 1 to 3. Control with a
    // click on 2 then takes the middle one out and leaves 1 and 3.
    inputkeydown(VK_SHIFT);
    click(30, rowy(3));
    inputkeyup(VK_SHIFT);
    vektest::pump();
    EXPECT_EQ(sendmessage(extended, LB_GETSELCOUNT, 0, 0), 3);
    inputkeydown(VK_CONTROL);
    click(30, rowy(2));
    inputkeyup(VK_CONTROL);
    vektest::pump();
    int range[5] = {};
    EXPECT_EQ(sendmessage(extended, LB_GETSELITEMS, 5, reinterpret_cast<longptr>(range)), 2);
    EXPECT_EQ(range[0], 1);
    EXPECT_EQ(range[1], 3);
    click(30, rowy(4));
    EXPECT_EQ(sendmessage(extended, LB_GETSELCOUNT, 0, 0), 1) << "a plain click selects one";
    EXPECT_EQ(sendmessage(extended, LB_GETSELITEMS, 1, reinterpret_cast<longptr>(range)), 1);
    EXPECT_EQ(range[0], 4);
}

TEST_F(listbox, TheSelectedItemIsPaintedInTheHighlightColours) {
    unsigned long list = make(0, {"one", "two"});
    sendmessage(list, LB_SETCURSEL, 1, 0);
    vektest::pump();
    // The list ends at x 110 and its texts are short, so at 105 there are no letters and the pixel
    // shows the ground of the row.
    EXPECT_EQ(pixel(105, rowy(1)), sys(gdi::COLOR_HIGHLIGHT)) << "the selected row's end";
    EXPECT_EQ(pixel(105, rowy(0)), sys(gdi::COLOR_WINDOW));
    EXPECT_EQ(pixel(105, 70), sys(gdi::COLOR_WINDOW)) << "below the items";
    long text = 0;
    for (long x = 10; x < 60; ++x) {
        // These are the pixel rows of item 1, the selected one.
        for (long y = 23; y < 36; ++y) {
            text += pixel(x, y) == sys(gdi::COLOR_HIGHLIGHTTEXT) ? 1 : 0;
        }
    }
    EXPECT_GT(text, 5);
    dumponfailure();
}

} // namespace
