// Tests of `vek render` with video clips and video output, and of `vek join`, running the built
// command on clips that FFmpeg makes at test time and reading what it writes back through FFmpeg.
// Each clip's frames carry their own number in eight black or white stripes, so every frame of
// the output can be traced to the frame of A or B it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/modules/blend/blend.h"
#include "tests/testsupport/commandrun.h"
#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/scene/effect.h"
#include "vek/scene/media.h"
#include "vek/util/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr int clipwidth = 64;
constexpr int clipheight = 48;

std::string slurp(fs::path const& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using outcome = vektest::commandoutcome;

// Runs a shell command in the folder; its output goes through files in the folder above.
outcome shell(fs::path const& folder, std::string const& command) {
    return vektest::runcommand("(" + command + ")", folder, folder.parent_path(), "");
}

// The picture of frame n of a clip: grey, a white band at the top, and bit b of n as a white
// (1) or black (0) stripe in columns 8b to 8b + 7, rows 16 to 31.
void drawnumbered(int n, std::vector<unsigned char>& rgb) {
    rgb.assign(std::size_t(clipwidth) * clipheight * 3, 100);
    for (int y = 0; y < clipheight; ++y) {
        for (int x = 0; x < clipwidth; ++x) {
            unsigned char* p = &rgb[(std::size_t(y) * clipwidth + x) * 3];
            if (y < 8) {
                p[0] = p[1] = p[2] = 255;
            } else if (y >= 16 && y < 32) {
                p[0] = p[1] = p[2] = ((n >> (x / 8)) & 1) != 0 ? 255 : 0;
            }
        }
    }
}

// The number that a frame of w x h RGB pixels shows, its clip placed at (x0, y0), unscaled or
// widened by xscale.
int numberof(unsigned char const* rgb, int w, int x0 = 0, int y0 = 0, double xscale = 1.0) {
    int n = 0;
    for (int b = 0; b < 8; ++b) {
        int const x = x0 + int((8 * b + 4) * xscale);
        unsigned char const* p = rgb + std::size_t(((y0 + 24) * w + x) * 3);
        n |= (p[0] > 128 ? 1 : 0) << b;
    }
    return n;
}

// A video read back by FFmpeg as RGB frames.
struct decoded {
    int width = 0;
    int height = 0;
    std::vector<std::vector<unsigned char>> frames;
    std::vector<int> numbers() const {
        std::vector<int> n;
        for (auto const& f : frames) {
            n.push_back(numberof(f.data(), width));
        }
        return n;
    }
};

class videotool : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};
    vektest::scopedenv registry{"VEK_REGISTRY", (temp.path() / "store").string()};
    vektest::scopedenv productenv{"VEK_PRODUCT", product.path().string()};
    fs::path work = temp.path() / "work";

    void SetUp() override {
        fs::create_directories(work);
        product.addmodule(VEK_FIXTURE_BLEND, "blend.so");
        // The blending engine shows these effects' two media elements blended: both clip A,
        // or both clip B, so that every frame is exactly one clip's picture.
        writeeffect("ShowA", "Host Video 1");
        writeeffect("ShowB", "Host Video 2");
        vekutil::registry key;
        ASSERT_TRUE(key.create(2, "Software\\vek"));
        key.setstring("Rend_Engine", vektest::blend::name);
    }

    void writeeffect(std::string const& name, char const* track) const {
        vek::effect e;
        e.setname(name.c_str());
        e.addelement(0, e.newelement(0, 0.0f, 1.0f, 0, 0, ""));
        for (int i = 0; i < 2; ++i) {
            auto* clip = static_cast<vek::media*>(e.newelement(3, 0.0f, 1.0f, 0, 0, ""));
            clip->setfilename(track);
            e.addelement(3, clip);
        }
        ASSERT_TRUE(
            e.write(vektest::productfolder::standard("effects/Tests/" + name + ".vek").c_str()));
    }

    // A clip of `frames` numbered frames at `rate`, made by the ffmpeg command; with a tone of
    // `tone` Hz (0: none) as long as the picture. `extra` goes before the output name.
    void makeclip(std::string const& name, int frames, int rate, int tone = 0,
                  std::string const& extra = "") const {
        std::ofstream raw(work / "clip.rgb", std::ios::binary);
        std::vector<unsigned char> rgb;
        for (int n = 0; n < frames; ++n) {
            drawnumbered(n, rgb);
            raw.write(reinterpret_cast<char const*>(rgb.data()), std::streamsize(rgb.size()));
        }
        raw.close();
        std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s " +
                              std::to_string(clipwidth) + "x" + std::to_string(clipheight) +
                              " -r " + std::to_string(rate) + " -i clip.rgb";
        if (tone > 0) {
            command += " -f lavfi -i sine=frequency=" + std::to_string(tone) +
                       ":sample_rate=48000:duration=" + std::to_string(double(frames) / rate) +
                       " -c:a aac";
        }
        command += " -c:v libx264 -crf 10 -pix_fmt yuv420p -g 12 " + extra + " " + name;
        outcome const made = shell(work, command);
        ASSERT_EQ(made.status, 0) << made.err;
        fs::remove(work / "clip.rgb");
    }

    outcome vek(std::string const& arguments) const {
        return shell(work, std::string("'" VEK_TOOL "' ") + arguments);
    }

    decoded readvideo(std::string const& name) const {
        decoded result;
        outcome const probe = shell(work, "ffprobe -v error -select_streams v:0 -show_entries "
                                          "stream=width,height -of csv=p=0 " +
                                              name);
        EXPECT_EQ(probe.status, 0) << probe.err;
        if (std::sscanf(probe.out.c_str(), "%d,%d", &result.width, &result.height) != 2) {
            ADD_FAILURE() << "no size for " << name << ": " << probe.out;
            return result;
        }
        outcome const run =
            shell(work, "ffmpeg -v error -y -i " + name +
                            " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 back.rgb");
        EXPECT_EQ(run.status, 0) << run.err;
        std::string const bytes = slurp(work / "back.rgb");
        fs::remove(work / "back.rgb");
        std::size_t const size = std::size_t(result.width) * std::size_t(result.height) * 3;
        for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
            result.frames.emplace_back(bytes.begin() + std::ptrdiff_t(at),
                                       bytes.begin() + std::ptrdiff_t(at + size));
        }
        return result;
    }

    // The sound track as mono floating-point samples at 48 kHz, and its length in seconds.
    std::vector<float> readsound(std::string const& name) const {
        outcome const run =
            shell(work, "ffmpeg -v error -y -i " + name + " -vn -ac 1 -ar 48000 -f f32le back.pcm");
        EXPECT_EQ(run.status, 0) << run.err;
        std::string const bytes = slurp(work / "back.pcm");
        fs::remove(work / "back.pcm");
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }

    // Whether the folder holds no file left from an unfinished write.
    static bool nopartial(fs::path const& folder) {
        for (fs::directory_entry const& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.path().filename().string().find(".partial") != std::string::npos) {
                return false;
            }
        }
        return true;
    }
};

std::vector<int> counting(int from, int count, int step = 1) {
    std::vector<int> n;
    n.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        n.push_back(from + i * step);
    }
    return n;
}

struct tailcase {
    char const* clipa; // made by makeclip with its extra arguments
    char const* extra;
    char const* effect;
    char const* options;
    char const* out;
    std::vector<int> want; // the numbers that the output's frames show
};

TEST_F(videotool, everyframeisthetailofaortheheadofb) {
    makeclip("b.mp4", 30, 25);
    tailcase const cases[] = {
        {"a.mp4", "", "ShowA", "--frames 10", "out.mp4", counting(30, 10)},
        {"a.mp4", "", "ShowB", "--frames 10", "out.mkv", counting(0, 10)},
        {"a.mp4", "", "ShowA", "--duration 0.4", "out.mov", counting(30, 10)},
        // A file whose first timestamp is not 0 (MPEG-TS starts at 1.4 s).
        {"a.ts", "-f mpegts", "ShowA", "--frames 10", "out.avi", counting(30, 10)},
        {"a.ts", "-f mpegts", "ShowB", "--frames 10", "out.webm", counting(0, 10)},
        // Clips shorter than the transition: A holds its first frame, B its last.
        {"a.mp4", "", "ShowA", "--frames 45", "long.mp4",
         [] {
             std::vector<int> n(5, 0);
             auto const rest = counting(0, 40);
             n.insert(n.end(), rest.begin(), rest.end());
             return n;
         }()},
        {"a.mp4", "", "ShowB", "--frames 35", "long.mp4",
         [] {
             std::vector<int> n = counting(0, 30);
             n.insert(n.end(), 5, 29);
             return n;
         }()},
        // Output at half A's rate: every other frame of A's last 0.8 seconds.
        {"a.mp4", "", "ShowA", "--frames 10 --fps 12.5", "half.mp4", counting(20, 10, 2)},
    };
    for (tailcase const& c : cases) {
        SCOPED_TRACE(std::string(c.clipa) + " " + c.effect + " " + c.options + " " + c.out);
        if (!fs::exists(work / c.clipa)) {
            makeclip(c.clipa, 40, 25, 0, c.extra);
        }
        outcome const run = vek(std::string("render ") + c.effect + " --from " + c.clipa +
                                " --to b.mp4 " + c.options + " --out " + c.out);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        decoded const video = readvideo(c.out);
        EXPECT_EQ(video.width, clipwidth);
        EXPECT_EQ(video.height, clipheight);
        EXPECT_EQ(video.numbers(), c.want);
        fs::remove(work / c.out);
    }
    EXPECT_TRUE(nopartial(work));
}

TEST_F(videotool, pngframesofavideotransitionandthefolderholdsonlythisrun) {
    makeclip("a.mp4", 40, 25);
    fs::create_directories(work / "frames");
    for (char const* name : {"frame0007.png", "frame0011.png", "frame12.png", "notes.txt"}) {
        std::ofstream(work / "frames" / name) << "from before";
    }
    outcome const run = vek("render ShowA --from a.mp4 --frames 5 --out frames");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    for (fs::directory_entry const& entry : fs::directory_iterator(work / "frames")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"contact.png", "frame0001.png", "frame0002.png",
                                               "frame0003.png", "frame0004.png", "frame0005.png",
                                               "frame12.png", "notes.txt"}));
    decoded const frames = readvideo("frames/frame%04d.png");
    EXPECT_EQ(frames.numbers(), counting(35, 5));
}

struct fitcase {
    char const* mode;
    int x, y;      // a pixel of the 96 x 48 frame
    int low, high; // the range its red channel lies in
};

TEST_F(videotool, clipsofanothershapearefittedfilledorstretched) {
    makeclip("a.mp4", 12, 25);
    fitcase const cases[] = {
        {"fit", 4, 4, 0, 10},       // the bar beside the picture
        {"fit", 48, 4, 240, 255},   // the white band of the picture
        {"fill", 4, 46, 85, 115},   // the grey below the stripes; the band is cropped away
        {"stretch", 4, 4, 240, 255} // the band, stretched to the frame's edge
    };
    for (fitcase const& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        outcome const run = vek(std::string("render ShowA --from a.mp4 --frames 3 --size 96x48 "
                                            "--fit ") +
                                c.mode + " --out fit.mp4");
        ASSERT_EQ(run.status, 0) << run.err;
        std::string const note = "has another shape than the 96x48 frame";
        std::size_t const first = run.err.find(note);
        EXPECT_NE(first, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(note, first + 1), std::string::npos) << "reported once";
        decoded const video = readvideo("fit.mp4");
        ASSERT_EQ(video.width, 96);
        ASSERT_EQ(video.frames.size(), 3u);
        for (auto const& frame : video.frames) {
            int const red = frame[(std::size_t(c.y) * 96 + c.x) * 3];
            EXPECT_GE(red, c.low);
            EXPECT_LE(red, c.high);
        }
    }
    // Fitted unscaled in the middle, the numbers read as they were.
    decoded const fitted = [&] {
        vek("render ShowA --from a.mp4 --frames 3 --size 96x48 --out fit.mp4");
        return readvideo("fit.mp4");
    }();
    for (std::size_t i = 0; i < fitted.frames.size(); ++i) {
        EXPECT_EQ(numberof(fitted.frames[i].data(), 96, 16, 0), int(9 + i));
    }
}

// The level of a sound over a window of samples: the root mean square.
double level(std::vector<float> const& samples, double from, double seconds) {
    std::size_t const start = std::size_t(from * 48000.0);
    std::size_t const count = std::size_t(seconds * 48000.0);
    double sum = 0.0;
    for (std::size_t i = start; i < start + count && i < samples.size(); ++i) {
        sum += double(samples[i]) * double(samples[i]);
    }
    return std::sqrt(sum / double(count));
}

TEST_F(videotool, ajoinholdsallofathenbwiththeirsoundcrossfaded) {
    makeclip("a.mp4", 40, 25, 440);
    makeclip("b.mp4", 30, 25, 660);
    for (char const* effect : {"ShowA", "ShowB"}) {
        SCOPED_TRACE(effect);
        outcome const run =
            vek(std::string("join a.mp4 b.mp4 --effect ") + effect + " --duration 0.4 --out j.mp4");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("60 frames"), std::string::npos) << run.out;
        // 40 + 30 - 10 frames: A's 40, then B's 10 to 29; the overlap shows A's last ten or
        // B's first ten.
        std::vector<int> want = counting(0, 40);
        if (std::string(effect) == "ShowB") {
            std::vector<int> const head = counting(0, 10);
            std::copy(head.begin(), head.end(), want.begin() + 30);
        }
        std::vector<int> const rest = counting(10, 20);
        want.insert(want.end(), rest.begin(), rest.end());
        EXPECT_EQ(readvideo("j.mp4").numbers(), want);
    }
    // The sound lasts as long as the picture, 2.4 seconds (give or take an AAC frame), and
    // keeps its level through the overlap (1.2 to 1.6 s), as an equal-power fade does: a
    // straight fade would dip to 0.71 in the middle.
    std::vector<float> const sound = readsound("j.mp4");
    EXPECT_NEAR(double(sound.size()) / 48000.0, 2.4, 0.05);
    double const before = level(sound, 0.5, 0.2);
    double const middle = level(sound, 1.35, 0.1);
    double const after = level(sound, 2.0, 0.2);
    EXPECT_GT(before, 0.05);
    EXPECT_NEAR(middle / before, 1.0, 0.12);
    EXPECT_NEAR(after / before, 1.0, 0.12);
}

TEST_F(videotool, ajoinofclipsatdifferentratestakesasrateandpicksbsframesbytime) {
    makeclip("a.mp4", 40, 25);
    makeclip("b.mp4", 60, 50, 660); // 1.2 seconds, with sound while A has none
    outcome const run = vek("join a.mp4 b.mp4 --effect ShowB --duration 0.4 --out j.mkv");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<int> want = counting(0, 30);
    std::vector<int> const b = counting(0, 30, 2); // B's frames at 25 a second
    want.insert(want.end(), b.begin(), b.end());
    EXPECT_EQ(readvideo("j.mkv").numbers(), want);
    std::vector<float> const sound = readsound("j.mkv");
    EXPECT_NEAR(double(sound.size()) / 48000.0, 2.4, 0.05);
    EXPECT_LT(level(sound, 0.2, 0.6), 0.001); // A has no sound
    EXPECT_GT(level(sound, 1.8, 0.3), 0.05);
}

// The MD5 of each decoded picture of a video's first video stream, in order; or of each of
// what `what` selects for FFmpeg.
std::vector<std::string> framehashes(fs::path const& folder, std::string const& name,
                                     std::string const& what = "-map 0:v:0") {
    outcome const run = shell(folder, "ffmpeg -v error -i " + name + " " + what + " -f framemd5 -");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> hashes;
    std::size_t at = 0;
    while (at < run.out.size()) {
        std::size_t const end = std::min(run.out.find('\n', at), run.out.size());
        std::string const line = run.out.substr(at, end - at);
        if (!line.empty() && line[0] != '#') {
            // stream, dts, pts, duration, size, hash, then any side data's
            std::size_t field = 0;
            for (int comma = 0; comma < 5; ++comma) {
                field = line.find(',', field) + 1;
            }
            std::string const hash = line.substr(field, line.find(',', field) - field);
            hashes.push_back(hash.substr(hash.find_first_not_of(' ')));
        }
        at = end + 1;
    }
    return hashes;
}

// The numbers shown by a join of 60 frames of A and 50 of B over 10 frames, with ShowB.
std::vector<int> joinofsixtyandfifty() {
    std::vector<int> want = counting(0, 50);
    std::vector<int> const b = counting(0, 50);
    want.insert(want.end(), b.begin(), b.end());
    return want;
}

struct smartcase {
    char const* out;
    char const* aextra; // for makeclip, beside a keyframe every 12 frames
    char const* bextra;
    int tone; // Hz of both clips' sound, 0 none
    int last; // the last frame encoded again: B's first IDR picture after the overlap, less one
};

TEST_F(videotool, asmartjoincopiesthepicturesoutsidetheencodedspanasthoseoftheclips) {
    smartcase const cases[] = {
        {"j.mp4", "-bf 0", "-bf 0", 0, 61},
        {"j.mp4", "", "", 0, 61}, // B-frames
        {"j.mkv", "-ac 2", "-ac 2", 440, 61},
        {"j.mov", "-x264-params open-gop=1", "", 0, 61}, // A's keyframes lead pictures of before
        // B's keyframes open GOPs, but for an IDR picture at 1.2 s (frame 30), where copying
        // begins
        {"j.mp4", "", "-x264-params open-gop=1 -forced-idr 1 -force_key_frames 1.2", 0, 79},
    };
    std::vector<int> const want = joinofsixtyandfifty();
    for (smartcase const& c : cases) {
        SCOPED_TRACE(std::string(c.out) + " " + c.aextra);
        makeclip("a.mp4", 60, 25, c.tone, std::string("-sc_threshold 0 ") + c.aextra);
        makeclip("b.mp4", 50, 25, c.tone, std::string("-sc_threshold 0 ") + c.bextra);
        outcome const run = vek(std::string("join a.mp4 b.mp4 --effect ShowB --duration 0.4 "
                                            "--smart --out ") +
                                c.out);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        int first = -1;
        int last = -1;
        std::size_t const copied = run.out.find("copied all but frames ");
        ASSERT_NE(copied, std::string::npos) << run.out;
        ASSERT_EQ(
            std::sscanf(run.out.c_str() + copied, "copied all but frames %d to %d", &first, &last),
            2);
        // A is copied up to the overlap's start (frame 50), less any pictures shown before it
        // that come after it in decoding; B's first IDR picture after the overlap is its frame
        // 12 (the join's 62) unless the case says.
        EXPECT_LE(first, 50);
        EXPECT_GT(first, 46);
        EXPECT_EQ(last, c.last);

        outcome const check =
            shell(work, std::string("ffmpeg -v error -i ") + c.out + " -f null -");
        EXPECT_EQ(check.status, 0);
        EXPECT_EQ(check.out + check.err, "");
        std::vector<std::string> const joined = framehashes(work, c.out);
        std::vector<std::string> const a = framehashes(work, "a.mp4");
        std::vector<std::string> const b = framehashes(work, "b.mp4");
        ASSERT_EQ(joined.size(), 100u);
        for (int k = 0; k < first; ++k) {
            EXPECT_EQ(joined[std::size_t(k)], a[std::size_t(k)]) << "frame " << k;
        }
        for (int k = last + 1; k < 100; ++k) {
            EXPECT_EQ(joined[std::size_t(k)], b[std::size_t(k - 50)]) << "frame " << k;
        }
        EXPECT_NE(joined[std::size_t(first)], a[std::size_t(first)]);
        EXPECT_EQ(readvideo(c.out).numbers(), want);

        for (int k : {7, first - 1, first, 55, last, last + 1, 90}) {
            char seconds[16];
            std::snprintf(seconds, sizeof seconds, "%.2f", k / 25.0);
            outcome const seek =
                shell(work, std::string("ffmpeg -v error -y -ss ") + seconds + " -i " + c.out +
                                " -frames:v 1 -f rawvideo -pix_fmt rgb24 seek.rgb");
            ASSERT_EQ(seek.status, 0) << seek.err;
            std::string const picture = slurp(work / "seek.rgb");
            ASSERT_EQ(picture.size(), std::size_t(clipwidth * clipheight * 3));
            EXPECT_EQ(numberof(reinterpret_cast<unsigned char const*>(picture.data()), clipwidth),
                      want[std::size_t(k)])
                << "seeking to " << seconds << " s";
        }
        if (c.tone > 0) {
            EXPECT_NEAR(double(readsound(c.out).size()) / 48000.0, 4.0, 0.05);
        }
        for (fs::directory_entry const& entry : fs::directory_iterator(work)) {
            EXPECT_EQ(entry.path().filename().string().find("span"), std::string::npos)
                << entry.path();
        }
        EXPECT_TRUE(nopartial(work));
    }
}

// The sound of a file as stereo floating-point samples as its decoder gives them, left and
// right interleaved.
std::vector<float> decodesound(fs::path const& folder, std::string const& name) {
    outcome const run = shell(folder, "ffmpeg -v error -y -i " + name + " -vn -f f32le back.pcm");
    EXPECT_EQ(run.status, 0) << run.err;
    std::string const bytes = slurp(folder / "back.pcm");
    fs::remove(folder / "back.pcm");
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// How many leading (or, from the back, trailing) entries two lists share.
template <typename list> std::size_t sharedfront(list const& x, list const& y, bool back = false) {
    std::size_t n = 0;
    std::size_t const most = std::min(x.size(), y.size());
    while (n < most && (back ? x[x.size() - 1 - n] == y[y.size() - 1 - n] : x[n] == y[n])) {
        ++n;
    }
    return n;
}

TEST_F(videotool, asmartjoincopiesthesoundoutsidethecrossfadeandencodesthespanwithoutaseam) {
    // A's tone is 440 Hz, B's 660 Hz, both 1/8 full scale made stereo (0.088 on each side):
    // neither a sine nor their crossfade moves more than about 0.011 between samples, while a
    // gap or a repeated frame jumps. Their sound has no noise bands (PNS), whose noise the
    // decoder draws from a random state that runs on from the start of the track, so that
    // copied frames decode to the very samples they do in their clip.
    makeclip("a.mp4", 60, 25, 440, "-sc_threshold 0 -ac 2 -aac_pns 0");
    makeclip("b.mp4", 50, 25, 660, "-sc_threshold 0 -ac 2 -aac_pns 0");
    std::vector<std::string> const apackets = framehashes(work, "a.mp4", "-map 0:a -c copy");
    std::vector<std::string> const bpackets = framehashes(work, "b.mp4", "-map 0:a -c copy");
    std::vector<float> const asound = decodesound(work, "a.mp4");
    std::vector<float> const bsound = decodesound(work, "b.mp4");
    for (char const* out : {"j.mp4", "j.mov", "j.mkv"}) {
        SCOPED_TRACE(out);
        outcome const run =
            vek(std::string("join a.mp4 b.mp4 --effect ShowB --duration 0.4 --out ") + out);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        long long first = 0;
        long long last = 0;
        long long moved = 0;
        std::size_t const line = run.out.find("copied the sound all but samples ");
        ASSERT_NE(line, std::string::npos) << run.out;
        ASSERT_EQ(std::sscanf(run.out.c_str() + line,
                              "copied the sound all but samples %lld to %lld, which were encoded "
                              "again, with clip B's sound moved by %lld",
                              &first, &last, &moved),
                  3);
        // The overlap runs from 2.0 s (sample 96000) to 2.4 s, B's sound moved with it.
        long long const encoded = last + 1 - first;
        EXPECT_LE(first, 96000);
        EXPECT_GT(first, 96000 - 1024);
        EXPECT_GE(last + 1, 115200 + moved);
        EXPECT_LT(last + 1, 115200 + moved + 1024);
        EXPECT_LE(std::abs(moved), 512);
        EXPECT_EQ(encoded % 1024, 0);

        outcome const check = shell(work, std::string("ffmpeg -v error -i ") + out + " -f null -");
        EXPECT_EQ(check.out + check.err, "");
        // Every packet outside the encoded span is one of the clips' own.
        std::vector<std::string> const joined = framehashes(work, out, "-map 0:a -c copy");
        std::size_t const froma = sharedfront(joined, apackets);
        std::size_t const fromb = sharedfront(joined, bpackets, true);
        EXPECT_GE(froma * 1024, std::size_t(first));
        EXPECT_EQ(froma + std::size_t(encoded / 1024) + fromb, joined.size());

        std::vector<float> const sound = decodesound(work, out);
        // Matroska keeps no note of the encoder's priming frame: it is decoded too.
        std::size_t const lead = std::string(out) == "j.mkv" ? std::size_t{2} * 1024 : 0;
        ASSERT_GT(sound.size(), lead + std::size_t{2} * 180000);
        EXPECT_NEAR(double(sound.size() - lead) / 2 / 48000.0, 4.0, 0.03);
        std::size_t const aend = 2 * std::size_t(first);
        EXPECT_TRUE(std::equal(asound.begin(), asound.begin() + std::ptrdiff_t(aend),
                               sound.begin() + std::ptrdiff_t(lead)));
        // B's frames after the first one beyond the seam decode as in B.
        std::size_t const bfrom = 2 * std::size_t(last + 1 + 1024);
        std::size_t const bshift = 2 * std::size_t(96000 + moved);
        std::size_t const bcount =
            std::min(sound.size() - lead - bfrom, bsound.size() - (bfrom - bshift));
        ASSERT_GT(bcount, 2u * 48000);
        EXPECT_TRUE(std::equal(bsound.begin() + std::ptrdiff_t(bfrom - bshift),
                               bsound.begin() + std::ptrdiff_t(bfrom - bshift + bcount),
                               sound.begin() + std::ptrdiff_t(lead + bfrom)));
        // No gap, click or repeat anywhere, the seams and the crossfade included.
        float steepest = 0.0f;
        float quietest = 1.0f;
        for (std::size_t n = lead + 2; n + 2 < sound.size() - 4096; ++n) {
            steepest = std::max(steepest, std::abs(sound[n + 2] - sound[n]));
        }
        for (std::size_t n = std::size_t(first) - 2048; n < std::size_t(last) + 2048; n += 256) {
            float sum = 0.0f;
            for (std::size_t s = n; s < n + 512; ++s) {
                sum += sound[lead + 2 * s] * sound[lead + 2 * s];
            }
            quietest = std::min(quietest, std::sqrt(sum / 512));
        }
        EXPECT_LT(steepest, 0.015f);
        EXPECT_GT(quietest, 0.05f); // each clip's sine has a level of 0.0625
    }
}

struct soundwholecase {
    char const* aextra;
    char const* bextra;
    int btone;
    char const* note;
};

TEST_F(videotool, soundthatcannotbecopiedisencodedwholewhilethepicturesarecopied) {
    soundwholecase const cases[] = {
        {"", "", 660, "clip A's sound: it is not stereo"},
        {"-ac 2", "-ac 2 -ar 44100", 660, "their sound rates or channel layouts differ"},
        {"-ac 2", "", 0, "clip B has no sound"},
        {"-ac 2", "-ac 2 -c:a libopus", 660, "clip B's sound: it is not AAC-LC"},
    };
    for (soundwholecase const& c : cases) {
        SCOPED_TRACE(c.note);
        makeclip("a.mp4", 60, 25, 440, std::string("-sc_threshold 0 ") + c.aextra);
        makeclip("b.mp4", 50, 25, c.btone, std::string("-sc_threshold 0 ") + c.bextra);
        outcome const run = vek("join a.mp4 b.mp4 --effect ShowB --duration 0.4 --out j.mp4");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("copied all but frames "), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("copied the sound"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, std::string("vek: encoding the join's whole sound, as its clips' sound "
                                       "cannot be copied: ") +
                               c.note + "\n");
        outcome const check = shell(work, "ffmpeg -v error -i j.mp4 -f null -");
        EXPECT_EQ(check.out + check.err, "");
        std::vector<float> const sound = readsound("j.mp4");
        EXPECT_NEAR(double(sound.size()) / 48000.0, 4.0, 0.05);
        EXPECT_GT(level(sound, 1.0, 0.5), 0.05);
        EXPECT_EQ(level(sound, 3.0, 0.5) > 0.05, c.btone > 0);
    }
}

struct wholecase {
    char const* bextra;
    char const* options;
    char const* note; // the reason given, or empty for none
};

TEST_F(videotool, clipsthatcannotbecopiedarejoinedwholewiththereasongiven) {
    makeclip("a.mp4", 60, 25, 0, "-sc_threshold 0");
    wholecase const cases[] = {
        {"-profile:v main", "--out j.mp4", "their H.264 profiles or levels differ"},
        {"-colorspace bt709 -color_primaries bt709 -color_trc bt709", "--smart --out j.mkv",
         "their colour tags differ"},
        {"-x264-params open-gop=1", "--out j.mp4", "clip B has no IDR picture after the overlap"},
        {"", "--out j.avi", "it copies H.264 into .mp4, .mkv and .mov files only"},
        {"", "--size 32x24 --out j.mp4", "--size asks for another frame size"},
        {"", "--whole --out j.mp4", ""},
    };
    for (wholecase const& c : cases) {
        SCOPED_TRACE(c.options);
        makeclip("b.mp4", 50, 25, 0, std::string("-sc_threshold 0 ") + c.bextra);
        outcome const run =
            vek(std::string("join a.mp4 b.mp4 --effect ShowB --duration 0.4 ") + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("copied"), std::string::npos) << run.out;
        if (*c.note == '\0') {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(std::string("vek: encoding the whole join, as its clips "
                                               "cannot be copied: ") +
                                   c.note),
                      std::string::npos)
                << run.err;
        }
        std::string const out =
            std::string(c.options).substr(std::string(c.options).rfind(' ') + 1);
        if (std::string(c.options).find("--size") == std::string::npos) {
            EXPECT_EQ(readvideo(out).numbers(), joinofsixtyandfifty());
        }
        outcome const check = shell(work, "ffmpeg -v error -i " + out + " -f null -");
        EXPECT_EQ(check.out + check.err, "");
    }
    EXPECT_EQ(vek("join a.mp4 b.mp4 --smart --whole --out j.mp4").status, 2);
}

struct anamorphiccase {
    char const* sar; // of both clips, as setsar takes it
    char const* command;
    int width;    // of the pictures stored in the output
    double pixel; // the output's pixel width over height
    std::vector<int> want;
};

TEST_F(videotool, aclipwithwideornarrowpixelsgivesitsdisplaysizeasthedefaultframe) {
    std::vector<int> const tail = counting(57, 3);
    char const* const render = "render ShowA --from a.mp4 --frames 3 --out o.mp4";
    char const* const whole = "join a.mp4 b.mp4 --effect ShowB --duration 0.4 --whole --out o.mp4";
    char const* const smart = "join a.mp4 b.mp4 --effect ShowB --duration 0.4 --smart --out o.mp4";
    anamorphiccase const cases[] = {
        {"2", render, 128, 1.0, tail},
        {"1/2", render, 32, 1.0, tail},
        {"4/3", render, 86, 1.0, tail}, // 85.3 rounded to an even width
        {"2", whole, 128, 1.0, joinofsixtyandfifty()},
        // Copied pictures keep their stored size and shape, and so do the encoded ones beside.
        {"2", smart, 64, 2.0, joinofsixtyandfifty()},
    };
    std::string made;
    for (anamorphiccase const& c : cases) {
        SCOPED_TRACE(std::string(c.sar) + ": " + c.command);
        if (made != c.sar) {
            std::string const shape = std::string("-sc_threshold 0 -vf setsar=") + c.sar;
            makeclip("a.mp4", 60, 25, 0, shape);
            makeclip("b.mp4", 50, 25, 0, shape);
            made = c.sar;
        }
        outcome const run = vek(c.command);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("another shape"), std::string::npos) << run.err;
        outcome const probe = shell(work, "ffprobe -v error -select_streams v:0 -show_entries "
                                          "stream=sample_aspect_ratio -of csv=p=0 o.mp4");
        int num = 1;
        int den = 1;
        if (std::sscanf(probe.out.c_str(), "%d:%d", &num, &den) != 2 || num == 0 || den == 0) {
            num = den = 1;
        }
        EXPECT_DOUBLE_EQ(double(num) / den, c.pixel) << probe.out;
        decoded const video = readvideo("o.mp4");
        ASSERT_EQ(video.width, c.width);
        ASSERT_EQ(video.height, clipheight);
        ASSERT_EQ(video.frames.size(), c.want.size());
        double const widened = double(c.width) / clipwidth;
        for (std::size_t i = 0; i < video.frames.size(); ++i) {
            EXPECT_EQ(numberof(video.frames[i].data(), c.width, 0, 0, widened), c.want[i])
                << "frame " << i;
            // The picture fills the frame: its white band reaches the right edge.
            EXPECT_GT(video.frames[i][std::size_t((2 * c.width - 1) * 3)], 200) << "frame " << i;
        }
    }
}

struct badcase {
    char const* arguments;
    int status;
    char const* message;
};

TEST_F(videotool, badinputisnamedandleavesnooutput) {
    makeclip("a.mp4", 12, 25);
    std::ofstream(work / "text.mp4") << "this is no video at all";
    fs::create_directories(work / "folder.png");
    outcome const picture = shell(work, "ffmpeg -v error -f lavfi -i color=red:size=16x16 "
                                        "-frames:v 1 still.png");
    ASSERT_EQ(picture.status, 0) << picture.err;
    badcase const cases[] = {
        {"render ShowA --from text.mp4 --out o.mp4", 1, "vek: cannot read the clip 'text.mp4': "},
        {"render ShowA --to missing.mkv --out o.mp4", 1, "'missing.mkv'"},
        {"render ShowA --from folder.png --out o.mp4", 1,
         "the clip 'folder.png': it is a folder, not a picture or video file"},
        {"join a.mp4 folder.png --out o.mp4", 1, "it is a folder"},
        {"join a.mp4 text.mp4 --out o.mp4", 1, "vek: cannot read the clip 'text.mp4': "},
        {"join a.mp4 still.png --out o.mp4", 1,
         "vek: the clip 'still.png' is a still picture: vek join takes video clips"},
        {"join a.mp4 a.mp4 --duration 2 --out o.mp4", 1,
         "the overlap of 50 frames is longer than the 12 frames of clip 'a.mp4'"},
        {"join a.mp4 a.mp4", 2, "vek join: give --out FILE"},
        {"join a.mp4 --out o.mp4", 2, "give two video clips"},
        {"join a.mp4 a.mp4 --frames 3 --out o.mp4", 2, "unknown option '--frames'"},
        {"render ShowA --from a.mp4 --out o.webm --codec h264", 1,
         "a .webm file cannot hold h264 video"},
        {"render ShowA --from a.mp4 --out o --codec vp9", 2, "--codec and --crf are for video"},
        {"render ShowA --codec mpeg2 --out o.mp4", 2, "unknown codec 'mpeg2'"},
        {"render ShowA --fit squash --out o.mp4", 2, "bad fit 'squash'"},
        {"render ShowA --fps 0 --out o.mp4", 2, "bad frame rate '0'"},
        {"render ShowA --frames 3 --duration 1 --out o.mp4", 2, "not both"},
        {"render ShowA --from a.mp4 --size 63x48 --out o.mp4", 1,
         "h264 video needs an even width and height, not 63x48"},
    };
    std::string const clip = slurp(work / "a.mp4");
    for (badcase const& c : cases) {
        SCOPED_TRACE(c.arguments);
        outcome const run = vek(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        for (char const* out : {"o.mp4", "o.webm", "o"}) {
            EXPECT_FALSE(fs::exists(work / out)) << out;
        }
        EXPECT_TRUE(nopartial(work));
    }
    // A clip is never written over.
    for (char const* command :
         {"render ShowA --from a.mp4 --out a.mp4", "join a.mp4 ./a.mp4 --out a.mp4"}) {
        outcome const run = vek(command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find("the output 'a.mp4' is the clip"), std::string::npos) << run.err;
        EXPECT_EQ(slurp(work / "a.mp4"), clip);
    }
}

TEST_F(videotool, colourssurvivethetripthroughyuvandhdvideoistaggedbt709) {
    outcome const made = shell(work, "ffmpeg -v error -f lavfi -i color=0xC81E3C:size=32x32 "
                                     "-frames:v 1 red.png");
    ASSERT_EQ(made.status, 0) << made.err;
    decoded const picture = readvideo("red.png");
    ASSERT_EQ(picture.frames.size(), 1u);
    for (char const* size : {"1280x720", "720x576"}) {
        SCOPED_TRACE(size);
        outcome const run = vek(std::string("render ShowA --from red.png --frames 2 --size ") +
                                size + " --out c.mp4");
        ASSERT_EQ(run.status, 0) << run.err;
        outcome const probe = shell(work, "ffprobe -v error -show_entries "
                                          "stream=color_space,color_primaries,color_transfer "
                                          "-of csv=p=0 c.mp4");
        EXPECT_EQ(probe.out, std::string(size) == "1280x720" ? "bt709,bt709,bt709\n"
                                                             : "smpte170m,smpte170m,smpte170m\n");
        // Read back by FFmpeg through the tagged matrix: as the picture was, where the other
        // matrix would be 15 to 20 off.
        decoded const video = readvideo("c.mp4");
        ASSERT_FALSE(video.frames.empty());
        unsigned char const* middle =
            video.frames[0].data() +
            std::size_t((video.height / 2 * video.width + video.width / 2) * 3);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(middle[c], picture.frames[0][std::size_t(c)], 3) << "channel " << c;
        }
    }
}

TEST_F(videotool, aninterruptedrenderleavesnofile) {
    makeclip("a.mp4", 12, 25);
    // Interrupted once its file has begun; the shell waits for it and gives its status.
    outcome const run = vek("render ShowA --from a.mp4 --frames 100000 --out long.mp4 & "
                            "while [ ! -e .long.mp4.partial ]; do sleep 0.05; done; sleep 0.3; "
                            "kill -INT $!; wait $!");
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(work / "long.mp4"));
    EXPECT_TRUE(nopartial(work));
}

TEST_F(videotool, afulldiskisreportedwiththesystemsreasonandleavesnopartialfile) {
    // A file system of 64 KiB of its own, where the user may mount one.
    outcome const probe = shell(work, "unshare -rm true");
    if (probe.status != 0) {
        GTEST_SKIP() << "no mount namespace here: " << probe.err;
    }
    makeclip("a.mp4", 12, 25);
    for (char const* out : {"disk/frames", "disk/big.mkv --codec ffv1"}) {
        SCOPED_TRACE(out);
        fs::create_directories(work / "disk");
        outcome const run = shell(
            work, std::string("unshare -rm sh -c \"mount -t tmpfs -o size=64k tmpfs disk && '") +
                      VEK_TOOL + "' render ShowA --from a.mp4 --frames 40 --size 640x480 " +
                      "--out " + out +
                      "; status=\\$?; ls -a disk >disk.txt; exit "
                      "\\$status\"");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        EXPECT_EQ(slurp(work / "disk.txt").find(".partial"), std::string::npos)
            << slurp(work / "disk.txt");
    }
}

} // namespace
