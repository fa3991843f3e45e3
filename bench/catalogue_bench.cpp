// Frames per second of every shipped effect at 1920 x 1080 through the software engine, on one
// thread and on all cores: the built product folder's effects, played between the two built-in
// test pictures, each iteration the next of 25 frames spread over the whole effect.
// items_per_second is frames per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tools/vek/renderhost.h"
#include "tools/vek/testpictures.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/time.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/nativepath.h"

#if defined(VEK_BENCH_PRODUCT) && defined(VEK_SOFTENGINE_MODULE)

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t width = 1920;
constexpr std::uint32_t height = 1080;
constexpr long frames = 25;

// The configuration store of the run, in a folder of its own, and the product registered.
struct setting {
    fs::path store;
    setting() {
        store = fs::temp_directory_path() /
                ("vek_catalogue_bench_" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(store);
        ::setenv("VEK_REGISTRY", store.c_str(), 1);
        std::string const system = vekutil::systemform(VEK_BENCH_PRODUCT "/");
        vekutil::filesys::addpath("prodpath", vekutil::filesys::tostandard(system.c_str()));
    }
    ~setting() {
        std::error_code ignored;
        fs::remove_all(store, ignored);
    }
};

setting& thesetting() {
    static setting s;
    return s;
}

void playeffect(benchmark::State& state, std::string const& file, int threads) {
    thesetting();
    ::setenv("VEK_SOFTENGINE_THREADS", std::to_string(threads).c_str(), 1);
    vektool::renderhost host;
    host.openconfiguration();
    vek::render& r = *host.getrender();
    if (!r.geteffect()->read(file.c_str())) {
        state.SkipWithError("the effect cannot be read");
        return;
    }
    vekutil::image a;
    vekutil::image b;
    vektool::drawtestpicture(1, width, height, a);
    vektool::drawtestpicture(2, width, height, b);
    host.setclips(a, b, width, height);
    vekutil::image dest;
    dest.type = 18;
    dest.roworder = 2;
    dest.rowalign = 4;
    dest.width = dest.bufwidth = width;
    dest.height = dest.bufheight = height;
    dest.createbuffer();
    r.setwidth(width);
    r.setheight(height);
    r.setdest(&dest);
    vek::time clock;
    clock.rate = 25;
    clock.scale = 1;
    clock.length = frames - 1;
    r.settime(clock);
    r.beginsequence();
    if (r.getengine() == nullptr) {
        state.SkipWithError("no rendering engine");
        r.endsequence();
        return;
    }
    long frame = 0;
    for (auto _ : state) {
        r.setcurrent(frame);
        r.beginframe();
        r.renderframe();
        r.endframe();
        frame = (frame + 1) % frames;
    }
    r.endsequence();
    state.SetItemsProcessed(state.iterations());
}

// Registers a benchmark for each effect file of the product folder and each thread count.
struct registration {
    registration() {
        fs::path const effects = fs::path(VEK_BENCH_PRODUCT) / "effects";
        std::error_code error;
        if (!fs::is_directory(effects, error)) {
            return;
        }
        int const cores = int(std::max(1u, std::thread::hardware_concurrency()));
        for (auto const& entry : fs::recursive_directory_iterator(effects, error)) {
            if (entry.path().extension() != ".vek") {
                continue;
            }
            std::string const group = entry.path().parent_path().filename().string();
            std::string const item = entry.path().stem().string();
            std::string const file = "{prodpath}:effects:" + group + ":" + item + ".vek";
            for (int threads : {1, cores}) {
                benchmark::RegisterBenchmark(
                    ("catalogue/" + group + "/" + item +
                     "/1080p/threads:" + std::to_string(threads))
                        .c_str(),
                    [file, threads](benchmark::State& state) { playeffect(state, file, threads); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
};

registration const registered;

} // namespace

#endif
