// Tests of `vek info`: what it says about each kind of file.
#include "tools/vek/infocommand.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

#include "plugins/pictures/picturefile.h"
#include "tests/testsupport/tempfolder.h"
#include "tools/vek/effectjson.h"
#include "vek/scene/options.h"
#include "vek/util/file.h"
#include "vek/util/image.h"

namespace {

// Checks the text and status of the info command by calling infocommand directly, with string
// streams in place of the console. The first test reads files of the product folder; the others
// write their own chunk files, pictures and plain texts into a temporary folder and pass those
// paths. Expected texts are searched for as fragments, so other lines of the account may change
// without breaking a test.
std::filesystem::path const product(VEK_PRODUCT_DIR);

struct described {
    int result;
    std::string out;
    std::string err;
};

// Keeps the two streams apart, so that a test can look for a message in the error text alone and
// show that text when a status is wrong.
described info(std::vector<std::string> const& args) {
    std::ostringstream out, err;
    int const result = vektool::infocommand(args, out, err);
    return {result, out.str(), err.str()};
}

struct expectation {
    std::filesystem::path file;
    std::vector<char const*> lines; // each must appear in the output
};

// The fragments for the effect file reach from its header through envelope, media and surface to
// an object, so one file exercises several branches of the element description.
TEST(infocommand, tellswhateachkindoffileholds) {
    expectation const cases[] = {
        {product / "effects" / "3D" / "Cube.vek",
         {"effect file (\"VEKE\"), 11 chunks", "name \"Cube Spin\"", "allow \"NOLIGHT\"",
          "envelope 2000 \"Turn\" [0 .. 1], acts on 8000",
          "drives channel 3 of 8000 through 3 keys", "0.5: (0, 0, -5, 0, -45, 0, 1, 1, 1) spline",
          "media 4001 \"Clip B\"", "source \"Host Video 2\"", "texture from 4000",
          "mesh \"{prodpath}:meshes:cube.vko\", surfaces [5000,5001,5002]"}},
        {product / "meshes" / "cube.vko",
         {"mesh file (\"VEKO\"), 4 chunks",
          "mesh: 36 points, 12 triangles, 0 morph sets, 3 surfaces",
          "extent: x -2 .. 2, y -1.5 .. 1.5, z -2 .. 2", "surface 5002 \"Sides\""}},
        {product / "images" / "icons" / "logo160x120.tga",
         {"TGA picture, 160 x 120, BGRA, top row first"}},
        {product / "images" / "digits" / "digit7.tga", {"TGA picture, 56 x 80, BGRA"}},
    };
    for (expectation const& c : cases) {
        described const d = info({c.file.string()});
        EXPECT_EQ(d.result, 0) << d.err;
        // EXPECT rather than ASSERT lets the remaining fragments and files be checked after a
        // miss.
        for (char const* line : c.lines) {
            EXPECT_NE(d.out.find(line), std::string::npos) << line << "\nin:\n" << d.out;
        }
    }
}

TEST(infocommand, tellsofimageandoptionfiles) {
    vektest::tempfolder temp;
    vekutil::image picture;
    // Type 18 and row order 2 are what the expected "BGRA, top-down" comes from.
    picture.type = 18;
    picture.rowalign = 4;
    picture.roworder = 2;
    picture.width = picture.bufwidth = 8;
    picture.height = picture.bufheight = 6;
    // Called after the type, alignment and size are set, since it takes no arguments and has just
    // the picture's fields to go by.
    picture.createbuffer();
    std::filesystem::path const image = temp.path() / "p.vki";
    ASSERT_TRUE(picture.writefile(vektool::standardpath(image.string()).c_str()));
    vek::options o;
    // Only lighting is changed, so the expected "lighting off, shine on" shows a stored value next
    // to a default one.
    o.setlighting(false);
    vekutil::chunk c;
    o.write(c);
    std::filesystem::path const opt = temp.path() / "default.opt";
    vekutil::file f;
    f.create(vekutil::text(vektool::standardpath(opt.string()).c_str()), vekutil::chunkid("OPT2"),
             1);
    f.writechunk(c);
    // Closed before the command opens the same file for reading.
    f.close();

    described const d = info({image.string(), opt.string()});
    EXPECT_EQ(d.result, 0) << d.err;
    // The fragment spans the line break, so it also checks that the picture line comes directly
    // after the file's header line.
    EXPECT_NE(d.out.find("image file (\"VEKI\"), 1 chunks\n  picture: 8 x 6, BGRA, top-down"),
              std::string::npos)
        << d.out;
    EXPECT_NE(d.out.find("option defaults file (\"OPT2\")"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("lighting off, shine on"), std::string::npos) << d.out;
}

// A JPEG file of 4 x 2 red pixels, as an encoder writes it.
char const tinyjpeg[] =
    "ffd8ffe000104a46494600010200000100010000ffdb004300083e3e493e49555555555555645d6468686864"
    "646464686868707070838383707070686870707c7c83838f938f8787838793939b9b9bbabab2b2d9d9e0ffff"
    "ffffc4004d000101000000000000000000000000000000060101010100000000000000000000000000000607"
    "100100000000000000000000000000000000110100000000000000000000000000000000ffc0001108000200"
    "0403011200021200031200ffda000c03010002110311003f008b12837f1fffd9";

TEST(infocommand, tellsofpngandjpegpictures) {
    vektest::tempfolder temp;
    vekutil::image picture;
    // The buffer is BGRA, yet the expected text says RGB: the command reports the type of the
    // picture as read back from the PNG file.
    picture.type = 18;
    picture.rowalign = 4;
    picture.roworder = 2;
    picture.width = picture.bufwidth = 5;
    picture.height = picture.bufheight = 3;
    ASSERT_TRUE(picture.createbuffer());
    std::filesystem::path const png = temp.path() / "shot.png";
    std::string problem;
    ASSERT_TRUE(vekpictures::writepngfile(png.string(), picture, problem)) << problem;
    std::string jpeg;
    // sizeof counts the closing zero as well. With four digits it is 5, so i takes 0 and 2 and
    // stops at 4, before the zero.
    for (std::size_t i = 0; i + 1 < sizeof tinyjpeg; i += 2) {
        // Two digits are read in base 16 and stored as one byte: "ff" becomes 255, then a char.
        jpeg += char(std::stoi(std::string(tinyjpeg + i, 2), nullptr, 16));
    }
    std::filesystem::path const jpg = temp.writefile("photo.jpeg", jpeg);
    described const d = info({png.string(), jpg.string()});
    EXPECT_EQ(d.result, 0) << d.err;
    EXPECT_NE(d.out.find("shot.png: PNG picture, 5 x 3, RGB, top row first"), std::string::npos)
        << d.out;
    EXPECT_NE(d.out.find("photo.jpeg: JPEG picture, 4 x 2, RGB"), std::string::npos) << d.out;
}

TEST(infocommand, namesafilethatcannotberead) {
    vektest::tempfolder temp;
    std::filesystem::path const bad = temp.writefile("bad.tga", "no picture");
    std::string const missing = (temp.path() / "missing.vek").string();
    // Both files fail in one call, and both messages are expected, which shows that the loop goes
    // on after the first failure.
    described const d = info({missing, bad.string()});
    EXPECT_EQ(d.result, 1);
    EXPECT_NE(d.err.find("missing.vek: the file cannot be opened"), std::string::npos) << d.err;
    EXPECT_NE(d.err.find("bad.tga: not a readable TGA picture"), std::string::npos) << d.err;
    // Unlike bad.tga, which is reported as an unreadable TGA picture, this file matches no known
    // kind and gets the general message.
    std::filesystem::path const notes = temp.writefile("notes.txt", "just words");
    EXPECT_NE(info({notes.string()})
                  .err.find("notes.txt: is not an effect, mesh, image or "
                            "option defaults file, nor a TGA, PNG or JPEG "
                            "picture"),
              std::string::npos);
    // No file at all is a usage error, status 2, and not the 1 of a file that failed.
    EXPECT_EQ(info({}).result, 2);
}

} // namespace
