// The rotary dial: angle arithmetic of mouse and keys, the mark, the rim and the displays.
#include "vek/gui/spinner.h"

#include "vek/gui/dialog.h"
#include "vek/gui/draw.h"
#include "vek/scene/types.h"
#include "vek/util/text.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <cmath>
#include <cstdint>
#include <new>

namespace vekgui {

// Keeps one record per dial and turns dialog events into a value in degrees, a rotated triangle
// and display texts. doevent finds the record through the control's custom value and hands it to
// the private methods. Mouse moves in a drag, turning keys and the change command write value
// first and then call update, which erases the mark at drawnvalue, paints it at value and
// remembers that angle. create must come before the other events, which find no record otherwise,
// and destroy clears the custom value again.
struct spinner_data {
    long style = 0x11;
    long value = 0;
    long drawnvalue = 0;
    // Held from create to destroy, so that mouse, key and focus events can paint without waiting
    // for a draw event.
    draw* surface = nullptr;
    bool focused = false;
    long left = 2;
    long top = 2;
    // The far edges and the centre are measured once, in create; buildmark reads the edges.
    long bottom = 0;
    long right = 0;
    long centrex = 0;
    long centrey = 0;
    // Tip first, then the two back corners, as offsets from the centre at angle 0 with y growing
    // upward.
    long mark[3][2] = {};
    bool dragging = false;
    unsigned long turnsdisplay = 0;
    unsigned long valuedisplay = 0;
};

namespace {

constexpr long style_outward = 0x01;
constexpr long style_halfturn = 0x10;
constexpr long style_wholeturn = 0x20;
constexpr long style_multiturn = 0x40;

constexpr unsigned long command_style = 100;
constexpr unsigned long command_valuedisplay = 101;
constexpr unsigned long command_turnsdisplay = 102;

using enum draw::syscolour;

spinner_data* dataof(dialog* dlg, unsigned long id) {
    return reinterpret_cast<spinner_data*>(dlg->custom_getlong(id));
}

// A cancelled capture reports the control's window handle in place of a position; a release
// of the button at the one point whose packed form equals the handle leaves the button up.
bool iscancelledcapture(dialog* dlg, unsigned long id, vek::platform::longptr param) {
    bool const held = (vek::platform::getkeystate(vek::platform::VK_LBUTTON) & 0x8000) != 0;
    return held && param == static_cast<vek::platform::longptr>(dlg->ctrl_gethandle(id));
}

vek::color syscolor(draw* surface, draw::syscolour which) {
    vek::color c{0.0f, 0.0f, 0.0f, 1.0f};
    surface->getsyscolor(which, c);
    return c;
}

// Pen and fill share one colour, so erasing a mark also covers the outline it was painted with.
void setsolid(draw* surface, draw::syscolour which) {
    vek::color const c = syscolor(surface, which);
    surface->setpen(0, 1, c, 0);
    surface->setfill(c, true);
}

// Turns the mark clockwise: at 90 degrees the point (0, 23) becomes (23, 0), right of the centre.
// Equal angles truncate to equal pixels, which lets update erase exactly what it painted.
void drawmark(draw* surface, spinner_data const* data, long angle) {
    float const theta = static_cast<float>(angle) * 0.017453292f;
    float const c = std::cos(theta);
    float const s = std::sin(theta);
    long points[6];
    for (std::size_t i = 0; i < 3; ++i) {
        auto const x = static_cast<float>(data->mark[i][0]);
        auto const y = static_cast<float>(data->mark[i][1]);
        auto const turnedx = static_cast<long>(c * x + s * y);
        auto const turnedy = static_cast<long>(c * y - s * x);
        points[2 * i] = data->centrex + turnedx;
        // Mark offsets grow upward and surface coordinates downward, hence the subtraction.
        points[2 * i + 1] = data->centrey - turnedy;
    }
    surface->polygon(points, 3);
}

void rimarc(draw* surface, draw::syscolour which, long left, long top, long right, long bottom,
            long x1, long y1, long x2, long y2) {
    surface->setpen(0, 1, syscolor(surface, which), 0);
    surface->arc(left, top, right, bottom, x1, y1, x2, y2);
}

// Takes offsets from the centre with dy upward and gives 0 at the top, 90 at the right, 180 at the
// bottom and negative angles on the left half. The arc cosine covers 0 to 180 degrees only, so the
// sign comes from dx.
long mouseangle(long dx, long dy) {
    double const d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    // At the centre itself d is 0 and the division is impossible; the right angle stands in,
    // giving 90.
    double const arc = d == 0.0 ? std::acos(0.0) : std::acos(static_cast<double>(dy) / d);
    // The divisor lies a hair below two pi, so exact angles come out slightly high and the
    // truncation below yields 90 or 180 instead of 89 or 179.
    double degrees = arc / 6.2831853 * 360.0;
    if (dx < 0) {
        degrees = -degrees;
    }
    return static_cast<long>(degrees);
}

// Goes to the next lower quarter of the turn that starts at base: b = 200 gives base + 180, and b
// = 90 gives base because the comparisons are strict. From b = 0 it gives base + 270, which the
// half-turn style then folds to -90.
long pageup(long base, long b) {
    if (b == 0 || b > 270) {
        return base + 270;
    }
    if (b > 180) {
        return base + 180;
    }
    if (b > 90) {
        return base + 90;
    }
    return base;
}

// Goes to the next higher quarter: b = 90 gives base + 180, and anything from 270 up gives the
// start of the following turn.
long pagedown(long base, long b) {
    if (b < 90) {
        return base + 90;
    }
    if (b < 180) {
        return base + 180;
    }
    if (b < 270) {
        return base + 270;
    }
    return base + 360;
}

void settext(dialog* dlg, unsigned long id, long number) {
    vekutil::text t;
    t.set(number, 0, true);
    dlg->ctrl_settext(id, t);
}

} // namespace

spinner* getspinner() {
    static spinner shared;
    return &shared;
}

bool spinner::doevent(dialog* dlg, unsigned long id, unsigned long event,
                      vek::platform::longptr param) {
    // Creation is handled ahead of the lookup because the record does not exist yet.
    if (event == event_create) {
        return create(dlg, id);
    }
    spinner_data* data = dataof(dlg, id);
    if (data == nullptr) {
        return false;
    }
    switch (event) {
    case event_change:
    case command_style:
    case command_valuedisplay:
    case command_turnsdisplay:
        command(dlg, event, param, data);
        break;
    case event_draw:
        dodraw(dlg, reinterpret_cast<draw*>(param), data);
        break;
    case event_leftdown:
        // Taking the focus first lets event_focus set the flag that mouse moves are tested for,
        // and the dialog hears of the focus before the first track event.
        if (!data->focused) {
            dlg->ctrl_setfocus(id);
        }
        data->dragging = true;
        domouse(dlg, data, vek::platform::getx(param), vek::platform::gety(param));
        dlg->sendevent(id, event_track, data->value);
        break;
    case event_mousemove:
        if (data->focused) {
            if (data->dragging) {
                domouse(dlg, data, vek::platform::getx(param), vek::platform::gety(param));
            }
            dlg->sendevent(id, event_track, data->value);
        }
        break;
    case event_leftup:
        // A release without a press on this dial changes and reports nothing.
        if (data->dragging) {
            // For a cancelled capture param is a window handle; unpacking it as a position would
            // turn the dial to a meaningless angle.
            if (!iscancelledcapture(dlg, id, param)) {
                domouse(dlg, data, vek::platform::getx(param), vek::platform::gety(param));
            }
            data->dragging = false;
            dlg->sendevent(id, event_change, data->value);
        }
        break;
    case event_ctrldestroy:
        // The record is gone after this call, so nothing below may touch data.
        destroy(dlg, id, data);
        break;
    case event_focus:
    case event_unfocus:
        data->focused = event == event_focus;
        // The focus frame belongs to the background, so the whole dial is repainted and not just
        // the mark.
        dodraw(dlg, data->surface, data);
        dlg->sendevent(id, event, param);
        break;
    case event_funckey:
        dofunckey(dlg, data, static_cast<unsigned short>(param));
        // Sent for keys outside the table too, with the value unchanged.
        dlg->sendevent(id, event_change, data->value);
        break;
    default:
        break;
    }
    return true;
}

void spinner::setstyle(dialog* dlg, unsigned long id, long style) {
    if (spinner_data* data = dataof(dlg, id)) {
        data->style = style;
    }
}

long spinner::getvalue(dialog* dlg, unsigned long id) {
    spinner_data const* data = dataof(dlg, id);
    return data != nullptr ? data->value : 0;
}

void spinner::setvalue(dialog* dlg, unsigned long id, long value) {
    if (spinner_data* data = dataof(dlg, id)) {
        data->value = value;
        update(dlg, data->surface, data);
    }
}

bool spinner::create(dialog* dlg, unsigned long id) {
    draw* surface = dlg->ctrl_getdraw(id);
    // The non-throwing new turns a lack of memory into null, so a missing surface and a failed
    // allocation share one exit, and neither stores a record.
    auto* data = surface != nullptr ? new (std::nothrow) spinner_data : nullptr;
    if (data == nullptr) {
        dlg->ctrl_releasedraw(id, surface);
        return false;
    }
    data->surface = surface;
    // A dial bound while it has the focus hears of no focus change: it starts focused, or its
    // drags would never follow the mouse.
    data->focused = vek::platform::getfocus() == dlg->ctrl_gethandle(id);
    // For a 60 pixel control the box ends at 57 and the centre is 2 + 55 / 2 = 29. buildmark needs
    // these edges, so they are set before it runs.
    data->bottom = surface->getheight() - 3;
    data->right = surface->getwidth() - 3;
    data->centrex = data->left + (data->right - data->left) / 2;
    data->centrey = data->top + (data->bottom - data->top) / 2;
    buildmark(surface, data);
    // Stored last, when every field the other events rely on is filled in.
    dlg->custom_setlong(id, reinterpret_cast<vek::platform::longptr>(data));
    return true;
}

void spinner::destroy(dialog* dlg, unsigned long id, spinner_data* data) {
    // The surface pointer lives in the record, so it is released before the delete. Zeroing the
    // custom value afterwards makes later lookups find null instead of freed memory.
    dlg->ctrl_releasedraw(id, data->surface);
    delete data;
    dlg->custom_setlong(id, 0);
}

void spinner::command(dialog* dlg, unsigned long event, vek::platform::longptr param,
                      spinner_data* data) {
    switch (event) {
    case event_change:
        data->value = param;
        // In style 0x11, 400 becomes 40, and 200 becomes -160 through the second step. 360 passes
        // the first test and is brought to 0 by the second; without the half-turn bit it stays
        // 360. Negative values are stored unfolded.
        if ((data->style & style_multiturn) == 0 && data->value > 360) {
            data->value %= 360;
        }
        if ((data->style & style_halfturn) != 0 && data->value > 180) {
            data->value -= 360;
        }
        update(dlg, data->surface, data);
        break;
    case command_style:
        data->style = param;
        // Changes the stored shape without painting; it shows at the next update or draw.
        buildmark(data->surface, data);
        break;
    case command_valuedisplay:
        data->valuedisplay = static_cast<unsigned long>(param);
        break;
    case command_turnsdisplay:
        data->turnsdisplay = static_cast<unsigned long>(param);
        break;
    default:
        break;
    }
}

// With the box from 2 to 57, r is 27: an outward mark has its tip at 23 and its back at 13, an
// inward one the reverse. The back is 8 pixels wide.
void spinner::buildmark(draw*, spinner_data* data) {
    long const r = (data->bottom - data->top) / 2;
    bool const outward = (data->style & style_outward) != 0;
    long const tip = outward ? r - 4 : r - 14;
    long const back = outward ? r - 14 : r - 4;
    data->mark[0][0] = 0;
    data->mark[0][1] = tip;
    data->mark[1][0] = 4;
    data->mark[1][1] = back;
    data->mark[2][0] = -4;
    data->mark[2][1] = back;
}

// The surface is a parameter because a draw event brings its own, while other callers pass the one
// in the record.
void spinner::update(dialog* dlg, draw* surface, spinner_data* data) {
    // Erasing comes first; in the other order a small turn would rub out part of the new mark
    // where the two overlap.
    setsolid(surface, face);
    drawmark(surface, data, data->drawnvalue);
    setsolid(surface, buttontext);
    drawmark(surface, data, data->value);
    data->drawnvalue = data->value;
    if (data->turnsdisplay != 0 && (data->style & style_multiturn) != 0) {
        // Division truncates toward zero: 765 shows 2 turns and 45, -800 shows -2 and -80.
        settext(dlg, data->turnsdisplay, data->value / 360);
        if (data->valuedisplay != 0) {
            settext(dlg, data->valuedisplay, data->value % 360);
        }
    } else if (data->valuedisplay != 0) {
        settext(dlg, data->valuedisplay, data->value);
    }
}

// The style bits are tested one after another, so with several set the later ones act on the value
// already written. With none of the three the mouse leaves the value alone.
void spinner::domouse(dialog* dlg, spinner_data* data, long x, long y) {
    long const angle = mouseangle(x - data->centrex, data->centrey - y);
    if ((data->style & style_halfturn) != 0) {
        data->value = angle;
    }
    if ((data->style & style_wholeturn) != 0) {
        data->value = angle < 0 ? angle + 360 : angle;
    }
    if ((data->style & style_multiturn) != 0) {
        // The step is taken the short way round. From 330 to the top, 0 - 330 = -330 becomes +30
        // and the value 360, not 0. Mouse angles lie in -179 to 180 and the remainder in -359 to
        // 359, so one correction of 360 is enough.
        long const step = angle - data->value % 360;
        if (step > -180 && step < 180) {
            data->value += step;
        } else if (step >= 180) {
            data->value += step - 360;
        } else {
            data->value += step + 360;
        }
    }
    update(dlg, data->surface, data);
}

void spinner::dofunckey(dialog* dlg, spinner_data* data, unsigned short key) {
    bool const halfturn = (data->style & style_halfturn) != 0;
    long const a = data->value;
    // A negative half-turn value is first moved into 0 to 359: -90 gives b = 270 and base = -360,
    // so page up reaches -180, which the fold below makes 180.
    long const b = halfturn && a < 0 ? (a + 360) % 360 : a % 360;
    long const base = a - b;
    switch (key) {
    case 1:
    case 3:
        data->value = a - 1;
        break;
    case 2:
    case 4:
        data->value = a + 1;
        break;
    case 7:
        data->value = pageup(base, b);
        break;
    case 8:
        data->value = pagedown(base, b);
        break;
    default:
        break;
    }
    // Steps across the bottom change sign: 181 becomes -179 and -180 becomes 180.
    if (halfturn) {
        if (data->value > 180) {
            data->value -= 360;
        }
        if (data->value < -179) {
            data->value += 360;
        }
    }
    // Only full turns are removed, so a key press from 0 down to -1 stays at -1.
    if ((data->style & style_wholeturn) != 0 && (data->value >= 360 || data->value <= -360)) {
        data->value %= 360;
    }
    update(dlg, data->surface, data);
}

void spinner::dodraw(dialog* dlg, draw* surface, spinner_data* data) {
    if (surface == nullptr) {
        return;
    }
    setsolid(surface, face);
    surface->rectangle(0, 0, surface->getwidth() - 1, surface->getheight() - 1);
    // Drawn after the background, which would otherwise cover it, and before the rim and mark.
    if (data->focused) {
        surface->setpen(2, 1, syscolor(surface, buttontext), 0);
        surface->rectangle(0, 0, surface->getwidth() - 1, surface->getheight() - 1);
    }
    vek::color const none{0.0f, 0.0f, 0.0f, 1.0f};
    surface->setfill(none, false);
    long const l = data->left;
    long const t = data->top;
    long const r = data->right;
    long const b = data->bottom;
    // Each arc runs between the upper right and lower left of the box, which splits the rim along
    // that diagonal: light colours on the top and left, shadows opposite, with the inner pair one
    // pixel further in.
    rimarc(surface, highlight, l + 1, t + 1, r - 1, b - 1, r - 1, t + 1, l + 1, b - 1);
    rimarc(surface, light, l, t, r, b, r, t, l, b);
    rimarc(surface, darkshadow, l, t, r, b, 0, b, r, 0);
    rimarc(surface, shadow, l + 1, t + 1, r - 1, b - 1, l + 1, b - 1, r - 1, t + 1);
    // Comes last so that the mark lies on the fresh background; it rewrites the display texts on
    // every paint as well.
    update(dlg, surface, data);
}

} // namespace vekgui
