// Device-context drawing: the records behind pen, brush, font and bitmap handles, and their live
// table.
#pragma once

#include <memory>

#include "vek/gdi/gdiapi.h"
#include "vek/util/image.h"

namespace vek::platform::gdi {

enum class objectkind { pen, brush, font, bitmap };

// A drawing object. Objects selected into a context count their selections and cannot be
// deleted until they are deselected; stock objects are never deleted.
struct object {
    explicit object(objectkind k) : kind(k) {}
    virtual ~object() = default;
    objectkind kind;
    bool stock = false;
    int selections = 0;
};

struct penobject : object {
    penobject() : object(objectkind::pen) {}
    int style = PS_SOLID;
    int width = 1;
    colorref color = 0;
};

struct brushobject : object {
    brushobject() : object(objectkind::brush) {}
    bool hollow = false;
    colorref color = 0;
};

struct fontobject : object {
    fontobject() : object(objectkind::font) {}
    long cellheight = 0; // ascent + descent in pixels
    long weight = 0;
};

// The pixels of a bitmap: a top-down BGRA picture.
struct bitmapobject : object {
    bitmapobject() : object(objectkind::bitmap) {}
    vekutil::image picture;
};

// Takes the object into the live table and returns its handle.
handle addobject(std::unique_ptr<object> o);
// The live object of a handle, null otherwise; with a kind, null for objects of another kind.
object* findobject(handle h);
template <typename T> T* findobject(handle h, objectkind kind) {
    object* o = findobject(h);
    return o != nullptr && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
// Removes a non-stock object from the table and frees it.
void removeobject(handle h);

// The 1 x 1 bitmap that every memory context holds first.
handle stockbitmap();

// The cell height of the stock fonts.
constexpr long stockfontheight = 13;
constexpr long systemfontheight = 16;

} // namespace vek::platform::gdi
