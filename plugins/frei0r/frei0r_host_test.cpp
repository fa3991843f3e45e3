// The vek transitions in their real hosts: melt (MLT 7) and gst-launch-1.0, each matched
// against `vek render`; and the modules' entry points called directly with bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "plugins/frei0r/modulename.h"
#include "plugins/pictures/picturefile.h"
#include "tests/testsupport/tempfolder.h"
#include "tools/vek/testpictures.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/nativepath.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t width = 160;
constexpr std::uint32_t height = 120;

std::string quoted(fs::path const& path) {
    return "'" + path.string() + "'";
}

std::string readall(fs::path const& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A picture file as BGRA; empty when it cannot be read.
vekutil::image picture(fs::path const& file) {
    vekutil::image read;
    vekutil::image bgra;
    std::string problem;
    std::string const system = vekutil::systemform(file.string());
    if (!vekpictures::readpicture(vekutil::filesys::tostandard(system.c_str()), read, problem)) {
        ADD_FAILURE() << "cannot read " << file << ": " << problem;
        return bgra;
    }
    bgra.type = 18;
    bgra.roworder = 2;
    bgra.rowalign = 4;
    bgra.width = bgra.bufwidth = read.width;
    bgra.height = bgra.bufheight = read.height;
    if (bgra.createbuffer()) {
        read.copyconvert(bgra);
    }
    return bgra;
}

// Peak signal-to-noise ratio of red, green and blue in dB; 0 for pictures of other sizes and
// 1000 for equal ones.
double psnr(vekutil::image const& a, vekutil::image const& b) {
    if (a.buffer == nullptr || b.buffer == nullptr || a.width != b.width || a.height != b.height) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::uint32_t y = 0; y < a.height; ++y) {
        unsigned char const* p = a.rowaddress(y);
        unsigned char const* q = b.rowaddress(y);
        for (std::uint32_t x = 0; x < a.width * 4; ++x) {
            if (x % 4 != 3) {
                double const d = double(p[x]) - double(q[x]);
                sum += d * d;
            }
        }
    }
    double const mse = sum / (3.0 * a.width * a.height);
    return mse == 0.0 ? 1000.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::string framename(char const* prefix, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%04d.png", prefix, number);
    return name;
}

// Runs commands in the hosts with the build's modules; each test has its own folder, store
// and GStreamer registry.
class frei0rhosttest : public vektest::tempfoldertest {
  protected:
    frei0rhosttest()
        : registry("VEK_REGISTRY", (temp.path() / "registry").string()),
          modules("FREI0R_PATH", VEK_FREI0R_MODULES),
          gstregistry("GST_REGISTRY", (temp.path() / "gst.bin").string()),
          product("VEK_PRODUCT", VEK_PRODUCT_DIR) {
        fs::create_directories(temp.path() / "registry");
        a = temp.path() / "a.png";
        b = temp.path() / "b.png";
        writeclip(1, a);
        writeclip(2, b);
        std::ofstream(temp.path() / "profile") << "description=test\nframe_rate_num=25\n"
                                                  "frame_rate_den=1\nwidth="
                                               << width << "\nheight=" << height
                                               << "\nprogressive=1\nsample_aspect_num=1\n"
                                                  "sample_aspect_den=1\ndisplay_aspect_num=4\n"
                                                  "display_aspect_den=3\ncolorspace=601\n";
    }

    static void writeclip(int which, fs::path const& file) {
        vekutil::image clip;
        vektool::drawtestpicture(which, width, height, clip);
        std::string problem;
        ASSERT_TRUE(vekpictures::writepngfile(file.string(), clip, problem)) << problem;
    }

    // Runs a shell command with its output in temp/log; false when it fails or is killed.
    bool run(std::string const& command) {
        std::string const line =
            std::string(VEK_HOST_PREFIX) + command + " >" + quoted(temp.path() / "log") + " 2>&1";
        int const status = std::system(line.c_str());
        log = readall(temp.path() / "log");
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // melt with the test profile; its `frames` frames go to folder/m0001.png, ... It renders
    // them on `threads` threads and drops none (a positive real_time would drop frames it is late
    // for). On a heavily loaded machine melt now and then loses its consumer as it starts: it
    // writes no frame, or stops short, and then ends or waits for ever. Such a run is cut off
    // after a while and run again; true when a run ended well with every frame.
    bool melt(std::string const& arguments, fs::path const& folder, int frames, int threads = 1) {
        bool ended = false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            ended = run("timeout -k 5 90 melt -profile " + quoted(temp.path() / "profile") + " " +
                        arguments + " -consumer avformat:" + quoted(folder / "m%04d.png") +
                        " vcodec=png terminate_on_pause=1 real_time=-" + std::to_string(threads));
            if (ended && framesin(folder) == frames) {
                return true;
            }
        }
        return false;
    }

    static int framesin(fs::path const& folder) {
        int count = 0;
        for (auto const& entry : fs::directory_iterator(folder)) {
            count += entry.path().extension() == ".png" ? 1 : 0;
        }
        return count;
    }

    // A clip for melt: FFmpeg's decoder reads the picture (MLT's other picture readers need a
    // desktop, or hang in the sanitizer build).
    static std::string clip(fs::path const& picture) { return "avformat:" + quoted(picture); }

    // melt's two clips with `frames` frames of transition `mixer` between them.
    bool meltmix(std::string const& mixer, int frames, fs::path const& folder, int threads = 1) {
        return melt(clip(a) + " out=" + std::to_string(2 * frames - 1) + " " + clip(b) +
                        " out=" + std::to_string(2 * frames - 1) + " -mix " +
                        std::to_string(frames) + " -mixer " + mixer + " progress='0=0;-1=1'",
                    folder, 3 * frames, threads);
    }

    // vek render's frames of the effect into folder/frame0001.png, ...
    bool vekrender(std::string const& effect, int frames, fs::path const& folder) {
        return run(std::string(VEK_TOOL) + " render '" + effect + "' --from " + quoted(a) +
                   " --to " + quoted(b) + " --frames " + std::to_string(frames) + " --size " +
                   std::to_string(width) + "x" + std::to_string(height) + " --out " +
                   quoted(folder));
    }

    vektest::scopedenv registry;
    vektest::scopedenv modules;
    vektest::scopedenv gstregistry;
    vektest::scopedenv product;
    fs::path a;
    fs::path b;
    std::string log;
};

TEST_F(frei0rhosttest, MeltMixesTheCubeAsVekRendersIt) {
    ASSERT_TRUE(meltmix("frei0r.vek_cube", 25, temp.path() / "melt")) << log;
    ASSERT_TRUE(vekrender("Cube", 25, temp.path() / "vek")) << log;
    // The transition is the second half of clip A: output frames 25 to 49.
    for (int i = 0; i < 25; ++i) {
        double const db = psnr(picture(temp.path() / "melt" / framename("m", 26 + i)),
                               picture(temp.path() / "vek" / framename("frame", 1 + i)));
        EXPECT_GE(db, 35.0) << "transition frame " << i;
    }
}

TEST_F(frei0rhosttest, MeltMixesEveryShippedEffectAsVekRendersIt) {
    int effects = 0;
    for (auto const& entry :
         fs::recursive_directory_iterator(fs::path(VEK_PRODUCT_DIR) / "effects")) {
        if (entry.path().extension() != ".vek") {
            continue;
        }
        std::string const item = entry.path().stem().string();
        std::string const module = vekfrei0r::modulename(item);
        fs::path const folder = temp.path() / module;
        ASSERT_TRUE(meltmix("frei0r." + module, 5, folder / "melt")) << log;
        std::string const meltlog = log;
        ASSERT_TRUE(vekrender(item, 5, folder / "vek")) << log;
        EXPECT_GE(psnr(picture(folder / "melt" / framename("m", 8)),
                       picture(folder / "vek" / framename("frame", 3))),
                  35.0)
            << item << "\n"
            << meltlog;
        ++effects;
    }
    EXPECT_GE(effects, 3);
}

TEST_F(frei0rhosttest, MeltRendersAnMltProjectWithAVekTransition) {
    std::ofstream(temp.path() / "project.mlt")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<mlt LC_NUMERIC=\"C\">\n"
           "  <producer id=\"clipa\"><property name=\"mlt_service\">avformat</property>"
           "<property name=\"resource\">"
        << a.string()
        << "</property></producer>\n"
           "  <producer id=\"clipb\"><property name=\"mlt_service\">avformat</property>"
           "<property name=\"resource\">"
        << b.string()
        << "</property></producer>\n"
           "  <playlist id=\"track0\"><entry producer=\"clipa\" in=\"0\" out=\"29\"/></playlist>\n"
           "  <playlist id=\"track1\"><blank length=\"20\"/>"
           "<entry producer=\"clipb\" in=\"0\" out=\"29\"/></playlist>\n"
           "  <tractor id=\"tractor0\" in=\"0\" out=\"49\">\n"
           "    <multitrack><track producer=\"track0\"/><track producer=\"track1\"/></multitrack>\n"
           "    <transition in=\"20\" out=\"29\">\n"
           "      <property name=\"a_track\">0</property>\n"
           "      <property name=\"b_track\">1</property>\n"
           "      <property name=\"mlt_service\">frei0r.vek_dissolve</property>\n"
           "      <property name=\"progress\">0=0;-1=1</property>\n"
           "    </transition>\n"
           "  </tractor>\n"
           "</mlt>\n";
    ASSERT_TRUE(melt(quoted(temp.path() / "project.mlt"), temp.path() / "melt", 50)) << log;
    ASSERT_TRUE(vekrender("Dissolve", 10, temp.path() / "vek")) << log;
    for (int i = 0; i < 10; ++i) {
        EXPECT_GE(psnr(picture(temp.path() / "melt" / framename("m", 21 + i)),
                       picture(temp.path() / "vek" / framename("frame", 1 + i))),
                  35.0)
            << "transition frame " << i;
    }
    EXPECT_GE(psnr(picture(temp.path() / "melt" / framename("m", 41)), picture(b)), 35.0);
}

TEST_F(frei0rhosttest, GstLaunchMixesTheMiddleFrameAsVekRendersIt) {
    auto const source = [&](fs::path const& clip, char const* pad) {
        return " filesrc location=" + quoted(clip) +
               " ! pngdec ! imagefreeze num-buffers=1 ! videoconvert ! mix." + pad;
    };
    ASSERT_TRUE(run("gst-launch-1.0 -q frei0r-mixer-vek-cube name=mix progress=0.5 ! "
                    "videoconvert ! pngenc ! filesink location=" +
                    quoted(temp.path() / "gst.png") + source(a, "sink_0") + source(b, "sink_1")))
        << log;
    ASSERT_TRUE(vekrender("Cube", 25, temp.path() / "vek")) << log;
    EXPECT_GE(psnr(picture(temp.path() / "gst.png"),
                   picture(temp.path() / "vek" / framename("frame", 13))),
              35.0);
}

TEST_F(frei0rhosttest, MeltOnEightThreadsRendersTheFramesOfOne) {
    // Clips of one colour each: MLT's picture readers are not all safe on several threads
    // (FFmpeg's now and then gives a blank picture there), its colour source is.
    std::string const mix = "color:#e04010 out=49 color:#1040e0 out=49 -mix 25 -mixer "
                            "frei0r.vek_cube progress='0=0;-1=1'";
    ASSERT_TRUE(melt(mix, temp.path() / "one", 75, 1)) << log;
    // MLT on several threads now and then gets a frame wrong by itself, with frei0r's own
    // cross-fade as well (about one run in fifteen here): a run that differs is run again.
    std::vector<int> differing;
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(melt(mix, temp.path() / "eight", 75, 8)) << log;
        differing.clear();
        for (int i = 26; i <= 50; ++i) {
            if (psnr(picture(temp.path() / "one" / framename("m", i)),
                     picture(temp.path() / "eight" / framename("m", i))) != 1000.0) {
                differing.push_back(i);
            }
        }
        if (differing.empty()) {
            break;
        }
    }
    EXPECT_EQ(differing, std::vector<int>{});
    // The frames of the transition differ from one another.
    EXPECT_LT(psnr(picture(temp.path() / "eight" / framename("m", 30)),
                   picture(temp.path() / "eight" / framename("m", 31))),
              40.0);
}

// A product folder of its own beside a module folder of its own, for effects that go wrong.
class frei0rproducttest : public frei0rhosttest {
  protected:
    frei0rproducttest() : noproduct("VEK_PRODUCT", "") {
        fs::create_directories(temp.path() / "lib" / "frei0r-1");
        fs::copy_file(fs::path(VEK_FREI0R_MODULES) / "vek_dissolve.so",
                      temp.path() / "lib" / "frei0r-1" / "vek_dissolve.so");
        setenv("FREI0R_PATH", (temp.path() / "lib" / "frei0r-1").c_str(), 1);
    }

    // melt with the dissolve; true when it ended without a crash.
    bool meltdissolve() {
        std::string const line =
            std::string(VEK_HOST_PREFIX) + "melt -profile " + quoted(temp.path() / "profile") +
            " " + clip(a) + " out=9 " + clip(b) +
            " out=9 -mix 5 -mixer frei0r.vek_dissolve -consumer avformat:" +
            quoted(temp.path() / "m%04d.png") + " vcodec=png terminate_on_pause=1 real_time=-1 >" +
            quoted(temp.path() / "log") + " 2>&1";
        int const status = std::system(line.c_str());
        log = readall(temp.path() / "log");
        return status != -1 && WIFEXITED(status);
    }

    vektest::scopedenv noproduct;
};

TEST_F(frei0rproducttest, WithoutAProductFolderMeltGoesOnAndSaysWhy) {
    EXPECT_TRUE(meltdissolve()) << log;
    EXPECT_NE(log.find("vek_dissolve: no product folder"), std::string::npos) << log;
}

TEST_F(frei0rproducttest, ADamagedEffectIsRefusedAndNamed) {
    fs::copy(VEK_PRODUCT_DIR, temp.path() / "lib" / "vek", fs::copy_options::recursive);
    fs::remove(temp.path() / "lib" / "vek" / "orgs" / "effects.org");
    fs::path const effect = temp.path() / "lib" / "vek" / "effects" / "Basic" / "Dissolve.vek";
    std::string const whole = readall(effect);
    std::ofstream(effect, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    EXPECT_TRUE(meltdissolve()) << log;
    EXPECT_NE(log.find("vek_dissolve: the effect file " + effect.string() + " is damaged"),
              std::string::npos)
        << log;
}

TEST_F(frei0rproducttest, AnEffectAddedToTheProductBecomesATransitionThroughVekFrei0r) {
    fs::path const product = temp.path() / "lib" / "vek";
    fs::copy(VEK_PRODUCT_DIR, product, fs::copy_options::recursive);
    fs::remove(product / "orgs" / "effects.org");
    fs::copy_file(product / "effects" / "Basic" / "Dissolve.vek",
                  product / "effects" / "Basic" / "Page Turn.vek");
    fs::path const kdenlive = temp.path() / "share" / "kdenlive" / "transitions";
    ASSERT_TRUE(run("VEK_PRODUCT=" + quoted(product) + " " + VEK_TOOL + " frei0r --modules " +
                    quoted(temp.path() / "lib" / "frei0r-1") + " --kdenlive " + quoted(kdenlive)))
        << log;
    EXPECT_NE(log.find("vek_page_turn"), std::string::npos) << log;
    std::string const description = readall(kdenlive / "frei0r_vek_page_turn.xml");
    EXPECT_NE(description.find("<transition tag=\"frei0r.vek_page_turn\""), std::string::npos)
        << description;
    EXPECT_NE(description.find("name=\"progress\""), std::string::npos) << description;
    EXPECT_NE(description.find("default=\"0=0;%out=1\""), std::string::npos) << description;

    ASSERT_TRUE(run(
        "melt -profile " + quoted(temp.path() / "profile") + " " + clip(a) + " out=9 " + clip(b) +
        " out=9 -mix 5 -mixer frei0r.vek_page_turn progress='0=0;-1=1' "
        "-consumer avformat:" +
        quoted(temp.path() / "m%04d.png") + " vcodec=png terminate_on_pause=1 real_time=-1"))
        << log;
    std::string const meltlog = log;
    setenv("VEK_PRODUCT", VEK_PRODUCT_DIR, 1);
    ASSERT_TRUE(vekrender("Dissolve", 5, temp.path() / "vek")) << log;
    EXPECT_GE(psnr(picture(temp.path() / framename("m", 8)),
                   picture(temp.path() / "vek" / framename("frame", 3))),
              35.0)
        << meltlog;
}

} // namespace
