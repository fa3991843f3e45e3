// Test support for the window system: a fixture that starts each test with a fresh window
// system on the test clock, a window class that logs its messages, and a message pump.
#pragma once

#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace vektest {

struct loggedmessage {
    unsigned long window;
    unsigned int message;
    vek::platform::ulongptr wparam;
    vek::platform::longptr lparam;
    bool operator==(loggedmessage const&) const = default;
};

inline std::vector<loggedmessage>& messagelog() {
    static std::vector<loggedmessage> log;
    return log;
}

// The messages of the log that are in `wanted`, in order.
inline std::vector<loggedmessage> logged(std::vector<unsigned int> const& wanted) {
    std::vector<loggedmessage> found;
    for (loggedmessage const& m : messagelog()) {
        for (unsigned int w : wanted) {
            if (m.message == w) {
                found.push_back(m);
            }
        }
    }
    return found;
}

inline vek::platform::longptr loggingproc(unsigned long window, unsigned int message,
                                          vek::platform::ulongptr wparam,
                                          vek::platform::longptr lparam) {
    messagelog().push_back({window, message, wparam, lparam});
    return vek::platform::defwindowproc(window, message, wparam, lparam);
}

// Takes and dispatches every message there is now, through dialog navigation for `dialog`.
// Returns the number taken; paints are validated by the procedures, so this ends.
inline int pump(unsigned long dialog = 0) {
    vek::platform::message msg;
    int count = 0;
    while (vek::platform::peekmessage(&msg, 0, 0, 0, vek::platform::PM_REMOVE) && count < 10000) {
        ++count;
        if (msg.message == vek::platform::WM_QUIT) {
            vek::platform::postquitmessage(static_cast<int>(msg.wparam));
            break;
        }
        if (dialog == 0 || !vek::platform::isdialogmessage(dialog, &msg)) {
            vek::platform::translatemessage(&msg);
            vek::platform::dispatchmessage(&msg);
        }
    }
    return count;
}

class windowtest : public ::testing::Test {
  protected:
    void SetUp() override {
        vek::platform::resetwindows();
        vek::platform::usetestclock(true);
        messagelog().clear();
        vek::platform::windowclass wc;
        wc.classname = "logger";
        wc.procedure = loggingproc;
        wc.background = vek::platform::COLOR_WINDOW + 1;
        wc.style = vek::platform::CS_DBLCLKS;
        ASSERT_NE(vek::platform::registerclass(wc), 0);
    }
    void TearDown() override {
        vek::platform::resetwindows();
        messagelog().clear();
    }

    // A logging top-level window, or a child of `parent` with the control id.
    unsigned long makewindow(long x, long y, long width, long height, unsigned long parent = 0,
                             unsigned long id = 0, unsigned long style = 0) {
        using namespace vek::platform;
        unsigned long kind = parent != 0 ? WS_CHILD : WS_POPUP;
        return createwindow(0, "logger", "", kind | WS_VISIBLE | style, x, y, width, height, parent,
                            id, 0, 0);
    }
};

} // namespace vektest
