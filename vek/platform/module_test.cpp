// Tests of the module layer: loading, entry points, release, the main program, module files.
#include "vek/platform/module.h"

#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vek::platform;

class moduletest : public vektest::tempfoldertest {};

TEST(module, moduleextensionsignorecase) {
    struct extensioncase {
        char const* extension;
        bool module;
    };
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
    auto text = temp.writefile("text.dll", "not a module\n");
    EXPECT_EQ(loadmodule(text.string().c_str()), 0u);
    EXPECT_EQ(loadmodule(temp.path().string().c_str()), 0u);
}

TEST(module, findsthethreeentrypointsofausablemodule) {
    ulongptr module = loadmodule(VEK_FIXTURE_STRINGS);
    ASSERT_NE(module, 0u);
    auto getcount = reinterpret_cast<unsigned long (*)()>(findentry(module, "plug_getcount"));
    ASSERT_NE(getcount, nullptr);
    EXPECT_EQ(getcount(), 2u);
    EXPECT_NE(findentry(module, "plug_getinfo"), nullptr);
    EXPECT_NE(findentry(module, "plug_create"), nullptr);
    EXPECT_EQ(findentry(module, "plug_missing"), nullptr);
    EXPECT_EQ(findentry(module, ""), nullptr);
    EXPECT_EQ(findentry(module, nullptr), nullptr);
    EXPECT_NE(finddata(module, "vek_resource_script"), nullptr);
    freemodule(module);
}

// The broken module lacks "plug_getinfo" and a script, but depends on a module that has them.
TEST(module, symbolsofdependenciesarenotthemodules) {
    ulongptr module = loadmodule(VEK_FIXTURE_BROKEN);
    ASSERT_NE(module, 0u);
    auto getcount = reinterpret_cast<unsigned long (*)()>(findentry(module, "plug_getcount"));
    ASSERT_NE(getcount, nullptr);
    EXPECT_EQ(getcount(), 1u);
    EXPECT_NE(findentry(module, "plug_create"), nullptr);
    EXPECT_EQ(findentry(module, "plug_getinfo"), nullptr);
    EXPECT_EQ(findentry(module, "fixture_strings_marker"), nullptr);
    EXPECT_EQ(findentry(module, "malloc"), nullptr);
    EXPECT_EQ(finddata(module, "vek_resource_script"), nullptr);
    freemodule(module);
}

TEST(module, eachloadneedsitsrelease) {
    ulongptr first = loadmodule(VEK_FIXTURE_STRINGS);
    ulongptr second = loadmodule(VEK_FIXTURE_STRINGS);
    ASSERT_NE(first, 0u);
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
    ulongptr bogus = reinterpret_cast<ulongptr>(&object);
    EXPECT_EQ(findentry(0, "plug_getcount"), nullptr);
    EXPECT_EQ(findentry(bogus, "plug_getcount"), nullptr);
    EXPECT_EQ(finddata(bogus, "vek_resource_script"), nullptr);
    freemodule(0);
    freemodule(bogus);
}

TEST(module, mainprogramhasahandleofitsown) {
    ulongptr main = mainmodule();
    ASSERT_NE(main, 0u);
    EXPECT_EQ(mainmodule(), main);
    EXPECT_NE(finddata(main, "vek_resource_script"), nullptr);
    EXPECT_EQ(findentry(main, "malloc"), nullptr);
    freemodule(main);
    EXPECT_NE(finddata(main, "vek_resource_script"), nullptr);
}

} // namespace
