// The vek transitions as frei0r plug-ins at 1920 x 1080: frei0r.vek_dissolve beside frei0r's
// own xfade0r cross-fade, and vek_cube. First the plug-ins alone, called as a host calls them
// (items_per_second is frames per second); then melt rendering 250 frames of each with the
// null consumer, melt and the engine each on one thread or on every core (the time of one
// whole melt run; items_per_second is again frames per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#if defined(VEK_BENCH_FREI0R_MODULES) && defined(VEK_BENCH_XFADE0R)

extern "C" {
#include <frei0r.h>
}

namespace {

namespace fs = std::filesystem;

constexpr unsigned width = 1920;
constexpr unsigned height = 1080;

// The plug-ins need their product folder and a configuration store of their own.
void prepare() {
    static bool const done = [] {
        fs::path const store = fs::temp_directory_path() / "vek-frei0r-bench";
        fs::create_directories(store);
        setenv("VEK_REGISTRY", store.c_str(), 0);
        setenv("VEK_PRODUCT", VEK_BENCH_PRODUCT, 0);
        return true;
    }();
    (void)done;
}

struct plugin {
    explicit plugin(std::string const& file) : handle(dlopen(file.c_str(), RTLD_NOW)) {
        if (handle != nullptr) {
            init = reinterpret_cast<int (*)()>(dlsym(handle, "f0r_init"));
            construct = reinterpret_cast<f0r_instance_t (*)(unsigned, unsigned)>(
                dlsym(handle, "f0r_construct"));
            destruct = reinterpret_cast<void (*)(f0r_instance_t)>(dlsym(handle, "f0r_destruct"));
            set = reinterpret_cast<void (*)(f0r_instance_t, f0r_param_t, int)>(
                dlsym(handle, "f0r_set_param_value"));
            update2 = reinterpret_cast<void (*)(f0r_instance_t, double, uint32_t const*,
                                                uint32_t const*, uint32_t const*, uint32_t*)>(
                dlsym(handle, "f0r_update2"));
        }
    }
    ~plugin() {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    bool ready() const { return handle && init && construct && destruct && set && update2; }

    void* handle;
    int (*init)() = nullptr;
    f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*set)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update2)(f0r_instance_t, double, uint32_t const*, uint32_t const*, uint32_t const*,
                    uint32_t*) = nullptr;
};

std::vector<std::uint32_t> pattern(int seed) {
    std::vector<std::uint32_t> frame(std::size_t(width) * height);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = 0xFF000000u | std::uint32_t(i * 2654435761u * unsigned(seed + 1)) >> 8;
    }
    return frame;
}

// One plug-in's frames, the transition's position moving over 250 frames; threads is the
// soft engine's thread count (VEK_SOFTENGINE_THREADS), 0 for every core.
void mixframes(benchmark::State& state, std::string const& file, int threads) {
    prepare();
    setenv("VEK_SOFTENGINE_THREADS", std::to_string(threads).c_str(), 1);
    plugin p(file);
    if (!p.ready() || p.init() == 0) {
        state.SkipWithError(("cannot load " + file).c_str());
        return;
    }
    f0r_instance_t const instance = p.construct(width, height);
    if (instance == nullptr) {
        state.SkipWithError("the plug-in made no instance");
        return;
    }
    auto const a = pattern(1);
    auto const b = pattern(2);
    std::vector<std::uint32_t> out(a.size());
    int frame = 0;
    for (auto _ : state) {
        double position = (frame++ % 250) / 249.0;
        p.set(instance, &position, 0);
        p.update2(instance, 0.0, a.data(), b.data(), nullptr, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    p.destruct(instance);
    state.SetItemsProcessed(state.iterations());
}

void BM_frei0r_xfade0r(benchmark::State& state) {
    mixframes(state, VEK_BENCH_XFADE0R, 1);
}
void BM_frei0r_vek_dissolve(benchmark::State& state) {
    mixframes(state, std::string(VEK_BENCH_FREI0R_MODULES "/vek_dissolve.so"), int(state.range(0)));
}
void BM_frei0r_vek_cube(benchmark::State& state) {
    mixframes(state, std::string(VEK_BENCH_FREI0R_MODULES "/vek_cube.so"), int(state.range(0)));
}
BENCHMARK(BM_frei0r_xfade0r)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_frei0r_vek_dissolve)
    ->ArgName("engine_threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_frei0r_vek_cube)
    ->ArgName("engine_threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// melt rendering 250 frames of two colour clips mixed by `mixer`, with the null consumer.
// melt_threads 1 is real_time=-1, 0 real_time=-N for N processor cores; engine_threads is the
// soft engine's thread count in each instance (VEK_SOFTENGINE_THREADS, 0 every core). With melt
// on every core, one engine thread an instance keeps the cores from being shared out twice.
void meltrun(benchmark::State& state, std::string const& mixer) {
    prepare();
    unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    std::string const meltthreads = state.range(0) == 1 ? std::string("1") : std::to_string(cores);
    std::string const command =
        std::string("FREI0R_PATH=" VEK_BENCH_FREI0R_MODULES ":" VEK_BENCH_FREI0R_SYSTEM
                    " VEK_SOFTENGINE_THREADS=") +
        std::to_string(state.range(1)) +
        " melt -profile atsc_1080p_25 color:red out=249 color:blue out=249 -mix 250 -mixer " +
        mixer + " progress='0=0;-1=1' -consumer null real_time=-" + meltthreads +
        " terminate_on_pause=1 >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("melt failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 250);
}

void BM_melt_xfade0r(benchmark::State& state) {
    meltrun(state, "frei0r.xfade0r");
}
void BM_melt_vek_dissolve(benchmark::State& state) {
    meltrun(state, "frei0r.vek_dissolve");
}
void BM_melt_vek_cube(benchmark::State& state) {
    meltrun(state, "frei0r.vek_cube");
}
BENCHMARK(BM_melt_xfade0r)
    ->ArgNames({"melt_threads", "engine_threads"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_melt_vek_dissolve)
    ->ArgNames({"melt_threads", "engine_threads"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_melt_vek_cube)
    ->ArgNames({"melt_threads", "engine_threads"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

#endif
