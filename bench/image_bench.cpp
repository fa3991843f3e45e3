// Pixel conversion of a PAL-sized frame: same size and a 2:1 box downscale.
#include "vek/util/image.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

vekutil::image makeframe(std::uint8_t type, std::uint8_t roworder, std::uint32_t width,
                         std::uint32_t height) {
    vekutil::image im;
    im.type = type;
    im.roworder = roworder;
    im.rowalign = 4;
    im.width = im.bufwidth = width;
    im.height = im.bufheight = height;
    im.createbuffer();
    for (std::uint32_t k = 0; k < im.bufbytes; ++k) {
        im.buffer[k] = std::uint8_t(k * 13 + 7);
    }
    return im;
}

// Items are source pixels: the rate is pixels per second read from the source.
void convert(benchmark::State& state, std::uint8_t from, std::uint8_t to, std::uint32_t divisor) {
    vekutil::image const source = makeframe(from, 1, 720, 576);
    vekutil::image destination = makeframe(to, 2, 720 / divisor, 576 / divisor);
    for (auto _ : state) {
        source.copyconvert(destination);
        benchmark::DoNotOptimize(destination.buffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(720) * 576);
}

void BM_ConvertBgrToBgraSameSize(benchmark::State& state) {
    convert(state, 2, 18, 1);
}
void BM_ConvertBgraToBgrSameSize(benchmark::State& state) {
    convert(state, 18, 2, 1);
}
void BM_ConvertBgraToBgrHalfSize(benchmark::State& state) {
    convert(state, 18, 2, 2);
}
void BM_ConvertBgrToBgraHalfSize(benchmark::State& state) {
    convert(state, 2, 18, 2);
}

BENCHMARK(BM_ConvertBgrToBgraSameSize);
BENCHMARK(BM_ConvertBgraToBgrSameSize);
BENCHMARK(BM_ConvertBgraToBgrHalfSize);
BENCHMARK(BM_ConvertBgrToBgraHalfSize);

} // namespace
