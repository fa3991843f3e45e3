// A 4 x 4 transform of the engine: placements of objects and cameras, and their products.
#pragma once

#include "vek/scene/types.h"

namespace softengine {

// Row-major, acting on column vectors: p' = m * p.
class matrix {
  public:
    float m[4][4];

    static matrix identity();
    static matrix translation(vek::point3d const& by);
    static matrix scaling(vek::point3d const& by);
    // Counter-clockwise seen from the positive end of the axis, in degrees.
    static matrix rotationx(float degrees);
    static matrix rotationy(float degrees);
    static matrix rotationz(float degrees);
    // The turn of a placement: about x, then y, then z (Rz * Ry * Rx).
    static matrix rotation(vek::point3d const& degrees);
    // T(position + pivot) * R * S * T(-pivot): turns and scales about the pivot.
    static matrix placement(vek::keypos const& k, vek::point3d const& pivot);
    // A frustum projection onto clip coordinates (x, y, z, w), z and w from depth near..far.
    static matrix frustum(double left, double right, double bottom, double top, double near,
                          double far);

    matrix operator*(matrix const& other) const;
    vek::point3d transformpoint(vek::point3d const& p) const;
    void transformpoint(vek::point3d const& p, float out[4]) const;
    // Directions: the upper 3 x 3 only.
    vek::point3d transformdirection(vek::point3d const& d) const;
    // The inverse of a rigid transform (turn and move only).
    matrix rigidinverse() const;
    // The matrix that carries normals: the cofactors of the upper 3 x 3, so that normals stay
    // perpendicular under unequal scaling (the length is not kept).
    matrix normalmatrix() const;
};

} // namespace softengine
