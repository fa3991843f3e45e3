// The object element: the mesh, its accessors and channels, its calculations and its frame hook.
#include "vek/scene/object.h"
#include "vek/scene/types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "vek/render/plugin.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"

namespace vek {

namespace {

// The angles of the projections and the flight rotation, as the mesh code has always used them.
constexpr float halfpi = 1.570796327f;
constexpr float pi = 3.141592654f;
constexpr float twopi = 6.283185308f;
// Radians per degree; flightrotation multiplies its angle by this before taking the sine and
// cosine.
constexpr float degree = 0.017453292f;

// Everything the object owns and carries. Arrays are empty exactly when there are no points.
struct objectstate {
    // Points come in threes, one triple per polygon, so polygon p owns points 3p to 3p + 2. Seven
    // points make two polygons, and the seventh point belongs to none.
    unsigned long pointcount = 0;
    unsigned long polycount = 0;
    // The float arrays are packed by point: three floats for a position or a normal, two for a
    // texture coordinate, four for a color. Point i starts at i times that width.
    std::vector<float> points;
    std::vector<float> pointtextures;
    std::vector<float> pointnormals;
    std::vector<float> pointcolors;
    // The index of the next point in the chain. A share of 0 ends the chain, so point 0 can start
    // a chain but cannot be reached through a link.
    std::vector<unsigned long> pointshares;
    // A plain bool array rather than a vector of bool, whose packed bits could not be handed out
    // as the bool pointer getpointsmooths returns.
    std::unique_ptr<bool[]> pointsmooths;
    // Two entries per polygon, the front at 2p and the back at 2p + 1. They are indices into the
    // surface list, not surface ids.
    std::vector<unsigned short> polysurfaces;

    unsigned short surfacecount = 0;
    std::vector<unsigned short> surfaceids;
    // Borrowed pointers, index for index with surfaceids. They stay null until setsurfaceptr fills
    // them, and nothing here deletes them.
    std::vector<surface*> surfaceptrs;

    // Each set holds morphpoints points: the point count when the sets were made.
    unsigned long morphcount = 0;
    unsigned long morphpoints = 0;
    // This can be empty while morphcount is not zero, namely when the sets were asked for without
    // any points or when their allocation failed. Test the size of this vector, not morphcount,
    // before reading a set.
    std::vector<std::vector<float>> morphsets;
    // The data address of each set, in the same order. These point into morphsets, so they must be
    // rebuilt whenever the sets are allocated anew or copied.
    std::vector<float*> morphaddresses;

    bool original = false;
    vekutil::text filename;
    vekutil::text mastername;
    vek::keypos keypos{{}, {}, {1.0f, 1.0f, 1.0f}};
    float morph = 0.0f;
    bool shadowself = false;
    bool shadowcast = false;
    bool shadowreceive = false;
    bool morphsurfaces = false;
    float dissolve = 0.0f;
    bool transition = false;
    point3d pivot;
    // Raised by calcmorph when the morph has been applied and lowered by calcnormals. It stays
    // raised across frames in which beginframe does not compute normals.
    bool neednormals = false;
    // The morph value last applied to the points. Setting it to -1 makes the next beginframe call
    // calcmorph.
    float lastmorph = 0.0f;
    // Opposite corners as calcboundingbox last left them: the first has the lowest x, highest y
    // and lowest z, the second the reverse. Moving points does not refresh them.
    point3d boxfirst;
    point3d boxsecond;
    void* enginedata = nullptr;
    // The placement beginframe puts aside before the flight rotation changes keypos, and endframe
    // puts back.
    vek::keypos savedkeypos{{}, {}, {1.0f, 1.0f, 1.0f}};
    // The visit stamps of the share-chain walks and the last stamp given, kept from frame to
    // frame so that the normals of every frame need no new buffer; never copied.
    std::vector<std::uint32_t> walkstamps;
    std::uint32_t walkstamp = 0;

    bool haspoint(unsigned long i) const { return i < pointcount; }
    bool haspolygon(unsigned long p) const { return p < polycount; }
    bool hassurface(unsigned short s) const { return s < surfacecount; }
    // Both counts are tested because the points can be made again, in another number, after the
    // sets were made. The index has to fit the set's storage and the present points.
    bool hasmorphpoint(unsigned long set, unsigned long point) const {
        return set < morphsets.size() && point < morphpoints && point < pointcount;
    }

    // The surface a polygon's front names, or null when the index lies outside the list or
    // the entry is unresolved.
    surface* frontsurface(unsigned long polygon) const {
        if (!haspolygon(polygon)) {
            return nullptr;
        }
        // The index comes from the mesh data and may exceed the surface list, so it is checked on
        // its own after the polygon is.
        unsigned short const index = polysurfaces[2 * polygon];
        return hassurface(index) ? surfaceptrs[index] : nullptr;
    }
};

template <class T> T* addressof(std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}

// Zeroing the counts with the arrays makes haspoint and haspolygon refuse every index afterwards.
// The walk stamps are left alone, since chainwalker resizes them when the point count differs.
void releasepoints(objectstate& s) {
    s.pointcount = 0;
    s.polycount = 0;
    s.points = {};
    s.pointtextures = {};
    s.pointnormals = {};
    s.pointcolors = {};
    s.pointshares = {};
    s.pointsmooths.reset();
    s.polysurfaces = {};
}

void releasemorphsets(objectstate& s) {
    s.morphcount = 0;
    s.morphpoints = 0;
    s.morphsets = {};
    s.morphaddresses = {};
}

// Replaces all points with zeroed ones. Seven points give 21 position floats, 14 texture floats,
// 28 color floats and two polygons with four surface indices.
void makepoints(objectstate& s, unsigned long n) {
    releasepoints(s);
    if (n == 0) {
        return;
    }
    try {
        s.points.assign(3 * n, 0.0f);
        s.pointtextures.assign(2 * n, 0.0f);
        s.pointnormals.assign(3 * n, 0.0f);
        s.pointcolors.assign(4 * n, 0.0f);
        s.pointshares.assign(n, 0);
        s.pointsmooths = std::make_unique<bool[]>(n);
        s.polysurfaces.assign(2 * (n / 3), 0);
        // The counts are set once every array exists, so a valid index is valid in all of them at
        // once.
        s.pointcount = n;
        s.polycount = n / 3;
    } catch (std::exception const&) {
        // If any allocation fails, the arrays already made are dropped too, leaving an object
        // without points instead of a partly built one. The caller can tell by the point count.
        releasepoints(s);
    }
}

void makemorphsets(objectstate& s, unsigned long n) {
    releasemorphsets(s);
    // The count is recorded before the early return and survives a failed allocation, so
    // getmorphcount reports the number asked for even when no storage stands behind it.
    s.morphcount = n;
    if (n == 0 || s.pointcount == 0) {
        return;
    }
    try {
        s.morphsets.resize(n);
        for (std::vector<float>& set : s.morphsets) {
            set.assign(3 * s.pointcount, 0.0f);
        }
        // The addresses are taken in a second pass, when the outer vector no longer grows and each
        // set has its final buffer.
        s.morphaddresses.reserve(n);
        for (std::vector<float>& set : s.morphsets) {
            s.morphaddresses.push_back(set.data());
        }
        s.morphpoints = s.pointcount;
    } catch (std::exception const&) {
        s.morphsets = {};
        s.morphaddresses = {};
    }
}

// The addresses are rebuilt from the destination's own sets. Copied over, they would point into
// the source's buffers and dangle once the source is gone.
void copymorphsets(objectstate& to, objectstate const& from) {
    to.morphsets = from.morphsets;
    to.morphpoints = from.morphpoints;
    to.morphcount = from.morphcount;
    to.morphaddresses.clear();
    for (std::vector<float>& set : to.morphsets) {
        to.morphaddresses.push_back(set.data());
    }
}

// Duplicates the mesh arrays but shares what the object only points to: the surface pointers and
// the engine data are the same in both afterwards. The destination keeps its own savedkeypos, so a
// copy does not change what its next endframe restores.
void copystate(objectstate& to, objectstate const& from) {
    vek::keypos const saved = to.savedkeypos;
    to.pointcount = from.pointcount;
    to.polycount = from.polycount;
    to.points = from.points;
    to.pointtextures = from.pointtextures;
    to.pointnormals = from.pointnormals;
    to.pointcolors = from.pointcolors;
    to.pointshares = from.pointshares;
    // Were both arguments the same object, this would free the flags before they are read. The
    // assignment operator turns self-assignment away before it gets here.
    to.pointsmooths.reset();
    if (from.pointcount > 0) {
        to.pointsmooths = std::make_unique<bool[]>(from.pointcount);
        std::copy_n(from.pointsmooths.get(), from.pointcount, to.pointsmooths.get());
    }
    to.polysurfaces = from.polysurfaces;
    to.surfacecount = from.surfacecount;
    to.surfaceids = from.surfaceids;
    to.surfaceptrs = from.surfaceptrs;
    copymorphsets(to, from);
    to.original = from.original;
    to.filename = from.filename;
    to.mastername = from.mastername;
    to.keypos = from.keypos;
    to.morph = from.morph;
    to.shadowself = from.shadowself;
    to.shadowcast = from.shadowcast;
    to.shadowreceive = from.shadowreceive;
    to.morphsurfaces = from.morphsurfaces;
    to.dissolve = from.dissolve;
    to.transition = from.transition;
    to.pivot = from.pivot;
    to.neednormals = from.neednormals;
    to.lastmorph = from.lastmorph;
    to.boxfirst = from.boxfirst;
    to.boxsecond = from.boxsecond;
    to.enginedata = from.enginedata;
    to.savedkeypos = saved;
}

// Compares bits, not values: 0.0 and -0.0 count as different, and two NaNs with the same bits as
// equal. The empty case is split off so that memcmp is not given a null pointer.
template <class T> bool samebytes(std::vector<T> const& a, std::vector<T> const& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sametext(vekutil::text const& a, vekutil::text const& b) {
    return a.length() == b.length() && std::memcmp(a.cstring(), b.cstring(), a.length()) == 0;
}

// Normals, share links, smoothing flags, surface pointers, the bounding box, the engine data and
// the original flag take no part, so objects that differ in those alone compare equal. A new field
// that should count has to be added here as well as in copystate.
bool samestate(objectstate const& a, objectstate const& b) {
    if (a.pointcount != b.pointcount || a.polycount != b.polycount ||
        a.morphcount != b.morphcount || a.morphsets.size() != b.morphsets.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.morphsets.size(); ++i) {
        if (!samebytes(a.morphsets[i], b.morphsets[i])) {
            return false;
        }
    }
    return sametext(a.filename, b.filename) && sametext(a.mastername, b.mastername) &&
           a.keypos == b.keypos && a.morph == b.morph && a.shadowself == b.shadowself &&
           a.shadowcast == b.shadowcast && a.shadowreceive == b.shadowreceive &&
           a.morphsurfaces == b.morphsurfaces && a.dissolve == b.dissolve &&
           a.transition == b.transition && a.pivot == b.pivot && a.surfacecount == b.surfacecount &&
           a.surfaceids == b.surfaceids && samebytes(a.points, b.points) &&
           samebytes(a.pointtextures, b.pointtextures) && samebytes(a.pointcolors, b.pointcolors) &&
           samebytes(a.polysurfaces, b.polysurfaces);
}

// Walks a share chain from start: start itself, then each next point until a share of 0, an
// index outside the points, or a point this walk has already visited. The stamps record the
// visits; each walk uses a new stamp value, so a chain that loops still ends. The stamps live
// in the object, every one of them at most the last stamp given, so that later walks keep
// using them.
class chainwalker {
  public:
    explicit chainwalker(objectstate& s) : s(s), stamps(s.walkstamps), stamp(s.walkstamp) {
        // A different size means the points were made anew, so the old stamps are useless. With
        // all stamps and the counter at 0, the first walk uses 1 and sees no point as visited.
        if (stamps.size() != s.pointcount) {
            stamps.assign(s.pointcount, 0);
            stamp = 0;
        }
    }

    // Calls visit once for each point reached, beginning with start, which must be below the point
    // count. With shares 1 to 4, 4 to 7 and 7 back to 1, a walk from 1 visits 1, 4 and 7 and stops
    // because 1 already carries the current stamp.
    template <class F> void walk(unsigned long start, F&& visit) {
        nextstamp();
        unsigned long i = start;
        while (true) {
            // The stamp is set before the link is followed, so a point that shares with itself
            // ends the walk after one visit.
            stamps[i] = stamp;
            visit(i);
            unsigned long const next = s.pointshares[i];
            if (next == 0 || next >= s.pointcount || stamps[next] == stamp) {
                return;
            }
            i = next;
        }
    }

  private:
    objectstate const& s;
    std::vector<std::uint32_t>& stamps;
    std::uint32_t& stamp;

    void nextstamp() {
        // When the 32-bit counter wraps to 0, old stamps could match new values and cut walks
        // short. Clearing them all and going on from 1 keeps 0 as the mark of a point not visited.
        if (++stamp == 0) {
            std::fill(stamps.begin(), stamps.end(), 0);
            stamp = 1;
        }
    }
};

// The face normal (P2 - P0) x (P1 - P0) of every triangle, given to its three points.
void facenormals(objectstate& s) {
    // The normals are not scaled to unit length. Their length is twice the triangle's area, so
    // larger triangles weigh more when smoothnormals averages. Corners (0,0,0), (1,0,0) and
    // (0,1,0) give (0,0,-1), and a triangle without area gives a zero normal.
    for (unsigned long t = 0; t < s.polycount; ++t) {
        float const* p = &s.points[9 * t];
        float const ax = p[6] - p[0];
        float const ay = p[7] - p[1];
        float const az = p[8] - p[2];
        float const bx = p[3] - p[0];
        float const by = p[4] - p[1];
        float const bz = p[5] - p[2];
        float const nx = ay * bz - az * by;
        float const ny = az * bx - ax * bz;
        float const nz = ax * by - ay * bx;
        float* n = &s.pointnormals[9 * t];
        for (std::size_t corner = 0; corner < 3; ++corner) {
            n[3 * corner] = nx;
            n[3 * corner + 1] = ny;
            n[3 * corner + 2] = nz;
        }
    }
}

// Whether the point belongs to a triangle whose front surface exists and is smooth. The last
// polygon's answer is kept, since consecutive points mostly share a surface index.
class smoothlookup {
  public:
    // Meant for a single pass: the kept answer would go stale if a surface's smooth setting or the
    // surface list changed while the lookup was in use.
    explicit smoothlookup(objectstate const& s) : s(s) {}

    bool smooth(unsigned long point) {
        unsigned long const polygon = point / 3;
        if (!s.haspolygon(polygon)) {
            return false;
        }
        unsigned short const index = s.polysurfaces[2 * polygon];
        // The known flag is needed because 0 is a valid surface index; without it a first polygon
        // with index 0 would get the initial false without its surface being asked.
        if (!known || index != lastindex) {
            surface const* f = s.frontsurface(polygon);
            lastsmooth = f != nullptr && f->getsmooth();
            lastindex = index;
            known = true;
        }
        return lastsmooth;
    }

  private:
    objectstate const& s;
    bool known = false;
    unsigned short lastindex = 0;
    bool lastsmooth = false;
};

// Averages the normals along share chains on smooth surfaces; the smoothing flags mark the
// points already given their average. The one or two points after the last triangle belong to
// none and keep their normals, as the face pass leaves them: given the average, they would
// carry it into the next frame's sum.
void smoothnormals(objectstate& s) {
    bool* marks = s.pointsmooths.get();
    // This overwrites whatever setpointsmooth or calcsmooths stored. After a smoothing pass the
    // flags say which points were handled, not which were chosen to be smooth.
    std::fill_n(marks, s.pointcount, false);
    float* normals = s.pointnormals.data();
    chainwalker chains(s);
    smoothlookup surfaces(s);
    for (unsigned long i = 0; i < s.pointcount; ++i) {
        // A point already marked got its average from an earlier chain. Only the starting point's
        // surface is tested; points reached through links take part whatever their surface.
        if (marks[i] || !surfaces.smooth(i)) {
            continue;
        }
        float sx = normals[3 * i];
        float sy = normals[3 * i + 1];
        float sz = normals[3 * i + 2];
        unsigned long count = 1;
        // The first walk only sums. The start is left out because its normal is already in the
        // sum, and marked points because they hold an average that would otherwise be counted
        // again.
        chains.walk(i, [&](unsigned long k) {
            if (k != i && !marks[k]) {
                sx += normals[3 * k];
                sy += normals[3 * k + 1];
                sz += normals[3 * k + 2];
                ++count;
            }
        });
        // The average keeps its natural length: (0,0,-1) and (0,-1,0) give (0,-0.5,-0.5). A point
        // alone in its chain keeps its face normal exactly.
        if (count > 1) {
            float const n = float(count);
            sx /= n;
            sy /= n;
            sz /= n;
        }
        // A second walk is needed because the average is known only once the whole chain has been
        // summed. It skips the same marked points, so exactly those that went into the sum receive
        // the result.
        chains.walk(i, [&](unsigned long k) {
            if (!marks[k]) {
                if (count > 1 && s.haspolygon(k / 3)) {
                    normals[3 * k] = sx;
                    normals[3 * k + 1] = sy;
                    normals[3 * k + 2] = sz;
                }
                // Points outside any triangle are marked too, although their normal was not
                // replaced, so that later chains do not add them again.
                marks[k] = true;
            }
        });
    }
}

// The library's projections are computed in single precision; the transcendental functions
// are taken in double and rounded once, so results do not depend on the float versions of the
// platform's math library.
float arctangent(float q) {
    return float(std::atan(double(q)));
}

// The angle of the pair (a, c) in radians, 0 along positive c and growing as a goes negative. It
// runs from -halfpi up to nearly 3 halfpi, jumping where c is 0 and a is positive: (0, -1) gives
// pi, (1, 1) gives -pi/4 and (1, -1) gives 5pi/4.
float angle(float a, float c) {
    if (c == 0.0f) {
        // With both values 0 there is no direction, and 0 is returned instead of dividing 0 by 0.
        if (a == 0.0f) {
            return 0.0f;
        }
        return a < 0.0f ? halfpi : -halfpi;
    }
    if (c < 0.0f) {
        return pi - arctangent(a / c);
    }
    return -arctangent(a / c);
}

// Theta is the turn about the projection axis as angle gives it, phi the elevation from -halfpi to
// halfpi.
struct anglepair {
    float theta;
    float phi;
};

// The middle argument lies along the projection axis and the outer two span the plane across it.
// On the axis itself r is 0, so phi is set to straight up or down by the sign of b, or to 0 at the
// center.
anglepair angles(float a, float b, float c) {
    float const r = std::sqrt(a * a + c * c);
    float phi = 0.0f;
    if (r != 0.0f) {
        phi = arctangent(b / r);
    } else if (b < 0.0f) {
        phi = -halfpi;
    } else if (b > 0.0f) {
        phi = halfpi;
    }
    return {angle(a, c), phi};
}

float clampunit(float v) {
    if (v < 0.0f) {
        return 0.0f;
    }
    if (v > 1.0f) {
        return 1.0f;
    }
    return v;
}

// Looks along the chosen axis and maps the other two coordinates, centered on 0.5. With a size of
// 4, an offset of 1 gives 0.5 + 0.25 = 0.75. The sizes used must not be 0.
point2d planar(unsigned short axis, float x, float y, float z, point3d const& size) {
    if (axis == 0) {
        return {0.5f + z / size.z, 0.5f - y / size.y};
    }
    if (axis == 1) {
        return {0.5f + x / size.x, 0.5f - z / size.z};
    }
    return {0.5f + x / size.x, 0.5f - y / size.y};
}

// Wraps the texture once around the chosen axis and runs it straight along that axis, where only
// the size along the axis matters. A theta of 0 gives a horizontal coordinate of 1, a theta of pi
// gives 0.5.
point2d cylindrical(unsigned short axis, float x, float y, float z, point3d const& size) {
    float theta = 0.0f;
    float h = 0.0f;
    if (axis == 0) {
        theta = angle(z, -y);
        h = x / size.x;
    } else if (axis == 1) {
        theta = angle(-x, z);
        h = y / size.y;
    } else {
        theta = angle(-x, -y);
        h = z / size.z;
    }
    return {1.0f - theta / twopi, 0.5f - h};
}

// Uses only the direction from the center, so the projection size has no influence here. A phi of
// halfpi gives a vertical coordinate of 0, and -halfpi gives 1.
point2d spherical(unsigned short axis, float x, float y, float z) {
    anglepair a{};
    if (axis == 0) {
        a = angles(z, x, -y);
    } else if (axis == 1) {
        a = angles(-x, y, z);
    } else {
        a = angles(-x, z, -y);
    }
    return {1.0f - a.theta / twopi, 0.5f - a.phi / pi};
}

// The texture coordinate of a position under the surface's projection (type 1 to 3).
point2d project(surface const& f, float const* position) {
    point3d center;
    point3d size;
    f.getprojcenter(center);
    f.getprojsize(size);
    float const x = position[0] - center.x;
    float const y = position[1] - center.y;
    // The mesh's z is negated before the center is taken off, so the center's z is measured the
    // other way round from the points. A point at z = 3 with a center at -2 yields -3 + 2 = -1.
    float const z = -position[2] - center.z;
    unsigned short const axis = f.getprojaxis();
    point2d uv;
    switch (f.getprojtype()) {
    case 1:
        uv = planar(axis, x, y, z, size);
        break;
    case 2:
        uv = cylindrical(axis, x, y, z, size);
        break;
    // Takes type 3, and would take any other value as well; callers ask projects first so that
    // only types 1 to 3 arrive.
    default:
        uv = spherical(axis, x, y, z);
        break;
    }
    // The projections measure the vertical coordinate downward, so it is flipped after clamping:
    // 0.25 becomes 0.75.
    return {clampunit(uv.x), 1.0f - clampunit(uv.y)};
}

bool projects(surface const* f) {
    if (f == nullptr) {
        return false;
    }
    unsigned short const type = f->getprojtype();
    return type >= 1 && type <= 3;
}

// A NaN fails both comparisons and comes back unchanged, so a caller that cannot accept one has to
// test for it first, as calcmorph does.
float clamped(float v, float high) {
    if (v < 0.0f) {
        return 0.0f;
    }
    if (v > high) {
        return high;
    }
    return v;
}

// Effect plug-ins that deform the points of the object they modify, in list order.
std::vector<plugin*> deformers(elementlist const& modifiers) {
    std::vector<plugin*> found;
    for (element* e : modifiers) {
        // Empty entries and other element types are passed over before the cast. The pointers
        // returned are borrowed from the modifier list and belong to it still.
        if (e == nullptr || e->getelementtype() != plugintype) {
            continue;
        }
        auto* p = dynamic_cast<plugin*>(e);
        if (p != nullptr && p->getrenderpoint() == renderpointobject) {
            found.push_back(p);
        }
    }
    return found;
}

// Turns a transition object's position about the z axis by the flight rotation and, with
// object rotation, its third angle by a share of it that rises over the first quarter of the
// effect and falls over the last.
void flightrotation(vek::keypos& k, options const& o, float percent) {
    float a = o.getflightrotation();
    if (a == 0.0f) {
        return;
    }
    // Takes the shorter way round: 270 becomes -90. The position ends up the same either way, but
    // the partial angles below differ: halfway through the rise this gives -45, where 270 would
    // give 135.
    if (a > 180.0f) {
        a -= 360.0f;
    }
    float const r = a * degree;
    float const c = float(std::cos(double(r)));
    float const s = float(std::sin(double(r)));
    // Both coordinates are copied first because the new y needs the old x. A positive angle turns
    // clockwise: at 90 degrees (1, 0) moves to (0, -1).
    float const x = k.position.x;
    float const y = k.position.y;
    k.position.x = c * x + s * y;
    k.position.y = c * y - s * x;
    if (!o.getobjectrotation()) {
        return;
    }
    // Percent runs from 0 to 1. With an angle of 90 the share is 45 at 0.125, the full 90 from
    // 0.25 to 0.75, and 45 again at 0.875.
    if (percent < 0.25f) {
        a = a * (percent / 0.25f);
    } else if (percent > 0.75f) {
        a = a * ((1.0f - percent) / 0.25f);
    }
    k.rotation.z -= a;
}

// Null when there is no render, which lets beginframe run without one. A render that is passed in
// must have an effect, since the effect is followed without a test.
options const* optionsof(render* r) {
    return r != nullptr ? r->geteffect()->getoptions() : nullptr;
}

} // namespace

// Inheriting from objectstate lets the helper functions above take the state directly, without
// access to the nested type. Each object owns one record, made in its constructors and deleted in
// its destructor.
struct object::record : objectstate {};

object::object() : obj(new record) {
    init();
}

object::object(unsigned short name, float start, float end, unsigned short modify,
               unsigned short parent)
    : element(name, start, end, modify, parent), obj(new record) {
    init();
}

// The new record has to exist before copy fills it, and copying duplicates the mesh, so the two
// objects can be edited independently afterwards.
object::object(object const& other) : element(other), obj(new record) {
    init();
    copy(other);
}

object& object::operator=(object const& other) {
    if (this != &other) {
        element::operator=(other);
        copy(other);
    }
    return *this;
}

object::~object() {
    cleanup();
    delete obj;
}

void object::init() {
    setelementtype(objecttype);
}

void object::cleanup() {
    releasepoints(*obj);
    releasemorphsets(*obj);
}

void object::copy(object const& other) {
    copystate(*obj, *other.obj);
}

bool object::compare(object const& other) const {
    return element::operator==(other) && samestate(*obj, *other.obj);
}

// The copy is allocated with new and passes to the caller, who has to delete it.
element* object::clone() {
    return new object(*this);
}

bool object::operator==(object const& other) const {
    return compare(other);
}

bool object::operator!=(object const& other) const {
    return !compare(other);
}

// The channel fixes how many floats are read: one for dissolve and morph, nine for the placement
// in the order position, rotation, scale, and three for the pivot. The array must be that long.
// Null arrays and unknown channels change nothing.
void object::set(unsigned short channel, unsigned long /*index*/, float* values) {
    if (values == nullptr) {
        return;
    }
    record& r = *obj;
    switch (channel) {
    case 1:
        r.dissolve = clamped(values[0], 1.0f);
        break;
    case 2:
        r.morph = clamped(values[0], float(r.morphcount));
        break;
    case 3:
        r.keypos = {{values[0], values[1], values[2]},
                    {values[3], values[4], values[5]},
                    {values[6], values[7], values[8]}};
        break;
    case 4:
        r.pivot = {values[0], values[1], values[2]};
        break;
    default:
        break;
    }
}

void object::set(unsigned short channel, float* values) {
    set(channel, 0, values);
}

void object::get(unsigned short channel, unsigned long /*index*/, float* values) {
    if (values == nullptr) {
        return;
    }
    record const& r = *obj;
    switch (channel) {
    case 1:
        values[0] = r.dissolve;
        break;
    case 2:
        values[0] = r.morph;
        break;
    case 3: {
        vek::keypos const& k = r.keypos;
        // The order has to match the one channel 3 of set reads, so that values fetched here can
        // be given back unchanged.
        float const all[9] = {k.position.x, k.position.y, k.position.z, k.rotation.x, k.rotation.y,
                              k.rotation.z, k.scale.x,    k.scale.y,    k.scale.z};
        std::copy_n(all, 9, values);
        break;
    }
    case 4:
        values[0] = r.pivot.x;
        values[1] = r.pivot.y;
        values[2] = r.pivot.z;
        break;
    // An unknown channel leaves the caller's array as it was.
    default:
        break;
    }
}

void object::get(unsigned short channel, float* values) {
    get(channel, 0, values);
}

bool object::beginsequence(render* /*r*/) {
    // Forces the first frame of the sequence to apply the morph again, whatever an earlier run
    // left in the points.
    obj->lastmorph = -1.0f;
    return true;
}

// The order matters: the morph rebuilds the points, the deformers then change them, the normals
// are taken from the result, and the placement is turned last. Call endframe afterwards to undo
// the turn.
bool object::beginframe(render* r) {
    record& s = *obj;
    std::vector<plugin*> const deforming = deformers(*getmodifiers());
    // Deformers work on the points in place. Resetting lastmorph makes calcmorph restore the
    // points from the morph sets first; otherwise each frame's deformation would pile onto the
    // last one's.
    if (!deforming.empty()) {
        s.lastmorph = -1.0f;
    }
    // With several sets calcmorph is called each frame and returns at once if the morph has not
    // changed. With a single set it is needed only after a reset to -1.
    if (s.morphcount > 1 || s.lastmorph == -1.0f) {
        calcmorph();
    }
    for (plugin* p : deforming) {
        p->render(r);
    }
    options const* o = optionsof(r);
    // Without lighting the normals are left stale and the flag stays raised, so they are computed
    // on the first later frame that has lighting. Render type 0 gets the face normals without the
    // smoothing pass being skipped; the other types stop at the face normals.
    if (s.neednormals && o != nullptr && o->getlighting()) {
        calcnormals(o->getrendertype() == 0);
    }
    s.savedkeypos = s.keypos;
    // Only an object without a parent is turned. Options that are not null also mean that r is not
    // null, so asking it for the percentage needs no further test.
    if (s.transition && getparent() == 0 && o != nullptr) {
        flightrotation(s.keypos, *o, r->getpercent());
    }
    return true;
}

// Belongs after a beginframe, which fills savedkeypos; a placement set between the two calls is
// lost here.
bool object::endframe(render* /*r*/) {
    obj->keypos = obj->savedkeypos;
    return true;
}

// Discards the present points with all their attributes. Morph sets stay as they are, with the
// size they were made for, so make the points first and the sets after.
void object::createpoints(unsigned long n) {
    makepoints(*obj, n);
}

// Empties the list as well as sizing it: the ids return to 0 and the pointers to null. The
// polygons keep their indices, which now refer to the new entries.
void object::createsurfacelist(unsigned short n) {
    record& s = *obj;
    s.surfacecount = n;
    s.surfaceids.assign(n, 0);
    s.surfaceptrs.assign(n, nullptr);
}

void object::createmorphsets(unsigned long n) {
    makemorphsets(*obj, n);
}

// An index out of range is ignored. Moving a point does not raise neednormals or update the
// bounding box, so the caller has to see to both.
void object::setpoint(unsigned long i, point3d const& p) {
    if (obj->haspoint(i)) {
        float* v = &obj->points[3 * i];
        v[0] = p.x;
        v[1] = p.y;
        v[2] = p.z;
    }
}

// Leaves out untouched when the index is out of range, so a caller that may pass one should set
// out beforehand. The other getters with an output argument and an index do the same.
void object::getpoint(unsigned long i, point3d& out) const {
    if (obj->haspoint(i)) {
        float const* v = &obj->points[3 * i];
        out = {v[0], v[1], v[2]};
    }
}

void object::setpointtexture(unsigned long i, point2d const& uv) {
    if (obj->haspoint(i)) {
        obj->pointtextures[2 * i] = uv.x;
        obj->pointtextures[2 * i + 1] = uv.y;
    }
}

void object::getpointtexture(unsigned long i, point2d& out) const {
    if (obj->haspoint(i)) {
        out = {obj->pointtextures[2 * i], obj->pointtextures[2 * i + 1]};
    }
}

void object::setpointnormal(unsigned long i, point3d const& n) {
    if (obj->haspoint(i)) {
        float* v = &obj->pointnormals[3 * i];
        v[0] = n.x;
        v[1] = n.y;
        v[2] = n.z;
    }
}

void object::getpointnormal(unsigned long i, point3d& out) const {
    if (obj->haspoint(i)) {
        float const* v = &obj->pointnormals[3 * i];
        out = {v[0], v[1], v[2]};
    }
}

void object::setpointcolor(unsigned long i, color const& c) {
    if (obj->haspoint(i)) {
        float* v = &obj->pointcolors[4 * i];
        v[0] = c.red;
        v[1] = c.green;
        v[2] = c.blue;
        v[3] = c.alpha;
    }
}

void object::getpointcolor(unsigned long i, color& out) const {
    if (obj->haspoint(i)) {
        float const* v = &obj->pointcolors[4 * i];
        out = {v[0], v[1], v[2], v[3]};
    }
}

// The link itself is not checked against the point count. Code that follows shares treats a value
// beyond the points as the end of the chain.
void object::setpointshare(unsigned long i, unsigned long share) {
    if (obj->haspoint(i)) {
        obj->pointshares[i] = std::uint32_t(share);
    }
}

// An index out of range reads as 0, the same value that ends a chain.
unsigned long object::getpointshare(unsigned long i) const {
    return obj->haspoint(i) ? obj->pointshares[i] : 0;
}

void object::setpointsmooth(unsigned long i, bool smooth) {
    if (obj->haspoint(i)) {
        obj->pointsmooths[i] = smooth;
    }
}

bool object::getpointsmooth(unsigned long i) const {
    return obj->haspoint(i) && obj->pointsmooths[i];
}

void object::setpolysurfacefront(unsigned long polygon, unsigned short surface) {
    if (obj->haspolygon(polygon)) {
        obj->polysurfaces[2 * polygon] = surface;
    }
}

// The 0 returned for a polygon out of range is also a valid surface index, so it does not signal
// an error.
unsigned short object::getpolysurfacefront(unsigned long polygon) const {
    return obj->haspolygon(polygon) ? obj->polysurfaces[2 * polygon] : 0;
}

void object::setpolysurfaceback(unsigned long polygon, unsigned short surface) {
    if (obj->haspolygon(polygon)) {
        obj->polysurfaces[2 * polygon + 1] = surface;
    }
}

unsigned short object::getpolysurfaceback(unsigned long polygon) const {
    return obj->haspolygon(polygon) ? obj->polysurfaces[2 * polygon + 1] : 0;
}

void object::setsurfaceid(unsigned short i, unsigned short id) {
    if (obj->hassurface(i)) {
        obj->surfaceids[i] = id;
    }
}

unsigned short object::getsurfaceid(unsigned short i) const {
    return obj->hassurface(i) ? obj->surfaceids[i] : 0;
}

// The object keeps only the pointer, so the surface has to outlive its use here. Until this is
// set, the polygons naming this entry count as neither smooth nor projected.
void object::setsurfaceptr(unsigned short i, surface* s) {
    if (obj->hassurface(i)) {
        obj->surfaceptrs[i] = s;
    }
}

surface* object::getsurfaceptr(unsigned short i) const {
    return obj->hassurface(i) ? obj->surfaceptrs[i] : nullptr;
}

void object::setmorphpoint(unsigned long set, unsigned long point, point3d const& p) {
    if (obj->hasmorphpoint(set, point)) {
        float* v = &obj->morphsets[set][3 * point];
        v[0] = p.x;
        v[1] = p.y;
        v[2] = p.z;
    }
}

void object::getmorphpoint(unsigned long set, unsigned long point, point3d& out) const {
    if (obj->hasmorphpoint(set, point)) {
        float const* v = &obj->morphsets[set][3 * point];
        out = {v[0], v[1], v[2]};
    }
}

// Corner 1 of polygon 2 is point 3 * 2 + 1 = 7.
void object::getpolypoint(unsigned long polygon, unsigned long corner, point3d& out) const {
    if (corner < 3 && obj->haspolygon(polygon)) {
        getpoint(3 * polygon + corner, out);
    }
}

// The address of nine floats, three corners of x, y and z. It points into the object's own array
// and goes stale when the points are created again.
float* object::getpolypoints(unsigned long polygon) {
    return obj->haspolygon(polygon) ? &obj->points[9 * polygon] : nullptr;
}

// Null when the set has no storage, which can happen even for a number below getmorphcount.
float* object::getmorphset(unsigned long set) {
    return set < obj->morphsets.size() ? obj->morphsets[set].data() : nullptr;
}

unsigned long object::getpointcount() const {
    return obj->pointcount;
}
unsigned long object::getpolycount() const {
    return obj->polycount;
}
unsigned short object::getsurfacecount() const {
    return obj->surfacecount;
}
unsigned long object::getmorphcount() const {
    return obj->morphcount;
}
// This and the array getters after it give writable access to the object's own storage, or null
// when it is empty. Fetch the addresses again after createpoints or an assignment, which may
// replace the buffers.
float* object::getpoints() {
    return addressof(obj->points);
}
float* object::getpointtextures() {
    return addressof(obj->pointtextures);
}
float* object::getpointnormals() {
    return addressof(obj->pointnormals);
}
float* object::getpointcolors() {
    return addressof(obj->pointcolors);
}
unsigned long* object::getpointshares() {
    return addressof(obj->pointshares);
}
bool* object::getpointsmooths() {
    return obj->pointsmooths.get();
}
unsigned short* object::getpolysurfaces() {
    return addressof(obj->polysurfaces);
}
// One address per stored set, for callers that want to reach all sets through a single pointer.
float** object::getmorphsets() {
    return addressof(obj->morphaddresses);
}

void object::setfilename(vekutil::text const& filename) {
    obj->filename = filename;
}
vekutil::text const& object::getfilename() const {
    return obj->filename;
}
void object::setmastername(vekutil::text const& mastername) {
    obj->mastername = mastername;
}
vekutil::text const& object::getmastername() const {
    return obj->mastername;
}
void object::setkeypos(keypos const& placement) {
    obj->keypos = placement;
}
void object::getkeypos(keypos& out) const {
    out = obj->keypos;
}
// Although the method is const, the address is writable, and changes through it take effect in the
// object directly.
keypos* object::getkeypos() const {
    return &obj->keypos;
}
// Stored as given; calcmorph brings it into 0 to 1 when it applies it, so getmorph may return a
// different number afterwards.
void object::setmorph(float morph) {
    obj->morph = morph;
}
float object::getmorph() const {
    return obj->morph;
}
// Stored as given, without the limit of 0 to 1 that channel 1 of set applies.
void object::setdissolve(float dissolve) {
    obj->dissolve = dissolve;
}
float object::getdissolve() const {
    return obj->dissolve;
}
// Pass -1 to have the next beginframe rebuild the points from the morph sets, for example after
// changing a set while the morph value stays the same.
void object::setlastmorph(float lastmorph) {
    obj->lastmorph = lastmorph;
}
float object::getlastmorph() const {
    return obj->lastmorph;
}
void object::setshadowself(bool shadowself) {
    obj->shadowself = shadowself;
}
bool object::getshadowself() const {
    return obj->shadowself;
}
void object::setshadowcast(bool shadowcast) {
    obj->shadowcast = shadowcast;
}
bool object::getshadowcast() const {
    return obj->shadowcast;
}
void object::setshadowreceive(bool shadowreceive) {
    obj->shadowreceive = shadowreceive;
}
bool object::getshadowreceive() const {
    return obj->shadowreceive;
}
void object::setmorphsurfaces(bool morphsurfaces) {
    obj->morphsurfaces = morphsurfaces;
}
bool object::getmorphsurfaces() const {
    return obj->morphsurfaces;
}
void object::settransition(bool transition) {
    obj->transition = transition;
}
bool object::gettransition() const {
    return obj->transition;
}
void object::setneednormals(bool neednormals) {
    obj->neednormals = neednormals;
}
bool object::getneednormals() const {
    return obj->neednormals;
}
void object::setoriginal(bool original) {
    obj->original = original;
}
bool object::getoriginal() {
    return obj->original;
}
void object::setpivot(point3d const& pivot) {
    obj->pivot = pivot;
}
void object::getpivot(point3d& out) const {
    out = obj->pivot;
}
point3d* object::getpivot() {
    return &obj->pivot;
}
// The object stores and copies this pointer but does not free what it points to.
void object::setenginedata(void* data) {
    obj->enginedata = data;
}
void* object::getenginedata() {
    return obj->enginedata;
}
// Returns what calcboundingbox last computed, so call that first if the points have changed.
void object::getboundingbox(point3d& first, point3d& second) const {
    first = obj->boxfirst;
    second = obj->boxsecond;
}

// Writes the points for the current morph, from 0 for the first set to 1 for the last, overwriting
// any direct edits of the positions. If the value equals lastmorph nothing happens, which also
// keeps the normals from being redone.
void object::calcmorph() {
    record& s = *obj;
    if (s.morphcount == 0 || s.morph == s.lastmorph) {
        return;
    }
    // A morph that is not a number counts as the first set.
    s.morph = s.morph >= 0.0f ? clamped(s.morph, 1.0f) : 0.0f;
    unsigned long const last = s.morphcount - 1;
    // With three sets last is 2, so a morph of 0.75 gives t = 1.5, set i = 1 and fraction f = 0.5:
    // halfway between sets 1 and 2.
    float const t = float(last) * s.morph;
    auto const i = static_cast<unsigned long>(t);
    float const f = t - float(i);
    if (!s.morphsets.empty()) {
        // The sets keep the point count they were made with, so only as many points are written as
        // both sides hold.
        std::size_t const floats = 3 * std::min(s.pointcount, s.morphpoints);
        float* points = s.points.data();
        // At a morph of 1 i equals last and there is no set i + 1 to blend with, so the last set
        // is copied instead.
        if (float(i) + f > float(last) || i >= last) {
            std::copy_n(s.morphsets[last].data(), floats, points);
        } else if (f == 0.0f) {
            std::copy_n(s.morphsets[i].data(), floats, points);
        } else {
            float const* from = s.morphsets[i].data();
            float const* to = s.morphsets[i + 1].data();
            for (std::size_t k = 0; k < floats; ++k) {
                points[k] = from[k] + f * (to[k] - from[k]);
            }
        }
    }
    s.neednormals = true;
    // This records the value after clamping, so the next call with the same morph stops at the
    // comparison above.
    s.lastmorph = s.morph;
}

// The face pass must run first: it replaces every triangle's normals, and the smoothing pass
// averages what it finds there. Smoothing alone, run twice, would average values that are already
// averages.
void object::calcnormals(bool smooth) {
    record& s = *obj;
    if (s.pointcount > 0) {
        facenormals(s);
        if (smooth) {
            smoothnormals(s);
        }
    }
    s.neednormals = false;
}

// Flags pairs of linked points that should look smooth, judging by the normals as they stand, so
// those have to be computed first. Only the direct link of each point is looked at, not the rest
// of its chain.
void object::calcsmooths() {
    record& s = *obj;
    if (s.pointcount == 0) {
        return;
    }
    bool* flags = s.pointsmooths.get();
    std::fill_n(flags, s.pointcount, false);
    float const* n = s.pointnormals.data();
    for (unsigned long i = 0; i < s.pointcount; ++i) {
        unsigned long const j = s.pointshares[i];
        if (j == 0 || j >= s.pointcount || flags[j]) {
            continue;
        }
        unsigned long const pi = i / 3;
        unsigned long const pj = j / 3;
        // Both points must lie in triangles with the same front surface index, so an edge between
        // two surfaces stays unflagged even when the surfaces are alike.
        if (!s.haspolygon(pi) || !s.haspolygon(pj) ||
            s.polysurfaces[2 * pi] != s.polysurfaces[2 * pj]) {
            continue;
        }
        surface const* f = s.frontsurface(pi);
        if (f == nullptr || !f->getsmooth()) {
            continue;
        }
        float const dot =
            n[3 * j] * n[3 * i] + n[3 * j + 1] * n[3 * i + 1] + n[3 * j + 2] * n[3 * i + 2];
        // Only the sign counts, so the normals need no unit length. Normals (0,0,-1) and (0,-1,-1)
        // give 1 and are flagged; at a right angle or more, or with a zero normal, the pair is
        // not.
        if (dot > 0.0f) {
            flags[j] = true;
            flags[i] = true;
        }
    }
}

void object::calcshares() {}

// Overwrites the texture coordinates of every triangle's points, including ones set by hand.
// Triangles whose front surface is unresolved or has no projection get a default point2d, so set
// the surface pointers before calling this.
void object::calctexture() {
    record& s = *obj;
    for (unsigned long t = 0; t < s.polycount; ++t) {
        surface const* f = s.frontsurface(t);
        bool const projected = projects(f);
        for (unsigned long corner = 0; corner < 3; ++corner) {
            unsigned long const i = 3 * t + corner;
            // The surface is dereferenced only when projects accepted it, which rules out null.
            point2d const uv = projected ? project(*f, &s.points[3 * i]) : point2d{};
            s.pointtextures[2 * i] = uv.x;
            s.pointtextures[2 * i + 1] = uv.y;
        }
    }
}

// The search starts from default corners rather than from the first point, so the box takes in
// that starting position too, and an object without points gets just that.
void object::calcboundingbox() {
    record& s = *obj;
    point3d first;
    point3d second;
    for (unsigned long i = 0; i < s.pointcount; ++i) {
        float const* p = &s.points[3 * i];
        first.x = std::min(first.x, p[0]);
        // The y comparisons run opposite to those for x and z, because the first corner holds the
        // highest y and the second the lowest.
        first.y = std::max(first.y, p[1]);
        first.z = std::min(first.z, p[2]);
        second.x = std::max(second.x, p[0]);
        second.y = std::min(second.y, p[1]);
        second.z = std::max(second.z, p[2]);
    }
    s.boxfirst = first;
    s.boxsecond = second;
}

} // namespace vek
