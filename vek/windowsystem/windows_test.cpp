// Tests of the window system's windows: classes, handles, creation and destruction order,
// subclassing, visibility, position, tracking limits, text and painting targets.
#include "vek/windowsystem/windows.h"

#include "vek/gdi/gdiapi.h"
#include "vek/testsupport/windowlog.h"
#include "vek/util/image.h"
#include "vek/windowsystem/input.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windowsurface.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace vek::platform;
using vektest::logged;
using vektest::loggedmessage;
using vektest::messagelog;

// Checks window behaviour from the outside: a test makes windows, calls one operation and compares
// return values, geometry, pixels or the recorded messages with fixed expectations. Window
// procedures push what they receive onto one shared message log, which tests read whole or
// filtered by message. Because creation and focus changes log messages too, several tests clear
// the log after their set-up and before the call they measure. The procedures defined here also
// share namespace-level variables with their tests, which set them before use.
class windows : public vektest::windowtest {};

// Of the 50 windows, those with i divisible by 3 are destroyed at once, 17 in all, so 33 stay
// alive and are checked again at the end.
TEST_F(windows, handlesareneverzeroandnotreusedwhilealive) {
    std::set<unsigned long> alive;
    for (int i = 0; i < 50; ++i) {
        unsigned long w = makewindow(0, 0, 10, 10);
        ASSERT_NE(w, 0u);
        // The insertion fails if the handle equals one still in the set, which is how a duplicate
        // among living windows shows.
        EXPECT_TRUE(alive.insert(w).second);
        if (i % 3 == 0) {
            ASSERT_TRUE(destroywindow(w));
            EXPECT_FALSE(iswindow(w));
            // Dropping the dead handle limits the test to living windows: a later window may get
            // the same number again without failing it.
            alive.erase(w);
        }
    }
    for (unsigned long w : alive) {
        EXPECT_TRUE(iswindow(w));
    }
    EXPECT_FALSE(iswindow(0));
}

// A class is found by its name, ignoring case, together with its module. Classes of module 0 are
// the exception: the last call finds "button" from module 1234, which registered nothing.
TEST_F(windows, classesbelongtotheirmodule) {
    windowclass wc;
    wc.classname = "Mine";
    wc.procedure = defwindowproc;
    wc.module = 7;
    EXPECT_NE(registerclass(wc), 0);
    EXPECT_EQ(registerclass(wc), 0) << "the module has it already";
    wc.module = 8;
    EXPECT_NE(registerclass(wc), 0) << "another module may have a class of the same name";
    wc.classname = nullptr;
    EXPECT_EQ(registerclass(wc), 0);

    EXPECT_EQ(createwindow(0, "MINE", "", WS_POPUP, 0, 0, 5, 5, 0, 0, 9, 0), 0u)
        << "module 9 sees neither class";
    unsigned long w = createwindow(0, "mine", "", WS_POPUP, 0, 0, 5, 5, 0, 0, 7, 0);
    ASSERT_NE(w, 0u);
    char name[16];
    // The result is the length without the terminator, and the name comes back as registered,
    // "Mine", not as spelled in the creation call.
    EXPECT_EQ(getclassname(w, name, sizeof name), 4);
    EXPECT_STREQ(name, "Mine");
    EXPECT_FALSE(unregisterclass("Mine", 7)) << "a window of the class exists";
    // The window has to go first, since a class with existing windows refuses to be unregistered.
    // The next call then succeeds once, and its repetition finds nothing to remove.
    destroywindow(w);
    EXPECT_TRUE(unregisterclass("MINE", 7));
    EXPECT_FALSE(unregisterclass("Mine", 7));
    EXPECT_FALSE(unregisterclass("BUTTON", 0)) << "system classes stay";
    EXPECT_NE(createwindow(0, "button", "", WS_POPUP, 0, 0, 5, 5, 0, 0, 1234, 0), 0u);
}

TEST_F(windows, creationsendsitsmessagesinorder) {
    unsigned long w =
        createwindow(0, "logger", "title", WS_POPUP | WS_VISIBLE, 10, 20, 30, 40, 0, 0, 0, 99);
    ASSERT_NE(w, 0u);
    std::vector<unsigned int> order;
    for (loggedmessage const& m : messagelog()) {
        order.push_back(m.message);
    }
    std::vector<unsigned int> const expected = {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE,
                                                WM_SHOWWINDOW};
    // Creation may log more than these five messages, so only the start is compared. The size
    // check must stop the test first, or begin() + 5 could run past the end.
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<unsigned int>(order.begin(), order.begin() + 5), expected);
    // The size has the width in the low word and the height in the high word: 40 * 65536 + 30. A
    // popup without a frame has a client area as large as the window, so the numbers are those
    // passed in.
    EXPECT_EQ(messagelog()[2].lparam, static_cast<long>(makelong(30, 40)));
    EXPECT_EQ(messagelog()[3].lparam, static_cast<long>(makelong(10, 20)));
    EXPECT_TRUE(iswindowvisible(w));
    EXPECT_EQ(getactivewindow(), w);
    char text[16];
    EXPECT_EQ(getwindowtext(w, text, sizeof text), 5);
    EXPECT_STREQ(text, "title");
}

// Refuses creation on request: the last argument of createwindow arrives as param in the creation
// structure, and 1 makes WM_CREATE answer -1. With another value creation goes on, so one class
// serves both outcomes.
longptr refusingproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    messagelog().push_back({window, message, wparam, lparam});
    if (message == WM_CREATE) {
        auto const* cs = reinterpret_cast<createstruct const*>(lparam);
        return cs->param == 1 ? -1 : 0;
    }
    return defwindowproc(window, message, wparam, lparam);
}

TEST_F(windows, createreturningminusonefails) {
    windowclass wc;
    wc.classname = "refusing";
    wc.procedure = refusingproc;
    ASSERT_NE(registerclass(wc), 0);
    unsigned long parent = makewindow(0, 0, 100, 100);
    EXPECT_EQ(createwindow(0, "refusing", "", WS_CHILD, 0, 0, 5, 5, parent, 3, 0, 1), 0u);
    // The refused window must not stay linked under its parent, where later walks over the
    // children would meet a dead handle.
    EXPECT_EQ(getwindow(parent, GW_CHILD), 0u);
    // A window refused at WM_CREATE is still torn down with a WM_DESTROY, so a procedure can
    // release what it had set up by then.
    EXPECT_EQ(logged({WM_DESTROY}).size(), 1u);
    EXPECT_NE(createwindow(0, "refusing", "", WS_CHILD, 0, 0, 5, 5, parent, 3, 0, 0), 0u);
    EXPECT_EQ(createwindow(0, "logger", "", WS_CHILD, 0, 0, 5, 5, 0xDEAD, 3, 0, 0), 0u)
        << "a child needs a parent that exists";
}

// Records, for WM_DESTROY of the window named first, whether its children still exist.
std::vector<bool> childrenaliveatdestroy;

// The walk runs before the default procedure, while the message is being handled, so it sees the
// tree as a real handler would. Windows without children add nothing; in the tree of the next test
// only top and a have any.
longptr treeproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    messagelog().push_back({window, message, wparam, lparam});
    if (message == WM_DESTROY) {
        for (unsigned long c = getwindow(window, GW_CHILD); c != 0; c = getwindow(c, GW_HWNDNEXT)) {
            childrenaliveatdestroy.push_back(iswindow(c));
        }
    }
    return defwindowproc(window, message, wparam, lparam);
}

// WM_DESTROY travels down the tree and WM_NCDESTROY travels up it. A parent can therefore still
// reach its children in the first message, and has none left by the second.
TEST_F(windows, destructiongoesparentsfirstandfreeschildrenfirst) {
    windowclass wc;
    wc.classname = "tree";
    wc.procedure = treeproc;
    ASSERT_NE(registerclass(wc), 0);
    auto make = [](unsigned long parent, unsigned long style) {
        return createwindow(0, "tree", "", style | WS_VISIBLE, 0, 0, 50, 50, parent, 1, 0, 0);
    };
    unsigned long top = make(0, WS_POPUP);
    unsigned long a = make(top, WS_CHILD);
    unsigned long a1 = make(a, WS_CHILD);
    unsigned long b = make(top, WS_CHILD);
    // With WS_POPUP the parent argument makes top the owner, not the parent, so this window is
    // outside the child tree but still dies with top.
    unsigned long owned = make(top, WS_POPUP);
    ASSERT_EQ(getwindow(owned, GW_OWNER), top);
    childrenaliveatdestroy.clear();
    messagelog().clear();

    ASSERT_TRUE(destroywindow(top));
    std::vector<loggedmessage> destroys = logged({WM_DESTROY});
    std::vector<loggedmessage> finals = logged({WM_NCDESTROY});
    ASSERT_EQ(destroys.size(), 5u);
    ASSERT_EQ(finals.size(), 5u);
    std::vector<unsigned long> destroyorder;
    std::vector<unsigned long> freeorder;
    for (std::size_t i = 0; i < 5; ++i) {
        destroyorder.push_back(destroys[i].window);
        freeorder.push_back(finals[i].window);
    }
    // The owned window goes before its owner hears anything; then each parent precedes its
    // children, with a1 visited before a's sibling b.
    EXPECT_EQ(destroyorder, (std::vector<unsigned long>{owned, top, a, a1, b}));
    // Here a1 ends before a, and both a and b before top. The owned window is first again because
    // its whole destruction is over before top's begins.
    EXPECT_EQ(freeorder, (std::vector<unsigned long>{owned, a1, a, b, top}));
    for (bool alive : childrenaliveatdestroy) {
        EXPECT_TRUE(alive);
    }
    for (unsigned long w : {top, a, a1, b, owned}) {
        EXPECT_FALSE(iswindow(w));
    }
    EXPECT_FALSE(destroywindow(top));
}

// The procedure that subclassproc passes messages on to. It must be set before the subclassed
// window gets a message that is chained.
windowproc previousproc = nullptr;
int subclasscalls = 0;

// Answers WM_USER itself and hands the rest to the earlier procedure. The call counter rises in
// both cases, so it tells swallowed messages from those that never arrived.
longptr subclassproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    ++subclasscalls;
    if (message == WM_USER) {
        return 77;
    }
    return callwindowproc(previousproc, window, message, wparam, lparam);
}

TEST_F(windows, subclassingreplacesandchainstheprocedure) {
    unsigned long w = makewindow(0, 0, 10, 10);
    // setwindowlong returns the value it replaces, which is the one chance here to learn the old
    // procedure for chaining.
    previousproc = reinterpret_cast<windowproc>(
        setwindowlong(w, GWLP_WNDPROC, reinterpret_cast<longptr>(subclassproc)));
    EXPECT_EQ(previousproc, vektest::loggingproc);
    EXPECT_EQ(getwindowlong(w, GWLP_WNDPROC), reinterpret_cast<longptr>(subclassproc));
    messagelog().clear();
    subclasscalls = 0;
    EXPECT_EQ(sendmessage(w, WM_USER, 0, 0), 77);
    EXPECT_TRUE(messagelog().empty());
    sendmessage(w, WM_USER + 1, 5, 6);
    // Both messages reached the subclass, but the log holds one entry, since WM_USER stopped
    // there.
    EXPECT_EQ(subclasscalls, 2);
    ASSERT_EQ(messagelog().size(), 1u);
    EXPECT_EQ(messagelog()[0], (loggedmessage{w, WM_USER + 1, 5, 6}));

    // Each store returns the value before it: 0 at first, then 0x1234 when -5 replaces it.
    EXPECT_EQ(setwindowlong(w, GWLP_USERDATA, 0x1234), 0);
    EXPECT_EQ(getwindowlong(w, GWLP_USERDATA), 0x1234);
    EXPECT_EQ(setwindowlong(w, GWLP_USERDATA, -5), 0x1234);
    EXPECT_EQ(getwindowlong(w, 0), 0) << "the class has no extra bytes";
    EXPECT_EQ(getwindowlong(0xBAD, GWLP_USERDATA), 0);
}

TEST_F(windows, showandenablesendtheirmessages) {
    unsigned long top = makewindow(0, 0, 100, 100);
    unsigned long child = makewindow(10, 10, 20, 20, top, 5);
    setfocus(child);
    ASSERT_EQ(getfocus(), child);
    messagelog().clear();

    // showwindow reports whether the window was visible before the call, not whether it succeeded:
    // true for the first hide and false for the repeated one.
    EXPECT_TRUE(showwindow(child, SW_HIDE));
    EXPECT_FALSE(iswindowvisible(child));
    EXPECT_EQ(getfocus(), top) << "hiding the focus moves it to the parent";
    std::vector<loggedmessage> shows = logged({WM_SHOWWINDOW});
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].wparam, 0u);
    EXPECT_EQ(logged({WM_WINDOWPOSCHANGED}).size(), 1u);
    EXPECT_FALSE(showwindow(child, SW_HIDE));
    EXPECT_EQ(logged({WM_SHOWWINDOW}).size(), 1u) << "no message without a change";

    // Hiding moved the focus to top, so the child takes it again; otherwise disabling it would
    // have no focus to drop.
    setfocus(child);
    messagelog().clear();
    // The result tells whether the window was disabled before: false now, true when it is enabled
    // again below.
    EXPECT_FALSE(enablewindow(child, false));
    EXPECT_FALSE(iswindowenabled(child));
    // Unlike hiding, disabling leaves no window with the focus instead of passing it to the
    // parent.
    EXPECT_EQ(getfocus(), 0u);
    std::vector<loggedmessage> order = logged({WM_CANCELMODE, WM_ENABLE});
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].message, WM_CANCELMODE);
    EXPECT_EQ(order[1], (loggedmessage{child, WM_ENABLE, 0, 0}));
    EXPECT_TRUE(enablewindow(child, true));
    EXPECT_EQ(logged({WM_ENABLE}).back().wparam, 1u);
}

TEST_F(windows, movingsendspositionmessages) {
    unsigned long top = makewindow(100, 50, 200, 100);
    unsigned long child = makewindow(10, 10, 20, 20, top, 5);
    messagelog().clear();
    ASSERT_TRUE(movewindow(child, 30, 40, 50, 60, true));
    std::vector<unsigned int> order;
    for (loggedmessage const& m : messagelog()) {
        // The log is shared by all windows, so messages to the parent are left out of the order
        // being compared.
        if (m.window == child) {
            order.push_back(m.message);
        }
    }
    EXPECT_EQ(order, (std::vector<unsigned int>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE,
                                                WM_MOVE}));
    windowrect rect;
    ASSERT_TRUE(getwindowrect(child, &rect));
    // The window rectangle is in screen coordinates while movewindow takes the parent's: 100 + 30
    // = 130 and 50 + 40 = 90, then 130 + 50 = 180 and 90 + 60 = 150.
    EXPECT_EQ(rect.left, 130);
    EXPECT_EQ(rect.top, 90);
    EXPECT_EQ(rect.right, 180);
    EXPECT_EQ(rect.bottom, 150);
    windowpoint p{0, 0};
    ASSERT_TRUE(mapwindowpoints(child, top, &p, 1));
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
    messagelog().clear();
    ASSERT_TRUE(movewindow(child, 30, 40, 50, 60, true));
    EXPECT_TRUE(messagelog().empty()) << "nothing changed";
}

TEST_F(windows, framestylesshrinktheclientarea) {
    struct framecase {
        unsigned long style;
        unsigned long exstyle;
        long left, top, width, height;
    };
    // The frame is taken from both sides. A plain border is 1 thick, so 100 - 2 = 98; the caption
    // case has 3 all round and 18 more on top, so the height is 80 - 21 - 3 = 56. Extended edges
    // add up: border 1 and client edge 2 make 3.
    framecase const cases[] = {
        {WS_POPUP, 0, 0, 0, 100, 80},
        {WS_POPUP | WS_BORDER, 0, 1, 1, 98, 78},
        {WS_POPUP | WS_DLGFRAME, 0, 3, 3, 94, 74},
        // Resizable: the width grows to the smallest tracking width, 136.
        {WS_POPUP | WS_THICKFRAME, 0, 4, 4, 128, 72},
        {WS_POPUP | WS_CAPTION, 0, 3, 21, 94, 56},
        {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, 3, 3, 94, 74},
        {WS_POPUP, WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE, 4, 4, 92, 72},
    };
    for (framecase const& c : cases) {
        unsigned long w = createwindow(c.exstyle, "logger", "", c.style, 0, 0, 100, 80, 0, 0, 0, 0);
        windowrect client;
        ASSERT_TRUE(getclientrect(w, &client));
        EXPECT_EQ(client.right, c.width) << c.style;
        EXPECT_EQ(client.bottom, c.height) << c.style;
        windowpoint origin{0, 0};
        // The window stands at (0, 0) of the screen, so the position of its client origin equals
        // the left and top frame thickness.
        clienttoscreen(w, &origin);
        EXPECT_EQ(origin.x, c.left) << c.style;
        EXPECT_EQ(origin.y, c.top) << c.style;
        destroywindow(w);
    }
}

// Bits in the window's user data choose the limits: 1 sets the smallest size, 2 the largest, 3
// both. A limit whose bit is clear keeps the value the sender filled in.
longptr limitedproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    if (message == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<minmaxinfo*>(lparam);
        longptr limits = getwindowlong(window, GWLP_USERDATA);
        if ((limits & 1) != 0) {
            info->mintracksize = {200, 150};
        }
        if ((limits & 2) != 0) {
            info->maxtracksize = {400, 300};
        }
        return 0;
    }
    return defwindowproc(window, message, wparam, lparam);
}

TEST_F(windows, trackingstopsatthelimits) {
    windowclass wc;
    wc.classname = "limited";
    wc.procedure = limitedproc;
    ASSERT_NE(registerclass(wc), 0);
    struct trackcase {
        long limits;
        long width, height;
        long expectwidth, expectheight;
    };
    // Width and height are limited separately: with both limits, 1000 by 10 becomes 400 by 150,
    // one cut down and the other raised.
    trackcase const cases[] = {
        {1, 100, 100, 200, 150}, {1, 900, 700, 900, 700}, {1, 300, 200, 300, 200},
        {2, 500, 500, 400, 300}, {2, 150, 100, 150, 100}, {3, 1000, 10, 400, 150},
    };
    for (trackcase const& c : cases) {
        unsigned long w = createwindow(0, "limited", "", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 0,
                                       0, 250, 250, 0, 0, 0, 0);
        // The limits are set after creation, so the window starts at 250 by 250 with neither in
        // force.
        setwindowlong(w, GWLP_USERDATA, c.limits);
        inputtracksize(w, c.width, c.height);
        windowrect rect;
        getwindowrect(w, &rect);
        EXPECT_EQ(rect.right - rect.left, c.expectwidth) << c.limits << " " << c.width;
        EXPECT_EQ(rect.bottom - rect.top, c.expectheight) << c.limits << " " << c.height;
        destroywindow(w);
    }
}

TEST_F(windows, textiscopiedwithinitsroom) {
    unsigned long w = makewindow(0, 0, 10, 10);
    ASSERT_TRUE(setwindowtext(w, "abcdef"));
    EXPECT_EQ(getwindowtextlength(w), 6);
    // Filled with a visible character, so that a missing terminator would show. The room of 4
    // includes the terminator, which leaves 3 characters of "abcdef".
    char text[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(getwindowtext(w, text, sizeof text), 3);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(getwindowtext(w, text, 0), 0);
    // An unknown window also empties the buffer: the "abc" from before is gone, so a caller that
    // ignores the result does not read stale text.
    EXPECT_EQ(getwindowtext(0xBAD, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(windows, pointsfindthedeepestwindowthattakesthem) {
    unsigned long top = makewindow(100, 100, 200, 200);
    unsigned long child = makewindow(10, 10, 100, 100, top, 1);
    unsigned long grandchild = makewindow(5, 5, 20, 20, child, 2);
    unsigned long disabled = makewindow(150, 150, 30, 30, top, 3, WS_DISABLED);
    unsigned long group = createwindow(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 150,
                                       10, 40, 40, top, 4, 0, 0);
    struct pointcase {
        long x, y;
        unsigned long expected;
    };
    // In screen coordinates the grandchild starts at 100 + 10 + 5 = 115, so 111 still hits the
    // child. The points (255, 255) and (260, 120) lie in the disabled window and the group box,
    // which both let them through to top. Right and bottom edges are outside: 299 hits, 300 does
    // not.
    pointcase const cases[] = {
        {50, 50, 0},     {100, 100, top}, {115, 115, grandchild}, {111, 111, child},
        {255, 255, top}, {260, 120, top}, {299, 299, top},        {300, 300, 0},
    };
    ASSERT_NE(group, 0u);
    ASSERT_NE(disabled, 0u);
    for (pointcase const& c : cases) {
        EXPECT_EQ(windowfrompoint({c.x, c.y}), c.expected) << c.x << "," << c.y;
    }
    showwindow(child, SW_HIDE);
    // The grandchild was not hidden itself, but a hidden parent takes its whole subtree out of the
    // search.
    EXPECT_EQ(windowfrompoint({115, 115}), top);
}

TEST_F(windows, paintinggoestothetoplevelpicture) {
    unsigned long top = createwindow(0, "logger", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 100,
                                     60, 40, 0, 0, 0, 0);
    unsigned long child = makewindow(10, 5, 20, 10, top, 1);
    vekutil::image const* picture = getpicture(child);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture, getpicture(top));
    // The picture covers the whole window with its frame, 60 by 40, not the client area of 58 by
    // 38.
    EXPECT_EQ(picture->width, 60u);
    EXPECT_EQ(picture->height, 40u);
    EXPECT_EQ(picture->type, 18);

    vektest::pump();
    std::vector<loggedmessage> paints = logged({WM_PAINT});
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0].window, top) << "parents paint before their children";
    EXPECT_EQ(paints[1].window, child);
    unsigned long face = getsyscolor(COLOR_WINDOW);
    // The child covers 11 to 31 by 6 to 16 of the picture, so (30, 20) lies below it and shows
    // top's own background. The blue byte comes first, which is why it is compared with the high
    // byte of the colour.
    unsigned char const* inside = picture->pixaddress(30, 20);
    EXPECT_EQ(inside[0], (face >> 16) & 0xFF);
    EXPECT_EQ(inside[3], 0xFF) << "the default procedure erased with the class background";
    EXPECT_EQ(picture->pixaddress(0, 0)[3], 0) << "the frame is not painted";

    messagelog().clear();
    windowrect part{0, 0, 15, 10};
    ASSERT_TRUE(invalidaterect(top, &part, false));
    windowrect update;
    EXPECT_TRUE(getupdaterect(top, &update, false));
    EXPECT_EQ(update.right, 15);
    EXPECT_TRUE(getupdaterect(child, &update, false)) << "the child lies under the area";
    EXPECT_EQ(update.left, 0);
    // The child starts at (10, 5), so the area up to (15, 10) covers 5 by 5 of it, given in the
    // child's own client coordinates.
    EXPECT_EQ(update.right, 5);
    EXPECT_EQ(update.bottom, 5);

    paintinfo paint;
    ulongptr dc = beginpaint(child, &paint);
    ASSERT_NE(dc, 0u);
    devicesurface* surface = surfaceof(dc);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->picture, picture);
    EXPECT_EQ(surface->window, child);
    // The surface works in picture coordinates: the border of 1 plus the child's position gives
    // (11, 6), and the invalid 5 by 5 part gives a clip ending at (16, 11).
    EXPECT_EQ(surface->origin.x, 11);
    EXPECT_EQ(surface->origin.y, 6);
    EXPECT_EQ(surface->clip.left, 11);
    EXPECT_EQ(surface->clip.right, 16);
    EXPECT_EQ(surface->clip.bottom, 11);
    EXPECT_FALSE(getupdaterect(child, &update, false)) << "beginpaint validates";
    EXPECT_TRUE(endpaint(child, &paint));
    EXPECT_EQ(surfaceof(dc), nullptr);

    ulongptr whole = getdc(child);
    ASSERT_NE(surfaceof(whole), nullptr);
    // A context from getdc is clipped to the whole client area, not to an update area: 11 + 20 =
    // 31.
    EXPECT_EQ(surfaceof(whole)->clip.right, 31);
    EXPECT_EQ(releasedc(child, whole), 1);
    showwindow(top, SW_HIDE);
    messagelog().clear();
    invalidaterect(top, nullptr, true);
    vektest::pump();
    EXPECT_TRUE(logged({WM_PAINT}).empty()) << "hidden windows do not paint";
}

TEST_F(windows, devicecontextspaintintothewindowsplaceinthepicture) {
    unsigned long top = makewindow(0, 0, 40, 30);
    unsigned long child = makewindow(10, 8, 12, 6, top, 1);
    vektest::pump();
    vekutil::image const* picture = getpicture(top);
    ulongptr dc = getwindowsurfacedc(child);
    ASSERT_NE(dc, 0u) << "the window system answers painting's questions";
    ASSERT_EQ(surfaceof(dc)->window, child);
    EXPECT_EQ(gdi::setpixel(dc, 0, 0, gdi::rgb(1, 2, 3)), gdi::rgb(1, 2, 3));
    // The child is 12 wide, so its last column is 11. Without clipping this pixel would land at 10
    // + 12 = 22 in the picture, inside the parent's area.
    gdi::setpixel(dc, 12, 0, gdi::rgb(9, 9, 9));
    // The child's (0, 0) is the picture's (10, 8), as top has no frame. The bytes are stored blue,
    // green, red, so the colour (1, 2, 3) reads back as 3, 2, 1.
    unsigned char const* pixel = picture->pixaddress(10, 8);
    EXPECT_EQ(pixel[0], 3);
    EXPECT_EQ(pixel[1], 2);
    EXPECT_EQ(pixel[2], 1);
    EXPECT_NE(picture->pixaddress(22, 8)[0], 9) << "clipped to the child's client area";
    gdi::rect client;
    EXPECT_TRUE(getwindowclientrect(child, client));
    EXPECT_EQ(client.right, 12);
    // A refused release leaves the context in place, so the right window can still release it
    // afterwards.
    EXPECT_FALSE(releasewindowsurfacedc(top, dc)) << "not the top window's context";
    EXPECT_TRUE(releasewindowsurfacedc(child, dc));
    EXPECT_EQ(getwindowsurfacedc(0xBAD), 0u);
}

int freedstates = 0;

// The state hangs on the context, not on the window, so the second context has to be given its
// state and callback anew. Its callback runs although nobody releases the context, because
// destroying the window drops it.
TEST_F(windows, thepainterstateisfreedwiththecontext) {
    unsigned long top = makewindow(0, 0, 20, 20);
    freedstates = 0;
    static int state = 0;
    ulongptr dc = getdc(top);
    surfaceof(dc)->state = &state;
    surfaceof(dc)->freestate = [](void*) { ++freedstates; };
    releasedc(top, dc);
    EXPECT_EQ(freedstates, 1);
    dc = getdc(top);
    surfaceof(dc)->state = &state;
    surfaceof(dc)->freestate = [](void*) { ++freedstates; };
    destroywindow(top);
    EXPECT_EQ(freedstates, 2) << "a window's contexts go with it";
}

} // namespace
