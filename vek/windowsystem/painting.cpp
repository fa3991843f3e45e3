// The window system's painting: update areas, paint messages, device contexts on the pictures
// of the top-level windows, and the system colours.
#include "vek/windowsystem/windows.h"

#include "vek/gdi/devicecontext.h"
#include "vek/util/image.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windowsurface.h"
#include "vek/windowsystem/windowsystem.h"

#include <algorithm>

namespace vek::platform {

namespace {

// A larger window gets a picture cut off at this size: one 10000 wide has a picture of 8192, and
// makesurface clips drawing to that.
constexpr long largestpicture = 8192;
constexpr unsigned char bgratype = 18;
constexpr unsigned char topdown = 2;

// Right and bottom are exclusive, and a rectangle turned inside out counts as empty as well.
bool isempty(windowrect const& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Rectangles that do not meet give the zero rectangle and not an inverted one: 0 to 10 and 20 to
// 30 would otherwise give left 20 and right 10.
windowrect intersect(windowrect const& a, windowrect const& b) {
    windowrect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return isempty(r) ? windowrect{} : r;
}

// The smallest rectangle around both, which may cover ground that neither did. An empty input
// would stretch it, so pass only rectangles that are not empty.
windowrect unite(windowrect const& a, windowrect const& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

windowrect offset(windowrect r, long dx, long dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The size of the client area with its own corner as origin, so the frame is taken off and the
// position in the window is dropped.
windowrect clientarea(windowrecord const& record) {
    windowrect client =
        clientinwindow(record.style, record.exstyle, record.rect.right - record.rect.left,
                       record.rect.bottom - record.rect.top);
    return {0, 0, client.right - client.left, client.bottom - client.top};
}

// The child's client coordinates of a rectangle given in its parent's client coordinates.
windowrect intochild(windowrecord const& child, windowrect const& rect) {
    // The child's position and the offset of its client area are both subtracted. With a child at
    // 20 whose client area starts 2 further in, the parent's 30 becomes 8.
    windowrect frame =
        clientinwindow(child.style, child.exstyle, child.rect.right - child.rect.left,
                       child.rect.bottom - child.rect.top);
    return offset(rect, -(child.rect.left + frame.left), -(child.rect.top + frame.top));
}

void invalidatetree(unsigned long window, windowrect const* rect, bool erase, bool children) {
    windowrecord* record = findwindow(window);
    // A hidden window collects no update area, and neither do its children, as the walk stops
    // here.
    if (record == nullptr || (record->style & WS_VISIBLE) == 0) {
        return;
    }
    windowrect client = clientarea(*record);
    windowrect area = rect != nullptr ? intersect(*rect, client) : client;
    if (isempty(area)) {
        return;
    }
    // A window keeps one rectangle, not a list, so two small areas far apart become the box around
    // both.
    record->update = record->hasupdate ? unite(record->update, area) : area;
    record->hasupdate = true;
    // Once asked for, the erase stays until the area is painted or validated, even if a later call
    // does not want it.
    record->erase = record->erase || erase;
    if (!children) {
        return;
    }
    for (unsigned long child : record->children) {
        windowrecord* c = findwindow(child);
        if (c == nullptr) {
            continue;
        }
        // A child's rect is in its parent's client coordinates, as `area` is, so the two can be
        // compared directly. The call below cuts the result to the child's own client area, so a
        // hit on its frame alone marks nothing.
        windowrect covered = intersect(area, c->rect);
        if (!isempty(covered)) {
            windowrect inchild = intochild(*c, covered);
            invalidatetree(child, &inchild, erase, true);
        }
    }
}

void validatetree(unsigned long window, windowrect const* rect, bool children) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return;
    }
    bool covers = rect == nullptr ||
                  (rect->left <= record->update.left && rect->top <= record->update.top &&
                   rect->right >= record->update.right && rect->bottom >= record->update.bottom);
    // With a single rectangle there is no way to keep what is left after cutting a piece out. A
    // rect that does not cover the whole update area therefore leaves it as it is.
    if (covers) {
        record->hasupdate = false;
        record->erase = false;
        record->update = {};
    }
    if (children) {
        for (unsigned long child : std::vector<unsigned long>(record->children)) {
            validatetree(child, nullptr, true);
        }
    }
}

void updatetree(unsigned long window, bool children) {
    updatewindow(window);
    // WM_PAINT handlers may destroy windows, so the record is looked up again after the update.
    windowrecord* record = findwindow(window);
    if (!children || record == nullptr) {
        return;
    }
    // A copy, since the handlers may change the list of children during the walk. It runs from the
    // bottom child to the top one, so what lies on top is painted last.
    std::vector<unsigned long> order(record->children.rbegin(), record->children.rend());
    for (unsigned long child : order) {
        updatetree(child, true);
    }
}

// Child windows have no picture of their own: the context draws on the picture of the root window,
// with the origin moved to this window's client area. `area` is in client coordinates of the
// window.
ulongptr makesurface(unsigned long window, windowrect const& area) {
    windowrecord* record = findwindow(window);
    windowrecord* root = findwindow(rootof(window));
    if (record == nullptr || root == nullptr) {
        return 0;
    }
    auto made = std::make_unique<paintcontext>();
    devicesurface* surface = &made->surface;
    surface->picture = root->picture.get();
    surface->window = window;
    windowpoint origin = clientorigin(*record);
    // Client origins are screen positions, so taking off the root's corner gives a position in the
    // picture.
    surface->origin = {origin.x - root->rect.left, origin.y - root->rect.top};
    windowrect clip = offset(area, surface->origin.x, surface->origin.y);
    // The clip is cut to the client area of the window and of each ancestor. A child 50 wide at
    // 180 in a parent 200 wide can draw on 20 columns only.
    for (windowrecord* r = record; r != nullptr && !isempty(clip);
         r = r->parent != 0 ? findwindow(r->parent) : nullptr) {
        windowpoint o = clientorigin(*r);
        clip = intersect(clip, offset(clientarea(*r), o.x - root->rect.left, o.y - root->rect.top));
    }
    vekutil::image const* picture = surface->picture;
    // Without a picture buffer the bounds stay empty. The context is still made, but its clip lets
    // nothing through.
    windowrect bounds{0, 0, 0, 0};
    if (picture != nullptr && picture->buffer != nullptr) {
        bounds = {0, 0, static_cast<long>(picture->width), static_cast<long>(picture->height)};
    }
    surface->clip = intersect(clip, bounds);
    gdi::rect gdiclip{surface->clip.left, surface->clip.top, surface->clip.right,
                      surface->clip.bottom};
    made->context = std::make_unique<devicecontext>(surface->picture, surface->origin.x,
                                                    surface->origin.y, gdiclip);
    ulongptr dc = made->context->gethandle();
    // The map owns the context from here until releasesurface. Moving the pointer does not move
    // the object, so addresses of its surface stay valid that long.
    windowstate().surfaces.emplace(dc, std::move(made));
    return dc;
}

bool releasesurface(ulongptr dc) {
    windowsystemstate& state = windowstate();
    auto found = state.surfaces.find(dc);
    if (found == state.surfaces.end()) {
        return false;
    }
    // The entry leaves the map before freestate runs, so during that call the handle is already
    // unknown. Releasing the same handle again finds nothing and gives false.
    std::unique_ptr<paintcontext> made = std::move(found->second);
    state.surfaces.erase(found);
    if (made->surface.freestate != nullptr && made->surface.state != nullptr) {
        made->surface.freestate(made->surface.state);
    }
    return true;
}

} // namespace

// The image object is made once, as surfaces hold a plain pointer to it; a change of size replaces
// its buffer, and the old contents are not copied over.
void sizepicture(windowrecord& record) {
    if (record.picture == nullptr) {
        record.picture = std::make_unique<vekutil::image>();
    }
    vekutil::image& picture = *record.picture;
    long width = std::min(largestpicture, std::max(0L, record.rect.right - record.rect.left));
    long height = std::min(largestpicture, std::max(0L, record.rect.bottom - record.rect.top));
    // A window that is moved without a change of size keeps its picture and what is painted there.
    if (picture.buffer != nullptr && picture.width == static_cast<std::uint32_t>(width) &&
        picture.height == static_cast<std::uint32_t>(height)) {
        return;
    }
    picture.cleanup();
    picture.type = bgratype;
    picture.roworder = topdown;
    picture.rowalign = 4;
    picture.width = picture.bufwidth = static_cast<std::uint32_t>(width);
    picture.height = picture.bufheight = static_cast<std::uint32_t>(height);
    // With no width or height there is no buffer, a case that makesurface and fillsurface both
    // test for.
    if (width > 0 && height > 0) {
        picture.createbuffer();
    } else {
        picture.calcbytes();
    }
}

void dropsurfaces(unsigned long window) {
    // The handles are collected first, because releasing one erases it from the map being walked.
    std::vector<ulongptr> handles;
    for (auto const& [dc, made] : windowstate().surfaces) {
        if (made->surface.window == window) {
            handles.push_back(dc);
        }
    }
    for (ulongptr dc : handles) {
        releasesurface(dc);
    }
}

// The loops rely on the clip lying inside the picture, which makesurface sees to.
void fillsurface(devicesurface const& surface, unsigned long colorref) {
    vekutil::image* picture = surface.picture;
    if (picture == nullptr || picture->buffer == nullptr) {
        return;
    }
    for (long y = surface.clip.top; y < surface.clip.bottom; ++y) {
        for (long x = surface.clip.left; x < surface.clip.right; ++x) {
            unsigned char* pixel =
                picture->pixaddress(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
            // A colour value has red in its lowest byte, while a pixel starts with blue: 0x0000FF
            // puts 255 into pixel[2]. The fourth byte is set to full.
            pixel[0] = static_cast<unsigned char>((colorref >> 16) & 0xFF);
            pixel[1] = static_cast<unsigned char>((colorref >> 8) & 0xFF);
            pixel[2] = static_cast<unsigned char>(colorref & 0xFF);
            pixel[3] = 0xFF;
        }
    }
}

void invalidatearea(unsigned long window, windowrect const* rect, bool erase) {
    invalidatetree(window, rect, erase, true);
}

bool invalidaterect(unsigned long window, windowrect const* rect, bool erase) {
    // Window 0 means all top-level windows with their children; rect and erase are then ignored,
    // and everything is marked for erasing.
    if (window == 0) {
        for (unsigned long top : std::vector<unsigned long>(windowstate().toplevels)) {
            invalidatetree(top, nullptr, true, true);
        }
        return true;
    }
    if (!iswindow(window)) {
        return false;
    }
    invalidatetree(window, rect, erase, true);
    return true;
}

bool validaterect(unsigned long window, windowrect const* rect) {
    if (!iswindow(window)) {
        return false;
    }
    // Children keep their update areas, unlike in redrawwindow with RDW_ALLCHILDREN.
    validatetree(window, rect, false);
    return true;
}

bool redrawwindow(unsigned long window, windowrect const* rect, unsigned int flags) {
    std::vector<unsigned long> targets;
    if (window == 0) {
        targets = windowstate().toplevels;
    } else if (iswindow(window)) {
        targets.push_back(window);
    } else {
        return false;
    }
    // Invalidating and updating include the children unless RDW_NOCHILDREN is given; validating
    // includes them only with RDW_ALLCHILDREN.
    bool children = (flags & RDW_NOCHILDREN) == 0;
    for (unsigned long target : targets) {
        if ((flags & RDW_INVALIDATE) != 0) {
            invalidatetree(target, rect, (flags & RDW_ERASE) != 0, children);
        }
        if ((flags & RDW_VALIDATE) != 0) {
            validatetree(target, rect, (flags & RDW_ALLCHILDREN) != 0);
        }
        // This comes last, so that one call can mark an area and have it painted before it
        // returns. Either flag sends a full WM_PAINT.
        if ((flags & (RDW_UPDATENOW | RDW_ERASENOW)) != 0) {
            updatetree(target, children);
        }
    }
    return true;
}

bool updatewindow(unsigned long window) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return false;
    }
    // WM_PAINT is sent directly, ahead of anything queued, and only when there is something to
    // paint. The result says just that the window exists.
    if (record->hasupdate && iswindowvisible(window)) {
        sendmessage(window, WM_PAINT, 0, 0);
    }
    return true;
}

// Asking does not validate the area. With a null rect the result alone tells whether there is one.
bool getupdaterect(unsigned long window, windowrect* rect, bool) {
    windowrecord* record = findwindow(window);
    if (record == nullptr) {
        return false;
    }
    if (rect != nullptr) {
        *rect = record->hasupdate ? record->update : windowrect{};
    }
    return record->hasupdate;
}

ulongptr beginpaint(unsigned long window, paintinfo* paint) {
    windowrecord* record = findwindow(window);
    if (record == nullptr || paint == nullptr) {
        return 0;
    }
    windowrect area = record->hasupdate ? record->update : windowrect{};
    bool erase = record->erase;
    // The area is cleared before the erase message is sent, so whatever the handler invalidates
    // stays for the next paint. With no update area the context gets an empty clip.
    record->hasupdate = false;
    record->erase = false;
    record->update = {};
    ulongptr dc = makesurface(window, area);
    paint->dc = dc;
    paint->paint = area;
    paint->erase = false;
    if (erase && dc != 0) {
        // A WM_ERASEBKGND result of 0 means that the background was not erased, and the flag
        // passes that job on to the painter.
        paint->erase = sendmessage(window, WM_ERASEBKGND, dc, 0) == 0;
    }
    return dc;
}

bool endpaint(unsigned long, paintinfo const* paint) {
    // Only the context is given back here; beginpaint has already validated the area.
    return paint != nullptr && releasesurface(paint->dc);
}

ulongptr getdc(unsigned long window) {
    windowrecord* record = findwindow(window);
    // The clip starts from the whole client area and not the update area, which stays as it is.
    return record != nullptr ? makesurface(window, clientarea(*record)) : 0;
}

int releasedc(unsigned long, ulongptr dc) {
    return releasesurface(dc) ? 1 : 0;
}

// The pointer is good until the context is released; an unknown handle gives null.
devicesurface* surfaceof(ulongptr dc) {
    windowsystemstate& state = windowstate();
    auto found = state.surfaces.find(dc);
    return found == state.surfaces.end() ? nullptr : &found->second->surface;
}

// For a child this is the picture of its top-level window, which stays the owner.
vekutil::image const* getpicture(unsigned long window) {
    windowrecord* root = findwindow(rootof(window));
    return root != nullptr ? root->picture.get() : nullptr;
}

unsigned long getsyscolor(int index) {
    // One scheme for the window system and its painting: the classic one of gdiapi.h.
    return gdi::getsyscolor(index);
}

void installwindowsurfaces() {
    // Static, because only the address is handed over and it must outlive this call.
    static windowsurfaceservices const services{
        [](unsigned long window) -> gdi::handle { return getdc(window); },
        [](unsigned long window, gdi::handle dc) {
            devicesurface* surface = surfaceof(dc);
            // releasedc does not look at the window it is given, so the check that the context
            // belongs to this window is made here.
            return surface != nullptr && surface->window == window && releasedc(window, dc) != 0;
        },
        [](unsigned long window, gdi::rect& r) {
            windowrect client;
            if (!getclientrect(window, &client)) {
                return false;
            }
            r = {client.left, client.top, client.right, client.bottom};
            return true;
        },
    };
    setwindowsurfaceservices(&services);
}

} // namespace vek::platform
