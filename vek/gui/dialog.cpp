// A dialog box made from a template: lifecycle, the dialog tree, window operations and the
// dialog procedure that turns window messages into events.
#include "vek/gui/dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vek/gdi/gdiapi.h"
#include "vek/gui/customcontrol.h"
#include "vek/gui/draw.h"
#include "vek/resources/resourcepictures.h"
#include "vek/resources/resources.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

namespace vekgui {

namespace platform = vek::platform;
namespace gdi = vek::platform::gdi;

// Ties a template-made window to a dialog object and turns its messages into handler events. The
// create methods store the state and pass the object's address to the system; procedure receives
// it at WM_INITDIALOG and keeps it in the window's user-data slot, where later messages find it.
// map, with mapcommand for WM_COMMAND, translates a message into an id, an event and a param, and
// procedure passes these to the dialog's handler or to one bound to a custom control. Dialogs form
// a tree of bare pointers, which creation and destruction must update at both ends. initcontrols
// has to run before creation.
struct dialog::record {
    // Set by map at WM_INITDIALOG and cleared by procedure once event_destroy has been handled.
    // While it is false, procedure gives the dialog's handler no events.
    bool created = false;
    // Module and window handles are kept at their full width: a module handle is an address.
    vek::platform::ulongptr module = 0;
    // The id the caller asked for, not the localised one templateid may pick, so findchild works
    // with the same ids in every language.
    std::uint32_t dialogid = 0;
    eventhandler* handler = nullptr;
    // Ends the loop of processevents, which clears it again on the way out so that a later run
    // starts afresh.
    bool finish = false;
    long result = 0;
    dialog* parent = nullptr;
    // Whether this dialog stands in its parent's children list. The parent pointer outlives
    // the listing (it is kept after destroy), and only a listed dialog may reach its parent.
    bool listed = false;
    std::uint32_t positionid = 0;
    // Tells finishevents that the system runs the message loop, which only enddialog can stop.
    bool modal = false;
    std::vector<dialog*> children;
    // Already filled in during WM_INITDIALOG, before the creating call returns, so a handler can
    // use the window in event_init.
    unsigned long window = 0;
    long minwidth = -1;
    long minheight = -1;
    long maxwidth = -1;
    long maxheight = -1;
};

namespace {

// The selected item of a list box or a combo box, each asked in its own class's terms.
long currentselection(unsigned long control) {
    char name[16] = "";
    platform::getclassname(control, name, sizeof name);
    unsigned int const ask =
        std::strcmp(name, "LISTBOX") == 0 ? platform::LB_GETCURSEL : platform::CB_GETCURSEL;
    return platform::sendmessage(control, ask, 0, 0);
}

constexpr char const customclass[] = "VEKUSER";
constexpr unsigned long noevent = 0;
// Markers of the user-data slot of a control drawn in the toolkit's colours.
constexpr unsigned long highlightmarker = 0x77777777;
constexpr unsigned long titlemarker = 0x77777778;

// Process-wide, unguarded: the toolkit runs on one user-interface thread.
bool initialised = false;
gdi::handle highlightbrush = 0;
gdi::handle titlebrush = 0;
gdi::handle titlefont = 0;

// Runs at each WM_INITDIALOG, but makes only what is still 0; an object that could not be made is
// tried again with the next dialog. The handles are shared by all dialogs, so no single dialog may
// delete them.
void makecolours() {
    if (highlightbrush == 0) {
        highlightbrush = gdi::createsolidbrush(gdi::rgb(64, 255, 102));
    }
    if (titlebrush == 0) {
        titlebrush = gdi::createsolidbrush(gdi::rgb(80, 110, 150));
    }
    if (titlefont == 0) {
        titlefont = gdi::createfont(15, 400);
    }
}

// The brush answering a control colour request, 0 for a control not so marked.
vek::platform::longptr controlcolour(vek::platform::ulongptr dc, unsigned long control) {
    // The slot is pointer-sized while the markers are 32-bit numbers, so it is narrowed before the
    // comparison.
    auto marker = static_cast<unsigned long>(
        static_cast<std::uint32_t>(platform::getwindowlong(control, platform::GWLP_USERDATA)));
    if (marker == highlightmarker) {
        // Without a transparent background mode the text would be drawn on boxes of the device
        // context's own background colour instead of on the brush returned here.
        gdi::setbkmode(dc, gdi::TRANSPARENT);
        return static_cast<vek::platform::longptr>(highlightbrush);
    }
    if (marker == titlemarker) {
        gdi::setbkmode(dc, gdi::TRANSPARENT);
        gdi::settextcolor(dc, gdi::rgb(255, 255, 255));
        gdi::selectobject(dc, titlefont);
        return static_cast<vek::platform::longptr>(titlebrush);
    }
    return 0;
}

// Both limits are inclusive: with a limit of 200, a size of 200 passes as a smallest and as a
// largest size.
bool iswithin(long size, long limit, bool smallest) {
    return smallest ? size >= limit : size <= limit;
}

} // namespace

dialog::dialog() : data(new record) {}

dialog::~dialog() {
    // The children are cut loose first: events their handlers get while the windows go down below
    // must not lead them back to this object.
    for (dialog* child : data->children) {
        child->data->parent = nullptr;
        child->data->listed = false;
    }
    // destroy needs data and a live object, because destroywindow calls procedure, and through it
    // the handler, before it returns. That is why data is deleted last.
    if (data->created) {
        destroy();
    } else if (data->window != 0 &&
               platform::getwindowlong(data->window, platform::GWLP_USERDATA) ==
                   reinterpret_cast<vek::platform::longptr>(this)) {
        // The window outlives this object: its procedure must no longer find it.
        platform::setwindowlong(data->window, platform::GWLP_USERDATA, 0);
    }
    // Does nothing after destroy, which has already left the list; it matters for a listed dialog
    // that was not created at this point.
    leaveparent();
    delete data;
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): assigning a dialog takes nothing over.
dialog& dialog::operator=(dialog const&) {
    return *this;
}

unsigned long dialog::templateid(vek::platform::ulongptr module, unsigned long dialogid) {
    // The sum wraps at 16 bits, the width of a template id: 65530 with a locale offset of 10 gives
    // 65540, which becomes 4. If the module has no template of that number, the plain id is used.
    auto localised = static_cast<std::uint16_t>(dialogid + vekutil::getlocaleadd());
    return platform::hasdialog(module, localised) ? localised : dialogid;
}

bool dialog::create(vek::platform::ulongptr module, unsigned long dialogid,
                    unsigned long parentwindow, eventhandler* handler) {
    if (!initialised) {
        return false;
    }
    data->dialogid = static_cast<std::uint32_t>(dialogid);
    data->module = module;
    data->handler = handler;
    data->parent = nullptr;
    // The system sends WM_INITDIALOG from inside this call, so the handler receives event_init
    // before create returns. The fields above must therefore be set first.
    data->window =
        platform::createdialogparam(module, templateid(module, dialogid), parentwindow, procedure,
                                    reinterpret_cast<vek::platform::longptr>(this));
    return data->window != 0;
}

bool dialog::create(vek::platform::ulongptr module, unsigned long dialogid, dialog* parent,
                    unsigned long positionid, eventhandler* handler) {
    if (!initialised || parent == nullptr) {
        return false;
    }
    data->dialogid = static_cast<std::uint32_t>(dialogid);
    data->module = module;
    data->handler = handler;
    data->parent = parent;
    // Listed before the window exists, so that a handler called with event_init already finds this
    // dialog through the tree. parent and positionid must be in place by then too, since
    // placeatposition reads them during the same call.
    parent->data->children.push_back(this);
    data->listed = true;
    data->positionid = static_cast<std::uint32_t>(positionid);
    data->window =
        platform::createdialogparam(module, templateid(module, dialogid), parent->gethandle(),
                                    procedure, reinterpret_cast<vek::platform::longptr>(this));
    if (data->window != 0) {
        return true;
    }
    std::vector<dialog*>& siblings = parent->data->children;
    if (!siblings.empty()) {
        siblings.pop_back();
    }
    data->listed = false;
    return false;
}

long dialog::createmodal(vek::platform::ulongptr module, unsigned long dialogid,
                         unsigned long parentwindow, eventhandler* handler) {
    if (!initialised) {
        return 0;
    }
    data->dialogid = static_cast<std::uint32_t>(dialogid);
    data->module = module;
    data->handler = handler;
    data->parent = nullptr;
    data->modal = true;
    // Returns only when the dialog has ended. The answer is taken from data->result, where
    // finishevents stored it, and the value of this call is not used.
    platform::dialogboxparam(module, templateid(module, dialogid), parentwindow, procedure,
                             reinterpret_cast<vek::platform::longptr>(this));
    // Children opened while the dialog ran may still be listed; their windows are destroyed and
    // they are marked as not created.
    forgetchildren();
    leaveparent();
    return data->result;
}

long dialog::processevents() {
    if (data->window == 0 || !data->created) {
        return 0;
    }
    platform::message msg;
    // getmessage gives 0 for a quit message and a negative number for an error; comparing with > 0
    // ends the loop for both.
    while (platform::getmessage(&msg, 0, 0, 0) > 0) {
        // isdialogmessage deals with Tab, arrow keys and the like and dispatches what it accepts
        // itself. Dispatching such a message again would deliver it twice.
        if (!platform::isdialogmessage(data->window, &msg)) {
            platform::translatemessage(&msg);
            platform::dispatchmessage(&msg);
        }
        // Tested after each message, since finishevents is normally called by a handler that runs
        // inside the dispatch above.
        if (data->finish) {
            break;
        }
    }
    data->finish = false;
    return data->result;
}

// The flag and the result are stored before enddialog, because createmodal reads the result from
// data as soon as the system's loop ends.
void dialog::finishevents(long result) {
    data->finish = true;
    data->result = result;
    if (data->modal) {
        platform::enddialog(data->window, result);
    }
}

bool dialog::getfinish() {
    return data->finish;
}

// Destroys the children's windows but not the dialog objects, which belong to their makers. Each
// child is marked as unlisted, so its own destroy or destructor will not search this list again.
// The swap with an empty vector gives back the memory as well as the entries.
void dialog::forgetchildren() {
    for (dialog* child : data->children) {
        if (child->data->window != 0) {
            platform::destroywindow(child->data->window);
        }
        child->data->window = 0;
        child->data->created = false;
        child->data->listed = false;
    }
    std::vector<dialog*>().swap(data->children);
}

// Safe to call repeatedly: the first call clears listed and later ones return at once. The parent
// pointer itself is kept.
void dialog::leaveparent() {
    if (data->parent == nullptr || !data->listed) {
        return;
    }
    data->listed = false;
    std::vector<dialog*>& siblings = data->parent->data->children;
    auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found != siblings.end()) {
        siblings.erase(found);
    }
}

// The handle is cleared only after destroywindow, because WM_DESTROY arrives during that call and
// the handler may still need the window. created is not touched here; procedure clears it after
// event_destroy.
void dialog::destroy() {
    forgetchildren();
    leaveparent();
    if (data->window != 0) {
        platform::destroywindow(data->window);
    }
    data->window = 0;
}

void dialog::button_seticon(unsigned long id, unsigned long iconid) {
    button_setimage(id, iconid, platform::IMAGE_ICON);
}

void dialog::button_setbitmap(unsigned long id, unsigned long bitmapid) {
    button_setimage(id, bitmapid, platform::IMAGE_BITMAP);
}

void dialog::button_setimage(unsigned long id, unsigned long resourceid, unsigned long kind) {
    unsigned long button = ctrl_gethandle(id);
    // A resource id is 16 bits wide, so larger values name no resource and are turned away before
    // loading.
    if (button == 0 || resourceid > 0xFFFF) {
        return;
    }
    gdi::handle const image = platform::loadimage(data->module, resourceid, kind);
    // The new image is loaded before the button is touched, so a failed load leaves the old
    // picture in place.
    if (image == 0) {
        return;
    }
    vek::platform::longptr const before = platform::sendmessage(
        button, platform::BM_SETIMAGE, kind, static_cast<vek::platform::longptr>(image));
    if (before != 0) {
        gdi::deleteobject(static_cast<gdi::handle>(before));
    }
}

void dialog::setcreated(bool created) {
    data->created = created;
}

bool dialog::getcreated() {
    return data->created;
}

void dialog::sethandle(unsigned long window) {
    data->window = window;
}

unsigned long dialog::gethandle() {
    return data->window;
}

unsigned long dialog::getdialogid() {
    return data->dialogid;
}

unsigned long dialog::getpositionid() {
    return data->positionid;
}

eventhandler* dialog::geteventhandler() {
    return data->handler;
}

void dialog::initcontrols(vek::platform::ulongptr module) {
    // Loads the system's progress bar and tab control classes; a template that uses a class not
    // yet registered cannot be made into a window.
    platform::initcommoncontrols(platform::ICC_PROGRESS_CLASS | platform::ICC_TAB_CLASSES);
    platform::windowclass wc;
    wc.style = platform::CS_GLOBALCLASS | platform::CS_OWNDC | platform::CS_DBLCLKS |
               platform::CS_HREDRAW | platform::CS_VREDRAW;
    wc.procedure = platform::customcontrolproc;
    wc.module = module;
    wc.cursor = platform::IDC_ARROW;
    // The window class takes a system colour as its index plus one, so that index 0 can be told
    // from no brush at all.
    wc.background = platform::COLOR_BTNFACE + 1;
    wc.classname = customclass;
    platform::registerclass(wc);
    initialised = true;
}

void dialog::freecontrols(vek::platform::ulongptr module) {
    // Windows refuses to unregister a class while a window of it exists, so dialogs with custom
    // controls have to be gone before this call.
    platform::unregisterclass(customclass, module);
    // One flag serves all modules: from here on create and createmodal refuse until initcontrols
    // runs again.
    initialised = false;
}

dialog* dialog::getparent() {
    return data->parent;
}

dialog* dialog::getroot() {
    dialog* root = this;
    while (root->data->parent != nullptr) {
        root = root->data->parent;
    }
    return root;
}

unsigned long dialog::getchildcount() {
    return static_cast<unsigned long>(data->children.size());
}

dialog* dialog::getchild(unsigned long index) {
    return index < data->children.size() ? data->children[index] : nullptr;
}

dialog* dialog::findchild(unsigned long dialogid) {
    if (data->dialogid == dialogid) {
        return this;
    }
    // Each child's whole subtree is searched before the next child. If the first child has a
    // nested dialog 20 and the second child is itself 20, the nested one is returned.
    for (dialog* child : data->children) {
        if (child->data->dialogid == dialogid) {
            return child;
        }
        if (dialog* found = child->findchild(dialogid)) {
            return found;
        }
    }
    return nullptr;
}

dialog* dialog::finddialog(unsigned long dialogid) {
    return getroot()->findchild(dialogid);
}

bool dialog::sendevent(unsigned long id, unsigned long event, vek::platform::longptr param) {
    return data->handler != nullptr && data->handler->doevent(this, id, event, param);
}

bool dialog::sendeventto(unsigned long dialogid, unsigned long id, unsigned long event,
                         vek::platform::longptr param) {
    dialog* target = finddialog(dialogid);
    // False can mean three things: no such dialog in the tree, a dialog without a handler, or a
    // handler that returned false.
    return target != nullptr && target->sendevent(id, event, param);
}

void dialog::sendtochildren(unsigned long id, unsigned long event, vek::platform::longptr param) {
    // A handler may change the tree: walk a copy of the list.
    std::vector<dialog*> children = data->children;
    // The copy holds bare pointers, so a handler may add or unlist dialogs but must not delete one
    // that is still to be visited.
    for (dialog* child : children) {
        child->sendevent(id, event, param);
        child->sendtochildren(id, event, param);
    }
}

// Starts at the root wherever it is called, so the calling dialog hears its own event too. Parents
// are told before their children, and the handlers' answers are dropped.
void dialog::broadcastevent(unsigned long id, unsigned long event, vek::platform::longptr param) {
    dialog* root = getroot();
    root->sendevent(id, event, param);
    root->sendtochildren(id, event, param);
}

void dialog::redraw() {
    if (data->created && data->window != 0) {
        // RDW_UPDATENOW repaints before the call returns, so the handler gets event_paint from
        // inside redraw.
        platform::redrawwindow(data->window, nullptr,
                               platform::RDW_INVALIDATE | platform::RDW_ERASE |
                                   platform::RDW_ALLCHILDREN | platform::RDW_UPDATENOW);
    }
}

void dialog::setshow(bool show) {
    if (data->created && data->window != 0) {
        platform::showwindow(data->window, show ? platform::SW_SHOW : platform::SW_HIDE);
    }
}

void dialog::setenable(bool enable) {
    if (data->created && data->window != 0) {
        platform::enablewindow(data->window, enable);
    }
}

void dialog::settitle(vekutil::text const& title) {
    platform::setwindowtext(data->window, title.cstring());
}

void dialog::getposition(vek::rectangle& r) {
    platform::windowrect rect;
    // r keeps its old contents when there is no window to measure, so callers should give it a
    // sensible value first.
    if (!platform::getwindowrect(data->window, &rect)) {
        return;
    }
    auto style =
        static_cast<unsigned long>(platform::getwindowlong(data->window, platform::GWL_STYLE));
    // The system reports screen coordinates, but a child window is moved in its parent's client
    // coordinates. With the parent's client area at (100, 50), a child at (110, 70) on screen
    // gives (10, 20), which setposition accepts unchanged.
    if ((style & platform::WS_CHILD) != 0) {
        platform::windowpoint corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
        platform::mapwindowpoints(0, platform::getparent(data->window), corners, 2);
        rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    r.left = static_cast<float>(rect.left);
    r.top = static_cast<float>(rect.top);
    r.right = static_cast<float>(rect.right);
    r.bottom = static_cast<float>(rect.bottom);
}

void dialog::setposition(vek::rectangle& r) {
    // The size is truncated after the subtraction: left 10.6 and right 20.4 give x 10 and width 9,
    // from 9.8.
    platform::movewindow(data->window, static_cast<long>(r.left), static_cast<long>(r.top),
                         static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top),
                         true);
}

void dialog::getclientsize(vek::point2d& size) {
    platform::windowrect client;
    if (platform::getclientrect(data->window, &client)) {
        size.x = static_cast<float>(client.right - client.left);
        size.y = static_cast<float>(client.bottom - client.top);
    }
}

void dialog::setminsize(long width, long height) {
    data->minwidth = width;
    data->minheight = height;
}

long dialog::getminwidth() {
    return data->minwidth;
}

long dialog::getminheight() {
    return data->minheight;
}

void dialog::setmaxsize(long width, long height) {
    data->maxwidth = width;
    data->maxheight = height;
}

long dialog::getmaxwidth() {
    return data->maxwidth;
}

long dialog::getmaxheight() {
    return data->maxheight;
}

draw* dialog::getdraw() {
    return data->window != 0 ? new draw(data->window) : nullptr;
}

void dialog::releasedraw(draw* surface) {
    delete surface;
}

void dialog::timer_set(unsigned long timerid, unsigned long milliseconds) {
    if (milliseconds == 0) {
        platform::killtimer(data->window, timerid);
    } else {
        // Without a callback the timer posts WM_TIMER to the window, which map turns into
        // event_timer with timerid as the id. Setting an id that is already running replaces that
        // timer.
        platform::settimer(data->window, timerid, milliseconds, nullptr);
    }
}

unsigned short dialog::key_modifiers() {
    // The values are separate bits that add up: Shift together with Alt gives 5.
    unsigned short keys = 0;
    if (platform::getasynckeystate(platform::VK_SHIFT) != 0) {
        keys |= 1;
    }
    if (platform::getasynckeystate(platform::VK_CONTROL) != 0) {
        keys |= 2;
    }
    if (platform::getasynckeystate(platform::VK_MENU) != 0) {
        keys |= 4;
    }
    return keys;
}

unsigned long dialog::ctrl_gethandle(unsigned long id) {
    return data->window != 0 ? platform::getdlgitem(data->window, static_cast<int>(id)) : 0;
}

// Called by procedure at WM_INITDIALOG, before created is set. The move sends position messages
// back into procedure, and these are still withheld from the handler, so event_init remains its
// first event.
void dialog::placeatposition() {
    if (data->positionid == 0 || data->parent == nullptr) {
        return;
    }
    unsigned long placeholder =
        platform::getdlgitem(data->parent->gethandle(), static_cast<int>(data->positionid));
    platform::windowrect rect;
    if (placeholder == 0 || !platform::getwindowrect(placeholder, &rect)) {
        return;
    }
    platform::windowpoint corner{rect.left, rect.top};
    platform::screentoclient(getroot()->gethandle(), &corner);
    // The flags make the system ignore the zero size and the zero insert-after window, so only the
    // corner changes.
    platform::setwindowpos(data->window, 0, corner.x, corner.y, 0, 0,
                           platform::SWP_NOSIZE | platform::SWP_NOZORDER |
                               platform::SWP_NOACTIVATE);
}

// minimum and maximum are true when that pair is unset, not when a limit exists. With a minimum of
// 200 by 100 and no maximum, 300 by 150 passes, while 300 by 80 fails on its height.
bool dialog::withinlimits(long width, long height) {
    bool const minimum = data->minwidth == -1 && data->minheight == -1;
    bool const maximum = data->maxwidth == -1 && data->maxheight == -1;
    return (minimum ||
            (iswithin(width, data->minwidth, true) && iswithin(height, data->minheight, true))) &&
           (maximum ||
            (iswithin(width, data->maxwidth, false) && iswithin(height, data->maxheight, false)));
}

// False means the command is fully dealt with and procedure returns result as it stands; true lets
// procedure go on to the handler. A code with no case leaves event at noevent, so nothing is sent.
bool dialog::mapcommand(vek::platform::ulongptr wparam, vek::platform::longptr lparam,
                        unsigned long& id, unsigned long& event, vek::platform::longptr& param,
                        bool& custom, vek::platform::longptr& result) {
    using namespace vek::platform;
    id = loword(wparam);
    unsigned long const code = hiword(wparam);
    auto const sender = static_cast<unsigned long>(lparam);
    // Enter in a field reaches the dialog as a click on OK: the focus moves on instead.
    if (id == static_cast<unsigned long>(IDOK) && getdlgitem(data->window, IDOK) != getfocus()) {
        // Posted rather than sent, so the focus moves after this command has been finished. Two
        // zero parameters ask for the next control in tab order.
        postmessage(data->window, WM_NEXTDLGCTL, 0, 0);
        result = 1;
        return false;
    }
    switch (code) {
    case BN_CLICKED:
        event = event_change;
        param = sendmessage(sender, BM_GETCHECK, 0, 0) == static_cast<long>(BST_CHECKED) ? 1 : 0;
        break;
    case CBN_SELCHANGE: // LBN_SELCHANGE too: both are 1
        event = event_change;
        param = currentselection(sender);
        break;
    case CBN_DBLCLK:
        event = event_change;
        param = 2;
        break;
    case CBN_SETFOCUS:
    case BN_SETFOCUS:
    case EN_SETFOCUS:
        event = event_focus;
        break;
    case CBN_KILLFOCUS:
    case BN_KILLFOCUS:
        event = event_unfocus;
        break;
    case EN_KILLFOCUS:
        // Edit fields report their change once, when they are left.
        if (data->created && data->handler != nullptr) {
            data->handler->doevent(this, id, event_change, 0);
        }
        event = event_unfocus;
        break;
    case notify_create:
        event = event_create;
        custom = true;
        break;
    case notify_funckey:
    case notify_char:
    case notify_focus:
    case notify_unfocus:
    case notify_leftdown:
    case notify_rightdown:
    case notify_mousemove:
    case notify_leftup:
    case notify_rightup:
    case notify_draw:
    case notify_ctrldestroy: {
        // Indexed by the distance from notify_funckey, so the order must follow the numbering of
        // the notify codes. Slot 4 is a filler that keeps the later entries in line.
        // notify_ctrldestroy is chosen separately and never used as an index.
        static constexpr unsigned long events[] = {
            event_funckey, event_char,     event_focus,     event_unfocus,
            noevent,       event_leftdown, event_rightdown, event_mousemove,
            event_leftup,  event_rightup,  event_draw,
        };
        event = code == notify_ctrldestroy ? event_ctrldestroy : events[code - notify_funckey];
        param = lparam;
        custom = true;
        break;
    }
    default:
        break;
    }
    return true;
}

// Fills in the out parameters and leaves the sending to procedure. A message that sets only
// result, such as a colour request, keeps event at noevent, so result goes back to the system
// untouched by a handler.
bool dialog::map(unsigned int message, vek::platform::ulongptr wparam,
                 vek::platform::longptr lparam, unsigned long& id, unsigned long& event,
                 vek::platform::longptr& param, bool& custom, vek::platform::longptr& result) {
    using namespace vek::platform;
    switch (message) {
    case WM_INITDIALOG:
        data->created = true;
        // Stands when there is no handler and lets the system set the first focus. With a handler,
        // procedure replaces it by the handler's answer.
        result = 1;
        event = event_init;
        param = lparam;
        break;
    case WM_DESTROY:
        event = event_destroy;
        break;
    case WM_ACTIVATE:
        // Only the low word tells the kind of activation; the high word carries the minimised
        // state.
        if (loword(wparam) == WA_ACTIVE || loword(wparam) == WA_CLICKACTIVE) {
            event = event_activate;
        } else if (loword(wparam) == WA_INACTIVE) {
            event = event_deactivate;
        }
        break;
    case WM_PAINT: {
        paintinfo paint;
        vek::platform::ulongptr dc = beginpaint(data->window, &paint);
        if (data->created && data->handler != nullptr) {
            // The handler is called here because dc is valid only until endpaint. event stays at
            // noevent, so procedure does not send a second paint event.
            result = data->handler->doevent(this, 0, event_paint, static_cast<longptr>(dc)) ? 1 : 0;
        }
        endpaint(data->window, &paint);
        break;
    }
    case WM_CLOSE:
        event = event_close;
        break;
    case WM_SHOWWINDOW:
        // A nonzero lparam means that the system shows or hides the window for reasons such as its
        // owner being minimised; only a direct show or hide is reported.
        if (lparam == 0) {
            event = wparam != 0 ? event_show : event_hide;
        }
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<minmaxinfo*>(lparam);
        // Both sides must be set for the limit to reach the system; otherwise its own default
        // stays in the structure.
        if (info != nullptr && data->minwidth != -1 && data->minheight != -1) {
            info->mintracksize = {data->minwidth, data->minheight};
        }
        if (info != nullptr && data->maxwidth != -1 && data->maxheight != -1) {
            info->maxtracksize = {data->maxwidth, data->maxheight};
        }
        break;
    }
    case WM_WINDOWPOSCHANGED: {
        auto const* pos = reinterpret_cast<windowpos const*>(lparam);
        // This message also follows a plain move, so event_size does not prove that the size has
        // changed.
        if (pos != nullptr && withinlimits(pos->cx, pos->cy)) {
            event = event_size;
        }
        break;
    }
    case WM_NOTIFY: {
        auto const* header = reinterpret_cast<notifyheader const*>(lparam);
        if (header == nullptr) {
            break;
        }
        id = header->id;
        if (header->code == TCN_SELCHANGE) {
            event = event_change;
            param = sendmessage(header->from, TCM_GETCURSEL, 0, 0);
        } else if (header->code == NM_KILLFOCUS) {
            event = event_unfocus;
        } else if (header->code == NM_SETFOCUS) {
            event = event_focus;
        }
        break;
    }
    case WM_COMMAND:
        return mapcommand(wparam, lparam, id, event, param, custom, result);
    case WM_TIMER:
        event = event_timer;
        id = wparam;
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        id = getdlgctrlid(static_cast<unsigned long>(lparam));
        // Each updater leaves a control alone that is not of its kind.
        slider_update(id, loword(wparam), hiword(wparam));
        scroll_update(id, loword(wparam), hiword(wparam));
        event = loword(wparam) == SB_THUMBPOSITION || loword(wparam) == SB_THUMBTRACK
                    ? event_track
                    : event_change;
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        result = controlcolour(wparam, static_cast<unsigned long>(lparam));
        break;
    default:
        break;
    }
    return true;
}

vek::platform::longptr dialog::procedure(unsigned long window, unsigned int message,
                                         vek::platform::ulongptr wparam,
                                         vek::platform::longptr lparam) {
    if (message == platform::WM_INITDIALOG) {
        makecolours();
        // Must come before anything that can send this window a message, since the lookup below
        // depends on the slot. Messages that arrive before WM_INITDIALOG find the slot empty and
        // return 0, which leaves them to the system.
        platform::setwindowlong(window, platform::GWLP_USERDATA, lparam);
        auto* made = reinterpret_cast<dialog*>(lparam);
        if (made != nullptr) {
            made->sethandle(window);
            made->placeatposition();
        }
    }
    auto* self =
        reinterpret_cast<dialog*>(platform::getwindowlong(window, platform::GWLP_USERDATA));
    if (self == nullptr) {
        return 0;
    }
    eventhandler* handler = self->data->handler;
    unsigned long id = 0;
    unsigned long event = noevent;
    vek::platform::longptr param = 0;
    bool custom = false;
    vek::platform::longptr result = 0;
    if (!self->map(message, wparam, lparam, id, event, param, custom, result)) {
        return result;
    }
    bool bound = false;
    if (custom && event != noevent) {
        unsigned long control = platform::getdlgitem(window, static_cast<int>(id));
        // A custom control keeps its binding in its own user-data slot. When that is empty, the
        // dialog's handler chosen above stays in use.
        auto const* record = reinterpret_cast<platform::customrecord const*>(
            platform::getwindowlong(control, platform::GWLP_USERDATA));
        if (record != nullptr) {
            handler = record->handler;
            bound = true;
        }
    }
    // A dialog is destroyed before its controls: the handler bound to a custom control still
    // hears of its end, so that it can free what it keeps for the control.
    if (!self->data->created && !(bound && event == event_ctrldestroy)) {
        return result;
    }
    if (handler != nullptr && event != noevent) {
        // self is read again after this call, so a handler must not delete the dialog from within
        // doevent.
        result = handler->doevent(self, id, event, param) ? 1 : 0;
    }
    // Cleared after the handler has run, so during event_destroy the dialog still counts as
    // created and methods such as redraw still work.
    if (event == event_destroy) {
        self->data->created = false;
    }
    return result;
}

} // namespace vekgui
