// The receiver of a dialog's events, and the event codes it is given.
#pragma once

#include "vek/api.h"
#include "vek/longptr.h"

namespace vekgui {

class dialog;

// Event codes, the `event` argument of doevent. A packed position holds x in its low 16 bits
// and y in its high 16 bits, each signed, in client coordinates of the control.
constexpr unsigned long event_init = 1;     // param: the dialog's address
constexpr unsigned long event_activate = 2; // by the keyboard or by a click
constexpr unsigned long event_deactivate = 3;
constexpr unsigned long event_timer = 4;  // id: the timer id
constexpr unsigned long event_paint = 5;  // param: the device context of the paint
constexpr unsigned long event_track = 6;  // id: the slider or scroll bar being dragged
constexpr unsigned long event_change = 7; // id: the control; param by kind of control
constexpr unsigned long event_close = 8;
constexpr unsigned long event_destroy = 9;
constexpr unsigned long event_create = 10;      // id: a custom control created or bound
constexpr unsigned long event_draw = 11;        // param: address of a draw for the control
constexpr unsigned long event_leftdown = 12;    // param: packed position
constexpr unsigned long event_rightdown = 13;   // param: packed position
constexpr unsigned long event_mousemove = 14;   // param: packed position
constexpr unsigned long event_leftup = 15;      // param: packed position, or the control's
                                                // window handle when its capture was cancelled
constexpr unsigned long event_rightup = 16;     // param: packed position
constexpr unsigned long event_ctrldestroy = 17; // param: the control's window handle
constexpr unsigned long event_focus = 20;       // param: 0, or a custom control's window handle
constexpr unsigned long event_unfocus = 21;     // param: 0, or a custom control's window handle
constexpr unsigned long event_show = 22;
constexpr unsigned long event_hide = 23;
constexpr unsigned long event_funckey = 24; // param: the function key code
constexpr unsigned long event_char = 25;    // param: the character code
constexpr unsigned long event_size = 26;    // moved or sized within the tracking limits

// Handlers hold no data of the dialog toolkit: copying one copies nothing of it. They are owned
// and destroyed by whoever made them, as their own class (the destructor is not virtual).
class VEK_API eventhandler {
  public:
    eventhandler() = default;
    eventhandler(eventhandler const&) {}
    eventhandler& operator=(eventhandler const&) { return *this; }

    // Called for every event of a dialog the handler is given to; the answer is the result of
    // the window message behind the event (true: handled).
    virtual bool doevent(dialog* dlg, unsigned long id, unsigned long event,
                         vek::platform::longptr param) = 0;

  protected:
    ~eventhandler() = default;
};

} // namespace vekgui
