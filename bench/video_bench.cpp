// Decoding video: a 10-second 1080p25 H.264 clip read frame after frame into a BGRA picture by
// the video decoder, beside FFmpeg's command decoding it to BGRA (`-pix_fmt bgra -f null -`),
// on one thread and on as many as the decoders take (threads 0).
#include "plugins/video/videodecoder.h"
#include "vek/util/image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef VEK_BENCH_FFMPEG

namespace {

namespace fs = std::filesystem;

// 25 frames a second for 10 seconds; it must agree with the rate and duration in clip()'s command,
// as it bounds the read loop and scales both frame rates.
constexpr int clipframes = 250;

// The clip, made once per machine by FFmpeg's command (libx264, CRF 18).
fs::path const& clip() {
    static fs::path const path = [] {
        fs::path const file = fs::temp_directory_path() / "vek_bench_1080p25.mp4";
        // A clip left by an earlier run is taken as it is, so a changed encoding command takes
        // effect only once that file is gone.
        if (!fs::exists(file)) {
            // Encoding goes to a second name, renamed only on success, so an interrupted run
            // leaves nothing that the check above would take for a finished clip. The name still
            // ends in .mp4 because FFmpeg picks the container by it.
            fs::path const partial = file.string() + ".part.mp4";
            std::string const command =
                std::string(
                    VEK_BENCH_FFMPEG
                    " -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=10"
                    " -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p ") +
                partial.string();
            if (std::system(command.c_str()) == 0) {
                fs::rename(partial, file);
            }
        }
        return file;
    }();
    return path;
}

void BM_videodecoder_sequential(benchmark::State& state) {
    int const threads = int(state.range(0));
    std::string const file = clip().string();
    vekutil::image picture;
    for (auto _ : state) {
        // A new decoder each pass puts opening the file inside the measured time, as process
        // start-up is for FFmpeg's command.
        vekvideo::videodecoder decoder;
        decoder.setthreadcount(threads);
        if (!decoder.open(file)) {
            state.SkipWithError(decoder.problem().c_str());
            return;
        }
        for (int k = 0; k < clipframes; ++k) {
            if (!decoder.readframe(k, picture)) {
                state.SkipWithError(decoder.problem().c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(picture.buffer);
    }
    state.SetItemsProcessed(state.iterations() * clipframes);
}
BENCHMARK(BM_videodecoder_sequential)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ffmpeg_bgra(benchmark::State& state) {
    std::string const threads = std::to_string(state.range(0));
    // clip() is called here, before the loop, so a first encoding is not timed.
    std::string const command = std::string(VEK_BENCH_FFMPEG " -nostdin -v error -threads ") +
                                threads + " -filter_threads " + threads + " -i " + clip().string() +
                                " -pix_fmt bgra -f null - > /dev/null 2>&1";
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        // Wall time is reported by hand because the work is done in a child process, whose
        // processor time is not this thread's.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * clipframes);
}
BENCHMARK(BM_ffmpeg_bgra)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

#endif
