// Device-context drawing: the records behind pen, brush, font and bitmap handles, their live table,
// the stock objects and the system colours.
#include "vek/gdi/gdiobjects.h"

#include <array>
#include <unordered_map>

namespace vek::platform::gdi {

namespace {

std::unordered_map<handle, std::unique_ptr<object>>& liveobjects() {
    static std::unordered_map<handle, std::unique_ptr<object>> table;
    return table;
}

handle addstock(std::unique_ptr<object> o) {
    o->stock = true;
    return addobject(std::move(o));
}

handle makepen(int style, colorref color) {
    auto p = std::make_unique<penobject>();
    p->style = style;
    p->color = color;
    return addstock(std::move(p));
}

handle makebrush(bool hollow, colorref color) {
    auto b = std::make_unique<brushobject>();
    b->hollow = hollow;
    b->color = color;
    return addstock(std::move(b));
}

handle makefont(long cellheight) {
    auto f = std::make_unique<fontobject>();
    f->cellheight = cellheight;
    f->weight = 400;
    return addstock(std::move(f));
}

// The classic scheme: grey 3-D objects, white windows, dark blue captions and selections.
constexpr std::array<colorref, 31> syscolors = {
    rgb(212, 208, 200), // scroll bar
    rgb(58, 110, 165),  // desktop
    rgb(10, 36, 106),   // active caption
    rgb(128, 128, 128), // inactive caption
    rgb(212, 208, 200), // menu
    rgb(255, 255, 255), // window
    rgb(0, 0, 0),       // window frame
    rgb(0, 0, 0),       // menu text
    rgb(0, 0, 0),       // window text
    rgb(255, 255, 255), // caption text
    rgb(212, 208, 200), // active border
    rgb(212, 208, 200), // inactive border
    rgb(128, 128, 128), // application workspace
    rgb(10, 36, 106),   // highlight
    rgb(255, 255, 255), // highlighted text
    rgb(212, 208, 200), // button face
    rgb(128, 128, 128), // button shadow
    rgb(128, 128, 128), // grey text
    rgb(0, 0, 0),       // button text
    rgb(212, 208, 200), // inactive caption text
    rgb(255, 255, 255), // button highlight
    rgb(64, 64, 64),    // 3-D dark shadow
    rgb(212, 208, 200), // 3-D light
    rgb(0, 0, 0),       // tooltip text
    rgb(255, 255, 225), // tooltip background
    CLR_INVALID,        // (unused index)
    rgb(0, 0, 128),     // hot-tracked item
    rgb(166, 202, 240), // active caption gradient
    rgb(192, 192, 192), // inactive caption gradient
    rgb(10, 36, 106),   // highlighted menu item
    rgb(212, 208, 200), // menu bar
};

bool hascolor(int index) {
    return index >= 0 && index < static_cast<int>(syscolors.size()) &&
           syscolors[static_cast<std::size_t>(index)] != CLR_INVALID;
}

} // namespace

handle addobject(std::unique_ptr<object> o) {
    auto const h = reinterpret_cast<handle>(o.get());
    liveobjects().emplace(h, std::move(o));
    return h;
}

object* findobject(handle h) {
    auto& table = liveobjects();
    auto found = table.find(h);
    return found == table.end() ? nullptr : found->second.get();
}

void removeobject(handle h) {
    auto& table = liveobjects();
    auto found = table.find(h);
    if (found != table.end() && !found->second->stock) {
        table.erase(found);
    }
}

handle getstockobject(int which) {
    static std::array<handle, 18> const stock = [] {
        std::array<handle, 18> s{};
        s[WHITE_BRUSH] = makebrush(false, rgb(255, 255, 255));
        s[LTGRAY_BRUSH] = makebrush(false, rgb(192, 192, 192));
        s[GRAY_BRUSH] = makebrush(false, rgb(128, 128, 128));
        s[DKGRAY_BRUSH] = makebrush(false, rgb(64, 64, 64));
        s[BLACK_BRUSH] = makebrush(false, rgb(0, 0, 0));
        s[NULL_BRUSH] = makebrush(true, 0);
        s[WHITE_PEN] = makepen(PS_SOLID, rgb(255, 255, 255));
        s[BLACK_PEN] = makepen(PS_SOLID, rgb(0, 0, 0));
        s[NULL_PEN] = makepen(PS_NULL, 0);
        handle const guifont = makefont(stockfontheight);
        s[OEM_FIXED_FONT] = guifont;
        s[ANSI_FIXED_FONT] = guifont;
        s[ANSI_VAR_FONT] = guifont;
        s[DEVICE_DEFAULT_FONT] = guifont;
        s[DEFAULT_GUI_FONT] = guifont;
        s[SYSTEM_FONT] = makefont(systemfontheight);
        s[SYSTEM_FIXED_FONT] = s[SYSTEM_FONT];
        return s;
    }();
    return which >= 0 && which < static_cast<int>(stock.size())
               ? stock[static_cast<std::size_t>(which)]
               : 0;
}

handle stockbitmap() {
    static handle const one = [] {
        auto b = std::make_unique<bitmapobject>();
        vekutil::image& p = b->picture;
        p.type = 18;
        p.roworder = 2;
        p.rowalign = 4;
        p.width = p.bufwidth = 1;
        p.height = p.bufheight = 1;
        p.createbuffer();
        return addstock(std::move(b));
    }();
    return one;
}

colorref getsyscolor(int index) {
    return hascolor(index) ? syscolors[static_cast<std::size_t>(index)] : 0;
}

handle getsyscolorbrush(int index) {
    static std::array<handle, syscolors.size()> brushes{};
    if (!hascolor(index)) {
        return 0;
    }
    handle& b = brushes[static_cast<std::size_t>(index)];
    if (b == 0) {
        b = makebrush(false, syscolors[static_cast<std::size_t>(index)]);
    }
    return b;
}

} // namespace vek::platform::gdi
