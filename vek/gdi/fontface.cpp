// Device-context drawing: the one proportional face of the window system, rendered at a cell
// height.
#include "vek/gdi/fontface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace vek::platform {

namespace {

// Serves one TrueType face through FreeType as fontface objects, one per cell height.
// fontface::get opens the file, scales the face, measures it and keeps the result in a map;
// getglyph renders a byte's glyph on first use and caches it in the record, and textwidth sums
// those advances. The library handle and the map share one static store, built on first use.
constexpr char const* facefile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Windows-1252 characters 0x80 to 0x9f; the other bytes are their own code points.
constexpr std::array<std::uint16_t, 32> cp1252high = {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};

// Byte 0x80 becomes 0x20ac through the table, while 0xe9 lies past it and is returned unchanged.
unsigned long codepoint(unsigned char ch) {
    return ch >= 0x80 && ch < 0xa0 ? cp1252high[ch - 0x80] : ch;
}

struct library {
    FT_Library handle = nullptr;
    library() {
        if (FT_Init_FreeType(&handle) != 0) {
            handle = nullptr;
        }
    }
    ~library() {
        if (handle != nullptr) {
            FT_Done_FreeType(handle);
        }
    }
};

// The faces are declared after the library, so they are done with before it is.
struct fontstore {
    library lib;
    std::map<long, std::unique_ptr<fontface>> faces;
};

fontstore& store() {
    static fontstore s;
    return s;
}

library& freetype() {
    return store().lib;
}

std::map<long, std::unique_ptr<fontface>>& faces() {
    return store().faces;
}

// Each call opens a separate face that the caller owns and must release with FT_Done_Face.
FT_Face openface() {
    if (freetype().handle == nullptr) {
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(freetype().handle, facefile, 0, &face) != 0) {
        return nullptr;
    }
    return face;
}

} // namespace

struct fontface::record {
    FT_Face face = nullptr;
    std::array<std::optional<glyph>, 256> glyphs;
};

fontface::fontface(record* r) : data(r) {}

fontface::~fontface() {
    FT_Done_Face(data->face);
    delete data;
}

// Works in unscaled design units, so no size needs setting. The descender is negative, hence the
// subtraction: with ascender 1900, descender -500 and 2000 units per em, an em of 10 gives a cell
// of 12. Without a face the em height is returned as it is.
long fontface::cellheightforem(long emheight) {
    FT_Face face = openface();
    if (face == nullptr) {
        return emheight;
    }
    double const cell =
        static_cast<double>(emheight) * (face->ascender - face->descender) / face->units_per_EM;
    FT_Done_Face(face);
    return std::lround(cell);
}

fontface* fontface::get(long cellheight) {
    if (cellheight < 1) {
        return nullptr;
    }
    auto& all = faces();
    if (auto found = all.find(cellheight); found != all.end()) {
        return found->second.get();
    }
    FT_Face face = openface();
    if (face == nullptr) {
        return nullptr;
    }
    double const span = face->ascender - face->descender;
    // The inverse of cellheightforem: with the same metrics a cell of 24 gives an em of 20.
    double const em = cellheight * face->units_per_EM / span;
    // Sizes are in 1/64 point, and at 72 dpi a point is one pixel, so the em goes in as pixels
    // times 64.
    if (FT_Set_Char_Size(face, 0, std::lround(em * 64.0), 72, 72) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto* r = new record;
    r->face = face;
    // From here the fontface owns the record and the face; its destructor frees both.
    std::unique_ptr<fontface> made(new fontface(r));
    made->ascentpx = std::lround(cellheight * face->ascender / span);
    // Taken as the remainder, not rounded on its own, so ascent and descent always add up to
    // cellheight.
    made->descentpx = cellheight - made->ascentpx;
    made->leadingpx = std::max(0L, cellheight - std::lround(em));
    made->avewidth = made->getglyph('x').advance;
    // Also fills the glyph cache for these characters, so later drawing finds them rendered.
    for (int ch = 32; ch < 256; ++ch) {
        made->maxwidth =
            std::max(made->maxwidth, made->getglyph(static_cast<unsigned char>(ch)).advance);
    }
    // Taken before the move; the object itself stays put, so the pointer remains good while the
    // map holds it.
    fontface* result = made.get();
    all.emplace(cellheight, std::move(made));
    return result;
}

fontface::glyph const& fontface::getglyph(unsigned char ch) {
    std::optional<glyph>& slot = data->glyphs[ch];
    if (slot) {
        return *slot;
    }
    // Filled before loading, so a character that fails to load stays cached as an empty glyph with
    // no advance and is not tried again.
    slot.emplace();
    glyph& g = *slot;
    FT_Face face = data->face;
    if (FT_Load_Char(face, codepoint(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        return g;
    }
    FT_GlyphSlot s = face->glyph;
    // Rounds 1/64 pixels to whole ones: 480 is 7.5 pixels, and (480 + 32) >> 6 gives 8.
    g.advance = (s->advance.x + 32) >> 6;
    g.left = s->bitmap_left;
    g.top = s->bitmap_top;
    g.width = static_cast<long>(s->bitmap.width);
    g.rows = static_cast<long>(s->bitmap.rows);
    g.ink.assign(static_cast<std::size_t>(g.width * g.rows), 0);
    for (long y = 0; y < g.rows; ++y) {
        // Rows are pitch bytes apart, which can exceed the bytes the width needs.
        unsigned char const* row = s->bitmap.buffer + y * s->bitmap.pitch;
        for (long x = 0; x < g.width; ++x) {
            // Pixels are packed eight to a byte, highest bit first: x = 10 reads byte 1, shifted
            // right by 5.
            g.ink[static_cast<std::size_t>(y * g.width + x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    return g;
}

long fontface::textwidth(char const* s, long n) {
    long width = 0;
    for (long i = 0; i < n; ++i) {
        width += getglyph(static_cast<unsigned char>(s[i])).advance;
    }
    return width;
}

} // namespace vek::platform
