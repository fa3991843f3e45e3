// The scene of a frame as projected triangles.
#include "plugins/softengine/scenebuilder.h"

#include <algorithm>
#include <cmath>

#include "vek/scene/camera.h"
#include "vek/scene/effect.h"
#include "vek/scene/light.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/scene/types.h"

namespace softengine {

namespace {

using vek::cameratype;
using vek::lighttype;
using vek::objecttype;
// Parent chains longer than this are taken to loop.
constexpr int deepestparent = 64;
// Triangles are clipped this many half-widths of the view outside it, so that the fixed-point
// edge functions stay in range; new corners made there are never seen.
constexpr float guardband = 4.0f;

struct vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

vec3 of(vek::point3d const& p) {
    return {p.x, p.y, p.z};
}
vec3 operator-(vec3 a, vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vec3 operator+(vec3 a, vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
vec3 operator*(vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float dot(vec3 a, vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
vec3 cross(vec3 a, vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(vec3 a) {
    return std::sqrt(dot(a, a));
}
vec3 unit(vec3 a) {
    float const l = length(a);
    return l > 0.0f ? a * (1.0f / l) : vec3{};
}
vec3 transformed(matrix const& m, vec3 p) {
    vek::point3d const r = m.transformpoint(vek::point3d{p.x, p.y, p.z});
    return {r.x, r.y, r.z};
}
vec3 turned(matrix const& m, vec3 d) {
    vek::point3d const r = m.transformdirection(vek::point3d{d.x, d.y, d.z});
    return {r.x, r.y, r.z};
}

// The object's placement in the world, through its chain of object parents.
matrix worldof(vek::object& o) {
    vek::point3d pivot;
    o.getpivot(pivot);
    vek::keypos k;
    o.getkeypos(k);
    matrix world = matrix::placement(k, pivot);
    vek::element* up = o.getparentptr();
    for (int depth = 0; up != nullptr && depth < deepestparent; ++depth) {
        auto* parent = dynamic_cast<vek::object*>(up);
        if (parent == nullptr || parent == &o) {
            break;
        }
        parent->getpivot(pivot);
        parent->getkeypos(k);
        world = matrix::placement(k, pivot) * world;
        up = parent->getparentptr();
    }
    return world;
}

float attenuationof(vek::light& l, float distance) {
    switch (l.getattenuation()) {
    case 0:
        return 1.0f;
    case 1: {
        float const divisor = l.getconstant_coeff() + l.getlinear_coeff() * distance +
                              l.getquadratic_coeff() * distance * distance;
        return divisor > 0.0f ? 100.0f / divisor : 1.0f;
    }
    default: {
        float const d2 = distance * distance;
        float const f = l.getconstant_coeff() / 100.0f;
        return d2 > 0.0f ? std::min(1.0f, f / d2) : 1.0f;
    }
    }
}

// The values interpolated across a triangle: texture coordinates, colour with opacity, and the
// specular colour added on top.
struct attributes {
    float u = 0.0f, v = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    float sr = 0.0f, sg = 0.0f, sb = 0.0f;
};

attributes between(attributes const& from, attributes const& to, float t) {
    auto const at = [t](float f0, float f1) { return f0 + t * (f1 - f0); };
    return {at(from.u, to.u),   at(from.v, to.v),   at(from.r, to.r),
            at(from.g, to.g),   at(from.b, to.b),   at(from.a, to.a),
            at(from.sr, to.sr), at(from.sg, to.sg), at(from.sb, to.sb)};
}

// A corner in clip coordinates with its values.
struct clipvertex {
    float p[4];
    attributes at;
};

float distanceto(clipvertex const& v, int plane) {
    float const x = v.p[0], y = v.p[1], z = v.p[2], w = v.p[3];
    switch (plane) {
    case 0:
        return z + w;
    case 1:
        return w - z;
    case 2:
        return guardband * w + x;
    case 3:
        return guardband * w - x;
    case 4:
        return guardband * w + y;
    default:
        return guardband * w - y;
    }
}

bool before(clipvertex const& a, clipvertex const& b) {
    return std::lexicographical_compare(a.p, a.p + 4, b.p, b.p + 4);
}

// The point where the edge between a and b crosses the plane, computed from the same end
// whichever way round the edge is walked, so neighbours share it exactly.
clipvertex crossing(clipvertex const& a, clipvertex const& b, int plane) {
    clipvertex const& from = before(a, b) ? a : b;
    clipvertex const& to = before(a, b) ? b : a;
    float const df = distanceto(from, plane);
    float const dt = distanceto(to, plane);
    float const t = df / (df - dt);
    clipvertex out;
    for (int i = 0; i < 4; ++i) {
        out.p[i] = from.p[i] + t * (to.p[i] - from.p[i]);
    }
    out.at = between(from.at, to.at, t);
    return out;
}

// Clips a convex polygon against the near and far planes and the guard band.
std::vector<clipvertex> clipped(std::vector<clipvertex> poly) {
    std::vector<clipvertex> next;
    for (int plane = 0; plane < 6 && !poly.empty(); ++plane) {
        bool allinside = true;
        for (clipvertex const& v : poly) {
            allinside = allinside && distanceto(v, plane) >= 0.0f;
        }
        if (allinside) {
            continue;
        }
        next.clear();
        for (std::size_t i = 0; i < poly.size(); ++i) {
            clipvertex const& a = poly[i];
            clipvertex const& b = poly[(i + 1) % poly.size()];
            bool const ain = distanceto(a, plane) >= 0.0f;
            bool const bin = distanceto(b, plane) >= 0.0f;
            if (ain) {
                next.push_back(a);
            }
            if (ain != bin) {
                next.push_back(crossing(a, b, plane));
            }
        }
        poly.swap(next);
    }
    return poly;
}

// A light of the frame that shines on surfaces (ambient lights add to the ambient colour).
struct lightsource {
    unsigned short type;
    vec3 position;
    vec3 direction; // the way the light travels, unit length
    vek::color color;
    vek::color specular;
    float cutcos;
    float exponent;
    vek::light* source;
};

// What the lighting of every corner shares.
struct shading {
    bool lighting = false;
    bool shine = false;
    vec3 eye;
    vek::color ambient;
    std::vector<lightsource> lights;
};

// The camera's view and projection and its ambient colour; false when the camera shows nothing.
bool setview(vek::effect& e, shading& sh, matrix& viewprojection) {
    vek::camera standard;
    vek::camera* cam = &standard;
    if (e.getlistcount(cameratype) > 0) {
        if (auto* first = dynamic_cast<vek::camera*>(e.getlistitem(cameratype, 0))) {
            cam = first;
        }
    }
    vek::keypos ck;
    cam->getkeypos(ck);
    matrix const camworld = matrix::translation(ck.position) * matrix::rotation(ck.rotation);
    matrix const view = camworld.rigidinverse();
    sh.eye = of(ck.position);
    double const near = cam->getnear();
    double const far = cam->getfar();
    double left = cam->getleft(), right = cam->getright();
    double top = cam->gettop(), bottom = cam->getbottom();
    if (cam->gettype() == 0) {
        // The 4:3 view exactly, from the field of view.
        top = near * std::tan(double(cam->getfovy()) * 3.14159265358979323846 / 360.0);
        bottom = -top;
        right = top * 4.0 / 3.0;
        left = -right;
    }
    if (!(near > 0.0) || !(far > near) || !(right != left) || !(top != bottom)) {
        return false;
    }
    viewprojection = matrix::frustum(left, right, bottom, top, near, far) * view;
    cam->getambient(sh.ambient);
    return true;
}

void setlights(vek::effect& e, shading& sh) {
    if (!sh.lighting) {
        return;
    }
    for (unsigned long i = 0; i < e.getlistcount(lighttype); ++i) {
        auto* l = dynamic_cast<vek::light*>(e.getlistitem(lighttype, i));
        if (l == nullptr || !l->getrender()) {
            continue;
        }
        vek::keypos lk;
        l->getkeypos(lk);
        lightsource s{l->getlighttype(),
                      of(lk.position),
                      unit(of(lk.rotation)),
                      {},
                      {},
                      float(std::cos(double(l->getspotcut()) * 3.14159265358979323846 / 180.0)),
                      l->getspotexp(),
                      l};
        l->getcolor(s.color);
        l->getspecular(s.specular);
        if (s.type > 2) {
            sh.ambient.red += s.color.red;
            sh.ambient.green += s.color.green;
            sh.ambient.blue += s.color.blue;
            continue;
        }
        sh.lights.push_back(s);
    }
}

// Multiplies the corner's colour rgb by its light and adds the highlights to spec, for the unit
// normal n of the side drawn.
void lightcorner(shading const& sh, vek::surface& s, vec3 n, vec3 position, float (&rgb)[3],
                 float (&spec)[3]) {
    vek::color lum;
    s.getluminosity(lum);
    vek::color sspec;
    s.getspecular(sspec);
    float const shininess = s.getshine();
    bool const withshine = sh.shine && shininess > 0.0f;
    float acc[3] = {sh.ambient.red + lum.red, sh.ambient.green + lum.green,
                    sh.ambient.blue + lum.blue};
    vec3 const toeye = unit(sh.eye - position);
    for (lightsource const& l : sh.lights) {
        vec3 tolight = l.direction * -1.0f;
        float strength = 1.0f;
        if (l.type != 1) {
            vec3 const offset = l.position - position;
            float const d = length(offset);
            tolight = unit(offset);
            strength = attenuationof(*l.source, d);
            if (l.type == 2) {
                float const along = -dot(tolight, l.direction);
                strength *= along >= l.cutcos && along > 0.0f ? std::pow(along, l.exponent) : 0.0f;
            }
        }
        float const diffuse = dot(n, tolight);
        if (diffuse <= 0.0f || strength <= 0.0f) {
            continue;
        }
        acc[0] += l.color.red * diffuse * strength;
        acc[1] += l.color.green * diffuse * strength;
        acc[2] += l.color.blue * diffuse * strength;
        if (withshine) {
            float const h = std::max(0.0f, dot(n, unit(tolight + toeye)));
            float const highlight = std::pow(h, shininess) * strength;
            spec[0] += sspec.red * l.specular.red * highlight;
            spec[1] += sspec.green * l.specular.green * highlight;
            spec[2] += sspec.blue * l.specular.blue * highlight;
        }
    }
    for (int k = 0; k < 3; ++k) {
        rgb[k] *= std::min(1.0f, std::max(0.0f, acc[k]));
    }
}

// The surface triangle t is drawn with from the side seen; null when that side is not drawn.
vek::surface* surfaceseen(vek::object& o, unsigned long t, bool frontseen) {
    unsigned short const* polysurfaces = o.getpolysurfaces();
    vek::surface* front = o.getsurfaceptr(polysurfaces[2 * t]);
    if (frontseen) {
        return front;
    }
    vek::surface* back = o.getsurfaceptr(polysurfaces[2 * t + 1]);
    bool const twosided = (back != nullptr && back->getdoublesided()) ||
                          (front != nullptr && front->getdoublesided());
    return twosided ? (back != nullptr ? back : front) : nullptr;
}

// The side of a triangle that is drawn: its surface, +1 for the front or -1 for the back, and
// the face normal.
struct drawnside {
    vek::surface* s;
    float sign;
    vec3 face;
};

// The values of point i of object o at world position `position`, drawn on side d.
attributes cornerof(vek::object& o, matrix const& normals, float keep, drawnside const& d,
                    unsigned long i, vec3 position, shading const& sh) {
    vek::color base;
    d.s->getcolor(base);
    if (d.s->getpointcolors()) {
        float const* pc = o.getpointcolors() + 4 * i;
        base = {pc[0], pc[1], pc[2], pc[3]};
    }
    float const opacity = std::clamp(base.alpha, 0.0f, 1.0f) * keep;
    float rgb[3] = {base.red, base.green, base.blue};
    float spec[3] = {0.0f, 0.0f, 0.0f};
    if (sh.lighting) {
        float const* pn = o.getpointnormals() + 3 * i;
        vec3 n = unit(turned(normals, {pn[0], pn[1], pn[2]}));
        if (length(n) == 0.0f) {
            n = unit(d.face);
        }
        lightcorner(sh, *d.s, n * d.sign, position, rgb, spec);
    }
    float const* uv = o.getpointtextures() + 2 * i;
    auto const unitrange = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {uv[0],
            uv[1],
            unitrange(rgb[0]),
            unitrange(rgb[1]),
            unitrange(rgb[2]),
            unitrange(opacity),
            unitrange(spec[0]),
            unitrange(spec[1]),
            unitrange(spec[2])};
}

// The triangle clipped and projected to target pixels, as a fan of corners.
std::vector<screenvertex> projected(clipvertex const (&cv)[3], float halfw, float halfh) {
    std::vector<clipvertex> const poly = clipped({cv[0], cv[1], cv[2]});
    std::vector<screenvertex> corners;
    for (clipvertex const& v : poly) {
        float const iw = 1.0f / v.p[3];
        attributes const& a = v.at;
        corners.push_back({(v.p[0] * iw + 1.0f) * halfw, (1.0f - v.p[1] * iw) * halfh,
                           (v.p[2] * iw + 1.0f) * 0.5f, iw, a.u, a.v, a.r, a.g, a.b, a.a, a.sr,
                           a.sg, a.sb});
    }
    return corners;
}

} // namespace

// What every triangle of the frame shares.
struct scenebuilder::frame {
    shading sh;
    matrix viewprojection;
    float halfw = 0.0f, halfh = 0.0f;
};

// One object as its triangles are drawn.
struct scenebuilder::placed {
    vek::object* source;
    matrix world, normals, toclip;
    float keep; // 1 - dissolve
};

void scenebuilder::forgettextures() {
    textures.clear();
}

texture const* scenebuilder::textureof(vek::surface* s) {
    auto* m = dynamic_cast<vek::media*>(s->getmediaptr());
    if (m == nullptr || m->getimage() == nullptr) {
        return nullptr;
    }
    texture& t = textures[m];
    vekutil::image const& picture = *m->getimage();
    if (m->ishost() || m->getchanged() || !t.shows(picture)) {
        t.take(picture);
        m->setchanged(false);
    }
    return t.empty() ? nullptr : &t;
}

void scenebuilder::build(vek::effect& e, rasteriser& out, int width, int height) {
    vek::options fallback;
    vek::options* opts = e.getoptions() != nullptr ? e.getoptions() : &fallback;
    frame f;
    f.sh.lighting = opts->getlighting();
    f.sh.shine = opts->getshine();
    if (!setview(e, f.sh, f.viewprojection)) {
        return;
    }
    setlights(e, f.sh);
    f.halfw = float(width) * 0.5f;
    f.halfh = float(height) * 0.5f;

    later.clear();
    for (unsigned long oi = 0; oi < e.getlistcount(objecttype); ++oi) {
        auto* o = dynamic_cast<vek::object*>(e.getlistitem(objecttype, oi));
        if (o == nullptr || !o->getrender() || o->getpoints() == nullptr) {
            continue;
        }
        float const keep = 1.0f - std::clamp(o->getdissolve(), 0.0f, 1.0f);
        if (keep <= 0.0f) {
            continue;
        }
        matrix const world = worldof(*o);
        placed const obj{o, world, world.normalmatrix(), f.viewprojection * world, keep};
        for (unsigned long t = 0; t < o->getpolycount(); ++t) {
            addtriangle(obj, t, f, out);
        }
    }

    // Far to near; triangles at one distance keep the order of the scene.
    std::stable_sort(later.begin(), later.end(), [](transparent const& a, transparent const& b) {
        return a.distance > b.distance;
    });
    for (transparent const& t : later) {
        out.add(t.corners, t.m);
    }
}

void scenebuilder::addtriangle(placed const& obj, unsigned long t, frame const& f,
                               rasteriser& out) {
    vek::object& o = *obj.source;
    float const* points = o.getpoints();
    vec3 p[3];
    for (int c = 0; c < 3; ++c) {
        float const* q = points + 3 * (3 * t + c);
        p[c] = transformed(obj.world, {q[0], q[1], q[2]});
    }
    // The front is the side the face normal (P2 - P0) x (P1 - P0) points to.
    vec3 const face = cross(p[2] - p[0], p[1] - p[0]);
    float const facing = dot(face, p[0] - f.sh.eye);
    if (facing == 0.0f || !std::isfinite(facing)) {
        return;
    }
    bool const frontseen = facing < 0.0f;
    vek::surface* s = surfaceseen(o, t, frontseen);
    if (s == nullptr) {
        return;
    }
    texture const* tex = textureof(s);
    drawnside const side{s, frontseen ? 1.0f : -1.0f, face};
    clipvertex cv[3];
    float distance = 0.0f;
    bool anyvisible = false, allopaque = true, white = true, anyspecular = false;
    for (int c = 0; c < 3; ++c) {
        unsigned long const i = 3 * t + std::size_t(c);
        attributes const& a = cv[c].at = cornerof(o, obj.normals, obj.keep, side, i, p[c], f.sh);
        anyvisible = anyvisible || a.a > 0.0f;
        allopaque = allopaque && a.a >= 1.0f;
        white = white && a.r == 1.0f && a.g == 1.0f && a.b == 1.0f && a.a >= 1.0f;
        anyspecular = anyspecular || a.sr > 0.0f || a.sg > 0.0f || a.sb > 0.0f;
        obj.toclip.transformpoint(vek::point3d{points[3 * i], points[3 * i + 1], points[3 * i + 2]},
                                  cv[c].p);
        distance += cv[c].p[3];
    }
    if (!anyvisible) {
        return;
    }
    material m;
    m.tex = tex;
    m.repeatu = s->getrepeatwidth();
    m.repeatv = s->getrepeatheight();
    m.blend = !allopaque;
    m.specular = anyspecular;
    m.modulate = !white;
    std::vector<screenvertex> const corners = projected(cv, f.halfw, f.halfh);
    for (std::size_t k = 2; k < corners.size(); ++k) {
        screenvertex const tri[3] = {corners[0], corners[k - 1], corners[k]};
        if (m.blend) {
            later.push_back({distance, {tri[0], tri[1], tri[2]}, m});
        } else {
            out.add(tri, m);
        }
    }
}

} // namespace softengine
