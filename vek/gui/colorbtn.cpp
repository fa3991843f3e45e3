// The colour button: colour rounding, hit test, the colour chooser, edges and swatch.
#include "vek/gui/colorbtn.h"

#include "vek/gui/dialog.h"
#include "vek/gui/draw.h"
#include "vek/gui/stddialog.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <cstdint>
#include <new>

namespace vekgui {

// Push button that shows a colour as a swatch and lets the user change it in the standard colour
// chooser, by click or key. All state of a button lives in one heap record, created on
// event_create, whose address is kept in the control's custom long; every later event and accessor
// fetches it from there. Mouse events drive the tracking and pressed flags, and a release inside
// the button leads to the chooser. Channels are held as bytes and converted to and from floats
// wherever a vek::color goes in or out.
struct colorbtn_data {
    vekutil::text title;
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    draw* surface = nullptr;
    bool focused = false;
    long left = 0;
    long top = 0;
    long bottom = 0;
    long right = 0;
    bool tracking = false;
    bool pressed = false;
};

namespace {

constexpr unsigned long command_title = 100;
constexpr long key_space = 33;

using enum draw::syscolour;

colorbtn_data* dataof(dialog* dlg, unsigned long id) {
    return reinterpret_cast<colorbtn_data*>(dlg->custom_getlong(id));
}

// All four edges count as inside. A control 20 wide has right = 18, so x = 18 hits and x = 19
// misses.
bool inside(colorbtn_data const* data, vek::platform::longptr param) {
    long const x = vek::platform::getx(param);
    long const y = vek::platform::gety(param);
    return data->left <= x && x <= data->right && data->top <= y && y <= data->bottom;
}

// A cancelled capture reports the control's window handle in place of a position. Only the
// release of the button's own press, with the button up, is read as a position then: a
// cancellation during a press, or one outside any press, opens nothing.
bool iscancelledcapture(dialog* dlg, unsigned long id, vek::platform::longptr param,
                        bool tracking) {
    if (param != static_cast<vek::platform::longptr>(dlg->ctrl_gethandle(id))) {
        return false;
    }
    // The high bit of the key state means the button is down now. With tracking set and the button
    // up, a param that merely equals the handle's number is still taken as a position.
    bool const held = (vek::platform::getkeystate(vek::platform::VK_LBUTTON) & 0x8000) != 0;
    return held || !tracking;
}

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255. The
// mask keeps the low eight bits, so a channel above 1 wraps instead of saturating.
unsigned char tobyte(float channel) {
    return static_cast<unsigned char>(static_cast<long>(channel * 255.0f + 0.5f) & 0xff);
}

float frombyte(unsigned char byte) {
    return static_cast<float>(byte) / 255.0f;
}

void store(colorbtn_data* data, vek::color const& value) {
    data->red = tobyte(value.red);
    data->green = tobyte(value.green);
    data->blue = tobyte(value.blue);
}

// Sets only the three colour channels; the fourth component stays as the caller initialised it.
void load(colorbtn_data const* data, vek::color& value) {
    value.red = frombyte(data->red);
    value.green = frombyte(data->green);
    value.blue = frombyte(data->blue);
}

vek::color syscolor(draw* surface, draw::syscolour which) {
    vek::color c{0.0f, 0.0f, 0.0f, 1.0f};
    surface->getsyscolor(which, c);
    return c;
}

void setpen(draw* surface, draw::syscolour which) {
    surface->setpen(0, 1, syscolor(surface, which), 0);
}

} // namespace

// One instance can serve all buttons because what differs between them is in their records.
colorbtn* getcolorbtn() {
    static colorbtn shared;
    return &shared;
}

bool colorbtn::doevent(dialog* dlg, unsigned long id, unsigned long event,
                       vek::platform::longptr param) {
    // Must come before the record lookup, since this event is what creates the record.
    if (event == event_create) {
        return create(dlg, id);
    }
    colorbtn_data* data = dataof(dlg, id);
    if (data == nullptr) {
        return false;
    }
    draw* surface = data->surface;
    switch (event) {
    case event_change:
        // A null param changes no colour and only repaints.
        if (param != 0) {
            store(data, *reinterpret_cast<vek::color const*>(param));
        }
        dodraw(dlg, surface, data);
        break;
    case event_draw:
        // Paints on the surface passed with the event, not on the one held in the record.
        dodraw(dlg, reinterpret_cast<draw*>(param), data);
        break;
    case event_leftdown:
        if (!data->focused) {
            dlg->ctrl_setfocus(id);
        }
        data->tracking = true;
        data->pressed = inside(data, param);
        dodraw(dlg, surface, data);
        break;
    case event_mousemove:
        // Repaints only when the pointer crosses the button's edge during a press, not on each
        // move.
        if (data->tracking && inside(data, param) != data->pressed) {
            data->pressed = !data->pressed;
            dodraw(dlg, surface, data);
        }
        break;
    case event_leftup:
        release(dlg, id, param, data);
        break;
    case event_ctrldestroy:
        destroy(dlg, id, data);
        break;
    case event_focus:
    case event_unfocus:
        data->focused = event == event_focus;
        dodraw(dlg, surface, data);
        // Focus changes are passed on to the dialog after the button has updated itself.
        dlg->sendevent(id, event, param);
        break;
    case event_funckey:
        if (param == key_space) {
            choose(dlg, id, data);
        }
        dodraw(dlg, surface, data);
        break;
    case command_title:
        if (param != 0) {
            data->title.set(reinterpret_cast<char const*>(param));
        }
        break;
    default:
        break;
    }
    return true;
}

// An empty title keeps the current one. Nothing is repainted, as the title is only handed to the
// chooser.
void colorbtn::settitle(dialog* dlg, unsigned long id, vekutil::text const& title) {
    colorbtn_data* data = dataof(dlg, id);
    if (data != nullptr && title.length() != 0) {
        data->title.set(title);
    }
}

void colorbtn::getvalue(dialog* dlg, unsigned long id, vek::color& value) {
    if (colorbtn_data const* data = dataof(dlg, id)) {
        load(data, value);
    }
}

// Repaints but sends no event_change, unlike a choice made by the user.
void colorbtn::setvalue(dialog* dlg, unsigned long id, vek::color const& value) {
    if (colorbtn_data* data = dataof(dlg, id)) {
        store(data, value);
        dodraw(dlg, data->surface, data);
    }
}

bool colorbtn::create(dialog* dlg, unsigned long id) {
    draw* surface = dlg->ctrl_getdraw(id);
    // The non-throwing new lets a missing surface and a failed allocation share one exit.
    auto* data = surface != nullptr ? new (std::nothrow) colorbtn_data : nullptr;
    if (data == nullptr) {
        dlg->ctrl_releasedraw(id, surface);
        return false;
    }
    data->surface = surface;
    // A button bound while it has the focus hears of no focus change.
    data->focused = vek::platform::getfocus() == dlg->ctrl_gethandle(id);
    // The size is read once here; hit test and drawing both rely on these stored edges.
    data->bottom = surface->getheight() - 2;
    data->right = surface->getwidth() - 2;
    dlg->custom_setlong(id, reinterpret_cast<vek::platform::longptr>(data));
    return true;
}

// The surface is released while the record still holds it. Clearing the custom long last makes
// later lookups yield null, so doevent returns false.
void colorbtn::destroy(dialog* dlg, unsigned long id, colorbtn_data* data) {
    dlg->ctrl_releasedraw(id, data->surface);
    delete data;
    dlg->custom_setlong(id, 0);
}

void colorbtn::choose(dialog* dlg, unsigned long id, colorbtn_data* data) {
    vek::color chosen{0.0f, 0.0f, 0.0f, 1.0f};
    load(data, chosen);
    // The chooser starts from the current colour; if it reports false, nothing is stored or sent.
    if (stddialog::color(dlg->gethandle(), data->title, chosen)) {
        store(data, chosen);
        // The record is updated first, so a handler that calls getvalue sees the new colour. The
        // pointer refers to a local and is valid only during this call. Repainting is left to the
        // callers.
        dlg->sendevent(id, event_change, reinterpret_cast<vek::platform::longptr>(&chosen));
    }
}

void colorbtn::release(dialog* dlg, unsigned long id, vek::platform::longptr param,
                       colorbtn_data* data) {
    if (!iscancelledcapture(dlg, id, param, data->tracking) && inside(data, param)) {
        choose(dlg, id, data);
    }
    // Reset only after the chooser has returned, and also for cancelled captures, so that no press
    // stays pending.
    data->tracking = false;
    data->pressed = false;
    dodraw(dlg, data->surface, data);
}

void colorbtn::dodraw(dialog*, draw* surface, colorbtn_data* data) {
    if (surface == nullptr) {
        return;
    }
    long const l = data->left;
    long const t = data->top;
    long const r = data->right;
    long const b = data->bottom;
    vek::color const facecolour = syscolor(surface, face);
    surface->setpen(0, 1, facecolour, 0);
    surface->setfill(facecolour, true);
    surface->rectangle(l, t, r, b);
    surface->setfill(facecolour, false);

    bool const up = !data->pressed;
    // Raised, the left and top edges are light and the right and bottom dark; pressed swaps the
    // two.
    setpen(surface, up ? highlight : darkshadow);
    surface->moveto(l, b);
    surface->lineto(l, t);
    surface->lineto(r, t);
    setpen(surface, up ? darkshadow : highlight);
    surface->lineto(r, b);
    // Stops at l + 1 so that the corner at (l, b) keeps the colour of the left edge.
    surface->lineto(l + 1, b);

    setpen(surface, up ? light : shadow);
    surface->moveto(l + 1, b - 1);
    surface->lineto(l + 1, t + 1);
    surface->lineto(r - 1, t + 1);
    setpen(surface, up ? shadow : light);
    surface->lineto(r - 1, b - 1);
    surface->lineto(l + 2, b - 1);

    if (data->focused) {
        surface->setpen(2, 1, syscolor(surface, buttontext), 0);
        surface->rectangle(l + 2, t + 2, r - 2, b - 2);
    }

    vek::color swatch{0.0f, 0.0f, 0.0f, 1.0f};
    load(data, swatch);
    surface->setpen(0, 1, swatch, 0);
    surface->setfill(swatch, true);
    // Drawn last, inset by 4, within the two bevel lines (0 and 1) and the focus frame (2). With
    // edges 0 and 18 the swatch spans 4 to 14.
    surface->rectangle(l + 4, t + 4, r - 4, b - 4);
}

} // namespace vekgui
