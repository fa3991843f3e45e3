// What a host program needs to put the window system's dialogs on a real screen and to find a
// plug-in module's templates: window pictures, the message pump, and a user's input.
#pragma once

#include "vek/api.h"
#include "vek/longptr.h"

namespace vekutil {
class image;
}

namespace vekgui {

// The module handle of the module that holds `address` (a function or object of the caller's
// own module), to pass to dialog::create; 0 when no module holds it.
VEK_API vek::platform::ulongptr moduleof(void const* address);

// The picture of a window's top-level window, 32-bit, kept up to date by painting; null for an
// unknown window. It stays valid until the window is destroyed or resized.
VEK_API vekutil::image const* windowpicture(unsigned long window);
// The window's rectangle in screen coordinates; false for an unknown window.
VEK_API bool windowbounds(unsigned long window, long& left, long& top, long& right, long& bottom);

// Takes and handles every message waiting now, paints included, with dialog navigation for the
// dialog window `dialogwindow` (0: none); does not wait. False once the quit message has been
// taken.
VEK_API bool pumpevents(unsigned long dialogwindow);

// Moves a window to the screen point without changing its size or Z order.
VEK_API bool movewindowto(unsigned long window, long left, long top);
// The active top-level window (a modal dialog while one runs), 0 for none.
VEK_API unsigned long activewindow();
// While the handler answers true, message loops that find nothing waiting (those of modal
// dialogs included) call it again instead of ending; it feeds input and may wait a little.
// Null removes it.
VEK_API void setidlehandler(bool (*handler)());

// A user's input, in screen coordinates; keys are the VK_ codes.
VEK_API void input_mousemove(long x, long y);
// `button` 0 left, 1 right, 2 middle.
VEK_API void input_mousedown(int button, long x, long y);
VEK_API void input_mouseup(int button, long x, long y);
VEK_API void input_keydown(unsigned int key);
VEK_API void input_keyup(unsigned int key);
VEK_API void input_char(unsigned char character);

} // namespace vekgui
