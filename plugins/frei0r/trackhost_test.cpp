// Tests of the host of a frei0r instance: its tracks are the instance's frames, copied only for
// effects that write into their pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/frei0r/moduleeffect.h"
#include "plugins/frei0r/trackhost.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"
#include "vek/util/text.h"

namespace {

// Checks which pixels the tracks show, which registry values configure writes, and what it reports
// when the store is damaged. The fixture points VEK_REGISTRY at the test's temporary folder and
// VEK_PRODUCT at the build's product, then calls findeffect for its side effect of registering
// that product, which must happen before a test makes a host. The temporary folder belongs to the
// base class, so it exists by the time registry takes its path.
class frei0rtrackhosttest : public vektest::tempfoldertest {
  protected:
    frei0rtrackhosttest()
        : registry("VEK_REGISTRY", temp.path().string()), product("VEK_PRODUCT", VEK_PRODUCT_DIR) {
        // Registers the build's product folder, as a module standing for the dissolve does.
        EXPECT_EQ(vekfrei0r::findeffect("vek_dissolve.so").problem, "");
    }

    vektest::scopedenv registry;
    vektest::scopedenv product;
};

// Twelve pixels fill the 4 x 3 frame, and the two colours differ so that mixed-up tracks would
// show.
TEST_F(frei0rtrackhosttest, TracksShowTheFramesThemselvesOrCopiesOfThem) {
    std::vector<std::uint32_t> const one(12, 0xFF102030u);
    std::vector<std::uint32_t> const two(12, 0xFF405060u);
    vekfrei0r::trackhost host(4, 3);
    for (bool const copy : {false, true}) {
        // Must come before settracks, the only place that looks at the copy setting.
        host.copyframes(copy);
        host.settracks(one.data(), two.data());
        vekutil::image image;
        ASSERT_TRUE(host.getframe(2, &image));
        auto const* pixels = reinterpret_cast<std::uint32_t const*>(image.buffer);
        EXPECT_EQ(pixels == two.data(), !copy);
        EXPECT_EQ(std::vector<std::uint32_t>(pixels, pixels + 12), two);
        EXPECT_EQ(image.width, 4u);
        EXPECT_EQ(image.height, 3u);
        EXPECT_EQ(image.type, 18);
        EXPECT_FALSE(image.ownsbuffer);
    }
    vekutil::image other;
    EXPECT_FALSE(host.getframe(3, &other));
    EXPECT_EQ(other.buffer, nullptr);
}

TEST_F(frei0rtrackhosttest, EachSettingOfTheEngineHasAKeyOfItsOwn) {
    vekfrei0r::trackhost host(4, 3);
    std::string problem;
    ASSERT_TRUE(host.configure(2, 3, problem)) << problem;
    long value = 0;
    EXPECT_TRUE(host.getregistry()->getnumber("SoftEngine_Quality", value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(host.getregistry()->getnumber("SoftEngine_Antialias", value));
    EXPECT_EQ(value, 3);
    vekutil::text engine;
    EXPECT_TRUE(host.getregistry()->getstring("Rend_Engine", engine));
    EXPECT_STREQ(engine.cstring(), "Soft Engine");
    // Moves the same host from key q2a3 to q0a0; reading 0 afterwards shows that the open key
    // really changed.
    ASSERT_TRUE(host.configure(0, 0, problem)) << problem;
    EXPECT_TRUE(host.getregistry()->getnumber("SoftEngine_Quality", value));
    EXPECT_EQ(value, 0);
}

TEST_F(frei0rtrackhosttest, AStoreThatCannotBeReadIsNamed) {
    // Written before configure, so that the store meets a file it cannot parse.
    temp.writefile("user.reg", "this is no registry file");
    vekfrei0r::trackhost host(4, 3);
    std::string problem;
    EXPECT_FALSE(host.configure(1, 0, problem));
    EXPECT_NE(problem.find("HKEY_CURRENT_USER\\Software\\vek\\frei0r\\q1a0"), std::string::npos)
        << problem;
}

} // namespace
