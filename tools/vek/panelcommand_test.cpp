// Tests of `vek panel`: the picture of the soft engine's panel written by the built command,
// with the settings of the configuration key painted in its controls, and its failures; the
// panel in a window on a virtual desktop, driven by keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "plugins/pictures/picturefile.h"
#include "plugins/pictures/pngcodec.h"
#include "tests/testsupport/commandrun.h"
#include "tests/testsupport/tempfolder.h"
#include "tools/vek/renderhost.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

namespace {

namespace fs = std::filesystem;

using outcome = vektest::commandoutcome;

class paneltool : public vektest::tempfoldertest {
  protected:
    vektest::scopedenv registry{"VEK_REGISTRY", (temp.path() / "store").string()};
    vektest::scopedenv productenv{"VEK_PRODUCT", VEK_PRODUCT_DIR};

    outcome run(std::string const& arguments) {
        return vektest::runcommand(std::string("'" VEK_TOOL "'"), temp.path(), temp.path(),
                                   arguments);
    }

    vekutil::image picture(std::string const& name) {
        vekutil::image decoded;
        std::vector<unsigned char> bytes;
        std::string problem;
        EXPECT_TRUE(vekpictures::readbytes((temp.path() / name).string(), bytes, problem))
            << problem;
        EXPECT_TRUE(vekpictures::decodepng(bytes.data(), bytes.size(), decoded, problem))
            << problem;
        return decoded;
    }

    void store(char const* name, long value) {
        vekutil::registry key;
        ASSERT_TRUE(key.create(vektool::configurationroot, vektool::configurationkey));
        ASSERT_TRUE(key.setnumber(name, value));
    }
};

struct rgb {
    int r, g, b;
    bool operator==(rgb const&) const = default;
};

rgb pixelof(vekutil::image const& im, std::uint32_t x, std::uint32_t y) {
    short r = -1, g = -1, b = -1, a = -1;
    im.indexes(r, g, b, a);
    unsigned char const* p = im.pixaddress(x, y);
    return {p[r], p[g], p[b]};
}

// Pixels inside the rectangle that differ from the one at its top-left corner.
int marks(vekutil::image const& im, std::uint32_t left, std::uint32_t top, std::uint32_t right,
          std::uint32_t bottom) {
    rgb const ground = pixelof(im, left, top);
    int n = 0;
    for (std::uint32_t y = top; y < bottom; ++y) {
        for (std::uint32_t x = left; x < right; ++x) {
            n += pixelof(im, x, y) == ground ? 0 : 1;
        }
    }
    return n;
}

// The panel's template is 180 x 124 dialog units: 270 x 202 pixels with base units 6 x 13.
constexpr std::uint32_t panelwidth = 270;
constexpr std::uint32_t panelheight = 202;
constexpr rgb face{212, 208, 200};

TEST_F(paneltool, pictureofthesoftengineshowsitscontrols) {
    outcome const o = run("panel 'Soft Engine' --png panel.png");
    ASSERT_EQ(o.status, 0) << o.err;
    vekutil::image const im = picture("panel.png");
    ASSERT_EQ(im.width, panelwidth);
    ASSERT_EQ(im.height, panelheight);
    // The dialog face, the white fields of the two combo boxes, the lettering of the labels.
    EXPECT_EQ(pixelof(im, 135, 199), face);
    EXPECT_EQ(pixelof(im, 180, 66), (rgb{255, 255, 255}));
    EXPECT_GT(marks(im, 9, 28, 90, 40), 30);
    // The unchecked check box is white inside; the thread slider's value reads 0.
    EXPECT_EQ(pixelof(im, 17, 112), (rgb{255, 255, 255}));
    EXPECT_GT(marks(im, 225, 80, 258, 94), 5);
}

TEST_F(paneltool, pictureshowsthestoredsettings) {
    ASSERT_EQ(run("panel 'Soft Engine' --png plain.png").status, 0);
    store("SoftEngine_OwnBack", 1);
    store("SoftEngine_Threads", 32);
    ASSERT_EQ(run("panel 'Soft Engine' --png set.png").status, 0);
    vekutil::image const plain = picture("plain.png");
    vekutil::image const set = picture("set.png");
    ASSERT_EQ(set.width, plain.width);
    ASSERT_EQ(set.height, plain.height);
    // The check mark inside the box.
    EXPECT_EQ(marks(plain, 14, 110, 23, 119), 0);
    EXPECT_GT(marks(set, 14, 110, 23, 119), 5);
    // The thread slider's thumb moved from the left end towards the middle.
    EXPECT_NE(marks(plain, 96, 72, 220, 94), marks(set, 96, 72, 220, 94));
}

TEST_F(paneltool, failuresaresaidinwords) {
    struct testcase {
        char const* arguments;
        char const* message;
    };
    testcase const cases[] = {
        {"panel", "which plug-in?"},
        {"panel 'No Such Engine' --png x.png", "no plug-in named \"No Such Engine\""},
        {"panel 'Soft Engine' --png", "--png needs a file name"},
        {"panel 'Soft Engine' --png nofolder/x.png", "cannot write \"nofolder/x.png\""},
    };
    for (testcase const& c : cases) {
        outcome const o = run(c.arguments);
        EXPECT_EQ(o.status, 1) << c.arguments;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.arguments << ": " << o.err;
    }
}

// Without a display the window library falls back to a driver that draws nowhere; the command
// says so at once instead of waiting for a window nobody sees to be closed.
TEST_F(paneltool, withoutadisplaythecommandsaysso) {
    vektest::commandoutcome const o = vektest::runcommand(
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 '" VEK_TOOL
                    "'"),
        temp.path(), temp.path(), "panel 'Soft Engine'");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("vek panel: no display to show the panel on"), std::string::npos) << o.err;
}

// The panel on a desktop: a virtual X display, the command showing the panel in a window on
// it, and the user's keys sent through xdotool. Skipped where either program is missing.
class paneldesktop : public paneltool {
  protected:
    void SetUp() override {
        if (!shell("command -v Xvfb && command -v xdotool")) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        // Xvfb picks a free display and writes its number once it accepts connections.
        ASSERT_TRUE(shell("Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp >" +
                          quoted("display.txt") + " 2>/dev/null & echo $! >" + quoted("xvfb.pid")));
        std::string number;
        ASSERT_TRUE(waitfor([&] {
            number = vektest::readwholefile(temp.path() / "display.txt");
            return number.find('\n') != std::string::npos;
        })) << "Xvfb did not start";
        display.assign(1, ':');
        display += number.substr(0, number.find('\n'));
    }

    void TearDown() override {
        shell("kill -KILL $(cat " + quoted("panel.pid") + "); kill $(cat " + quoted("xvfb.pid") +
              ")");
    }

    // Starts `vek panel 'Soft Engine'` on the display; its exit status goes to status.txt. SDL
    // draws without the GL drivers. In the sanitizer build leaks are not checked in this
    // process: the X libraries that SDL loads and unloads again leave blocks that the checker
    // cannot put a name to (the same dialog code is leak-checked by the picture tests).
    void startpanel() {
        std::string const environment = "DISPLAY=" + display +
                                        " SDL_RENDER_DRIVER=software"
                                        " ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
        ASSERT_TRUE(shell("( " + environment + "'" + VEK_TOOL + "' panel 'Soft Engine' 2>" +
                          quoted("panel.err") + " </dev/null & echo $! >" + quoted("panel.pid") +
                          "; wait $!; echo $? >" + quoted("status.txt") + " ) &"));
        ASSERT_TRUE(xdotool("search --sync --name 'Soft Engine settings' windowfocus --sync"))
            << "no panel window: " << vektest::readwholefile(temp.path() / "panel.err");
    }

    bool keys(std::string const& names) { return xdotool("key --delay 60 " + names); }

    // The size of the desktop window, as "WIDTHxHEIGHT".
    std::string windowsize() {
        std::string const file = quoted("geometry.txt");
        shell("DISPLAY=" + display + " timeout 20 xdotool search --name 'Soft Engine settings' " +
              "getwindowgeometry >" + file);
        std::string const said = vektest::readwholefile(temp.path() / "geometry.txt");
        std::size_t const at = said.find("Geometry: ");
        return at == std::string::npos ? "" : said.substr(at + 10, said.find('\n', at) - at - 10);
    }

    // The number stored under name, or -1 while there is none.
    long stored(char const* name) {
        vekutil::registry key;
        long value = 0;
        return key.open(vektool::configurationroot, vektool::configurationkey) &&
                       key.getnumber(name, value)
                   ? value
                   : -1;
    }

    bool waitforstored(char const* name, long value) {
        return waitfor([&] { return stored(name) == value; });
    }

    // Closes the desktop window as a window manager's close would (SDL turns the signal into
    // the same quit event) and gives the command's exit status, -1 if it did not end.
    int closepanel() {
        shell("kill -TERM $(cat " + quoted("panel.pid") + ")");
        if (!waitfor([&] { return !vektest::readwholefile(temp.path() / "status.txt").empty(); })) {
            return -1;
        }
        return std::stoi(vektest::readwholefile(temp.path() / "status.txt"));
    }

    // Polls for up to 20 seconds: a safety limit for a machine under load, not a measure.
    template <typename condition> static bool waitfor(condition done) {
        for (int i = 0; i < 400; ++i) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }

    std::string display;

  private:
    std::string quoted(std::string const& name) const {
        std::string result(1, '\'');
        result += (temp.path() / name).string();
        result += '\'';
        return result;
    }

    static bool shell(std::string const& command) {
        return std::system(("{ " + command + "\n} >/dev/null 2>&1").c_str()) == 0;
    }

    bool xdotool(std::string const& arguments) {
        return shell("DISPLAY=" + display + " timeout 20 xdotool " + arguments);
    }
};

TEST_F(paneldesktop, keysgotothecontrolsandthesettingsarestored) {
    ASSERT_NO_FATAL_FAILURE(startpanel());
    // Tab to the thread slider, two steps right; on to the check box, ticked.
    ASSERT_TRUE(keys("Tab Tab Right Right Tab space"));
    EXPECT_TRUE(waitforstored("SoftEngine_Threads", 2)) << stored("SoftEngine_Threads");
    EXPECT_TRUE(waitforstored("SoftEngine_OwnBack", 1)) << stored("SoftEngine_OwnBack");
    EXPECT_EQ(closepanel(), 0) << vektest::readwholefile(temp.path() / "panel.err");
}

TEST_F(paneldesktop, closingthewindowwhilethecolourchooserrunsendsthecommand) {
    store("SoftEngine_Back", 0x123456);
    ASSERT_NO_FATAL_FAILURE(startpanel());
    // Tick the box, then the colour button opens the chooser, a modal dialog.
    ASSERT_TRUE(keys("Tab Tab Tab space"));
    ASSERT_TRUE(waitforstored("SoftEngine_OwnBack", 1));
    // The desktop window grows to show the chooser over the panel.
    std::string const panelsize = windowsize();
    ASSERT_FALSE(panelsize.empty());
    ASSERT_TRUE(keys("Tab space"));
    ASSERT_TRUE(waitfor([&] { return windowsize() != panelsize; })) << "no chooser";
    EXPECT_EQ(closepanel(), 0) << vektest::readwholefile(temp.path() / "panel.err");
    EXPECT_EQ(stored("SoftEngine_Back"), 0x123456);
}

} // namespace
