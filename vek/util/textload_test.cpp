// Tests of loading texts from the string tables of real modules: the language id's offset
// first, then the base string, and the text left alone when neither is there.
#include "tests/modules/strings/lang/offsets.h"
#include "tests/modules/strings/strings.h"
#include "vek/platform/module.h"
#include "vek/util/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vek::platform::freemodule;
using vek::platform::loadmodule;
using vekutil::text;

// Loads the strings module anew for each test. The language id is set through a free function and
// not held here, so TearDown puts it back to EN and a test that ends in DE does not pass its
// language on.
class textload : public ::testing::Test {
  protected:
    void SetUp() override {
        module = loadmodule(VEK_FIXTURE_STRINGS);
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use module
        // without checking it again.
        ASSERT_NE(module, 0u);
    }
    void TearDown() override {
        vekutil::setlocaleid("EN");
        freemodule(module);
    }

    vek::platform::ulongptr module = 0;
};

struct loadcase {
    char const* language;
    unsigned long id;
    char const* expected; // the text after loading into "before"
};

// An expected "before" marks an id for which nothing is loaded. FR falls back to the base string,
// and EN reaches the German string when the id already includes the offset.
loadcase const loadcases[] = {
    {"DE", IDS_HELLO, "Hallo"},
    {"DE", IDS_ONLYBASE, "Only in English"},
    {"DE", IDS_EMPTYDE, "Base of an empty translation"},
    {"DE", IDS_ONLYDE, "Nur auf Deutsch"},
    {"DE", IDS_HIGH, "High base"},
    {"DE", IDS_EMPTY, "before"},
    {"DE", 999, "before"},
    {"EN", IDS_HELLO, "Hello"},
    {"EN", IDS_ONLYDE, "before"},
    {"EN", IDS_HELLO + LANG_DE_OFFSET, "Hallo"},
    {"FR", IDS_HELLO, "Hello"},
    {"EN", IDS_ACCENT, "caf\xe9"},
};

TEST_F(textload, loadtakesthelocalisedstringfirst) {
    for (loadcase const& c : loadcases) {
        vekutil::setlocaleid(c.language);
        text t("before");
        t.load(module, c.id);
        EXPECT_STREQ(t.cstring(), c.expected) << c.language << " " << c.id;
        // EXPECT_STREQ stops at the first null, so a length that counted a terminator would show
        // only here.
        EXPECT_EQ(t.length(), std::string(c.expected).size()) << c.language << " " << c.id;
    }
}

TEST_F(textload, loadappendjoinsthestringtothetext) {
    for (loadcase const& c : loadcases) {
        vekutil::setlocaleid(c.language);
        text t("before");
        t.loadappend(module, c.id);
        // "before" stands for no string found, so it must not be joined to itself: IDS_HELLO under
        // DE gives "beforeHallo", 999 stays "before".
        std::string expected =
            std::string(c.expected) == "before" ? "before" : "before" + std::string(c.expected);
        EXPECT_STREQ(t.cstring(), expected.c_str()) << c.language << " " << c.id;
    }
}

TEST_F(textload, constructorloads) {
    vekutil::setlocaleid("DE");
    text t(module, IDS_HELLO);
    EXPECT_STREQ(t.cstring(), "Hallo");
    // With no earlier text to keep, an id without a string leaves an empty text.
    text missing(module, 999);
    EXPECT_STREQ(missing.cstring(), "");
}

TEST_F(textload, modulewithoutstringsleavesthetext) {
    vek::platform::ulongptr broken = loadmodule(VEK_FIXTURE_BROKEN);
    ASSERT_NE(broken, 0u);
    text t("kept");
    t.load(broken, IDS_HELLO);
    t.loadappend(broken, IDS_HELLO);
    EXPECT_STREQ(t.cstring(), "kept");
    freemodule(broken);
}

TEST_F(textload, mainprogramstrings) {
    text t;
    t.load(vek::platform::mainmodule(), 7);
    EXPECT_STREQ(t.cstring(), "From the program");
}

} // namespace
