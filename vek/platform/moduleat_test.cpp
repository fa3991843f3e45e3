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
    // The same file, whatever form the loader keeps its path in (Windows: made absolute).
    EXPECT_TRUE(std::filesystem::equivalent(
        vek::platform::modulefile(reinterpret_cast<void const*>(marker)), VEK_FIXTURE_TOOLKIT));
    EXPECT_EQ(vek::platform::modulefile(&localobject), "");
    EXPECT_EQ(vek::platform::modulefile(&onstack), "");
    // The lookup takes no load of its own: one release unloads the module.
    vek::platform::freemodule(module);
    EXPECT_EQ(vek::platform::findentry(module, "fixture_toolkit_marker"), nullptr);
}

} // namespace
