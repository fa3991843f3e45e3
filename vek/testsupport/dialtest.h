// Test support for the dial and colour button: a dialog of the dials test module on a fresh
// window system, a recorder of the dialog handler's events, input at control coordinates and
// the painted pixels of a control.
#pragma once

#include "tests/modules/dials/dials.h"
#include "tests/testsupport/picturedump.h"
#include "vek/gui/dialog.h"
#include "vek/platform/module.h"
#include "vek/testsupport/windowlog.h"
#include "vek/util/image.h"
#include "vek/util/text.h"
#include "vek/windowsystem/input.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vektest {

struct dialogevent {
    unsigned long id;
    unsigned long code;
    vek::platform::longptr param;
    bool operator==(dialogevent const&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, dialogevent const& e) {
    return out << "{id " << e.id << " event " << e.code << " param " << e.param << "}";
}

// The dialog's own handler: keeps every event, and may react to them.
class dialogrecorder final : public vekgui::eventhandler {
  public:
    std::vector<dialogevent> events;
    std::function<void(vekgui::dialog*, unsigned long, unsigned long, vek::platform::longptr)>
        react;

    bool doevent(vekgui::dialog* dlg, unsigned long id, unsigned long code,
                 vek::platform::longptr param) override {
        events.push_back({id, code, param});
        if (react) {
            react(dlg, id, code, param);
        }
        return false;
    }
    // The events of these codes for the control, in order.
    std::vector<dialogevent> of(unsigned long id, std::vector<unsigned long> const& codes) const {
        std::vector<dialogevent> found;
        for (dialogevent const& e : events) {
            for (unsigned long c : codes) {
                if (e.id == id && e.code == c) {
                    found.push_back(e);
                }
            }
        }
        return found;
    }
};

class dialtest : public windowtest {
  protected:
    void SetUp() override {
        windowtest::SetUp();
        module = vek::platform::loadmodule(VEK_FIXTURE_DIALS);
        ASSERT_NE(module, 0u);
        vekgui::dialog::initcontrols(module);
        ASSERT_TRUE(d.create(module, IDD_DIALS, 0, &events));
        pump();
    }
    void TearDown() override {
        d.destroy();
        vekgui::dialog::freecontrols(module);
        windowtest::TearDown();
        vek::platform::freemodule(module);
    }

    void pump() { vektest::pump(d.gethandle()); }
    unsigned long control(unsigned long id) { return d.ctrl_gethandle(id); }

    // A point of a control's client area in screen coordinates.
    vek::platform::windowpoint at(unsigned long id, long x, long y) {
        vek::platform::windowpoint p{x, y};
        vek::platform::clienttoscreen(control(id), &p);
        return p;
    }
    void down(unsigned long id, long x, long y) {
        vek::platform::windowpoint p = at(id, x, y);
        vek::platform::inputmousedown(vek::platform::VK_LBUTTON, p.x, p.y);
        pump();
    }
    void move(unsigned long id, long x, long y) {
        vek::platform::windowpoint p = at(id, x, y);
        vek::platform::inputmousemove(p.x, p.y);
        pump();
    }
    void up(unsigned long id, long x, long y) {
        vek::platform::windowpoint p = at(id, x, y);
        vek::platform::inputmouseup(vek::platform::VK_LBUTTON, p.x, p.y);
        pump();
    }
    void click(unsigned long id, long x, long y) {
        down(id, x, y);
        up(id, x, y);
    }
    void press(unsigned int key) {
        vek::platform::inputkey(key);
        pump();
    }
    std::string fieldtext(unsigned long id) {
        vekutil::text t;
        d.ctrl_gettext(id, t);
        return t.cstring();
    }

    // The painted colour (0x00BBGGRR) of a pixel of a control's client area.
    std::uint32_t pixel(unsigned long id, long x, long y) {
        vekutil::image const* picture = vek::platform::getpicture(d.gethandle());
        vek::platform::windowpoint origin{0, 0};
        vek::platform::clienttoscreen(control(id), &origin);
        vek::platform::windowpoint dialogorigin{0, 0};
        vek::platform::clienttoscreen(d.gethandle(), &dialogorigin);
        long const px = origin.x - dialogorigin.x + x;
        long const py = origin.y - dialogorigin.y + y;
        if (picture == nullptr || px < 0 || py < 0 || px >= static_cast<long>(picture->width) ||
            py >= static_cast<long>(picture->height)) {
            return 0xffffffffu;
        }
        unsigned char const* p =
            picture->pixaddress(static_cast<unsigned long>(px), static_cast<unsigned long>(py));
        return static_cast<std::uint32_t>(p[2]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[0]) << 16;
    }
    // The control's client area as text art, one character a pixel from the legend ('?' for a
    // colour it lacks); on a difference the picture is written out and the message says where.
    ::testing::AssertionResult looks(unsigned long id, long width, long height,
                                     std::map<std::uint32_t, char> const& legend,
                                     std::string const& expected) {
        std::string actual;
        for (long y = 0; y < height; ++y) {
            for (long x = 0; x < width; ++x) {
                auto found = legend.find(pixel(id, x, y));
                actual += found == legend.end() ? '?' : found->second;
            }
            actual += '\n';
        }
        if (actual == expected) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "picture differs (written to "
                                             << dump(id, width, height).string() << ")\nexpected:\n"
                                             << expected << "actual:\n"
                                             << actual;
    }
    std::filesystem::path dump(unsigned long id, long width, long height) {
        ::testing::TestInfo const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string const name = std::string(info->test_suite_name()) + "." + info->name();
        return dumpppm(name, width, height, [&](long x, long y) { return pixel(id, x, y); });
    }

    vek::platform::ulongptr module = 0;
    dialogrecorder events;
    vekgui::dialog d;
};

} // namespace vektest
