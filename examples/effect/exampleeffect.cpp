// An effect plug-in module: "Example Squash", a modifier that flattens the object it modifies
// (its modify target) to half its height in every frame. An effect holds it as an element of
// type 2 whose modify is the object's name; it renders at render point 1, during the object's
// beginframe, after the object's morph.
#include "vek/render/pluginmodule.h"
#include "vek/scene/object.h"

namespace {

char const effectname[] = "Example Squash";
// Engines are type 1 and media loaders type 2 (vek::plugtypeloader); effect plug-ins use another.
constexpr unsigned short effecttype = 3;
constexpr unsigned short duringobjectframe = 1;

class examplesquash : public vek::plugin {
  public:
    examplesquash(unsigned short name, float start, float end, unsigned short modify,
                  unsigned short parent)
        : plugin(name, start, end, modify, parent) {}

    vek::element* clone() override { return new examplesquash(*this); }
    bool beginsequence(vek::render*) override { return true; }
    bool beginframe(vek::render*) override { return true; }
    bool endframe(vek::render*) override { return true; }
    bool endsequence(vek::render*) override { return true; }

    // The object's points are x, y, z floats, one triple per triangle corner.
    bool render(vek::render*) override {
        auto* target = dynamic_cast<vek::object*>(getmodifyptr());
        if (target == nullptr || target->getpoints() == nullptr) {
            return false;
        }
        float* points = target->getpoints();
        for (unsigned long i = 0; i < target->getpointcount(); ++i) {
            points[3 * i + 1] *= 0.5f;
        }
        target->setneednormals(true);
        return true;
    }

    vekutil::text const& getplugname() const override { return name; }
    unsigned short getplugtype() const override { return effecttype; }
    vekutil::text const& getplugtext() const override { return vekutil::blank_text; }
    unsigned short getrenderpoint() const override { return duringobjectframe; }

  private:
    vekutil::text const name{effectname};
};

unsigned long count() {
    return 1;
}

bool info(unsigned long index, vek::plugininfo& out) {
    if (index != 0) {
        return false;
    }
    out.name = effectname;
    out.desc = "Flattens the object it modifies to half its height";
    out.type = effecttype;
    return true;
}

vek::plugin* create(unsigned long index, unsigned short name, float start, float end,
                    unsigned short modify, unsigned short parent) {
    return index == 0 ? new examplesquash(name, start, end, modify, parent) : nullptr;
}

} // namespace

// The three entry points the plug-in catalogue looks up in every module of the plugins folder,
// "plug_getcount", "plug_getinfo" and "plug_create", made from the three functions above.
VEK_PLUGIN_MODULE(count, info, create);
