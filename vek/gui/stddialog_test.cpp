// Tests of the standard dialogs driven through the input layer: message-box buttons and
// results, the colour chooser with its custom colours, open and save dialogs for one and
// several files, and the folder browser, with paths in standard form over a mapped drive.
#include "vek/gui/stddialog.h"

#include "tests/testsupport/tempfolder.h"
#include "vek/gdi/gdiapi.h"
#include "vek/testsupport/windowlog.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/windowsystem/dialogs/commondialogs.h"
#include "vek/windowsystem/dialogs/dialogbuilder.h"
#include "vek/windowsystem/input.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vek::platform;
using vekgui::stddialog;
using vekutil::filesys;
using vekutil::text;

// What the user does once a modal dialog is up: run with the active dialog, from a timer of the
// thread that fires when the dialog's loop has nothing else to do. Input it queues is taken by
// that loop.
std::vector<std::function<void(unsigned long)>> steps;
// Drives modal dialogs from inside their own message loops. A test queues steps with whenshown and
// then makes the blocking stddialog call; the timer fires in that loop, and runstep hands the
// active dialog to the next step, which reads controls and queues input. Results are checked once
// the call has returned, so steps mostly capture locals of the test by reference. The stddialogs
// fixture supplies an owner window, and filedialogs adds a temporary folder seen as drive X.
// Custom colours confirmed in one test stay for later ones in the same process.
unsigned long steptimer = 0;

void runstep(unsigned long, unsigned int, unsigned long id, unsigned long) {
    // A timer goes on firing until it is killed, so it is stopped before the step runs and a new
    // one is set only if steps remain.
    killtimer(0, id);
    steptimer = 0;
    if (steps.empty()) {
        return;
    }
    // Copied and removed from the queue before it is called, so the function stays alive even if
    // the step changes `steps`.
    auto step = steps.front();
    steps.erase(steps.begin());
    step(getactivewindow());
    if (!steps.empty()) {
        steptimer = settimer(0, 0, 10, runstep);
    }
}

// The steps run one after the other, each once the previous one's input has been taken.
void whenshown(std::vector<std::function<void(unsigned long)>> actions) {
    // Has to come before the dialog call, which does not return until the dialog closes. Steps
    // still queued from before are replaced.
    steps = std::move(actions);
    steptimer = settimer(0, 0, 10, runstep);
}

windowpoint centreof(unsigned long window) {
    windowrect r;
    // Screen coordinates, the same ones the mouse input functions take.
    getwindowrect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void click(unsigned long dialog, int id) {
    windowpoint const at = centreof(getdlgitem(dialog, id));
    // The input is only queued here. Its effect can be read in the next step, not later in the
    // same one.
    inputmousedown(VK_LBUTTON, at.x, at.y);
    inputmouseup(VK_LBUTTON, at.x, at.y);
}

void type(std::string const& chars) {
    for (char c : chars) {
        // Without the cast, a byte above 127 would turn negative where char is signed.
        inputchar(static_cast<unsigned char>(c));
    }
}

// Clicks an edit field, empties it with the keyboard and types the text.
void retype(unsigned long dialog, int id, std::string const& chars) {
    click(dialog, id);
    inputkey(VK_END);
    // Backspace deletes to the left, so the caret goes to the end first and one press is queued
    // per character: "127" takes three. The length is read while the step runs, before the queued
    // keys are taken, so whatever changes the field must happen in an earlier step.
    for (int k = getwindowtextlength(getdlgitem(dialog, id)); k > 0; --k) {
        inputkey(VK_BACK);
    }
    type(chars);
}

std::string textof(unsigned long dialog, int id) {
    return windowtext(getdlgitem(dialog, id));
}

std::vector<std::string> listof(unsigned long dialog, int id) {
    unsigned long const list = getdlgitem(dialog, id);
    std::vector<std::string> lines;
    long const count = sendmessage(list, LB_GETCOUNT, 0, 0);
    for (long k = 0; k < count; ++k) {
        // Sized without the closing NUL; LB_GETTEXT writes that NUL onto the string's own
        // terminator, so the line compares equal to a plain literal.
        std::string line(static_cast<std::size_t>(
                             sendmessage(list, LB_GETTEXTLEN, static_cast<unsigned long>(k), 0)),
                         '\0');
        sendmessage(list, LB_GETTEXT, static_cast<unsigned long>(k),
                    reinterpret_cast<vek::platform::longptr>(line.data()));
        lines.push_back(line);
    }
    return lines;
}

// The screen point of a list line, found by its text.
windowpoint lineof(unsigned long dialog, int id, std::string const& line) {
    unsigned long const list = getdlgitem(dialog, id);
    // A start index of -1 searches the list from its first line.
    long const index = sendmessage(list, LB_FINDSTRINGEXACT, static_cast<unsigned long>(-1),
                                   reinterpret_cast<vek::platform::longptr>(line.c_str()));
    EXPECT_GE(index, 0) << line;
    windowrect r;
    sendmessage(list, LB_GETITEMRECT, static_cast<unsigned long>(index),
                reinterpret_cast<vek::platform::longptr>(&r));
    // The item rectangle is in the list's client coordinates, so its middle has to be converted
    // before it can be used for mouse input.
    windowpoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    clienttoscreen(list, &at);
    return at;
}

void clickline(unsigned long dialog, int id, std::string const& line, bool shift = false) {
    windowpoint const at = lineof(dialog, id, line);
    if (shift) {
        // Shift goes down before the click and up after it, so the click extends the selection and
        // later input is not affected by a key still held.
        inputkeydown(VK_SHIFT);
    }
    inputmousedown(VK_LBUTTON, at.x, at.y);
    inputmouseup(VK_LBUTTON, at.x, at.y);
    if (shift) {
        inputkeyup(VK_SHIFT);
    }
}

void doubleclickline(unsigned long dialog, int id, std::string const& line) {
    // Two clicks queued at the same point count as a double click. Both points are worked out
    // before the list reacts to the first.
    clickline(dialog, id, line);
    clickline(dialog, id, line);
}

// Gives each test a live owner window and an empty step queue.
class stddialogs : public vektest::windowtest {
  protected:
    void SetUp() override {
        vektest::windowtest::SetUp();
        steps.clear();
        owner = makewindow(100, 100, 400, 300);
        ASSERT_NE(owner, 0u);
    }
    void TearDown() override {
        // A step left over from a failed test may hold references to that test's locals, so it
        // must not run in a later dialog.
        steps.clear();
        vektest::windowtest::TearDown();
    }
    unsigned long owner = 0;
};

// Message box.

constexpr int iconid = 20;
constexpr int messageid = 21;

// One row: the button value passed in, the ids that must be present, the id to click and the
// result expected from stddialog::message.
struct boxcase {
    unsigned short buttons;
    std::vector<int> shown;
    int pressed;
    unsigned short result;
};

TEST_F(stddialogs, messageboxresultsforeachbuttontable) {
    // Every button of every set is pressed once. The row with 7 covers a value outside 1 to 3,
    // which falls back to OK alone.
    boxcase const cases[] = {
        {0, {IDOK}, IDOK, 1},
        {1, {IDOK, IDCANCEL}, IDOK, 1},
        {1, {IDOK, IDCANCEL}, IDCANCEL, 2},
        {2, {IDYES, IDNO}, IDYES, 3},
        {2, {IDYES, IDNO}, IDNO, 4},
        {3, {IDYES, IDNO, IDCANCEL}, IDYES, 3},
        {3, {IDYES, IDNO, IDCANCEL}, IDNO, 4},
        {3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, 2},
        {7, {IDOK}, IDOK, 1},
    };
    for (boxcase const& c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " pressing " << c.pressed);
        std::vector<int> shown;
        // Starts as true so that a step that never ran makes the modal check below fail.
        bool ownerenabled = true;
        whenshown({[&](unsigned long box) {
            for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
                // getdlgitem gives 0 for an id the box does not have, so `shown` ends up with
                // exactly the buttons present.
                if (getdlgitem(box, id) != 0) {
                    shown.push_back(id);
                }
            }
            ownerenabled = iswindowenabled(owner);
            click(box, c.pressed);
        }});
        EXPECT_EQ(stddialog::message(owner, "Caption", "Message", c.buttons, 0), c.result);
        std::vector<int> expected = c.shown;
        // The step looks for Cancel before Yes and No while the table lists it last, so both lists
        // are sorted before they are compared.
        std::sort(expected.begin(), expected.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected);
        EXPECT_FALSE(ownerenabled) << "the box is modal";
        EXPECT_TRUE(iswindowenabled(owner));
    }
}

TEST_F(stddialogs, messageboxclosedorescapedgivescancel) {
    // Sets 0 and 2 have no Cancel button, yet closing the box must still give 2. The Escape half
    // also runs without an owner.
    for (unsigned short buttons : {0, 1, 2, 3}) {
        SCOPED_TRACE(buttons);
        whenshown({[](unsigned long box) { postmessage(box, WM_CLOSE, 0, 0); }});
        EXPECT_EQ(stddialog::message(owner, "c", "m", buttons, 0), 2);
        whenshown({[](unsigned long) { inputkey(VK_ESCAPE); }});
        EXPECT_EQ(stddialog::message(0, "c", "m", buttons, 0), 2);
    }
}

TEST_F(stddialogs, messageboxkeyboardpressesthefocusedbutton) {
    // No step is needed: keys queued before the call wait until the box's own loop takes them.
    inputkey(VK_RETURN);
    EXPECT_EQ(stddialog::message(owner, "c", "m", 2, 0), 3) << "the first button has the focus";
    // Tab moves from Yes to No in the three-button box and Space presses it, giving 4.
    inputkey(VK_TAB);
    inputkey(VK_SPACE);
    EXPECT_EQ(stddialog::message(owner, "c", "m", 3, 0), 4);
}

TEST_F(stddialogs, messageboxshowsitstextcaptionandicon) {
    struct iconcase {
        unsigned short icon;
        char const* sign;
    };
    iconcase const cases[] = {{0, "i"}, {1, "!"}, {2, "X"}, {3, nullptr}, {100, nullptr}};
    for (iconcase const& c : cases) {
        SCOPED_TRACE(c.icon);
        std::string caption, message;
        // Starts as nonzero so that the cases without an icon pass only if the step really looked
        // and found no control.
        unsigned long icon = 1;
        std::string sign;
        whenshown({[&](unsigned long box) {
            caption = windowtext(box);
            message = textof(box, messageid);
            icon = getdlgitem(box, iconid);
            sign = icon != 0 ? textof(box, iconid) : "";
            click(box, IDOK);
        }});
        EXPECT_EQ(stddialog::message(owner, "Render", "Two lines\nof text", 0, c.icon), 1);
        EXPECT_EQ(caption, "Render");
        EXPECT_EQ(message, "Two lines\nof text");
        if (c.sign == nullptr) {
            EXPECT_EQ(icon, 0u);
        } else {
            EXPECT_EQ(sign, c.sign);
        }
    }
}

// Colour chooser.

constexpr int redid = 706;
constexpr int greenid = 707;
constexpr int blueid = 708;
constexpr int swatchid = 709;
constexpr int addid = 712;
// Custom colour k is the control firstcustomid + k, counted from 0.
constexpr int firstcustomid = 720;

TEST_F(stddialogs, colourcancelledcomesbackroundeddown) {
    // The bytes are 127.5, 63.75 and 255 truncated to 127, 63 and 255. Red and green therefore
    // come back slightly lower, while blue returns exactly.
    vek::color value{0.5f, 0.25f, 1.0f, 0.75f};
    std::string shown[3];
    whenshown({[&](unsigned long chooser) {
        shown[0] = textof(chooser, redid);
        shown[1] = textof(chooser, greenid);
        shown[2] = textof(chooser, blueid);
        // Changes the colour inside the chooser before cancelling, to show that the typed 9 does
        // not reach `value`.
        retype(chooser, redid, "9");
        click(chooser, IDCANCEL);
    }});
    EXPECT_FALSE(stddialog::color(owner, "Background", value));
    EXPECT_EQ(shown[0], "127");
    EXPECT_EQ(shown[1], "63");
    EXPECT_EQ(shown[2], "255");
    EXPECT_EQ(value.red, 127.0f / 255.0f);
    EXPECT_EQ(value.green, 63.0f / 255.0f);
    EXPECT_EQ(value.blue, 1.0f);
    EXPECT_EQ(value.alpha, 0.75f) << "alpha is not touched";
}

TEST_F(stddialogs, colourconfirmedtakesthetypedcolour) {
    vek::color value{0.0f, 0.0f, 0.0f, 1.0f};
    whenshown({[](unsigned long chooser) {
        retype(chooser, redid, "200");
        retype(chooser, greenid, "300");
        retype(chooser, blueid, "7");
        inputkey(VK_RETURN);
    }});
    EXPECT_TRUE(stddialog::color(owner, "", value));
    EXPECT_EQ(value.red, 200.0f / 255.0f);
    EXPECT_EQ(value.green, 1.0f) << "a field beyond 255 counts as 255";
    EXPECT_EQ(value.blue, 7.0f / 255.0f);
}

TEST_F(stddialogs, colourstartbytekeepsthelowbits) {
    // 0.999 × 255 is 254.745, which truncates to 254 and is not rounded up to 255.
    vek::color value{2.0f, -0.5f, 0.999f, 0.0f};
    std::string shown[3];
    whenshown({[&](unsigned long chooser) {
        shown[0] = textof(chooser, redid);
        shown[1] = textof(chooser, greenid);
        shown[2] = textof(chooser, blueid);
        inputkey(VK_ESCAPE);
    }});
    EXPECT_FALSE(stddialog::color(0, "", value));
    EXPECT_EQ(shown[0], "254") << "510 & 255";
    EXPECT_EQ(shown[1], "129") << "-127 & 255";
    EXPECT_EQ(shown[2], "254");
}

// One process-wide set: the colours added in a confirmed chooser are there in the next one.
TEST_F(stddialogs, customcolourskeptfortheprocess) {
    vek::color value{};
    // Choosing the custom slot, typing and adding are separate steps because clicking a slot loads
    // its colour into the fields, and retype counts the characters it finds when its step runs.
    whenshown({[](unsigned long chooser) { click(chooser, firstcustomid + 5); },
               [](unsigned long chooser) {
                   retype(chooser, redid, "40");
                   retype(chooser, greenid, "20");
                   retype(chooser, blueid, "30");
               },
               [](unsigned long chooser) {
                   click(chooser, addid);
                   click(chooser, IDOK);
               }});
    // The rest of the test reads what this chooser stored, so it stops here if the chooser was not
    // confirmed.
    ASSERT_TRUE(stddialog::color(owner, "", value));

    std::string seen[3];
    whenshown({[](unsigned long chooser) { click(chooser, firstcustomid + 5); },
               [&](unsigned long chooser) {
                   seen[0] = textof(chooser, redid);
                   seen[1] = textof(chooser, greenid);
                   seen[2] = textof(chooser, blueid);
                   click(chooser, firstcustomid + 6);
               },
               [](unsigned long chooser) {
                   // Relies on no other test in this process confirming a chooser that filled slot
                   // 6.
                   EXPECT_EQ(textof(chooser, redid), "0") << "untouched custom colours are black";
                   retype(chooser, blueid, "99");
                   click(chooser, addid);
                   click(chooser, IDCANCEL);
               }});
    EXPECT_FALSE(stddialog::color(owner, "", value));
    EXPECT_EQ(seen[0], "40");
    EXPECT_EQ(seen[1], "20");
    EXPECT_EQ(seen[2], "30");

    std::string aftercancel;
    whenshown({[](unsigned long chooser) { click(chooser, firstcustomid + 6); },
               [&](unsigned long chooser) {
                   aftercancel = textof(chooser, blueid);
                   click(chooser, IDOK);
               }});
    EXPECT_TRUE(stddialog::color(owner, "", value));
    EXPECT_EQ(aftercancel, "0") << "a cancelled chooser keeps its additions to itself";
    // `value` came in with red at 40/255, so 0 shows that clicking the black slot set the colour
    // that was returned.
    EXPECT_EQ(value.red, 0.0f);
}

// The picture's colour at the middle of a control.
gdi::colorref colourat(unsigned long dialog, int id) {
    windowpoint const at = centreof(getdlgitem(dialog, id));
    windowrect frame;
    getwindowrect(dialog, &frame);
    // The picture covers the dialog from its top left corner, so the dialog's screen position is
    // subtracted from the point.
    unsigned char const* p =
        getpicture(dialog)->pixaddress(static_cast<unsigned long>(at.x - frame.left),
                                       static_cast<unsigned long>(at.y - frame.top));
    // The picture stores blue, green, red, while gdi::rgb takes red first.
    return gdi::rgb(p[2], p[1], p[0]);
}

TEST_F(stddialogs, colourswatchesshowthecurrentandthecustomcolours) {
    vek::color value{1.0f, 0.0f, 0.0f, 1.0f};
    gdi::colorref before = 0, current = 0, custom = 0;
    whenshown({[&](unsigned long chooser) {
                   // Read before the queued typing takes effect; the new colours are visible only
                   // from the next step on.
                   before = colourat(chooser, swatchid);
                   retype(chooser, greenid, "128");
                   click(chooser, addid);
               },
               [&](unsigned long chooser) {
                   current = colourat(chooser, swatchid);
                   // No slot was clicked, so the added colour lands in the first one.
                   custom = colourat(chooser, firstcustomid);
                   // Cancelling keeps this orange out of the process-wide custom colours, which
                   // other tests read.
                   inputkey(VK_ESCAPE);
               }});
    EXPECT_FALSE(stddialog::color(owner, "", value));
    EXPECT_EQ(before, gdi::rgb(255, 0, 0));
    EXPECT_EQ(current, gdi::rgb(255, 128, 0));
    EXPECT_EQ(custom, gdi::rgb(255, 128, 0));
}

// File dialogs over a temporary folder mapped as drive X.

constexpr int folderid = 1088;
constexpr int listid = 1120;
constexpr int nameid = 1152;

text tgafilter() {
    // The parts are separated by NUL bytes inside the literal. The compiler adds one more at the
    // end, which together with the written one closes the list.
    static char const bytes[] = "Pictures\0*.tga;*.TGB\0Everything\0*.*\0";
    text filter;
    // The length leaves out the literal's own terminator; the text's terminator then serves as the
    // second closing NUL. Characters are set one by one because building the text from the C
    // string would stop after "Pictures".
    filter.setlength(sizeof bytes - 1);
    for (unsigned long k = 0; k + 1 < sizeof bytes; ++k) {
        filter.setchar(k, bytes[k]);
    }
    return filter;
}

// `temp` must be declared before `drive`, whose initialiser takes the folder's path. The
// environment variable makes that folder appear as drive X until the fixture is destroyed.
class filedialogs : public stddialogs {
  protected:
    void SetUp() override {
        stddialogs::SetUp();
        temp.writefile("a.tga", "a");
        temp.writefile("b.tga", "b");
        // Matches neither pattern of the first filter, so its absence from the list shows that the
        // filter works; e.tgb tests the pattern written in capitals.
        temp.writefile("c.bmp", "c");
        temp.writefile("e.tgb", "e");
        temp.writefile("sub/d.tga", "d");
        // Makes "{stdfx}" stand for X:sub:, so files in that folder come back as "{stdfx}:name".
        filesys::addpath("stdfx", "X:sub:");
    }
    vektest::tempfolder temp;
    vektest::scopedenv drive{"VEK_DRIVE_X", temp.path().string()};
};

TEST_F(filedialogs, openfilestartsinthepathsfolderwithitsname) {
    std::string folder, name;
    std::vector<std::string> lines;
    // The start name need not exist. Only the name confirmed at the end is checked.
    text path = "X:missing.tga";
    whenshown({[&](unsigned long open) {
        folder = textof(open, folderid);
        name = textof(open, nameid);
        lines = listof(open, listid);
        // Typing replaces the start name as a whole, so the field holds "a" and the default
        // extension completes it to a.tga.
        type("a");
        inputkey(VK_RETURN);
    }});
    EXPECT_TRUE(stddialog::openfile(owner, "Pick a picture", tgafilter(), "tga", path));
    EXPECT_EQ(folder, "X:\\");
    EXPECT_EQ(name, "missing.tga");
    EXPECT_EQ(lines, (std::vector<std::string>{"..\\", "sub\\", "a.tga", "b.tga", "e.tgb"}))
        << "the first filter's patterns, without regard to case";
    EXPECT_STREQ(path.cstring(), "X:a.tga") << "the default extension added";
}

TEST_F(filedialogs, openfilewithamacropathgoesinandcomesout) {
    std::string folder, caption;
    text path = "{stdfx}:d.tga";
    whenshown({[&](unsigned long open) {
        folder = textof(open, folderid);
        caption = windowtext(open);
        EXPECT_EQ(textof(open, nameid), "d.tga");
        click(open, IDOK);
    }});
    EXPECT_TRUE(stddialog::openfile(owner, "Pick", tgafilter(), "", path));
    EXPECT_EQ(folder, "X:\\sub\\");
    EXPECT_EQ(caption, "Pick");
    EXPECT_STREQ(path.cstring(), "{stdfx}:d.tga");
}

TEST_F(filedialogs, openfilerefusesamissingfileandkeepsthepathoncancel) {
    text path = "X:b.tga";
    // The running count is compared by difference, since earlier dialogs may have beeped already.
    unsigned long const beeps = beepcount();
    bool stillopen = false;
    whenshown({[](unsigned long open) {
                   retype(open, nameid, "nothere.tga");
                   inputkey(VK_RETURN);
               },
               [&](unsigned long open) {
                   // Shows that Enter on the missing name left the dialog open, so the false
                   // result comes from the Cancel click that follows.
                   stillopen = iswindowvisible(open);
                   click(open, IDCANCEL);
               }});
    EXPECT_FALSE(stddialog::openfile(owner, "", tgafilter(), "", path));
    EXPECT_TRUE(stillopen);
    EXPECT_EQ(beepcount(), beeps + 1);
    EXPECT_STREQ(path.cstring(), "X:b.tga");
}

TEST_F(filedialogs, openfilegoesintofoldersbynameandbydoubleclick) {
    text path = "X:a.tga";
    whenshown({[](unsigned long open) {
                   retype(open, nameid, "sub");
                   // Entering the name of a folder opens it instead of confirming, and each later
                   // step needs the list this one rebuilt.
                   inputkey(VK_RETURN);
               },
               [](unsigned long open) {
                   EXPECT_EQ(textof(open, folderid), "X:\\sub\\");
                   doubleclickline(open, listid, "..\\");
               },
               [](unsigned long open) {
                   EXPECT_EQ(textof(open, folderid), "X:\\");
                   doubleclickline(open, listid, "sub\\");
               },
               [](unsigned long open) { doubleclickline(open, listid, "d.tga"); }});
    EXPECT_TRUE(stddialog::openfile(owner, "", tgafilter(), "", path));
    EXPECT_STREQ(path.cstring(), "{stdfx}:d.tga") << "the macro put back";
}

TEST_F(filedialogs, openfileswithonefile) {
    text path = "X:a.tga";
    text files = "old.tga";
    whenshown({[](unsigned long open) {
        clickline(open, listid, "b.tga");
        click(open, IDOK);
    }});
    EXPECT_TRUE(stddialog::openfiles(owner, "", tgafilter(), "", path, files));
    EXPECT_STREQ(path.cstring(), "X:");
    EXPECT_STREQ(files.cstring(), "b.tga") << "one file replaces the list";
}

TEST_F(filedialogs, openfileswithseveralfileskeepsnamesapart) {
    text path = "X:a.tga";
    text files;
    std::string field;
    whenshown({[](unsigned long open) {
                   clickline(open, listid, "a.tga");
                   // A shift click selects everything from the first line clicked to this one, so
                   // b.tga between them is included and three names come back.
                   clickline(open, listid, "e.tgb", true);
               },
               [&](unsigned long open) {
                   field = textof(open, nameid);
                   inputkey(VK_RETURN);
               }});
    EXPECT_TRUE(stddialog::openfiles(owner, "", tgafilter(), "", path, files));
    EXPECT_EQ(field, "\"a.tga\" \"b.tga\" \"e.tgb\"");
    EXPECT_STREQ(path.cstring(), "X:");
    EXPECT_STREQ(files.cstring(), "a.tga:b.tga:e.tgb");
    ASSERT_EQ(filesys::getitemcount(files), 3u);
    EXPECT_STREQ(filesys::getitem(files, 1).cstring(), "b.tga");
}

TEST_F(filedialogs, openfilesaddsnamesafterwhatthelistheld) {
    struct appendcase {
        char const* before;
        char const* after;
    };
    appendcase const cases[] = {
        {"", "d.tga:x y.tga"},
        {"old.tga", "old.tga:d.tga:x y.tga"},
        {"old.tga:", "old.tga:d.tga:x y.tga"},
    };
    // A name with a space shows that quoted names are split at the quotes and that only the NUL
    // bytes separate them in the result.
    temp.writefile("sub/x y.tga", "x");
    for (appendcase const& c : cases) {
        SCOPED_TRACE(c.before);
        // Set afresh in every round because openfiles overwrites it with the folder.
        text path = "{stdfx}:d.tga";
        text files = c.before;
        whenshown({[](unsigned long) {
            // "d" has no extension, so the default one is added to it alone: the result is d.tga
            // and "x y.tga".
            type("\"d\" \"x y.tga\"");
            inputkey(VK_RETURN);
        }});
        EXPECT_TRUE(stddialog::openfiles(owner, "", tgafilter(), "tga", path, files));
        EXPECT_STREQ(path.cstring(), "X:sub:") << "a folder comes out without its macro";
        EXPECT_STREQ(files.cstring(), c.after);
    }
}

TEST_F(filedialogs, openfilescancelledormissingleavesbothtexts) {
    text path = "X:a.tga";
    text files = "keep";
    whenshown({[](unsigned long open) {
                   // One missing name refuses the whole selection, even though a.tga exists, so
                   // the dialog stays open until Escape.
                   retype(open, nameid, "\"a.tga\" \"gone.tga\"");
                   inputkey(VK_RETURN);
               },
               [](unsigned long) { inputkey(VK_ESCAPE); }});
    EXPECT_FALSE(stddialog::openfiles(owner, "", tgafilter(), "", path, files));
    EXPECT_STREQ(path.cstring(), "X:a.tga");
    EXPECT_STREQ(files.cstring(), "keep");
}

TEST_F(filedialogs, savefiletakesanewnamebutnotamissingfolder) {
    text path = "X:sub:old.tga";
    std::string caption;
    unsigned long const beeps = beepcount();
    whenshown({[&](unsigned long save) {
                   caption = windowtext(save);
                   // The file may be new but its folder may not. This entry beeps and leaves the
                   // dialog open for the second step.
                   type("nofolder\\new");
                   inputkey(VK_RETURN);
               },
               [](unsigned long save) {
                   retype(save, nameid, "new");
                   inputkey(VK_RETURN);
               }});
    EXPECT_TRUE(stddialog::savefile(owner, "", tgafilter(), "tga", path));
    // An empty title is passed on as a null pointer, and the dialog then shows its own default
    // caption.
    EXPECT_EQ(caption, "Save As");
    EXPECT_EQ(beepcount(), beeps + 1);
    EXPECT_STREQ(path.cstring(), "{stdfx}:new.tga") << "the macro put back";
}

TEST_F(filedialogs, savefileacceptsanexistingfilewithoutasking) {
    text path = "X:a.tga";
    // This single Enter is the only input. A question before overwriting would find no answer and
    // the call would not return.
    inputkey(VK_RETURN);
    EXPECT_TRUE(stddialog::savefile(owner, "Save", tgafilter(), "tga", path));
    EXPECT_STREQ(path.cstring(), "X:a.tga");
}

// Needs no window fixture, as the records are turned down before a dialog appears. The start name
// must be left as it was.
TEST(filedialogrecords, refusedbeforeanythingisshown) {
    char name[8] = "abc";
    openfilenameinfo info;
    info.file = name;
    info.maxfile = sizeof name;
    // A size other than openfilenamesize.
    info.structsize = 88;
    EXPECT_FALSE(getopenfilename(&info)) << "an unknown record size";
    info.structsize = openfilenamesize;
    info.maxfile = 0;
    EXPECT_FALSE(getsavefilename(&info));
    EXPECT_FALSE(getopenfilename(nullptr));
    EXPECT_STREQ(name, "abc");
}

TEST_F(filedialogs, aresultlongerthanthebufferfails) {
    // With ".tga" the name has 204 characters, far beyond the 64-byte buffer used below. The file
    // exists, so only the lack of room can make the dialog fail.
    std::string const longname(200, 'n');
    temp.writefile("sub/" + longname + ".tga", "x");
    char name[64] = "";
    openfilenameinfo info;
    info.file = name;
    info.maxfile = sizeof name;
    info.initialdir = "X:\\sub";
    info.flags = OFN_FILEMUSTEXIST;
    whenshown({[&](unsigned long) {
        type(longname + ".tga");
        inputkey(VK_RETURN);
    }});
    EXPECT_FALSE(getopenfilename(&info));
    EXPECT_STREQ(name, "");
}

// Folder browser.

constexpr int browsertitleid = 14145;
constexpr int browserlistid = 14146;
constexpr int browserfieldid = 14147;

TEST_F(filedialogs, openpathbrowsesfromthedrivesintoafolder) {
    text path = "unused";
    std::string title;
    std::vector<std::string> drives;
    whenshown(
        {[&](unsigned long browser) {
             title = textof(browser, browsertitleid);
             drives = listof(browser, browserlistid);
             doubleclickline(browser, browserlistid, "X:\\");
         },
         [](unsigned long browser) {
             EXPECT_EQ(listof(browser, browserlistid), (std::vector<std::string>{"..", "sub"}));
             clickline(browser, browserlistid, "sub");
         },
         [](unsigned long browser) {
             EXPECT_EQ(textof(browser, browserfieldid), "X:\\sub\\");
             click(browser, IDOK);
         }});
    EXPECT_TRUE(stddialog::openpath(owner, "Choose the output folder", path));
    EXPECT_EQ(title, "Choose the output folder");
    // Looked up one by one, as the machine running the test may offer other drives too.
    EXPECT_NE(std::find(drives.begin(), drives.end(), "X:\\"), drives.end());
    EXPECT_NE(std::find(drives.begin(), drives.end(), "Z:\\"), drives.end());
    EXPECT_STREQ(path.cstring(), "X:sub:");
}

TEST_F(filedialogs, openpathendsinexactlyoneseparator) {
    // The root, a folder with and without its final separator, and forward slashes: all must come
    // out with a single ":" at the end.
    char const* typed[] = {"X:\\", "X:\\sub", "X:\\sub\\", "X:/sub/"};
    for (char const* folder : typed) {
        SCOPED_TRACE(folder);
        text path;
        whenshown({[&](unsigned long browser) {
            retype(browser, browserfieldid, folder);
            inputkey(VK_RETURN);
        }});
        ASSERT_TRUE(stddialog::openpath(owner, "", path));
        std::string const got = path.cstring();
        // Calling back() on an empty string is undefined, so the test stops here first.
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), ':');
        // Looks at the last two characters. For a shorter text the start is 0, because size() - 2
        // would wrap round to a huge unsigned value.
        EXPECT_NE(got.substr(got.size() < 2 ? 0 : got.size() - 2), "::");
    }
}

TEST_F(filedialogs, openpathcancelledormissingfolderkeepsthepath) {
    text path = "X:sub:";
    unsigned long const beeps = beepcount();
    whenshown({[](unsigned long browser) {
                   retype(browser, browserfieldid, "X:\\nowhere");
                   // A folder that does not exist beeps and keeps the browser open; the Cancel in
                   // the next step ends it.
                   inputkey(VK_RETURN);
               },
               [](unsigned long browser) { click(browser, IDCANCEL); }});
    EXPECT_FALSE(stddialog::openpath(owner, "", path));
    EXPECT_EQ(beepcount(), beeps + 1);
    EXPECT_STREQ(path.cstring(), "X:sub:");
}

TEST_F(filedialogs, browseritemsgobacktotheallocator) {
    shellallocator* allocator = nullptr;
    ASSERT_TRUE(shgetmalloc(&allocator));
    char display[256] = "";
    browseinfo info;
    info.displayname = display;
    info.flags = BIF_RETURNONLYFSDIRS;
    whenshown({[](unsigned long browser) {
        retype(browser, browserfieldid, "X:\\sub");
        inputkey(VK_RETURN);
    }});
    // The item now belongs to the caller and must go back through the allocator, as openpath does.
    itemidlist* item = shbrowseforfolder(&info);
    ASSERT_NE(item, nullptr);
    char full[260];
    EXPECT_TRUE(shgetpathfromidlist(item, full));
    EXPECT_STREQ(full, "X:\\sub");
    // The display name is the last part only; the full path has to be asked for from the item.
    EXPECT_STREQ(display, "sub");
    allocator->free(item);
    allocator->release();
    EXPECT_FALSE(shgetpathfromidlist(nullptr, full));
    // A null item also empties the buffer, which still held "X:\sub" from the call above.
    EXPECT_STREQ(full, "");
}

} // namespace

namespace {

// Built on the plain window fixture, so that the only owner is the one the test creates and
// destroys itself.
class unshown : public vektest::windowtest {};

// An owner that is gone: nothing is shown, every operation counts as cancelled.
TEST_F(unshown, everydialogwithagoneownercountsascancelled) {
    // A handle that was once valid, unlike 0, which would mean a dialog without an owner.
    unsigned long const gone = makewindow(0, 0, 10, 10);
    destroywindow(gone);
    vek::color value{0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_FALSE(stddialog::color(gone, "", value));
    // The colour is written back even when no chooser appeared: 0.5 became byte 127.
    EXPECT_EQ(value.red, 127.0f / 255.0f) << "the start colour";
    text path = "C:a:b.tga";
    text files = "f";
    EXPECT_FALSE(stddialog::openfile(gone, "", "", "", path));
    EXPECT_FALSE(stddialog::openfiles(gone, "", "", "", path, files));
    EXPECT_FALSE(stddialog::savefile(gone, "", "", "", path));
    EXPECT_FALSE(stddialog::openpath(gone, "", path));
    EXPECT_STREQ(path.cstring(), "C:a:b.tga");
    EXPECT_STREQ(files.cstring(), "f");
    // 0 and not 2: only the message box lets the caller tell a box that was not shown from one
    // that was cancelled.
    EXPECT_EQ(stddialog::message(gone, "", "", 0, 0), 0);
    EXPECT_EQ(getactivewindow(), 0u) << "no dialog was left behind";
}

} // namespace
