// The engine's 4 x 4 transforms.
#include "plugins/softengine/matrix.h"

#include <cmath>

namespace softengine {

namespace {

// Radians per degree, kept in double so that the angle is narrowed to float only after the sine
// and cosine are taken.
constexpr double degree = 3.14159265358979323846 / 180.0;

} // namespace

matrix matrix::identity() {
    // The empty braces zero all sixteen elements, so only the diagonal has to be written.
    matrix r{};
    for (int i = 0; i < 4; ++i) {
        r.m[i][i] = 1.0f;
    }
    return r;
}

matrix matrix::translation(vek::point3d const& by) {
    matrix r = identity();
    // The fourth column is multiplied by an implied 1 in transformpoint, so it moves points.
    // transformdirection never reads it, so directions stay as they are.
    r.m[0][3] = by.x;
    r.m[1][3] = by.y;
    r.m[2][3] = by.z;
    return r;
}

matrix matrix::scaling(vek::point3d const& by) {
    matrix r = identity();
    r.m[0][0] = by.x;
    r.m[1][1] = by.y;
    r.m[2][2] = by.z;
    return r;
}

matrix matrix::rotationx(float degrees) {
    double const a = double(degrees) * degree;
    float const c = float(std::cos(a));
    float const s = float(std::sin(a));
    matrix r = identity();
    r.m[1][1] = c;
    r.m[1][2] = -s;
    r.m[2][1] = s;
    r.m[2][2] = c;
    return r;
}

matrix matrix::rotationy(float degrees) {
    double const a = double(degrees) * degree;
    float const c = float(std::cos(a));
    float const s = float(std::sin(a));
    matrix r = identity();
    r.m[0][0] = c;
    // The sine signs are mirrored against the x and z turns because this turn carries z towards x:
    // 90 degrees takes (0, 0, 1) to (1, 0, 0).
    r.m[0][2] = s;
    r.m[2][0] = -s;
    r.m[2][2] = c;
    return r;
}

matrix matrix::rotationz(float degrees) {
    double const a = double(degrees) * degree;
    float const c = float(std::cos(a));
    float const s = float(std::sin(a));
    matrix r = identity();
    r.m[0][0] = c;
    r.m[0][1] = -s;
    r.m[1][0] = s;
    r.m[1][1] = c;
    return r;
}

matrix matrix::rotation(vek::point3d const& degrees) {
    // The rightmost factor acts first. With degrees (90, 0, 90) the point (0, 1, 0) goes to (0, 0,
    // 1) and stays there; the reverse order would give (-1, 0, 0).
    return rotationz(degrees.z) * rotationy(degrees.y) * rotationx(degrees.x);
}

matrix matrix::placement(vek::keypos const& k, vek::point3d const& pivot) {
    // The pivot itself ends at position + pivot whatever the turn and scale. With pivot (1, 0, 0),
    // no move, unit scale and 90 degrees about z, the point (2, 0, 0) goes to (1, 0, 0), (0, 1, 0)
    // and finally (1, 1, 0).
    vek::point3d const at{k.position.x + pivot.x, k.position.y + pivot.y, k.position.z + pivot.z};
    vek::point3d const back{-pivot.x, -pivot.y, -pivot.z};
    return translation(at) * rotation(k.rotation) * scaling(k.scale) * translation(back);
}

matrix matrix::frustum(double left, double right, double bottom, double top, double near,
                       double far) {
    // Each pair of bounds must differ, since their differences are divisors. With near 1 and far 3
    // the depth row is -2 and -3: z = -1 gives -1 over w = 1, and z = -3 gives 3 over w = 3, so
    // depth runs from -1 to 1 after the divide.
    matrix r{};
    r.m[0][0] = float(2.0 * near / (right - left));
    r.m[0][2] = float((right + left) / (right - left));
    r.m[1][1] = float(2.0 * near / (top - bottom));
    r.m[1][2] = float((top + bottom) / (top - bottom));
    r.m[2][2] = float(-(far + near) / (far - near));
    r.m[2][3] = float(-2.0 * far * near / (far - near));
    // Makes w equal to -z, the distance in front of a camera that looks along negative z.
    r.m[3][2] = -1.0f;
    return r;
}

matrix matrix::operator*(matrix const& other) const {
    matrix r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Summed in double and rounded once per element. The product applies `other` first and
            // this matrix second.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += double(m[i][k]) * double(other.m[k][j]);
            }
            r.m[i][j] = float(sum);
        }
    }
    return r;
}

vek::point3d matrix::transformpoint(vek::point3d const& p) const {
    float out[4];
    transformpoint(p, out);
    // Drops w without dividing by it, so this form suits placements; a frustum result needs the
    // overload with four outputs.
    return {out[0], out[1], out[2]};
}

void matrix::transformpoint(vek::point3d const& p, float out[4]) const {
    for (int i = 0; i < 4; ++i) {
        out[i] = m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + m[i][3];
    }
}

vek::point3d matrix::transformdirection(vek::point3d const& d) const {
    return {m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z,
            m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z,
            m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z};
}

matrix matrix::rigidinverse() const {
    matrix r = identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The inverse of a pure turn is its transpose; with scaling in the matrix this would
            // no longer hold.
            r.m[i][j] = m[j][i];
        }
    }
    for (int i = 0; i < 3; ++i) {
        // Reads the turned part of r, so the loop above must have finished. The old move is
        // carried through the inverse turn and negated: a plain move by (5, 0, 0) becomes (-5, 0,
        // 0).
        r.m[i][3] = -(r.m[i][0] * m[0][3] + r.m[i][1] * m[1][3] + r.m[i][2] * m[2][3]);
    }
    return r;
}

matrix matrix::normalmatrix() const {
    matrix r = identity();
    for (int i = 0; i < 3; ++i) {
        // Taking the next two rows and columns cyclically gives each cofactor its sign without a
        // separate factor. Scaling by (2, 1, 1) yields the diagonal (1, 2, 2): the normal (1, 1,
        // 0) becomes (1, 2, 0), still perpendicular to the edge (1, -1, 0), which becomes (2, -1,
        // 0). Nothing is divided, so a zero scale is no special case.
        int const i1 = (i + 1) % 3;
        int const i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int const j1 = (j + 1) % 3;
            int const j2 = (j + 2) % 3;
            r.m[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
        }
    }
    return r;
}

} // namespace softengine
