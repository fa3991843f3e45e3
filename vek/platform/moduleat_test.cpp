// Tests of finding the module that holds an address.
#include <gtest/gtest.h>

#include <filesystem>

#include "vek/platform/module.h"
#include "vek/platform/moduleat.h"

namespace {

int localobject = 0;

TEST(ModuleAt, FindsTheProgramALoadedModuleAndNothingElse) {
    EXPECT_EQ(vek::platform::moduleat(&localobject), vek::platform::mainmodule());
    EXPECT_EQ(vek::platform::moduleat(nullptr), 0u);
    int onstack = 0;
    EXPECT_EQ(vek::platform::moduleat(&onstack), 0u);

    vek::platform::ulongptr const module = vek::platform::loadmodule(VEK_FIXTURE_TOOLKIT);
    ASSERT_NE(module, 0u);
    vek::platform::entrypoint marker = vek::platform::findentry(module, "fixture_toolkit_marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(vek::platform::moduleat(reinterpret_cast<void const*>(marker)), module);
    // The path names the loaded file: as given on POSIX, in the system's own form on Windows.
    std::string const file = vek::platform::modulefile(reinterpret_cast<void const*>(marker));
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::filesystem::equivalent(file, VEK_FIXTURE_TOOLKIT)) << file;
    EXPECT_EQ(vek::platform::modulefile(&localobject), "");
    EXPECT_EQ(vek::platform::modulefile(&onstack), "");
    // The lookup takes no load of its own: one release unloads the module.
    vek::platform::freemodule(module);
    EXPECT_EQ(vek::platform::findentry(module, "fixture_toolkit_marker"), nullptr);
}

} // namespace
