// Test support for the standard controls: a fixture with a parent window at the screen's
// origin that records the notifications of its controls as they arrive, mouse clicks at
// points, and the pixels of the painted picture.
#pragma once

#include "tests/testsupport/picturedump.h"
#include "vek/gdi/gdiapi.h"
#include "vek/testsupport/windowlog.h"
#include "vek/util/image.h"
#include "vek/windowsystem/input.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vektest {

// One notification: WM_COMMAND (code = notification), WM_HSCROLL / WM_VSCROLL (code = the
// request, position = the high word) or WM_NOTIFY (code = the header's code).
struct notification {
    unsigned int message;
    unsigned long id;
    long code;
    unsigned long position = 0;
    bool operator==(notification const&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, notification const& n) {
    return out << "{msg " << n.message << " id " << n.id << " code " << n.code << " pos "
               << n.position << "}";
}

inline std::vector<notification>& notifications() {
    static std::vector<notification> log;
    return log;
}

// What the parent answers to WM_NOTIFY.
inline long& notifyanswer() {
    static long answer = 0;
    return answer;
}

inline vek::platform::longptr recordingproc(unsigned long window, unsigned int message,
                                            vek::platform::ulongptr wparam,
                                            vek::platform::longptr lparam) {
    using namespace vek::platform;
    switch (message) {
    case WM_COMMAND:
        notifications().push_back({message, loword(wparam), static_cast<long>(hiword(wparam))});
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        notifications().push_back({message, getdlgctrlid(static_cast<unsigned long>(lparam)),
                                   static_cast<long>(loword(wparam)), hiword(wparam)});
        return 0;
    case WM_NOTIFY: {
        auto const* header = reinterpret_cast<notifyheader const*>(lparam);
        notifications().push_back({message, header->id, header->code});
        return notifyanswer();
    }
    default:
        return defwindowproc(window, message, wparam, lparam);
    }
}

class controltest : public windowtest {
  protected:
    unsigned long parent = 0;

    void SetUp() override {
        windowtest::SetUp();
        notifications().clear();
        notifyanswer() = 0;
        vek::platform::windowclass wc;
        wc.classname = "recording";
        wc.procedure = recordingproc;
        wc.background = vek::platform::COLOR_BTNFACE + 1;
        ASSERT_NE(vek::platform::registerclass(wc), 0);
        parent = vek::platform::createwindow(0, "recording", "",
                                             vek::platform::WS_POPUP | vek::platform::WS_VISIBLE, 0,
                                             0, 320, 240, 0, 0, 0, 0);
        ASSERT_NE(parent, 0u);
        pump();
        notifications().clear();
    }

    unsigned long control(char const* classname, unsigned long style, long x, long y, long w,
                          long h, unsigned long id, char const* text = "") {
        using namespace vek::platform;
        return createwindow(0, classname, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                            id, 0, 0);
    }

    // A press and release of the left button at a point of the parent (the screen).
    static void click(long x, long y) {
        vek::platform::inputmousedown(vek::platform::VK_LBUTTON, x, y);
        vek::platform::inputmouseup(vek::platform::VK_LBUTTON, x, y);
        pump();
    }

    static void key(unsigned int vk) {
        vek::platform::inputkey(vk);
        pump();
    }

    // The notifications of `message` since the last clear.
    static std::vector<notification> of(unsigned int message) {
        std::vector<notification> found;
        for (notification const& n : notifications()) {
            if (n.message == message) {
                found.push_back(n);
            }
        }
        return found;
    }

    vek::platform::gdi::colorref pixel(long x, long y) const {
        vekutil::image const* picture = vek::platform::getpicture(parent);
        unsigned char const* p =
            picture->pixaddress(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
        return vek::platform::gdi::rgb(p[2], p[1], p[0]);
    }

    static vek::platform::gdi::colorref sys(int index) {
        return vek::platform::gdi::getsyscolor(index);
    }

    // Dumps the parent's picture when the current test has failed.
    void dumponfailure() const {
        if (::testing::Test::HasFailure()) {
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::string path = dumpppm(name, 320, 240, [this](long x, long y) {
                                   return static_cast<std::uint32_t>(pixel(x, y));
                               }).string();
            ADD_FAILURE() << "picture at " << path;
        }
    }
};

} // namespace vektest
