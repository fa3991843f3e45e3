// The window system: classes, creation and destruction, window data, relations, text,
// position and visibility, and the default window procedure.
#include "vek/windowsystem/windows.h"

#include "vek/util/image.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>
#include <cstring>

namespace vek::platform {

namespace {

// Keeps window records in a handle-keyed map and drives each change through messages that window
// procedures can answer or alter. A window starts from a class record, is entered in the map, gets
// its creation messages and is then shown; later moves, size changes and visibility changes go
// through setwindowpos, whose closing message defwindowproc turns into WM_SIZE and WM_MOVE.
// Destruction hides the window, moves focus and activation away, sends WM_DESTROY from the top
// down and then frees records from the bottom up. One lazily built state holds the classes,
// windows, top-level order, focus, active window and capture. A message can destroy the window it
// is sent to, so a record pointer has to be looked up again after a send before it is used.
constexpr unsigned long firsthandle = 0x10010;
constexpr unsigned long handlestep = 4;
// Frame widths are per side and feed clientinwindow. The thick frame also adds 8 to each default
// maximum tracking size, 4 for each of the two sides.
constexpr long edgethick = 4;
constexpr long edgedialog = 3;
constexpr long captionheight = 18;
constexpr long mintrackwidth = 136;
constexpr long mintrackheight = 39;

// The function-local static is built on first call, so no static initialisation order matters. It
// hands out the holder itself because windowstate fills it and resetwindows empties it.
std::unique_ptr<windowsystemstate>& stateholder() {
    static std::unique_ptr<windowsystemstate> holder;
    return holder;
}

// Bytes outside A to Z pass through unchanged, whatever the locale.
char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Class names compare without regard to the case of ASCII letters.
bool samename(std::string const& a, char const* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (lowered(a[i]) != lowered(b[i])) {
            return false;
        }
    }
    // Both names must end together, otherwise a name would match any longer name that starts with
    // it.
    return i == a.size() && b[i] == '\0';
}

// Finds a class by precedence in a single pass: one registered by the same module wins at once,
// then the first global class of another module, then a system class. A module can therefore
// shadow a system class by registering the same name. Returns null when nothing matches.
std::shared_ptr<classrecord> findclass(char const* name, ulongptr module) {
    windowsystemstate& state = windowstate();
    std::shared_ptr<classrecord> global;
    std::shared_ptr<classrecord> system;
    for (std::shared_ptr<classrecord> const& c : state.classes) {
        if (!samename(c->name, name)) {
            continue;
        }
        // System classes also carry CS_GLOBALCLASS, so this test has to come before the global one
        // or they would compete with classes that modules registered as global.
        if (c->system) {
            system = c;
        } else if (c->module == module) {
            return c;
        } else if ((c->style & CS_GLOBALCLASS) != 0 && global == nullptr) {
            global = c;
        }
    }
    return global != nullptr ? global : system;
}

// Advances a counter by 4 until it meets a handle no live window uses. A freed handle is not
// handed out again until the counter has wrapped round, and a wrapped value below firsthandle is
// lifted back to it, so 0 stays free to mean no window.
unsigned long newhandle() {
    windowsystemstate& state = windowstate();
    do {
        state.nexthandle += handlestep;
        if (state.nexthandle < firsthandle) {
            state.nexthandle = firsthandle;
        }
    } while (state.windows.count(state.nexthandle) != 0);
    return state.nexthandle;
}

// Returns the live list that orders a window among its siblings, front first. The pointer reaches
// into the state or the parent's record, so it must not be kept across a message. Null means the
// parent's record is gone.
std::vector<unsigned long>* siblingsof(windowrecord const& record) {
    if (record.parent == 0) {
        return &windowstate().toplevels;
    }
    windowrecord* parent = findwindow(record.parent);
    return parent != nullptr ? &parent->children : nullptr;
}

void unlink(windowrecord const& record) {
    std::vector<unsigned long>* siblings = siblingsof(record);
    if (siblings != nullptr) {
        siblings->erase(std::remove(siblings->begin(), siblings->end(), record.handle),
                        siblings->end());
    }
}

// True for a thick frame, and also for a window that is neither popup nor child, even without such
// a frame. These are the windows whose size is held to the tracking limits.
bool isresizable(unsigned long style) {
    return (style & WS_THICKFRAME) != 0 || (style & (WS_POPUP | WS_CHILD)) == 0;
}

// Fills in defaults and then lets the window overwrite them through WM_GETMINMAXINFO, so the
// result is whatever its procedure leaves in the structure.
minmaxinfo trackinglimits(unsigned long window) {
    minmaxinfo info;
    info.maxsize = {screenwidth, screenheight};
    info.maxposition = {0, 0};
    info.mintracksize = {mintrackwidth, mintrackheight};
    info.maxtracksize = {screenwidth + 2 * edgethick, screenheight + 2 * edgethick};
    sendmessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<longptr>(&info));
    return info;
}

} // namespace

// Applies the upper limit first and the lower one last, so the minimum wins if a window answers
// with contradictory limits. With the default limits, 100 by 20 becomes 136 by 39. It sends a
// message, so callers must look their record up again afterwards.
void clamptracking(unsigned long window, long& cx, long& cy) {
    minmaxinfo info = trackinglimits(window);
    cx = std::max(info.mintracksize.x, std::min(cx, info.maxtracksize.x));
    cy = std::max(info.mintracksize.y, std::min(cy, info.maxtracksize.y));
}

namespace {

void sendsizeandmove(unsigned long window, bool moved, bool sized) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return;
    }
    // Both messages are worked out before either is sent, because the WM_SIZE handler may destroy
    // the window and leave the record pointer dangling.
    windowrect client =
        clientinwindow(record->style, record->exstyle, record->rect.right - record->rect.left,
                       record->rect.bottom - record->rect.top);
    // WM_MOVE reports the corner of the client area, not of the frame: in screen coordinates for a
    // top-level window, in the parent's client coordinates for a child.
    long x = record->rect.left + client.left;
    long y = record->rect.top + client.top;
    if (sized) {
        sendmessage(
            window, WM_SIZE, SIZE_RESTORED,
            static_cast<long>(makelong(client.right - client.left, client.bottom - client.top)));
    }
    if (moved) {
        sendmessage(window, WM_MOVE, 0,
                    static_cast<long>(
                        makelong(static_cast<unsigned long>(x), static_cast<unsigned long>(y))));
    }
}

// The window that takes the activation when `leaving` goes: its owner, else the first other
// visible, enabled top-level window.
unsigned long nextactive(unsigned long leaving) {
    windowrecord* record = findwindow(leaving);
    if (record != nullptr && record->owner != 0 && iswindowvisible(record->owner) &&
        iswindowenabled(record->owner)) {
        return record->owner;
    }
    // The list runs from front to back, so the frontmost eligible window is chosen. Checking the
    // window's own visible bit is enough here, since a top-level window has no parent that could
    // hide it.
    for (unsigned long candidate : windowstate().toplevels) {
        windowrecord* other = findwindow(candidate);
        if (candidate != leaving && other != nullptr && !other->destroying &&
            (other->style & WS_VISIBLE) != 0 && (other->style & WS_DISABLED) == 0) {
            return candidate;
        }
    }
    return 0;
}

// Gives up focus held by the window or a descendant, then activation held by the window itself.
// Focus goes to the parent, or to nothing for a top-level window. It relies on the parent and
// owner links, so destroywindow calls it before the record is freed.
void movefocusoutof(unsigned long window) {
    windowsystemstate& state = windowstate();
    if (state.focus != 0 && (state.focus == window || ischild(window, state.focus))) {
        windowrecord* record = findwindow(window);
        setfocus(record != nullptr ? record->parent : 0);
    }
    if (state.active == window) {
        unsigned long next = nextactive(window);
        if (next != 0) {
            setactivewindow(next);
        } else {
            setactivewindow(0);
        }
    }
}

// Sends WM_DESTROY to a window before its children, so a parent's handler still finds its children
// alive. No record is removed here; freewindow does that in a second pass.
void senddestroy(unsigned long window) {
    sendmessage(window, WM_DESTROY, 0, 0);
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return;
    }
    // Handlers may change the child list during the walk, hence the copy and the check that each
    // child still exists.
    std::vector<unsigned long> children = record->children;
    for (unsigned long child : children) {
        if (findwindow(child) != nullptr) {
            senddestroy(child);
        }
    }
}

// Removes a window's records from the bottom up: children first, then WM_NCDESTROY to the window
// itself, then the record. While that message is handled the handle still resolves, but the
// children are already gone.
void freewindow(unsigned long window) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return;
    }
    std::vector<unsigned long> children = record->children;
    for (unsigned long child : children) {
        freewindow(child);
    }
    sendmessage(window, WM_NCDESTROY, 0, 0);
    record = findwindow(window);
    if (record == nullptr) {
        return;
    }
    windowsystemstate& state = windowstate();
    forgetwindowtimers(window);
    forgetwindowmessages(window);
    dropsurfaces(window);
    // References to the handle are cleared throughout the state. One left behind would name a dead
    // window, and later perhaps an unrelated one, since handles can repeat once the counter wraps.
    if (state.focus == window) {
        state.focus = 0;
    }
    if (state.active == window) {
        state.active = 0;
    }
    if (state.capture == window) {
        state.capture = 0;
    }
    for (auto& [handle, other] : state.windows) {
        if (other->owner == window) {
            other->owner = 0;
        }
        if (other->dialog != nullptr && other->dialog->savedfocus == window) {
            other->dialog->savedfocus = 0;
        }
    }
    // Unlinking reads the parent and handle from the record, so it has to come before the erase
    // that destroys it.
    unlink(*record);
    if (record->wclass != nullptr) {
        // This count is what unregisterclass checks; the class cannot be removed until it is back
        // at zero.
        --record->wclass->windows;
    }
    state.windows.erase(window);
}

// Finds the frame's top-left corner on the screen. A child's rectangle is relative to its parent's
// client area, so this and clientorigin call each other up the parent chain. A thick-framed,
// captioned window at (100, 50) has its client origin at (104, 72), so a child at (10, 10) lies at
// (114, 82).
windowpoint screenorigin(windowrecord const& record) {
    if (record.parent == 0) {
        return {record.rect.left, record.rect.top};
    }
    windowrecord* parent = findwindow(record.parent);
    windowpoint origin = parent != nullptr ? clientorigin(*parent) : windowpoint{};
    return {origin.x + record.rect.left, origin.y + record.rect.top};
}

// Left and top edges count as inside, right and bottom do not. Adjacent rectangles therefore never
// both claim a point, and an empty one holds none.
bool contains(windowrect const& rect, windowpoint point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// Asks the window's own procedure, with the screen point packed into lparam as x low and y high,
// the form the WM_NCHITTEST case in defwindowproc unpacks.
long hittest(unsigned long window, windowpoint point) {
    return sendmessage(window, WM_NCHITTEST, 0,
                       static_cast<long>(makelong(static_cast<unsigned long>(point.x),
                                                  static_cast<unsigned long>(point.y))));
}

// The deepest window under the point inside `window`, which holds it.
unsigned long hitbelow(unsigned long window, windowpoint point) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return 0;
    }
    // Hit tests below run window procedures that may alter the child list, so a copy is walked and
    // each handle is looked up anew.
    std::vector<unsigned long> children = record->children;
    for (unsigned long child : children) {
        windowrecord* c = findwindow(child);
        windowrect rect;
        if (c == nullptr || (c->style & WS_VISIBLE) == 0 || !getwindowrect(child, &rect) ||
            !contains(rect, point)) {
            continue;
        }
        // A disabled child still covers what lies behind it: the point goes to the parent, without
        // a hit test and without trying further siblings.
        if ((c->style & WS_DISABLED) != 0) {
            return window;
        }
        // A transparent child lets the search go on to the siblings behind it, and to the parent
        // if none of them takes the point.
        if (hittest(child, point) == HTTRANSPARENT) {
            continue;
        }
        return hitbelow(child, point);
    }
    return window;
}

// Copies as much as fits and always terminates the result. Returns the length without the
// terminator: "hello" with room for 4 stores "hel" and returns 3. With no buffer or no room
// nothing is written.
int copytext(std::string const& text, char* dest, unsigned long room) {
    if (dest == nullptr || room == 0) {
        return 0;
    }
    std::size_t count = std::min<std::size_t>(text.size(), room - 1);
    std::memcpy(dest, text.data(), count);
    dest[count] = '\0';
    return static_cast<int>(count);
}

} // namespace

// Builds the state on first use, and again on the first use after resetwindows.
windowsystemstate& windowstate() {
    std::unique_ptr<windowsystemstate>& holder = stateholder();
    if (holder == nullptr) {
        // The holder is filled before the setup calls below, so a call to windowstate made from
        // within them gets this same state instead of starting a second build.
        holder = std::make_unique<windowsystemstate>();
        // newhandle adds the step before it returns, so starting one step short makes the first
        // handle exactly 0x10010 and the next 0x10014.
        holder->nexthandle = firsthandle - handlestep;
        registersystemclasses(*holder);
        installwindowsurfaces();
    }
    return *holder;
}

// Returns null for an unknown handle, 0 included. Records are held through unique pointers, so a
// returned pointer survives other windows coming and going, but it dies with its own window.
windowrecord* findwindow(unsigned long window) {
    windowsystemstate& state = windowstate();
    auto found = state.windows.find(window);
    return found == state.windows.end() ? nullptr : found->second.get();
}

// Works out the client area in coordinates relative to the window's own corner. Only one frame
// kind counts, the thickest first, while the client and static edges add to it. For 200 by 100
// with a thick frame and a caption the result is {4, 22, 196, 96}, a client area of 192 by 74.
windowrect clientinwindow(unsigned long style, unsigned long exstyle, long width, long height) {
    long edge = 0;
    if ((style & WS_THICKFRAME) != 0) {
        edge = edgethick;
    } else if ((style & WS_DLGFRAME) != 0 || (exstyle & WS_EX_DLGMODALFRAME) != 0) {
        edge = edgedialog;
    } else if ((style & WS_BORDER) != 0) {
        edge = 1;
    }
    if ((exstyle & WS_EX_CLIENTEDGE) != 0) {
        edge += 2;
    }
    if ((exstyle & WS_EX_STATICEDGE) != 0) {
        edge += 1;
    }
    // WS_CAPTION is made of two bits, the border and the dialog frame. Both must be set, or every
    // window with a plain border would get a caption.
    long caption = (style & WS_CAPTION) == WS_CAPTION ? captionheight : 0;
    windowrect client{edge, edge + caption, width - edge, height - edge};
    // A window smaller than its frame gets an empty client area, not a negative one: at width 5
    // with an edge of 4, right would be 1 and is raised to 4.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

windowpoint clientorigin(windowrecord const& record) {
    windowpoint origin = screenorigin(record);
    windowrect client =
        clientinwindow(record.style, record.exstyle, record.rect.right - record.rect.left,
                       record.rect.bottom - record.rect.top);
    return {origin.x + client.left, origin.y + client.top};
}

// Climbs parent links only, never owner links. A top-level window is its own root; an unknown
// handle or a broken chain gives 0.
unsigned long rootof(unsigned long window) {
    windowrecord* record = findwindow(window);
    while (record != nullptr && record->parent != 0) {
        window = record->parent;
        record = findwindow(window);
    }
    return record != nullptr ? window : 0;
}

// Adds a class marked as system, which findclass uses only as a last resort and which
// registerclass and unregisterclass pass over. The global style is forced on whatever the caller
// passes, and there is no check for duplicates.
std::shared_ptr<classrecord> addsystemclass(windowsystemstate& state, char const* name,
                                            windowproc procedure, unsigned int style,
                                            ulongptr background, int windowextra) {
    auto c = std::make_shared<classrecord>();
    c->name = name;
    c->procedure = procedure;
    c->style = style | CS_GLOBALCLASS;
    c->background = background;
    c->windowextra = windowextra;
    c->system = true;
    c->atom = state.nextatom++;
    state.classes.push_back(c);
    return c;
}

// Returns the new class's atom, or 0 on failure. A name must be unique, ignoring case, only among
// the classes of the same module; system classes are left out of the test so that a module can
// register its own version of one.
unsigned short registerclass(windowclass const& wc) {
    if (wc.classname == nullptr || wc.classname[0] == '\0' || wc.procedure == nullptr ||
        wc.windowextra < 0) {
        return 0;
    }
    windowsystemstate& state = windowstate();
    for (std::shared_ptr<classrecord> const& c : state.classes) {
        if (!c->system && c->module == wc.module && samename(c->name, wc.classname)) {
            return 0;
        }
    }
    auto c = std::make_shared<classrecord>();
    c->name = wc.classname;
    c->style = wc.style;
    c->procedure = wc.procedure;
    c->windowextra = wc.windowextra;
    c->module = wc.module;
    c->icon = wc.icon;
    c->cursor = wc.cursor;
    c->background = wc.background;
    c->atom = state.nextatom++;
    state.classes.push_back(c);
    return c->atom;
}

// Removes a module's class only while no window uses it. System classes are never matched, so they
// cannot be removed this way.
bool unregisterclass(char const* classname, ulongptr module) {
    if (classname == nullptr) {
        return false;
    }
    windowsystemstate& state = windowstate();
    for (auto it = state.classes.begin(); it != state.classes.end(); ++it) {
        classrecord const& c = **it;
        if (!c.system && c.module == module && samename(c.name, classname)) {
            if (c.windows != 0) {
                return false;
            }
            // Erasing invalidates both the iterator and the reference to the class, so the
            // function must return straight away.
            state.classes.erase(it);
            return true;
        }
    }
    return false;
}

int getclassname(unsigned long window, char* dest, int room) {
    windowrecord* record = findwindow(window);
    if (record == nullptr || room <= 0) {
        return 0;
    }
    // Gives the name as it was registered, which may differ in case from the one passed to
    // createwindow.
    return copytext(record->wclass->name, dest, static_cast<unsigned long>(room));
}

// Enters the record in the state first, hidden, and then sends the messages that can adjust or
// refuse the window. Returns 0 if the class or a child's parent is missing, if a creation message
// refuses, or if a handler destroys the window before the end.
unsigned long createwindow(unsigned long exstyle, char const* classname, char const* text,
                           unsigned long style, long x, long y, long width, long height,
                           unsigned long parent, unsigned long menu, ulongptr module,
                           longptr param) {
    if (classname == nullptr) {
        return 0;
    }
    std::shared_ptr<classrecord> wclass = findclass(classname, module);
    if (wclass == nullptr) {
        return 0;
    }
    bool child = (style & WS_CHILD) != 0;
    if (child && findwindow(parent) == nullptr) {
        return 0;
    }
    windowsystemstate& state = windowstate();
    auto record = std::make_unique<windowrecord>();
    unsigned long handle = newhandle();
    record->handle = handle;
    record->wclass = wclass;
    record->procedure = wclass->procedure;
    // The visible bit is held back until the end, so that showwindow sees a real change and sends
    // its messages.
    record->style = style & ~WS_VISIBLE;
    record->exstyle = exstyle;
    record->module = module;
    record->extra.assign(static_cast<std::size_t>(wclass->windowextra), 0);
    record->rect = {x, y, x + std::max(0L, width), y + std::max(0L, height)};
    if (child) {
        record->parent = parent;
        // For a child the menu argument serves as its control identifier, the value getdlgitem
        // searches for.
        record->id = menu;
        // A new child goes behind its existing siblings, whereas a new top-level window below goes
        // in front of the others.
        findwindow(parent)->children.push_back(handle);
    } else {
        // An owner is always a top-level window: if a child is passed as parent, its root becomes
        // the owner. With 0 there is no owner.
        record->owner = rootof(parent);
        state.toplevels.insert(state.toplevels.begin(), handle);
    }
    ++wclass->windows;
    // The reference stays valid after the move below, because only the pointer moves into the map,
    // not the record.
    windowrecord& made = *record;
    state.windows.emplace(handle, std::move(record));
    if (!child) {
        sizepicture(made);
    }

    // The limits are asked for by message, so this has to wait until the handle resolves.
    // WM_GETMINMAXINFO thus reaches the procedure before WM_NCCREATE.
    if (isresizable(style)) {
        long cx = width;
        long cy = height;
        clamptracking(handle, cx, cy);
        // The handler may have destroyed the window, so the record is fetched again.
        if (windowrecord* r = findwindow(handle)) {
            r->rect.right = r->rect.left + cx;
            r->rect.bottom = r->rect.top + cy;
            if (!child) {
                sizepicture(*r);
            }
        }
    }
    createstruct cs;
    cs.param = param;
    cs.module = module;
    cs.menu = menu;
    cs.parent = parent;
    // Position, size and style are passed on as the caller gave them: the size before clamping,
    // the style with its visible bit.
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = style;
    cs.name = text;
    cs.classname = classname;
    cs.exstyle = exstyle;
    // The two messages refuse in different ways: WM_NCCREATE by returning 0, WM_CREATE by
    // returning -1. The check between them keeps WM_CREATE from going to a window destroyed in the
    // first handler.
    if (sendmessage(handle, WM_NCCREATE, 0, reinterpret_cast<longptr>(&cs)) == 0 ||
        !iswindow(handle) ||
        sendmessage(handle, WM_CREATE, 0, reinterpret_cast<longptr>(&cs)) == -1) {
        destroywindow(handle);
        return 0;
    }
    // Creation does not go through setwindowpos, so the first WM_SIZE and WM_MOVE are sent from
    // here.
    sendsizeandmove(handle, true, true);
    if ((style & WS_VISIBLE) != 0 && iswindow(handle)) {
        showwindow(handle, SW_SHOW);
    }
    return iswindow(handle) ? handle : 0;
}

// Takes down owned windows first, then hides the window, moves focus, activation and capture away,
// and only then sends the destroy messages and frees the records. Returns false for an unknown
// handle or one already being destroyed.
bool destroywindow(unsigned long window) {
    windowrecord* record = findwindow(window);
    if (record == nullptr || record->destroying) {
        return false;
    }
    // Handlers run during the steps below may call destroywindow again; this flag turns such a
    // nested call away.
    record->destroying = true;
    // Owned handles are collected before any is destroyed, because destroying them erases entries
    // from the map being walked.
    std::vector<unsigned long> owned;
    for (auto const& [handle, other] : windowstate().windows) {
        if (other->owner == window) {
            owned.push_back(handle);
        }
    }
    for (unsigned long handle : owned) {
        destroywindow(handle);
    }
    record = findwindow(window);
    // Hiding goes through setwindowpos so that the window gets the usual position messages and the
    // parent area it covered is invalidated.
    if (record != nullptr && (record->style & WS_VISIBLE) != 0) {
        setwindowpos(window, 0, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    }
    movefocusoutof(window);
    if (windowstate().capture == window || ischild(window, windowstate().capture)) {
        releasecapture();
    }
    // A handler above may have led to this window being freed, for example by destroying its
    // parent. The caller's wish is then met, so the answer is true.
    if (findwindow(window) == nullptr) {
        return true;
    }
    senddestroy(window);
    freewindow(window);
    return true;
}

bool iswindow(unsigned long window) {
    return findwindow(window) != nullptr;
}

// True only if the window and all its ancestors have the visible bit. A hidden owner makes no
// difference.
bool iswindowvisible(unsigned long window) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return false;
    }
    while (record != nullptr) {
        if ((record->style & WS_VISIBLE) == 0) {
            return false;
        }
        record = record->parent != 0 ? findwindow(record->parent) : nullptr;
    }
    return true;
}

// Looks at the window's own bit alone; a disabled parent does not count.
bool iswindowenabled(unsigned long window) {
    windowrecord* record = findwindow(window);
    return record != nullptr && (record->style & WS_DISABLED) == 0;
}

// True for a descendant at any depth, not for the window itself. Ownership does not count, and a
// window of 0 gives false, so callers can pass an empty focus or capture.
bool ischild(unsigned long parent, unsigned long window) {
    if (parent == 0) {
        return false;
    }
    windowrecord* record = findwindow(window);
    while (record != nullptr && record->parent != 0) {
        if (record->parent == parent) {
            return true;
        }
        record = findwindow(record->parent);
    }
    return false;
}

// Falls back to the owner for a top-level window, unlike GA_PARENT in getancestor, which gives 0
// there.
unsigned long getparent(unsigned long window) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return 0;
    }
    return record->parent != 0 ? record->parent : record->owner;
}

unsigned long getancestor(unsigned long window, unsigned int which) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return 0;
    }
    switch (which) {
    case GA_PARENT:
        return record->parent;
    case GA_ROOT:
        return rootof(window);
    case GA_ROOTOWNER: {
        unsigned long root = rootof(window);
        // Climbs owner by owner until a window has none. createwindow and setwindowlong store
        // owners as roots, so no parent step is needed in between.
        while (windowrecord* r = findwindow(root)) {
            if (r->owner == 0) {
                break;
            }
            root = r->owner;
        }
        return root;
    }
    default:
        return 0;
    }
}

unsigned long getwindow(unsigned long window, unsigned int relation) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return 0;
    }
    if (relation == GW_CHILD) {
        return record->children.empty() ? 0 : record->children.front();
    }
    if (relation == GW_OWNER) {
        return record->owner;
    }
    std::vector<unsigned long>* siblings = siblingsof(*record);
    if (siblings == nullptr || siblings->empty()) {
        return 0;
    }
    // Siblings are ordered from front to back, so the next window is the one behind and the
    // previous one is in front. At either end of the list the answer is 0.
    auto at = std::find(siblings->begin(), siblings->end(), window);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings->front();
    case GW_HWNDLAST:
        return siblings->back();
    case GW_HWNDNEXT:
        return at == siblings->end() || at + 1 == siblings->end() ? 0 : *(at + 1);
    case GW_HWNDPREV:
        return at == siblings->begin() || at == siblings->end() ? 0 : *(at - 1);
    default:
        return 0;
    }
}

// Negative indexes name fields of the record; others are byte offsets into the extra bytes the
// class asked for. 0 is returned for an unknown window or index as well as for a stored 0.
longptr getwindowlong(unsigned long window, int index) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<longptr>(record->procedure);
    case GWLP_HINSTANCE:
        return static_cast<longptr>(record->module);
    case GWLP_HWNDPARENT:
        return static_cast<longptr>(record->parent != 0 ? record->parent : record->owner);
    case GWLP_ID:
        return static_cast<longptr>(record->id);
    case GWL_STYLE:
        return static_cast<long>(record->style);
    case GWL_EXSTYLE:
        return static_cast<long>(record->exstyle);
    case GWLP_USERDATA:
        return record->userdata;
    default:
        break;
    }
    // The whole value must fit, not just its first byte, so offset 0 is already refused if the
    // class has fewer extra bytes than a longptr. Copying by bytes lets the offset be unaligned.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(longptr) > record->extra.size()) {
        return 0;
    }
    longptr value = 0;
    std::memcpy(&value, record->extra.data() + index, sizeof value);
    return value;
}

// Stores a value and returns the one before it. A return of 0 can mean failure or a previous value
// of 0. Style changes only set the bits: nothing is sent, moved or redrawn.
longptr setwindowlong(unsigned long window, int index, longptr value) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return 0;
    }
    longptr const before = getwindowlong(window, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is refused and the old one stays in place.
        if (value == 0) {
            return 0;
        }
        record->procedure = reinterpret_cast<windowproc>(value);
        return before;
    case GWLP_HINSTANCE:
        record->module = static_cast<unsigned long>(value);
        return before;
    case GWLP_HWNDPARENT:
        // Only a top-level window's owner can be changed here; for a child the value is ignored
        // and its parent stays.
        if (record->parent == 0) {
            record->owner = rootof(static_cast<unsigned long>(value));
        }
        return before;
    case GWLP_ID:
        record->id = static_cast<unsigned long>(value);
        return before;
    case GWL_STYLE:
        record->style = static_cast<unsigned long>(value);
        return before;
    case GWL_EXSTYLE:
        record->exstyle = static_cast<unsigned long>(value);
        return before;
    case GWLP_USERDATA:
        record->userdata = value;
        return before;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(longptr) > record->extra.size()) {
        return 0;
    }
    std::memcpy(record->extra.data() + index, &value, sizeof value);
    return before;
}

longptr callwindowproc(windowproc procedure, unsigned long window, unsigned int message,
                       ulongptr wparam, longptr lparam) {
    return procedure != nullptr ? procedure(window, message, wparam, lparam) : 0;
}

// Supplies the behaviour a procedure gets for messages it passes on. Parts of the system depend on
// it: a procedure that keeps WM_WINDOWPOSCHANGED to itself gets no WM_SIZE or WM_MOVE from later
// moves, and one that keeps WM_NCCREATE must return nonzero itself or creation fails.
longptr defwindowproc(unsigned long window, unsigned int message, ulongptr wparam, longptr lparam) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE: {
        auto const* cs = reinterpret_cast<createstruct const*>(lparam);
        // The window's first text is stored here, not in createwindow, so it depends on this
        // message arriving.
        if (cs != nullptr && cs->name != nullptr) {
            record->text = cs->name;
        }
        return 1;
    }
    case WM_SETTEXT:
        record->text = lparam != 0 ? reinterpret_cast<char const*>(lparam) : "";
        return 1;
    case WM_GETTEXT:
        return copytext(record->text, reinterpret_cast<char*>(lparam), wparam);
    case WM_GETTEXTLENGTH:
        return static_cast<long>(record->text.size());
    case WM_ERASEBKGND: {
        // The class background is a system colour index plus one, which leaves 0 to mean no
        // background: a value of 6 fills with colour 5. Returning 0 tells the sender that nothing
        // was erased.
        ulongptr background = record->wclass->background;
        if (background == 0) {
            return 0;
        }
        devicesurface* surface = surfaceof(wparam);
        if (surface == nullptr) {
            return 0;
        }
        fillsurface(*surface, getsyscolor(static_cast<int>(background) - 1));
        return 1;
    }
    case WM_PAINT: {
        paintinfo paint;
        beginpaint(window, &paint);
        endpaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        // Closing destroys the window by default; a procedure that wants to keep it open must not
        // pass the message on.
        destroywindow(window);
        return 0;
    case WM_CANCELMODE:
        if (windowstate().capture == window) {
            releasecapture();
        }
        return 0;
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<windowpos*>(lparam);
        // The limits are written into the sender's structure, and setwindowpos reads the size back
        // from there once the message returns.
        if (pos != nullptr && (pos->flags & SWP_NOSIZE) == 0 && isresizable(record->style)) {
            clamptracking(window, pos->cx, pos->cy);
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto const* pos = reinterpret_cast<windowpos const*>(lparam);
        if (pos != nullptr) {
            sendsizeandmove(window, (pos->flags & SWP_NOMOVE) == 0, (pos->flags & SWP_NOSIZE) == 0);
        }
        return 0;
    }
    case WM_NCHITTEST: {
        windowrect rect;
        getwindowrect(window, &rect);
        windowpoint point{getx(lparam), gety(lparam)};
        windowpoint origin = clientorigin(*record);
        windowrect client = clientinwindow(record->style, record->exstyle, rect.right - rect.left,
                                           rect.bottom - rect.top);
        windowrect clientscreen{origin.x, origin.y, origin.x + client.right - client.left,
                                origin.y + client.bottom - client.top};
        // The client area is tested first, so what remains inside the window is frame. A
        // captioned, thick-framed window of 200 by 100 at (100, 50) has its client area from (104,
        // 72) to (296, 146): the point (150, 60) is caption, (102, 100) is border. The frame strip
        // above the caption also counts as caption.
        if (contains(clientscreen, point)) {
            return HTCLIENT;
        }
        if (!contains(rect, point)) {
            return HTNOWHERE;
        }
        return point.y < origin.y && (record->style & WS_CAPTION) == WS_CAPTION ? HTCAPTION
                                                                                : HTBORDER;
    }
    default:
        return 0;
    }
}

unsigned long getdlgctrlid(unsigned long window) {
    windowrecord* record = findwindow(window);
    return record != nullptr ? record->id : 0;
}

// Searches direct children only, and the frontmost wins if several share an identifier.
unsigned long getdlgitem(unsigned long dialog, int id) {
    windowrecord* record = findwindow(dialog);
    if (record == nullptr) {
        return 0;
    }
    for (unsigned long child : record->children) {
        windowrecord* c = findwindow(child);
        // The identifier is stored unsigned, so a negative one such as -1 is converted to the same
        // width before the comparison.
        if (c != nullptr && c->id == static_cast<unsigned long>(static_cast<long>(id))) {
            return child;
        }
    }
    return 0;
}

longptr senddlgitemmessage(unsigned long dialog, int id, unsigned int message, ulongptr wparam,
                           longptr lparam) {
    unsigned long control = getdlgitem(dialog, id);
    return control != 0 ? sendmessage(control, message, wparam, lparam) : 0;
}

// Goes through WM_SETTEXT so that the window's procedure can react to or refuse the new text. Null
// is sent as an empty string.
bool setwindowtext(unsigned long window, char const* text) {
    return iswindow(window) &&
           sendmessage(window, WM_SETTEXT, 0,
                       reinterpret_cast<longptr>(text != nullptr ? text : "")) != 0;
}

int getwindowtext(unsigned long window, char* dest, int room) {
    if (dest == nullptr || room <= 0) {
        return 0;
    }
    // The buffer is emptied first, so the caller has a valid string even if the window does not
    // answer.
    dest[0] = '\0';
    return static_cast<int>(sendmessage(window, WM_GETTEXT, static_cast<unsigned long>(room),
                                        reinterpret_cast<longptr>(dest)));
}

int getwindowtextlength(unsigned long window) {
    return static_cast<int>(sendmessage(window, WM_GETTEXTLENGTH, 0, 0));
}

// Returns whether the window was visible before, not whether the call worked. Messages go out only
// if visibility changes, but an activating command also activates a top-level window that was
// already visible.
bool showwindow(unsigned long window, int command) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return false;
    }
    bool wasvisible = (record->style & WS_VISIBLE) != 0;
    bool show = command != SW_HIDE;
    bool activate = command == SW_SHOWNORMAL || command == SW_SHOW || command == SW_SHOWMAXIMIZED ||
                    command == SW_RESTORE || command == SW_SHOWMINIMIZED;
    bool toplevel = record->parent == 0;
    if (show != wasvisible) {
        sendmessage(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
        unsigned int flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                             (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
        setwindowpos(window, 0, 0, 0, 0, 0, flags);
        // Focus moves once the window is hidden. The WM_SHOWWINDOW and position handlers have run
        // by then, and movefocusoutof looks everything up by handle.
        if (!show) {
            movefocusoutof(window);
        }
    }
    if (show && activate && toplevel && iswindow(window) && windowstate().active != window) {
        setactivewindow(window);
    }
    return wasvisible;
}

// Returns whether the window was disabled before. Asking for the state it already has sends
// nothing.
bool enablewindow(unsigned long window, bool enable) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return false;
    }
    bool wasdisabled = (record->style & WS_DISABLED) != 0;
    if (!enable && !wasdisabled) {
        // Sent while the window is still enabled, so it can end a mouse capture first; the default
        // handling releases it. The handler may destroy the window, hence the new lookup.
        sendmessage(window, WM_CANCELMODE, 0, 0);
        record = findwindow(window);
        if (record == nullptr) {
            return false;
        }
        record->style |= WS_DISABLED;
        windowsystemstate& state = windowstate();
        // A disabled window must not keep the keyboard focus, either directly or through a
        // descendant.
        if (state.focus == window || ischild(window, state.focus)) {
            setfocus(0);
        }
        sendmessage(window, WM_ENABLE, 0, 0);
    } else if (enable && wasdisabled) {
        record->style &= ~WS_DISABLED;
        sendmessage(window, WM_ENABLE, 1, 0);
    }
    return wasdisabled;
}

// The common path for moving, sizing, reordering, showing and hiding. It reduces the request to
// what would really change, lets the window edit it through WM_WINDOWPOSCHANGING, applies the
// result to the record and reports it through WM_WINDOWPOSCHANGED.
bool setwindowpos(unsigned long window, unsigned long insertafter, long x, long y, long cx, long cy,
                  unsigned int flags) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return false;
    }
    windowrect old = record->rect;
    bool wasvisible = (record->style & WS_VISIBLE) != 0;
    windowpos pos{window, insertafter, x, y, cx, cy, flags};
    // A move to the present position counts as no move, and likewise for size below. The structure
    // is filled with the old values, so handlers read true figures even when the caller passed
    // zeros.
    if ((flags & SWP_NOMOVE) != 0 || (x == old.left && y == old.top)) {
        pos.x = old.left;
        pos.y = old.top;
        pos.flags |= SWP_NOMOVE;
    }
    if ((flags & SWP_NOSIZE) != 0 || (cx == old.right - old.left && cy == old.bottom - old.top)) {
        pos.cx = old.right - old.left;
        pos.cy = old.bottom - old.top;
        pos.flags |= SWP_NOSIZE;
    }
    if (wasvisible) {
        pos.flags &= ~SWP_SHOWWINDOW;
    } else {
        pos.flags &= ~SWP_HIDEWINDOW;
    }
    unsigned int const still = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
    // With nothing left to change, no message is sent at all. A frame change request is enough to
    // carry on.
    if ((pos.flags & (still | SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) == still) {
        return true;
    }
    sendmessage(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<longptr>(&pos));
    record = findwindow(window);
    if (record == nullptr) {
        return false;
    }
    // The handler may have put back the old position or size, for instance by clamping to the
    // limits, so the comparison is made again.
    if ((pos.flags & SWP_NOMOVE) == 0 && pos.x == old.left && pos.y == old.top) {
        pos.flags |= SWP_NOMOVE;
    }
    if ((pos.flags & SWP_NOSIZE) == 0 && pos.cx == old.right - old.left &&
        pos.cy == old.bottom - old.top) {
        pos.flags |= SWP_NOSIZE;
    }
    pos.cx = std::max(0L, pos.cx);
    pos.cy = std::max(0L, pos.cy);
    bool moved = (pos.flags & SWP_NOMOVE) == 0;
    bool sized = (pos.flags & SWP_NOSIZE) == 0;
    if (moved) {
        record->rect.left = pos.x;
        record->rect.top = pos.y;
    }
    // Right and bottom are always rebuilt from the new corner, so a plain move keeps the size:
    // {10, 10, 110, 60} moved to (30, 20) becomes {30, 20, 130, 70}.
    record->rect.right = record->rect.left + (sized ? pos.cx : old.right - old.left);
    record->rect.bottom = record->rect.top + (sized ? pos.cy : old.bottom - old.top);
    if ((pos.flags & SWP_NOZORDER) == 0) {
        std::vector<unsigned long>* siblings = siblingsof(*record);
        if (siblings != nullptr) {
            // The window is taken out before the target place is looked up, because erasing
            // invalidates iterators.
            siblings->erase(std::remove(siblings->begin(), siblings->end(), window),
                            siblings->end());
            auto at = siblings->begin();
            if (pos.insertafter == HWND_BOTTOM) {
                at = siblings->end();
            } else if (pos.insertafter != HWND_TOP) {
                // The window goes directly behind the named sibling, or to the front if that one
                // is not in the list.
                at = std::find(siblings->begin(), siblings->end(), pos.insertafter);
                at = at == siblings->end() ? siblings->begin() : at + 1;
            }
            siblings->insert(at, window);
        }
    }
    if ((pos.flags & SWP_SHOWWINDOW) != 0) {
        record->style |= WS_VISIBLE;
    }
    if ((pos.flags & SWP_HIDEWINDOW) != 0) {
        record->style &= ~WS_VISIBLE;
    }
    if (sized && record->parent == 0) {
        sizepicture(*record);
    }
    bool nowvisible = (record->style & WS_VISIBLE) != 0;
    bool changed = moved || sized || wasvisible != nowvisible;
    if ((pos.flags & SWP_NOREDRAW) == 0 && changed) {
        unsigned long parent = record->parent;
        if (wasvisible && parent != 0) {
            // The old rectangle is in the parent's client coordinates, so it can be passed on as
            // it is to repaint what the window uncovered.
            invalidatearea(parent, &old, true);
        }
        if (nowvisible) {
            invalidatearea(window, nullptr, true);
        }
    }
    // Sent last, when the record already holds the new state. The handler may destroy the window,
    // so the record is not touched afterwards.
    sendmessage(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<longptr>(&pos));
    return true;
}

bool movewindow(unsigned long window, long x, long y, long width, long height, bool repaint) {
    return setwindowpos(window, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Always gives screen coordinates, though a child's stored rectangle is relative to its parent.
bool getwindowrect(unsigned long window, windowrect* rect) {
    windowrecord* record = findwindow(window);
    if (record == nullptr || rect == nullptr) {
        return false;
    }
    windowpoint origin = screenorigin(*record);
    *rect = {origin.x, origin.y, origin.x + record->rect.right - record->rect.left,
             origin.y + record->rect.bottom - record->rect.top};
    return true;
}

bool getclientrect(unsigned long window, windowrect* rect) {
    windowrecord* record = findwindow(window);
    if (record == nullptr || rect == nullptr) {
        return false;
    }
    windowrect client =
        clientinwindow(record->style, record->exstyle, record->rect.right - record->rect.left,
                       record->rect.bottom - record->rect.top);
    *rect = {0, 0, client.right - client.left, client.bottom - client.top};
    return true;
}

bool clienttoscreen(unsigned long window, windowpoint* point) {
    windowrecord* record = findwindow(window);
    if (record == nullptr || point == nullptr) {
        return false;
    }
    windowpoint origin = clientorigin(*record);
    point->x += origin.x;
    point->y += origin.y;
    return true;
}

bool screentoclient(unsigned long window, windowpoint* point) {
    windowrecord* record = findwindow(window);
    if (record == nullptr || point == nullptr) {
        return false;
    }
    windowpoint origin = clientorigin(*record);
    point->x -= origin.x;
    point->y -= origin.y;
    return true;
}

bool mapwindowpoints(unsigned long from, unsigned long to, windowpoint* points, int count) {
    windowpoint fromorigin;
    windowpoint toorigin;
    // Handle 0 stands for the screen and leaves its origin untouched. clienttoscreen adds to the
    // point it is given, so both origins must start at zero. From a client origin of (104, 72) to
    // the screen, (10, 10) becomes (114, 82). If either window is unknown, no point is changed.
    if (from != 0 && !clienttoscreen(from, &fromorigin)) {
        return false;
    }
    if (to != 0 && !clienttoscreen(to, &toorigin)) {
        return false;
    }
    for (int i = 0; i < count && points != nullptr; ++i) {
        points[i].x += fromorigin.x - toorigin.x;
        points[i].y += fromorigin.y - toorigin.y;
    }
    return true;
}

// Searches visible top-level windows from front to back, then descends into the first that takes
// the point. Returns 0 if there is none.
unsigned long windowfrompoint(windowpoint point) {
    // A copy, because the hit tests run window procedures that may reorder or destroy top-level
    // windows.
    std::vector<unsigned long> toplevels = windowstate().toplevels;
    for (unsigned long window : toplevels) {
        windowrecord* record = findwindow(window);
        windowrect rect;
        if (record == nullptr || (record->style & WS_VISIBLE) == 0 ||
            !getwindowrect(window, &rect) || !contains(rect, point)) {
            continue;
        }
        if ((record->style & WS_DISABLED) == 0 && hittest(window, point) == HTTRANSPARENT) {
            continue;
        }
        // A disabled top-level window is returned itself, with no hit test and no look at its
        // children, as it has no parent to pass the point to.
        return (record->style & WS_DISABLED) != 0 ? window : hitbelow(window, point);
    }
    return 0;
}

// Destroys windows in the normal way, so their procedures still get their messages. The state must
// stay alive until that is done, since handlers and destroywindow use it. The next windowstate
// call builds a fresh one, with handles starting over.
void resetwindows() {
    std::unique_ptr<windowsystemstate>& holder = stateholder();
    if (holder != nullptr) {
        // destroywindow edits the list, and may take owned windows that come later in it; for
        // those the later call just returns false.
        std::vector<unsigned long> toplevels = holder->toplevels;
        for (unsigned long window : toplevels) {
            destroywindow(window);
        }
    }
    holder.reset();
}

} // namespace vek::platform
