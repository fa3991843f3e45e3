// Tests of the dialog toolkit's dialogs, driven through the input layer: creation from a test
// module's templates, events in order, the dialog tree, tracking limits, timers, modal loops,
// custom controls and the painted picture.
#include "vek/gui/dialog.h"

#include "tests/modules/toolkit/toolkit.h"
#include "vek/gdi/gdiapi.h"
#include "vek/gui/customcontrol.h"
#include "vek/gui/draw.h"
#include "vek/platform/module.h"
#include "vek/testsupport/windowlog.h"
#include "vek/util/image.h"
#include "vek/util/text.h"
#include "vek/windowsystem/input.h"
#include "vek/windowsystem/winapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vek::platform;
using vekgui::dialog;
namespace gdi = vek::platform::gdi;

// One recorded call to a handler. The defaulted equality compares the dialog's address along with
// the three numbers, so an expected list also pins down which dialog object raised an event, even
// where several share one recorder.
struct event {
    dialog* dlg;
    unsigned long id;
    unsigned long code;
    vek::platform::longptr param;
    bool operator==(event const&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print events in failed
// comparisons, so it has to stay in the same namespace as the struct; without it a failure would
// show raw bytes.
std::ostream& operator<<(std::ostream& out, event const& e) {
    return out << "{" << e.dlg << " id " << e.id << " event " << e.code << " param " << e.param
               << "}";
}

// Records every event it is given; `react` decides the answer.
class recorder final : public vekgui::eventhandler {
  public:
    std::vector<event> events;
    // May be left empty, in which case doevent answers false, that is, not handled.
    std::function<bool(dialog*, unsigned long, unsigned long, vek::platform::longptr)> react;

    // The event is stored before `react` runs. A reaction may therefore destroy the dialog or
    // raise further events from inside the call, and the record still lists them in the order in
    // which they began.
    bool doevent(dialog* dlg, unsigned long id, unsigned long code,
                 vek::platform::longptr param) override {
        events.push_back({dlg, id, code, param});
        return react ? react(dlg, id, code, param) : false;
    }

    // The recorded events of these codes, in order.
    std::vector<event> of(std::vector<unsigned long> const& codes) const {
        // The outer loop runs over the record, so the result keeps the order of arrival and not
        // the order of `codes`. A code listed twice would yield its events twice.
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
    std::vector<unsigned long> codes() const {
        std::vector<unsigned long> found;
        for (event const& e : events) {
            found.push_back(e.code);
        }
        return found;
    }
};

class dialogtest : public vektest::windowtest {
  protected:
    // The window system of the base fixture has to stand before the module's controls are
    // registered. If the module fails to load, the fatal assertion ends SetUp and GoogleTest skips
    // the test body, but TearDown still runs.
    void SetUp() override {
        vektest::windowtest::SetUp();
        module = loadmodule(VEK_FIXTURE_TOOLKIT);
        ASSERT_NE(module, 0u);
        dialog::initcontrols(module);
    }
    // The control classes are given up while the window system is still there, and the module is
    // freed last, after the base fixture has finished with its windows. TearDown runs freecontrols
    // even after a test that has already called it.
    void TearDown() override {
        dialog::freecontrols(module);
        vektest::windowtest::TearDown();
        freemodule(module);
    }

    // The centre of a window in screen coordinates.
    static windowpoint centre(unsigned long window) {
        windowrect rect;
        getwindowrect(window, &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // Press and release fall on the same point. The tests pump messages after a click before they
    // look at the record.
    static void click(unsigned long window) {
        windowpoint at = centre(window);
        inputmousedown(VK_LBUTTON, at.x, at.y);
        inputmouseup(VK_LBUTTON, at.x, at.y);
    }
    static void key(unsigned long k) { inputkey(k); }

    vek::platform::ulongptr module = 0;
};

TEST_F(dialogtest, ATopLevelDialogReportsItsLifeInOrder) {
    recorder r;
    dialog d;
    ASSERT_TRUE(d.create(module, IDD_MAIN, 0, &r));
    EXPECT_TRUE(d.getcreated());
    EXPECT_EQ(d.getdialogid(), static_cast<unsigned long>(IDD_MAIN));
    EXPECT_EQ(d.geteventhandler(), &r);
    // The window's user data is the way back from a window handle to its dialog object. The
    // address would be stale if the object were moved or copied elsewhere while its window lives.
    EXPECT_EQ(getwindowlong(d.gethandle(), GWLP_USERDATA),
              reinterpret_cast<vek::platform::longptr>(&d));
    // Showing, activation and focus are looked at only after the pump has delivered what creation
    // left in the queue.
    vektest::pump(d.gethandle());
    unsigned long field = d.ctrl_gethandle(IDC_FIELD);
    ASSERT_NE(field, 0u);
    EXPECT_EQ(d.ctrl_gethandle(4242), 0u);

    // Initialisation first with the dialog's address; the template's WS_VISIBLE shows and
    // activates it, and the first tab stop takes the focus.
    std::vector<event> const start = {
        {&d, 0, vekgui::event_init, reinterpret_cast<vek::platform::longptr>(&d)},
        {&d, 0, vekgui::event_show, 0},
        {&d, 0, vekgui::event_activate, 0},
        {&d, IDC_FIELD, vekgui::event_focus, 0},
    };
    EXPECT_EQ(
        r.of({vekgui::event_init, vekgui::event_focus, vekgui::event_show, vekgui::event_activate}),
        start);
    // Painting is checked apart from the exact list above, because here it matters only that a
    // paint event came, not how many or when.
    EXPECT_FALSE(r.of({vekgui::event_paint}).empty()) << "the dialog painted";

    r.events.clear();
    d.setshow(false);
    d.setshow(true);
    EXPECT_EQ(r.of({vekgui::event_show, vekgui::event_hide}),
              (std::vector<event>{{&d, 0, vekgui::event_hide, 0}, {&d, 0, vekgui::event_show, 0}}));
    d.setenable(false);
    EXPECT_FALSE(iswindowenabled(d.gethandle()));
    d.setenable(true);
    EXPECT_TRUE(iswindowenabled(d.gethandle()));
    d.settitle("Renamed");
    char title[32];
    getwindowtext(d.gethandle(), title, sizeof title);
    EXPECT_STREQ(title, "Renamed");

    // Escape clicks Cancel: the handler hears id 2 and destroys the dialog.
    r.events.clear();
    // The handler destroys its own dialog while the change event is still being delivered. The
    // destroy event thus arrives nested inside the first call, yet comes second in the record
    // because doevent stores an event before reacting to it.
    r.react = [](dialog* dlg, unsigned long id, unsigned long code, vek::platform::longptr) {
        if (code == vekgui::event_change && id == static_cast<unsigned long>(IDCANCEL)) {
            dlg->destroy();
        }
        return false;
    };
    key(VK_ESCAPE);
    vektest::pump(d.gethandle());
    EXPECT_EQ(r.of({vekgui::event_change, vekgui::event_destroy}),
              (std::vector<event>{{&d, IDCANCEL, vekgui::event_change, 0},
                                  {&d, 0, vekgui::event_destroy, 0}}));
    EXPECT_FALSE(d.getcreated());
    EXPECT_EQ(d.gethandle(), 0u);
    // The handle was fetched while the dialog was alive; it shows that the control's window went
    // together with the dialog's.
    EXPECT_FALSE(iswindow(field));

    // A destroyed dialog object can still be called. Both calls have to cope with a window handle
    // of 0 and raise nothing.
    r.events.clear();
    d.setshow(true);
    d.redraw();
    EXPECT_TRUE(r.events.empty()) << "nothing reaches the handler once destroyed";
}

// Takes away what SetUp registered and checks that each entry point fails quietly: creation gives
// false, both loops give 0 at once instead of waiting, there is no drawing surface, and handing
// back a null surface is accepted.
TEST_F(dialogtest, NothingIsCreatedWithoutTheControlsSetUp) {
    dialog::freecontrols(module);
    recorder r;
    dialog d;
    EXPECT_FALSE(d.create(module, IDD_MAIN, 0, &r));
    EXPECT_EQ(d.createmodal(module, IDD_MAIN, 0, &r), 0);
    EXPECT_EQ(d.processevents(), 0);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(d.getdraw(), nullptr);
    d.releasedraw(nullptr);

    // Registering again separates the two causes of failure: from here on a failed creation is due
    // to the missing template and not to the missing controls.
    dialog::initcontrols(module);
    EXPECT_FALSE(d.create(module, 4321, 0, &r)) << "no such template";
    EXPECT_EQ(d.processevents(), 0) << "no window";
}

// Uses registration itself as the probe. Registering a class name that the module already holds
// gives 0, so the same call fails while the toolkit's class exists and succeeds once freecontrols
// has removed it.
TEST_F(dialogtest, TheCustomControlClassBelongsToTheModule) {
    windowclass probe;
    probe.classname = "VEKUSER";
    probe.procedure = defwindowproc;
    probe.module = module;
    EXPECT_EQ(registerclass(probe), 0) << "initcontrols registered it";
    dialog::freecontrols(module);
    EXPECT_NE(registerclass(probe), 0) << "freecontrols took it away";
}

TEST_F(dialogtest, TemplatesAreChosenByTheLanguage) {
    // Puts the language back when the scope ends, also when an assertion returns early, so that
    // later tests do not run under the last case's language. The old value is read as the object
    // is constructed, before the loop changes it.
    struct restore {
        std::string before = vekutil::getlocaleid();
        ~restore() { vekutil::setlocaleid(before.c_str()); }
    } language;
    // Makes sure the wrapped template is in the module, so that a failure of the 65036 case below
    // points at the choice of the id and not at a missing resource.
    ASSERT_TRUE(hasdialog(module, IDD_WRAPPED));
    struct localecase {
        char const* language;
        unsigned long dialogid;
        char const* title; // null: creation fails
    };
    // For the wrapped case, 65036 + 2000 = 67036, and 67036 - 65536 = 1500. With EN the same id
    // leads to no template, so creation has to fail.
    localecase const cases[] = {
        {"DE", IDD_MAIN, "Haupt"}, {"FR", IDD_MAIN, "Main"}, // no translation at 4100
        {"EN", IDD_MAIN, "Main"},  {"DE", 65036, "Wrapped"}, // 65036 + 2000 in 16 bits is 1500
        {"EN", 65036, nullptr},
    };
    for (localecase const& k : cases) {
        vekutil::setlocaleid(k.language);
        // A fresh dialog in each round; its destructor removes the window before the language
        // changes again. The null handler is allowed and simply means that nobody hears the
        // events.
        dialog d;
        bool made = d.create(module, k.dialogid, 0, nullptr);
        ASSERT_EQ(made, k.title != nullptr) << k.language << " " << k.dialogid;
        if (made) {
            char title[32];
            getwindowtext(d.gethandle(), title, sizeof title);
            EXPECT_STREQ(title, k.title) << k.language;
            EXPECT_EQ(d.getdialogid(), k.dialogid) << "the dialog keeps the id it was asked for";
        }
    }
}

TEST_F(dialogtest, AChildLandsOnItsPlaceholder) {
    recorder parentevents;
    recorder childevents;
    dialog parent;
    ASSERT_TRUE(parent.create(module, IDD_MAIN, 0, &parentevents));
    dialog child;
    ASSERT_TRUE(child.create(module, IDD_PANEL, &parent, IDC_PLACE, &childevents));
    EXPECT_EQ(child.getparent(), &parent);
    EXPECT_EQ(child.getpositionid(), static_cast<unsigned long>(IDC_PLACE));
    EXPECT_EQ(parent.getchildcount(), 1u);
    EXPECT_EQ(parent.getchild(0), &child);
    // An index past the end gives null, so a caller may walk the children until it gets one.
    EXPECT_EQ(parent.getchild(1), nullptr);
    EXPECT_EQ(getparent(child.gethandle()), parent.gethandle());
    EXPECT_EQ(childevents.of({vekgui::event_init}).size(), 1u);

    // The placeholder is at 100, 40 dialog units: 150, 65 pixels; the panel keeps its own
    // size of 60 x 24 units.
    vek::rectangle place;
    // Horizontally a dialog unit is 1.5 pixels here and vertically 1.625: 100 gives 150 and 40
    // gives 65. The panel's 60 x 24 units become 90 x 39 pixels, so its right edge is 150 + 90 =
    // 240 and its bottom edge 65 + 39 = 104.
    child.getposition(place);
    EXPECT_EQ(place, (vek::rectangle{150.0f, 65.0f, 240.0f, 104.0f}));
    vek::point2d size;
    child.getclientsize(size);
    EXPECT_EQ(size, (vek::point2d{90.0f, 39.0f}));

    // Creation is given a valid parent but fails on the template. The parent's list must not keep
    // an entry for a dialog that has no window.
    dialog broken;
    EXPECT_FALSE(broken.create(module, IDD_BROKEN, &parent, 0, nullptr));
    EXPECT_EQ(parent.getchildcount(), 1u) << "a failed child leaves the list as it was";
    EXPECT_EQ(parent.getchild(0), &child);

    // A click in the panel's field reaches the panel's handler, not the parent's.
    parentevents.events.clear();
    click(child.ctrl_gethandle(IDC_PANELFIELD));
    vektest::pump(parent.gethandle());
    // The child's record was not cleared, so only its latest focus event is compared. The parent's
    // was, which is why its unfocus list can be checked in full.
    EXPECT_EQ(childevents.of({vekgui::event_focus}).back(),
              (event{&child, IDC_PANELFIELD, vekgui::event_focus, 0}));
    EXPECT_EQ(parentevents.of({vekgui::event_unfocus}),
              (std::vector<event>{{&parent, IDC_FIELD, vekgui::event_unfocus, 0}}));
}

// Builds root, middle and two leaves, then destroys middle. The destruction has to run downwards
// through the leaves without touching root, apart from taking middle off root's list.
TEST_F(dialogtest, DestroyingAParentTakesItsChildrenAlong) {
    recorder r;
    dialog root;
    ASSERT_TRUE(root.create(module, IDD_MAIN, 0, &r));
    dialog middle;
    ASSERT_TRUE(middle.create(module, IDD_PANEL, &root, 0, &r));
    dialog first;
    dialog second;
    ASSERT_TRUE(first.create(module, IDD_PANEL, &middle, 0, &r));
    ASSERT_TRUE(second.create(module, IDD_PANEL, &middle, 0, &r));
    // Kept from before, since a destroyed dialog reports 0 as its handle.
    unsigned long firstwindow = first.gethandle();
    r.events.clear();

    middle.destroy();
    // The children's windows go first, then the dialog's own.
    std::vector<event> const destroyed = {
        {&first, 0, vekgui::event_destroy, 0},
        {&second, 0, vekgui::event_destroy, 0},
        {&middle, 0, vekgui::event_destroy, 0},
    };
    // One recorder serves the whole tree, so this comparison fixes the order across dialogs: the
    // children in the order they were created, then their parent, and no event from root.
    EXPECT_EQ(r.of({vekgui::event_destroy}), destroyed);
    for (dialog* d : {&middle, &first, &second}) {
        EXPECT_EQ(d->gethandle(), 0u);
        EXPECT_FALSE(d->getcreated());
    }
    EXPECT_FALSE(iswindow(firstwindow));
    EXPECT_EQ(middle.getchildcount(), 0u);
    EXPECT_EQ(root.getchildcount(), 0u) << "the destroyed dialog left its parent";
    EXPECT_EQ(first.getparent(), &middle) << "the parent pointer is kept";
    EXPECT_TRUE(root.getcreated());
}

TEST_F(dialogtest, DialogsThatGoFirstLeaveNoAddressBehind) {
    recorder r;
    dialog root;
    ASSERT_TRUE(root.create(module, IDD_MAIN, 0, &r));
    // On the heap, so that the test can end this object before its parent, which as a local lives
    // to the end of the scope. The destructor has to take down the window and leave the parent's
    // list without a prior call to destroy.
    auto* child = new dialog;
    ASSERT_TRUE(child->create(module, IDD_PANEL, &root, 0, &r));
    unsigned long window = child->gethandle();
    delete child;
    EXPECT_FALSE(iswindow(window));
    EXPECT_EQ(root.getchildcount(), 0u);

    // A child whose window went with its parent's is no longer created; deleting it still
    // takes it off the list, and a child that outlives its parent has no parent any more.
    auto* parent = new dialog;
    ASSERT_TRUE(parent->create(module, IDD_PANEL, &root, 0, &r));
    dialog orphan;
    ASSERT_TRUE(orphan.create(module, IDD_PANEL, parent, 0, &r));
    auto* gone = new dialog;
    ASSERT_TRUE(gone->create(module, IDD_PANEL, parent, 0, &r));
    // Destroys the window directly, past the dialog's own destroy. The object learns of it through
    // its window and drops the created flag, but remains to be deleted.
    destroywindow(gone->gethandle());
    EXPECT_FALSE(gone->getcreated());
    delete gone;
    // The one left is `orphan`; `gone` has taken itself off although it no longer had a window.
    EXPECT_EQ(parent->getchildcount(), 1u);
    // `orphan` is a local and ends later than this. Its parent pointer has to be cleared here, or
    // its own destructor would work with a freed address. Without a parent it counts as its own
    // root.
    delete parent;
    EXPECT_EQ(orphan.getparent(), nullptr);
    EXPECT_EQ(orphan.getroot(), &orphan);
    EXPECT_EQ(root.getchildcount(), 0u);
}

TEST_F(dialogtest, ADestroyedChildOutlivesItsParentSafely) {
    recorder r;
    auto* parent = new dialog;
    ASSERT_TRUE(parent->create(module, IDD_MAIN, 0, &r));
    dialog child;
    ASSERT_TRUE(child.create(module, IDD_PANEL, parent, 0, &r));
    // Afterwards the link is one-sided: the child still names its parent, but the parent's list no
    // longer holds the child. Because `child` is a local, its destructor runs after the parent has
    // been deleted below.
    child.destroy();
    EXPECT_EQ(parent->getchildcount(), 0u);
    EXPECT_EQ(child.getparent(), parent) << "the parent pointer is kept";
    // The child's own end must not reach the parent it left, which is gone by then.
    delete parent;
}

TEST_F(dialogtest, EventsAreRoutedThroughTheTree) {
    // root (100) with children a (200) and b (300); a has a grandchild c (300).
    recorder r;
    dialog root;
    ASSERT_TRUE(root.create(module, IDD_MAIN, 0, &r));
    dialog a;
    ASSERT_TRUE(a.create(module, IDD_PANEL, &root, 0, &r));
    dialog c;
    ASSERT_TRUE(c.create(module, IDD_PANEL, &a, 0, &r));
    dialog b;
    ASSERT_TRUE(b.create(module, IDD_PANEL, &root, 0, nullptr));
    // The dialogs a, b and c are all made from IDD_PANEL, so a search for that id has three
    // candidates and the results below show the order of the search: the dialog it starts from is
    // tested first, then its descendants.
    EXPECT_EQ(c.getroot(), &root);
    EXPECT_EQ(root.findchild(IDD_MAIN), &root);
    EXPECT_EQ(root.findchild(IDD_PANEL), &a) << "first in child order";
    EXPECT_EQ(a.findchild(IDD_PANEL), &a);
    EXPECT_EQ(c.finddialog(IDD_PANEL), &a) << "searched from the root";
    EXPECT_EQ(root.findchild(999), nullptr);

    r.events.clear();
    // Although sent from c, the broadcast starts at the root. The arguments are the id, the code
    // and the parameter, and reach each handler unchanged. b is passed over silently because its
    // handler is null.
    c.broadcastevent(5, 77, -3);
    EXPECT_EQ(r.events, (std::vector<event>{{&root, 5, 77, -3}, {&a, 5, 77, -3}, {&c, 5, 77, -3}}))
        << "root first, then depth first; b has no handler";
    r.events.clear();
    // The sender itself is left out: a has the same handler as c, yet does not appear in the
    // record.
    a.sendtochildren(1, 2, 3);
    EXPECT_EQ(r.events, (std::vector<event>{{&c, 1, 2, 3}}));

    r.events.clear();
    // Answering true makes the return values below meaningful: true can only come from the
    // handler, false means that no handler was reached.
    r.react = [](dialog*, unsigned long, unsigned long, vek::platform::longptr) { return true; };
    EXPECT_TRUE(c.sendeventto(IDD_MAIN, 9, 8, 7));
    EXPECT_EQ(r.events, (std::vector<event>{{&root, 9, 8, 7}}));
    EXPECT_FALSE(c.sendeventto(999, 9, 8, 7)) << "no such dialog";
    EXPECT_FALSE(b.sendevent(1, 2, 3)) << "no handler";
    EXPECT_TRUE(c.sendevent(1, 2, 3));

    // Changes the flag alone and leaves the window in place, which separates the flag from real
    // destruction.
    c.setcreated(false);
    r.events.clear();
    EXPECT_TRUE(c.sendevent(1, 2, 3)) << "sent events do not look at the created flag";
    EXPECT_EQ(r.events.size(), 1u);
}

TEST_F(dialogtest, TrackingStaysWithinTheLimits) {
    recorder r;
    dialog d;
    ASSERT_TRUE(d.create(module, IDD_MAIN, 0, &r));
    unsigned long window = d.gethandle();
    EXPECT_EQ(d.getminwidth(), -1);
    EXPECT_EQ(d.getmaxheight(), -1);
    // Measures the window anew at each call. It holds the handle by value and takes differences of
    // the edges, so the window's place on the screen does not matter.
    auto size = [window] {
        windowrect rect;
        getwindowrect(window, &rect);
        return std::pair<long, long>(rect.right - rect.left, rect.bottom - rect.top);
    };

    // A limit of -1 means none, as the getters showed above. With these values a drag to 50 x 40
    // stops at 200 x 150, while 1500 x 900 passes because no largest size is set.
    d.setminsize(200, 150);
    EXPECT_EQ(d.getminwidth(), 200);
    EXPECT_EQ(d.getminheight(), 150);
    inputtracksize(window, 50, 40);
    EXPECT_EQ(size(), (std::pair<long, long>(200, 150)));
    inputtracksize(window, 1500, 900);
    EXPECT_EQ(size(), (std::pair<long, long>(1500, 900))) << "no largest size";
    r.events.clear();
    inputtracksize(window, 300, 200);
    EXPECT_EQ(r.of({vekgui::event_size}), (std::vector<event>{{&d, 0, vekgui::event_size, 0}}));

    // Lifts both lower limits again, so the drag to 20 x 20 below must get under the earlier 200.
    // Only that is checked, and not the exact width at which it ends.
    d.setminsize(-1, -1);
    d.setmaxsize(400, 300);
    EXPECT_EQ(d.getmaxwidth(), 400);
    inputtracksize(window, 1000, 1000);
    EXPECT_EQ(size(), (std::pair<long, long>(400, 300)));
    inputtracksize(window, 20, 20);
    EXPECT_LT(size().first, 200) << "no smallest size any more";

    // A panel is moved as asked; a size outside its limits raises no event.
    dialog panel;
    ASSERT_TRUE(panel.create(module, IDD_PANEL, &d, 0, &r));
    panel.setminsize(50, 30);
    r.events.clear();
    // The width 45.9 - 5 = 40.9 is cut to 40 and the right edge becomes 45. Both 40 and the height
    // of 20 lie under the limits of 50 and 30; the panel is placed there all the same, unlike a
    // window dragged by the mouse, but without a size event.
    vek::rectangle small{5.0f, 6.0f, 45.9f, 26.0f};
    panel.setposition(small);
    vek::rectangle placed;
    panel.getposition(placed);
    EXPECT_EQ(placed, (vek::rectangle{5.0f, 6.0f, 45.0f, 26.0f})) << "width 40.9 truncated";
    EXPECT_TRUE(r.of({vekgui::event_size}).empty());
    // 60 x 40 pixels lie within the limits, so this time the size event comes.
    vek::rectangle big{5.0f, 6.0f, 65.0f, 46.0f};
    panel.setposition(big);
    EXPECT_EQ(r.of({vekgui::event_size}).size(), 1u);
}

TEST_F(dialogtest, TimersElapseOnTheDialog) {
    recorder r;
    dialog d;
    ASSERT_TRUE(d.create(module, IDD_MAIN, 0, &r));
    vektest::pump(d.gethandle());
    r.events.clear();
    // The id of a timer event is the timer's number, not a control's. Time passes only as the test
    // advances its clock: nothing is due at 99, timer 7 at 100, and by 250 timer 7 has elapsed
    // once more and timer 8 for the first time, hence 7, 7, 8.
    d.timer_set(7, 100);
    d.timer_set(8, 250);
    advancetestclock(99);
    vektest::pump(d.gethandle());
    EXPECT_TRUE(r.of({vekgui::event_timer}).empty());
    advancetestclock(1);
    vektest::pump(d.gethandle());
    advancetestclock(150);
    vektest::pump(d.gethandle());
    EXPECT_EQ(r.of({vekgui::event_timer}), (std::vector<event>{{&d, 7, vekgui::event_timer, 0},
                                                               {&d, 7, vekgui::event_timer, 0},
                                                               {&d, 8, vekgui::event_timer, 0}}));
    d.timer_set(7, 0);
    d.timer_set(8, 0);
    r.events.clear();
    // Long enough for both timers to have elapsed several times if either were still running.
    advancetestclock(1000);
    vektest::pump(d.gethandle());
    EXPECT_TRUE(r.of({vekgui::event_timer}).empty()) << "0 milliseconds stops a timer";
}

TEST_F(dialogtest, TheLoopRunsUntilFinished) {
    recorder r;
    dialog d;
    ASSERT_TRUE(d.create(module, IDD_MAIN, 0, &r));
    int ticks = 0;
    // The count goes up for timer events only, since the comparison of the code comes first in the
    // condition. `ticks` is captured by reference and has to outlive the loop.
    r.react = [&ticks](dialog* dlg, unsigned long, unsigned long code, vek::platform::longptr) {
        if (code == vekgui::event_timer && ++ticks == 3) {
            // Ends the loop from inside an event: the flag can be seen at once, and the value
            // given here is what processevents returns.
            dlg->finishevents(33);
            EXPECT_TRUE(dlg->getfinish());
        }
        return false;
    };
    d.timer_set(1, 40);
    EXPECT_EQ(d.processevents(), 33);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(d.getfinish()) << "cleared when the loop ends";
    // Three ticks of 40 milliseconds make 120. The exact number also shows that the clock stood at
    // 0 when the loop began and that the loop advances it no further than the next timer.
    EXPECT_EQ(tickcount(), 120u) << "the loop waited for the timer";
    EXPECT_TRUE(d.getcreated()) << "a modeless dialog stays";

    // Keys typed meanwhile go through the dialog's navigation.
    d.timer_set(1, 0);
    r.react = [](dialog* dlg, unsigned long id, unsigned long code, vek::platform::longptr) {
        if (code == vekgui::event_change && id == static_cast<unsigned long>(IDCANCEL)) {
            dlg->finishevents(-5);
        }
        return false;
    };
    // Both keys wait in the queue before the loop starts. Tab moves the focus from the first field
    // to the second; Escape then becomes a click on Cancel, whose handler ends the loop. A
    // negative result comes back unchanged.
    key(VK_TAB);
    key(VK_ESCAPE);
    EXPECT_EQ(d.processevents(), -5);
    EXPECT_EQ(getfocus(), d.ctrl_gethandle(IDC_SECOND));
}

TEST_F(dialogtest, AModalDialogRunsToItsEnd) {
    recorder r;
    dialog d;
    // Has to be set before createmodal, because the initialisation event arrives inside that call,
    // which returns only when the dialog is over.
    r.react = [](dialog* dlg, unsigned long id, unsigned long code, vek::platform::longptr) {
        if (code == vekgui::event_init) {
            dlg->timer_set(3, 500);
        }
        if (code == vekgui::event_change && id == static_cast<unsigned long>(IDCANCEL)) {
            dlg->finishevents(42);
        }
        return false;
    };
    // The key is taken by the dialog's own loop, after the dialog got the focus.
    key(VK_ESCAPE);
    EXPECT_EQ(d.createmodal(module, IDD_MAIN, 0, &r), 42);
    EXPECT_FALSE(d.getcreated());
    EXPECT_EQ(r.of({vekgui::event_destroy}).size(), 1u);
    // The timer of 500 milliseconds was set but had no time to elapse: Escape ended the loop
    // first.
    EXPECT_TRUE(r.of({vekgui::event_timer}).empty());

    // With nothing typed the timer ends it; its child goes along.
    recorder second;
    dialog modal;
    // Declared ahead of the reaction, which captures it by reference, and after `modal`, so it is
    // destructed before its parent object.
    dialog panel;
    second.react = [&panel, this](dialog* dlg, unsigned long, unsigned long code,
                                  vek::platform::longptr) {
        if (code == vekgui::event_init) {
            // The child is created while the parent's own creation is still under way, so by the
            // initialisation event the parent must already have its window and its controls, among
            // them the placeholder.
            EXPECT_TRUE(panel.create(module, IDD_PANEL, dlg, IDC_PLACE, nullptr));
            dlg->timer_set(3, 500);
        }
        if (code == vekgui::event_timer) {
            dlg->finishevents(9);
        }
        return false;
    };
    EXPECT_EQ(modal.createmodal(module, IDD_MAIN, 0, &second), 9);
    // The clock is shared with the first half of the test. That it shows exactly 500 means the
    // dialog ended by Escape used up no time.
    EXPECT_EQ(tickcount(), 500u);
    EXPECT_EQ(modal.getchildcount(), 0u);
    EXPECT_EQ(panel.gethandle(), 0u);
    EXPECT_FALSE(panel.getcreated());
}

TEST_F(dialogtest, EnterInAFieldMovesTheFocusOn) {
    recorder r;
    dialog d;
    ASSERT_TRUE(d.create(module, IDD_MAIN, 0, &r));
    vektest::pump(d.gethandle());
    // The expected events below hold only if the first field has the focus when Enter is pressed.
    ASSERT_EQ(getfocus(), d.ctrl_gethandle(IDC_FIELD));
    inputchar('x');
    vektest::pump(d.gethandle());
    // Drops what typing the character raised, so that the record holds the effects of Enter alone.
    r.events.clear();
    key(VK_RETURN);
    vektest::pump(d.gethandle());
    std::vector<event> const moved = {
        {&d, IDC_FIELD, vekgui::event_change, 0},
        {&d, IDC_FIELD, vekgui::event_unfocus, 0},
        {&d, IDC_SECOND, vekgui::event_focus, 0},
    };
    // Compares the whole record without a filter, so an additional event would fail the test too.
    // In particular Enter must not act as a click on the OK button, whose id is 1.
    EXPECT_EQ(r.events, moved) << "no event with id 1";
    EXPECT_EQ(getfocus(), d.ctrl_gethandle(IDC_SECOND));

    // On the OK button itself Enter is a click on it.
    setfocus(d.ctrl_gethandle(IDOK));
    r.events.clear();
    key(VK_RETURN);
    vektest::pump(d.gethandle());
    EXPECT_EQ(r.events, (std::vector<event>{{&d, IDOK, vekgui::event_change, 0}}));
    r.events.clear();
    click(d.ctrl_gethandle(IDOK));
    vektest::pump(d.gethandle());
    // Filtered, unlike the Enter case above, because a mouse click may raise other events besides
    // the change.
    EXPECT_EQ(r.of({vekgui::event_change}),
              (std::vector<event>{{&d, IDOK, vekgui::event_change, 0}}));
}

TEST_F(dialogtest, ACheckBoxReportsItsState) {
    recorder r;
    dialog d;
    ASSERT_TRUE(d.create(module, IDD_MAIN, 0, &r));
    vektest::pump(d.gethandle());
    unsigned long check = d.ctrl_gethandle(IDC_CHECK);
    // The parameter of a check box's change event is its new state, 1 and then 0. The edit field
    // reports a change on losing the focus although nothing was typed; the second click finds the
    // focus already on the check box, so the field is not heard again.
    r.events.clear();
    click(check);
    vektest::pump(d.gethandle());
    click(check);
    vektest::pump(d.gethandle());
    // The first click took the focus from the edit field, which reported its change first.
    EXPECT_EQ(r.of({vekgui::event_change}),
              (std::vector<event>{{&d, IDC_FIELD, vekgui::event_change, 0},
                                  {&d, IDC_CHECK, vekgui::event_change, 1},
                                  {&d, IDC_CHECK, vekgui::event_change, 0}}));
    EXPECT_EQ(r.of({vekgui::event_unfocus}),
              (std::vector<event>{{&d, IDC_FIELD, vekgui::event_unfocus, 0}}));
}

TEST_F(dialogtest, ActivationFollowsTheClicks) {
    recorder one;
    recorder two;
    dialog a;
    dialog b;
    ASSERT_TRUE(a.create(module, IDD_MAIN, 0, &one));
    // b shares the recorder `two` with `other`. The single deactivation expected below therefore
    // also shows that the child dialog reports none of its own.
    ASSERT_TRUE(b.create(module, IDD_PANEL, &a, 0, &two));
    vek::rectangle placed{300.0f, 300.0f, 400.0f, 360.0f};
    dialog other;
    ASSERT_TRUE(other.create(module, IDD_WRAPPED, 0, &two));
    other.setposition(placed);
    other.setshow(true);
    vektest::pump();
    one.events.clear();
    two.events.clear();
    click(a.ctrl_gethandle(IDC_SECOND));
    vektest::pump(a.gethandle());
    EXPECT_EQ(two.of({vekgui::event_deactivate}),
              (std::vector<event>{{&other, 0, vekgui::event_deactivate, 0}}));
    EXPECT_EQ(one.of({vekgui::event_activate}),
              (std::vector<event>{{&a, 0, vekgui::event_activate, 0}}));
}

TEST_F(dialogtest, CustomControlsReportToTheirHandler) {
    recorder r;
    dialog d;
    ASSERT_TRUE(d.create(module, IDD_MAIN, 0, &r));
    vektest::pump(d.gethandle());
    unsigned long custom = d.ctrl_gethandle(IDC_CUSTOM);
    ASSERT_NE(custom, 0u);
    EXPECT_EQ(sendmessage(custom, WM_GETDLGCODE, 0, 0), 129);

    // Unbound: the events go to the dialog's handler.
    r.events.clear();
    windowrect rect;
    getwindowrect(custom, &rect);
    // The parameter packs client coordinates, x in the low and y in the high 16 bits. Outside the
    // control they can be negative: -10 is stored as 65526, so x = -10, y = 4 gives 4 * 65536 +
    // 65526 = 327670, and a reader has to sign-extend the halves.
    inputmousedown(VK_LBUTTON, rect.left + 3, rect.top + 4);
    inputmousemove(rect.left - 10, rect.top + 4);
    inputmouseup(VK_LBUTTON, rect.left - 10, rect.top + 4);
    vektest::pump(d.gethandle());
    std::vector<event> const mouse = {
        {&d, IDC_CUSTOM, vekgui::event_leftdown, static_cast<long>(makelong(3, 4))},
        {&d, IDC_CUSTOM, vekgui::event_mousemove, static_cast<long>(makelong(-10, 4))},
        {&d, IDC_CUSTOM, vekgui::event_leftup, static_cast<long>(makelong(-10, 4))},
    };
    EXPECT_EQ(r.of({vekgui::event_leftdown, vekgui::event_mousemove, vekgui::event_leftup}), mouse)
        << "the capture keeps the mouse outside";

    // Bound through its record: the record's handler takes the events instead.
    recorder bound;
    // The control finds its handler through the address in its user data, so the record and the
    // recorder must both stay alive while they are bound.
    customrecord record{&bound, 0};
    setwindowlong(custom, GWLP_USERDATA, reinterpret_cast<vek::platform::longptr>(&record));
    // Done after binding, so that the focus event already goes to the record's handler. Its
    // parameter is the control's window handle, whereas the edit fields send 0.
    setfocus(custom);
    r.events.clear();
    // A function key raises only a function key event and a letter only a character, in lower case
    // as Shift is not held. Backspace raises both, first the function key event and then the
    // character 8.
    key(VK_F1 + 4);
    inputkeydown('A');
    inputkeyup('A');
    key(VK_BACK);
    vektest::pump(d.gethandle());
    std::vector<event> const keys = {
        {&d, IDC_CUSTOM, vekgui::event_funckey, 25},
        {&d, IDC_CUSTOM, vekgui::event_char, 'a'},
        {&d, IDC_CUSTOM, vekgui::event_funckey, 11},
        {&d, IDC_CUSTOM, vekgui::event_char, 8},
    };
    EXPECT_EQ(bound.of({vekgui::event_funckey, vekgui::event_char}), keys);
    EXPECT_EQ(
        bound.of({vekgui::event_focus}),
        (std::vector<event>{{&d, IDC_CUSTOM, vekgui::event_focus, static_cast<long>(custom)}}));
    EXPECT_TRUE(r.of({vekgui::event_funckey, vekgui::event_char}).empty());
    // Unbinds before the scope ends. `record` and `bound` were declared after `d` and are
    // destructed before it, so the control would otherwise keep their addresses while the dialog
    // is being torn down.
    setwindowlong(custom, GWLP_USERDATA, 0);
}

// A picture of three pixels across, red, green and blue, one row high.
vekutil::image stripes() {
    vekutil::image p;
    p.type = 18;
    p.roworder = 2;
    p.rowalign = 4;
    p.width = p.bufwidth = 3;
    p.height = p.bufheight = 1;
    // Takes no arguments and so can go only by the fields set above; they have to be filled in
    // first.
    p.createbuffer();
    // The bytes of a pixel are blue, green, red and a fourth one set to 255, so the first entry,
    // with 255 in its third byte, is red. pixelat reads them in the same order.
    unsigned char const colours[3][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
    for (unsigned long x = 0; x < 3; ++x) {
        std::copy(colours[x], colours[x] + 4, p.pixaddress(x, 0));
    }
    return p;
}

gdi::colorref pixelat(vekutil::image const& picture, long x, long y) {
    // The coordinates must not be negative: the conversion to unsigned would turn -1 into a huge
    // column or row.
    unsigned char const* p =
        picture.pixaddress(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
    return gdi::rgb(p[2], p[1], p[0]);
}

// The raised frame of a w x h control: outer ring light and dark shadow, inner ring highlight
// and shadow, the class background inside.
char frameink(long x, long y, long w, long h) {
    // The order of the tests settles the corners. The right and bottom edges come first, so in a
    // ring the top right and bottom left corners belong to the dark side: for a 12 x 13 control,
    // (11, 0) is 'd' and not 'f', and (10, 1) is 's' and not 'w'.
    if (x == w - 1 || y == h - 1) {
        return 'd';
    }
    if (x == 0 || y == 0) {
        return 'f'; // the classic 3-D light is the face colour
    }
    if (x == w - 2 || y == h - 2) {
        return 's';
    }
    if (x == 1 || y == 1) {
        return 'w';
    }
    return 'f';
}

TEST_F(dialogtest, ThePaintedDialogShowsTheToolkitsColours) {
    vekutil::image picture = stripes();
    recorder r;
    r.react = [&picture](dialog* dlg, unsigned long id, unsigned long code,
                         vek::platform::longptr param) {
        if (code == vekgui::event_paint) {
            // For a paint event the handler builds its own drawing surface from the dialog's
            // window and the event's parameter. For a control's draw event the parameter is the
            // address of a surface that already exists.
            vekgui::draw surface(dlg->gethandle(), static_cast<unsigned long>(param));
            // Stretches the 3 x 1 picture over 30 x 13 pixels, so one source pixel covers a block
            // 10 wide and 13 high.
            surface.blitimage(30, 13, 30, 13, &picture);
            return true;
        }
        if (code == vekgui::event_draw && id == IDC_CUSTOM) {
            auto* surface = reinterpret_cast<vekgui::draw*>(param);
            // The corners are inclusive, hence the width and height less one.
            surface->frame(0, 0, surface->getwidth() - 1, surface->getheight() - 1, 3);
            return true;
        }
        return false;
    };
    dialog d;
    ASSERT_TRUE(d.create(module, IDD_PICTURE, 0, &r));
    vektest::pump(d.gethandle());
    // In these standard controls the user data is a mark that selects the toolkit's colours, not
    // an address as in a custom control. The marks are set after the first painting, so the redraw
    // below is needed to make them visible.
    for (int id : {IDC_HIGH, IDC_EDIT, IDC_BUTTON}) {
        setwindowlong(d.ctrl_gethandle(id), GWLP_USERDATA, 0x77777777);
    }
    setwindowlong(d.ctrl_gethandle(IDC_TITLE), GWLP_USERDATA, 0x77777778);
    d.redraw();

    vekutil::image const* painted = getpicture(d.gethandle());
    ASSERT_NE(painted, nullptr);
    // The layout is a grid of 30 x 13 pixel cells, four across and three down; the coordinates
    // below are counted in it.
    ASSERT_EQ(painted->width, 120u);
    ASSERT_EQ(painted->height, 39u);
    gdi::colorref const highlight = gdi::rgb(64, 255, 102);
    gdi::colorref const title = gdi::rgb(80, 110, 150);
    // Turns each pixel into a letter so that the two pictures can be compared as text. The colours
    // must differ from one another, since a map holds one letter for a colour.
    std::map<gdi::colorref, char> const legend = {
        {highlight, 'h'},
        {getsyscolor(COLOR_BTNFACE), 'f'},
        {gdi::rgb(255, 0, 0), 'R'},
        {gdi::rgb(0, 255, 0), 'G'},
        {gdi::rgb(0, 0, 255), 'B'},
        {gdi::getsyscolor(gdi::COLOR_WINDOWTEXT), 'c'},
        {gdi::getsyscolor(gdi::COLOR_3DDKSHADOW), 'd'},
        {gdi::getsyscolor(gdi::COLOR_BTNSHADOW), 's'},
        {gdi::getsyscolor(gdi::COLOR_BTNHIGHLIGHT), 'w'},
    };
    // Top row: highlighted static, the title static (looked at below), highlighted edit field
    // and button (its raised edge around a face of the highlight brush). Middle row: a plain
    // static, the picture stretched threefold across, the custom control's frame, the dialog.
    // Bottom row: the dialog.
    std::string expected;
    std::string actual;
    for (long y = 0; y < 39; ++y) {
        for (long x = 0; x < 120; ++x) {
            char ink = 'f';
            if (y < 13 && x >= 90) {
                // The button starts at x = 90 and is 30 x 13 pixels. Its edge is two pixels thick,
                // which leaves 92 to 117 across and 2 to 10 down for the face.
                bool const face = x >= 92 && x < 118 && y >= 2 && y < 11;
                ink = face ? 'h' : frameink(x - 90, y, 30, 13);
            } else if (y < 13 && x == 61 && y >= 1) {
                ink = 'c'; // the caret of the focused field
            } else if (y < 13) {
                ink = x >= 30 && x < 60 ? '*' : 'h';
            } else if (y < 26 && x >= 30 && x < 60) {
                // Integer division picks the stripe: x = 47 gives (47 - 30) / 10 = 1, which is
                // green.
                ink = "RGB"[(x - 30) / 10];
            } else if (y < 26 && x >= 60 && x < 72) {
                ink = frameink(x - 60, y - 13, 12, 13);
            }
            expected += ink;
            auto found = legend.find(pixelat(*painted, x, y));
            // A star on the expected side is copied, so the title's cell matches here whatever it
            // shows. A colour missing from the legend becomes '?', which none of the expected
            // letters equals.
            actual += ink == '*' ? '*' : found == legend.end() ? '?' : found->second;
        }
        // A line break after each row lets a failed comparison be read as a picture.
        expected += '\n';
        actual += '\n';
    }
    EXPECT_EQ(actual, expected);

    // The title static: its brush behind white text in the title font, nothing darker.
    long textpixels = 0;
    long whitepixels = 0;
    for (long y = 0; y < 13; ++y) {
        for (long x = 30; x < 60; ++x) {
            gdi::colorref c = pixelat(*painted, x, y);
            // White text blended onto the brush can only be brighter than the brush in each
            // channel, so a lower value would come from another background or text colour.
            ASSERT_TRUE(gdi::getrvalue(c) >= 80 && gdi::getgvalue(c) >= 110 &&
                        gdi::getbvalue(c) >= 150)
                << "at " << x << "," << y;
            textpixels += c != title ? 1 : 0;
            whitepixels += c == gdi::rgb(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(textpixels, 10);
    EXPECT_GT(whitepixels, 0);
    // The last pixel of the cell, at its bottom right corner, still shows the brush.
    EXPECT_EQ(pixelat(*painted, 59, 12), title) << "a transparent text background";

    // Taking the marks away gives the controls their own colours again.
    setwindowlong(d.ctrl_gethandle(IDC_HIGH), GWLP_USERDATA, 0);
    setwindowlong(d.ctrl_gethandle(IDC_EDIT), GWLP_USERDATA, 0);
    d.redraw();
    // `painted` was fetched before the redraw and is read again here, so it has to refer to the
    // window's current picture and not to a copy.
    EXPECT_EQ(pixelat(*painted, 5, 5), getsyscolor(COLOR_BTNFACE));
    EXPECT_EQ(pixelat(*painted, 65, 5), getsyscolor(COLOR_WINDOW));
    // The button kept its mark, so its face stays highlighted while the other two controls change
    // back.
    EXPECT_EQ(pixelat(*painted, 95, 5), highlight);
    EXPECT_EQ(pixelat(*painted, 90, 5), gdi::getsyscolor(gdi::COLOR_3DLIGHT));
}

TEST_F(dialogtest, KeyModifiersFollowTheKeyboard) {
    // The dialog is not created: reading the modifiers needs no window.
    dialog d;
    struct modifiercase {
        std::vector<unsigned int> held;
        unsigned short expected;
    };
    // Shift counts 1, Control 2 and Alt 4, and the values add up: Shift with Alt gives 1 + 4 = 5.
    modifiercase const cases[] = {
        {{}, 0},        {{VK_SHIFT}, 1},          {{VK_CONTROL}, 2},
        {{VK_MENU}, 4}, {{VK_SHIFT, VK_MENU}, 5}, {{VK_SHIFT, VK_CONTROL, VK_MENU}, 7},
    };
    for (modifiercase const& k : cases) {
        for (unsigned int held : k.held) {
            inputkeydown(held);
        }
        EXPECT_EQ(d.key_modifiers(), k.expected);
        for (unsigned int held : k.held) {
            inputkeyup(held);
        }
        // Clears the queued key messages before the next case. The extra call after it matters as
        // well: without it the Control of one case could still count in the next, giving 2 + 4 = 6
        // instead of 4 for Alt alone.
        vektest::pump();
        d.key_modifiers(); // forgets the presses since the last call
    }
}

} // namespace
