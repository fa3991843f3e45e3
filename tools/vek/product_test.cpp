// Tests of the built product folder through the library: effects, meshes, catalogue, pictures.
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

#include "tests/testsupport/tempfolder.h"
#include "vek/render/effectorg.h"
#include "vek/render/proxy.h"
#include "vek/scene/effect.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/tga.h"

namespace {

// A copy of the product folder as drive X, registered as "prodpath", so the catalogue may write
// its caches without touching the build's own folder.
class producttest : public vektest::tempfoldertest {
  protected:
    void SetUp() override {
        std::filesystem::copy(VEK_PRODUCT_DIR, temp.path() / "prod",
                              std::filesystem::copy_options::recursive);
        // The copied effects.org goes before a test opens the catalogue, so no test starts from
        // the one the build folder held.
        std::filesystem::remove(temp.path() / "prod" / "orgs" / "effects.org");
        // The drive letter X resolves through the variable that the drive member sets. Members are
        // initialised before SetUp runs, so it is already in place here.
        vekutil::filesys::addpath("prodpath", "X:prod:");
    }
    // addpath is static, so the registration made in SetUp would otherwise outlast this fixture
    // and its temporary folder.
    void TearDown() override { vekutil::filesys::addpath("prodpath", ""); }

    vektest::scopedenv drive{"VEK_DRIVE_X", temp.path().string()};
};

// What an effect file must hold once it is read.
struct shipped {
    char const* file;
    unsigned long objects;
    unsigned long points; // of the first object's mesh
};

TEST_F(producttest, shippedeffectsreadwiththeirmeshesandbothclips) {
    shipped const cases[] = {{"{prodpath}:effects:Basic:Dissolve.vek", 2, 6},
                             {"{prodpath}:effects:Basic:Push.vek", 2, 6},
                             {"{prodpath}:effects:3D:Cube.vek", 1, 36}};
    for (shipped const& c : cases) {
        vek::effect e;
        ASSERT_TRUE(e.read(c.file)) << c.file;
        // An assertion that stops the test, because the first item of the list is dereferenced
        // right after it. List 7 holds the objects, as the cast below shows, and list 3 the media.
        ASSERT_EQ(e.getlistcount(7), c.objects) << c.file;
        auto* o = static_cast<vek::object*>(e.getlistitem(7, 0));
        EXPECT_EQ(o->getpointcount(), c.points) << c.file;
        // Every surface of the first object must be there, not just be counted; the index in the
        // message tells which one is missing.
        for (unsigned short i = 0; i < o->getsurfacecount(); ++i) {
            EXPECT_NE(o->getsurfaceptr(i), nullptr) << c.file << " surface " << i;
        }
        // Exactly two media, with host tracks 1 and 2 in list order, so an effect that swaps its
        // clips fails here.
        ASSERT_EQ(e.getlistcount(3), 2u) << c.file;
        EXPECT_EQ(static_cast<vek::media*>(e.getlistitem(3, 0))->gethosttrack(), 1u);
        EXPECT_EQ(static_cast<vek::media*>(e.getlistitem(3, 1))->gethosttrack(), 2u);
        // Checked for null first, since the next line calls through the pointer.
        ASSERT_NE(e.getoptions(), nullptr);
        EXPECT_FALSE(e.getoptions()->getlighting()) << c.file;
    }
}

// Every folder of effect sources is a group, every source an item of it.
TEST_F(producttest, thecatalogueliststhegroupsandeffectsofthesources) {
    // The expected catalogue is built from the source tree rather than written down here, so a new
    // effect needs no change to this test. A source effects/3D/Cube.json adds "Cube" to the set
    // for "3D".
    std::map<std::string, std::set<std::string>> sources;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(VEK_CONTENT_DIR) / "effects")) {
        // Other files are passed over, so a folder without any .json source is not expected as a
        // group.
        if (entry.path().extension() == ".json") {
            sources[entry.path().parent_path().filename().string()].insert(
                entry.path().stem().string());
        }
    }
    vek::effectorg org;
    // Equal counts, together with the lookup of each listed group below, catch a group missing on
    // either side.
    ASSERT_EQ(org.getgroupcount(), sources.size());
    for (unsigned long g = 0; g < org.getgroupcount(); ++g) {
        std::string const group = org.getgroupname(g).cstring();
        // This has to stop the test before sources[group] is used, because operator[] would insert
        // an empty set for an unknown name.
        ASSERT_EQ(sources.count(group), 1u) << group;
        // Collected as a set, so the order in which the catalogue lists its items does not matter.
        std::set<std::string> items;
        for (unsigned long i = 0; i < org.getitemcount(group.c_str()); ++i) {
            items.insert(org.getitemname(group.c_str(), i).cstring());
        }
        EXPECT_EQ(items, sources[group]) << group;
    }
    // Items are looked up by name alone, without their group, and the answer keeps the path macro
    // instead of the folder it stands for.
    EXPECT_EQ(org.getfilename("Cube"), "{prodpath}:effects:3D:Cube.vek");
    EXPECT_EQ(org.getfilename("Dissolve"), "{prodpath}:effects:Basic:Dissolve.vek");
}

TEST_F(producttest, picturesareofthesizesandtypestheirusersexpect) {
    struct picture {
        char const* file;
        unsigned width;
        unsigned height;
    };
    // The first and the last digit must agree in size, which stands as a sample for the digits
    // between them.
    picture const cases[] = {
        {"icons:logo128x128.tga", 128, 128}, {"icons:logo160x120.tga", 160, 120},
        {"icons:nomedia.tga", 320, 240},     {"icons:rendered.tga", 320, 240},
        {"digits:backdrop.tga", 64, 64},     {"digits:digit0.tga", 56, 80},
        {"digits:digit9.tga", 56, 80}};
    for (picture const& c : cases) {
        vekutil::image p;
        // The path is put together through the macro, so the pictures are read from the test's
        // copy of the product folder.
        vekutil::text name("{prodpath}:images:");
        name += c.file;
        ASSERT_TRUE(vekutil::readtga(name, &p)) << c.file;
        EXPECT_EQ(p.width, c.width) << c.file;
        EXPECT_EQ(p.height, c.height) << c.file;
        EXPECT_EQ(p.type, 18) << c.file;
    }
}

TEST_F(producttest, proxypicturesdrawwiththeshippeddigits) {
    vekutil::image out;
    // Stops the test when no picture was made, since pixel addresses are taken from it below.
    ASSERT_TRUE(vek::proxy::createproxy(7, 4.0f / 3.0f, &out));
    EXPECT_EQ(out.width, 320u);
    // The middle of the digit is white over the tinted backdrop; a corner is backdrop only.
    unsigned char const* middle = out.pixaddress(out.width / 2, out.height / 2 - 30);
    unsigned char const* corner = out.pixaddress(2, 2);
    // Compares the sums of the first three bytes of each pixel and leaves the fourth out, so a
    // difference in that byte alone would not pass the test.
    EXPECT_NE(middle[0] + middle[1] + middle[2], corner[0] + corner[1] + corner[2]);
}

} // namespace
