// Benchmarks of a whole effect: a sequence of 1,000 frames through the recording engine
// plug-in (envelopes, morph, normals and media bookkeeping of 20 objects of 2,000 triangles,
// 30 envelopes and two host tracks), and the write and read of that effect's file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/modules/calllog/calllog.h"
#include "tests/modules/engine/engine.h"
#include "vek/render/host.h"
#include "vek/render/render.h"
#include "vek/scene/camera.h"
#include "vek/scene/effect.h"
#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/light.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/fileinfo.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

namespace {

constexpr unsigned long objectcount = 20;
constexpr unsigned long columns = 40;
constexpr unsigned long rows = 25; // 40 x 25 quads, two triangles each: 2,000 triangles
constexpr unsigned long morphsets = 3;
// With one keypos envelope for each object and two for the camera: 30 envelopes.
constexpr unsigned long morphenvelopes = 8;
constexpr long framecount = 1000;
constexpr std::uint32_t trackwidth = 720;
constexpr std::uint32_t trackheight = 480;
constexpr char const configkey[] = "Software\\vekbench";
constexpr char const effectpath[] = "{prodpath}:effects:sequence.vek";

// A folder of the benchmark's own, removed when the program ends: the product folder below it
// (with the recording engine linked into its plug-ins) and the configuration store.
std::filesystem::path const& benchfolder() {
    // Never destroyed: the removal at exit still reads it.
    static auto const* const folder = new std::filesystem::path([] {
        auto const root = std::filesystem::temp_directory_path() /
                          ("vekbench-sequence-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(root / "product" / "plugins");
        std::filesystem::create_symlink(VEK_BENCH_ENGINE, root / "product/plugins/engine.so");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(benchfolder(), ignored);
        });
        return root;
    }());
    return *folder;
}

// Drive Y is the benchmark folder, "{prodpath}" its product folder. Other benchmarks of the
// program register their own product folder, so each benchmark here enters its own again.
void enterbenchfolder() {
    std::filesystem::path const& folder = benchfolder();
    ::setenv("VEK_DRIVE_Y", folder.c_str(), 1);
    ::setenv("VEK_REGISTRY", folder.c_str(), 1);
    vekutil::filesys::addpath("prodpath", "Y:product:");
}

// The configuration chooses the recording engine.
void configure() {
    vekutil::registry key;
    key.create(2, configkey);
    key.setstring("Rend_Engine", vektest::engine::name);
}

// The host: the two video tracks are pictures of its own, lent to the media elements for a
// frame.
class trackhost : public vek::host {
  public:
    trackhost() {
        for (vekutil::image& track : tracks) {
            track.type = 18;
            track.width = track.bufwidth = trackwidth;
            track.height = track.bufheight = trackheight;
            track.rowalign = 4;
            track.createbuffer();
        }
    }

    bool getframe(unsigned long track, vekutil::image* image) override {
        if (track == 0 || track > tracks.size()) {
            return false;
        }
        image->copyref(tracks[track - 1]);
        ++delivered;
        return true;
    }
    bool endframe(unsigned long /*track*/, vekutil::image* image) override {
        image->init();
        return true;
    }

    unsigned long delivered = 0;

  private:
    std::vector<vekutil::image> tracks = std::vector<vekutil::image>(2);
};

// The grid's corner (c, r) in morph stage k: a wave that moves with the stage.
vek::point3d corner(unsigned long c, unsigned long r, unsigned long k) {
    float const x = float(c) * 0.1f - 2.0f;
    float const y = float(r) * 0.1f - 1.25f;
    float const z = 0.2f * std::sin(x * 3.0f + float(k)) * std::cos(y * 2.0f);
    return {x, y, z};
}

// A grid of 2,000 triangles with its morph sets, its coincident corners tied in share rings,
// on one surface of the effect.
std::unique_ptr<vek::object> makegrid(unsigned short surfacename) {
    auto o = std::make_unique<vek::object>();
    unsigned long const triangles = 2 * columns * rows;
    o->createpoints(3 * triangles);
    o->createmorphsets(morphsets);
    o->createsurfacelist(1);
    o->setsurfaceid(0, surfacename);
    std::map<std::pair<unsigned long, unsigned long>, std::vector<unsigned long>> rings;
    unsigned long point = 0;
    auto place = [&](unsigned long c, unsigned long r) {
        for (unsigned long k = 0; k < morphsets; ++k) {
            o->setmorphpoint(k, point, corner(c, r, k));
        }
        o->setpoint(point, corner(c, r, 0));
        o->setpointtexture(point, {float(c) / float(columns), float(r) / float(rows)});
        o->setpointcolor(point, {1.0f, 1.0f, 1.0f, 1.0f});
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
            o->setpointshare(ring[i], ring[(i + 1) % ring.size()]);
        }
    }
    return o;
}

vek::envkey key(float time, std::vector<float> const& values) {
    vek::envkey k(static_cast<unsigned short>(values.size()));
    k.settime(time);
    k.setvalues(values.data());
    return k;
}

void addenvelope(vek::effect& e, unsigned short target, unsigned short channel,
                 std::vector<vek::envkey> const& keys) {
    auto* env =
        static_cast<vek::envelope*>(e.newelement(1, 0.0f, 1.0f, target, 0, vekutil::blank_text));
    env->setattribute(channel);
    for (vek::envkey const& k : keys) {
        env->insertkey(k);
    }
    e.addelement(1, env);
}

// A keypos curve: from off screen through a turn to the place of object i.
std::vector<vek::envkey> flight(unsigned long i) {
    float const x = float(i % 5) - 2.0f;
    float const y = float(i / 5) - 1.5f;
    return {key(0.0f, {x * 4.0f, y * 4.0f, -20.0f, 0, 0, 0, 1, 1, 1}),
            key(0.4f, {x * 2.0f, y * 2.0f, -8.0f, 30, 60, 0, 1.5f, 1.5f, 1.5f}),
            key(1.0f, {x, y, -5.0f, 0, 0, 90, 1, 1, 1})};
}

// The effect: options, two media elements on the host tracks, a surface textured by each and
// two plain ones, a camera, a light, 20 mesh objects (whose mesh files are written into the
// product folder) and their envelopes.
void buildeffect(vek::effect& e) {
    e.setname("Sequence Benchmark");
    e.setdesc("Twenty flying grids over two host tracks");

    auto* o = static_cast<vek::options*>(e.newelement(0, 0.0f, 1.0f, 0, 0, vekutil::blank_text));
    o->setlighting(true);
    o->setrendertype(0);
    o->setflightrotation(30.0f);
    o->setobjectrotation(true);
    e.addelement(0, o);

    std::vector<unsigned short> surfaces;
    for (unsigned long track = 1; track <= 2; ++track) {
        auto* md = static_cast<vek::media*>(e.newelement(3, 0.0f, 1.0f, 0, 0, vekutil::blank_text));
        md->setfilename(("Host Video " + std::to_string(track)).c_str());
        e.addelement(3, md);
        auto* s =
            static_cast<vek::surface*>(e.newelement(4, 0.0f, 1.0f, 0, 0, vekutil::blank_text));
        s->setmedianame(md->getname());
        s->setsmooth(true);
        e.addelement(4, s);
        surfaces.push_back(s->getname());
    }
    for (float shade : {0.4f, 0.8f}) {
        auto* s =
            static_cast<vek::surface*>(e.newelement(4, 0.0f, 1.0f, 0, 0, vekutil::blank_text));
        s->setcolor({shade, shade, 1.0f, 1.0f});
        s->setsmooth(true);
        e.addelement(4, s);
        surfaces.push_back(s->getname());
    }

    auto* cam = static_cast<vek::camera*>(e.newelement(5, 0.0f, 1.0f, 0, 0, vekutil::blank_text));
    e.addelement(5, cam);
    auto* lamp = static_cast<vek::light*>(e.newelement(6, 0.0f, 1.0f, 0, 0, vekutil::blank_text));
    lamp->setcolor({1.0f, 0.9f, 0.8f, 1.0f});
    e.addelement(6, lamp);

    std::vector<std::unique_ptr<vek::object>> grids;
    for (unsigned short s : surfaces) {
        grids.push_back(makegrid(s));
    }
    for (unsigned long i = 0; i < objectcount; ++i) {
        auto* obj = new vek::object(*grids[i % grids.size()]);
        obj->setname(e.newelementid(7));
        obj->settransition(i % 2 == 0);
        std::string const file = "{prodpath}:objects:grid " + std::to_string(i) + ".vko";
        obj->setfilename(file.c_str());
        obj->writefile(file.c_str());
        e.addelement(7, obj);
    }

    for (unsigned long i = 0; i < objectcount; ++i) {
        addenvelope(e, e.getlistitem(7, i)->getname(), 3, flight(i));
    }
    for (unsigned long i = 0; i < morphenvelopes; ++i) {
        addenvelope(e, e.getlistitem(7, i)->getname(), 2,
                    {key(0.0f, {0.0f}), key(0.5f, {1.0f}), key(1.0f, {0.0f})});
    }
    addenvelope(e, cam->getname(), 5,
                {key(0.0f, {0, 0, 10, 0, 0, 0, 1, 1, 1}), key(1.0f, {0, 1, 6, 10, 0, 0, 1, 1, 1})});
    addenvelope(e, cam->getname(), 1, {key(0.0f, {45.0f}), key(1.0f, {35.0f})});
    e.calcpointers();
}

// 1,000 frames of the effect through the engine plug-in: one sequence per iteration.
void BM_Sequence1000Frames(benchmark::State& state) {
    enterbenchfolder();
    configure();
    trackhost h;
    if (!h.getregistry()->open(2, configkey)) {
        state.SkipWithError("configuration key missing");
        return;
    }
    vek::render& r = *h.getrender();
    buildeffect(*r.geteffect());
    r.gettime().rate = 25;
    r.gettime().scale = 1;
    r.gettime().length = framecount;
    r.setwidth(trackwidth);
    r.setheight(trackheight);
    r.beginsequence();
    if (r.getengine() == nullptr) {
        state.SkipWithError("the recording engine was not made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        vektest::calllog::clear();
        state.ResumeTiming();
        r.beginsequence();
        for (long f = 0; f < framecount; ++f) {
            r.setcurrent(f);
            r.beginframe();
            r.renderframe();
            r.endframe();
        }
        r.endsequence();
    }
    if (vektest::calllog::count("engine render") != framecount) {
        state.SkipWithError("the engine did not render every frame");
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations() * framecount), benchmark::Counter::kIsRate);
    state.counters["trackframes"] = double(h.delivered);
}
BENCHMARK(BM_Sequence1000Frames)->Unit(benchmark::kMillisecond);

std::uintmax_t filebytes(vekutil::text const& name) {
    vekutil::fileinfo info;
    vekutil::filesys::getinfo(name, info);
    return info.filesize;
}

// The file benchmarks count wall-clock time: a write returns only once the file is on disk.

// The effect file's write, alone (the mesh files are written once, while the effect is built).
void BM_EffectFileWrite(benchmark::State& state) {
    enterbenchfolder();
    trackhost h;
    vek::effect& e = *h.getrender()->geteffect();
    buildeffect(e);
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.write(effectpath));
    }
    auto const bytes = filebytes(effectpath);
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
    state.counters["filebytes"] = double(bytes);
}
BENCHMARK(BM_EffectFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The effect file's read, which loads the 20 mesh files its objects name.
void BM_EffectFileRead(benchmark::State& state) {
    enterbenchfolder();
    trackhost h;
    vek::effect& e = *h.getrender()->geteffect();
    buildeffect(e);
    e.write(effectpath);
    std::uintmax_t bytes = filebytes(effectpath);
    std::uintmax_t const effectbytes = bytes;
    for (unsigned long i = 0; i < objectcount; ++i) {
        auto const* obj = static_cast<vek::object const*>(e.getlistitem(7, i));
        bytes += filebytes(obj->getfilename());
    }
    vek::effect copy;
    for (auto _ : state) {
        benchmark::DoNotOptimize(copy.read(effectpath));
    }
    if (copy != e) {
        state.SkipWithError("the effect read differs from the one written");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
    state.counters["filebytes"] = double(effectbytes);
    state.counters["meshbytes"] = double(bytes - effectbytes);
}
BENCHMARK(BM_EffectFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
