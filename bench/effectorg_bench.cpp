// Benchmarks of the effect catalogue: a scan of 500 effect files, and a read of its cache.
#include "vek/render/effectorg.h"
#include "vek/util/filesys.h"
#include "vek/util/littleendian.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int groupcount = 10;
constexpr int filespergroup = 50;

std::string u32(std::uint32_t v) {
    unsigned char b[4];
    vekutil::le::put32(b, v);
    return std::string(reinterpret_cast<char*>(b), 4);
}

std::string stored(std::string const& s) {
    return u32(std::uint32_t(s.size())) + s;
}

// An effect file as the effect writer lays it out: the magic and a "HED2" header chunk.
std::string effectfile(std::string const& name) {
    unsigned char half[4];
    vekutil::le::putfloat(half, 0.5f);
    std::string const header = stored(name) + stored("A transition for the benchmark") +
                               std::string(reinterpret_cast<char*>(half), 4) + stored("") +
                               stored("") + std::string(1, '\1') + std::string(4, '\0');
    return "VEKE" + std::string("HED2") + u32(std::uint32_t(header.size())) + header;
}

// Removes a folder with everything in it when the program ends.
struct removeonexit {
    std::filesystem::path folder;
    ~removeonexit() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

std::filesystem::path makeproductfolder() {
    auto const root = std::filesystem::temp_directory_path() /
                      ("vekbench-orgs-" + std::to_string(std::random_device()()));
    for (int g = 0; g < groupcount; ++g) {
        auto const group = root / "effects" / ("Group " + std::to_string(g));
        std::filesystem::create_directories(group);
        for (int f = 0; f < filespergroup; ++f) {
            std::string const name = "Effect " + std::to_string(f);
            std::ofstream(group / (name + ".vek"), std::ios::binary) << effectfile(name);
        }
    }
    ::setenv("VEK_DRIVE_X", root.c_str(), 1);
    vekutil::filesys::addpath("prodpath", "X:");
    return root;
}

// A product folder of the benchmark's own, reached as drive X, with 500 effect files in ten
// groups; removed after the folder's path, which outlives it, when the program ends.
std::filesystem::path const& productfolder() {
    static std::filesystem::path const folder = makeproductfolder();
    static removeonexit const cleanup{folder};
    return folder;
}

void removecache() {
    std::error_code ignored;
    std::filesystem::remove(productfolder() / "orgs" / "effects.org", ignored);
}

// Construction without a cache: a scan of every group and file header, then the cache write.
void BM_EffectorgBuild500(benchmark::State& state) {
    productfolder();
    for (auto _ : state) {
        state.PauseTiming();
        removecache();
        state.ResumeTiming();
        vek::effectorg org;
        benchmark::DoNotOptimize(org.getgroupcount());
    }
    state.SetItemsProcessed(state.iterations() * groupcount * filespergroup);
}
BENCHMARK(BM_EffectorgBuild500)->Unit(benchmark::kMillisecond);

// Construction from the cache the scan wrote.
void BM_EffectorgReadCache500(benchmark::State& state) {
    productfolder();
    removecache();
    { vek::effectorg scan; }
    for (auto _ : state) {
        vek::effectorg org;
        benchmark::DoNotOptimize(org.getitemcount(org.getgroupname(0)));
    }
    state.SetItemsProcessed(state.iterations() * groupcount * filespergroup);
}
BENCHMARK(BM_EffectorgReadCache500)->Unit(benchmark::kMillisecond);

} // namespace
