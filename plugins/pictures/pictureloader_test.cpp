// Tests of the picture loader module through the library: the catalogue finds it by file
// extension, media elements get their stills through it, and files it cannot read leave the
// placeholder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "plugins/pictures/picturefile.h"
#include "plugins/pictures/pictureloader.h"
#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/render/host.h"
#include "vek/render/pluginorg.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/media.h"
#include "vek/util/image.h"

namespace {

// Shows the loader at work from the outside: no test calls its decoding directly. The fixture puts
// the module and a placeholder picture into a product folder, play() builds an effect with one
// media element and begins the sequence, and the tests then begin frames and read the element's
// image. That image is read before the sequence ends, because its buffer is gone afterwards.
// Expected pixels come from pictures generated here, so each can be worked out by hand.
class plainhost : public vek::host {
  public:
    // Refuses every request and leaves the image alone, so no pixel a test sees can have come from
    // the host.
    bool getframe(unsigned long, vekutil::image*) override { return false; }
};

// A BGRA picture whose every pixel differs from its neighbours.
vekutil::image testpicture(std::uint32_t width, std::uint32_t height) {
    vekutil::image picture;
    picture.type = 18;
    picture.roworder = 2;
    picture.rowalign = 4;
    picture.width = picture.bufwidth = width;
    picture.height = picture.bufheight = height;
    // createbuffer takes no arguments, so type, alignment and sizes must be set before it.
    picture.createbuffer();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            unsigned char* p = picture.pixaddress(x, y);
            // At 12 x 9 nothing wraps: blue reaches 11 * 20 = 220 and green 8 * 30 = 240, so blue
            // gives the column and green the row of a misplaced pixel. From x = 13 on, blue would
            // wrap.
            p[0] = std::uint8_t(x * 20);
            p[1] = std::uint8_t(y * 30);
            p[2] = std::uint8_t(x * y + 7);
            p[3] = 255;
        }
    }
    return picture;
}

// An uncompressed 24-bit TGA picture of one colour, origin at the top left.
std::string flattga(int width, int height, char b, char g, char r) {
    std::string bytes(18, '\0');
    bytes[2] = 2;
    // Only the low bytes of the 16-bit sizes are set; bytes 13 and 15 stay 0, so a side above 255
    // cannot be expressed.
    bytes[12] = char(width);
    bytes[14] = char(height);
    bytes[16] = 24;
    bytes[17] = 0x20;
    for (int i = 0; i < width * height; ++i) {
        bytes += {b, g, r};
    }
    return bytes;
}

class pictureloader : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};
    vektest::scopedenv registry{"VEK_REGISTRY", temp.path().string()};

    void SetUp() override {
        product.addmodule(VEK_PICTURES_MODULE, "loaders/pictures.dll");
        // The placeholder media show when no loader can read their file: 2 x 2, one colour.
        product.writefile("images/icons/nomedia.tga", flattga(2, 2, 1, 2, 3));
    }

    // Begins a sequence of an effect holding one media element for the file; the element's
    // picture is then the first one delivered.
    static vek::media* play(plainhost& h, std::string const& file) {
        vek::render& r = *h.getrender();
        vek::effect& e = *r.geteffect();
        e.setname("Stills");
        // The cast is unchecked and relies on this call making a vek::media; addelement below gets
        // the same 3.
        auto* still = static_cast<vek::media*>(e.newelement(3, 4000, 0.0f, 1.0f, 0, 0, ""));
        still->setfilename(file.c_str());
        e.addelement(3, still);
        e.calcpointers();
        vek::time clock;
        clock.rate = 25;
        clock.scale = 1;
        clock.length = 10;
        r.settime(clock);
        r.beginsequence();
        return still;
    }
};

TEST_F(pictureloader, isfoundbyeveryextensionitreads) {
    plainhost h;
    vek::pluginorg& plugins = *h.getpluginorg();
    // Mixed case on purpose: the lookup must not depend on how the extension is written.
    for (char const* extension : {"tga", "PNG", "jpg", "JPEG"}) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(plugins.findplugin(2, extension), vekpictures::loadername);
    }
    EXPECT_EQ(plugins.findplugin(2, "gif").length(), 0u);
    vekutil::text desc;
    vekutil::text filetypes;
    // Both start values differ from the expected 2 and 0, so an output that is never filled in
    // fails the test.
    unsigned short type = 0;
    unsigned long mask = 1;
    ASSERT_TRUE(plugins.getiteminfo(vekpictures::loadername, desc, type, mask, filetypes));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(filetypes, vekpictures::loadertypes);
}

TEST_F(pictureloader, deliversthestilltoitsmediaeveryframe) {
    std::string problem;
    vekutil::image const written = testpicture(12, 9);
    product.makefolder("stills");
    ASSERT_TRUE(
        vekpictures::writepngfile(product.native("stills/a.png").string(), written, problem))
        << problem;
    plainhost h;
    vek::media* still = play(h, vektest::productfolder::standard("stills/a.png"));
    vek::render& r = *h.getrender();
    for (long frame : {0L, 5L, 10L}) {
        SCOPED_TRACE(frame);
        r.setcurrent(frame);
        r.beginframe();
        vekutil::image const& got = *still->getimage();
        ASSERT_EQ(got.type, 1); // PNG files hold RGB
        ASSERT_EQ(got.width, 12u);
        ASSERT_EQ(got.height, 9u);
        // The sides 12 and 9 each round up to the next power of two, 16.
        EXPECT_EQ(got.powwidth, 16u);
        EXPECT_EQ(got.powheight, 16u);
        for (std::uint32_t y = 0; y < 9; ++y) {
            for (std::uint32_t x = 0; x < 12; ++x) {
                unsigned char const* want = written.pixaddress(x, y);
                unsigned char const* p = got.pixaddress(x, y);
                // The written picture is BGR and the delivered one RGB, so bytes 0 and 2 trade
                // places.
                ASSERT_EQ(p[0], want[2]);
                ASSERT_EQ(p[1], want[1]);
                ASSERT_EQ(p[2], want[0]);
            }
        }
        r.endframe();
    }
    EXPECT_EQ(still->getmarkout(), 1);
    r.endsequence();
    EXPECT_EQ(still->getimage()->buffer, nullptr);
}

TEST_F(pictureloader, filesitcannotreadleavetheplaceholder) {
    // The signature is right, so decodepng passes its first check; the 7 bytes behind it are fewer
    // than a chunk's 8-byte header, and the read fails there.
    product.writefile("stills/damaged.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
    product.writefile("stills/words.jpg", "no picture here");
    for (char const* file : {"stills/damaged.png", "stills/words.jpg", "stills/missing.tga"}) {
        SCOPED_TRACE(file);
        plainhost h;
        vek::media* still = play(h, vektest::productfolder::standard(file));
        h.getrender()->beginframe();
        vekutil::image const& got = *still->getimage();
        ASSERT_NE(got.buffer, nullptr);
        EXPECT_EQ(got.width, 2u);
        EXPECT_EQ(got.height, 2u);
        // The last placeholder pixel still has the red value 3 given to flattga in SetUp.
        EXPECT_EQ(got.pixaddress(1, 1)[2], 3);
        h.getrender()->endsequence();
    }
}

} // namespace
