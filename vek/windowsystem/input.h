// Window system: mouse and keyboard input given to the window system, as a user's would be.
#pragma once

namespace vek::platform {

// Each call updates the asynchronous key state and queues the input message that the window
// system delivers for it; getmessage hands it out after the posted messages.
//
// Mouse positions are screen coordinates. The mouse message goes to the capture window when
// there is one, else to the window at the point (windowfrompoint), in its client coordinates
// with the MK_ flags of the buttons and keys held. A press in a top-level window that is not
// active activates it (WA_CLICKACTIVE) first. A second press of the same button within 500 ms
// and 4 pixels of the first in a window whose class has CS_DBLCLKS gives the double-click
// message instead.
void inputmousemove(long x, long y);
// `button` is VK_LBUTTON, VK_RBUTTON or VK_MBUTTON; others are ignored.
void inputmousedown(unsigned int button, long x, long y);
void inputmouseup(unsigned int button, long x, long y);

// Keys go to the focus window, or to the active window when nothing has the focus (nowhere
// when neither exists). While Alt (VK_MENU) is down, keys give WM_SYSKEYDOWN and WM_SYSKEYUP.
// A key down becomes a character only through translatemessage.
void inputkeydown(unsigned int key);
void inputkeyup(unsigned int key);
// A key pressed and released.
void inputkey(unsigned int key);
// A typed character (WM_CHAR) to the focus window, as a keyboard layout would give it.
void inputchar(unsigned char character);
// The user dragging the window's frame to a size: limited to the tracking sizes of
// WM_GETMINMAXINFO, then set with setwindowpos.
void inputtracksize(unsigned long window, long width, long height);

} // namespace vek::platform
