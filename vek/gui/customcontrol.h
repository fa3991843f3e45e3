// Dialog toolkit: the window procedure of the dialog toolkit's custom control class "VEKUSER",
// which turns a control's window messages into command notifications to its dialog, and the
// record that binds a control to the handler of its events.
#pragma once

#include "vek/longptr.h"

namespace vekgui {
class eventhandler;
}

namespace vek::platform {

// Notification codes that a custom control sends to its dialog as the high word of WM_COMMAND.
constexpr unsigned long notify_funckey = 237;
constexpr unsigned long notify_char = 238;
constexpr unsigned long notify_focus = 239;
constexpr unsigned long notify_unfocus = 240;
constexpr unsigned long notify_create = 241;
constexpr unsigned long notify_leftdown = 242;
constexpr unsigned long notify_rightdown = 243;
constexpr unsigned long notify_mousemove = 244;
constexpr unsigned long notify_leftup = 245;
constexpr unsigned long notify_rightup = 246;
constexpr unsigned long notify_draw = 247;
constexpr unsigned long notify_ctrldestroy = 254;

// Kept in the user-data slot of a bound control; freed by the control's window procedure when
// its window is destroyed, after the control has reported it.
struct customrecord {
    vekgui::eventhandler* handler = nullptr;
    vek::platform::longptr value = 0;
};

// The window procedure of "VEKUSER" controls; their dialog is their parent window.
vek::platform::longptr customcontrolproc(unsigned long window, unsigned int message,
                                         vek::platform::ulongptr wparam,
                                         vek::platform::longptr lparam);

// The function key code of a virtual key, 0 for a key without one.
unsigned long functionkeycode(unsigned long key);

} // namespace vek::platform
