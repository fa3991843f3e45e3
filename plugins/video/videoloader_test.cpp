// Tests of the video loader module through the library: the catalogue finds it by extension,
// media elements get the frame their arithmetic names, on a surface of a rendered effect too,
// and loaders on one file on two threads keep to their own decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

#include "plugins/video/testclips.h"
#include "plugins/video/videoloader.h"
#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/render/host.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginorg.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

namespace {

using vekvideotest::clipspec;
using vekvideotest::readnumber;

// Runs the built video module inside a small product folder and checks the pictures that reach
// media elements and rendered frames. The fixture puts the modules and clips in place,
// videoeffect() builds a scene around one clip, and the tests then drive the render in its order:
// clock, beginsequence, then setcurrent, beginframe and endframe for the frames, and endsequence.
// readnumber tells which video frame arrived. The last test adds a software engine and a target
// image, so the number is read from the rendered quad instead of the media's image.
constexpr char const enginename[] = "Soft Engine";

class plainhost : public vek::host {
  public:
    // The host supplies no pictures of its own, so a number that is read back comes from the clip.
    bool getframe(unsigned long, vekutil::image*) override { return false; }
};

// An effect of one media element for a file, shown on a quad that fills the frame.
vek::media* videoeffect(vek::effect& e, std::string const& file) {
    e.setname("Video");
    e.settransition(true);
    auto* opts = static_cast<vek::options*>(e.newelement(0, 0.0f, 1.0f, 0, 0, ""));
    // With no lighting here and a white surface below, the clip's shades reach the frame unchanged
    // and its number stays readable.
    opts->setlighting(false);
    e.addelement(0, opts);
    auto* clip = static_cast<vek::media*>(e.newelement(3, 0.0f, 1.0f, 0, 0, ""));
    clip->setfilename(file.c_str());
    e.addelement(3, clip);
    auto* s = static_cast<vek::surface*>(e.newelement(4, 0.0f, 1.0f, 0, 0, ""));
    s->setcolor({1, 1, 1, 1});
    // The surface refers to the media by name and the quad refers to the surface by name, so each
    // is created before the one that asks for its name.
    s->setmedianame(clip->getname());
    e.addelement(4, s);
    auto* quad = static_cast<vek::object*>(e.newelement(7, 0.0f, 1.0f, 0, 0, ""));
    // Two triangles that form a quad 4 units wide and 3 high, the same 4:3 shape as the clips of
    // 160 x 120. uv lists the matching texture corners in the same order, so the two lists must be
    // changed together.
    vek::point3d const corners[] = {{-2, -1.5f, 0}, {-2, 1.5f, 0}, {2, 1.5f, 0},
                                    {-2, -1.5f, 0}, {2, 1.5f, 0},  {2, -1.5f, 0}};
    vek::point2d const uv[] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    quad->createpoints(6);
    for (std::size_t i = 0; i < 6; ++i) {
        quad->setpoint(i, corners[i]);
        quad->setpointtexture(i, uv[i]);
    }
    quad->createsurfacelist(1);
    quad->setsurfaceid(0, s->getname());
    e.addelement(7, quad);
    // Comes after all elements are added and named, since the links between them are given as
    // names until then.
    e.calcpointers();
    return clip;
}

class videoloader : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};
    vektest::scopedenv registry{"VEK_REGISTRY", temp.path().string()};

    void SetUp() override {
        product.addmodule(VEK_VIDEO_MODULE, "video.so");
        product.addmodule(VEK_SOFTENGINE_MODULE, "softengine.so");
        product.writefile("images/icons/nomedia.tga", std::string(18, '\0'));
        product.makefolder("clips");
    }

    // A numbered clip in the product's clips folder; its name in standard form.
    std::string clip(std::string const& name, clipspec const& spec = {}) {
        EXPECT_TRUE(vekvideotest::makenumberedclip(product.native("clips/" + name), spec));
        return vektest::productfolder::standard("clips/" + name);
    }

    // Sets the render's clock to 25 frames a second, length frames.
    static void setclock(vek::render& r, std::int32_t rate, std::int32_t scale,
                         std::int32_t length) {
        // A frame lasts scale ticks and length is in ticks, so 30 frames at 30000/1001 need a
        // length of 30030.
        vek::time clock;
        clock.rate = rate;
        clock.scale = scale;
        clock.length = length;
        r.settime(clock);
    }
};

TEST_F(videoloader, isfoundbyeveryextensionitreadswithoutregardtocase) {
    plainhost h;
    vek::pluginorg& plugins = *h.getpluginorg();
    for (char const* extension :
         {"mp4", "MOV", "m4v", "Mkv", "webm", "AVI", "mxf", "mpg", "TS", "gif"}) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(plugins.findplugin(2, extension), vekvideo::loadername);
    }
    // An extension that the module does not list gives an empty name.
    EXPECT_EQ(plugins.findplugin(2, "wav").length(), 0u);
    vekutil::text desc;
    vekutil::text filetypes;
    unsigned short type = 0;
    unsigned long mask = 1;
    ASSERT_TRUE(plugins.getiteminfo(vekvideo::loadername, desc, type, mask, filetypes));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(filetypes, vekvideo::loadertypes);
}

TEST_F(videoloader, reportsthefilesclockanddeliverseachframe) {
    clipspec ntsc;
    ntsc.rate = "30000/1001";
    for (auto const& [name, spec, rate, scale] :
         {std::tuple{"a.mp4", clipspec{}, 25, 1}, std::tuple{"b.mov", ntsc, 30000, 1001}}) {
        SCOPED_TRACE(name);
        plainhost h;
        vek::render& r = *h.getrender();
        vek::media* m = videoeffect(*r.geteffect(), clip(name, spec));
        // The render's clock is set to the clip's own rate, so that one render frame equals one
        // video frame.
        setclock(r, rate, scale, 30 * scale);
        r.beginsequence();
        EXPECT_EQ(m->gettime().rate, rate);
        EXPECT_EQ(m->gettime().scale, scale);
        EXPECT_EQ(m->gettime().length, 30 * scale);
        EXPECT_EQ(m->getmarkout(), 30 * scale);
        // Steps forward, jumps ahead and back, and ends with 30, one past the last frame, where
        // frame 29 stays on.
        for (long k : {0L, 1L, 2L, 17L, 3L, 29L, 30L}) {
            SCOPED_TRACE(k);
            // Positions are in ticks: at a scale of 1001, frame 17 is at 17017.
            r.setcurrent(k * scale);
            r.beginframe();
            vekutil::image const& got = *m->getimage();
            ASSERT_EQ(got.type, 18);
            ASSERT_EQ(got.width, 160u);
            ASSERT_EQ(got.height, 120u);
            // Read before endframe, while the frame is current; got refers to the media's own
            // image and is no copy.
            EXPECT_EQ(readnumber(got), std::min(k, 29L));
            r.endframe();
        }
        r.endsequence();
        // The end of the sequence also lets go of the picture's buffer.
        EXPECT_EQ(m->getimage()->buffer, nullptr);
    }
}

TEST_F(videoloader, reportsthefieldorderwhenthemediareadsfields) {
    clipspec interlaced;
    // The clip is encoded interlaced with the bottom field first.
    interlaced.output = {"-c:v",      "libx264", "-flags",   "+ildct+ilme",
                         "-x264opts", "bff=1",   "-pix_fmt", "yuv420p"};
    std::string const file = clip("i.mkv", interlaced);
    // Asked for 2, the media is corrected to 3, which this file calls for; 3 is right already; 5
    // does not read fields and is left alone.
    for (auto [asked, given] : {std::pair{2, 3}, std::pair{3, 3}, std::pair{5, 5}}) {
        SCOPED_TRACE(asked);
        plainhost h;
        vek::render& r = *h.getrender();
        vek::media* m = videoeffect(*r.geteffect(), file);
        m->setinterpret(static_cast<unsigned short>(asked));
        setclock(r, 25, 1, 30);
        r.beginsequence();
        EXPECT_EQ(m->getinterpret(), given);
        r.endsequence();
    }
}

TEST_F(videoloader, afileitcannotreadleavestheplaceholder) {
    product.writefile("clips/words.mp4", "no video here");
    plainhost h;
    vek::render& r = *h.getrender();
    vek::media* m =
        videoeffect(*r.geteffect(), vektest::productfolder::standard("clips/words.mp4"));
    setclock(r, 25, 1, 30);
    r.beginsequence();
    r.beginframe();
    // The loader delivers pictures of type 18, so another type shows that it put none into the
    // media's image.
    EXPECT_NE(m->getimage()->type, 18);
    r.endsequence();
}

TEST_F(videoloader, loadersononefileontwothreadskeeptotheirownframes) {
    clipspec spec;
    spec.frames = 50;
    std::string const file = clip("a.mkv", spec);
    // Each thread gets a host, render and effect of its own; the clip file is what they have in
    // common. Both scenes are built before the threads start.
    plainhost one, two;
    vek::media* first = videoeffect(*one.getrender()->geteffect(), file);
    vek::media* second = videoeffect(*two.getrender()->geteffect(), file);
    auto const play = [](vek::render* r, vek::media* m, bool backwards, int* right) {
        setclock(*r, 25, 1, 50);
        r->beginsequence();
        for (long i = 0; i < 50; ++i) {
            // One thread plays 0 to 49 while the other plays 49 to 0, so at nearly all times they
            // want different frames of the file.
            long const k = backwards ? 49 - i : i;
            r->setcurrent(k);
            r->beginframe();
            *right += readnumber(*m->getimage()) == k;
            r->endframe();
        }
        r->endsequence();
    };
    int forwards = 0, backwards = 0;
    // Each thread counts into its own variable, and both are read after the joins, so no lock is
    // needed.
    std::thread a(play, one.getrender(), first, false, &forwards);
    std::thread b(play, two.getrender(), second, true, &backwards);
    a.join();
    b.join();
    EXPECT_EQ(forwards, 50);
    EXPECT_EQ(backwards, 50);
}

// How the media settings pick the source frame for render frame k (markout 30, the clip's
// length, unless given).
struct playcase {
    char const* name;
    long markin;
    long markout;
    float playrate;
    unsigned short direction;
    unsigned short endbehavior;
    // A plain function pointer is enough, as the lambdas in the table capture nothing; the mark
    // points are therefore written into each formula as numbers.
    long (*expected)(long k);
};

TEST_F(videoloader, eachrenderedframeshowsthevideoframethemediaarithmeticnames) {
    {
        // Names the engine under the key that the hosts below open. The block ends the key's use
        // before the first host is made.
        vekutil::registry key;
        key.create(2, "Software\\vektest");
        key.setstring("Rend_Engine", enginename);
    }
    std::string const file = clip("a.mp4");
    // Half speed shows 5, 5, 6, 6 and is at 25 by k = 40. Backwards starts at 22 - 2 = 20, reaches
    // 2 at k = 18 and stays there. The loop plays 0 to 10 and then repeats 1 to 10: k = 11 gives
    // 10 % 10 + 1 = 1, k = 20 gives 10 and k = 21 gives 1, so frame 0 shows once.
    playcase const cases[] = {
        {"plain", 0, 30, 1.0f, 0, 0, [](long k) { return std::min(k, 29L); }},
        {"half speed from 5", 5, 30, 0.5f, 0, 0, [](long k) { return k / 2 + 5; }},
        {"backwards from 20 to 2", 2, 20, 1.0f, 1, 0,
         [](long k) { return 22 - std::min(k + 2, 20L); }},
        {"loop of 10", 0, 10, 1.0f, 0, 1, [](long k) { return k > 10 ? (k - 1) % 10 + 1 : k; }},
    };
    for (playcase const& c : cases) {
        SCOPED_TRACE(c.name);
        plainhost h;
        h.getregistry()->open(2, "Software\\vektest");
        vek::render& r = *h.getrender();
        vek::media* m = videoeffect(*r.geteffect(), file);
        // The media's settings are in place before beginsequence, as is the target image.
        m->setmarkin(c.markin);
        m->setmarkout(c.markout);
        m->setplayrate(c.playrate);
        m->setdirection(c.direction);
        m->setendbehavior(c.endbehavior);
        vekutil::image dest;
        dest.type = 18;
        dest.roworder = 2;
        dest.rowalign = 4;
        // The target has the clip's size and the quad fills it, so the number appears where
        // readnumber looks for it.
        dest.width = dest.bufwidth = 160;
        dest.height = dest.bufheight = 120;
        ASSERT_TRUE(dest.createbuffer());
        r.setwidth(160);
        r.setheight(120);
        r.setdest(&dest);
        // 40 frames against a clip of 30, so the run also covers what is shown after the clip's
        // end.
        setclock(r, 25, 1, 40);
        r.beginsequence();
        // Without an engine nothing would be drawn, and the loop would fail on all frames with no
        // hint of the cause.
        ASSERT_NE(r.getengine(), nullptr);
        for (long k = 0; k <= 40; ++k) {
            r.setcurrent(k);
            r.beginframe();
            r.renderframe();
            r.endframe();
            EXPECT_EQ(readnumber(dest), c.expected(k)) << "render frame " << k;
        }
        r.endsequence();
    }
}

} // namespace
