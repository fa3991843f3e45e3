// Window-system constants: message numbers, styles, codes and keys with their Win32 values.
#pragma once

#include "vek/longptr.h"

namespace vek::platform {

// Window messages.
constexpr unsigned int WM_NULL = 0x0000;
// In Win32 an answer of -1 to this message makes window creation fail, while WM_NCCREATE, which
// arrives earlier despite its higher number, fails it with an answer of 0.
constexpr unsigned int WM_CREATE = 0x0001;
constexpr unsigned int WM_DESTROY = 0x0002;
constexpr unsigned int WM_MOVE = 0x0003;
// The new client size arrives packed in one parameter, width in the low half and height in the
// high half, so loword and hiword take it apart.
constexpr unsigned int WM_SIZE = 0x0005;
// The activation state sits in the low half of the parameter and a minimised flag in the high
// half, so apply loword before comparing with the WA_ values.
constexpr unsigned int WM_ACTIVATE = 0x0006;
constexpr unsigned int WM_SETFOCUS = 0x0007;
constexpr unsigned int WM_KILLFOCUS = 0x0008;
constexpr unsigned int WM_ENABLE = 0x000A;
constexpr unsigned int WM_SETTEXT = 0x000C;
constexpr unsigned int WM_GETTEXT = 0x000D;
constexpr unsigned int WM_GETTEXTLENGTH = 0x000E;
// A handler has to validate the update region; while any of it stays invalid, the system keeps
// producing this message.
constexpr unsigned int WM_PAINT = 0x000F;
constexpr unsigned int WM_CLOSE = 0x0010;
// This one ends a message loop rather than being handled by a window: Win32's GetMessage returns 0
// when it takes it from the queue.
constexpr unsigned int WM_QUIT = 0x0012;
constexpr unsigned int WM_ERASEBKGND = 0x0014;
constexpr unsigned int WM_SHOWWINDOW = 0x0018;
constexpr unsigned int WM_CANCELMODE = 0x001F;
constexpr unsigned int WM_SETCURSOR = 0x0020;
constexpr unsigned int WM_MOUSEACTIVATE = 0x0021;
constexpr unsigned int WM_GETMINMAXINFO = 0x0024;
constexpr unsigned int WM_SETFONT = 0x0030;
constexpr unsigned int WM_GETFONT = 0x0031;
constexpr unsigned int WM_WINDOWPOSCHANGING = 0x0046;
// The default handling of this message is what sends WM_SIZE and WM_MOVE. A window procedure that
// consumes it without calling the default no longer receives those two.
constexpr unsigned int WM_WINDOWPOSCHANGED = 0x0047;
constexpr unsigned int WM_NOTIFY = 0x004E;
constexpr unsigned int WM_NCCREATE = 0x0081;
// The last message of a window's life, sent after WM_DESTROY and after the children are gone.
// Per-window data that later messages may still use is best released here, not in WM_DESTROY.
constexpr unsigned int WM_NCDESTROY = 0x0082;
constexpr unsigned int WM_NCHITTEST = 0x0084;
constexpr unsigned int WM_GETDLGCODE = 0x0087;
constexpr unsigned int WM_KEYDOWN = 0x0100;
constexpr unsigned int WM_KEYUP = 0x0101;
constexpr unsigned int WM_CHAR = 0x0102;
constexpr unsigned int WM_SYSKEYDOWN = 0x0104;
constexpr unsigned int WM_SYSKEYUP = 0x0105;
constexpr unsigned int WM_SYSCHAR = 0x0106;
constexpr unsigned int WM_INITDIALOG = 0x0110;
// A control's notification packs the control id in the low half and the code in the high half.
// EN_CHANGE from a control with id 5 arrives as makelong(5, 0x0300) = 0x03000005.
constexpr unsigned int WM_COMMAND = 0x0111;
constexpr unsigned int WM_TIMER = 0x0113;
constexpr unsigned int WM_HSCROLL = 0x0114;
constexpr unsigned int WM_VSCROLL = 0x0115;
// The seven WM_CTLCOLOR values run without a gap from 0x0132 to 0x0138, so a range test on these
// two ends covers the family.
constexpr unsigned int WM_CTLCOLORMSGBOX = 0x0132;
constexpr unsigned int WM_CTLCOLOREDIT = 0x0133;
constexpr unsigned int WM_CTLCOLORLISTBOX = 0x0134;
constexpr unsigned int WM_CTLCOLORBTN = 0x0135;
constexpr unsigned int WM_CTLCOLORDLG = 0x0136;
constexpr unsigned int WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr unsigned int WM_CTLCOLORSTATIC = 0x0138;
constexpr unsigned int WM_MOUSEMOVE = 0x0200;
// Each button takes three consecutive numbers: down, up, double click. Adding 3 moves to the next
// button, as in 0x0201, 0x0204, 0x0207 for the three down messages. The position is packed in the
// long parameter; getx and gety unpack it.
constexpr unsigned int WM_LBUTTONDOWN = 0x0201;
constexpr unsigned int WM_LBUTTONUP = 0x0202;
// Double-click messages reach only windows whose class has CS_DBLCLKS. Without that style the
// second press arrives as another plain button-down message.
constexpr unsigned int WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned int WM_RBUTTONDOWN = 0x0204;
constexpr unsigned int WM_RBUTTONUP = 0x0205;
constexpr unsigned int WM_RBUTTONDBLCLK = 0x0206;
constexpr unsigned int WM_MBUTTONDOWN = 0x0207;
constexpr unsigned int WM_MBUTTONUP = 0x0208;
constexpr unsigned int WM_MBUTTONDBLCLK = 0x0209;
constexpr unsigned int WM_CAPTURECHANGED = 0x0215;
// From here up, numbers belong to the window class that defines them, so the same value means
// different things to different controls. WM_USER + 1 is DM_SETDEFID, TBM_GETRANGEMIN and
// PBM_SETRANGE, depending on the receiver.
constexpr unsigned int WM_USER = 0x0400;

// Dialog messages.
constexpr unsigned int WM_NEXTDLGCTL = 0x0028;
constexpr unsigned int DM_GETDEFID = WM_USER + 0;
constexpr unsigned int DM_SETDEFID = WM_USER + 1;
// Marks a valid answer to DM_GETDEFID: it stands in the high half, with the button id in the low
// half. With IDOK as the default the answer is 0x534B0001; an answer of 0 means there is no
// default button.
constexpr unsigned long DC_HASDEFID = 0x534B;

// Answers to WM_GETDLGCODE.
constexpr long DLGC_WANTARROWS = 0x0001;
constexpr long DLGC_WANTTAB = 0x0002;
constexpr long DLGC_WANTALLKEYS = 0x0004;
// Same bit as DLGC_WANTALLKEYS, so an answer cannot tell the two apart, and using both as case
// labels in one switch does not compile.
constexpr long DLGC_WANTMESSAGE = 0x0004;
constexpr long DLGC_HASSETSEL = 0x0008;
constexpr long DLGC_DEFPUSHBUTTON = 0x0010;
// A push button answers with this or with DLGC_DEFPUSHBUTTON, which lets dialog code find the
// buttons that can take over the default role as the focus moves.
constexpr long DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr long DLGC_RADIOBUTTON = 0x0040;
constexpr long DLGC_WANTCHARS = 0x0080;
constexpr long DLGC_STATIC = 0x0100;
constexpr long DLGC_BUTTON = 0x2000;

// Window styles.
constexpr unsigned long WS_OVERLAPPED = 0x00000000;
constexpr unsigned long WS_TABSTOP = 0x00010000;
// Shares its bit with WS_TABSTOP, just as WS_MINIMIZEBOX shares one with WS_GROUP. The box
// meanings apply to windows with a caption and system menu, the other two to controls in a dialog,
// so look at the kind of window before reading the bit.
constexpr unsigned long WS_MAXIMIZEBOX = 0x00010000;
constexpr unsigned long WS_GROUP = 0x00020000;
constexpr unsigned long WS_MINIMIZEBOX = 0x00020000;
constexpr unsigned long WS_THICKFRAME = 0x00040000;
constexpr unsigned long WS_SIZEBOX = 0x00040000;
constexpr unsigned long WS_SYSMENU = 0x00080000;
constexpr unsigned long WS_HSCROLL = 0x00100000;
constexpr unsigned long WS_VSCROLL = 0x00200000;
constexpr unsigned long WS_DLGFRAME = 0x00400000;
constexpr unsigned long WS_BORDER = 0x00800000;
// Two bits, WS_BORDER | WS_DLGFRAME. A plain nonzero test also succeeds for a window that has just
// a border, so compare the masked style with the whole value: (style & WS_CAPTION) == WS_CAPTION.
constexpr unsigned long WS_CAPTION = 0x00C00000;
constexpr unsigned long WS_MAXIMIZE = 0x01000000;
constexpr unsigned long WS_CLIPCHILDREN = 0x02000000;
constexpr unsigned long WS_CLIPSIBLINGS = 0x04000000;
constexpr unsigned long WS_DISABLED = 0x08000000;
constexpr unsigned long WS_VISIBLE = 0x10000000;
constexpr unsigned long WS_MINIMIZE = 0x20000000;
constexpr unsigned long WS_CHILD = 0x40000000;
constexpr unsigned long WS_CHILDWINDOW = 0x40000000;
// Occupies bit 31, so a style held in a signed 32-bit integer turns negative when this is set.
// Test it with a mask, not with a greater-than-zero comparison.
constexpr unsigned long WS_POPUP = 0x80000000;
// Sum of WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX and WS_MAXIMIZEBOX: 0xC00000 +
// 0x80000 + 0x40000 + 0x20000 + 0x10000 = 0xCF0000.
constexpr unsigned long WS_OVERLAPPEDWINDOW = 0x00CF0000;
// Equals WS_POPUP | WS_BORDER | WS_SYSMENU. It holds one of the two WS_CAPTION bits, so such a
// window gets no title bar until WS_CAPTION is added.
constexpr unsigned long WS_POPUPWINDOW = 0x80880000;

// Extended window styles.
constexpr unsigned long WS_EX_DLGMODALFRAME = 0x00000001;
constexpr unsigned long WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr unsigned long WS_EX_TOPMOST = 0x00000008;
constexpr unsigned long WS_EX_TRANSPARENT = 0x00000020;
constexpr unsigned long WS_EX_TOOLWINDOW = 0x00000080;
constexpr unsigned long WS_EX_WINDOWEDGE = 0x00000100;
constexpr unsigned long WS_EX_CLIENTEDGE = 0x00000200;
constexpr unsigned long WS_EX_CONTEXTHELP = 0x00000400;
constexpr unsigned long WS_EX_RIGHT = 0x00001000;
// Zero, so it names the absence of WS_EX_RIGHT and can't be detected with a mask. The same goes
// for the other zero styles, such as WS_OVERLAPPED, ES_LEFT and BS_TEXT.
constexpr unsigned long WS_EX_LEFT = 0x00000000;
// Lets dialog navigation step into the children of the window that carries it. Without it, Tab
// treats a nested container as a single item.
constexpr unsigned long WS_EX_CONTROLPARENT = 0x00010000;
constexpr unsigned long WS_EX_STATICEDGE = 0x00020000;
constexpr unsigned long WS_EX_APPWINDOW = 0x00040000;

// Dialog styles.
constexpr unsigned long DS_ABSALIGN = 0x0001;
constexpr unsigned long DS_SYSMODAL = 0x0002;
constexpr unsigned long DS_LOCALEDIT = 0x0020;
constexpr unsigned long DS_SETFONT = 0x0040;
constexpr unsigned long DS_MODALFRAME = 0x0080;
constexpr unsigned long DS_NOIDLEMSG = 0x0100;
constexpr unsigned long DS_SETFOREGROUND = 0x0200;
constexpr unsigned long DS_3DLOOK = 0x0004;
constexpr unsigned long DS_FIXEDSYS = 0x0008;
constexpr unsigned long DS_NOFAILCREATE = 0x0010;
constexpr unsigned long DS_CONTROL = 0x0400;
constexpr unsigned long DS_CENTER = 0x0800;
constexpr unsigned long DS_CENTERMOUSE = 0x1000;
constexpr unsigned long DS_CONTEXTHELP = 0x2000;
// Works out to 0x0048. Either bit alone has its own meaning, so a test for this style has to
// require both.
constexpr unsigned long DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// Edit control styles.
constexpr unsigned long ES_LEFT = 0x0000;
constexpr unsigned long ES_CENTER = 0x0001;
constexpr unsigned long ES_RIGHT = 0x0002;
constexpr unsigned long ES_MULTILINE = 0x0004;
constexpr unsigned long ES_UPPERCASE = 0x0008;
constexpr unsigned long ES_LOWERCASE = 0x0010;
constexpr unsigned long ES_PASSWORD = 0x0020;
constexpr unsigned long ES_AUTOVSCROLL = 0x0040;
constexpr unsigned long ES_AUTOHSCROLL = 0x0080;
constexpr unsigned long ES_NOHIDESEL = 0x0100;
constexpr unsigned long ES_OEMCONVERT = 0x0400;
constexpr unsigned long ES_READONLY = 0x0800;
// Matters for multiline edits in a dialog: with it Enter starts a new line, without it Enter goes
// to the default button.
constexpr unsigned long ES_WANTRETURN = 0x1000;
constexpr unsigned long ES_NUMBER = 0x2000;

// Button styles.
constexpr unsigned long BS_PUSHBUTTON = 0x0000;
// The values from BS_PUSHBUTTON to BS_OWNERDRAW are numbered kinds, not flags. Testing BS_GROUPBOX
// (7) against BS_RADIOBUTTON (4) with a mask gives nonzero, so isolate the kind with BS_TYPEMASK
// and compare for equality.
constexpr unsigned long BS_DEFPUSHBUTTON = 0x0001;
constexpr unsigned long BS_CHECKBOX = 0x0002;
constexpr unsigned long BS_AUTOCHECKBOX = 0x0003;
constexpr unsigned long BS_RADIOBUTTON = 0x0004;
constexpr unsigned long BS_3STATE = 0x0005;
constexpr unsigned long BS_AUTO3STATE = 0x0006;
constexpr unsigned long BS_GROUPBOX = 0x0007;
constexpr unsigned long BS_USERBUTTON = 0x0008;
constexpr unsigned long BS_AUTORADIOBUTTON = 0x0009;
constexpr unsigned long BS_PUSHBOX = 0x000A;
constexpr unsigned long BS_OWNERDRAW = 0x000B;
// Covers the low four bits that hold the button kind. For a style of 0x2009 the masked value is
// 0x0009, an automatic radio button, and the remaining 0x2000 is BS_MULTILINE.
constexpr unsigned long BS_TYPEMASK = 0x000F;
constexpr unsigned long BS_LEFTTEXT = 0x0020;
constexpr unsigned long BS_TEXT = 0x0000;
constexpr unsigned long BS_ICON = 0x0040;
constexpr unsigned long BS_BITMAP = 0x0080;
constexpr unsigned long BS_LEFT = 0x0100;
constexpr unsigned long BS_RIGHT = 0x0200;
// Both horizontal bits together, BS_LEFT | BS_RIGHT; BS_VCENTER is likewise BS_TOP | BS_BOTTOM.
// Test for centring before testing for a single side, or a centred button is taken for a
// left-aligned one.
constexpr unsigned long BS_CENTER = 0x0300;
constexpr unsigned long BS_TOP = 0x0400;
constexpr unsigned long BS_BOTTOM = 0x0800;
constexpr unsigned long BS_VCENTER = 0x0C00;
constexpr unsigned long BS_PUSHLIKE = 0x1000;
constexpr unsigned long BS_MULTILINE = 0x2000;
constexpr unsigned long BS_NOTIFY = 0x4000;
constexpr unsigned long BS_FLAT = 0x8000;

// Static control styles.
constexpr unsigned long SS_LEFT = 0x0000;
constexpr unsigned long SS_CENTER = 0x0001;
constexpr unsigned long SS_RIGHT = 0x0002;
constexpr unsigned long SS_ICON = 0x0003;
constexpr unsigned long SS_BLACKRECT = 0x0004;
constexpr unsigned long SS_GRAYRECT = 0x0005;
constexpr unsigned long SS_WHITERECT = 0x0006;
constexpr unsigned long SS_BLACKFRAME = 0x0007;
constexpr unsigned long SS_GRAYFRAME = 0x0008;
constexpr unsigned long SS_WHITEFRAME = 0x0009;
constexpr unsigned long SS_USERITEM = 0x000A;
constexpr unsigned long SS_SIMPLE = 0x000B;
constexpr unsigned long SS_LEFTNOWORDWRAP = 0x000C;
constexpr unsigned long SS_OWNERDRAW = 0x000D;
constexpr unsigned long SS_BITMAP = 0x000E;
constexpr unsigned long SS_ENHMETAFILE = 0x000F;
constexpr unsigned long SS_ETCHEDHORZ = 0x0010;
constexpr unsigned long SS_ETCHEDVERT = 0x0011;
constexpr unsigned long SS_ETCHEDFRAME = 0x0012;
// Static kinds need five bits, one more than button kinds, because they run up to 0x0012. Masking
// with the button mask would turn SS_ETCHEDHORZ (0x0010) into SS_LEFT (0).
constexpr unsigned long SS_TYPEMASK = 0x001F;
constexpr unsigned long SS_NOPREFIX = 0x0080;
constexpr unsigned long SS_NOTIFY = 0x0100;
constexpr unsigned long SS_CENTERIMAGE = 0x0200;
constexpr unsigned long SS_RIGHTJUST = 0x0400;
constexpr unsigned long SS_REALSIZEIMAGE = 0x0800;
constexpr unsigned long SS_SUNKEN = 0x1000;

// Combo box styles.
constexpr unsigned long CBS_SIMPLE = 0x0001;
constexpr unsigned long CBS_DROPDOWN = 0x0002;
// The three combo kinds fill the low two bits as the numbers 1 to 3. This one contains the bits of
// both others, so compare style & 0x0003 for equality.
constexpr unsigned long CBS_DROPDOWNLIST = 0x0003;
constexpr unsigned long CBS_OWNERDRAWFIXED = 0x0010;
constexpr unsigned long CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr unsigned long CBS_AUTOHSCROLL = 0x0040;
constexpr unsigned long CBS_OEMCONVERT = 0x0080;
constexpr unsigned long CBS_SORT = 0x0100;
constexpr unsigned long CBS_HASSTRINGS = 0x0200;
constexpr unsigned long CBS_NOINTEGRALHEIGHT = 0x0400;
constexpr unsigned long CBS_DISABLENOSCROLL = 0x0800;
constexpr unsigned long CBS_UPPERCASE = 0x2000;
constexpr unsigned long CBS_LOWERCASE = 0x4000;

// List box styles.
constexpr unsigned long LBS_NOTIFY = 0x0001;
constexpr unsigned long LBS_SORT = 0x0002;
constexpr unsigned long LBS_NOREDRAW = 0x0004;
constexpr unsigned long LBS_MULTIPLESEL = 0x0008;
constexpr unsigned long LBS_OWNERDRAWFIXED = 0x0010;
constexpr unsigned long LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr unsigned long LBS_HASSTRINGS = 0x0040;
constexpr unsigned long LBS_USETABSTOPS = 0x0080;
constexpr unsigned long LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr unsigned long LBS_MULTICOLUMN = 0x0200;
constexpr unsigned long LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr unsigned long LBS_EXTENDEDSEL = 0x0800;
constexpr unsigned long LBS_DISABLENOSCROLL = 0x1000;
constexpr unsigned long LBS_NODATA = 0x2000;
constexpr unsigned long LBS_NOSEL = 0x4000;
// Combines LBS_NOTIFY and LBS_SORT (0x0003) with the window styles WS_VSCROLL and WS_BORDER
// (0x00A00000), so it changes the frame as well as the list behaviour.
constexpr unsigned long LBS_STANDARD = 0x00A00003;

// Scroll bar styles.
constexpr unsigned long SBS_HORZ = 0x0000;
constexpr unsigned long SBS_VERT = 0x0001;
constexpr unsigned long SBS_TOPALIGN = 0x0002;
// Top and left alignment share one bit, bottom and right another. SBS_VERT decides which reading
// applies; the size box names reuse the same two bits.
constexpr unsigned long SBS_LEFTALIGN = 0x0002;
constexpr unsigned long SBS_BOTTOMALIGN = 0x0004;
constexpr unsigned long SBS_RIGHTALIGN = 0x0004;
constexpr unsigned long SBS_SIZEBOXTOPLEFTALIGN = 0x0002;
constexpr unsigned long SBS_SIZEBOXBOTTOMRIGHTALIGN = 0x0004;
constexpr unsigned long SBS_SIZEBOX = 0x0008;
constexpr unsigned long SBS_SIZEGRIP = 0x0010;

// Class styles.
constexpr unsigned int CS_VREDRAW = 0x0001;
constexpr unsigned int CS_HREDRAW = 0x0002;
constexpr unsigned int CS_DBLCLKS = 0x0008;
constexpr unsigned int CS_OWNDC = 0x0020;
constexpr unsigned int CS_CLASSDC = 0x0040;
constexpr unsigned int CS_PARENTDC = 0x0080;
constexpr unsigned int CS_NOCLOSE = 0x0200;
constexpr unsigned int CS_SAVEBITS = 0x0800;
constexpr unsigned int CS_GLOBALCLASS = 0x4000;

// Indexes of the window longs; those of dialogs have the sizes of a 64-bit system.
constexpr int GWLP_WNDPROC = -4;
// Negative indexes name fields the system keeps for a window, while indexes from 0 up are byte
// offsets into the extra bytes of its class. The negative ones are plain selectors: -20 and -21
// are neighbours and still name separate values.
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int DWLP_MSGRESULT = 0;
// Each dialog slot is 8 bytes wide with 64-bit pointers, which gives the offsets 0, 8 and 16. Code
// that assumes the 32-bit offsets 0, 4 and 8 would write into the middle of a slot.
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
// Extra bytes a dialog's window class has to reserve. The last slot starts at 16 and ends at 24,
// so the three slots fit within these 30; a class that wants its own data places it from this
// offset on.
constexpr int DLGWINDOWEXTRA = 30;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
// Counterpart of SW_SHOWNORMAL that leaves the active window alone. SW_SHOWMINNOACTIVE and
// SW_SHOWNA do the same for SW_SHOWMINIMIZED and SW_SHOW.
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Window position flags and insertion points.
constexpr unsigned int SWP_NOSIZE = 0x0001;
// The SWP_NO flags switch parts of the operation off, so passing 0 moves, resizes, reorders and
// activates the window. Name each part that must stay as it is.
constexpr unsigned int SWP_NOMOVE = 0x0002;
constexpr unsigned int SWP_NOZORDER = 0x0004;
constexpr unsigned int SWP_NOREDRAW = 0x0008;
constexpr unsigned int SWP_NOACTIVATE = 0x0010;
// Needed after a change to frame styles such as WS_CAPTION or WS_THICKFRAME; it forces the client
// area to be calculated again even when the size stays the same.
constexpr unsigned int SWP_FRAMECHANGED = 0x0020;
constexpr unsigned int SWP_SHOWWINDOW = 0x0040;
constexpr unsigned int SWP_HIDEWINDOW = 0x0080;
constexpr unsigned int SWP_NOOWNERZORDER = 0x0200;
// The insertion points are plain integers here, so they need a conversion wherever a window handle
// is expected. This one has the same value as a null handle.
constexpr unsigned long HWND_TOP = 0;
constexpr unsigned long HWND_BOTTOM = 1;

// Relations for getwindow.
constexpr unsigned int GW_HWNDFIRST = 0;
constexpr unsigned int GW_HWNDLAST = 1;
// Siblings are ordered from the top of the z-order down, so "next" is the window below and
// GW_HWNDFIRST is the topmost sibling.
constexpr unsigned int GW_HWNDNEXT = 2;
constexpr unsigned int GW_HWNDPREV = 3;
constexpr unsigned int GW_OWNER = 4;
constexpr unsigned int GW_CHILD = 5;

// Ancestors for getancestor.
constexpr unsigned int GA_PARENT = 1;
constexpr unsigned int GA_ROOT = 2;
// GA_ROOT follows parents alone, while this also follows owners, so from a control in an owned
// dialog it goes past the dialog to the window that owns it.
constexpr unsigned int GA_ROOTOWNER = 3;

// Redraw flags.
constexpr unsigned int RDW_INVALIDATE = 0x0001;
constexpr unsigned int RDW_INTERNALPAINT = 0x0002;
// Takes effect only together with RDW_INVALIDATE; by itself it causes no background erase.
constexpr unsigned int RDW_ERASE = 0x0004;
constexpr unsigned int RDW_VALIDATE = 0x0008;
constexpr unsigned int RDW_NOINTERNALPAINT = 0x0010;
constexpr unsigned int RDW_NOERASE = 0x0020;
constexpr unsigned int RDW_NOCHILDREN = 0x0040;
constexpr unsigned int RDW_ALLCHILDREN = 0x0080;
constexpr unsigned int RDW_UPDATENOW = 0x0100;
constexpr unsigned int RDW_ERASENOW = 0x0200;
constexpr unsigned int RDW_FRAME = 0x0400;
constexpr unsigned int RDW_NOFRAME = 0x0800;

// Hit-test results.
constexpr long HTERROR = -2;
// The negative results need a signed type: stored as unsigned, this would become a huge value. It
// passes the hit test on to the windows beneath that belong to the same thread.
constexpr long HTTRANSPARENT = -1;
constexpr long HTNOWHERE = 0;
constexpr long HTCLIENT = 1;
constexpr long HTCAPTION = 2;
constexpr long HTBORDER = 18;

// Activation states of WM_ACTIVATE.
constexpr unsigned long WA_INACTIVE = 0;
constexpr unsigned long WA_ACTIVE = 1;
constexpr unsigned long WA_CLICKACTIVE = 2;

// Size types of WM_SIZE.
constexpr unsigned long SIZE_RESTORED = 0;

// Mouse key flags of the mouse messages.
constexpr unsigned long MK_LBUTTON = 0x0001;
constexpr unsigned long MK_RBUTTON = 0x0002;
// These masks are not virtual keys, although numbers overlap: 0x0004 is MK_SHIFT here and
// VK_MBUTTON there, and 0x10 is MK_MBUTTON here and VK_SHIFT there.
constexpr unsigned long MK_SHIFT = 0x0004;
constexpr unsigned long MK_CONTROL = 0x0008;
constexpr unsigned long MK_MBUTTON = 0x0010;

// Peek options.
constexpr unsigned int PM_NOREMOVE = 0x0000;
constexpr unsigned int PM_REMOVE = 0x0001;

// Dialog and message-box results, the ids of the standard buttons.
constexpr int IDOK = 1;
// Dialog handling also sends this id when Escape is pressed, so a handler for it can run in a
// dialog that has no Cancel button.
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
// Shared by controls that are never looked up by id. Taken from a packed parameter with loword it
// reads 65535, not -1.
constexpr int IDC_STATIC = -1;

// Button messages, notifications and states.
constexpr unsigned int BM_GETCHECK = 0x00F0;
constexpr unsigned int BM_SETCHECK = 0x00F1;
constexpr unsigned int BM_GETSTATE = 0x00F2;
constexpr unsigned int BM_SETSTATE = 0x00F3;
constexpr unsigned int BM_SETSTYLE = 0x00F4;
constexpr unsigned int BM_CLICK = 0x00F5;
constexpr unsigned int BM_GETIMAGE = 0x00F6;
constexpr unsigned int BM_SETIMAGE = 0x00F7;
constexpr unsigned long BN_CLICKED = 0;
// A button sends this code and the two focus codes to its parent only when it has BS_NOTIFY;
// BN_CLICKED needs no such style.
constexpr unsigned long BN_DOUBLECLICKED = 5;
constexpr unsigned long BN_SETFOCUS = 6;
constexpr unsigned long BN_KILLFOCUS = 7;
constexpr unsigned long BST_UNCHECKED = 0x0000;
constexpr unsigned long BST_CHECKED = 0x0001;
// The check state is a number in the low two bits, while BST_PUSHED and BST_FOCUS are flags beside
// it. A checked button with the focus reports 0x0009 to BM_GETSTATE, so mask with 0x0003 before
// comparing.
constexpr unsigned long BST_INDETERMINATE = 0x0002;
constexpr unsigned long BST_PUSHED = 0x0004;
constexpr unsigned long BST_FOCUS = 0x0008;

// Edit messages and notifications.
constexpr unsigned int EM_GETSEL = 0x00B0;
// Takes a start and an end position; 0 and -1 select the whole text, and a start of -1 removes the
// selection.
constexpr unsigned int EM_SETSEL = 0x00B1;
constexpr unsigned int EM_GETMODIFY = 0x00B8;
constexpr unsigned int EM_SETMODIFY = 0x00B9;
constexpr unsigned int EM_REPLACESEL = 0x00C2;
constexpr unsigned int EM_LIMITTEXT = 0x00C5;
constexpr unsigned int EM_SETLIMITTEXT = 0x00C5;
constexpr unsigned int EM_SETREADONLY = 0x00CF;
constexpr unsigned int EM_GETLIMITTEXT = 0x00D5;
constexpr unsigned long EN_SETFOCUS = 0x0100;
constexpr unsigned long EN_KILLFOCUS = 0x0200;
constexpr unsigned long EN_CHANGE = 0x0300;
// Despite its higher number it comes before EN_CHANGE: this is sent when altered text is about to
// be drawn, EN_CHANGE after the display was updated.
constexpr unsigned long EN_UPDATE = 0x0400;
constexpr unsigned long EN_MAXTEXT = 0x0501;

// Static control messages and notifications.
constexpr unsigned int STM_SETICON = 0x0170;
constexpr unsigned int STM_GETICON = 0x0171;
constexpr unsigned int STM_SETIMAGE = 0x0172;
constexpr unsigned int STM_GETIMAGE = 0x0173;
constexpr unsigned long STN_CLICKED = 0;

// Timer and message-box beeps.
constexpr unsigned int MB_OK = 0x00000000;
constexpr unsigned int MB_ICONHAND = 0x00000010;
constexpr unsigned int MB_ICONQUESTION = 0x00000020;
// The icons are values in one four-bit field, not flags: 0x30 has the bits of both MB_ICONHAND and
// MB_ICONQUESTION. Mask with 0xF0 and compare for equality.
constexpr unsigned int MB_ICONEXCLAMATION = 0x00000030;
constexpr unsigned int MB_ICONASTERISK = 0x00000040;

// System colours.
constexpr int COLOR_SCROLLBAR = 0;
// When a colour index stands in for a class background brush, Win32 expects the index plus 1,
// because index 0 (COLOR_SCROLLBAR) would otherwise look like no brush. COLOR_WINDOW is then
// passed as 6.
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;

// Virtual keys.
constexpr unsigned int VK_LBUTTON = 0x01;
constexpr unsigned int VK_RBUTTON = 0x02;
constexpr unsigned int VK_CANCEL = 0x03;
constexpr unsigned int VK_MBUTTON = 0x04;
constexpr unsigned int VK_BACK = 0x08;
constexpr unsigned int VK_TAB = 0x09;
constexpr unsigned int VK_RETURN = 0x0D;
constexpr unsigned int VK_SHIFT = 0x10;
constexpr unsigned int VK_CONTROL = 0x11;
constexpr unsigned int VK_MENU = 0x12;
constexpr unsigned int VK_PAUSE = 0x13;
constexpr unsigned int VK_CAPITAL = 0x14;
constexpr unsigned int VK_ESCAPE = 0x1B;
constexpr unsigned int VK_SPACE = 0x20;
constexpr unsigned int VK_PRIOR = 0x21;
constexpr unsigned int VK_NEXT = 0x22;
constexpr unsigned int VK_END = 0x23;
constexpr unsigned int VK_HOME = 0x24;
constexpr unsigned int VK_LEFT = 0x25;
constexpr unsigned int VK_UP = 0x26;
constexpr unsigned int VK_RIGHT = 0x27;
constexpr unsigned int VK_DOWN = 0x28;
constexpr unsigned int VK_INSERT = 0x2D;
constexpr unsigned int VK_DELETE = 0x2E;
// The keypad digits follow one another, so digit n is VK_NUMPAD0 + n; 7 gives 0x67. The main digit
// and letter keys use their ASCII codes, such as 'A' = 0x41.
constexpr unsigned int VK_NUMPAD0 = 0x60;
constexpr unsigned int VK_MULTIPLY = 0x6A;
constexpr unsigned int VK_ADD = 0x6B;
constexpr unsigned int VK_SUBTRACT = 0x6D;
constexpr unsigned int VK_DECIMAL = 0x6E;
constexpr unsigned int VK_DIVIDE = 0x6F;
constexpr unsigned int VK_F1 = 0x70;
// Function keys are consecutive, Fn = VK_F1 + n - 1: F4 is 0x70 + 3 = 0x73 and F12 is 0x70 + 11 =
// 0x7B.
constexpr unsigned int VK_F4 = 0x73;
constexpr unsigned int VK_F12 = 0x7B;
// Key messages carry the neutral VK_SHIFT, VK_CONTROL and VK_MENU in their key parameter. The
// sided codes serve for asking the key state, so don't expect them in a WM_KEYDOWN switch.
constexpr unsigned int VK_LSHIFT = 0xA0;
constexpr unsigned int VK_RSHIFT = 0xA1;
constexpr unsigned int VK_LCONTROL = 0xA2;
constexpr unsigned int VK_RCONTROL = 0xA3;
constexpr unsigned int VK_LMENU = 0xA4;
constexpr unsigned int VK_RMENU = 0xA5;
constexpr unsigned int VK_OEM_1 = 0xBA;
constexpr unsigned int VK_OEM_PLUS = 0xBB;
constexpr unsigned int VK_OEM_COMMA = 0xBC;
constexpr unsigned int VK_OEM_MINUS = 0xBD;
constexpr unsigned int VK_OEM_PERIOD = 0xBE;
constexpr unsigned int VK_OEM_2 = 0xBF;
constexpr unsigned int VK_OEM_3 = 0xC0;
constexpr unsigned int VK_OEM_4 = 0xDB;
constexpr unsigned int VK_OEM_5 = 0xDC;
constexpr unsigned int VK_OEM_6 = 0xDD;
constexpr unsigned int VK_OEM_7 = 0xDE;

// Common control classes of initcommoncontrols.
constexpr unsigned long ICC_BAR_CLASSES = 0x00000004;
constexpr unsigned long ICC_TAB_CLASSES = 0x00000008;
constexpr unsigned long ICC_PROGRESS_CLASS = 0x00000020;

// Notification codes of WM_NOTIFY.
constexpr int NM_SETFOCUS = -7;
// Win32 declares the code field of a notification header as unsigned, so convert it to int before
// comparing with these negative values.
constexpr int NM_KILLFOCUS = -8;
constexpr int TCN_SELCHANGE = -551;
// Sent before the tab changes, and a nonzero answer keeps the current tab; TCN_SELCHANGE follows
// once the change is made. A dialog procedure gives that answer through DWLP_MSGRESULT.
constexpr int TCN_SELCHANGING = -552;

// Combo box messages, answers and notifications.
constexpr unsigned int CB_GETEDITSEL = 0x0140;
constexpr unsigned int CB_LIMITTEXT = 0x0141;
constexpr unsigned int CB_SETEDITSEL = 0x0142;
constexpr unsigned int CB_ADDSTRING = 0x0143;
constexpr unsigned int CB_DELETESTRING = 0x0144;
constexpr unsigned int CB_GETCOUNT = 0x0146;
constexpr unsigned int CB_GETCURSEL = 0x0147;
constexpr unsigned int CB_GETLBTEXT = 0x0148;
// The length leaves out the terminating null, so the buffer for CB_GETLBTEXT needs one character
// more.
constexpr unsigned int CB_GETLBTEXTLEN = 0x0149;
constexpr unsigned int CB_INSERTSTRING = 0x014A;
constexpr unsigned int CB_RESETCONTENT = 0x014B;
constexpr unsigned int CB_FINDSTRING = 0x014C;
constexpr unsigned int CB_SELECTSTRING = 0x014D;
constexpr unsigned int CB_SETCURSEL = 0x014E;
constexpr unsigned int CB_SHOWDROPDOWN = 0x014F;
constexpr unsigned int CB_GETITEMDATA = 0x0150;
constexpr unsigned int CB_SETITEMDATA = 0x0151;
constexpr unsigned int CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr unsigned int CB_GETDROPPEDSTATE = 0x0157;
constexpr unsigned int CB_FINDSTRINGEXACT = 0x0158;
constexpr long CB_OKAY = 0;
// Also the ordinary answer of CB_GETCURSEL when nothing is selected. Keep answers signed and check
// for this before using one as an index, since valid indexes start at 0.
constexpr long CB_ERR = -1;
constexpr long CB_ERRSPACE = -2;
constexpr unsigned long CBN_SELCHANGE = 1;
constexpr unsigned long CBN_DBLCLK = 2;
constexpr unsigned long CBN_SETFOCUS = 3;
constexpr unsigned long CBN_KILLFOCUS = 4;
constexpr unsigned long CBN_EDITCHANGE = 5;
// Comes before the altered edit text is shown, CBN_EDITCHANGE after, the reverse of their numeric
// order.
constexpr unsigned long CBN_EDITUPDATE = 6;
constexpr unsigned long CBN_DROPDOWN = 7;
constexpr unsigned long CBN_CLOSEUP = 8;
constexpr unsigned long CBN_SELENDOK = 9;
constexpr unsigned long CBN_SELENDCANCEL = 10;

// List box messages, answers and notifications.
constexpr unsigned int LB_ADDSTRING = 0x0180;
constexpr unsigned int LB_INSERTSTRING = 0x0181;
constexpr unsigned int LB_DELETESTRING = 0x0182;
constexpr unsigned int LB_RESETCONTENT = 0x0184;
constexpr unsigned int LB_SETSEL = 0x0185;
// Meant for single-selection lists; lists with LBS_MULTIPLESEL or LBS_EXTENDEDSEL use LB_SETSEL
// per item. An index of -1 clears the selection, and LB_ERR is then returned although nothing
// failed.
constexpr unsigned int LB_SETCURSEL = 0x0186;
constexpr unsigned int LB_GETSEL = 0x0187;
constexpr unsigned int LB_GETCURSEL = 0x0188;
constexpr unsigned int LB_GETTEXT = 0x0189;
constexpr unsigned int LB_GETTEXTLEN = 0x018A;
constexpr unsigned int LB_GETCOUNT = 0x018B;
constexpr unsigned int LB_SELECTSTRING = 0x018C;
constexpr unsigned int LB_GETTOPINDEX = 0x018E;
constexpr unsigned int LB_FINDSTRING = 0x018F;
constexpr unsigned int LB_GETSELCOUNT = 0x0190;
constexpr unsigned int LB_GETSELITEMS = 0x0191;
constexpr unsigned int LB_SETTOPINDEX = 0x0197;
constexpr unsigned int LB_GETITEMRECT = 0x0198;
constexpr unsigned int LB_GETITEMDATA = 0x0199;
constexpr unsigned int LB_SETITEMDATA = 0x019A;
constexpr unsigned int LB_SETCARETINDEX = 0x019E;
constexpr unsigned int LB_GETCARETINDEX = 0x019F;
constexpr unsigned int LB_GETITEMHEIGHT = 0x01A1;
constexpr unsigned int LB_FINDSTRINGEXACT = 0x01A2;
constexpr long LB_OKAY = 0;
constexpr long LB_ERR = -1;
constexpr long LB_ERRSPACE = -2;
constexpr unsigned long LBN_SELCHANGE = 1;
constexpr unsigned long LBN_DBLCLK = 2;
constexpr unsigned long LBN_SELCANCEL = 3;
constexpr unsigned long LBN_SETFOCUS = 4;
constexpr unsigned long LBN_KILLFOCUS = 5;

// Trackbar messages, styles and the request that ends a drag.
constexpr unsigned int TBM_GETPOS = WM_USER + 0;
constexpr unsigned int TBM_GETRANGEMIN = WM_USER + 1;
constexpr unsigned int TBM_GETRANGEMAX = WM_USER + 2;
constexpr unsigned int TBM_GETTIC = WM_USER + 3;
constexpr unsigned int TBM_SETTIC = WM_USER + 4;
constexpr unsigned int TBM_SETPOS = WM_USER + 5;
// Packs both limits into one parameter, minimum low and maximum high: makelong(0, 100) =
// 0x00640000. Limits that don't fit in 16 bits need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
constexpr unsigned int TBM_SETRANGE = WM_USER + 6;
constexpr unsigned int TBM_SETRANGEMIN = WM_USER + 7;
constexpr unsigned int TBM_SETRANGEMAX = WM_USER + 8;
constexpr unsigned int TBM_CLEARTICS = WM_USER + 9;
constexpr unsigned int TBM_SETSEL = WM_USER + 10;
constexpr unsigned int TBM_GETNUMTICS = WM_USER + 16;
constexpr unsigned int TBM_SETTICFREQ = WM_USER + 20;
constexpr unsigned int TBM_SETPAGESIZE = WM_USER + 21;
constexpr unsigned int TBM_GETPAGESIZE = WM_USER + 22;
constexpr unsigned int TBM_SETLINESIZE = WM_USER + 23;
constexpr unsigned int TBM_GETLINESIZE = WM_USER + 24;
constexpr unsigned int TBM_GETTHUMBRECT = WM_USER + 25;
constexpr unsigned int TBM_GETCHANNELRECT = WM_USER + 26;
constexpr unsigned long TBS_AUTOTICKS = 0x0001;
constexpr unsigned long TBS_VERT = 0x0002;
constexpr unsigned long TBS_HORZ = 0x0000;
constexpr unsigned long TBS_TOP = 0x0004;
constexpr unsigned long TBS_BOTTOM = 0x0000;
// Same bit as TBS_TOP; TBS_VERT decides whether it places the ticks at the top or on the left.
// TBS_BOTTOM and TBS_RIGHT are the zero default.
constexpr unsigned long TBS_LEFT = 0x0004;
constexpr unsigned long TBS_RIGHT = 0x0000;
constexpr unsigned long TBS_BOTH = 0x0008;
constexpr unsigned long TBS_NOTICKS = 0x0010;
constexpr unsigned long TBS_ENABLESELRANGE = 0x0020;
constexpr unsigned long TBS_FIXEDLENGTH = 0x0040;
constexpr unsigned long TBS_NOTHUMB = 0x0080;
constexpr unsigned long TB_LINEUP = 0;
constexpr unsigned long TB_LINEDOWN = 1;
constexpr unsigned long TB_PAGEUP = 2;
constexpr unsigned long TB_PAGEDOWN = 3;
// The codes match the SB_ requests number for number, so one scroll handler can serve both
// controls. The position comes in the high half for this code and TB_THUMBTRACK only; for the
// others, ask with TBM_GETPOS.
constexpr unsigned long TB_THUMBPOSITION = 4;
constexpr unsigned long TB_THUMBTRACK = 5;
constexpr unsigned long TB_TOP = 6;
constexpr unsigned long TB_BOTTOM = 7;
constexpr unsigned long TB_ENDTRACK = 8;

// Scroll bar messages and the fields of their scroll information.
constexpr unsigned int SBM_SETPOS = 0x00E0;
constexpr unsigned int SBM_GETPOS = 0x00E1;
constexpr unsigned int SBM_SETRANGE = 0x00E2;
constexpr unsigned int SBM_GETRANGE = 0x00E3;
constexpr unsigned int SBM_ENABLE_ARROWS = 0x00E4;
constexpr unsigned int SBM_SETRANGEREDRAW = 0x00E6;
constexpr unsigned int SBM_SETSCROLLINFO = 0x00E9;
constexpr unsigned int SBM_GETSCROLLINFO = 0x00EA;
constexpr unsigned int SIF_RANGE = 0x0001;
constexpr unsigned int SIF_PAGE = 0x0002;
constexpr unsigned int SIF_POS = 0x0004;
constexpr unsigned int SIF_DISABLENOSCROLL = 0x0008;
constexpr unsigned int SIF_TRACKPOS = 0x0010;
// Evaluates to 0x0017. SIF_DISABLENOSCROLL (0x0008) stays out because it changes behaviour instead
// of selecting a field.
constexpr unsigned int SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr unsigned int ESB_ENABLE_BOTH = 0x0000;
constexpr unsigned int ESB_DISABLE_BOTH = 0x0003;

// Tab control messages, item fields and styles.
constexpr unsigned int TCM_FIRST = 0x1300;
// Tab messages start at their own base, clear of WM_USER, so this is 0x1304 and does not collide
// with the trackbar or progress bar numbers.
constexpr unsigned int TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr unsigned int TCM_GETITEM = TCM_FIRST + 5;
constexpr unsigned int TCM_SETITEM = TCM_FIRST + 6;
constexpr unsigned int TCM_INSERTITEM = TCM_FIRST + 7;
constexpr unsigned int TCM_DELETEITEM = TCM_FIRST + 8;
constexpr unsigned int TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr unsigned int TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr unsigned int TCM_GETCURSEL = TCM_FIRST + 11;
constexpr unsigned int TCM_SETCURSEL = TCM_FIRST + 12;
constexpr unsigned int TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr unsigned int TCM_GETCURFOCUS = TCM_FIRST + 47;
constexpr unsigned int TCM_SETCURFOCUS = TCM_FIRST + 48;
constexpr unsigned int TCIF_TEXT = 0x0001;
constexpr unsigned int TCIF_IMAGE = 0x0002;
constexpr unsigned int TCIF_PARAM = 0x0008;
constexpr unsigned long TCS_FOCUSNEVER = 0x8000;

// Progress bar messages and styles.
constexpr unsigned int PBM_SETRANGE = WM_USER + 1;
constexpr unsigned int PBM_SETPOS = WM_USER + 2;
constexpr unsigned int PBM_DELTAPOS = WM_USER + 3;
constexpr unsigned int PBM_SETSTEP = WM_USER + 4;
constexpr unsigned int PBM_STEPIT = WM_USER + 5;
// Takes the limits as two full parameters, whereas PBM_SETRANGE packs them into 16-bit halves.
constexpr unsigned int PBM_SETRANGE32 = WM_USER + 6;
constexpr unsigned int PBM_GETRANGE = WM_USER + 7;
constexpr unsigned int PBM_GETPOS = WM_USER + 8;
constexpr unsigned long PBS_SMOOTH = 0x01;
constexpr unsigned long PBS_VERTICAL = 0x04;

// Image types of BM_SETIMAGE and STM_SETIMAGE.
constexpr unsigned long IMAGE_BITMAP = 0;
constexpr unsigned long IMAGE_ICON = 1;

// Requests of WM_HSCROLL and WM_VSCROLL (scroll bars and trackbars).
constexpr unsigned long SB_LINEUP = 0;
constexpr unsigned long SB_LINEDOWN = 1;
constexpr unsigned long SB_PAGEUP = 2;
constexpr unsigned long SB_PAGEDOWN = 3;
constexpr unsigned long SB_THUMBPOSITION = 4;
constexpr unsigned long SB_THUMBTRACK = 5;
constexpr unsigned long SB_TOP = 6;
constexpr unsigned long SB_BOTTOM = 7;
constexpr unsigned long SB_ENDSCROLL = 8;
// Scroll bar parts of the scroll bar messages.
constexpr int SB_HORZ = 0;
// Names a bar of a window and is unrelated to SB_LINEDOWN, which has the same value; the int type
// sets these apart from the unsigned long requests.
constexpr int SB_VERT = 1;
// Says that the handle passed is itself a scroll bar control, not a window with a built-in bar.
constexpr int SB_CTL = 2;

// Cursors are not drawn: a class names its cursor by the id of the stock one.
constexpr unsigned long IDC_ARROW = 32512;

// Packing of two 16-bit halves into a parameter, and taking them apart.
constexpr unsigned long makelong(unsigned long low, unsigned long high) {
    // Both halves are masked first, so excess bits of low cannot spill into the upper half. A
    // negative coordinate survives as its 16-bit pattern: -5 and 10 give 0xFFFB | 0x000A0000 =
    // 0x000AFFFB.
    return (low & 0xFFFF) | ((high & 0xFFFF) << 16);
}
// Gives the half as an unsigned number from 0 to 65535, which suits ids, codes and sizes. For
// 0x000AFFFB it returns 65531, so coordinates go through getx instead.
constexpr unsigned long loword(ulongptr value) {
    return static_cast<unsigned long>(value & 0xFFFF);
}
constexpr unsigned long hiword(ulongptr value) {
    // The mask after the shift drops bits 32 and up of a 64-bit parameter, so sign extension there
    // does not reach the result.
    return static_cast<unsigned long>((value >> 16) & 0xFFFF);
}
// The signed coordinates of a packed mouse position.
constexpr long getx(longptr value) {
    // The cast to short restores the sign that the mask removed: 0xFFFB becomes -5. Negative
    // positions are normal while the mouse is captured or on a monitor left of the primary one.
    return static_cast<short>(value & 0xFFFF);
}
constexpr long gety(longptr value) {
    // Shifting a negative value copies the sign into the upper bits, but the mask discards them
    // before the cast, so the result depends on bits 16 to 31 alone. 0x000AFFFB gives 10, and
    // 0xFFF60000 gives -10.
    return static_cast<short>((value >> 16) & 0xFFFF);
}

} // namespace vek::platform
