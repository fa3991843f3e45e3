// Benchmarks of path conversion with a realistic macro table.
#include "vek/util/filesys.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using vekutil::filesys;
using vekutil::text;

void registertenmacros() {
    // The static runs the registration once, however often the benchmarks call this function.
    static bool const done = [] {
        char const* const names[] = {"prodpath", "devpath", "media", "cache", "fonts",
                                     "temp",     "user",    "share", "work",  "zoo"};
        for (char const* name : names) {
            // "work" becomes "C:Apps:work:", the folder that the path in tostandard lies under; it
            // is the ninth of the ten entries, while tosystem uses the first.
            filesys::addpath(name, (std::string("C:Apps:") + name + ":").c_str());
        }
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

void tosystem(benchmark::State& state) {
    registertenmacros();
    // Built outside the loop, so that only the conversion is timed.
    text const path("{prodpath}:images:digits:backdrop.tga");
    for (auto _ : state) {
        benchmark::DoNotOptimize(filesys::tosystem(path));
    }
    state.SetItemsProcessed(state.iterations());
}

void tostandard(benchmark::State& state) {
    registertenmacros();
    text const path("C:\\Apps\\work\\effects\\subfolder\\transition.vek");
    for (auto _ : state) {
        benchmark::DoNotOptimize(filesys::tostandard(path));
    }
    state.SetItemsProcessed(state.iterations());
}

// Unlike the other two, this does not register the macros itself.
void pathitems(benchmark::State& state) {
    text const path("{prodpath}:images:digits:backdrop.tga");
    for (auto _ : state) {
        benchmark::DoNotOptimize(filesys::getpath(path));
        benchmark::DoNotOptimize(filesys::getbasename(path));
        benchmark::DoNotOptimize(filesys::getextension(path));
    }
    // One item is all three calls together, so the rate is not that of a single call.
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(tosystem);
BENCHMARK(tostandard);
BENCHMARK(pathitems);
