// Tests of a vek command built without video support: video files named as clips or as the
// output are refused with a message that names them, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/modules/blend/blend.h"
#include "tests/testsupport/commandrun.h"
#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "tools/vek/rendercommand.h"
#include "tools/vek/renderhost.h"
#include "vek/scene/effect.h"
#include "vek/scene/media.h"
#include "vek/util/registry.h"

namespace {

namespace fs = std::filesystem;

// Runs the built vek command and judges it by its exit status, its error output and the files it
// leaves. The product folder, the configuration store and the working folder all lie under the
// fixture's temporary folder, and the command is led to the first two through environment
// variables, so SetUp has to fill them before a test runs it. The refusals need no clip file to
// exist, while the closing render uses the effect that writecrossfade stored.
class picturesonlytool : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};
    vektest::scopedenv registry{"VEK_REGISTRY", (temp.path() / "store").string()};
    // Members are initialised in the order they are declared, so product has to stay above this
    // line, which asks for its path.
    vektest::scopedenv productenv{"VEK_PRODUCT", product.path().string()};
    fs::path work = temp.path() / "work";

    void SetUp() override {
        fs::create_directories(work);
        product.addmodule(VEK_FIXTURE_BLEND, "blend.dll");
        product.addmodule(VEK_PICTURES_MODULE, "pictures.dll");
        vekutil::registry key;
        ASSERT_TRUE(key.create(vektool::configurationroot, vektool::configurationkey));
        key.setstring("Rend_Engine", vektest::blend::name);
        writecrossfade();
    }

    // The default effect as one whose two media elements show host tracks 1 and 2, which the
    // blending engine cross-fades.
    static void writecrossfade() {
        vek::effect e;
        e.setname(vektool::defaulteffect);
        e.addelement(0, e.newelement(0, 0.0f, 1.0f, 0, 0, ""));
        for (char const* track : {"Host Video 1", "Host Video 2"}) {
            // The cast is unchecked: it holds only while element type 3 is the media element.
            auto* clip = static_cast<vek::media*>(e.newelement(3, 0.0f, 1.0f, 0, 0, ""));
            clip->setfilename(track);
            e.addelement(3, clip);
        }
        std::string const file = std::string("effects/Shipped/") + vektool::defaulteffect + ".vek";
        ASSERT_TRUE(e.write(vektest::productfolder::standard(file).c_str()));
    }

    vektest::commandoutcome vek(std::string const& arguments) const {
        return vektest::runcommand(std::string("'" VEK_TOOL "'"), work, temp.path(), arguments);
    }
};

TEST_F(picturesonlytool, videofilesarerefusednamingthefile) {
    std::string const only = "this build of vek reads and writes pictures only";
    struct refusal {
        char const* arguments;
        char const* message;
        char const* absent;
    } const cases[] = {
        {"render --from a.mp4 --out x", "vek: cannot read the clip 'a.mp4': ", "x"},
        {"render --to b.MOV --out x", "vek: cannot read the clip 'b.MOV': ", "x"},
        {"render --frames 2 --size 8x6 --out t.mkv",
         "vek: cannot write the video 't.mkv': ", "t.mkv"},
        {"join a.mp4 b.mp4 --out j.mp4", "vek: cannot write the video 'j.mp4': ", "j.mp4"},
    };
    for (refusal const& c : cases) {
        SCOPED_TRACE(c.arguments);
        vektest::commandoutcome const run = vek(c.arguments);
        EXPECT_EQ(run.status, 1);
        // Message and reason are searched for as one string, so the reason has to follow the file
        // name directly, as in "vek: cannot write the video 'j.mp4': this build of vek reads and
        // writes pictures only".
        EXPECT_NE(run.err.find(std::string(c.message) + only), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(work / c.absent));
    }
    // Pictures still render.
    vektest::commandoutcome const run = vek("render --frames 2 --size 8x6 --out frames");
    EXPECT_EQ(run.status, 0) << run.err;
    // Numbering starts at 1, so this is the second and last of the two frames.
    EXPECT_TRUE(fs::exists(work / "frames" / "frame0002.png"));
}

} // namespace
