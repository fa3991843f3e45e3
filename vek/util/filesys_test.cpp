// Tests of the standard path form, the macro table and the file-system operations.
#include "vek/util/filesys.h"

#include "tests/testsupport/environment.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using vekutil::filesys;
using vekutil::text;
namespace fs = std::filesystem;

// Turns a text into a std::string, so that EXPECT_EQ compares the characters and prints them when
// a test fails.
std::string str(text const& t) {
    return t.cstring();
}

// Every macro name these tests register; each test sets the values it relies on, the others
// get values that occur in no test path, so no test depends on the order tests run in.
char const* const testmacros[] = {"prodpath", "devpath", "nesta",   "nestb", "nestz", "orda",
                                  "ordb",     "repl",    "nocolon", "scan",  "mp",    "empty"};

class paths : public ::testing::Test {
  protected:
    // The macro table outlives a single test, so a value left by an earlier one has to be
    // overwritten here. The loop gives "scan", for example, the value "Q:unused-scan:".
    void SetUp() override {
        for (char const* name : testmacros) {
            filesys::addpath(name, (std::string("Q:unused-") + name + ":").c_str());
        }
        // These two come after the loop because addpath() replaces the value a name already has;
        // the other way round they would end up with the unused ones.
        filesys::addpath("prodpath", "C:Apps:Fx:");
        filesys::addpath("devpath", "D:Dev:");
    }
};

// One path and the exact result expected of it, for either direction of conversion.
struct conversion {
    char const* from;
    char const* to;
};

TEST_F(paths, ToSystem) {
    // A macro is matched together with the colon behind it and with regard to case, so
    // "{prodpath}" alone and "{PRODPATH}:x" stay unexpanded. Just the first occurrence is
    // replaced, wherever it stands: "x:{prodpath}:y" becomes "x:C:Apps:Fx:y" and then
    // "x:\C\Apps\Fx\y". A path that starts with neither a drive letter nor a braced name is taken
    // as a network path and gets two leading backslashes.
    conversion const cases[] = {
        {"", ""},
        {"{prodpath}:orgs:effects.org", "C:\\Apps\\Fx\\orgs\\effects.org"},
        {"{prodpath}:plugins:", "C:\\Apps\\Fx\\plugins\\"},
        {"{prodpath}", "{prodpath}"},
        {"{prodpath}:a:{prodpath}:b", "C:\\Apps\\Fx\\a\\{prodpath}\\b"},
        {"{PRODPATH}:x", "{PRODPATH}\\x"},
        {"{other}:a:b", "{other}\\a\\b"},
        {"x:{prodpath}:y", "x:\\C\\Apps\\Fx\\y"},
        {"C:\\dir:file", "C:\\dir\\file"},
        {"C:\\Apps\\Fx\\a.tga", "C:\\Apps\\Fx\\a.tga"},
        {"C:Apps:Fx:a.tga", "C:\\Apps\\Fx\\a.tga"},
        {"C:dir", "C:\\dir"},
        {"C:", "C:\\"},
        {"server:share:f", "\\\\server\\share\\f"},
        {"file.tga", "\\\\file.tga"},
        {"a", "\\\\a"},
        {"C:My Dir:a/b.TGA", "C:\\My Dir\\a/b.TGA"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(str(filesys::tosystem(c.from)), c.to) << c.from;
    }
}

TEST_F(paths, ToStandard) {
    // A value is put back with its final colon, so "C:\Apps\Fx" without a trailing separator keeps
    // its plain form. The match regards case and is not tied to the start of the path: the row
    // with "C:" in its middle gets both {devpath} and {prodpath}.
    conversion const cases[] = {
        {"", ""},
        {"C:\\Apps\\Fx\\orgs\\effects.org", "{prodpath}:orgs:effects.org"},
        {"C:\\Apps\\Fx\\plugins\\", "{prodpath}:plugins:"},
        {"C:\\Apps\\Fx", "C:Apps:Fx"},
        {"C:\\Other\\a.tga", "C:Other:a.tga"},
        {"\\\\server\\share\\f", "server:share:f"},
        {"C:dir", "C:dir"},
        {"D:\\Dev\\x\\C:\\Apps\\Fx\\y", "{devpath}:x:{prodpath}:y"},
        {"c:\\apps\\fx\\a", "c:apps:fx:a"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(str(filesys::tostandard(c.from)), c.to) << c.from;
    }
}

TEST_F(paths, ConversionsRoundTrip) {
    // The samples cover a path with a macro value in it, a network path, a folder with its
    // trailing separator and a path that no macro matches.
    for (char const* p : {"C:\\Apps\\Fx\\orgs\\effects.org", "\\\\server\\share\\dir\\f.tga",
                          "C:\\Apps\\Fx\\plugins\\", "E:\\a b\\c.d"}) {
        EXPECT_EQ(str(filesys::tosystem(filesys::tostandard(p))), p);
    }
}

TEST_F(paths, MacroNamedFirstWinsOverLongerValue) {
    // "devpath" sorts before "prodpath", so its shorter value is replaced first. What is left,
    // "{devpath}:Fx:x", no longer contains "C:Apps:Fx:" for prodpath to match.
    filesys::addpath("devpath", "C:Apps:");
    EXPECT_EQ(str(filesys::tostandard("C:\\Apps\\Fx\\x")), "{devpath}:Fx:x");
    // ordb is given its value before orda, yet orda wins, so the order of the addpath() calls does
    // not decide.
    filesys::addpath("ordb", "F:x:");
    filesys::addpath("orda", "F:x:y:");
    EXPECT_EQ(str(filesys::tostandard("F:\\x\\y\\z")), "{orda}:z");
    // With the values swapped orda still wins, now with the shorter one, which leaves "y:" in the
    // result. Length does not decide either.
    filesys::addpath("orda", "F:x:");
    filesys::addpath("ordb", "F:x:y:");
    EXPECT_EQ(str(filesys::tostandard("F:\\x\\y\\z")), "{orda}:y:z");
}

// Expansion goes through the names once, in sorted order. "{nesta}:x" turns into "{nestb}:in:x"
// and nestb, still to come, is expanded too. "{nestz}:x" turns into "{nesta}:q:x" when nesta has
// already had its turn, so that name stays in the result.
TEST_F(paths, MacroValuesExpandLaterNamedMacros) {
    filesys::addpath("nestb", "E:base:");
    filesys::addpath("nesta", "{nestb}:in:");
    filesys::addpath("nestz", "{nesta}:q:");
    EXPECT_EQ(str(filesys::tosystem("{nesta}:x")), "E:\\base\\in\\x");
    EXPECT_EQ(str(filesys::tosystem("{nestz}:x")), "{nesta}\\q\\x");
}

TEST_F(paths, AddPathReplacesAndChecksNothing) {
    EXPECT_TRUE(filesys::addpath("repl", "E:one:"));
    EXPECT_TRUE(filesys::addpath("repl", "E:two:"));
    EXPECT_EQ(str(filesys::tosystem("{repl}:x")), "E:\\two\\x");
    EXPECT_EQ(str(filesys::tostandard("E:\\two\\x")), "{repl}:x");
    // The value is put in place of "{nocolon}:" as it stands. Without a final colon of its own it
    // runs into the next item: "G:dir" and "x" give "G:dirx".
    EXPECT_TRUE(filesys::addpath("nocolon", "G:dir"));
    EXPECT_EQ(str(filesys::tosystem("{nocolon}:x")), "G:\\dirx");
    // An empty value occurs nowhere, so it is never put back.
    EXPECT_TRUE(filesys::addpath("empty", ""));
    EXPECT_EQ(str(filesys::tosystem("{empty}:C:a")), "C:\\a");
    EXPECT_EQ(str(filesys::tostandard("C:\\a")), "C:a");
}

// The "system" entry is process-wide and made once, so these run in a fresh process each.
class systementry : public ::testing::Test {
  protected:
    // The "threadsafe" style runs the test program again for the child instead of going on from a
    // plain fork, so the child does not inherit a macro table that earlier tests have filled.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(systementry, IsMadeFromTheSystemFolder) {
    EXPECT_EXIT(
        {
            vektest::unsetvariable("VEK_DRIVE_Z");
            bool const ok = str(filesys::tostandard("Z:\\usr\\lib\\x.dll")) == "{system}:x.dll" &&
                            str(filesys::tosystem("{system}:x.dll")) == "Z:\\usr\\lib\\x.dll";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(systementry, EmptyPathsDoNotMakeIt) {
    // Had one of the two empty conversions made the entry, it would have been fixed before drive Q
    // was mapped to /usr, and "Q:\lib\x" would not come back as "{system}:x".
    EXPECT_EXIT(
        {
            filesys::tosystem("");
            filesys::tostandard("");
            // Made now, the entry sees the drive that holds the library folder.
            vektest::setvariable("VEK_DRIVE_Q", "/usr");
            std::exit(str(filesys::tostandard("Q:\\lib\\x")) == "{system}:x" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(systementry, OneTheApplicationRegisteredStays) {
    EXPECT_EXIT(
        {
            filesys::addpath("system", "S:sys:");
            bool const ok = str(filesys::tostandard("S:\\sys\\a")) == "{system}:a" &&
                            str(filesys::tosystem("{system}:a")) == "S:\\sys\\a" &&
                            str(filesys::tostandard("Z:\\usr\\lib\\a")) == "Z:usr:lib:a";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// One path with what the item functions must return for it. The items are compared by index from
// 0, and a row may list one more than count to check that the index just past the end gives an
// empty text.
struct itemcase {
    char const* path;
    unsigned long count;
    std::vector<char const*> items;
    char const* filename;
    char const* basename;
    char const* extension;
    char const* folder;
};

TEST(pathitems, TakePathsApart) {
    // A colon at the end closes the last item and adds none, so "a:b:" has two items, its file
    // name is "b" and its folder "a:". An empty item between colons does count, as in "a::b" with
    // three. The extension starts behind the last dot of the whole path, and when nothing follows
    // that dot, as in "file.", the base name keeps it.
    itemcase const cases[] = {
        {"", 0, {""}, "", "", "", ""},
        {"a:b:c", 3, {"a", "b", "c", ""}, "c", "c", "", "a:b:"},
        {"a:b:", 2, {"a", "b", ""}, "b", "b", "", "a:"},
        {"a::b", 3, {"a", "", "b"}, "b", "b", "", "a::"},
        {":", 1, {""}, "", "", "", ""},
        {":a:b", 3, {"", "a", "b"}, "b", "b", "", ":a:"},
        {"C:Apps:Fx:", 3, {"C", "Apps", "Fx", ""}, "Fx", "Fx", "", "C:Apps:"},
        {"C:Apps:Fx:a.tga", 4, {"C", "Apps", "Fx", "a.tga"}, "a.tga", "a", "tga", "C:Apps:Fx:"},
        {"C:dir:.tga", 3, {"C", "dir", ".tga"}, ".tga", "", "tga", "C:dir:"},
        {"C:dir:file.", 3, {"C", "dir", "file."}, "file.", "file.", "", "C:dir:"},
        {"C:my.dir:file", 3, {"C", "my.dir", "file"}, "file", "file", "dir:file", "C:my.dir:"},
        {"archive.tar.gz", 1, {"archive.tar.gz"}, "archive.tar.gz", "archive.tar", "gz", ""},
        {"C:", 1, {"C", ""}, "C", "C", "", ""},
        {"file", 1, {"file", ""}, "file", "file", "", ""},
        {"{prodpath}:plugins:",
         2,
         {"{prodpath}", "plugins"},
         "plugins",
         "plugins",
         "",
         "{prodpath}:"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(filesys::getitemcount(c.path), c.count);
        for (unsigned long i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(str(filesys::getitem(c.path, i)), c.items[i]) << "item " << i;
        }
        // An index far beyond the end has to give an empty text as well, not just the one next to
        // the last item.
        EXPECT_EQ(str(filesys::getitem(c.path, 1000)), "");
        EXPECT_EQ(str(filesys::getfilename(c.path)), c.filename);
        EXPECT_EQ(str(filesys::getbasename(c.path)), c.basename);
        EXPECT_EQ(str(filesys::getextension(c.path)), c.extension);
        EXPECT_EQ(str(filesys::getpath(c.path)), c.folder);
    }
}

TEST(pathitems, CopyAssignmentDoesNothing) {
    filesys a, b;
    EXPECT_EQ(&(a = b), &a);
}

// File-system operations on a temporary folder reached as drive X.
class filesystem : public vektest::tempfoldertest {
  protected:
    // Needs temp, which comes from the base class and is therefore built before this member and
    // destroyed after it.
    vektest::scopedenv drive{"VEK_DRIVE_X", temp.path().string()};

    // Builds the library's form of a path below the temporary folder: "dir/a.txt" becomes
    // "X:dir:a.txt", and a slash at the end becomes the colon that marks a folder.
    static text at(std::string relative) {
        for (char& c : relative) {
            if (c == '/') {
                c = ':';
            }
        }
        return text(("X:" + relative).c_str());
    }
    // The same place as at() names, but reached through std::filesystem, so that tests can prepare
    // and check files without the functions under test.
    fs::path native(std::string const& relative) const { return temp.path() / relative; }
    void makedir(std::string const& relative) const { fs::create_directories(native(relative)); }

    // Runs a whole search in the required order: findfirst(), findnext() until it returns false,
    // then findfinish(). It returns the names in the order they were found and checks the rules
    // that hold for any pattern on the way.
    std::vector<std::string> search(text const& pattern) const {
        std::vector<std::string> results;
        text found("unchanged");
        void* handle = filesys::findfirst(pattern, found);
        // A null handle means no match. The output text must then be left alone, which its
        // starting value reveals.
        if (handle == nullptr) {
            EXPECT_EQ(str(found), "unchanged");
            return results;
        }
        do {
            results.push_back(str(found));
        } while (filesys::findnext(handle, found));
        // Asking again after the end must return false once more and keep the last name found.
        std::string const last = str(found);
        EXPECT_FALSE(filesys::findnext(handle, found));
        EXPECT_EQ(str(found), last);
        filesys::findfinish(handle);
        return results;
    }
};

TEST_F(filesystem, SearchListsNamesWithoutRegardToCase) {
    // The names mix upper and lower case so that a plain byte order, which puts "C.txt" before
    // "a.txt", would fail. "AB" and "ab" need a file system that tells case apart.
    for (char const* name : {"b.TXT", "a.txt", "C.txt", "d.dat", "noext", "AB", "ab"}) {
        temp.writefile(std::string("dir/") + name, "x");
    }
    // A folder whose name fits the pattern is listed like a file, but with a colon at its end.
    makedir("dir/m.txt");
    using list = std::vector<std::string>;
    EXPECT_EQ(search(at("dir/*.txt")),
              (list{"X:dir:a.txt", "X:dir:b.TXT", "X:dir:C.txt", "X:dir:m.txt:"}));
    // "*.*" also matches names without a dot, such as "noext" and "AB".
    EXPECT_EQ(search(at("dir/*.*")),
              (list{"X:dir:a.txt", "X:dir:AB", "X:dir:ab", "X:dir:b.TXT", "X:dir:C.txt",
                    "X:dir:d.dat", "X:dir:m.txt:", "X:dir:noext"}));
    EXPECT_EQ(search(at("dir/?.TXT")),
              (list{"X:dir:a.txt", "X:dir:b.TXT", "X:dir:C.txt", "X:dir:m.txt:"}));
    EXPECT_EQ(search(at("dir/*b")), (list{"X:dir:AB", "X:dir:ab"}));
    EXPECT_EQ(search(at("dir/NOEXT")), (list{"X:dir:noext"}));
    EXPECT_EQ(search(at("dir/*.none")), list{});
}

TEST_F(filesystem, SearchContinuesInTheFolderAfterAFolderResult) {
    temp.writefile("plugins/a.so", "x");
    temp.writefile("plugins/sub/inner.so", "x");
    temp.writefile("plugins/z.so", "x");
    // The results must keep the "{scan}:" they were asked with instead of its value "X:plugins:".
    // The folder "sub" is listed but not entered, so "inner.so" does not appear.
    filesys::addpath("scan", at("plugins/"));
    EXPECT_EQ(search("{scan}:*.*"),
              (std::vector<std::string>{"{scan}:a.so", "{scan}:sub:", "{scan}:z.so"}));
}

TEST_F(filesystem, SearchFindsNothing) {
    makedir("empty");
    EXPECT_TRUE(search(at("empty/*.*")).empty());
    EXPECT_TRUE(search(at("missing/*.*")).empty());
    EXPECT_TRUE(search(at("empty/")).empty());
    EXPECT_TRUE(search("W:*.*").empty()); // an unmapped drive
    EXPECT_TRUE(search("{nosuchmacro}:*.*").empty());
    EXPECT_TRUE(search("server:share:*.*").empty()); // no network root
    // Callers may pass on the null handle of a search without results.
    filesys::findfinish(nullptr);
}

TEST_F(filesystem, SearchLeavesOutNamesThePathFormCannotHold) {
    // Both the colon and the backslash separate items, so the name "a:b" would read back as an
    // item "b" in a folder "a".
    temp.writefile("odd/a:b", "x");
    temp.writefile("odd/c\\d", "x");
    temp.writefile("odd/e", "x");
    EXPECT_EQ(search(at("odd/*")), std::vector<std::string>{"X:odd:e"});
}

TEST_F(filesystem, NetworkPathsLieBelowTheNetworkRoot) {
    // The server and the share become plain folders below this root, so "server:share:f.tga" is
    // the file net/server/share/f.tga.
    vektest::scopedenv root("VEK_NETWORK_ROOT", native("net").string());
    temp.writefile("net/server/share/f.tga", "abc");
    vekutil::fileinfo info;
    EXPECT_TRUE(filesys::getinfo("server:share:f.tga", info));
    EXPECT_EQ(info.filesize, 3u);
    EXPECT_EQ(search("server:share:*.*"), std::vector<std::string>{"server:share:f.tga"});
}

TEST_F(filesystem, GetInfoOfFileAndFolder) {
    temp.writefile("f.bin", "12345");
    using namespace std::chrono;
    // sys_days counts in UTC and the expected fields are the same numbers, so getinfo() has to
    // report UTC and not local time.
    auto const when = sys_days{year{2021} / 3 / 4} + hours{5} + minutes{6} + seconds{7};
    fs::last_write_time(native("f.bin"), file_clock::from_sys(when));
    vekutil::fileinfo info;
    ASSERT_TRUE(filesys::getinfo(at("f.bin"), info));
    EXPECT_EQ(info.exists, 1);
    EXPECT_EQ(info.writable, 1);
    EXPECT_EQ(info.isfile, 1);
    EXPECT_EQ(info.isfolder, 0);
    EXPECT_EQ(info.filesize, 5u);
    std::int16_t const expected[6] = {2021, 3, 4, 5, 6, 7};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(info.modified[i], expected[i]) << i;
    }
    // The test sets the modification time but not the creation time, so a lower bound for the year
    // is as much as it can expect.
    EXPECT_GE(info.created[0], 2021);

    makedir("folder");
    ASSERT_TRUE(filesys::getinfo(at("folder:"), info));
    EXPECT_EQ(info.exists, 1);
    EXPECT_EQ(info.isfile, 0);
    EXPECT_EQ(info.isfolder, 1);
}

TEST_F(filesystem, GetInfoReportsReadOnlyAndLow32BitsOfSize) {
    temp.writefile("big", "");
    // The size is 2^32 + 5 bytes, of which the low 32 bits are 5. The file is extended rather than
    // written, so the bytes need not pass through the test.
    fs::resize_file(native("big"), (std::uintmax_t(1) << 32) + 5);
    fs::permissions(native("big"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    vekutil::fileinfo info;
    ASSERT_TRUE(filesys::getinfo(at("big"), info));
    EXPECT_EQ(info.filesize, 5u);
    EXPECT_EQ(info.writable, 0);
}

TEST_F(filesystem, GetInfoOfMissingEntryClearsFlagsKeepsTimes) {
    vekutil::fileinfo info;
    // Starting values that a missing entry must either clear, like the flags and the size, or
    // leave alone, like the two time fields set below.
    info.exists = info.writable = info.isfile = info.isfolder = 1;
    info.filesize = 99;
    info.created[0] = 1999;
    info.modified[5] = 42;
    EXPECT_FALSE(filesys::getinfo(at("missing.txt"), info));
    EXPECT_EQ(info.exists + info.writable + info.isfile + info.isfolder, 0);
    EXPECT_EQ(info.filesize, 0u);
    EXPECT_EQ(info.created[0], 1999);
    EXPECT_EQ(info.modified[5], 42);
    EXPECT_FALSE(filesys::getinfo("W:missing", info));
}

TEST_F(filesystem, MakeFolderAndMakePath) {
    EXPECT_TRUE(filesys::makefolder(at("one")));
    // A folder that is already there counts as failure for makefolder(), whereas makepath() below
    // accepts it. makefolder() makes one level, so a missing parent fails too.
    EXPECT_FALSE(filesys::makefolder(at("one")));
    EXPECT_FALSE(filesys::makefolder(at("no/such")));
    EXPECT_TRUE(fs::is_directory(native("one")));

    EXPECT_TRUE(filesys::makepath(at("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(native("a/b/c")));
    EXPECT_TRUE(filesys::makepath(at("a/b/c/"))); // nothing left to create

    temp.writefile("file", "x");
    EXPECT_TRUE(filesys::makepath(at("file/g/"))); // creation fails, unreported
    EXPECT_FALSE(fs::exists(native("file/g")));
    EXPECT_FALSE(filesys::makepath(""));

    // The folders of a macro's value are not made, only those after it.
    filesys::addpath("mp", at("base/"));
    EXPECT_TRUE(filesys::makepath("{mp}:orgs:"));
    EXPECT_FALSE(fs::exists(native("base")));
    // Once the macro's own folder exists, the same call that made nothing before creates "orgs"
    // inside it.
    makedir("base");
    EXPECT_TRUE(filesys::makepath("{mp}:orgs:"));
    EXPECT_TRUE(fs::is_directory(native("base/orgs")));
}

TEST_F(filesystem, CopyFileReplacesTarget) {
    temp.writefile("from", "new contents");
    temp.writefile("to", "old");
    EXPECT_TRUE(filesys::copyfile(at("from"), at("to")));
    EXPECT_EQ(temp.readfile("to"), "new contents");
    EXPECT_EQ(temp.readfile("from"), "new contents");
    EXPECT_TRUE(filesys::copyfile(at("from"), at("fresh")));
    EXPECT_EQ(temp.readfile("fresh"), "new contents");
    // A copy takes over the modification time of its source.
    EXPECT_EQ(fs::last_write_time(native("fresh")), fs::last_write_time(native("from")));

    // None of these failing copies may damage the target, which the last line of the test
    // confirms.
    EXPECT_FALSE(filesys::copyfile(at("missing"), at("to")));
    EXPECT_FALSE(filesys::copyfile(at("from"), at("no/such/folder")));
    makedir("dir");
    EXPECT_FALSE(filesys::copyfile(at("dir"), at("to")));
    EXPECT_FALSE(filesys::copyfile(at("from"), at("dir")));
    EXPECT_EQ(temp.readfile("to"), "new contents");
}

TEST_F(filesystem, ReadOnlyFilesAreNeitherReplacedNorDeleted) {
    temp.writefile("from", "new");
    temp.writefile("locked", "old");
    // On POSIX systems replacing or deleting a file depends on the rights of its folder, not on
    // those of the file, so the system by itself would let both happen here. The refusal has to
    // come from the library.
    fs::permissions(native("locked"), fs::perms::owner_read);
    EXPECT_FALSE(filesys::copyfile(at("from"), at("locked")));
    EXPECT_FALSE(filesys::renamefile(at("from"), at("locked")));
    EXPECT_FALSE(filesys::deletefile(at("locked")));
    EXPECT_EQ(temp.readfile("locked"), "old");
    EXPECT_EQ(temp.readfile("from"), "new");
}

TEST_F(filesystem, DeleteFile) {
    temp.writefile("gone", "x");
    EXPECT_TRUE(filesys::deletefile(at("gone")));
    EXPECT_FALSE(fs::exists(native("gone")));
    EXPECT_FALSE(filesys::deletefile(at("gone")));
    // The folder is empty on purpose: std::filesystem::remove() would delete it, while
    // deletefile() must refuse.
    makedir("dir");
    EXPECT_FALSE(filesys::deletefile(at("dir")));
    EXPECT_TRUE(fs::is_directory(native("dir")));
}

TEST_F(filesystem, RenameFileMovesAndReplaces) {
    temp.writefile("a", "first");
    temp.writefile("b", "second");
    EXPECT_TRUE(filesys::renamefile(at("a"), at("b")));
    EXPECT_FALSE(fs::exists(native("a")));
    EXPECT_EQ(temp.readfile("b"), "first");
    makedir("sub");
    EXPECT_TRUE(filesys::renamefile(at("b"), at("sub/c")));
    EXPECT_EQ(temp.readfile("sub/c"), "first");
    EXPECT_FALSE(filesys::renamefile(at("missing"), at("d")));
    // The target is a folder, so the move fails and the source must still be in place afterwards.
    EXPECT_FALSE(filesys::renamefile(at("sub/c"), at("sub")));
    EXPECT_EQ(temp.readfile("sub/c"), "first");
}

TEST_F(filesystem, DrivePathsStayInsideTheirFolder) {
    temp.writefile("inside", "x");
    vekutil::fileinfo info;
    // ".." at the top of the drive does not climb out of it, so both leading steps are dropped and
    // the file is found.
    EXPECT_TRUE(filesys::getinfo(at("../../inside"), info));
    // "sub" does not exist. The path is found all the same, so "sub" and ".." must cancel out
    // before the file system sees them.
    EXPECT_TRUE(filesys::getinfo(at("./sub/../inside"), info));
}

} // namespace
