// Tests of the module layer: loading, entry points, release, the main program, module files.
#include "vek/platform/module.h"

#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace vek::platform;

// Loads fixture libraries, looks up functions and embedded resources through their handles, then
// releases the handles and looks again. Load counts last for the whole process, so each test that
// loads a module also frees it, and a missed release would keep the module alive for later tests.
// A released handle is used again only to see that it is refused. The temporary folder serves the
// one test that writes a file of its own.
class moduletest : public vektest::tempfoldertest {};

TEST(module, moduleextensionsignorecase) {
    struct extensioncase {
        char const* extension;
        bool module;
    };
    // The near misses matter most: "dl", "dlls" and "s" show that the whole extension is compared,
    // ".dll" that the dot must be left out, and "so.1" that a version suffix does not count.
    extensioncase const cases[] = {
        {"DLL", true},  {"dll", true},   {"Dll", true},   {"so", true},    {"SO", true},
        {"So", true},   {"", false},     {"dl", false},   {"dlls", false}, {"s", false},
        {"exe", false}, {"so.1", false}, {".dll", false}, {"vek", false},
    };
    for (extensioncase const& c : cases) {
        EXPECT_EQ(ismoduleextension(c.extension), c.module) << c.extension;
    }
    EXPECT_FALSE(ismoduleextension(nullptr));
}

TEST_F(moduletest, filesthatarenotmodulesdonotload) {
    EXPECT_EQ(loadmodule(nullptr), 0u);
    EXPECT_EQ(loadmodule(""), 0u);
    EXPECT_EQ(loadmodule((temp.path() / "missing.so").string().c_str()), 0u);
    // The name ends in a module extension but the bytes are no library, so the load must fail on
    // the content.
    auto text = temp.writefile("text.dll", "not a module\n");
    EXPECT_EQ(loadmodule(text.string().c_str()), 0u);
    EXPECT_EQ(loadmodule(temp.path().string().c_str()), 0u);
}

TEST(module, findsthethreeentrypointsofausablemodule) {
    ulongptr module = loadmodule(VEK_FIXTURE_STRINGS);
    ASSERT_NE(module, 0u);
    // An entry point comes back as a plain void function, so it must be converted to its real
    // signature before the call.
    auto getcount = reinterpret_cast<unsigned long (*)()>(findentry(module, "plug_getcount"));
    ASSERT_NE(getcount, nullptr);
    EXPECT_EQ(getcount(), 2u);
    EXPECT_NE(findentry(module, "plug_getinfo"), nullptr);
    EXPECT_NE(findentry(module, "plug_create"), nullptr);
    EXPECT_EQ(findentry(module, "plug_missing"), nullptr);
    EXPECT_EQ(findentry(module, ""), nullptr);
    EXPECT_EQ(findentry(module, nullptr), nullptr);
    std::optional<std::string_view> const script = findresource(module, moduleresource::script);
    ASSERT_TRUE(script.has_value());
    EXPECT_NE(script->find("IDS_HELLO           \"Hello\""), std::string_view::npos);
    EXPECT_EQ(script->find('\0'), std::string_view::npos) << "the count takes no terminator";
    std::optional<std::string_view> const pictures = findresource(module, moduleresource::pictures);
    // Present but empty differs from absent: the view exists here with zero bytes, while the
    // broken module below gives no value at all.
    ASSERT_TRUE(pictures.has_value());
    EXPECT_TRUE(pictures->empty()) << "the script names no pictures";
    freemodule(module);
}

// The broken module lacks "plug_getinfo" and a script, but depends on a module that has them.
TEST(module, symbolsofdependenciesarenotthemodules) {
    ulongptr module = loadmodule(VEK_FIXTURE_BROKEN);
    ASSERT_NE(module, 0u);
    auto getcount = reinterpret_cast<unsigned long (*)()>(findentry(module, "plug_getcount"));
    ASSERT_NE(getcount, nullptr);
    // The strings fixture answers 2 to the same call, so 1 shows that the function came from this
    // module.
    EXPECT_EQ(getcount(), 1u);
    EXPECT_NE(findentry(module, "plug_create"), nullptr);
    EXPECT_EQ(findentry(module, "plug_getinfo"), nullptr);
    EXPECT_EQ(findentry(module, "fixture_strings_marker"), nullptr);
    EXPECT_EQ(findentry(module, "malloc"), nullptr);
    EXPECT_FALSE(findresource(module, moduleresource::script).has_value());
    EXPECT_FALSE(findresource(module, moduleresource::pictures).has_value());
    freemodule(module);
}

TEST(module, eachloadneedsitsrelease) {
    ulongptr first = loadmodule(VEK_FIXTURE_STRINGS);
    ulongptr second = loadmodule(VEK_FIXTURE_STRINGS);
    ASSERT_NE(first, 0u);
    // Both loads share one handle but count separately, so the module must still answer after the
    // first release and stop answering after the second.
    EXPECT_EQ(first, second);
    freemodule(first);
    auto getcount = reinterpret_cast<unsigned long (*)()>(findentry(second, "plug_getcount"));
    ASSERT_NE(getcount, nullptr);
    EXPECT_EQ(getcount(), 2u);
    freemodule(second);
    EXPECT_EQ(findentry(second, "plug_getcount"), nullptr);
    // Releasing it once more must not reach the loader.
    freemodule(second);
}

TEST(module, handlesitdidnothandoutareignored) {
    int object = 0;
    // The address of a local variable is a plausible nonzero handle that no load ever returned.
    ulongptr bogus = reinterpret_cast<ulongptr>(&object);
    EXPECT_EQ(findentry(0, "plug_getcount"), nullptr);
    EXPECT_EQ(findentry(bogus, "plug_getcount"), nullptr);
    EXPECT_FALSE(findresource(bogus, moduleresource::script).has_value());
    EXPECT_FALSE(findresource(0, moduleresource::script).has_value());
    freemodule(0);
    freemodule(bogus);
}

TEST(module, mainprogramhasahandleofitsown) {
    ulongptr main = mainmodule();
    ASSERT_NE(main, 0u);
    EXPECT_EQ(mainmodule(), main);
    EXPECT_TRUE(findresource(main, moduleresource::script).has_value());
    EXPECT_EQ(findentry(main, "malloc"), nullptr);
    // Releasing the main program must change nothing, which the repeated lookup confirms.
    freemodule(main);
    EXPECT_TRUE(findresource(main, moduleresource::script).has_value());
}

} // namespace
