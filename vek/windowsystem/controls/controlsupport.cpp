// What the standard controls share: font, classic drawing of their parts, parent messages.
#include "vek/windowsystem/controls/controlsupport.h"

#include "vek/gdi/devicecontext.h"
#include "vek/gdi/gdiobjects.h"
#include "vek/util/image.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <algorithm>

namespace vek::platform {

// Measures text, draws control parts and sends messages to the parent for the standard controls.
// Measuring happens in a short-lived memory context with the font from selectcontrolfont, so a
// control must select that same font before it draws text, or its positions won't match. Drawing
// goes into a context that the caller owns. Rectangles are half-open throughout: right and bottom
// lie one pixel past the last one drawn. The only state kept between calls is the line height.
unsigned long styleof(unsigned long window) {
    return static_cast<unsigned long>(getwindowlong(window, GWL_STYLE));
}

gdi::rect clientbox(unsigned long window) {
    windowrect client;
    getclientrect(window, &client);
    return {client.left, client.top, client.right, client.bottom};
}

// Half-open test: in a box from 0 to 10, x = 0 is inside and x = 10 is outside, so boxes that
// share an edge never both claim a point.
bool inbox(gdi::rect const& r, long x, long y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The stock font belongs to the system and must not be deleted. The font that was selected before
// is not handed back to the caller.
void selectcontrolfont(ulongptr dc) {
    gdi::selectobject(dc, gdi::getstockobject(gdi::DEFAULT_GUI_FONT));
}

long lineheight() {
    // Measured on the first call and kept for the life of the process. If the measurement fails or
    // gives no positive height, stockfontheight is kept instead.
    static long const height = [] {
        gdi::handle dc = gdi::createcompatibledc(0);
        selectcontrolfont(dc);
        gdi::textmetric metrics;
        bool measured = gdi::gettextmetrics(dc, metrics);
        gdi::deletedc(dc);
        return measured && metrics.tmHeight > 0 ? metrics.tmHeight : gdi::stockfontheight;
    }();
    return height;
}

long textwidth(char const* s, long n) {
    // An empty run has no width; s is not touched in this case.
    if (n <= 0) {
        return 0;
    }
    gdi::handle dc = gdi::createcompatibledc(0);
    selectcontrolfont(dc);
    gdi::size extent;
    bool measured = gdi::gettextextentpoint(dc, s, n, extent);
    gdi::deletedc(dc);
    return measured ? extent.cx : 0;
}

gdi::colorref textcolourof(ulongptr dc) {
    devicecontext* context = devicecontext::fromhandle(dc);
    // A handle without a context gives 0, which is black as a colour value.
    return context != nullptr ? context->textcolor : 0;
}

void drawfocusrect(ulongptr dc, gdi::rect const& r) {
    gdi::colorref const ink = gdi::getsyscolor(gdi::COLOR_WINDOWTEXT);
    // Every second pixel makes the dots. The last row and column are bottom - 1 and right - 1
    // because the far edges are exclusive.
    for (long x = r.left; x < r.right; x += 2) {
        gdi::setpixel(dc, x, r.top, ink);
        gdi::setpixel(dc, x, r.bottom - 1, ink);
    }
    for (long y = r.top; y < r.bottom; y += 2) {
        gdi::setpixel(dc, r.left, y, ink);
        gdi::setpixel(dc, r.right - 1, y, ink);
    }
}

void drawarrow(ulongptr dc, gdi::rect const& r, arrow direction, bool enabled) {
    gdi::colorref const ink = gdi::getsyscolor(enabled ? gdi::COLOR_BTNTEXT : gdi::COLOR_GRAYTEXT);
    // The triangle is as deep as a quarter of the shorter side. A 16 by 16 box gives span 4 and
    // rows of 7, 5, 3 and 1 pixels; a box under 4 pixels still gets one pixel.
    long const span = std::max(1L, std::min(r.right - r.left, r.bottom - r.top) / 4);
    long const cx = (r.left + r.right) / 2;
    long const cy = (r.top + r.bottom) / 2;
    // Rows of the triangle, the widest (2 * span - 1 pixels) first.
    for (long row = 0; row < span; ++row) {
        long const half = span - 1 - row;
        for (long along = -half; along <= half; ++along) {
            switch (direction) {
            case arrow::down:
                // Rows run from the base to the tip, so a down arrow starts above the centre and
                // grows downwards. With cy = 8 and span 4 it covers y = 6 to 9. The other
                // directions mirror or transpose this.
                gdi::setpixel(dc, cx + along, cy - span / 2 + row, ink);
                break;
            case arrow::up:
                gdi::setpixel(dc, cx + along, cy + span / 2 - row, ink);
                break;
            case arrow::right:
                gdi::setpixel(dc, cx - span / 2 + row, cy + along, ink);
                break;
            case arrow::left:
                gdi::setpixel(dc, cx + span / 2 - row, cy + along, ink);
                break;
            }
        }
    }
}

void drawframe(ulongptr dc, gdi::rect const& r, int colour) {
    // A system colour brush is owned by the system, so it is not deleted here.
    gdi::handle const brush = gdi::getsyscolorbrush(colour);
    gdi::fillrect(dc, {r.left, r.top, r.right, r.top + 1}, brush);
    gdi::fillrect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, brush);
    gdi::fillrect(dc, {r.left, r.top, r.left + 1, r.bottom}, brush);
    gdi::fillrect(dc, {r.right - 1, r.top, r.right, r.bottom}, brush);
}

void drawarrowbutton(ulongptr dc, gdi::rect r, arrow direction, bool enabled, bool pushed) {
    // A colour index plus one stands for a brush of that system colour, a Win32 convention for
    // fills.
    gdi::fillrect(dc, r, gdi::COLOR_BTNFACE + 1);
    gdi::rect face = r;
    if (pushed) {
        drawframe(dc, face, gdi::COLOR_BTNSHADOW);
        // Moving all four sides by one keeps the size, so the arrow is the same but sits one pixel
        // further right and down and looks pressed.
        face = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    } else {
        gdi::drawedge(dc, face, gdi::EDGE_RAISED, gdi::BF_RECT);
    }
    drawarrow(dc, face, direction, enabled);
}

bool imagesize(ulongptr image, long& width, long& height) {
    auto* bitmap = gdi::findobject<gdi::bitmapobject>(image, gdi::objectkind::bitmap);
    if (bitmap == nullptr) {
        // On failure width and height are left as the caller set them.
        return false;
    }
    width = static_cast<long>(bitmap->picture.width);
    height = static_cast<long>(bitmap->picture.height);
    return true;
}

void drawimage(ulongptr dc, ulongptr image, long x, long y) {
    auto* bitmap = gdi::findobject<gdi::bitmapobject>(image, gdi::objectkind::bitmap);
    if (bitmap == nullptr) {
        return;
    }
    vekutil::image const& picture = bitmap->picture;
    for (unsigned long row = 0; row < picture.height; ++row) {
        for (unsigned long column = 0; column < picture.width; ++column) {
            unsigned char const* p = picture.pixaddress(column, row);
            // Alpha is a threshold, not a blend: 127 is skipped and 128 is drawn at full strength.
            // The bytes lie in the order blue, green, red, alpha, hence the reversed indexes.
            if (p[3] >= 128) {
                gdi::setpixel(dc, x + static_cast<long>(column), y + static_cast<long>(row),
                              gdi::rgb(p[2], p[1], p[0]));
            }
        }
    }
}

void notifyscroll(unsigned long control, bool vertical, unsigned long request,
                  unsigned long position) {
    unsigned long parent = getancestor(control, GA_PARENT);
    if (parent != 0) {
        // The request travels in the low word and the position in the high word, so only 16 bits
        // of the position fit. The control's handle goes in lparam, which tells the parent which
        // control scrolled.
        sendmessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, makelong(request, position),
                    static_cast<long>(control));
    }
}

longptr notifycode(unsigned long control, int code) {
    unsigned long parent = getancestor(control, GA_PARENT);
    if (parent == 0) {
        return 0;
    }
    // The header lives on this stack frame. That works because sendmessage returns only after the
    // parent has answered; the parent must not keep the pointer.
    notifyheader header;
    header.from = control;
    header.id = getdlgctrlid(control);
    header.code = code;
    return sendmessage(parent, WM_NOTIFY, header.id, reinterpret_cast<longptr>(&header));
}

} // namespace vek::platform
