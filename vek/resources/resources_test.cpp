// Tests of string resources: the embedded script of a module, looked up like a string table.
#include "vek/resources/resourcepictures.h"
#include "vek/resources/resources.h"

#include "tests/modules/strings/lang/offsets.h"
#include "tests/modules/strings/strings.h"
#include "tests/modules/toolkit/toolkit.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/gdi/gdiapi.h"
#include "vek/platform/module.h"
#include "vek/windowsystem/controls/controlsupport.h"
#include "vek/windowsystem/winapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vek::platform;

// Loads fixture modules and checks what loadstring and loadimage hand out from their embedded
// resources. The string tests share one fixture, which loads a module before a test and frees it
// after, and a helper that reads through a prefilled buffer so that a missing terminator shows.
// The image tests run one body over a table of cases, reading a loaded bitmap back pixel by pixel
// and then deleting it. The remaining tests load modules themselves, because they deal with a
// module without a script, with the main program, or with a module released and replaced at the
// same path.
class stringmodule : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test looks up strings
        // with handle 0 by accident.
        module = loadmodule(VEK_FIXTURE_STRINGS);
        ASSERT_NE(module, 0u);
    }
    void TearDown() override { freemodule(module); }

    // The string as loadstring gives it with plenty of room, or nothing when it returns 0.
    std::string load(unsigned long id) {
        char buffer[256];
        // Filled with a character other than NUL, so the check of buffer[count] fails if
        // loadstring leaves out the terminator.
        std::memset(buffer, 'X', sizeof buffer);
        unsigned long count = loadstring(module, id, buffer, sizeof buffer);
        EXPECT_EQ(buffer[count], '\0');
        return std::string(buffer, count);
    }

    vek::platform::ulongptr module = 0;
};

TEST_F(stringmodule, findsthestringsofthescript) {
    struct stringcase {
        unsigned long id;
        std::string text;
    };
    // The German strings are entries of their own, at the English id plus LANG_DE_OFFSET. The
    // accented text is compared as the single byte 0xE9.
    stringcase const cases[] = {
        {IDS_HELLO, "Hello"},
        {IDS_ONLYBASE, "Only in English"},
        {IDS_DIGITS, "0123456789"},
        {IDS_ESCAPES, "Tab\there, \"quoted\", AB and a\\b"},
        {IDS_ACCENT, "caf\xe9"},
        {IDS_HIGH, "High base"},
        {IDS_WRAPPED, "Wrapped"},
        {IDS_HELLO + LANG_DE_OFFSET, "Hallo"},
        {IDS_ONLYDE + LANG_DE_OFFSET, "Nur auf Deutsch"},
    };
    for (stringcase const& c : cases) {
        EXPECT_EQ(load(c.id), c.text) << c.id;
    }
}

TEST_F(stringmodule, missingandemptystringsgivenothing) {
    // IDS_ONLYDE has a string at its German id alone, so the plain id must not fall back to it. An
    // empty string and a missing one look the same here: both return 0.
    for (unsigned long id : {0ul, 1ul, 999ul, static_cast<unsigned long>(IDS_ONLYDE),
                             static_cast<unsigned long>(IDS_EMPTY),
                             static_cast<unsigned long>(IDS_EMPTYDE + LANG_DE_OFFSET)}) {
        EXPECT_EQ(load(id), "") << id;
    }
}

// String ids are 16-bit: an id beyond them finds nothing, not the id it would wrap to.
TEST_F(stringmodule, idsbeyondsixteenbitsfindnothing) {
    EXPECT_EQ(load(IDS_HIGH + LANG_DE_OFFSET), "");
    // 65536 leaves the low 16 bits unchanged, so an id cut to 16 bits would find "Wrapped", which
    // the first test shows is there.
    EXPECT_EQ(load(IDS_WRAPPED + 65536ul), "");
    EXPECT_EQ(load(0xFFFFFFFFul), "");
}

TEST_F(stringmodule, copiesatmostroomminusonecharacters) {
    struct roomcase {
        unsigned long room;
        unsigned long count;
    };
    // The string has ten characters. Room 11 fits it with its NUL exactly, room 10 gives up one
    // character for the NUL, and room 1 holds the NUL alone.
    roomcase const cases[] = {{11, 10}, {12, 10}, {10, 9}, {5, 4}, {2, 1}, {1, 0}};
    for (roomcase const& c : cases) {
        // Larger than the largest room tested, 12, so buffer[c.room] is an element that exists and
        // must still hold its 'X'.
        char buffer[16];
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(loadstring(module, IDS_DIGITS, buffer, c.room), c.count) << c.room;
        EXPECT_EQ(std::string(buffer), std::string("0123456789").substr(0, c.count)) << c.room;
        EXPECT_EQ(buffer[c.room], 'X') << "wrote beyond room " << c.room;
    }
}

TEST_F(stringmodule, noroomnodestination) {
    char buffer[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(loadstring(module, IDS_HELLO, buffer, 0), 0u);
    // With no room not even the terminator may be written.
    EXPECT_EQ(buffer[0], 'X');
    EXPECT_EQ(loadstring(module, IDS_HELLO, nullptr, 10), 0u);
}

TEST(resources, modulewithoutscriptorhandlegivesnothing) {
    ulongptr broken = loadmodule(VEK_FIXTURE_BROKEN);
    ASSERT_NE(broken, 0u);
    char buffer[32] = "unchanged";
    EXPECT_EQ(loadstring(broken, IDS_HELLO, buffer, sizeof buffer), 0u);
    // The destination is emptied before any lookup, so a caller that ignores the return value sees
    // an empty string and not its old contents.
    EXPECT_STREQ(buffer, "");
    freemodule(broken);

    std::strcpy(buffer, "unchanged");
    EXPECT_EQ(loadstring(0, IDS_HELLO, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    // The address of a local variable is not a handle that a load returned: the lookup must find
    // nothing for it.
    int object = 0;
    EXPECT_EQ(
        loadstring(reinterpret_cast<vek::platform::ulongptr>(&object), 1, buffer, sizeof buffer),
        0u);
}

TEST(resources, mainprogramstringtable) {
    char buffer[64];
    EXPECT_EQ(loadstring(mainmodule(), 7, buffer, sizeof buffer), 16u);
    EXPECT_STREQ(buffer, "From the program");
    EXPECT_EQ(loadstring(mainmodule(), 8, buffer, sizeof buffer), 0u);
}

// A released module's table is forgotten: another module loaded afterwards, at the same path
// and perhaps under the same handle, shows its own resources.
TEST(resources, releasedmoduleisforgotten) {
    vektest::tempfolder temp;
    std::filesystem::path path = temp.path() / "plugin.dll";
    std::filesystem::copy_file(VEK_FIXTURE_STRINGS, path);
    ulongptr first = loadmodule(path.string().c_str());
    ASSERT_NE(first, 0u);
    char buffer[32];
    // This lookup puts the script into the cache; without it there would be nothing to forget on
    // release.
    EXPECT_EQ(loadstring(first, IDS_HELLO, buffer, sizeof buffer), 5u);
    freemodule(first);

    // The file is replaced after the release, because Windows does not let a loaded library's file
    // be deleted.
    std::filesystem::remove(path);
    std::filesystem::copy_file(VEK_FIXTURE_BROKEN, path);
    // Windows looks for a module's libraries in the module's own folder, not the program's.
    std::filesystem::path const dependency(VEK_FIXTURE_STRINGS);
    std::filesystem::copy_file(dependency, temp.path() / dependency.filename());
    ulongptr second = loadmodule(path.string().c_str());
    ASSERT_NE(second, 0u);
    // A result of 5 would mean that "Hello" still came from the first module's cached script.
    EXPECT_EQ(loadstring(second, IDS_HELLO, buffer, sizeof buffer), 0u);
    freemodule(second);
}

// The pixels of a bitmap, row by row from the top.
std::vector<gdi::colorref> pixelsof(gdi::handle bitmap, long width, long height) {
    gdi::handle dc = gdi::createcompatibledc(0);
    gdi::handle before = gdi::selectobject(dc, bitmap);
    std::vector<gdi::colorref> pixels;
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            pixels.push_back(gdi::getpixel(dc, x, y));
        }
    }
    // The bitmap is taken out of the dc before the dc goes, so that the caller can delete it
    // afterwards.
    gdi::selectobject(dc, before);
    gdi::deletedc(dc);
    return pixels;
}

struct imagecase {
    char const* name;
    unsigned long id;
    unsigned long kind;
    // Also gives the expected height: six pixels at width 3 make two rows.
    std::vector<gdi::colorref> pixels; // empty: nothing loads
    long width;
};

constexpr gdi::colorref red = gdi::rgb(255, 0, 0);
constexpr gdi::colorref blue = gdi::rgb(0, 0, 255);
constexpr gdi::colorref green = gdi::rgb(0, 255, 0);
constexpr gdi::colorref grey = gdi::rgb(128, 128, 128);

class imageresources : public ::testing::TestWithParam<imagecase> {};

TEST_P(imageresources, loadtheirpictureorgivenothing) {
    imagecase const& c = GetParam();
    vek::platform::ulongptr module = loadmodule(VEK_FIXTURE_TOOLKIT);
    ASSERT_NE(module, 0u);
    vek::platform::ulongptr bitmap = loadimage(module, c.id, c.kind);
    // Comes before the division by c.width below, as the cases that load nothing have width 0.
    if (c.pixels.empty()) {
        EXPECT_EQ(bitmap, 0u);
    } else {
        ASSERT_NE(bitmap, 0u);
        long width = 0;
        long height = 0;
        ASSERT_TRUE(imagesize(bitmap, width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, static_cast<long>(c.pixels.size()) / c.width);
        EXPECT_EQ(pixelsof(bitmap, width, height), c.pixels);
        EXPECT_TRUE(gdi::deleteobject(bitmap)) << "the caller owns the bitmap";
    }
    freemodule(module);
}

// The flag cases expect the top row first although the file is stored bottom up. In
// "beyondsixteenbits" the extra bit coincides with the kind bit of IMAGE_ICON, so without a range
// check the key would be that of IDI_FLAG itself. The names become parts of test names, so they
// have to be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    toolkitmodule, imageresources,
    ::testing::Values(
        imagecase{"bottomupicon", IDI_FLAG, IMAGE_ICON, {red, red, red, blue, blue, blue}, 3},
        imagecase{"bottomupbitmap", IDB_FLAG, IMAGE_BITMAP, {red, red, red, blue, blue, blue}, 3},
        imagecase{"topdownalpha", IDB_SQUARE, IMAGE_BITMAP, {green, grey, green, grey}, 2},
        imagecase{"sharedfile", IDI_SQUARE, IMAGE_ICON, {green, grey, green, grey}, 2},
        imagecase{"otherkindsid", IDB_SQUARE, IMAGE_ICON, {}, 0},
        imagecase{"shortfile", IDI_CUT, IMAGE_ICON, {}, 0},
        imagecase{"noresource", IDI_UNNAMED, IMAGE_ICON, {}, 0},
        imagecase{"beyondsixteenbits", 0x10000 + IDI_FLAG, IMAGE_ICON, {}, 0},
        imagecase{"unknownkind", IDI_FLAG, 7, {}, 0}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(resources, imagesofmoduleswithoutpictures) {
    EXPECT_EQ(loadimage(0, IDI_FLAG, IMAGE_ICON), 0u);
    ulongptr strings = loadmodule(VEK_FIXTURE_STRINGS);
    ASSERT_NE(strings, 0u);
    // This module has a script, as the string tests show, but no such icon in it.
    EXPECT_EQ(loadimage(strings, IDI_FLAG, IMAGE_ICON), 0u);
    freemodule(strings);
    ulongptr broken = loadmodule(VEK_FIXTURE_BROKEN);
    ASSERT_NE(broken, 0u);
    EXPECT_EQ(loadimage(broken, IDI_FLAG, IMAGE_ICON), 0u) << "no embedded script at all";
    freemodule(broken);
}

} // namespace
