// Tests of what `vek render` draws through the real software engine of the built product
// folder: antialiasing chosen on the command line, and meshes with one morph set or more.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/pictures/picturefile.h"
#include "tests/testsupport/commandrun.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/nativepath.h"

namespace {

namespace fs = std::filesystem;

// Runs the vek tool as a command in a temporary work folder, reads back the PNG frames it wrote
// and counts the pixels that differ. The fixture names a registry store under the temporary folder
// and the built product folder through environment variables, so they must be in place before vek
// is called. One test compares sample counts on the same effect; the other builds meshes that
// differ only in their morph sets and expects equal pictures.
class renderquality : public vektest::tempfoldertest {
  protected:
    // The base class is built before these members, so temp is ready for their initialisers; work
    // is likewise only a path until SetUp makes the folder.
    vektest::scopedenv registry{"VEK_REGISTRY", (temp.path() / "store").string()};
    vektest::scopedenv productenv{"VEK_PRODUCT", VEK_PRODUCT_DIR};
    fs::path work = temp.path() / "work";

    void SetUp() override { fs::create_directories(work); }

    vektest::commandoutcome vek(std::string const& arguments) const {
        return vektest::runcommand(std::string("'" VEK_TOOL "'"), work, temp.path(), arguments);
    }

    // A picture that cannot be read is recorded as a failure without stopping the test, and is
    // returned as it stands.
    vekutil::image frame(std::string const& relative) const {
        vekutil::image picture;
        std::string problem;
        std::string const system = vekutil::systemform((work / relative).string());
        EXPECT_TRUE(vekpictures::readpicture(vekutil::filesys::tostandard(system.c_str()), picture,
                                             problem))
            << relative << ": " << problem;
        return picture;
    }

    // The number of pixels whose green differs between two pictures of the same size.
    static long differing(vekutil::image const& a, vekutil::image const& b) {
        long count = 0;
        // Only the area common to both pictures is compared, so a difference in size alone is not
        // counted.
        for (std::uint32_t y = 0; y < a.height && y < b.height; ++y) {
            for (std::uint32_t x = 0; x < a.width && x < b.width; ++x) {
                count += a.pixaddress(x, y)[1] != b.pixaddress(x, y)[1] ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(renderquality, antialiasingonthecommandlinesmoothsthecubesedges) {
    for (char const* samples : {"1", "4"}) {
        vektest::commandoutcome const run = vek(std::string("render Cube --frames 3 --size 64x48 "
                                                            "--antialias ") +
                                                samples + " --out aa" + samples);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    ASSERT_EQ(vek("render Cube --frames 3 --size 64x48 --out plain").status, 0);
    // The effect's own setting is none, so one sample per side draws what it draws.
    EXPECT_EQ(differing(frame("aa1/frame0002.png"), frame("plain/frame0002.png")), 0);
    // Four samples per side must change more than 20 of the 3072 pixels, which shows that the
    // option reaches the drawing.
    EXPECT_GT(differing(frame("aa4/frame0002.png"), frame("plain/frame0002.png")), 20);

    // 0 and 5 lie just outside the range of 1 to 4, and "2x" starts with a good number but has a
    // character left over.
    for (char const* bad : {"0", "5", "2x"}) {
        vektest::commandoutcome const run =
            vek(std::string("render Cube --antialias ") + bad + " --out bad");
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find("vek render: bad antialiasing '" + std::string(bad) + "'"),
                  std::string::npos)
            << run.err;
    }
    // The arguments are refused before any output folder is made.
    EXPECT_FALSE(fs::exists(work / "bad"));
}

// The picture plane, with no morph sets, one or two: each set holds the plane's own points, so
// every frame is the same.
TEST_F(renderquality, ameshwithonemorphsetdrawsasonewithout) {
    // Two triangles that share a diagonal form a rectangle 4 wide and 3 high; the uvs below follow
    // the same order of corners.
    std::string const plane = R"([[-2, -1.5, 0], [-2, 1.5, 0], [2, 1.5, 0],
                                  [-2, -1.5, 0], [2, 1.5, 0], [2, -1.5, 0]])";
    char const* const morphsets[] = {"[]", "[POINTS]", "[POINTS, POINTS]"};
    for (int sets = 0; sets < 3; ++sets) {
        std::string mesh = std::string(R"({"format": "vek mesh", "chunks": [{"chunk": "OBF1",
            "points": POINTS, "uvs": [[0, 0], [0, 1], [1, 1], [0, 0], [1, 1], [1, 0]],
            "triangles": [[0, 0], [0, 0]], "morphsets": )") +
                           morphsets[sets] + R"(, "surfacecount": 1}]})";
        // Puts the point list in place of each marker: once with no morph set, three times with
        // two. The search is case-sensitive, so the "points" key is left alone, and the list does
        // not contain the marker, so the loop ends.
        for (std::size_t at = mesh.find("POINTS"); at != std::string::npos;
             at = mesh.find("POINTS")) {
            mesh.replace(at, 6, plane);
        }
        std::string const name = "plane" + std::to_string(sets);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the convert command reads it.
        std::ofstream(work / (name + ".json")) << mesh;
        // NOLINTNEXTLINE(performance-inefficient-string-concatenation): one per case.
        ASSERT_EQ(vek("convert " + name + ".json " + name + ".vko").status, 0);
        // The numbers link the chunks: the object uses surface 5000, which shows medium 4000, host
        // track 1. dump quotes and escapes the mesh path, so it stays valid JSON whatever
        // characters the folder name has.
        std::ofstream(work / (name + "-effect.json"))
            << R"({"format": "vek effect", "chunks": [{"chunk": "HED2", "name": "Plane"},
            {"chunk": "IMG1"}, {"chunk": "OPT2", "name": 1000, "lighting": false},
            {"chunk": "MED1", "name": 4000, "filename": "Host Video 1"},
            {"chunk": "SRF1", "name": 5000, "color": [1, 1, 1, 1], "luminosity": [1, 1, 1, 1],
             "medianame": 4000},
            {"chunk": "CAM2", "name": 6000},
            {"chunk": "OBJ1", "name": 8000, "keypos": {"position": [0, 0, -0.5]},
             "filename": )"
            << nlohmann::json((work / (name + ".vko")).string()).dump()
            << R"(, "surfaces": [5000]}]})";
        vektest::commandoutcome const run =
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation): one per case.
            vek("render " + name + "-effect.json --frames 3 --size 32x24 --out " + name);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // Has the 32x24 size of the rendered frames, so differing covers the whole picture.
    vekutil::image const black = [] {
        vekutil::image picture;
        picture.type = 18;
        picture.rowalign = 4;
        picture.width = picture.bufwidth = 32;
        picture.height = picture.bufheight = 24;
        picture.createbuffer();
        return picture;
    }();
    for (char const* f : {"frame0001.png", "frame0003.png"}) {
        vekutil::image const none = frame(std::string("plane0/") + f);
        // Without this the comparisons below would also pass if no mesh were drawn at all; more
        // than 384 of the 768 pixels must differ from the black picture.
        EXPECT_GT(differing(none, black), 32 * 24 / 2) << "the plane is drawn";
        EXPECT_EQ(differing(frame(std::string("plane1/") + f), none), 0) << f;
        EXPECT_EQ(differing(frame(std::string("plane2/") + f), none), 0) << f;
    }
}

} // namespace
