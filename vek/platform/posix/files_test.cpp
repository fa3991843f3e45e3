// Tests of the POSIX file layer: drive and network mapping, the reverse step, moves across
// file systems.
#include "vek/platform/files.h"

#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vek::platform::nativepath;
using vek::platform::systemform;

// Used in both directions: the nativepath test feeds in systempath, the systemform test feeds in
// native, where an empty systempath means that no system form exists.
struct mapping {
    char const* systempath;
    char const* native; // null: names no native place
};

// X is mapped with a closing slash to show that it is not doubled. Y and Z are unset so that
// values from the surrounding environment cannot change the results.
TEST(nativepaths, DrivesAndNetworkRoot) {
    vektest::scopedenv x("VEK_DRIVE_X", "/x/root/");
    vektest::scopedenv net("VEK_NETWORK_ROOT", "/net");
    ::unsetenv("VEK_DRIVE_Y");
    ::unsetenv("VEK_DRIVE_Z");
    // The two ".." cases differ in their floor: on drive X both are dropped at the mapped folder,
    // while on the network path they stop behind server and share.
    mapping const cases[] = {
        {"X:\\a\\b", "/x/root/a/b"},
        {"x:\\a", "/x/root/a"},
        {"X:", "/x/root"},
        {"X:\\", "/x/root"},
        {"X:\\a\\", "/x/root/a/"},
        {"X:\\a/b", "/x/root/a/b"},
        {"X:\\My Dir\\f.TGA", "/x/root/My Dir/f.TGA"},
        {"X:\\..\\..\\etc", "/x/root/etc"},
        {"X:\\a\\.\\b\\..\\c", "/x/root/a/c"},
        {"X:\\a\\\\b", "/x/root/a/b"},
        {"Z:\\opt\\fx\\a.vek", "/opt/fx/a.vek"},
        {"Z:\\", "/"},
        {"Y:\\a", nullptr},
        {"\\\\server\\share\\rest\\f", "/net/server/share/rest/f"},
        {"\\\\server\\share\\..\\..\\x", "/net/server/share/x"},
        {"{other}\\a", nullptr},
        {"relative\\x", nullptr},
        {"", nullptr},
    };
    for (auto const& c : cases) {
        std::string native = "unchanged";
        // Compares success with whether a native path is expected, so the refused forms run
        // through the same loop.
        EXPECT_EQ(nativepath(c.systempath, native), c.native != nullptr) << c.systempath;
        if (c.native != nullptr) {
            EXPECT_EQ(native, c.native) << c.systempath;
        }
    }
}

TEST(nativepaths, NetworkPathsNeedARoot) {
    ::unsetenv("VEK_NETWORK_ROOT");
    std::string native;
    EXPECT_FALSE(nativepath("\\\\server\\share\\f", native));
}

// A mapping for Z takes the place of its fallback to the native root.
TEST(nativepaths, DriveZCanBeMapped) {
    vektest::scopedenv z("VEK_DRIVE_Z", "/elsewhere");
    std::string native;
    ASSERT_TRUE(nativepath("Z:\\a", native));
    EXPECT_EQ(native, "/elsewhere/a");
}

// The mapped folders overlap on purpose: Z covers everything, Y covers /x and X covers /x/root, so
// each path has several candidates.
TEST(systemforms, LongestMappedFolderWins) {
    vektest::scopedenv x("VEK_DRIVE_X", "/x/root");
    vektest::scopedenv y("VEK_DRIVE_Y", "/x");
    vektest::scopedenv net("VEK_NETWORK_ROOT", "/net/");
    ::unsetenv("VEK_DRIVE_Z");
    // "/x/rootother" must go to Y, as it only shares its first letters with X's folder. "/net"
    // goes to Z because the network root needs a remainder. The last two names hold a colon or a
    // backslash and have no system form.
    mapping const cases[] = {
        {"Z:\\opt\\fx\\a.vek", "/opt/fx/a.vek"},
        {"Z:\\opt\\fx\\", "/opt/fx/"},
        {"Z:\\", "/"},
        {"X:\\a\\b", "/x/root/a/b"},
        {"X:\\", "/x/root"},
        {"Y:\\rootother", "/x/rootother"},
        {"Y:\\", "/x/"},
        {"\\\\server\\share\\f", "/net/server/share/f"},
        {"Z:\\net", "/net"},
        {"Z:\\a\\c", "/a/b/../c"},
        {"", "/a/b:c"},
        {"", "/a/b\\c"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(systemform(c.native), c.systempath) << c.native;
    }
}

// Expects "Z:\" in front, which holds as long as no drive is mapped to a folder above the working
// folder.
TEST(systemforms, RelativePathsStartAtTheWorkingFolder) {
    ::unsetenv("VEK_DRIVE_Z");
    std::string const absolute = systemform((fs::current_path() / "a/b").string());
    EXPECT_EQ(systemform("a/b"), absolute);
    EXPECT_EQ(systemform("./a/b"), absolute);
    EXPECT_EQ(absolute.substr(0, 3), "Z:\\");
}

// Maps X to a real folder and goes there and back; the deeper mapping of X has to win over Z.
TEST(systemforms, RoundTripThroughNativePath) {
    vektest::tempfolder temp;
    vektest::scopedenv x("VEK_DRIVE_X", temp.path().string());
    std::string const folder = (temp.path() / "sub").string();
    std::string const sys = systemform(folder + "/f.vek");
    EXPECT_EQ(sys, "X:\\sub\\f.vek");
    std::string native;
    ASSERT_TRUE(nativepath(sys, native));
    EXPECT_EQ(native, folder + "/f.vek");
}

TEST(systemforms, SystemFolderIsTheLibraryFolder) {
    ::unsetenv("VEK_DRIVE_Z");
    EXPECT_EQ(vek::platform::systemfolder(), "Z:\\usr\\lib");
}

TEST(moves, RenameAcrossFileSystemsCopies) {
    vektest::tempfolder here;
    // The device numbers show whether /dev/shm is a separate file system. On the same one rename
    // would succeed directly and the copying path would go untested.
    struct stat a, b;
    if (::stat("/dev/shm", &b) != 0 || ::stat(here.path().c_str(), &a) != 0 ||
        a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    fs::path const there = fs::path("/dev/shm") / here.path().filename();
    fs::create_directory(there);
    vektest::scopedenv x("VEK_DRIVE_X", here.path().string());
    vektest::scopedenv w("VEK_DRIVE_W", there.string());
    here.writefile("from", "moved bytes");
    // Failed EXPECT checks do not end the test, so the folder is still removed in the last line.
    EXPECT_TRUE(vek::platform::renamefile("X:\\from", "W:\\to"));
    EXPECT_FALSE(fs::exists(here.path() / "from"));
    std::ifstream in(there / "to");
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "moved bytes");
    // Exactly one entry means that the copy left no temporary file beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(there), fs::directory_iterator()), 1);
    // This folder was made by hand under /dev/shm, outside the temporary folder, so it is removed
    // here.
    fs::remove_all(there);
}

} // namespace
