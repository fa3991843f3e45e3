// Fuzz target: a mesh file, read alone and with the surfaces and media that follow the mesh.
#include "fuzz/support/fuzzfiles.h"
#include "vek/scene/effect.h"
#include "vek/scene/object.h"
#include "vek/scene/types.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vekutil::text const name(vekfuzz::sandbox::get().write("mesh.obj", data, size).c_str());
    vek::object alone;
    alone.readfile(name);
    alone.calcboundingbox();
    alone.calctexture();

    vek::effect e;
    auto* withsurfaces = new vek::object(7000, 0.0f, 1.0f, 0, 0);
    e.addelement(vek::objecttype, withsurfaces);
    withsurfaces->readfileplus(name, &e);
    e.calcpointers();
    withsurfaces->calctexture();
    vek::effect copy(e);
    return 0;
}
