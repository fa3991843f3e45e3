// Building the real-time engine's script of effects of 10 to 100 animated objects: the cost
// per object stays the same as the script grows.
#include "vek/render/script.h"
#include "vek/scene/effect.h"
#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/text.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The type number is given both to the factory and to the list the element joins. Callers cast the
// result to the class of that type (0 options, 1 envelope, 4 surface, 7 object) and go on filling
// it after it has been added, so number and cast must agree.
vek::element* addnamed(vek::effect& e, unsigned short type, unsigned short name,
                       unsigned short modify = 0) {
    vek::element* made = e.newelement(type, name, 0.0f, 1.0f, modify, 0, "");
    e.addelement(type, made);
    return made;
}

// Spreads the keys evenly over 0 to 1: two keys fall at 0 and 1, three would fall at 0, 0.5 and 1.
// At least two are needed, because a single one would divide 0 by 0.
void addenvelope(vek::effect& e, unsigned short name, unsigned short target,
                 unsigned short attribute, std::vector<std::vector<float>> const& values) {
    auto* env = static_cast<vek::envelope*>(addnamed(e, 1, name, target));
    env->setattribute(attribute);
    // The keys are made first, as setkey then fills them by index.
    env->createkeys(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        vek::envkey k(static_cast<unsigned short>(values[i].size()));
        k.settime(float(i) / float(values.size() - 1));
        k.setvalues(values[i].data());
        env->setkey(i, k);
    }
}

// Objects each with a surface, a placement and a dissolve envelope and a shine envelope on
// the surface; every other object has a mesh (within the engine's limits of surfaces).
std::unique_ptr<vek::effect> animatedeffect(unsigned short count) {
    auto e = std::make_unique<vek::effect>();
    static_cast<vek::options*>(addnamed(*e, 0, 1000))->setshadows(false);
    // Three envelopes per object take names from 2000 up, so 100 objects use 2000 to 2299, clear
    // of the surfaces from 5000 and the objects from 10000. Past 1,000 objects the envelope names
    // would run into the surface names.
    unsigned short envelopename = 2000;
    for (unsigned short i = 0; i < count; ++i) {
        auto const objectname = static_cast<unsigned short>(10000 + i);
        auto const surfacename = static_cast<unsigned short>(5000 + i);
        auto* s = static_cast<vek::surface*>(addnamed(*e, 4, surfacename));
        s->setcolor({0.5f, 0.25f, 1.0f, 1.0f});
        s->setshine(0.5f);
        auto* obj = static_cast<vek::object*>(addnamed(*e, 7, objectname));
        obj->setkeypos({{float(i) * 0.1f, 1.0f, 2.0f}, {0.0f, 0.0f, 15.0f}, {1.0f, 1.0f, 1.0f}});
        if (i % 2 == 0) {
            obj->createpoints(3);
            obj->setfilename("{prodpath}:objects:cube.vko");
        }
        obj->createsurfacelist(1);
        obj->setsurfaceid(0, surfacename);
        // Nine values in the order of the three triples given to setkeypos; only the first
        // changes, from 0 to 3, so the object moves along one axis.
        addenvelope(*e, envelopename++, objectname, 3,
                    {{0, 1, 2, 0, 0, 15, 1, 1, 1}, {3, 1, 2, 0, 0, 15, 1, 1, 1}});
        addenvelope(*e, envelopename++, objectname, 1, {{0}, {1}});
        addenvelope(*e, envelopename++, surfacename, 3, {{0.25f}, {0.75f}});
    }
    // Called once, after all the elements have been added, because objects and envelopes refer to
    // others by name.
    e->calcpointers();
    return e;
}

void buildscript(benchmark::State& state) {
    // The effect is built outside the loop, so the time covers only the script and its text, which
    // starts anew in each pass.
    auto const e = animatedeffect(static_cast<unsigned short>(state.range(0)));
    vekutil::text const macro("{rtprodpath}");
    unsigned long length = 0;
    for (auto _ : state) {
        vekutil::text out;
        out.initsize(65535);
        if (!SC3D_BuildScript(e.get(), out, false, macro)) {
            state.SkipWithError("the script was dropped");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
        length = out.length();
        benchmark::DoNotOptimize(out.cstring());
    }
    // Uses the length of the last script built. If the cost per object stays level, this rate
    // should stay about the same from 10 to 100 objects.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
    state.counters["characters"] = double(length);
    state.counters["objects"] = double(state.range(0));
}

} // namespace

BENCHMARK(buildscript)->Arg(10)->Arg(30)->Arg(100);
