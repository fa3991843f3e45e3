// Tests of dialogs made from a module's templates: creation and dialog units, the
// initialisation, keyboard navigation through the input layer, the standard controls, modal
// loops, child panels.
#include "vek/windowsystem/windows.h"

#include "tests/modules/dialogs/dialogs.h"
#include "vek/platform/module.h"
#include "vek/testsupport/windowlog.h"
#include "vek/windowsystem/input.h"
#include "vek/windowsystem/winapi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vek::platform;
using vektest::messagelog;

// Drives dialogs built from a fixture module's templates and checks their layout, focus, commands
// and modal results. Input is fed into the input layer and pumped through the dialog, so a key
// takes the same way as in a running program. The dialog procedures record what reaches them in
// the shared commands vector and the two init variables, which SetUp resets, and tests clear
// commands again before the step they measure. Expected pixel values rest on base units of 6 by 13
// until a test changes them.
struct command {
    unsigned long id;
    unsigned long code;
    unsigned long sender;
    bool operator==(command const&) const = default;
};

std::vector<command> commands;
long initparam = 0;
unsigned long initfocus = 0;

// Returning 1 for WM_INITDIALOG lets the dialog manager set the focus to the first tab stop.
// WM_COMMAND is split into control id, notification code and sender, and WM_DESTROY is logged so
// that a test can see a dialog go that it never got a handle for.
longptr formproc(unsigned long dialog, unsigned int message, ulongptr wparam, longptr lparam) {
    switch (message) {
    case WM_INITDIALOG:
        initparam = lparam;
        initfocus = wparam;
        return 1;
    case WM_COMMAND:
        commands.push_back({loword(wparam), hiword(wparam), static_cast<unsigned long>(lparam)});
        return 1;
    case WM_DESTROY:
        messagelog().push_back({dialog, message, wparam, lparam});
        return 0;
    default:
        return 0;
    }
}

class dialogs : public vektest::windowtest {
  protected:
    void SetUp() override {
        vektest::windowtest::SetUp();
        module = loadmodule(VEK_FIXTURE_DIALOGS);
        // Stops here if the module did not load, as a zero handle would make the tests fail for
        // the wrong reason.
        ASSERT_NE(module, 0u);
        commands.clear();
        initparam = 0;
        initfocus = 0;
    }
    void TearDown() override {
        // The base fixture is torn down first, while the module its windows were made from is
        // still loaded.
        vektest::windowtest::TearDown();
        freemodule(module);
    }

    // Gives a visible form that has settled: its startup messages are pumped and the commands they
    // caused are dropped. The focus is then on IDC_NAME, where most keyboard tests start.
    unsigned long form() {
        unsigned long dialog = createdialogparam(module, IDD_FORM, 0, formproc, 1234);
        EXPECT_NE(dialog, 0u);
        showwindow(dialog, SW_SHOW);
        vektest::pump(dialog);
        commands.clear();
        return dialog;
    }

    unsigned long item(unsigned long dialog, int id) { return getdlgitem(dialog, id); }

    std::string text(unsigned long window) {
        char buffer[256];
        int count = getwindowtext(window, buffer, sizeof buffer);
        return std::string(buffer, static_cast<std::size_t>(count));
    }

    // Shift is already released in the input layer when pump handles the key, so Shift+Tab works
    // only if getkeystate reports the state that belongs to the message being handled.
    void key(unsigned long dialog, unsigned int k, bool shift = false) {
        if (shift) {
            inputkeydown(VK_SHIFT);
        }
        inputkey(k);
        if (shift) {
            inputkeyup(VK_SHIFT);
        }
        vektest::pump(dialog);
    }

    // Clicks the middle of the control in screen coordinates. Press and release are both entered
    // before the pump runs.
    void clickat(unsigned long dialog, unsigned long control) {
        windowrect rect;
        getwindowrect(control, &rect);
        long x = (rect.left + rect.right) / 2;
        long y = (rect.top + rect.bottom) / 2;
        inputmousedown(VK_LBUTTON, x, y);
        inputmouseup(VK_LBUTTON, x, y);
        vektest::pump(dialog);
    }

    ulongptr module = 0;
};

TEST_F(dialogs, templatesaremadeindialogunits) {
    EXPECT_TRUE(hasdialog(module, IDD_FORM));
    EXPECT_FALSE(hasdialog(module, 12345));
    unsigned long dialog = createdialogparam(module, IDD_FORM, 0, formproc, 1234);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(initparam, 1234);
    // Creation passes the first tab stop in wparam, and the focus goes there because formproc
    // answers 1.
    EXPECT_EQ(initfocus, item(dialog, IDC_NAME)) << "the first tab stop";
    EXPECT_EQ(getfocus(), item(dialog, IDC_NAME));
    EXPECT_EQ(text(dialog), "Form");
    char name[16];
    getclassname(dialog, name, sizeof name);
    EXPECT_STREQ(name, "#32770");

    // 6 x 13 base units: x * 6 / 4 and y * 13 / 8, rounded.
    windowrect client;
    getclientrect(dialog, &client);
    // 200 units * 6 / 4 = 300 across and 120 * 13 / 8 = 195 down.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 195);
    windowpoint origin{0, 0};
    clienttoscreen(dialog, &origin);
    EXPECT_EQ(origin.x, 15);
    // 20 units * 13 / 8 = 32.5, rounded up to 33. The frame is outside this point, as the template
    // places the client area.
    EXPECT_EQ(origin.y, 33);
    windowrect rect;
    getwindowrect(item(dialog, IDC_NAME), &rect);
    EXPECT_EQ(rect.left - origin.x, 75);
    EXPECT_EQ(rect.top - origin.y, 8);
    EXPECT_EQ(rect.right - rect.left, 150);
    // 12 units * 13 / 8 = 19.5 gives 20, another half that has to round up.
    EXPECT_EQ(rect.bottom - rect.top, 20);

    EXPECT_FALSE(iswindowvisible(dialog)) << "the template is not WS_VISIBLE";
    EXPECT_FALSE(iswindowvisible(item(dialog, IDC_HIDDEN)));
    // The low four bits of a button's style hold its type.
    EXPECT_EQ(getwindowlong(item(dialog, IDC_CHECK), GWL_STYLE) & 0xF, long(BS_AUTOCHECKBOX));
    // No one has sent DM_SETDEFID; the id was noted while the controls were made.
    EXPECT_EQ(sendmessage(dialog, DM_GETDEFID, 0, 0),
              static_cast<long>(makelong(IDOK, DC_HASDEFID)));
    EXPECT_EQ(text(item(dialog, IDC_LABEL)), "&Name:");
    unsigned long start = 0;
    unsigned long end = 0;
    sendmessage(item(dialog, IDC_NAME), EM_GETSEL, reinterpret_cast<ulongptr>(&start),
                reinterpret_cast<longptr>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u) << "an empty field";

    windowrect units{0, 0, 8, 8};
    // 8 * 6 / 4 = 12 and 8 * 13 / 8 = 13.
    ASSERT_TRUE(mapdialogrect(dialog, &units));
    EXPECT_EQ(units.right, 12);
    EXPECT_EQ(units.bottom, 13);
    // The new units count for templates made from here on: the field's 50 units now give 50 * 8 /
    // 4 = 100 pixels instead of 75.
    setdialogbaseunits(8, 16);
    unsigned long larger = createdialogparam(module, IDD_FORM, 0, formproc, 0);
    getwindowrect(item(larger, IDC_NAME), &rect);
    origin = {0, 0};
    clienttoscreen(larger, &origin);
    EXPECT_EQ(rect.left - origin.x, 100);
    EXPECT_EQ(getdialogbaseunits(), static_cast<long>(makelong(8, 16)));
}

TEST_F(dialogs, failedtemplatesmakenothing) {
    EXPECT_EQ(createdialogparam(module, 12345, 0, formproc, 0), 0u);
    EXPECT_EQ(createdialogparam(0, IDD_FORM, 0, formproc, 0), 0u);
    // Emptied so that the one entry expected below must come from the broken template.
    messagelog().clear();
    EXPECT_EQ(createdialogparam(module, IDD_BROKEN, 0, formproc, 0), 0u);
    // A logged WM_DESTROY also shows that the dialog procedure was attached before the controls
    // were made.
    ASSERT_EQ(messagelog().size(), 1u) << "the half-made dialog was destroyed";
    EXPECT_FALSE(iswindow(messagelog()[0].window));
    EXPECT_EQ(initparam, 0) << "no initialisation";
    // The modal call reports the same failure as -1, since 0 could be a real result.
    EXPECT_EQ(dialogboxparam(module, IDD_BROKEN, 0, formproc, 0), -1);
}

TEST_F(dialogs, tabandshifttabgoroundthetabstops) {
    unsigned long dialog = form();
    // Starts after IDC_NAME, which has the focus already, and ends on it to cover the wrap. Of the
    // radio buttons just the first is a stop; the others are reached with the arrows.
    std::vector<int> const order = {IDC_AGE, IDC_CHECK, IDC_RADIO1, IDOK, IDCANCEL, IDC_NAME};
    for (int id : order) {
        key(dialog, VK_TAB);
        EXPECT_EQ(getfocus(), item(dialog, id)) << id;
    }
    // Skips the last entry, IDC_NAME, because the focus is standing on it, and walks back as far
    // as IDC_AGE.
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
        key(dialog, VK_TAB, true);
        EXPECT_EQ(getfocus(), item(dialog, *it)) << *it;
    }
    // One more step back from the first entry wraps round to IDC_NAME.
    key(dialog, VK_TAB, true);
    EXPECT_EQ(getfocus(), item(dialog, IDC_NAME));
}

TEST_F(dialogs, arrowsmoveinsidearadiogroupandchoose) {
    unsigned long dialog = form();
    unsigned long radio1 = item(dialog, IDC_RADIO1);
    unsigned long radio2 = item(dialog, IDC_RADIO2);
    unsigned long radio3 = item(dialog, IDC_RADIO3);
    setfocus(item(dialog, IDC_CHECK));
    // Moving the focus by hand has already sent notifications, which would spoil the exact
    // comparison below.
    commands.clear();
    key(dialog, VK_TAB);
    EXPECT_EQ(getfocus(), radio1);
    EXPECT_EQ(sendmessage(radio1, BM_GETCHECK, 0, 0), static_cast<long>(BST_CHECKED))
        << "a radio button reached by the keyboard is chosen";
    // Gaining the focus must produce exactly one click notification.
    EXPECT_EQ(commands, (std::vector<command>{{IDC_RADIO1, BN_CLICKED, radio1}}));
    key(dialog, VK_DOWN);
    EXPECT_EQ(getfocus(), radio2);
    EXPECT_EQ(sendmessage(radio2, BM_GETCHECK, 0, 0), static_cast<long>(BST_CHECKED));
    EXPECT_EQ(sendmessage(radio1, BM_GETCHECK, 0, 0), static_cast<long>(BST_UNCHECKED));
    // From the second button to the third, then round to the first. The hidden control in the
    // group is stepped over and does not end it.
    key(dialog, VK_DOWN);
    key(dialog, VK_DOWN);
    EXPECT_EQ(getfocus(), radio1) << "round the group, past the hidden field";
    // Going up from the first button wraps to the end of the group, so the third is reached by the
    // backward wrap.
    key(dialog, VK_UP);
    EXPECT_EQ(getfocus(), radio3);
    EXPECT_EQ(sendmessage(radio2, BM_GETCHECK, 0, 0), static_cast<long>(BST_UNCHECKED));
}

TEST_F(dialogs, enterclicksthefocusedbuttonorthedefaultone) {
    unsigned long dialog = form();
    unsigned long cancel = item(dialog, IDCANCEL);
    // The form's default is IDOK, so a Cancel command proves that the focused button comes before
    // the default.
    setfocus(cancel);
    commands.clear();
    key(dialog, VK_RETURN);
    EXPECT_EQ(commands, (std::vector<command>{{IDCANCEL, BN_CLICKED, cancel}}))
        << "Enter clicks the focused push button";
    commands.clear();
    // The default id may name any control. The check box doesn't become a push button, yet Enter
    // in the edit field now sends its id.
    sendmessage(dialog, DM_SETDEFID, IDC_CHECK, 0);
    setfocus(item(dialog, IDC_NAME));
    commands.clear();
    key(dialog, VK_RETURN);
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, static_cast<unsigned long>(IDC_CHECK));
}

TEST_F(dialogs, enterandescapereachthedialogfromanedit) {
    unsigned long dialog = form();
    key(dialog, VK_RETURN);
    key(dialog, VK_ESCAPE);
    // The sender is the button's handle though the focus stayed in the field: the commands come
    // from the dialog and not from a click on the button.
    std::vector<command> const expected = {
        {IDOK, BN_CLICKED, item(dialog, IDOK)},
        {IDCANCEL, BN_CLICKED, item(dialog, IDCANCEL)},
    };
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(getfocus(), item(dialog, IDC_NAME));
    EXPECT_EQ(text(item(dialog, IDC_NAME)), "") << "no characters reached the field";
    commands.clear();
    // The close request is posted as a Cancel command, so it takes a pump to arrive. formproc just
    // records it, which is why the dialog lives on.
    sendmessage(dialog, WM_CLOSE, 0, 0);
    vektest::pump(dialog);
    EXPECT_EQ(commands, (std::vector<command>{{IDCANCEL, BN_CLICKED, item(dialog, IDCANCEL)}}));
    EXPECT_TRUE(iswindow(dialog));
}

TEST_F(dialogs, editfieldstaketyping) {
    unsigned long dialog = form();
    unsigned long name = item(dialog, IDC_NAME);
    for (unsigned int k : {unsigned('A'), unsigned('B'), unsigned('C')}) {
        key(dialog, k);
    }
    // Lower case, because Shift was not held.
    EXPECT_EQ(text(name), "abc");
    long changes = 0;
    // Counts EN_CHANGE alone, so other notifications from the field don't matter.
    for (command const& c : commands) {
        changes += c.id == IDC_NAME && c.code == EN_CHANGE ? 1 : 0;
    }
    EXPECT_EQ(changes, 3);
    key(dialog, VK_BACK);
    EXPECT_EQ(text(name), "ab");
    key(dialog, VK_HOME);
    inputkeydown(VK_SHIFT);
    // The arrow must reach the edit field and not move the focus, which depends on the field
    // asking for arrow keys. EM_GETSEL packs the start in the low word and the end in the high
    // word.
    inputkey(VK_RIGHT);
    inputkeyup(VK_SHIFT);
    vektest::pump(dialog);
    EXPECT_EQ(sendmessage(name, EM_GETSEL, 0, 0), static_cast<long>(makelong(0, 1)));
    inputchar('X');
    vektest::pump(dialog);
    // The typed character replaces the selected "a". The caret is then behind the X, so Delete
    // takes the "b".
    EXPECT_EQ(text(name), "Xb");
    key(dialog, VK_DELETE);
    EXPECT_EQ(text(name), "X");

    // An end of -1 stands for the end of the text, here 1.
    sendmessage(name, EM_SETSEL, 0, -1);
    EXPECT_EQ(sendmessage(name, EM_GETSEL, 0, 0), static_cast<long>(makelong(0, 1)));
    sendmessage(name, EM_REPLACESEL, 0, reinterpret_cast<longptr>("hello"));
    EXPECT_EQ(text(name), "hello");
    sendmessage(name, EM_SETSEL, 1, 3);
    EXPECT_EQ(sendmessage(name, EM_GETSEL, 0, 0), static_cast<long>(makelong(1, 3)));
    // A start of -1 drops the selection and leaves the caret at its end, 3.
    sendmessage(name, EM_SETSEL, static_cast<unsigned long>(-1), 0);
    EXPECT_EQ(sendmessage(name, EM_GETSEL, 0, 0), static_cast<long>(makelong(3, 3)));
    commands.clear();
    setwindowtext(name, "set");
    // Setting the text from outside puts the caret back to 0 but still reports EN_CHANGE.
    EXPECT_EQ(sendmessage(name, EM_GETSEL, 0, 0), 0);
    EXPECT_EQ(commands.back(), (command{IDC_NAME, EN_CHANGE, name}));
    // With "set" in the field, the "s" fills it to four characters and the "!" is refused with
    // EN_MAXTEXT.
    sendmessage(name, EM_LIMITTEXT, 4, 0);
    sendmessage(name, EM_SETSEL, 3, 3);
    inputchar('s');
    inputchar('!');
    vektest::pump(dialog);
    EXPECT_EQ(text(name), "sets");
    EXPECT_EQ(commands.back(), (command{IDC_NAME, EN_MAXTEXT, name}));

    unsigned long age = item(dialog, IDC_AGE);
    unsigned long beeps = beepcount();
    key(dialog, VK_TAB);
    EXPECT_EQ(getfocus(), age);
    key(dialog, 'X');
    key(dialog, '4');
    EXPECT_EQ(text(age), "4");
    EXPECT_EQ(beepcount(), beeps + 1) << "a number field refuses a letter";
    commands.clear();
    key(dialog, VK_TAB);
    // The field hears of losing the focus before anything else is reported, so its notification
    // comes first.
    EXPECT_EQ(commands.front(), (command{IDC_AGE, EN_KILLFOCUS, age}));
}

TEST_F(dialogs, checkboxesfollowclicks) {
    unsigned long dialog = form();
    unsigned long check = item(dialog, IDC_CHECK);
    clickat(dialog, check);
    EXPECT_EQ(sendmessage(check, BM_GETCHECK, 0, 0), static_cast<long>(BST_CHECKED));
    EXPECT_EQ(getfocus(), check);
    EXPECT_EQ(commands.front(), (command{IDC_NAME, EN_KILLFOCUS, item(dialog, IDC_NAME)}));
    EXPECT_EQ(commands.back(), (command{IDC_CHECK, BN_CLICKED, check}));
    // Exactly two commands: the edit field losing the focus, then the click.
    EXPECT_EQ(commands.size(), 2u);
    clickat(dialog, check);
    EXPECT_EQ(sendmessage(check, BM_GETCHECK, 0, 0), static_cast<long>(BST_UNCHECKED));

    // Pressed, dragged off and released outside: no click.
    commands.clear();
    windowrect rect;
    getwindowrect(check, &rect);
    inputmousedown(VK_LBUTTON, rect.left + 2, rect.top + 2);
    vektest::pump(dialog);
    // The press captures the mouse, and that is how the check box hears of a release outside its
    // own area.
    EXPECT_EQ(getcapture(), check);
    EXPECT_NE(sendmessage(check, BM_GETSTATE, 0, 0) & static_cast<long>(BST_PUSHED), 0);
    inputmousemove(rect.right + 40, rect.bottom + 40);
    inputmouseup(VK_LBUTTON, rect.right + 40, rect.bottom + 40);
    vektest::pump(dialog);
    EXPECT_EQ(getcapture(), 0u);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(sendmessage(check, BM_GETCHECK, 0, 0), static_cast<long>(BST_UNCHECKED));

    // The space bar clicks the focused button.
    key(dialog, VK_SPACE);
    EXPECT_EQ(sendmessage(check, BM_GETCHECK, 0, 0), static_cast<long>(BST_CHECKED));
    // BM_CLICK toggles like a real click, with no input involved.
    sendmessage(check, BM_CLICK, 0, 0);
    EXPECT_EQ(sendmessage(check, BM_GETCHECK, 0, 0), static_cast<long>(BST_UNCHECKED));
}

// The init parameter picks how the dialog ends: 1 by a timer after 500 ms, 2 by a message posted
// to itself, 3 by the first click command, whose id becomes the result, and 4 not at all. It is
// kept in a static because WM_COMMAND arrives later without it.
longptr modalproc(unsigned long dialog, unsigned int message, ulongptr wparam, longptr lparam) {
    static long ending = 0;
    switch (message) {
    case WM_INITDIALOG:
        ending = lparam;
        if (lparam == 1) {
            settimer(dialog, 9, 500, nullptr);
        } else if (lparam == 2) {
            postmessage(dialog, WM_USER, 0, 0);
        }
        return 1;
    case WM_TIMER:
        // Reuses the fields of command for other facts: the timer's id, the time it fired, and
        // whether the owner was enabled just then.
        commands.push_back({static_cast<unsigned long>(wparam), tickcount(),
                            iswindowenabled(getwindow(dialog, GW_OWNER))});
        enddialog(dialog, 42);
        return 1;
    case WM_USER:
        enddialog(dialog, 7);
        return 1;
    case WM_COMMAND:
        if (ending == 3 && hiword(wparam) == BN_CLICKED) {
            enddialog(dialog, static_cast<long>(loword(wparam)));
        }
        return 1;
    default:
        return 0;
    }
}

TEST_F(dialogs, modaldialogsrununtiltheirend) {
    unsigned long owner = makewindow(0, 0, 300, 300);
    EXPECT_EQ(dialogboxparam(module, IDD_FORM, owner, modalproc, 1), 42);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, 9u);
    // An exact 500 means that the tick count started at 0 and moved on only by the wait for the
    // timer.
    EXPECT_EQ(commands[0].code, 500u) << "the loop waited for the timer";
    EXPECT_EQ(commands[0].sender, 0u) << "the owner is disabled while the dialog runs";
    EXPECT_TRUE(iswindowenabled(owner));
    // The owner must be active again and not merely enabled.
    EXPECT_EQ(getactivewindow(), owner);

    EXPECT_EQ(dialogboxparam(module, IDD_FORM, owner, modalproc, 2), 7);
    // Entered before the dialog exists, so its own loop has to take the key out of the queue and
    // turn it into a Cancel command.
    inputkey(VK_ESCAPE);
    EXPECT_EQ(dialogboxparam(module, IDD_FORM, owner, modalproc, 3), IDCANCEL)
        << "Escape reached the dialog through its loop";
    // With no timer, input or message left, getmessage fails instead of blocking forever, and the
    // loop gives -1.
    EXPECT_EQ(dialogboxparam(module, IDD_FORM, owner, modalproc, 4), -1) << "nothing could end it";
    EXPECT_TRUE(iswindowenabled(owner));

    // The quit request is already waiting when the dialog starts. Its loop must stop at once and
    // post the request again with the same exit code, 5.
    postquitmessage(5);
    EXPECT_EQ(dialogboxparam(module, IDD_FORM, owner, modalproc, 4), -1);
    message msg;
    EXPECT_EQ(getmessage(&msg, 0, 0, 0), 0) << "the quit request is kept for the outer loop";
    EXPECT_EQ(msg.wparam, 5u);
}

TEST_F(dialogs, childpanelstakepartinthehostsnavigation) {
    unsigned long host = createdialogparam(module, IDD_HOST, 0, formproc, 0);
    ASSERT_NE(host, 0u);
    EXPECT_TRUE(iswindowvisible(host));
    // Made as a child of the host after the host's own controls, so its list comes behind them in
    // the tab order.
    unsigned long panel = createdialogparam(module, IDD_PANEL, host, formproc, 0);
    ASSERT_NE(panel, 0u);
    EXPECT_EQ(getancestor(panel, GA_PARENT), host);
    EXPECT_NE(getwindowlong(panel, GWL_EXSTYLE) & static_cast<long>(WS_EX_CONTROLPARENT), 0);
    unsigned long list = item(panel, IDC_LIST);
    setfocus(item(host, IDC_NAME));
    // The focus passes from the host's last control into the panel and from there round to the
    // host's first, as if the list belonged to the host directly.
    std::vector<unsigned long> const order = {item(host, IDCANCEL), list, item(host, IDC_NAME)};
    for (unsigned long expected : order) {
        key(host, VK_TAB);
        EXPECT_EQ(getfocus(), expected);
    }
    destroywindow(host);
    // Destroying the host takes the panel with it; the test never destroys the panel itself.
    EXPECT_FALSE(iswindow(panel));
}

} // namespace
