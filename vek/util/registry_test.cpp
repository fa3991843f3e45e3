// Tests of the configuration key class against a store in a temporary folder.
#include "vek/util/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/testsupport/tempfolder.h"

namespace {

using vekutil::registry;
using vekutil::text;

// The first line of a store file. Tests that compare a whole file put it in front of the expected
// or handwritten keys.
std::string const header = "Windows Registry Editor Version 5.00\n";

// Points the store at a temporary folder, so the tests neither read nor change the configuration
// of the person running them.
class Registry : public vektest::tempfoldertest {
  protected:
    // temp comes from the base class and is therefore constructed before this member, so its path
    // is ready to be put in the environment here.
    vektest::scopedenv store{"VEK_REGISTRY", temp.path().string()};

    std::string storefile(char const* name) const { return temp.readfile(name); }
    bool exists(char const* name) const { return std::filesystem::exists(temp.path() / name); }
};

// The object is never opened, so each call meets an empty record::key: setters and reads give
// false, sizes give 0, and nothing reaches the store.
TEST_F(Registry, WithoutAKeyEveryValueOperationFails) {
    registry key;
    long number = 17;
    text out("kept");
    unsigned char bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(key.setstring("a", "x"));
    EXPECT_FALSE(key.setnumber("a", 1));
    EXPECT_FALSE(key.setbinary("a", bytes, 4));
    EXPECT_EQ(key.getstringsize("a"), 0u);
    EXPECT_EQ(key.getbinarysize("a"), 0u);
    EXPECT_FALSE(key.getstring("a", out));
    EXPECT_FALSE(key.getnumber("a", number));
    // A failed getnumber must keep the caller's number, which lets callers preload a default.
    EXPECT_EQ(number, 17);
    EXPECT_FALSE(key.getbinary("a", bytes));
    EXPECT_FALSE(exists("machine.reg"));
}

TEST_F(Registry, OpenNeedsAnExistingKeyAndCreateMakesIt) {
    registry key;
    EXPECT_FALSE(key.open(2, "Software\\Vek"));
    EXPECT_FALSE(exists("user.reg")) << "a failed open writes nothing";
    // Only the deepest key is named; the file comparison at the end shows that Software and
    // Software\Vek were made along with it.
    ASSERT_TRUE(key.create(2, "Software\\Vek\\Settings"));
    EXPECT_TRUE(key.setnumber("n", 1));
    key.close();
    EXPECT_FALSE(key.setnumber("n", 2)) << "no key after close";

    // Paths that must all find a key made above: a parent, other spellings in case, the empty path
    // for the root itself, and one with a leading and a trailing backslash.
    char const* const existing[] = {"Software", "software\\VEK", "SOFTWARE\\vek\\settings", "",
                                    "\\Software\\Vek\\"};
    for (char const* path : existing) {
        EXPECT_TRUE(key.open(2, path)) << path;
    }
    // The loop left a key open; this open closes it and then fails.
    EXPECT_FALSE(key.open(2, "Software\\Vek\\Other"));
    EXPECT_FALSE(key.open(1, "Software\\Vek")) << "another root";
    // Compares the whole file: one section for each key on the path, each after a blank line. The
    // value is still 1, so the set after close() changed nothing.
    EXPECT_EQ(storefile("user.reg"), header + "\n[HKEY_CURRENT_USER\\Software]\n"
                                              "\n[HKEY_CURRENT_USER\\Software\\Vek]\n"
                                              "\n[HKEY_CURRENT_USER\\Software\\Vek\\Settings]\n"
                                              "\"n\"=dword:00000001\n");
}

TEST_F(Registry, CreateOfAnExistingKeyLeavesTheFileAlone) {
    // Only A\B has a section here. Key A exists merely as its parent, yet create must find it
    // rather than add a section, and the handwritten comment must survive.
    std::string const handwritten = header + "; mine\n[HKEY_CURRENT_USER\\A\\B]\n";
    temp.writefile("user.reg", handwritten);
    registry key;
    EXPECT_TRUE(key.create(2, "a"));
    EXPECT_TRUE(key.create(2, "A\\b"));
    EXPECT_EQ(storefile("user.reg"), handwritten);
}

TEST_F(Registry, RootSelectorsChooseTheStoreFile) {
    // A selector with the file and the root name its keys must land in. 0, 7 and 65535 are outside
    // 1 to 3 and fall back to the machine root.
    struct rootcase {
        unsigned short selector;
        char const* file;
        char const* root;
    };
    rootcase const cases[] = {
        {1, "machine.reg", "HKEY_LOCAL_MACHINE"}, {2, "user.reg", "HKEY_CURRENT_USER"},
        {3, "classes.reg", "HKEY_CLASSES_ROOT"},  {0, "machine.reg", "HKEY_LOCAL_MACHINE"},
        {7, "machine.reg", "HKEY_LOCAL_MACHINE"}, {65535, "machine.reg", "HKEY_LOCAL_MACHINE"}};
    for (auto const& c : cases) {
        // The selector is part of the key name because four of the cases share machine.reg; with
        // one common name, a later case could pass on a key made by an earlier one.
        std::string const keyname = "Key" + std::to_string(c.selector);
        registry key;
        ASSERT_TRUE(key.create(c.selector, keyname.c_str())) << c.selector;
        EXPECT_NE(storefile(c.file).find(std::string("[") + c.root + "\\" + keyname + "]"),
                  std::string::npos)
            << c.selector;
        registry again;
        // Opening under selector 1 must succeed exactly when the case belongs to machine.reg. For
        // selectors 2 and 3 both sides are false, which shows that the roots are separate.
        EXPECT_TRUE(again.open(1, keyname.c_str()) == (std::strcmp(c.file, "machine.reg") == 0))
            << c.selector;
    }
}

TEST_F(Registry, FourPartsAreJoinedWithBackslashes) {
    registry key;
    ASSERT_TRUE(key.create(2, "a", "b", "c", "d"));
    EXPECT_NE(storefile("user.reg").find("[HKEY_CURRENT_USER\\a\\b\\c\\d]\n"), std::string::npos);
    registry other;
    // The joined path and the four parts have to name the same key, in either case of letters.
    EXPECT_TRUE(other.open(2, "a\\b\\c\\d"));
    EXPECT_TRUE(other.open(2, "A", "B", "C", "D"));
    EXPECT_FALSE(other.open(2, "a", "b", "c", "e"));
}

TEST_F(Registry, AFailedOpenLeavesNoKey) {
    registry key;
    ASSERT_TRUE(key.create(2, "Software\\Vek"));
    ASSERT_TRUE(key.setnumber("n", 5));
    // This closes Software\Vek before looking for the missing key, so the calls below must not
    // fall back to the key that was open earlier.
    EXPECT_FALSE(key.open(2, "Software\\Missing"));
    long n = 0;
    EXPECT_FALSE(key.getnumber("n", n));
    EXPECT_FALSE(key.setnumber("n", 6));
    EXPECT_TRUE(key.open(2, "Software\\Vek"));
    EXPECT_TRUE(key.getnumber("n", n));
    // Still 5, so the setnumber of 6 without a key did not reach the store.
    EXPECT_EQ(n, 5);
}

TEST_F(Registry, StringSizesCountTheTerminator) {
    registry key;
    ASSERT_TRUE(key.create(2, "Software\\Vek"));
    ASSERT_TRUE(key.setstring("Empty", ""));
    ASSERT_TRUE(key.setstring("Engine", "software"));
    // An empty string still stores its terminator: 1 byte in the store, 0 characters. "software"
    // takes 9 bytes for 8 characters.
    EXPECT_EQ(key.getbinarysize("Empty"), 1u);
    EXPECT_EQ(key.getstringsize("Empty"), 0u);
    EXPECT_EQ(key.getbinarysize("Engine"), 9u);
    EXPECT_EQ(key.getstringsize("Engine"), 8u);
    EXPECT_EQ(key.getstringsize("Missing"), 0u);
    EXPECT_EQ(key.getbinarysize("Missing"), 0u);

    text out("previous");
    EXPECT_TRUE(key.getstring("Empty", out));
    EXPECT_EQ(out.length(), 0u);
    EXPECT_STREQ(out.cstring(), "");
    EXPECT_TRUE(key.getstring("engine", out));
    EXPECT_EQ(out.length(), 8u);
    EXPECT_STREQ(out.cstring(), "software");
    // Filled again so that the failed read below has something to clear; getstring empties out for
    // a missing value, unlike getnumber, which keeps it.
    out = "previous";
    EXPECT_FALSE(key.getstring("Missing", out));
    EXPECT_EQ(out.length(), 0u);
    EXPECT_STREQ(out.cstring(), "");
}

TEST_F(Registry, StringsRoundTripThroughTheFile) {
    // Chosen to strain the text form of the store: backslashes and quotes that need escaping,
    // bytes above 0x7f, line breaks, a tab, outer blanks, and the characters that mark keys,
    // comments and the default value in the file.
    char const* const values[] = {
        "C:\\Apps\\Fx\\",   "say \"hi\"",     "\\\\server\\share", "\"",           "\\",
        "caf\xe9 \x80\xff", "two\nlines\r\n", "tab\there",         "   padded   ", "=@;[]",
    };
    registry writer;
    ASSERT_TRUE(writer.create(2, "Software\\Vek"));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        // Appending the index gives the names v0 to v9. The reader asks for V0 to V9, so the name
        // lookup is tested without regard to case as well.
        text name("v");
        name += long(i);
        ASSERT_TRUE(writer.setstring(name, values[i]));
    }
    // A second object reads the values back, so they must have come through the file and not from
    // anything the writer holds.
    registry reader;
    ASSERT_TRUE(reader.open(2, "Software\\Vek"));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        text name("V");
        name += long(i);
        text out;
        EXPECT_TRUE(reader.getstring(name, out)) << i;
        EXPECT_STREQ(out.cstring(), values[i]);
    }
    std::string const file = storefile("user.reg");
    EXPECT_NE(file.find("\"v0\"=\"C:\\\\Apps\\\\Fx\\\\\"\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\"v1\"=\"say \\\"hi\\\"\"\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\"v5\"=\"caf\xe9 \x80\xff\"\n"), std::string::npos) << file;
    // The tab makes the store write bytes instead of quoted text: type 1 in hexadecimal, "tab",
    // 09, "here", then the terminating 00.
    EXPECT_NE(file.find("\"v7\"=hex(1):74,61,62,09,68,65,72,65,00\n"), std::string::npos) << file;
}

TEST_F(Registry, NumbersAreFourBytes) {
    registry key;
    ASSERT_TRUE(key.create(1, "Software\\Vek"));
    // The number given to setnumber, the number expected back, and its text in the file. The last
    // case keeps only the low 32 bits: 0x100000005 comes back as 5.
    struct numbercase {
        long stored;
        long read;
        char const* line;
    };
    numbercase const cases[] = {
        {10, 10, "dword:0000000a"},
        {-1, -1, "dword:ffffffff"},
        {2147483647L, 2147483647L, "dword:7fffffff"},
        {-2147483647L - 1, -2147483647L - 1, "dword:80000000"},
        {static_cast<long>(0x100000005ll), 5, "dword:00000005"},
    };
    for (auto const& c : cases) {
        ASSERT_TRUE(key.setnumber("RTobjMAX", c.stored));
        // 99 is none of the expected results, so a read that left out alone would be noticed.
        long out = 99;
        EXPECT_TRUE(key.getnumber("rtobjmax", out));
        EXPECT_EQ(out, c.read);
        EXPECT_EQ(key.getbinarysize("RTobjMAX"), 4u);
        // Every pass writes the same value name, so the line found must be the one that replaced
        // the previous number.
        EXPECT_NE(storefile("machine.reg").find(std::string("\"RTobjMAX\"=") + c.line + "\n"),
                  std::string::npos)
            << c.line;
    }
}

TEST_F(Registry, GetNumberReadsAtMostFourBytes) {
    registry key;
    ASSERT_TRUE(key.create(2, "k"));
    long out = 1234;
    EXPECT_FALSE(key.getnumber("missing", out));
    EXPECT_EQ(out, 1234) << "a missing value keeps the default";

    unsigned char const five[5] = {1, 2, 3, 4, 5};
    // Five bytes are one too many for a number; getnumber must refuse them whole rather than use
    // the first four.
    ASSERT_TRUE(key.setbinary("five", five, 5));
    EXPECT_FALSE(key.getnumber("five", out));
    EXPECT_EQ(out, 1234);

    unsigned char const two[2] = {0x78, 0x56};
    ASSERT_TRUE(key.setbinary("two", two, 2));
    // The upper half is preset because a two-byte value replaces only the lower half: 78 56 is
    // 0x5678, low byte first.
    out = 0x12340000;
    EXPECT_TRUE(key.getnumber("two", out));
    EXPECT_EQ(out, 0x12345678) << "the bytes read replace the low bytes only";

    // "abc" is stored as 61 62 63 00, exactly four bytes with its terminator, so it passes the
    // size check and reads as 0x00636261.
    ASSERT_TRUE(key.setstring("text", "abc"));
    EXPECT_TRUE(key.getnumber("text", out)) << "no type check";
    EXPECT_EQ(out, 0x00636261);
}

TEST_F(Registry, BinaryValuesRoundTrip) {
    registry key;
    ASSERT_TRUE(key.create(3, "Vek.Effect"));
    std::string bytes;
    for (int i = 0; i < 1000; ++i) {
        // Multiplying by 131 alone would repeat every 256 bytes; mixing in i >> 3 makes each
        // stretch of 256 differ from the next, so a misplaced block shows.
        bytes += char((i * 131) ^ (i >> 3));
    }
    // A zero, a quote and a backslash are placed on purpose: each would end or alter the value if
    // it were handled as text.
    bytes[10] = '\0';
    bytes[11] = '"';
    bytes[12] = '\\';
    ASSERT_TRUE(key.setbinary("Block", bytes.data(), bytes.size()));
    ASSERT_TRUE(key.setbinary("Empty", nullptr, 0));
    // A null pointer with a size is refused and must store nothing; the read of "Null" at the end
    // checks that.
    EXPECT_FALSE(key.setbinary("Null", nullptr, 3));

    registry reader;
    ASSERT_TRUE(reader.open(3, "vek.effect"));
    ASSERT_EQ(reader.getbinarysize("block"), bytes.size());
    // One byte longer than the value. The extra byte keeps its mark unless getbinary writes past
    // the stored size.
    std::string back(bytes.size() + 1, '\x5a');
    EXPECT_TRUE(reader.getbinary("block", back.data()));
    EXPECT_EQ(back.substr(0, bytes.size()), bytes);
    EXPECT_EQ(back.back(), '\x5a') << "getbinary writes the value's size only";

    EXPECT_EQ(reader.getbinarysize("Empty"), 0u);
    EXPECT_EQ(reader.getstringsize("Empty"), 0u);
    unsigned char untouched = 7;
    // An empty value exists, so the read succeeds, but it has no bytes to copy and the buffer
    // stays as it was.
    EXPECT_TRUE(reader.getbinary("Empty", &untouched));
    EXPECT_EQ(untouched, 7);
    text out("x");
    EXPECT_TRUE(reader.getstring("Empty", out));
    EXPECT_STREQ(out.cstring(), "");
    EXPECT_FALSE(reader.getbinary("Null", &untouched));
}

TEST_F(Registry, GetStringOfAValueWithoutTerminatorStaysTerminated) {
    registry key;
    ASSERT_TRUE(key.create(2, "k"));
    // Four bytes with no terminating zero. The length is taken as size minus one, 3, and the zero
    // then goes over the "d", which leaves "abc".
    ASSERT_TRUE(key.setbinary("raw", "abcd", 4));
    text out;
    EXPECT_TRUE(key.getstring("raw", out));
    EXPECT_EQ(out.length(), 3u);
    EXPECT_STREQ(out.cstring(), "abc");
}

TEST_F(Registry, ValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
    registry key;
    ASSERT_TRUE(key.create(2, "Software\\Vek"));
    ASSERT_TRUE(key.setstring("Prev_Engine", "one"));
    // The same value in another spelling: its data becomes "two", while the name in the file stays
    // as first written.
    ASSERT_TRUE(key.setstring("PREV_ENGINE", "two"));
    text out;
    EXPECT_TRUE(key.getstring("prev_engine", out));
    EXPECT_STREQ(out.cstring(), "two");
    std::string const file = storefile("user.reg");
    EXPECT_NE(file.find("\"Prev_Engine\"=\"two\"\n"), std::string::npos) << file;
    // The search is case-sensitive, so it would find a second entry or a renamed one.
    EXPECT_EQ(file.find("PREV_ENGINE"), std::string::npos) << file;
    // A name with a line break has no place in the line-based file, so the set fails.
    EXPECT_FALSE(key.setstring("bad\nname", "x"));
    // The empty name is the key's default value, written as @ in the file.
    EXPECT_TRUE(key.setstring("", "default"));
    EXPECT_NE(storefile("user.reg").find("@=\"default\"\n"), std::string::npos);
}

TEST_F(Registry, EveryOperationSeesTheStoreAsItIsNow) {
    // Two objects on one key. If either kept a copy from its open or wrote one back, the other's
    // value would be missing below.
    registry first;
    registry second;
    ASSERT_TRUE(first.create(2, "Software\\Vek"));
    ASSERT_TRUE(second.open(2, "Software\\Vek"));
    ASSERT_TRUE(first.setnumber("a", 1));
    ASSERT_TRUE(second.setnumber("b", 2));
    long a = 0;
    long b = 0;
    EXPECT_TRUE(second.getnumber("a", a));
    EXPECT_TRUE(first.getnumber("b", b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);

    // Edited by hand meanwhile: the new value is read, a key taken away fails.
    temp.writefile("user.reg",
                   header + "[HKEY_CURRENT_USER\\Software\\Vek]\n\"a\"=dword:00000003\n");
    EXPECT_TRUE(first.getnumber("a", a));
    EXPECT_EQ(a, 3);
    // "b" is no longer in the edited file, so it must not be answered from what was stored before.
    EXPECT_FALSE(first.getnumber("b", b));
    // Takes away the key that first still has open. Its set must fail rather than make the key
    // again, and the file must stay as edited.
    temp.writefile("user.reg", header + "[HKEY_CURRENT_USER\\Other]\n");
    EXPECT_FALSE(first.getnumber("a", a));
    EXPECT_FALSE(first.setnumber("a", 4));
    EXPECT_EQ(storefile("user.reg"), header + "[HKEY_CURRENT_USER\\Other]\n");
}

TEST_F(Registry, ReadsAHandWrittenStore) {
    // Lines end in CR LF, a comment stands between them, and the parents of the key have no
    // sections of their own.
    temp.writefile("user.reg", "Windows Registry Editor Version 5.00\r\n"
                               "\r\n"
                               "; engine choice\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Vek\\Transitions]\r\n"
                               "\"Rend_Engine\"=\"soft3d\"\r\n"
                               "\"RTpolyMAX\"=dword:00002710\r\n"
                               "\"RTfullpath\"=\"Z:\\\\opt\\\\fx\"\r\n");
    registry key;
    // The empty fourth part leaves a backslash at the end of the joined path, which must still
    // name the Transitions key.
    ASSERT_TRUE(key.open(2, "software", "vek", "transitions", ""));
    text engine;
    EXPECT_TRUE(key.getstring("rend_engine", engine));
    EXPECT_STREQ(engine.cstring(), "soft3d");
    long polys = 0;
    EXPECT_TRUE(key.getnumber("RTpolyMAX", polys));
    // The file gives the number in hexadecimal: 0x2710 is 10000.
    EXPECT_EQ(polys, 10000);
    text path;
    EXPECT_TRUE(key.getstring("RTfullpath", path));
    EXPECT_STREQ(path.cstring(), "Z:\\opt\\fx");
}

TEST_F(Registry, ADamagedStoreIsNeverOverwritten) {
    // Holds its key from before the damage, while late below meets the damaged file first; neither
    // may read or change it.
    registry early;
    ASSERT_TRUE(early.create(2, "Software\\Vek"));
    ASSERT_TRUE(early.setnumber("n", 1));

    // The file ends up with a single backslash before "unescaped", which is not a valid escape.
    // One such line must fail the whole store, even the well-formed "n" above it.
    std::string const damaged = header + "[HKEY_CURRENT_USER\\Software\\Vek]\n"
                                         "\"n\"=dword:00000001\n"
                                         "\"path\"=\"C:\\unescaped\"\n";
    temp.writefile("user.reg", damaged);

    long n = 0;
    text out;
    EXPECT_FALSE(early.getnumber("n", n));
    EXPECT_FALSE(early.getstring("path", out));
    // "n" is a 4-byte number, so a readable store would give 3 here; 0 shows that the read itself
    // failed.
    EXPECT_EQ(early.getstringsize("n"), 0u);
    EXPECT_FALSE(early.setnumber("n", 2));
    EXPECT_FALSE(early.setstring("other", "x"));
    EXPECT_FALSE(early.setbinary("other", "x", 1));

    registry late;
    EXPECT_FALSE(late.open(2, "Software\\Vek"));
    EXPECT_FALSE(late.create(2, "Software\\Vek"));
    EXPECT_FALSE(late.create(2, "Software\\New"));
    // Byte for byte as written, after three sets and two creates that would each have rewritten a
    // sound store.
    EXPECT_EQ(storefile("user.reg"), damaged);

    // The other roots are files of their own and are not affected.
    registry machine;
    EXPECT_TRUE(machine.create(1, "Software\\Vek"));
}

TEST_F(Registry, AStoreThatCannotBeReadFails) {
    // A folder in the place of the store file exists but cannot be read as one. It must count as a
    // failure and not as a store yet to be made.
    std::filesystem::create_directory(temp.path() / "user.reg");
    registry key;
    EXPECT_FALSE(key.open(2, ""));
    EXPECT_FALSE(key.create(2, "Software"));
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "user.reg"));
}

TEST_F(Registry, UserKeysLieInTheUserConfigurationFolder) {
    // Overrides the setting made by the fixture, so the store's place is worked out from
    // XDG_CONFIG_HOME instead.
    vektest::scopedenv unset("VEK_REGISTRY", "");
    vektest::scopedenv config("XDG_CONFIG_HOME", (temp.path() / "config").string());
    registry key;
    ASSERT_TRUE(key.create(2, "Software\\Vek"));
    ASSERT_TRUE(key.setstring("Prev_Engine", "soft3d"));
    // The test made neither config nor config/vek, so create had to make the folders as well as
    // the file.
    EXPECT_NE(temp.readfile("config/vek/user.reg").find("\"Prev_Engine\"=\"soft3d\""),
              std::string::npos);
}

} // namespace

// The behaviour of keys and values, without looking at where the store keeps them: the same
// test runs against the POSIX store files and against the registry on Windows, which the
// POSIX store imitates. One difference is left out: the registry takes value names holding
// control characters, which the POSIX store's text file cannot hold and refuses.
TEST_F(Registry, KeysAndValuesBehaveAsTheRegistrys) {
    registry key;
    EXPECT_FALSE(key.open(2, "Software\\Vek"));
    // Makes four levels at once; later steps rely on Software\Vek and Software\Vek\Settings having
    // come into being as parents.
    ASSERT_TRUE(key.create(2, "Software", "Vek", "Settings", "Deep"));
    // A root selector, a path, and whether open must find it. Extra backslashes, leading, doubled
    // or trailing, are ignored, and the empty path names the root.
    struct opening {
        unsigned short root;
        char const* path;
        bool found;
    } const openings[] = {
        {2, "software\\VEK\\settings\\deep", true},
        {2, "\\Software\\\\Vek\\", true},
        {2, "", true},
        {2, "Software\\Vek\\Other", false},
        {1, "Software\\Vek", false},
        {3, "Software\\Vek", false},
    };
    for (opening const& o : openings) {
        EXPECT_EQ(key.open(o.root, o.path), o.found) << o.root << " " << o.path;
    }
    // Selectors other than 2 and 3 mean HKEY_LOCAL_MACHINE.
    ASSERT_TRUE(key.create(7, "Software\\Machine"));
    EXPECT_TRUE(key.open(1, "SOFTWARE\\machine"));

    ASSERT_TRUE(key.create(2, "Software\\Vek"));
    registry other;
    ASSERT_TRUE(other.open(2, "SOFTWARE\\VEK"));
    // Zeros at the start and in the middle would cut the value short if it were handled as text.
    unsigned char const bytes[] = {0, 1, 0xff, 0, 7};
    ASSERT_TRUE(key.setstring("Name", "Caf\xe9 \"a\\b\"\n"));
    ASSERT_TRUE(key.setstring("", "default"));
    ASSERT_TRUE(key.setstring("Empty", ""));
    ASSERT_TRUE(key.setnumber("Count", -2));
    ASSERT_TRUE(key.setbinary("Block", bytes, sizeof bytes));
    ASSERT_TRUE(key.setbinary("Nothing", nullptr, 0));

    // Another object sees every change at once, value names ignoring case.
    text out;
    EXPECT_TRUE(other.getstring("NAME", out));
    EXPECT_STREQ(out.cstring(), "Caf\xe9 \"a\\b\"\n");
    // Counts the accented letter as one byte: 4 for the word, 1 for the blank, 5 for "a\b" with
    // its quotes, and 1 for the line break make 11.
    EXPECT_EQ(other.getstringsize("name"), 11u);
    EXPECT_TRUE(other.getstring("", out));
    EXPECT_STREQ(out.cstring(), "default");
    EXPECT_TRUE(other.getstring("empty", out));
    EXPECT_STREQ(out.cstring(), "");
    // The empty string keeps its terminator and takes 1 byte, whereas the empty binary value
    // "Nothing" takes 0.
    EXPECT_EQ(other.getbinarysize("Empty"), 1u);
    long number = 0;
    EXPECT_TRUE(other.getnumber("count", number));
    EXPECT_EQ(number, -2);
    EXPECT_EQ(other.getbinarysize("Count"), 4u);
    unsigned char read[sizeof bytes] = {};
    EXPECT_EQ(other.getbinarysize("BLOCK"), sizeof bytes);
    EXPECT_TRUE(other.getbinary("block", read));
    EXPECT_EQ(std::memcmp(read, bytes, sizeof bytes), 0);
    EXPECT_EQ(other.getbinarysize("Nothing"), 0u);
    EXPECT_TRUE(other.getbinary("Nothing", read));
    // A missing value fails although the empty one just before succeeded, and getbinarysize gives
    // 0 for both; the result of getbinary tells them apart.
    EXPECT_FALSE(other.getbinary("Missing", read));

    // A value replaced under another spelling of its name is one value.
    ASSERT_TRUE(other.setnumber("COUNT", 5));
    EXPECT_TRUE(key.getnumber("Count", number));
    EXPECT_EQ(number, 5);
    // Values belong to their key alone.
    ASSERT_TRUE(key.open(2, "Software\\Vek\\Settings"));
    // Count is stored in the parent key Software\Vek, and a lookup in Settings must not reach up
    // to it.
    EXPECT_FALSE(key.getnumber("Count", number));
}
