// End-to-end benchmarks of the vek command beside the FFmpeg command doing the same job, both
// timed by the wall clock: 50 frames of a 1080p dissolve between two pictures written as PNG
// frames (zlib level 2) and as H.264 (libx264, CRF 18, preset medium), and a join of two 10-second
// 1080p25 H.264 clips with sound by a 1-second dissolve (and by the Cube), each at one thread
// and at all (threads:0); and joins of two 10-second and two 60-second clips by vek copying the
// pictures and sound outside the transition, by vek encoding all, and by FFmpeg's fade. "One
// thread" holds every part to one thread: vek's engine, decoders and encoders, FFmpeg's decoders,
// filter graph and encoder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

struct workspace {
    fs::path root;

    workspace()
        : root(fs::temp_directory_path() /
               ("vek-command-bench-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(root);
    }
    ~workspace() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Runs a shell command in the folder; its wall time in seconds, or -1 when it fails.
    double run(std::string const& command) const {
        auto const start = std::chrono::steady_clock::now();
        int const status = std::system(("cd '" + root.string() + "' && " + command).c_str());
        auto const end = std::chrono::steady_clock::now();
        return status == 0 ? std::chrono::duration<double>(end - start).count() : -1.0;
    }

    // The vek command with a configuration of its own (the default engine) and the threads.
    std::string vek(int threads) const {
        std::string const env = "VEK_REGISTRY='" + (root / "store").string() + "' ";
        std::string const cap =
            threads > 0 ? "VEK_SOFTENGINE_THREADS=" + std::to_string(threads) + " " : std::string();
        return env + cap + VEK_BENCH_TOOL + " ";
    }
};

std::string const ffmpeg = std::string(VEK_BENCH_FFMPEG) + " -nostdin -v error -y ";

// The pictures and clips, made once for every benchmark.
workspace const& theworkspace() {
    static workspace const* const w = [] {
        auto* made = new workspace;
        std::string const size = "1920x1080";
        char const* const sources[2] = {"testsrc2", "smptehdbars"};
        char const* const tones[2] = {"440", "660"};
        for (int i = 0; i < 2; ++i) {
            std::string const name(1, char('a' + i));
            made->run(ffmpeg + "-f lavfi -i " + sources[i] + "=size=" + size +
                      ":rate=25 -frames:v 1 " + name + ".png");
            made->run(ffmpeg + "-f lavfi -i " + sources[i] + "=size=" + size +
                      ":rate=25:duration=10 -f lavfi -i sine=frequency=" + tones[i] +
                      ":sample_rate=48000:duration=10 -c:v libx264 -crf 18 -preset medium "
                      "-pix_fmt yuv420p -c:a aac -shortest " +
                      name + ".mp4");
        }
        return made;
    }();
    return *w;
}

// A decoder's threads before its input, the encoder's before the output.
std::string codecthreads(int threads) {
    return threads > 0 ? "-threads " + std::to_string(threads) + " " : std::string();
}

// The filter graph's threads; given before the inputs.
std::string graphthreads(int threads) {
    return threads > 0 ? "-filter_complex_threads " + std::to_string(threads) + " " : std::string();
}

void timeeach(benchmark::State& state, std::string const& command, std::string const& clean) {
    workspace const& w = theworkspace();
    for (auto _ : state) {
        w.run(clean);
        double const seconds = w.run(command);
        if (seconds < 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// The render benchmarks: argument 0 the output (0 PNG frames, 1 H.264), argument 1 threads.
std::string const renderout[2] = {"frames", "render.mp4"};

void BM_vek_render(benchmark::State& state) {
    int const threads = int(state.range(1));
    std::string const out = renderout[state.range(0)];
    timeeach(state,
             theworkspace().vek(threads) +
                 "render Dissolve --from a.png --to b.png --frames 50 --size 1920x1080 --threads " +
                 std::to_string(threads) + " --out " + out + " >/dev/null",
             "rm -rf " + out);
}

void BM_ffmpeg_render(benchmark::State& state) {
    int const threads = int(state.range(1));
    std::string const codec = codecthreads(threads);
    std::string const inputs =
        codec + "-loop 1 -framerate 25 -i a.png " + codec + "-loop 1 -framerate 25 -i b.png ";
    std::string const graph =
        "-filter_complex \"[0][1]xfade=transition=fade:duration=2:offset=0\" -frames:v 50 ";
    std::string const out =
        state.range(0) == 0 ? "-pix_fmt rgb24 -compression_level 2 -pred up frames/frame%04d.png"
                            : "-c:v libx264 -crf 18 -preset medium -pix_fmt yuv420p render.mp4";
    timeeach(state, ffmpeg + graphthreads(threads) + inputs + graph + codec + out,
             "rm -rf frames render.mp4 && mkdir frames");
}

// The join benchmarks: argument 0 the effect (0 Dissolve, 1 Cube; FFmpeg has only the fade),
// argument 1 threads.
void BM_vek_join(benchmark::State& state) {
    int const threads = int(state.range(1));
    char const* const effect = state.range(0) == 0 ? "Dissolve" : "Cube";
    timeeach(state,
             theworkspace().vek(threads) + "join a.mp4 b.mp4 --effect " + effect +
                 " --duration 1 --threads " + std::to_string(threads) +
                 " --out join.mp4 >/dev/null",
             "rm -f join.mp4");
}

void BM_ffmpeg_join(benchmark::State& state) {
    int const threads = int(state.range(1));
    std::string const codec = codecthreads(threads);
    timeeach(state,
             ffmpeg + graphthreads(threads) + codec + "-i a.mp4 " + codec + "-i b.mp4 " +
                 "-filter_complex \"[0][1]xfade=transition=fade:duration=1:offset=9;"
                 "[0:a][1:a]acrossfade=d=1\" " +
                 codec + "-c:v libx264 -crf 18 -preset medium -pix_fmt yuv420p join.mp4",
             "rm -f join.mp4");
}

// Clips of `seconds` for the joins that copy: 1080p25 H.264 with stereo AAC sound and a keyframe
// every 2 seconds, as cameras and streaming services write them; made once a length, named
// gopA<seconds>.mp4 and gopB<seconds>.mp4.
std::string gopclip(char clip, long seconds) {
    static std::set<long> made;
    std::string const name = std::string("gop") + clip + std::to_string(seconds) + ".mp4";
    if (made.insert(seconds * 2 + (clip == 'A' ? 0 : 1)).second) {
        bool const a = clip == 'A';
        theworkspace().run(ffmpeg + "-f lavfi -i " + (a ? "testsrc2" : "smptehdbars") +
                           "=size=1920x1080:rate=25:duration=" + std::to_string(seconds) +
                           " -f lavfi -i sine=frequency=" + (a ? "440" : "660") +
                           ":sample_rate=48000:duration=" + std::to_string(seconds) +
                           " -c:v libx264 -crf 18 -preset veryfast -g 50 -pix_fmt yuv420p "
                           "-c:a aac -ac 2 -shortest " +
                           name);
    }
    return name;
}

// The joins of two clips of argument 0 seconds by a 1-second dissolve, all threads: vek by
// copying (argument 1 = 0) and encoding all (1), and FFmpeg's fade.
void BM_vek_smartjoin(benchmark::State& state) {
    long const seconds = long(state.range(0));
    std::string const a = gopclip('A', seconds);
    std::string const b = gopclip('B', seconds);
    timeeach(state,
             theworkspace().vek(0) + "join " + a + " " + b + " --effect Dissolve --duration 1 " +
                 (state.range(1) == 0 ? "--smart" : "--whole") + " --out join.mp4 >/dev/null",
             "rm -f join.mp4");
}

void BM_ffmpeg_xfadejoin(benchmark::State& state) {
    long const seconds = long(state.range(0));
    std::string const a = gopclip('A', seconds);
    std::string const b = gopclip('B', seconds);
    timeeach(state,
             ffmpeg + "-i " + a + " -i " + b +
                 " -filter_complex \"[0][1]xfade=transition=fade:duration=1:offset=" +
                 std::to_string(seconds - 1) + ";[0:a][1:a]acrossfade=d=1\" " +
                 "-c:v libx264 -crf 18 -preset medium -pix_fmt yuv420p join.mp4",
             "rm -f join.mp4");
}

void outputsandthreads(benchmark::internal::Benchmark* b) {
    b->ArgNames({"out", "threads"});
    for (int threads : {1, 0}) {
        for (int out : {0, 1}) {
            b->Args({out, threads});
        }
    }
}

void effectsandthreads(benchmark::internal::Benchmark* b) {
    b->ArgNames({"effect", "threads"});
    for (int threads : {1, 0}) {
        for (int effect : {0, 1}) {
            b->Args({effect, threads});
        }
    }
}

BENCHMARK(BM_vek_render)
    ->Apply(outputsandthreads)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ffmpeg_render)
    ->Apply(outputsandthreads)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vek_join)
    ->Apply(effectsandthreads)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vek_smartjoin)
    ->ArgNames({"seconds", "whole"})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({60, 0})
    ->Args({60, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ffmpeg_xfadejoin)
    ->ArgNames({"seconds"})
    ->Arg(10)
    ->Arg(60)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ffmpeg_join)
    ->ArgNames({"effect", "threads"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
