// Icon and bitmap resources: TGA pictures that the build embedded in a module beside its
// resource script, made into gdi bitmaps.
#include "vek/resources/resourcepictures.h"

#include "vek/gdi/gdiapi.h"
#include "vek/platform/module.h"
#include "vek/resources/resources.h"
#include "vek/resources/resourcescript.h"

#include "vek/util/image.h"
#include "vek/util/littleendian.h"
#include "vek/util/tga.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vek::platform {

namespace {

// The bytes of the embedded file `name` of `module`: entries of a 4-byte name length, the name,
// a 4-byte length and the bytes. An entry running past the table ends the search.
std::string_view embeddedfile(vek::platform::ulongptr module, std::string const& name) {
    std::optional<std::string_view> const files = findresource(module, moduleresource::pictures);
    if (!files) {
        return {};
    }
    auto const* table = reinterpret_cast<unsigned char const*>(files->data());
    std::size_t const size = files->size();
    std::size_t at = 0;
    while (size - at >= 4) {
        std::size_t const namelength = vekutil::le::get32(table + at);
        at += 4;
        if (size - at < namelength || size - at - namelength < 4) {
            break;
        }
        std::string_view const entry(reinterpret_cast<char const*>(table + at), namelength);
        at += namelength;
        std::size_t const length = vekutil::le::get32(table + at);
        at += 4;
        if (size - at < length) {
            break;
        }
        if (entry == name) {
            return {reinterpret_cast<char const*>(table + at), length};
        }
        at += length;
    }
    return {};
}

// The colour of pixel (x, y), counted from the top left, of a grey, BGR or BGRA picture.
gdi::colorref colourat(vekutil::image const& picture, std::uint32_t x, std::uint32_t y) {
    std::uint32_t const row = picture.roworder == 2 ? y : picture.height - 1 - y;
    unsigned char const* p =
        picture.buffer + std::size_t(row) * picture.rowbytes + std::size_t(x) * picture.pixelbytes;
    return picture.pixelbytes == 1 ? gdi::rgb(p[0], p[0], p[0]) : gdi::rgb(p[2], p[1], p[0]);
}

gdi::handle bitmapof(vekutil::image const& picture) {
    if (picture.buffer == nullptr ||
        (picture.pixelbytes != 1 && picture.pixelbytes != 3 && picture.pixelbytes != 4)) {
        return 0;
    }
    gdi::handle bitmap = gdi::createcompatiblebitmap(0, static_cast<long>(picture.width),
                                                     static_cast<long>(picture.height));
    if (bitmap == 0) {
        return 0;
    }
    gdi::handle dc = gdi::createcompatibledc(0);
    gdi::handle before = gdi::selectobject(dc, bitmap);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            gdi::setpixel(dc, static_cast<long>(x), static_cast<long>(y), colourat(picture, x, y));
        }
    }
    gdi::selectobject(dc, before);
    gdi::deletedc(dc);
    return bitmap;
}

} // namespace

vek::platform::ulongptr loadimage(vek::platform::ulongptr module, unsigned long id,
                                  unsigned long kind) {
    if (module == 0 || id > largeststringid) {
        return 0;
    }
    try {
        std::shared_ptr<resourcescript const> script = scriptof(module);
        std::string const* file = script != nullptr ? script->findimage(id, kind) : nullptr;
        if (file == nullptr) {
            return 0;
        }
        std::string_view const bytes = embeddedfile(module, *file);
        vekutil::image picture;
        if (bytes.empty() || !vekutil::readtga(reinterpret_cast<unsigned char const*>(bytes.data()),
                                               bytes.size(), &picture)) {
            return 0;
        }
        return bitmapof(picture);
    } catch (...) {
        return 0;
    }
}

} // namespace vek::platform
