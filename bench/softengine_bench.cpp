// Frames per second of the software engine through the library's whole render cycle: a
// dissolve and a turning textured box, at 720 x 576 and 1920 x 1080, on one, two and (at full
// HD) eight threads. Beside them, where installed: FFmpeg's xfade fade on the same two pictures,
// held to the same thread count, reading its inputs from files or holding them in memory, and
// Mesa's llvmpipe (through OSMesa) drawing the same box. items_per_second is frames per second.
// BM_membandwidth measures what one core reads and writes a second, the ceiling of a dissolve.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vek/render/host.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/light.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

#ifdef VEK_SOFTENGINE_MODULE

namespace {

namespace fs = std::filesystem;

vekutil::image pattern(std::uint32_t w, std::uint32_t h, int seed) {
    vekutil::image im;
    im.type = 18;
    im.roworder = 2;
    im.rowalign = 4;
    im.width = im.bufwidth = w;
    im.height = im.bufheight = h;
    im.createbuffer();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            unsigned char* p = im.pixaddress(x, y);
            p[0] = static_cast<unsigned char>((x * 7 + y * 3 + unsigned(seed) * 50) & 0xFF);
            p[1] = static_cast<unsigned char>((x * 13 ^ y * 5) + unsigned(seed) * 90);
            p[2] = static_cast<unsigned char>((x + y * 11) * unsigned(seed + 1));
            p[3] = 255;
        }
    }
    return im;
}

// A product folder holding the engine module, and a configuration that names the engine; made
// once for the whole run.
struct product {
    fs::path root;
    product() {
        root = fs::temp_directory_path() /
               ("vek_softengine_bench_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(root / "product" / "plugins");
        fs::create_symlink(VEK_SOFTENGINE_MODULE, root / "product" / "plugins" / "softengine.so");
        ::setenv("VEK_DRIVE_X", root.c_str(), 1);
        ::setenv("VEK_REGISTRY", root.c_str(), 1);
        vekutil::filesys::addpath("prodpath", "X:product:");
        vekutil::registry key;
        key.create(2, "Software\\vekbench");
        key.setstring("Rend_Engine", "Soft Engine");
    }
    ~product() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

product& theproduct() {
    static product p;
    return p;
}

class picturehost : public vek::host {
  public:
    vekutil::image tracks[2];
    bool getframe(unsigned long track, vekutil::image* image) override {
        if (track < 1 || track > 2) {
            return false;
        }
        image->copyref(tracks[track - 1]);
        return true;
    }
    bool endframe(unsigned long, vekutil::image*) override { return true; }
};

void animate(vek::effect& e, vek::element* target, unsigned short channel,
             std::vector<float> const& from, std::vector<float> const& to) {
    auto* env = static_cast<vek::envelope*>(e.newelement(1, 0.0f, 1.0f, target->getname(), 0, ""));
    env->setattribute(channel);
    env->createkeys(2);
    for (int k = 0; k < 2; ++k) {
        std::vector<float> const& values = k == 0 ? from : to;
        vek::envkey key(static_cast<unsigned short>(values.size()));
        key.settime(float(k));
        key.settype(1);
        key.setvalues(values.data());
        env->setkey(std::size_t(k), key);
    }
    e.addelement(1, env);
}

vek::surface* clipsurface(vek::effect& e, int track) {
    auto* m = static_cast<vek::media*>(e.newelement(3, 0.0f, 1.0f, 0, 0, ""));
    m->setfilename(("Host Video " + std::to_string(track)).c_str());
    e.addelement(3, m);
    auto* s = static_cast<vek::surface*>(e.newelement(4, 0.0f, 1.0f, 0, 0, ""));
    s->setcolor({1, 1, 1, 1});
    s->setmedianame(m->getname());
    e.addelement(4, s);
    return s;
}

// Quads of 4 x 3 (or depth x 3 for the sides) as two clockwise triangles each.
struct quadcorners {
    vek::point3d bl, tl, tr, br;
};

vek::object* quads(vek::effect& e, std::vector<quadcorners> const& faces,
                   std::vector<unsigned short> const& surfaceofface,
                   std::vector<vek::surface*> const& surfaces) {
    auto* o = static_cast<vek::object*>(e.newelement(7, 0.0f, 1.0f, 0, 0, ""));
    o->createpoints(faces.size() * 6);
    o->createsurfacelist(static_cast<unsigned short>(surfaces.size()));
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        o->setsurfaceid(static_cast<unsigned short>(i), surfaces[i]->getname());
    }
    vek::point2d const bl{0, 0}, tl{0, 1}, tr{1, 1}, br{1, 0};
    for (std::size_t f = 0; f < faces.size(); ++f) {
        quadcorners const& q = faces[f];
        vek::point3d const p[6] = {q.bl, q.tl, q.tr, q.bl, q.tr, q.br};
        vek::point2d const t[6] = {bl, tl, tr, bl, tr, br};
        for (int i = 0; i < 6; ++i) {
            o->setpoint(f * 6 + std::size_t(i), p[i]);
            o->setpointtexture(f * 6 + std::size_t(i), t[i]);
        }
        o->setpolysurfacefront(f * 2, surfaceofface[f]);
        o->setpolysurfacefront(f * 2 + 1, surfaceofface[f]);
    }
    e.addelement(7, o);
    return o;
}

// A point light before the box and to its right, with highlights on both clips' surfaces, so
// that the faces' colours and highlights vary across them.
void light(vek::effect& e, vek::options& opts, vek::surface& a, vek::surface& b) {
    opts.setlighting(true);
    opts.setshine(true);
    for (vek::surface* s : {&a, &b}) {
        s->setspecular({1, 1, 1, 1});
        s->setshine(8);
    }
    auto* l = static_cast<vek::light*>(e.newelement(6, 0.0f, 1.0f, 0, 0, ""));
    l->setlighttype(0);
    l->setcolor({0.8f, 0.8f, 0.8f, 1});
    l->setspecular({1, 1, 1, 1});
    l->setkeypos(vek::keypos{{2, 1, 2}, {0, 0, 0}, {1, 1, 1}});
    e.addelement(6, l);
}

void makeeffect(vek::effect& e, bool box, unsigned short antialias, bool lit) {
    e.setname(box ? "Box" : "Dissolve");
    e.settransition(true);
    auto* opts = static_cast<vek::options*>(e.newelement(0, 0.0f, 1.0f, 0, 0, ""));
    opts->setlighting(false);
    opts->setantialias(antialias);
    e.addelement(0, opts);
    vek::surface* a = clipsurface(e, 1);
    vek::surface* b = clipsurface(e, 2);
    if (lit) {
        light(e, *opts, *a, *b);
    }
    quadcorners const front{{-2, -1.5f, 0}, {-2, 1.5f, 0}, {2, 1.5f, 0}, {2, -1.5f, 0}};
    if (!box) {
        quads(e, {front}, {0}, {b});
        vek::object* top = quads(e, {front}, {0}, {a});
        animate(e, top, 1, {0.0f}, {1.0f});
        return;
    }
    // A 4 x 3 x 4 box whose front face fills the frame, turned a quarter about y so that the
    // right face (clip B) comes to the front.
    quadcorners const f{{-2, -1.5f, 2}, {-2, 1.5f, 2}, {2, 1.5f, 2}, {2, -1.5f, 2}};
    quadcorners const r{{2, -1.5f, 2}, {2, 1.5f, 2}, {2, 1.5f, -2}, {2, -1.5f, -2}};
    quadcorners const k{{2, -1.5f, -2}, {2, 1.5f, -2}, {-2, 1.5f, -2}, {-2, -1.5f, -2}};
    quadcorners const l{{-2, -1.5f, -2}, {-2, 1.5f, -2}, {-2, 1.5f, 2}, {-2, -1.5f, 2}};
    vek::object* o = quads(e, {f, r, k, l}, {0, 1, 0, 1}, {a, b});
    animate(e, o, 3, {0, 0, -2, 0, 0, 0, 1, 1, 1}, {0, 0, -2, 0, -90, 0, 1, 1, 1});
}

void enginebench(benchmark::State& state, bool box, unsigned short antialias = 0,
                 bool lit = false) {
    theproduct();
    auto const w = std::uint32_t(state.range(0));
    auto const h = std::uint32_t(state.range(1));
    std::string const threads = std::to_string(state.range(2));
    ::setenv("VEK_SOFTENGINE_THREADS", threads.c_str(), 1);
    auto host = std::make_unique<picturehost>();
    host->getregistry()->open(2, "Software\\vekbench");
    host->tracks[0] = pattern(w, h, 1);
    host->tracks[1] = pattern(w, h, 2);
    vekutil::image dest = pattern(w, h, 3);
    vek::render& r = *host->getrender();
    makeeffect(*r.geteffect(), box, antialias, lit);
    r.geteffect()->calcpointers();
    r.setwidth(w);
    r.setheight(h);
    r.setdest(&dest);
    vek::time t;
    t.rate = 25;
    t.scale = 1;
    t.length = 100;
    r.settime(t);
    r.beginsequence();
    if (r.getengine() == nullptr) {
        state.SkipWithError("the engine module did not load");
        return;
    }
    long position = 0;
    for (auto _ : state) {
        r.setcurrent(position);
        r.beginframe();
        r.renderframe();
        r.endframe();
        position = (position + 1) % 101;
    }
    r.endsequence();
    state.SetItemsProcessed(state.iterations());
}

void BM_softengine_dissolve(benchmark::State& state) {
    enginebench(state, false);
}
void BM_softengine_box(benchmark::State& state) {
    enginebench(state, true);
}
// The same box antialiased with 2 x 2 samples a pixel, at normal quality.
void BM_softengine_box_antialiased(benchmark::State& state) {
    enginebench(state, true, 1);
}
// The box lit by a point light, with highlights, plain and antialiased.
void BM_softengine_box_lit(benchmark::State& state) {
    enginebench(state, true, 0, true);
}
void BM_softengine_box_lit_antialiased(benchmark::State& state) {
    enginebench(state, true, 1, true);
}

void sizesandthreads(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 2}) {
        b->Args({720, 576, threads});
    }
    for (int threads : {1, 2, 8}) {
        b->Args({1920, 1080, threads});
    }
    b->ArgNames({"w", "h", "threads"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_softengine_dissolve)->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_softengine_box)->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_softengine_box_antialiased)->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_softengine_box_lit)->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_softengine_box_lit_antialiased)->Apply(sizesandthreads)->UseRealTime();

// What one core reads and writes a second, through buffers eight times the processor's last
// cache: the limit a dissolve meets. dissolve_fps is that limit for a 1080p four-byte dissolve,
// which reads two pictures and writes one.
void BM_membandwidth(benchmark::State& state) {
    std::size_t const words = std::size_t(256) << 17; // 256 MiB of 8-byte words
    std::vector<std::uint64_t> source(words, 1), destination(words);
    double readseconds = 0.0, writeseconds = 0.0;
    // Four independent 16-byte sums, so that the loads, not the additions, set the pace.
    using lanes = std::uint64_t __attribute__((vector_size(16)));
    lanes sums[4] = {};
    std::uint64_t sum = 0;
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < words; i += 8) {
            for (int k = 0; k < 4; ++k) {
                lanes v;
                std::memcpy(&v, source.data() + i + 2 * std::size_t(k), sizeof v);
                sums[k] += v;
            }
        }
        for (lanes const& l : sums) {
            sum += l[0] + l[1];
        }
        benchmark::DoNotOptimize(sum);
        auto const middle = std::chrono::steady_clock::now();
        std::fill(destination.begin(), destination.end(), sum);
        benchmark::ClobberMemory();
        auto const end = std::chrono::steady_clock::now();
        readseconds += std::chrono::duration<double>(middle - start).count();
        writeseconds += std::chrono::duration<double>(end - middle).count();
    }
    double const bytes = double(words * 8) * double(state.iterations());
    double const read = bytes / readseconds, write = bytes / writeseconds;
    double const picture = 1920.0 * 1080.0 * 4.0;
    state.counters["read_GBps"] = read / 1e9;
    state.counters["write_GBps"] = write / 1e9;
    state.counters["dissolve_fps"] = 1.0 / (2.0 * picture / read + picture / write);
}
BENCHMARK(BM_membandwidth)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs a command and gives the seconds it took, or a negative number when it failed.
double timed(std::string const& command) {
    auto const start = std::chrono::steady_clock::now();
    int const rc = std::system(command.c_str());
    double const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc == 0 ? seconds : -1.0;
}

#ifdef VEK_BENCH_FFMPEG
// The two 1080p pictures as planar RGB files (green, blue, red planes), so that FFmpeg converts
// nothing; written once for the run.
std::vector<fs::path> const& planarpictures() {
    static std::vector<fs::path> const files = [] {
        product& p = theproduct();
        std::uint32_t const w = 1920, h = 1080;
        std::vector<fs::path> out{p.root / "a.gbrp", p.root / "b.gbrp"};
        for (int i = 0; i < 2; ++i) {
            vekutil::image const im = pattern(w, h, i + 1);
            std::vector<char> planes(std::size_t(w) * h * 3);
            for (std::uint32_t y = 0; y < h; ++y) {
                for (std::uint32_t x = 0; x < w; ++x) {
                    unsigned char const* px = im.pixaddress(x, y);
                    std::size_t const at = std::size_t(y) * w + x;
                    planes[at] = char(px[1]);
                    planes[std::size_t(w) * h + at] = char(px[0]);
                    planes[2 * std::size_t(w) * h + at] = char(px[2]);
                }
            }
            std::ofstream(out[std::size_t(i)], std::ios::binary)
                .write(planes.data(), std::streamsize(planes.size()));
        }
        return out;
    }();
    return files;
}

// xfade=transition=fade over the two pictures on `threads` threads: -threads for the codecs and
// -filter_complex_threads for the graph (-filter_threads does not reach a -filter_complex
// graph). From files, each input is read again for every frame; in memory, each input is read
// once and the loop filter repeats its one frame. The time of a short run (start-up, reading)
// is taken off a long one.
void xfadebench(benchmark::State& state, bool inmemory) {
    std::vector<fs::path> const& files = planarpictures();
    std::string const threads = std::to_string(state.range(0));
    auto run = [&](int frames) {
        std::string const input =
            inmemory ? " -f rawvideo -pix_fmt gbrp -s 1920x1080 -framerate 25 -i "
                     : " -f rawvideo -pix_fmt gbrp -s 1920x1080 -framerate 25 -stream_loop -1 -i ";
        std::string const seconds = std::to_string(frames / 25.0 + 1.0);
        std::string const fade = "xfade=transition=fade:duration=" + seconds + ":offset=0";
        std::string const graph = inmemory ? "[0]loop=loop=-1:size=1[a];[1]loop=loop=-1:size=1[b];"
                                             "[a][b]" +
                                                 fade
                                           : "[0][1]" + fade;
        std::string const command = std::string(VEK_BENCH_FFMPEG " -nostdin -v error -threads ") +
                                    threads + " -filter_complex_threads " + threads + input +
                                    files[0].string() + input + files[1].string() +
                                    " -filter_complex \"" + graph + "\" -frames:v " +
                                    std::to_string(frames) + " -f null - > /dev/null 2>&1";
        return timed(command);
    };
    int const frames = 400;
    for (auto _ : state) {
        double const full = run(frames);
        double const brief = run(20);
        if (full < 0 || brief < 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime((full - brief) / (frames - 20));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ffmpeg_xfade(benchmark::State& state) {
    xfadebench(state, false);
}
void BM_ffmpeg_xfade_inmemory(benchmark::State& state) {
    xfadebench(state, true);
}

void threadcounts(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(1)->Arg(2)->Arg(8)->UseManualTime()->Iterations(3);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ffmpeg_xfade)->Apply(threadcounts);
BENCHMARK(BM_ffmpeg_xfade_inmemory)->Apply(threadcounts);
#endif

#ifdef VEK_BENCH_OSMESA
// Mesa's llvmpipe drawing the same box, LP_NUM_THREADS threads; the program times its own
// frames, after creating its context and textures.
void BM_osmesa_box(benchmark::State& state) {
    product& p = theproduct();
    int const frames = 200;
    std::string const out = (p.root / "osmesa.txt").string();
    std::string const command = "LP_NUM_THREADS=" + std::to_string(state.range(2)) + " " +
                                VEK_BENCH_OSMESA + " " + std::to_string(state.range(0)) + " " +
                                std::to_string(state.range(1)) + " " + std::to_string(frames) +
                                " > " + out;
    for (auto _ : state) {
        double seconds = -1.0;
        if (timed(command) >= 0) {
            std::ifstream(out) >> seconds;
        }
        if (seconds <= 0) {
            state.SkipWithError("the OSMesa program failed");
            return;
        }
        state.SetIterationTime(seconds / frames);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_osmesa_box)->Apply(sizesandthreads)->UseManualTime()->Iterations(3);
#endif

} // namespace

#endif
