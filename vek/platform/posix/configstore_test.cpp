// Tests of the configuration store's files on POSIX: where they lie, how they are replaced,
// and that concurrent writers in two processes never lose each other's values.
#include "vek/platform/posix/configstore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/testsupport/tempfolder.h"
#include "vek/util/registry.h"

namespace {

using vek::platform::configchange;
using vek::platform::configfilepath;
using vek::platform::configread;
using vek::platform::configroot;
using vek::platform::readconfigfile;
using vek::platform::updateconfigfile;

// Runs the store file functions against real files in a temporary folder. Most tests pass paths
// straight to the read and update functions and judge them by return value, file content and file
// status. The path test and the two-process test instead steer the store through environment
// variables, overridden for a limited scope. The last test goes through the registry class, so it
// covers the lock together with the layers above it.
class ConfigStore : public vektest::tempfoldertest {
  protected:
    std::string file(char const* relative) const { return (temp.path() / relative).string(); }
};

TEST_F(ConfigStore, FoldersComeFromTheEnvironment) {
    std::string const base = temp.path().string();
    {
        // Both variables are set, so the user path below also shows that VEK_REGISTRY wins over
        // XDG_CONFIG_HOME.
        vektest::scopedenv store("VEK_REGISTRY", base + "/all");
        vektest::scopedenv config("XDG_CONFIG_HOME", base + "/config");
        EXPECT_EQ(configfilepath(configroot::machine), base + "/all/machine.reg");
        EXPECT_EQ(configfilepath(configroot::user), base + "/all/user.reg");
        EXPECT_EQ(configfilepath(configroot::classes), base + "/all/classes.reg");
    }
    // An empty value counts as unset, so the remaining cases hold even when the tests are started
    // with VEK_REGISTRY set.
    vektest::scopedenv store("VEK_REGISTRY", "");
    vektest::scopedenv home("HOME", base + "/home");
    {
        vektest::scopedenv config("XDG_CONFIG_HOME", base + "/config");
        EXPECT_EQ(configfilepath(configroot::user), base + "/config/vek/user.reg");
        EXPECT_EQ(configfilepath(configroot::machine), "/etc/vek/machine.reg");
        EXPECT_EQ(configfilepath(configroot::classes), "/etc/vek/classes.reg");
    }
    char const* const ignored[] = {"", "relative/config"};
    for (char const* value : ignored) {
        vektest::scopedenv config("XDG_CONFIG_HOME", value);
        EXPECT_EQ(configfilepath(configroot::user), base + "/home/.config/vek/user.reg") << value;
    }
}

TEST_F(ConfigStore, ReadTellsMissingFromFailed) {
    std::string bytes = "old";
    EXPECT_EQ(readconfigfile(file("none.reg"), bytes), configread::missing);
    EXPECT_EQ(readconfigfile(file("no/folder/none.reg"), bytes), configread::missing);
    // A folder can be opened for reading, but reading from it fails, so this reaches the failure
    // inside the read loop and not the one at opening.
    EXPECT_EQ(readconfigfile(temp.path().string(), bytes), configread::failed);
    EXPECT_EQ(bytes, "old");
    // The length is given because construction from the literal alone would stop at the zero byte;
    // the store must return such bytes unchanged.
    temp.writefile("some.reg", std::string("a\0b", 3));
    EXPECT_EQ(readconfigfile(file("some.reg"), bytes), configread::found);
    EXPECT_EQ(bytes, std::string("a\0b", 3));
}

TEST_F(ConfigStore, UpdateMakesFoldersAndReplacesTheFileWhole) {
    std::string const path = file("deep/er/store.reg");
    // Counts the editor's calls over both updates: 2 in the end means that it ran exactly once for
    // each.
    int calls = 0;
    ASSERT_TRUE(updateconfigfile(path, [&](std::string const* current, std::string& out) {
        ++calls;
        EXPECT_EQ(current, nullptr);
        out = "first";
        return configchange::replace;
    }));
    EXPECT_EQ(temp.readfile("deep/er/store.reg"), "first");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(updateconfigfile(path, [&](std::string const* current, std::string& out) {
        ++calls;
        EXPECT_NE(current, nullptr);
        // EXPECT_NE lets the test go on after a failure, so null is checked again before the
        // pointer is used.
        EXPECT_EQ(current ? *current : "", "first");
        out = "second";
        return configchange::replace;
    }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(temp.readfile("deep/er/store.reg"), "second");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // With the common umask 022 a new file would get 0644, so 0640 shows that the mode was carried
    // over from the old file.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the replacement keeps the permissions";
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(ConfigStore, RefusedOrUnchangedUpdatesLeaveTheFile) {
    std::string const path = file("store.reg");
    temp.writefile("store.reg", "content");
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The editor fills its output in the next two updates although it answers refuse and keep; the
    // text must not reach the file.
    EXPECT_FALSE(updateconfigfile(path, [](std::string const*, std::string& out) {
        out = "ignored";
        return configchange::refuse;
    }));
    EXPECT_TRUE(updateconfigfile(path, [](std::string const*, std::string& out) {
        out = "ignored";
        return configchange::keep;
    }));
    EXPECT_TRUE(updateconfigfile(path, [](std::string const* current, std::string& out) {
        out = *current;
        return configchange::replace;
    }));
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A replacement by rename would bring a new inode, so an equal number proves that the file was
    // left alone even when the editor answered replace with the same content.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was not replaced";
    EXPECT_EQ(temp.readfile("store.reg"), "content");

    EXPECT_FALSE(updateconfigfile("", [](std::string const*, std::string& out) {
        out.assign(1, 'x');
        return configchange::replace;
    }));
}

TEST_F(ConfigStore, UpdateFailsWhereNoFolderCanBeMade) {
    temp.writefile("plain", "a file, not a folder");
    bool called = false;
    EXPECT_FALSE(
        updateconfigfile(file("plain/store.reg"), [&](std::string const*, std::string& out) {
            called = true;
            out.assign(1, 'x');
            return configchange::replace;
        }));
    EXPECT_FALSE(called);
    EXPECT_EQ(temp.readfile("plain"), "a file, not a folder");
}

// Writes count values named prefix0, prefix1, ... into one key of the store; 0 when all
// writes succeeded.
int writevalues(char const* prefix, int count) {
    vekutil::registry key;
    if (!key.open(2, "Software\\Vek")) {
        // The two failure codes differ, so the child's exit status tells whether opening the key
        // or writing a value went wrong.
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        std::string const name = prefix + std::to_string(i);
        if (!key.setnumber(name.c_str(), i)) {
            return 2;
        }
    }
    return 0;
}

// Each store update replaces the whole file. If reading and replacing were not under one lock, a
// process could write back content that lacks the value the other has just added.
TEST_F(ConfigStore, TwoProcessesWritingOneKeyKeepEachOthersValues) {
    vektest::scopedenv store("VEK_REGISTRY", temp.path().string());
    {
        // The key is made before the fork, so both processes only have to open it, and this object
        // is gone before the process is duplicated.
        vekutil::registry key;
        ASSERT_TRUE(key.create(2, "Software\\Vek"));
    }
    constexpr int count = 150;
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips the destructors and exit handlers it shares with
    // the parent, such as the removal of the temporary folder. Its exit status is the only result
    // that reaches the parent.
    if (child == 0) {
        ::_exit(writevalues("child", count));
    }
    // The parent writes before it waits; waiting first would run the two writers one after the
    // other and test nothing.
    int const mine = writevalues("parent", count);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(mine, 0);

    vekutil::registry key;
    ASSERT_TRUE(key.open(2, "Software\\Vek"));
    for (char const* prefix : {"child", "parent"}) {
        for (int i = 0; i < count; ++i) {
            std::string const name = prefix + std::to_string(i);
            // The expected values run from 0 to 149, so -1 cannot pass for one of them when the
            // read fails.
            long value = -1;
            EXPECT_TRUE(key.getnumber(name.c_str(), value)) << name;
            EXPECT_EQ(value, i) << name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "user.reg.tmp"));
}

} // namespace
