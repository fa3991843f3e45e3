// Tests of `vek panel`: the picture of the soft engine's panel written by the built command,
// with the settings of the configuration key painted in its controls, and its failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/pictures/picturefile.h"
#include "plugins/pictures/pngcodec.h"
#include "tests/testsupport/tempfolder.h"
#include "tools/vek/renderhost.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

namespace {

namespace fs = std::filesystem;

struct outcome {
    int status = -1;
    std::string err;
};

std::string slurp(fs::path const& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class paneltool : public vektest::tempfoldertest {
  protected:
    vektest::scopedenv registry{"VEK_REGISTRY", (temp.path() / "store").string()};
    vektest::scopedenv productenv{"VEK_PRODUCT", VEK_PRODUCT_DIR};

    outcome run(std::string const& arguments) {
        fs::path const err = temp.path() / "stderr.txt";
        fs::path const status = temp.path() / "status.txt";
        std::string const command = "cd '" + temp.path().string() + "' && '" + VEK_TOOL + "' " +
                                    arguments + " >/dev/null 2>'" + err.string() +
                                    "' </dev/null; echo $? >'" + status.string() + "'";
        outcome result;
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "the shell failed: " << command;
            return result;
        }
        result.status = std::stoi(slurp(status));
        result.err = slurp(err);
        return result;
    }

    vekutil::image picture(std::string const& name) {
        vekutil::image decoded;
        std::vector<unsigned char> bytes;
        std::string problem;
        EXPECT_TRUE(vekpictures::readbytes((temp.path() / name).string(), bytes, problem))
            << problem;
        EXPECT_TRUE(vekpictures::decodepng(bytes.data(), bytes.size(), decoded, problem))
            << problem;
        return decoded;
    }

    void store(char const* name, long value) {
        vekutil::registry key;
        ASSERT_TRUE(key.create(vektool::configurationroot, vektool::configurationkey));
        ASSERT_TRUE(key.setnumber(name, value));
    }
};

struct rgb {
    int r, g, b;
    bool operator==(rgb const&) const = default;
};

rgb pixelof(vekutil::image const& im, std::uint32_t x, std::uint32_t y) {
    short r = -1, g = -1, b = -1, a = -1;
    im.indexes(r, g, b, a);
    unsigned char const* p = im.pixaddress(x, y);
    return {p[r], p[g], p[b]};
}

// Pixels inside the rectangle that differ from the one at its top-left corner.
int marks(vekutil::image const& im, std::uint32_t left, std::uint32_t top, std::uint32_t right,
          std::uint32_t bottom) {
    rgb const ground = pixelof(im, left, top);
    int n = 0;
    for (std::uint32_t y = top; y < bottom; ++y) {
        for (std::uint32_t x = left; x < right; ++x) {
            n += pixelof(im, x, y) == ground ? 0 : 1;
        }
    }
    return n;
}

// The panel's template is 180 x 124 dialog units: 270 x 202 pixels with base units 6 x 13.
constexpr std::uint32_t panelwidth = 270;
constexpr std::uint32_t panelheight = 202;
constexpr rgb face{212, 208, 200};

TEST_F(paneltool, pictureofthesoftengineshowsitscontrols) {
    outcome const o = run("panel 'Soft Engine' --png panel.png");
    ASSERT_EQ(o.status, 0) << o.err;
    vekutil::image const im = picture("panel.png");
    ASSERT_EQ(im.width, panelwidth);
    ASSERT_EQ(im.height, panelheight);
    // The dialog face, the white fields of the two combo boxes, the lettering of the labels.
    EXPECT_EQ(pixelof(im, 135, 199), face);
    EXPECT_EQ(pixelof(im, 180, 66), (rgb{255, 255, 255}));
    EXPECT_GT(marks(im, 9, 28, 90, 40), 30);
    // The unchecked check box is white inside; the thread slider's value reads 0.
    EXPECT_EQ(pixelof(im, 17, 112), (rgb{255, 255, 255}));
    EXPECT_GT(marks(im, 225, 80, 258, 94), 5);
}

TEST_F(paneltool, pictureshowsthestoredsettings) {
    ASSERT_EQ(run("panel 'Soft Engine' --png plain.png").status, 0);
    store("SoftEngine_OwnBack", 1);
    store("SoftEngine_Threads", 32);
    ASSERT_EQ(run("panel 'Soft Engine' --png set.png").status, 0);
    vekutil::image const plain = picture("plain.png");
    vekutil::image const set = picture("set.png");
    ASSERT_EQ(set.width, plain.width);
    ASSERT_EQ(set.height, plain.height);
    // The check mark inside the box.
    EXPECT_EQ(marks(plain, 14, 110, 23, 119), 0);
    EXPECT_GT(marks(set, 14, 110, 23, 119), 5);
    // The thread slider's thumb moved from the left end towards the middle.
    EXPECT_NE(marks(plain, 96, 72, 220, 94), marks(set, 96, 72, 220, 94));
}

TEST_F(paneltool, failuresaresaidinwords) {
    struct testcase {
        char const* arguments;
        char const* message;
    };
    testcase const cases[] = {
        {"panel", "which plug-in?"},
        {"panel 'No Such Engine' --png x.png", "no plug-in named \"No Such Engine\""},
        {"panel 'Soft Engine' --png", "--png needs a file name"},
        {"panel 'Soft Engine' --png nofolder/x.png", "cannot write \"nofolder/x.png\""},
    };
    for (testcase const& c : cases) {
        outcome const o = run(c.arguments);
        EXPECT_EQ(o.status, 1) << c.arguments;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.arguments << ": " << o.err;
    }
}

} // namespace
