// Per-frame work of a mesh object: morph, smoothed normals and the frame hook with its flight
// rotation, for a grid of 2,000 triangles whose coincident corners are tied by share rings.
#include "vek/scene/object.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"

namespace {

constexpr unsigned long columns = 40;
constexpr unsigned long rows = 25; // 40 x 25 quads, two triangles each

// The grid's corner (c, r) in morph stage k: a wave that moves with the stage.
vek::point3d corner(unsigned long c, unsigned long r, unsigned long k) {
    float const x = float(c) * 0.1f - 2.0f;
    float const y = float(r) * 0.1f - 1.25f;
    float const z = 0.2f * std::sin(x * 3.0f + float(k)) * std::cos(y * 2.0f);
    return {x, y, z};
}

// A grid object with the given number of morph sets, its corners tied in share rings, on one
// smooth surface.
void makegrid(vek::object& o, vek::surface* s, unsigned long morphs) {
    unsigned long const triangles = 2 * columns * rows;
    o.createpoints(3 * triangles);
    o.createmorphsets(morphs);
    o.createsurfacelist(1);
    o.setsurfaceptr(0, s);
    std::map<std::pair<unsigned long, unsigned long>, std::vector<unsigned long>> rings;
    unsigned long point = 0;
    auto place = [&](unsigned long c, unsigned long r) {
        for (unsigned long k = 0; k < morphs; ++k) {
            o.setmorphpoint(k, point, corner(c, r, k));
        }
        o.setpoint(point, corner(c, r, 0));
        rings[{c, r}].push_back(point++);
    };
    for (unsigned long r = 0; r < rows; ++r) {
        for (unsigned long c = 0; c < columns; ++c) {
            place(c, r);
            place(c + 1, r);
            place(c, r + 1);
            place(c + 1, r);
            place(c + 1, r + 1);
            place(c, r + 1);
        }
    }
    for (auto const& [at, ring] : rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            o.setpointshare(ring[i], ring[(i + 1) % ring.size()]);
        }
    }
}

// One frame of the sequence after another: a new morph position, beginframe, endframe.
void frame(benchmark::State& state) {
    unsigned long const morphs = static_cast<unsigned long>(state.range(0));
    bool const smooth = state.range(1) != 0;
    vek::render r;
    auto* o = new vek::options(1000, 0.0f, 1.0f, 0, 0);
    o->setlighting(true);
    o->setrendertype(smooth ? 0 : 1);
    o->setflightrotation(30.0f);
    o->setobjectrotation(true);
    r.geteffect()->addelement(0, o);
    r.geteffect()->calcpointers();
    vek::surface s;
    s.setsmooth(true);
    vek::object obj(8001, 0.0f, 1.0f, 0, 0);
    obj.settransition(true);
    makegrid(obj, &s, morphs);
    obj.beginsequence(&r);
    float percent = 0.0f;
    for (auto _ : state) {
        obj.setmorph(percent);
        obj.setneednormals(true);
        r.setpercent(percent);
        obj.beginframe(&r);
        benchmark::DoNotOptimize(obj.getpointnormals());
        obj.endframe(&r);
        percent += 0.001f;
        if (percent > 1.0f) {
            percent = 0.0f;
        }
    }
    state.counters["frames"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(frame)->ArgNames({"morphsets", "smooth"})->ArgsProduct({{0, 3}, {0, 1}});

} // namespace
