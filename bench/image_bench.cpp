// Pixel conversion of video frames: same size, box downscales and field views, each measured
// beside libswscale doing the same work where libswscale is installed.
#include "vek/util/image.h"

#include <benchmark/benchmark.h>

#include <cstdint>

#if defined(VEK_BENCH_SWSCALE)
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#endif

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

struct frame {
    std::uint8_t type;
    std::uint32_t width, height;
};

constexpr frame hd_bgra{18, 1920, 1080};
constexpr frame pal_bgr{2, 720, 576};
constexpr frame pal_bgra{18, 720, 576};

// Rates are source pixels: "Mpix" counts the megapixels read from the source per second.
void countpixels(benchmark::State& state, std::uint32_t width, std::uint32_t height) {
    state.SetItemsProcessed(state.iterations() * std::int64_t(width) * height);
    state.counters["Mpix"] = benchmark::Counter(double(state.iterations()) * width * height / 1e6,
                                                benchmark::Counter::kIsRate);
}

// The source is bottom-up, as frames from hosts usually are; the destination top-down.
void convert(benchmark::State& state, frame from, frame to) {
    vekutil::image const source = makeframe(from.type, 1, from.width, from.height);
    vekutil::image destination = makeframe(to.type, 2, to.width, to.height);
    for (auto _ : state) {
        source.copyconvert(destination);
        benchmark::DoNotOptimize(destination.buffer);
        benchmark::ClobberMemory();
    }
    countpixels(state, from.width, from.height);
}

// One field of the source frame into a destination of half the frame's height.
void convertfield(benchmark::State& state, frame from, frame to) {
    vekutil::image source = makeframe(from.type, 1, from.width, from.height);
    vekutil::image destination = makeframe(to.type, 2, to.width, to.height / 2);
    for (auto _ : state) {
        source.makefield(true);
        source.copyconvert(destination);
        source.makeframe();
        benchmark::DoNotOptimize(destination.buffer);
        benchmark::ClobberMemory();
    }
    countpixels(state, from.width, from.height / 2);
}

void BM_ConvertBgrToBgraSameSize(benchmark::State& state) {
    convert(state, {2, 720, 576}, {18, 720, 576});
}
void BM_ConvertBgraToBgrSameSize(benchmark::State& state) {
    convert(state, {18, 720, 576}, {2, 720, 576});
}
void BM_ConvertBgraToBgrHalfSize(benchmark::State& state) {
    convert(state, {18, 720, 576}, {2, 360, 288});
}
void BM_ConvertBgrToBgraHalfSize(benchmark::State& state) {
    convert(state, {2, 720, 576}, {18, 360, 288});
}
void BM_ConvertHdBgraToPalBgr(benchmark::State& state) {
    convert(state, hd_bgra, pal_bgr);
}
void BM_ConvertPalBgrToBgra(benchmark::State& state) {
    convert(state, pal_bgr, pal_bgra);
}
void BM_ConvertHdBgraFieldToPalBgrField(benchmark::State& state) {
    convertfield(state, hd_bgra, pal_bgr);
}
void BM_ConvertPalBgrFieldToBgraField(benchmark::State& state) {
    convertfield(state, pal_bgr, pal_bgra);
}

BENCHMARK(BM_ConvertBgrToBgraSameSize);
BENCHMARK(BM_ConvertBgraToBgrSameSize);
BENCHMARK(BM_ConvertBgraToBgrHalfSize);
BENCHMARK(BM_ConvertBgrToBgraHalfSize);
BENCHMARK(BM_ConvertHdBgraToPalBgr);
BENCHMARK(BM_ConvertPalBgrToBgra);
BENCHMARK(BM_ConvertHdBgraFieldToPalBgrField);
BENCHMARK(BM_ConvertPalBgrFieldToBgraField);

#if defined(VEK_BENCH_SWSCALE)

AVPixelFormat swsformat(std::uint8_t type) {
    return type == 18 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
}

// The same conversion by libswscale (area averaging where the size changes), reading the source
// bottom-up through a negative stride as copyconvert reads it. A field reads every second row.
void swsconvert(benchmark::State& state, frame from, frame to, bool field) {
    vekutil::image const source = makeframe(from.type, 1, from.width, from.height);
    std::uint32_t const height = field ? from.height / 2 : from.height;
    vekutil::image destination = makeframe(to.type, 2, to.width, field ? to.height / 2 : to.height);
    SwsContext* context = sws_getContext(int(from.width), int(height), swsformat(from.type),
                                         int(to.width), int(destination.height), swsformat(to.type),
                                         SWS_AREA, nullptr, nullptr, nullptr);
    if (context == nullptr) {
        state.SkipWithError("libswscale refused the conversion");
        return;
    }
    int const step = int(source.rowbytes) * (field ? 2 : 1);
    // The top row of the upper field is the frame's top row: the buffer's last row.
    std::uint8_t const* const sourcerows[4] = {source.rowaddress(0), nullptr, nullptr, nullptr};
    int const sourcestrides[4] = {-step, 0, 0, 0};
    std::uint8_t* const destinationrows[4] = {destination.buffer, nullptr, nullptr, nullptr};
    int const destinationstrides[4] = {int(destination.rowbytes), 0, 0, 0};
    for (auto _ : state) {
        sws_scale(context, sourcerows, sourcestrides, 0, int(height), destinationrows,
                  destinationstrides);
        benchmark::DoNotOptimize(destination.buffer);
        benchmark::ClobberMemory();
    }
    sws_freeContext(context);
    countpixels(state, from.width, height);
}

void BM_SwscaleHdBgraToPalBgr(benchmark::State& state) {
    swsconvert(state, hd_bgra, pal_bgr, false);
}
void BM_SwscalePalBgrToBgra(benchmark::State& state) {
    swsconvert(state, pal_bgr, pal_bgra, false);
}
void BM_SwscaleHdBgraFieldToPalBgrField(benchmark::State& state) {
    swsconvert(state, hd_bgra, pal_bgr, true);
}
void BM_SwscalePalBgrFieldToBgraField(benchmark::State& state) {
    swsconvert(state, pal_bgr, pal_bgra, true);
}

BENCHMARK(BM_SwscaleHdBgraToPalBgr);
BENCHMARK(BM_SwscalePalBgrToBgra);
BENCHMARK(BM_SwscaleHdBgraFieldToPalBgrField);
BENCHMARK(BM_SwscalePalBgrFieldToBgraField);

#endif

} // namespace
