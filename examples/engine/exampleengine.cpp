// A rendering-engine plug-in module: "Example Engine" paints every frame one grey, black at
// the start of the effect and white at its end, so that a host sees the frame cycle at work.
// A real engine draws the effect's scene (its camera, lights and objects) in render().
#include <cmath>
#include <cstring>

#include "vek/render/pluginmodule.h"
#include "vek/render/render.h"
#include "vek/util/image.h"

namespace {

char const enginename[] = "Example Engine";
constexpr unsigned short enginetype = 1; // the plug-in type of rendering engines

class exampleengine : public vek::plugin {
  public:
    exampleengine(unsigned short name, float start, float end, unsigned short modify,
                  unsigned short parent)
        : plugin(name, start, end, modify, parent) {}

    vek::element* clone() override { return new exampleengine(*this); }

    // The render context calls these around every sequence and frame; true means ready.
    bool beginsequence(vek::render*) override { return true; }
    bool beginframe(vek::render*) override { return true; }
    bool endframe(vek::render*) override { return true; }
    bool endsequence(vek::render*) override { return true; }

    // Draws the current frame into the render's destination picture.
    bool render(vek::render* r) override {
        vekutil::image* dest = r->getdest();
        if (dest == nullptr || dest->buffer == nullptr) {
            return false;
        }
        auto const grey = static_cast<unsigned char>(std::lround(255.0f * r->getpercent()));
        for (unsigned long y = 0; y < dest->height; ++y) {
            std::memset(dest->rowaddress(y), grey, dest->width * dest->pixelbytes);
        }
        return true;
    }

    vekutil::text const& getplugname() const override { return name; }
    unsigned short getplugtype() const override { return enginetype; }
    vekutil::text const& getplugtext() const override { return vekutil::blank_text; }

  private:
    vekutil::text const name{enginename};
};

unsigned long count() {
    return 1;
}

bool info(unsigned long index, vek::plugininfo& out) {
    if (index != 0) {
        return false;
    }
    out.name = enginename;
    out.desc = "Paints each frame one grey, from black to white";
    out.type = enginetype;
    return true;
}

vek::plugin* create(unsigned long index, unsigned short name, float start, float end,
                    unsigned short modify, unsigned short parent) {
    return index == 0 ? new exampleengine(name, start, end, modify, parent) : nullptr;
}

} // namespace

// The three entry points the plug-in catalogue looks up in every module of the plugins folder,
// "plug_getcount", "plug_getinfo" and "plug_create", made from the three functions above.
VEK_PLUGIN_MODULE(count, info, create);
