// Tests of string resources: the embedded script of a module, looked up like a string table.
#include "vek/platform/resources.h"

#include "tests/modules/strings/lang/offsets.h"
#include "tests/modules/strings/strings.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/platform/module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace vek::platform;

// Looks up strings embedded in small fixture modules and compares text, count and the bytes around
// the destination. The fixture class loads the strings module before each test and releases it
// afterwards, and its load helper turns an id into a std::string. The other tests manage their own
// modules: one without usable strings, the main program, and two loaded one after the other from
// the same path. Buffers are filled with known bytes beforehand, so that a missing terminator or a
// write too far shows up.
class stringmodule : public ::testing::Test {
  protected:
    void SetUp() override {
        module = loadmodule(VEK_FIXTURE_STRINGS);
        ASSERT_NE(module, 0u);
    }
    void TearDown() override { freemodule(module); }

    // The string as loadstring gives it with plenty of room, or nothing when it returns 0.
    std::string load(unsigned long id) {
        char buffer[256];
        // With no zero byte in the buffer beforehand, the check of buffer[count] proves that the
        // call wrote the terminator.
        std::memset(buffer, 'X', sizeof buffer);
        unsigned long count = loadstring(module, id, buffer, sizeof buffer);
        EXPECT_EQ(buffer[count], '\0');
        return std::string(buffer, count);
    }

    unsigned long module = 0;
};

TEST_F(stringmodule, findsthestringsofthescript) {
    struct stringcase {
        unsigned long id;
        std::string text;
    };
    // German texts are found under the base id plus LANG_DE_OFFSET. An id whose string exists in
    // one language is listed for that language alone.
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
    // Mixes ids that do not exist, IDS_ONLYDE without its language offset, and strings that are
    // present but empty. A count of 0 is expected for each, so a caller cannot tell the cases
    // apart.
    for (unsigned long id : {0ul, 1ul, 999ul, static_cast<unsigned long>(IDS_ONLYDE),
                             static_cast<unsigned long>(IDS_EMPTY),
                             static_cast<unsigned long>(IDS_EMPTYDE + LANG_DE_OFFSET)}) {
        EXPECT_EQ(load(id), "") << id;
    }
}

// String ids are 16-bit: an id beyond them finds nothing, not the id it would wrap to.
TEST_F(stringmodule, idsbeyondsixteenbitsfindnothing) {
    EXPECT_EQ(load(IDS_HIGH + LANG_DE_OFFSET), "");
    // Cut to 16 bits this would be IDS_WRAPPED again, which has the text "Wrapped"; an empty
    // result shows that the id was not cut.
    EXPECT_EQ(load(IDS_WRAPPED + 65536ul), "");
    EXPECT_EQ(load(0xFFFFFFFFul), "");
}

TEST_F(stringmodule, copiesatmostroomminusonecharacters) {
    struct roomcase {
        unsigned long room;
        unsigned long count;
    };
    // The terminator takes one place: room 11 just holds the ten digits, 12 gives no more than
    // ten, 10 cuts one off, and 1 leaves space for the NUL alone.
    roomcase const cases[] = {{11, 10}, {12, 10}, {10, 9}, {5, 4}, {2, 1}, {1, 0}};
    for (roomcase const& c : cases) {
        char buffer[16];
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(loadstring(module, IDS_DIGITS, buffer, c.room), c.count) << c.room;
        EXPECT_EQ(std::string(buffer), std::string("0123456789").substr(0, c.count)) << c.room;
        // The first byte past the room must be untouched. The largest room is 12, so this index
        // stays inside the 16 bytes.
        EXPECT_EQ(buffer[c.room], 'X') << "wrote beyond room " << c.room;
    }
}

TEST_F(stringmodule, noroomnodestination) {
    char buffer[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(loadstring(module, IDS_HELLO, buffer, 0), 0u);
    // With room 0 not even a terminator may be written.
    EXPECT_EQ(buffer[0], 'X');
    EXPECT_EQ(loadstring(module, IDS_HELLO, nullptr, 10), 0u);
}

TEST(resources, modulewithoutscriptorhandlegivesnothing) {
    unsigned long broken = loadmodule(VEK_FIXTURE_BROKEN);
    // The module must load properly, so that the empty result below comes from its resources and
    // not from a null handle.
    ASSERT_NE(broken, 0u);
    // Starts with text in it, so the check for "" shows that a failed lookup also empties the
    // destination.
    char buffer[32] = "unchanged";
    EXPECT_EQ(loadstring(broken, IDS_HELLO, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    freemodule(broken);

    std::strcpy(buffer, "unchanged");
    EXPECT_EQ(loadstring(0, IDS_HELLO, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    int object = 0;
    // The address of a local variable stands for a handle that no module has; the lookup must give
    // 0 for it.
    EXPECT_EQ(loadstring(reinterpret_cast<unsigned long>(&object), 1, buffer, sizeof buffer), 0u);
}

TEST(resources, mainprogramstringtable) {
    char buffer[64];
    // 16 is the length of "From the program" without the terminator.
    EXPECT_EQ(loadstring(mainmodule(), 7, buffer, sizeof buffer), 16u);
    EXPECT_STREQ(buffer, "From the program");
    EXPECT_EQ(loadstring(mainmodule(), 8, buffer, sizeof buffer), 0u);
}

// A released module's table is forgotten: another module loaded afterwards, at the same path
// and perhaps under the same handle, shows its own resources.
TEST(resources, releasedmoduleisforgotten) {
    vektest::tempfolder temp;
    // Both modules use this one path, so a table remembered by path or by a reused handle would
    // show up as a wrong hit.
    std::filesystem::path path = temp.path() / "plugin.dll";
    std::filesystem::copy_file(VEK_FIXTURE_STRINGS, path);
    unsigned long first = loadmodule(path.c_str());
    ASSERT_NE(first, 0u);
    char buffer[32];
    // Looks a string up before the release, so that there is a parsed table to forget.
    EXPECT_EQ(loadstring(first, IDS_HELLO, buffer, sizeof buffer), 5u);
    freemodule(first);

    // copy_file refuses an existing target, so the old file has to go first.
    std::filesystem::remove(path);
    std::filesystem::copy_file(VEK_FIXTURE_BROKEN, path);
    unsigned long second = loadmodule(path.c_str());
    ASSERT_NE(second, 0u);
    // The same id gave 5 characters a moment ago; any count but 0 here would come from the
    // released module.
    EXPECT_EQ(loadstring(second, IDS_HELLO, buffer, sizeof buffer), 0u);
    freemodule(second);
}

} // namespace
