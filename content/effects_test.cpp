// Tests of every shipped effect, played by the software engine from the built product folder
// between the two built-in test pictures: the first frame is clip A and the last clip B, the
// effect plays backwards with reverse, it moves smoothly, and its header describes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/testsupport/commandrun.h"
#include "tests/testsupport/tempfolder.h"
#include "tools/vek/renderhost.h"
#include "tools/vek/testpictures.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/options.h"
#include "vek/scene/time.h"
#include "vek/scene/types.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/nativepath.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t framewidth = 160;
constexpr std::uint32_t frameheight = 120;
constexpr unsigned long framecount = 30;

struct shipped {
    std::string group;
    std::string item;
};

void PrintTo(shipped const& s, std::ostream* out) {
    *out << s.group << "/" << s.item;
}

std::string nameof(::testing::TestParamInfo<shipped> const& info) {
    std::string name = info.param.group + "_" + info.param.item;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

// Every effect source under content/effects/<group>/, in a stable order.
std::vector<shipped> shippedeffects() {
    std::vector<shipped> all;
    for (auto const& entry :
         fs::recursive_directory_iterator(fs::path(VEK_CONTENT_DIR) / "effects")) {
        if (entry.path().extension() == ".json") {
            all.push_back(
                {entry.path().parent_path().filename().string(), entry.path().stem().string()});
        }
    }
    std::sort(all.begin(), all.end(), [](shipped const& a, shipped const& b) {
        return a.group + "/" + a.item < b.group + "/" + b.item;
    });
    return all;
}

std::string fileof(shipped const& s) {
    return "{prodpath}:effects:" + s.group + ":" + s.item + ".vek";
}

// "prodpath" names the built product folder while it lives. The folder's standard form is taken
// with no "prodpath" registered, which would otherwise stand in it for itself.
struct builtproduct {
    builtproduct() {
        vekutil::filesys::addpath("prodpath", "");
        std::string const native = (fs::path(VEK_PRODUCT_DIR) / "").string();
        vekutil::filesys::addpath(
            "prodpath", vekutil::filesys::tostandard(vekutil::systemform(native).c_str()));
    }
    ~builtproduct() { vekutil::filesys::addpath("prodpath", ""); }
    builtproduct(builtproduct const&) = delete;
    builtproduct& operator=(builtproduct const&) = delete;
};

// A frame's red, green and blue bytes, top row first.
struct picture {
    std::vector<std::uint8_t> rgb;

    static picture of(vekutil::image const& im) {
        picture p;
        short r, g, b, a;
        im.indexes(r, g, b, a);
        for (std::uint32_t y = 0; y < im.height; ++y) {
            for (std::uint32_t x = 0; x < im.width; ++x) {
                unsigned char const* q = im.pixaddress(x, y);
                p.rgb.insert(p.rgb.end(), {q[r], q[g], q[b]});
            }
        }
        return p;
    }
};

std::vector<vek::envelope*> envelopesof(vek::effect& e) {
    std::vector<vek::envelope*> all;
    for (unsigned long i = 0; i < e.getlistcount(vek::envelopetype); ++i) {
        all.push_back(static_cast<vek::envelope*>(e.getlistitem(vek::envelopetype, i)));
    }
    return all;
}

int largestdifference(picture const& a, picture const& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    }
    return worst;
}

double meandifference(picture const& a, picture const& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    }
    return sum / double(a.rgb.size());
}

// How an effect is played: which clips go to host tracks 1 and 2, whether backwards, and a
// change made to the effect after it is read (to show what the checks catch).
struct playing {
    int first = 1; // built-in picture on track 1
    int second = 2;
    bool reverse = false;
    void (*alter)(vek::effect&) = nullptr;
};

class catalogueeffect : public ::testing::TestWithParam<shipped> {
  protected:
    vektest::tempfolder temp;
    vektest::scopedenv registry{"VEK_REGISTRY", (temp.path() / "store").string()};
    builtproduct product;

    static picture builtin(int which) {
        vekutil::image im;
        vektool::drawtestpicture(which, framewidth, frameheight, im);
        return picture::of(im);
    }

    // The frames of the effect played through the software engine.
    static std::vector<picture> play(std::string const& file, playing const& how) {
        std::vector<picture> frames;
        vektool::renderhost host;
        EXPECT_TRUE(host.openconfiguration());
        vek::render& r = *host.getrender();
        vek::effect& e = *r.geteffect();
        EXPECT_TRUE(e.read(file.c_str())) << file;
        if (e.getoptions() == nullptr) {
            ADD_FAILURE() << file << " has no options element";
            return frames;
        }
        e.getoptions()->setreverse(how.reverse);
        if (how.alter != nullptr) {
            how.alter(e);
        }
        vekutil::image clips[2];
        vektool::drawtestpicture(how.first, framewidth, frameheight, clips[0]);
        vektool::drawtestpicture(how.second, framewidth, frameheight, clips[1]);
        host.setclips(clips[0], clips[1], framewidth, frameheight);
        vekutil::image dest;
        dest.type = 18;
        dest.roworder = 2;
        dest.rowalign = 4;
        dest.width = dest.bufwidth = framewidth;
        dest.height = dest.bufheight = frameheight;
        dest.createbuffer();
        r.setwidth(framewidth);
        r.setheight(frameheight);
        r.setdest(&dest);
        vek::time clock;
        clock.rate = 25;
        clock.scale = 1;
        clock.length = std::int32_t(framecount - 1);
        r.settime(clock);
        r.setback(vek::color{0.0f, 0.0f, 0.0f, 1.0f});
        r.beginsequence();
        if (r.getengine() == nullptr) {
            ADD_FAILURE() << "no rendering engine";
            r.endsequence();
            return frames;
        }
        for (unsigned long i = 0; i < framecount; ++i) {
            r.setcurrent(long(i));
            r.beginframe();
            r.renderframe();
            r.endframe();
            frames.push_back(picture::of(dest));
        }
        r.endsequence();
        return frames;
    }
};

// The mean difference of each frame from the next.
std::vector<double> stepsof(std::vector<picture> const& frames) {
    std::vector<double> steps;
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        steps.push_back(meandifference(frames[i], frames[i + 1]));
    }
    return steps;
}

std::string listed(std::vector<double> const& steps) {
    std::string text;
    for (double d : steps) {
        if (!text.empty()) {
            text += ' ';
        }
        text += std::to_string(d).substr(0, 5);
    }
    return text;
}

// Where a film jumps or stands still: each step of 0, or of more than three times both steps
// beside it (and large enough to be seen), by the number of its first frame.
std::vector<unsigned long> roughspots(std::vector<double> const& steps) {
    std::vector<unsigned long> rough;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        double const before = i > 0 ? steps[i - 1] : steps[i + 1];
        double const after = i + 1 < steps.size() ? steps[i + 1] : steps[i - 1];
        bool const jump = steps[i] > 1.0 && steps[i] > 3.0 * std::max(before, after);
        if (steps[i] == 0.0 || jump) {
            rough.push_back(i);
        }
    }
    return rough;
}

TEST_P(catalogueeffect, startsonclipaandendsonclipb) {
    std::vector<picture> const frames = play(fileof(GetParam()), {});
    ASSERT_EQ(frames.size(), framecount);
    EXPECT_LE(largestdifference(frames.front(), builtin(1)), 1);
    EXPECT_LE(largestdifference(frames.back(), builtin(2)), 1);
}

// Backwards the effect still goes from clip A to clip B; each frame is the frame of the
// forward play at the mirrored position with the clips exchanged.
TEST_P(catalogueeffect, playsbackwardswithreverse) {
    std::vector<picture> const backwards = play(fileof(GetParam()), {1, 2, true});
    std::vector<picture> const swapped = play(fileof(GetParam()), {2, 1, false});
    ASSERT_EQ(backwards.size(), framecount);
    ASSERT_EQ(swapped.size(), framecount);
    EXPECT_LE(largestdifference(backwards.front(), builtin(1)), 1);
    EXPECT_LE(largestdifference(backwards.back(), builtin(2)), 1);
    for (unsigned long i = 0; i < framecount; ++i) {
        // The two positions may differ in the last bit, which moves an edge by a fraction of
        // a pixel; a wrong frame differs by tens of levels on average.
        EXPECT_LT(meandifference(backwards[i], swapped[framecount - 1 - i]), 0.5) << "frame " << i;
    }
}

TEST_P(catalogueeffect, movessmoothly) {
    std::vector<picture> const frames = play(fileof(GetParam()), {});
    ASSERT_EQ(frames.size(), framecount);
    std::vector<double> const steps = stepsof(frames);
    EXPECT_EQ(roughspots(steps), std::vector<unsigned long>{}) << "steps: " << listed(steps);
}

// Title, a one-line description, a best position inside the effect, reverse allowed, no holds;
// every envelope eased: spline keys only, and a move that starts or ends at the effect's ends
// does so with tension (slowing down) rather than at full speed.
TEST_P(catalogueeffect, describesitselfandeasesitsenvelopes) {
    vek::effect e;
    ASSERT_TRUE(e.read(fileof(GetParam()).c_str()));
    std::string const title = e.getname().cstring();
    std::string const desc = e.getdesc().cstring();
    EXPECT_FALSE(title.empty());
    EXPECT_GT(desc.size(), 20u);
    EXPECT_EQ(desc.find('\n'), std::string::npos);
    EXPECT_EQ(desc.back(), '.');
    EXPECT_GT(e.getbestpct(), 0.0f);
    EXPECT_LT(e.getbestpct(), 1.0f);
    EXPECT_EQ(std::string(e.getallow().cstring()).find("NOREV"), std::string::npos);
    ASSERT_NE(e.getoptions(), nullptr);
    EXPECT_EQ(e.getoptions()->getholdstart(), 0.0f);
    EXPECT_EQ(e.getoptions()->getholdend(), 0.0f);
    for (vek::envelope* env : envelopesof(e)) {
        std::string const name = env->gettextname().cstring();
        ASSERT_GE(env->getkeycount(), 2u) << name;
        unsigned long const last = env->getkeycount() - 1;
        for (unsigned long k = 0; k <= last; ++k) {
            vek::envkey key;
            env->getkey(k, key);
            EXPECT_EQ(key.gettype(), 0) << name << " key " << k;
            if (k == 0 || k == last) {
                vek::envkey beside;
                env->getkey(k == 0 ? 1ul : last - 1, beside);
                bool const held =
                    key == beside ||
                    (key.getvaluecount() == beside.getvaluecount() &&
                     std::equal(key.getvalues(), key.getvalues() + key.getvaluecount(),
                                beside.getvalues()));
                EXPECT_TRUE(held || key.getspline()->x > 0.0f)
                    << name << " key " << k << " moves at full speed at the effect's end";
            }
        }
    }
}

// The command's own checks find nothing wrong with the effect.
TEST_P(catalogueeffect, passesthecommandschecks) {
    fs::path const file =
        fs::path(VEK_PRODUCT_DIR) / "effects" / GetParam().group / (GetParam().item + ".vek");
    vektest::commandoutcome const run =
        vektest::runcommand("VEK_PRODUCT='" + std::string(VEK_PRODUCT_DIR) + "' '" + VEK_TOOL + "'",
                            temp.path(), temp.path(), "check '" + file.string() + "'");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(": 0 errors, 0 warnings"), std::string::npos) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(everyeffect, catalogueeffect, ::testing::ValuesIn(shippedeffects()),
                         nameof);

std::string slurp(fs::path const& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The gallery shows every shipped effect under its group with its title and description, and
// no picture of an effect that is gone.
TEST(gallery, showseveryshippedeffectandnoother) {
    fs::path const docs = fs::path(VEK_CONTENT_DIR).parent_path() / "docs";
    std::string const page = slurp(docs / "effects.md");
    std::set<std::string> pictures;
    builtproduct product;
    for (shipped const& s : shippedeffects()) {
        vek::effect e;
        ASSERT_TRUE(e.read(fileof(s).c_str()));
        std::string const picture = s.group + "-" + s.item + ".png";
        std::size_t const group = page.find("\n## " + s.group + "\n");
        std::size_t const heading =
            page.find("\n### " + std::string(e.getname().cstring()) + " (`" + s.item + "`)\n");
        ASSERT_NE(group, std::string::npos) << s.group;
        ASSERT_NE(heading, std::string::npos) << s.item;
        EXPECT_LT(group, heading) << s.item;
        EXPECT_GT(page.find("\n## ", group + 1), heading) << s.item << " is under another group";
        EXPECT_NE(page.find(e.getdesc().cstring(), heading), std::string::npos) << s.item;
        EXPECT_NE(page.find("(effects/" + picture + ")", heading), std::string::npos) << s.item;
        EXPECT_TRUE(fs::is_regular_file(docs / "effects" / picture)) << picture;
        pictures.insert(picture);
    }
    for (auto const& entry : fs::directory_iterator(docs / "effects")) {
        EXPECT_EQ(pictures.count(entry.path().filename().string()), 1u) << entry.path();
    }
}

class smoothnesscheck : public catalogueeffect {};

// A push whose move jumps to its end at the last frame, and one that stands still: both are
// found.
TEST_F(smoothnesscheck, findsajumpandastandstill) {
    auto const jump = [](vek::effect& e) {
        for (vek::envelope* env : envelopesof(e)) {
            vek::envkey last;
            env->getkey(env->getkeycount() - 1, last);
            last.settype(2);
            env->setkey(env->getkeycount() - 1, last);
        }
    };
    auto const still = [](vek::effect& e) {
        for (vek::envelope* env : envelopesof(e)) {
            vek::envkey first;
            env->getkey(0ul, first);
            for (unsigned long k = 1; k < env->getkeycount(); ++k) {
                vek::envkey key;
                env->getkey(k, key);
                key.setvalues(first.getvalues());
                env->setkey(k, key);
            }
        }
    };
    std::string const push = fileof({"Basic", "Push"});
    std::vector<unsigned long> const jumped = roughspots(stepsof(play(push, {1, 2, false, jump})));
    EXPECT_NE(std::find(jumped.begin(), jumped.end(), framecount - 2), jumped.end());
    std::vector<unsigned long> const stood = roughspots(stepsof(play(push, {1, 2, false, still})));
    EXPECT_EQ(stood.size(), framecount - 1);
}

} // namespace
