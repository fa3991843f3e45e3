// Benchmarks of chunk streams: writing and reading many small or a few large chunks.
#include "vek/util/file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using vekutil::chunk;
using vekutil::file;

std::uint32_t const magic = vekutil::chunkid("VEKE");

// A chunk with `size` payload bytes, each 0x42. The size is set before allocate(), which takes no
// argument and so can learn the length only from the chunk; the memset then relies on that many
// bytes being there.
chunk filled(std::uint32_t size) {
    chunk c;
    c.id = vekutil::chunkid("DATA");
    c.size = size;
    c.allocate();
    std::memset(c.data, 0x42, size);
    return c;
}

// A folder of the benchmark's own, reached as drive X.
std::string const& benchfile() {
    // The first call makes the folder, sets the drive variable and registers the removal; later
    // calls only return the name. The process id keeps runs at the same time in separate folders.
    static std::string const name = [] {
        auto const folder =
            std::filesystem::temp_directory_path() / ("vekbench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ::setenv("VEK_DRIVE_X", folder.c_str(), 1);
        // std::atexit takes a plain function pointer, so the lambda cannot capture the folder and
        // reads it back from VEK_DRIVE_X. The variable must still name this folder at exit, as
        // whatever it names is deleted.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::getenv("VEK_DRIVE_X"), ignored);
        });
        return std::string("X:bench.vek");
    }();
    return name;
}

void setcounters(benchmark::State& state) {
    auto const chunks = state.iterations() * state.range(0);
    state.SetItemsProcessed(chunks);
    // Each chunk counts 8 bytes beyond its payload: 100000 chunks of 64 bytes make 7,200,000 bytes
    // an iteration.
    state.SetBytesProcessed(chunks * (state.range(1) + 8));
}

void memorywrite(benchmark::State& state) {
    chunk const c = filled(std::uint32_t(state.range(1)));
    for (auto _ : state) {
        // A new stream each iteration, so its growth from empty is part of the time.
        file f;
        f.create(nullptr, magic, 1);
        for (long i = 0; i < state.range(0); ++i) {
            f.writechunk(c);
        }
        benchmark::DoNotOptimize(f.getmemptr());
    }
    setcounters(state);
}

void memoryread(benchmark::State& state) {
    file writer;
    writer.create(nullptr, magic, 1);
    chunk const c = filled(std::uint32_t(state.range(1)));
    for (long i = 0; i < state.range(0); ++i) {
        writer.writechunk(c);
    }
    // The written stream is copied out once, untimed; each iteration then opens the block from its
    // start.
    std::vector<unsigned char> block(writer.getmemptr(), writer.getmemptr() + writer.getmemsize());
    for (auto _ : state) {
        file f;
        f.create(block.data(), magic, 0);
        chunk in;
        while (f.readchunk(in) == 0) {
            benchmark::DoNotOptimize(in.data);
        }
    }
    setcounters(state);
}

void diskwrite(benchmark::State& state) {
    chunk const c = filled(std::uint32_t(state.range(1)));
    for (auto _ : state) {
        file f;
        f.create(benchfile().c_str(), magic, 1);
        for (long i = 0; i < state.range(0); ++i) {
            f.writechunk(c);
        }
        // Closing is inside the loop and so is timed with the writes.
        f.close();
    }
    setcounters(state);
}

void diskread(benchmark::State& state) {
    {
        // The inner block destroys the writer before the timed loop opens the same file for
        // reading.
        file writer;
        writer.create(benchfile().c_str(), magic, 1);
        chunk const c = filled(std::uint32_t(state.range(1)));
        for (long i = 0; i < state.range(0); ++i) {
            writer.writechunk(c);
        }
    }
    for (auto _ : state) {
        file f;
        f.create(benchfile().c_str(), magic, 0);
        chunk in;
        // A result other than 0 ends the pass; one chunk object serves all the reads.
        while (f.readchunk(in) == 0) {
            benchmark::DoNotOptimize(in.data);
        }
    }
    setcounters(state);
}

} // namespace

// Small chunks at n and 10 n show that memory writing stays linear.
BENCHMARK(memorywrite)
    ->Args({10000, 64})
    ->Args({100000, 64})
    ->Args({1000000, 64})
    ->Args({100, 1 << 20})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(memoryread)->Args({100000, 64})->Args({100, 1 << 20})->Unit(benchmark::kMillisecond);
BENCHMARK(diskwrite)->Args({100000, 64})->Args({100, 1 << 20})->Unit(benchmark::kMillisecond);
BENCHMARK(diskread)->Args({100000, 64})->Args({100, 1 << 20})->Unit(benchmark::kMillisecond);
