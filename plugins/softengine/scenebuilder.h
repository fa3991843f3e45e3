// Turns the effect's scene of the current frame into projected triangles for the rasteriser:
// camera, object placements and hierarchy, facing and surfaces, lighting, clipping, and the
// order of transparent triangles.
#pragma once

#include <map>
#include <vector>

#include "plugins/softengine/matrix.h"
#include "plugins/softengine/rasteriser.h"
#include "plugins/softengine/texture.h"

namespace vek {
class effect;
class media;
class object;
class surface;
} // namespace vek

namespace softengine {

class scenebuilder {
  public:
    // Adds the triangles of the effect as it stands this frame to out, which the caller has
    // begun at width x height pixels (the frame's pixels, times the antialiasing factor).
    void build(vek::effect& e, rasteriser& out, int width, int height);
    // Drops the pictures taken from media elements (at the ends of a sequence).
    void forgettextures();

  private:
    struct frame;
    struct placed;
    // A triangle drawn after the opaque ones, far to near.
    struct transparent {
        float distance;
        screenvertex corners[3];
        material m;
    };

    std::map<vek::media const*, texture> textures;
    std::vector<transparent> later;

    texture const* textureof(vek::surface* s);
    // Adds triangle t of the object: the side seen, its surface, its corners' values, clipped.
    void addtriangle(placed const& obj, unsigned long t, frame const& f, rasteriser& out);
};

} // namespace softengine
