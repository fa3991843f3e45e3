// The blending engine fixture module: cross-fades the effect's first two media pictures.
#include "tests/modules/blend/blend.h"

#include <cmath>
#include <cstring>

#include "vek/render/plugin.h"
#include "vek/render/pluginmodule.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/media.h"
#include "vek/scene/types.h"
#include "vek/util/image.h"

namespace {

// The picture of media element i of the effect, converted into the destination's layout.
bool converted(vek::effect& effect, unsigned long i, vekutil::image const& dest,
               vekutil::image& out) {
    // The list is asked for media elements only, which is what makes the downcast valid. An
    // element that is absent and one whose image holds no buffer yet are treated alike, as no
    // picture.
    auto* source = static_cast<vek::media*>(effect.getlistitem(vek::mediatype, i));
    if (source == nullptr || source->getimage()->buffer == nullptr) {
        return false;
    }
    // Taking type, row order, alignment and size from the destination gives all three images the
    // same row layout, so render can pair their bytes by plain offset. The layout is set before
    // createbuffer, and copyconvert then fills the buffer.
    out.cleanup();
    out.type = dest.type;
    out.roworder = dest.roworder;
    out.rowalign = dest.rowalign;
    out.width = out.bufwidth = dest.width;
    out.height = out.bufheight = dest.height;
    if (!out.createbuffer()) {
        return false;
    }
    source->getimage()->copyconvert(out);
    return true;
}

class blendengine : public vek::plugin {
  public:
    blendengine(unsigned short name, float start, float end, unsigned short modify,
                unsigned short parent)
        : plugin(name, start, end, modify, parent) {}

    vek::element* clone() override { return new blendengine(*this); }
    bool beginsequence(vek::render*) override { return true; }
    bool beginframe(vek::render*) override { return true; }
    bool endframe(vek::render*) override { return true; }
    bool endsequence(vek::render*) override { return true; }

    // Only a lack of destination pixels makes this fail; a missing source picture still counts as
    // a rendered frame.
    bool render(vek::render* r) override {
        vekutil::image* dest = r->getdest();
        if (dest == nullptr || dest->buffer == nullptr) {
            return false;
        }
        vekutil::image a;
        vekutil::image b;
        // The second picture is not converted when the first is missing. The clear covers the
        // whole buffer, including any row padding.
        if (!converted(*r->geteffect(), 0, *dest, a) || !converted(*r->geteffect(), 1, *dest, b)) {
            std::memset(dest->buffer, 0, dest->bufbytes);
            return true;
        }
        float const p = r->getpercent();
        // Counts pixel bytes only, so padding at the end of aligned rows is left untouched.
        unsigned long const rowbytes = dest->width * dest->pixelbytes;
        for (unsigned long y = 0; y < dest->height; ++y) {
            unsigned char const* pa = a.rowaddress(y);
            unsigned char const* pb = b.rowaddress(y);
            unsigned char* out = dest->rowaddress(y);
            for (unsigned long x = 0; x < rowbytes; ++x) {
                // The bytes promote to int, so the difference may be negative: 200 towards 100 at
                // 0.25 gives 200 - 25 = 175. Halves round away from zero, so 0 towards 255 at 0.5
                // gives 127.5 and stores 128.
                out[x] = static_cast<unsigned char>(std::lround(pa[x] + (pb[x] - pa[x]) * p));
            }
        }
        return true;
    }

    vekutil::text const& getplugname() const override { return plugname; }
    unsigned short getplugtype() const override { return 1; }
    vekutil::text const& getplugtext() const override { return vekutil::blank_text; }

  private:
    // Kept as a member because getplugname returns a reference, which must stay valid while the
    // element lives.
    vekutil::text const plugname{vektest::blend::name};
};

unsigned long count() {
    return 1;
}

// An index other than 0 leaves out untouched.
bool info(unsigned long index, vek::plugininfo& out) {
    if (index != 0) {
        return false;
    }
    out.name = vektest::blend::name;
    out.desc = "Blends the first two media pictures";
    out.type = 1;
    out.mask = 0;
    out.filetypes = "";
    out.plugtext = "";
    return true;
}

vek::plugin* create(unsigned long index, unsigned short name, float start, float end,
                    unsigned short modify, unsigned short parent) {
    return index == 0 ? new blendengine(name, start, end, modify, parent) : nullptr;
}

} // namespace

VEK_PLUGIN_MODULE(count, info, create);
