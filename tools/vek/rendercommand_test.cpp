// Tests of `vek render` and the command table, running the built command on small jobs in a
// product folder of its own: frames and contact sheet written, the clips where they belong,
// the default job, the configuration key, and the messages and exit codes of failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/pictures/picturefile.h"
#include "tests/modules/blend/blend.h"
#include "tests/testsupport/commandrun.h"
#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "tools/vek/contactsheet.h"
#include "tools/vek/rendercommand.h"
#include "tools/vek/renderhost.h"
#include "tools/vek/testpictures.h"
#include "vek/scene/effect.h"
#include "vek/scene/media.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/nativepath.h"
#include "vek/util/registry.h"

namespace {

namespace fs = std::filesystem;

using outcome = vektest::commandoutcome;

// The path is turned into the system form and then the standard form because readpicture is given
// a standard path here, while writepngfile in these tests takes the native string as it is.
vekutil::text standard(fs::path const& native) {
    return vekutil::filesys::tostandard(vekutil::systemform(native.string()).c_str());
}

// A failed read is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The picture comes back regardless and the test goes on.
vekutil::image readback(fs::path const& file) {
    vekutil::image picture;
    std::string problem;
    EXPECT_TRUE(vekpictures::readpicture(standard(file), picture, problem))
        << file << ": " << problem;
    return picture;
}

// Channel bytes of two pictures in red, green, blue order; -1 where they differ by more than
// `slack` at any pixel, else the largest difference.
int difference(vekutil::image const& a, vekutil::image const& b) {
    // A size mismatch is told apart from a colour difference by -1. It must be ruled out first,
    // because the loop takes its bounds from `a` and uses them to address `b` as well.
    if (a.width != b.width || a.height != b.height) {
        return -1;
    }
    int worst = 0;
    short ar, ag, ab, aa, br, bg, bb, ba;
    // Each picture reports its own channel positions, so a BGRA pattern can be compared with a
    // picture whose bytes are stored in another order. The alpha positions are fetched but alpha
    // is not compared.
    a.indexes(ar, ag, ab, aa);
    b.indexes(br, bg, bb, ba);
    for (std::uint32_t y = 0; y < a.height; ++y) {
        for (std::uint32_t x = 0; x < a.width; ++x) {
            unsigned char const* p = a.pixaddress(x, y);
            unsigned char const* q = b.pixaddress(x, y);
            // The bytes are promoted to int before the subtraction, so a difference such as 5 -
            // 171 is -166 and abs gives 166 without wrapping.
            worst = std::max(
                {worst, std::abs(p[ar] - q[br]), std::abs(p[ag] - q[bg]), std::abs(p[ab] - q[bb])});
        }
    }
    return worst;
}

// A picture of w x h pixels, BGRA, its colours set by the seed.
vekutil::image pattern(std::uint32_t w, std::uint32_t h, int seed) {
    vekutil::image picture;
    picture.type = 18;
    picture.roworder = 2;
    picture.rowalign = 4;
    picture.width = picture.bufwidth = w;
    picture.height = picture.bufheight = h;
    // The sizes and the layout are filled in before the buffer is created, and pixaddress is used
    // only after it.
    picture.createbuffer();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            unsigned char* p = picture.pixaddress(x, y);
            // The casts keep the low eight bits, so the gradients wrap: seed 2 at x = 31 gives 80
            // + 217 = 297, stored as 41. Seeds 1 and 2 differ in green by 90 or, where just one
            // has wrapped, by 166, so the two clips cannot be mistaken for each other at any
            // pixel.
            p[0] = std::uint8_t(seed * 40 + x * 7);
            p[1] = std::uint8_t(seed * 90 + y * 9);
            p[2] = std::uint8_t(seed * 10 + x * y);
            p[3] = 255;
        }
    }
    return picture;
}

// Runs the built command with the arguments (shell words) in the work folder.
outcome runtool(fs::path const& work, fs::path const& scratch, std::string const& arguments) {
    // The single quotes keep a tool path with spaces as one shell word. The arguments are not
    // quoted here, so a test that passes a path must quote it itself.
    return vektest::runcommand(std::string("'" VEK_TOOL "'"), work, scratch, arguments);
}

// Gives each test its own product folder, configuration store and work folder below one temporary
// folder. SetUp fills them in this process, and the command, run as a separate process, finds them
// through the environment variables. Members are initialised in the order they are declared, so
// `product` has to stay ahead of `productenv`, which takes its path.
class rendertool : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};
    vektest::scopedenv registry{"VEK_REGISTRY", (temp.path() / "store").string()};
    vektest::scopedenv productenv{"VEK_PRODUCT", product.path().string()};
    fs::path work = temp.path() / "work";

    void SetUp() override {
        fs::create_directories(work);
        product.addmodule(VEK_FIXTURE_BLEND, "blend.dll");
        product.addmodule(VEK_PICTURES_MODULE, "pictures.dll");
        writecrossfade("effects/Tests/Crossfade.vek", "Crossfade");
        // The default effect's name is given to the same cross-fade, so a run without arguments
        // ends on frames that the tests can predict.
        writecrossfade(std::string("effects/Shipped/") + vektool::defaulteffect + ".vek",
                       vektool::defaulteffect);
        vekutil::registry key;
        ASSERT_TRUE(key.create(vektool::configurationroot, vektool::configurationkey));
        // Only Rend_Engine is set. Prev_Engine is left out on purpose, because the default job
        // test checks that the command fills it in without touching the value already there.
        key.setstring("Rend_Engine", vektest::blend::name);
    }

    // An effect whose first two media elements show host tracks 1 and 2, which the blending
    // engine cross-fades.
    static void writecrossfade(std::string const& relative, std::string const& name) {
        vek::effect e;
        e.setname(name.c_str());
        e.addelement(0, e.newelement(0, 0.0f, 1.0f, 0, 0, ""));
        for (char const* track : {"Host Video 1", "Host Video 2"}) {
            // The cast is unchecked, so the element kind passed to newelement must be the one that
            // yields a media element. The loop order also matters: track 1 has to be the first
            // media element, as the tests expect the effect to start on clip A.
            auto* clip = static_cast<vek::media*>(e.newelement(3, 0.0f, 1.0f, 0, 0, ""));
            clip->setfilename(track);
            e.addelement(3, clip);
        }
        // A failed ASSERT leaves only this function. SetUp would still carry on with its next
        // step, though the test is already marked as failed.
        ASSERT_TRUE(e.write(vektest::productfolder::standard(relative).c_str()));
    }

    // The command runs in the work folder, so relative names such as a.png or `--out frames` in
    // the tests refer to files there.
    outcome vek(std::string const& arguments) const {
        return runtool(work, temp.path(), arguments);
    }

    void writeclip(std::string const& name, vekutil::image const& picture) const {
        std::string problem;
        ASSERT_TRUE(vekpictures::writepngfile((work / name).string(), picture, problem)) << problem;
    }
};

TEST_F(rendertool, framesrunfromclipatoclipbandthesheetshowsthemevenlyspaced) {
    vekutil::image const a = pattern(32, 24, 1);
    vekutil::image const b = pattern(32, 24, 2);
    writeclip("a.png", a);
    writeclip("b.png", b);
    // Both ways of giving an option its value are used, `--from a.png` and `--to=b.png`. With five
    // frames and the last one at the end of the effect, frame 3 falls exactly halfway.
    outcome const run = vek("render Crossfade --from a.png --to=b.png --frames 5 --size 32x24 "
                            "--out frames");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, ""); // no progress line when standard error is no terminal
    EXPECT_NE(run.out.find("rendered 5 frames of \"Crossfade\" at 32x24"), std::string::npos)
        << run.out;

    fs::path const frames = work / "frames";
    vekutil::image const first = readback(frames / "frame0001.png");
    vekutil::image const middle = readback(frames / "frame0003.png");
    vekutil::image const last = readback(frames / "frame0005.png");
    EXPECT_EQ(difference(first, a), 0);
    EXPECT_EQ(difference(last, b), 0);
    EXPECT_GT(difference(first, last), 30);
    // Halfway between the two, as the blending engine draws it.
    for (std::uint32_t y = 0; y < 24; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            // Byte 1 is green in the patterns. The added 1 rounds the average up: in row 0 the
            // greens are 90 and 180, so (90 + 180 + 1) / 2 is 135. The tolerance of 1 lets the
            // engine round the other way.
            int const want = (a.pixaddress(x, y)[1] + b.pixaddress(x, y)[1] + 1) / 2;
            ASSERT_NEAR(middle.pixaddress(x, y)[1], want, 1) << x << "," << y;
        }
    }
    EXPECT_TRUE(fs::exists(frames / "frame0004.png"));
    // Together with the line above, this pins the frame count: five frames were asked for, so
    // numbering must not run on to 6.
    EXPECT_FALSE(fs::exists(frames / "frame0006.png"));

    // Five slots in rows of four, thumbnails at full size since the frames are small.
    vekutil::image const sheet = readback(frames / vektool::contactname);
    std::uint32_t const gap = vektool::contactsheet::gap;
    // There is a gap before each slot and one more after the last. With a gap of 8, four slots of
    // 32 give 4 * 40 + 8 = 168 pixels across, and two rows of 24 give 2 * 32 + 8 = 72 down.
    EXPECT_EQ(sheet.width, 4 * (32 + gap) + gap);
    EXPECT_EQ(sheet.height, 2 * (24 + gap) + gap);
    for (std::uint32_t y = 0; y < 24; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            ASSERT_EQ(sheet.pixaddress(gap + x, gap + y)[1], first.pixaddress(x, y)[1]);
            // The fifth frame wraps to the first column of the second row. Its top edge lies below
            // two gaps and one thumbnail, at 2 * 8 + 24 = 40 for a gap of 8.
            ASSERT_EQ(sheet.pixaddress(gap + x, 2 * gap + 24 + y)[1], last.pixaddress(x, y)[1]);
        }
    }
    EXPECT_EQ(sheet.pixaddress(0, 0)[0], 40); // the sheet's background
}

TEST_F(rendertool, clipsofanothersizearescaledtotheframe) {
    writeclip("big.png", pattern(64, 48, 3));
    // Only clip A is given, so the built-in picture 2 has to stand in for clip B, and with two
    // frames the second shows it alone. The capital X checks that the size is accepted in either
    // case.
    outcome const run = vek("render Crossfade --from big.png --frames 2 --size 16X12 --out o");
    ASSERT_EQ(run.status, 0) << run.err;
    vekutil::image const first = readback(work / "o" / "frame0001.png");
    EXPECT_EQ(first.width, 16u);
    EXPECT_EQ(first.height, 12u);
    vekutil::image builtin;
    vektool::drawtestpicture(2, 16, 12, builtin);
    EXPECT_EQ(difference(readback(work / "o" / "frame0002.png"), builtin), 0);
}

TEST_F(rendertool, aneffectfileisrenderedfromitspath) {
    // With a single frame the start of the effect is drawn rather than its end, so the expected
    // picture is the built-in clip A. The path is quoted for the shell.
    outcome const run = vek("render '" + product.native("effects/Tests/Crossfade.vek").string() +
                            "' --frames 1 --size 8x6 --out one");
    ASSERT_EQ(run.status, 0) << run.err;
    vekutil::image builtin;
    vektool::drawtestpicture(1, 8, 6, builtin);
    EXPECT_EQ(difference(readback(work / "one" / "frame0001.png"), builtin), 0);
    EXPECT_TRUE(fs::exists(work / "one" / vektool::contactname));
}

TEST_F(rendertool, withnoargumentsthedefaulteffectgoesintoout) {
    // Even the command name is left out here: an empty command line has to behave as `render` with
    // its defaults, which are 25 frames of 640x480 in the folder `out`.
    outcome const run = vek("");
    ASSERT_EQ(run.status, 0) << run.err;
    fs::path const out = work / "out";
    vekutil::image a;
    vekutil::image b;
    vektool::drawtestpicture(1, 640, 480, a);
    vektool::drawtestpicture(2, 640, 480, b);
    EXPECT_EQ(difference(readback(out / "frame0001.png"), a), 0);
    EXPECT_EQ(difference(readback(out / "frame0025.png"), b), 0);
    EXPECT_FALSE(fs::exists(out / "frame0026.png"));
    vekutil::image const sheet = readback(out / vektool::contactname);
    // The thumbnails are reduced from 640x480 to 240x180 this time. Two rows of four make a sheet
    // of 1000x384, so it shows a selection of the 25 frames and not all of them.
    EXPECT_EQ(sheet.width, 4 * (240 + 8) + 8u);
    EXPECT_EQ(sheet.height, 2 * (180 + 8) + 8u);
    // The given engine stays; the preview engine, which was not set, gets the default.
    vekutil::registry key;
    ASSERT_TRUE(key.open(vektool::configurationroot, vektool::configurationkey));
    vekutil::text engine;
    ASSERT_TRUE(key.getstring("Rend_Engine", engine));
    EXPECT_EQ(engine, vektest::blend::name);
    ASSERT_TRUE(key.getstring("Prev_Engine", engine));
    EXPECT_EQ(engine, vektool::defaultengine);
}

TEST(testpictures, differclearlyineverypartoftheframe) {
    vekutil::image a;
    vekutil::image b;
    vektool::drawtestpicture(1, 160, 120, a);
    vektool::drawtestpicture(2, 160, 120, b);
    ASSERT_NE(a.buffer, nullptr);
    ASSERT_NE(b.buffer, nullptr);
    for (std::uint32_t cy = 0; cy < 4; ++cy) {
        for (std::uint32_t cx = 0; cx < 4; ++cx) {
            // The difference is averaged over each 40x30 cell on its own, so a strong contrast in
            // one part cannot hide a part where the pictures look alike. The division drops the
            // fraction, so the sum over 3600 bytes must reach 41 * 3600 = 147600 to pass.
            long total = 0;
            for (std::uint32_t y = cy * 30; y < cy * 30 + 30; ++y) {
                for (std::uint32_t x = cx * 40; x < cx * 40 + 40; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        total += std::abs(a.pixaddress(x, y)[c] - b.pixaddress(x, y)[c]);
                    }
                }
            }
            EXPECT_GT(total / (30L * 40 * 3), 40) << "cell " << cx << "," << cy;
        }
    }
    vekutil::image none;
    vektool::drawtestpicture(3, 8, 8, none);
    // A number other than 1 or 2, here 3, leaves the picture without a buffer.
    EXPECT_EQ(none.buffer, nullptr);
}

// One row of the failure table. The message need only occur somewhere in standard error, so a row
// may leave out the leading "vek render: " or stop before text that varies.
struct failingcase {
    char const* arguments;
    int status;
    char const* message;
};

TEST_F(rendertool, failuresnamethefileandwhatiswrong) {
    std::ofstream(work / "broken.vek") << "VEKE this is no effect";
    // The PNG signature comes first so that the file is taken for a PNG and reported as damaged.
    // Binary mode keeps its line-end bytes unchanged. The stream is a temporary, closed at the end
    // of the statement, so the file is complete before any command runs.
    std::ofstream(work / "bad.png", std::ios::binary) << "\x89PNG\r\n\x1a\n and then nothing";
    failingcase const cases[] = {
        {"render Nosuch --out x", 1,
         "vek: no effect file or installed effect named 'Nosuch' (installed effects: "},
        {"render missing/nothere.vek --out x", 1, "vek: no effect file 'missing/nothere.vek'"},
        {"render broken.vek --out x", 1,
         "vek: the effect file 'broken.vek': the file ends inside chunk 1"},
        {"render Crossfade --from . --out x", 1,
         "vek: cannot read the clip '.': it is a folder, not a picture or video file"},
        {"render Crossfade --from absent.png --out x", 1,
         "vek: cannot read the clip 'absent.png': the file cannot be opened"},
        {"render Crossfade --to bad.png --out x", 1,
         "vek: cannot read the clip 'bad.png': damaged PNG picture"},
        {"render Crossfade --size 0x10 --out x", 2, "vek render: bad frame size '0x10'"},
        {"render Crossfade --size 640 --out x", 2, "vek render: bad frame size '640'"},
        {"render Crossfade --size 20000x10 --out x", 2, "bad frame size '20000x10'"},
        {"render Crossfade --size 8x6x --out x", 2, "bad frame size '8x6x'"},
        {"render Crossfade --frames 0 --out x", 2, "vek render: bad frame count '0'"},
        {"render Crossfade --frames 2.5 --out x", 2, "bad frame count '2.5'"},
        {"render Crossfade --speed 3 --out x", 2, "vek render: unknown option '--speed'"},
        {"render Crossfade --out", 2, "option --out needs a value"},
        {"render Crossfade Other --out x", 2, "more than one effect given"},
    };
    for (failingcase const& c : cases) {
        SCOPED_TRACE(c.arguments);
        outcome const run = vek(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A failing run must not create the output folder, so arguments, effect and clips have to
        // be checked before it is made. The cases share one work folder, so a case that did leave
        // `x` behind would make the later ones fail too.
        EXPECT_FALSE(fs::exists(work / "x"));
    }
    // The list of installed effects names what there is.
    outcome const run = vek("render Nosuch");
    EXPECT_NE(run.err.find("Crossfade"), std::string::npos) << run.err;
}

TEST_F(rendertool, afreshconfigurationnamesthedefaultengine) {
    // Points the command at an empty store in place of the one SetUp filled. It stays in scope to
    // the end of the test, so the key opened below is read from this same store.
    vektest::scopedenv fresh{"VEK_REGISTRY", (temp.path() / "fresh").string()};
    outcome const run = vek("render Crossfade --frames 1 --size 8x6 --out x");
    // The run fails because the test product folder holds the blending engine and not the default
    // one. The defaults must nevertheless be written to the configuration before that failure,
    // which the loop below checks for both values.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("vek: the rendering engine '") + vektool::defaultengine +
                           "' named by the configuration value Rend_Engine is not installed"),
              std::string::npos)
        << run.err;
    vekutil::registry key;
    ASSERT_TRUE(key.open(vektool::configurationroot, vektool::configurationkey));
    for (char const* name : {"Rend_Engine", "Prev_Engine"}) {
        vekutil::text engine;
        ASSERT_TRUE(key.getstring(name, engine)) << name;
        EXPECT_EQ(engine, vektool::defaultengine) << name;
    }
}

TEST_F(rendertool, aproductfolderthatisnotthereisnamed) {
    // This path is never created. The message has to contain it, so that a user can see which
    // folder was tried.
    vektest::scopedenv missing{"VEK_PRODUCT", (temp.path() / "noproduct").string()};
    outcome const run = vek("render Crossfade --out x");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.err.find("vek: no product folder (looked in " + (temp.path() / "noproduct").string()),
        std::string::npos)
        << run.err;
}

TEST_F(rendertool, thecommandtabledispatchesandexplains) {
    outcome const help = vek("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: vek"), std::string::npos);
    EXPECT_NE(help.out.find("  render "), std::string::npos);
    outcome const unknown = vek("paint");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("vek: unknown command 'paint'"), std::string::npos);
    EXPECT_NE(unknown.err.find("usage: vek"), std::string::npos);
    // For an unknown command the usage text belongs on standard error, leaving standard output
    // empty. When help is asked for, it goes to standard output with status 0.
    EXPECT_EQ(unknown.out, "");
    for (char const* command : {"render", "check", "info", "convert", "demo", "panel"}) {
        for (char const* flag : {"--help", "-h"}) {
            outcome const commandhelp = vek(std::string(command) + " " + flag);
            EXPECT_EQ(commandhelp.status, 0) << command << " " << commandhelp.err;
            // Searching backwards from position 0 can match only at the very start, so this checks
            // that the help text begins with the command's own usage line.
            EXPECT_EQ(commandhelp.out.rfind(std::string("usage: vek ") + command, 0), 0u)
                << commandhelp.out;
            EXPECT_EQ(commandhelp.err, "") << command;
        }
    }
    // `out` is where a render without options writes, so its absence shows that none of the help
    // requests or the unknown command started one.
    EXPECT_FALSE(fs::exists(work / "out"));
    outcome const version = vek("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("vek ") + VEK_VERSION + "\n");
}

} // namespace

namespace {

// The quality bar of every shipped effect, rendered by the real software engine from the built
// product folder: the first frame is clip A and the last is clip B, pixel for pixel (no
// channel off by more than 1), at frame sizes of either aspect.
struct shippedcase {
    char const* effect;
    std::uint32_t width;
    std::uint32_t height;
};

// The base class is taken up by the test parameter, so the temporary folder is a member here and
// must be declared before `registry`, which uses its path. The store starts empty and no engine is
// set, so these runs use the default engine the command enters itself.
class shippedeffect : public ::testing::TestWithParam<shippedcase> {
  protected:
    vektest::tempfolder temp;
    vektest::scopedenv registry{"VEK_REGISTRY", (temp.path() / "store").string()};
    vektest::scopedenv productenv{"VEK_PRODUCT", VEK_PRODUCT_DIR};
};

TEST_P(shippedeffect, startsonclipaandendsonclipb) {
    shippedcase const c = GetParam();
    fs::path const work = temp.path() / "work";
    fs::create_directories(work);
    vekutil::image const a = pattern(c.width, c.height, 1);
    vekutil::image const b = pattern(c.width, c.height, 2);
    std::string problem;
    ASSERT_TRUE(vekpictures::writepngfile((work / "a.png").string(), a, problem)) << problem;
    ASSERT_TRUE(vekpictures::writepngfile((work / "b.png").string(), b, problem)) << problem;

    // Three frames are enough, as only the ends are compared: frame 1 is the start of the effect
    // and frame 3 its end. The clips are made at the frame size, so no scaling blurs the
    // comparison.
    outcome const run =
        runtool(work, temp.path(),
                std::string("render ") + c.effect + " --from a.png --to b.png --frames 3 --size " +
                    std::to_string(c.width) + "x" + std::to_string(c.height) + " --out frames");
    ASSERT_EQ(run.status, 0) << run.err;
    vekutil::image const first = readback(work / "frames" / "frame0001.png");
    vekutil::image const last = readback(work / "frames" / "frame0003.png");
    // The lower bound is needed because difference returns -1 for pictures of unequal size, which
    // the check for at most 1 would let through.
    EXPECT_GE(difference(first, a), 0);
    EXPECT_LE(difference(first, a), 1);
    EXPECT_GE(difference(last, b), 0);
    EXPECT_LE(difference(last, b), 1);
}

// Each effect runs at a 4:3 size and at a second one of another shape. 321x179 and 97x61 are odd
// in both directions, which would show up errors from halving a size or padding rows, and 200x200
// is square.
INSTANTIATE_TEST_SUITE_P(
    everyeffect, shippedeffect,
    ::testing::Values(shippedcase{"Cube", 64, 48}, shippedcase{"Cube", 321, 179},
                      shippedcase{"Dissolve", 64, 48}, shippedcase{"Dissolve", 200, 200},
                      shippedcase{"Push", 64, 48}, shippedcase{"Push", 97, 61}));

} // namespace
