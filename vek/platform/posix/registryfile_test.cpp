// Tests of the configuration store's file format: the text written, what is read back, and
// what is refused.
#include "vek/platform/posix/registryfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vek::platform::registryfile;
using vek::platform::registryvalue;
using keypath = registryfile::keypath;

// Appends the one zero byte that ends a stored string, so that the value can be written in quotes.
// The characters may themselves hold control characters, which force the byte form.
registryvalue stringvalue(std::string name, std::string const& characters) {
    return {std::move(name), registryfile::stringtype, characters + '\0'};
}

// Lays the number out low byte first whatever the host's byte order, so 10 becomes the bytes 0a 00
// 00 00, the four bytes that dword:0000000a stands for.
registryvalue numbervalue(std::string name, std::uint32_t n) {
    std::string data;
    for (int i = 0; i < 4; ++i) {
        data += char(n >> (8 * i));
    }
    return {std::move(name), registryfile::numbertype, data};
}

// Takes the bytes as they are, with no terminator added. Data with a zero byte inside must come as
// a string built with its length.
registryvalue binaryvalue(std::string name, std::string bytes) {
    return {std::move(name), registryfile::binarytype, std::move(bytes)};
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a refused parse the test therefore goes on with unspecified
// content, and its later checks may fail as well.
registryfile parsed(std::string const& text, char const* root = "HKEY_CURRENT_USER") {
    registryfile file(root);
    EXPECT_TRUE(file.parse(text)) << text;
    return file;
}

// Compares type and data but not the name, so callers can leave the name of the expected value
// empty. The name passed in may differ in case from the stored one.
void expectvalue(registryfile const& file, keypath const& key, char const* name,
                 registryvalue const& expected) {
    registryvalue const* found = file.findvalue(key, name);
    // Leaves this helper before the null pointer is read; the test that called it still runs on.
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->type, expected.type) << name;
    EXPECT_EQ(found->data, expected.data) << name;
}

TEST(RegistryFile, WritesTheExportFormat) {
    registryfile file("HKEY_CURRENT_USER");
    keypath const key{"Software", "Vek"};
    // Makes the missing parent too, which is why an empty Software section is expected in the text
    // below.
    file.createkey(key);
    ASSERT_TRUE(file.setvalue(key, stringvalue("Prev_Engine", "soft")));
    ASSERT_TRUE(file.setvalue(key, stringvalue("", "default")));
    // Each backslash and each quote gets a backslash of its own, so the three characters \"F in
    // the value are expected as \\\"F in the file.
    ASSERT_TRUE(file.setvalue(key, stringvalue("RTfullpath", "C:\\Apps\\\"Fx\"")));
    ASSERT_TRUE(file.setvalue(key, numbervalue("RTobjMAX", 10)));
    ASSERT_TRUE(file.setvalue(key, numbervalue("Negative", 0xfffffffe)));
    ASSERT_TRUE(file.setvalue(key, binaryvalue("Block", std::string("\x01\x02\xff", 3))));
    // No data at all still has to give a line, ending right after the colon, or the value would be
    // lost on reading back.
    ASSERT_TRUE(file.setvalue(key, binaryvalue("Empty", "")));
    EXPECT_EQ(file.format(), "Windows Registry Editor Version 5.00\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software]\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Vek]\n"
                             "\"Prev_Engine\"=\"soft\"\n"
                             "@=\"default\"\n"
                             "\"RTfullpath\"=\"C:\\\\Apps\\\\\\\"Fx\\\"\"\n"
                             "\"RTobjMAX\"=dword:0000000a\n"
                             "\"Negative\"=dword:fffffffe\n"
                             "\"Block\"=hex:01,02,ff\n"
                             "\"Empty\"=hex:\n");
}

TEST(RegistryFile, AnEmptyStoreIsTheHeaderAlone) {
    registryfile file("HKEY_LOCAL_MACHINE");
    EXPECT_EQ(file.format(), "Windows Registry Editor Version 5.00\n");
    // The empty path names the root, which exists even though no section was written for it.
    EXPECT_TRUE(file.haskey({}));
    EXPECT_FALSE(file.haskey({"Software"}));
    registryfile again("HKEY_LOCAL_MACHINE");
    EXPECT_TRUE(again.parse(file.format()));
}

// Each value is stored, written, looked for as a complete line and read back. The last step shows
// that the chosen form loses neither the type nor a byte of the data.
TEST(RegistryFile, StringsThatQuotesCannotHoldAreWrittenAsBytes) {
    struct writtencase {
        registryvalue value;
        char const* line;
    };
    // The form depends on the data as well as the type. The string xy without its zero must go out
    // as bytes, since quotes would add a terminator on reading. A number of two bytes does not fit
    // dword and becomes hex(4), and type 11 shows that the type number is itself hexadecimal, as
    // hex(b). The last case keeps a value really named @ apart from the default value, whose @
    // stands without quotes.
    writtencase const cases[] = {
        {stringvalue("a", "caf\xe9 \xa9"), "\"a\"=\"caf\xe9 \xa9\""},
        {stringvalue("a", ""), "\"a\"=\"\""},
        {stringvalue("a", "x\ny"), "\"a\"=hex(1):78,0a,79,00"},
        {stringvalue("a", "tab\t"), "\"a\"=hex(1):74,61,62,09,00"},
        {stringvalue("a", "\x7f"), "\"a\"=hex(1):7f,00"},
        {{"a", registryfile::stringtype, std::string("x\0y\0", 4)}, "\"a\"=hex(1):78,00,79,00"},
        {{"a", registryfile::stringtype, "xy"}, "\"a\"=hex(1):78,79"},
        {{"a", registryfile::stringtype, ""}, "\"a\"=hex(1):"},
        {{"a", registryfile::numbertype, "\x01\x02"}, "\"a\"=hex(4):01,02"},
        {{"a", 11, std::string("\x01\0\0\0\0\0\0\0", 8)}, "\"a\"=hex(b):01,00,00,00,00,00,00,00"},
        {{"a", 0, ""}, "\"a\"=hex(0):"},
        {stringvalue("q\"\\", "v"), "\"q\\\"\\\\\"=\"v\""},
        {stringvalue("@", "v"), "\"@\"=\"v\""},
    };
    for (auto const& c : cases) {
        registryfile file("HKEY_CURRENT_USER");
        file.createkey({"k"});
        ASSERT_TRUE(file.setvalue({"k"}, c.value));
        std::string const text = file.format();
        // The line breaks on both sides make this a match of the whole line; without them an
        // expected hex(1): would also be found at the start of a longer list.
        EXPECT_NE(text.find(std::string("\n") + c.line + "\n"), std::string::npos)
            << "expected " << c.line << " in\n"
            << text;
        registryfile back = parsed(text);
        expectvalue(back, {"k"}, c.value.name.c_str(), c.value);
    }
}

TEST(RegistryFile, LongByteListsWrapAndReadBack) {
    std::string bytes;
    // 37 is odd, so any 256 steps in a row give every byte value once, zero and the control
    // characters included. The cast keeps the low byte: i = 7 gives 259, stored as 3.
    for (int i = 0; i < 300; ++i) {
        bytes += char(i * 37);
    }
    registryfile file("HKEY_CURRENT_USER");
    file.createkey({"k"});
    ASSERT_TRUE(file.setvalue({"k"}, binaryvalue("Long value name", bytes)));
    std::string const text = file.format();
    std::size_t start = 0;
    int lines = 0;
    // Walks the text line by line and needs a line break at its very end: without one, find gives
    // npos, npos + 1 wraps to 0 and the walk would start over.
    while (start < text.size()) {
        std::size_t const end = text.find('\n', start);
        // The limit of 80 leaves out the line break but includes the comma and backslash that end
        // a wrapped line.
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        start = end + 1;
        ++lines;
    }
    // 300 bytes take 899 characters as two digits each with commas between, which is at least 12
    // lines of 80. The header, the blank line and the key's line are counted too.
    EXPECT_GT(lines, 12);
    EXPECT_NE(text.find(",\\\n  "), std::string::npos);
    // Looks the value up in lower case although it was stored as "Long value name", so this also
    // covers the comparison of names without regard to case.
    expectvalue(parsed(text), {"k"}, "long value name", binaryvalue("", bytes));
}

TEST(RegistryFile, ReadsHandWrittenFiles) {
    // Gathers the freedoms a person editing the file may take: the root in lower case, blanks
    // after a section and around a value, upper-case type words, a number without leading zeros, a
    // byte of one digit and a list spread over three lines.
    registryfile const file = parsed("Windows Registry Editor Version 5.00\r\n"
                                     "\r\n"
                                     "; machine settings\r\n"
                                     "[hkey_current_user\\Software\\Vek]   \r\n"
                                     "  \"Spaced\" =  \"a b\"  \r\n"
                                     "\"Upper\"=DWORD:FF\r\n"
                                     "\"Bytes\"=HEX:0A, b ,ff\r\n"
                                     "\"Wrapped\"=hex:01,02,\\\r\n"
                                     "    03,\\\r\n"
                                     "    04\r\n"
                                     "\"Expand\"=hex(2):25,00\r\n"
                                     "@=\"d\"\r\n"
                                     "\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Vek\\Deeper\\Still]\r\n");
    keypath const key{"software", "VEK"};
    expectvalue(file, key, "spaced", stringvalue("", "a b"));
    // Two digits are enough: FF is 255, and the value still holds four bytes, ff 00 00 00.
    expectvalue(file, key, "upper", numbervalue("", 255));
    // The blanks around the lone b are skipped and the single digit reads as the byte 0b.
    expectvalue(file, key, "bytes", binaryvalue("", "\x0a\x0b\xff"));
    expectvalue(file, key, "wrapped", binaryvalue("", "\x01\x02\x03\x04"));
    // The length of 2 keeps the zero byte, at which a plain C string would end.
    expectvalue(file, key, "expand", {"", 2, std::string("%\0", 2)});
    expectvalue(file, key, "", stringvalue("", "d"));
    // Deeper has no section of its own and exists only through Still below it.
    EXPECT_TRUE(file.haskey({"Software", "Vek", "Deeper"}));
    EXPECT_TRUE(file.haskey({"SOFTWARE", "vek", "deeper", "still"}));
    // Deep is merely the beginning of the name Deeper; path parts have to match as a whole.
    EXPECT_FALSE(file.haskey({"Software", "Vek", "Deep"}));
    EXPECT_FALSE(file.haskey({"Software", "Vek", "Deeper", "Still", "More"}));
    // A key that exists only through a subkey holds no values, so the lookup must give null rather
    // than fail.
    EXPECT_EQ(file.findvalue({"Software", "Vek", "Deeper"}, "x"), nullptr);
}

TEST(RegistryFile, KeepsCommentsAndMergesRepeatedKeys) {
    registryfile file = parsed("REGEDIT4\n"
                               "; written by hand\n"
                               "[HKEY_CURRENT_USER\\A]\n"
                               "\"x\"=\"1\"\n"
                               "; about y\n"
                               "\"y\"=\"2\"\n"
                               "[HKEY_CURRENT_USER\\B]\n"
                               "[HKEY_CURRENT_USER\\a]\n"
                               "\"X\"=\"3\"\n"
                               "\"z\"=\"4\"\n");
    // Changes y through another spelling of both names. The value is replaced where it stands, so
    // it keeps its lower-case name and its place under the comment about it.
    ASSERT_TRUE(file.setvalue({"A"}, stringvalue("Y", "5")));
    // The second section of A is folded into the first, ahead of B: its X overwrites x in place,
    // while z is new and goes to the end. The old header comes out as the current one, and the
    // comment above the first key stays above it.
    EXPECT_EQ(file.format(), "Windows Registry Editor Version 5.00\n"
                             "; written by hand\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\A]\n"
                             "\"x\"=\"3\"\n"
                             "; about y\n"
                             "\"y\"=\"5\"\n"
                             "\"z\"=\"4\"\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\B]\n");
}

// Carriage returns that end a comment after its line break's own are not kept: the file is
// written with "\n" line ends, so what is written reads back as the same store.
TEST(RegistryFile, WhatIsWrittenReadsBackUnchanged) {
    // The second input is built with an explicit length because it holds zero bytes; without it
    // the text would stop at the first of them.
    std::string const cases[] = {
        std::string("REGEDIT4\r\n; top\r\r\n[HKEY_CURRENT_USER\\K]\r\n; in key\r\r\r\n"),
        // A fuzzer's input: comments with lone carriage returns and zero bytes inside.
        std::string("REGEDIT4\x0d"
                    "\x0a"
                    "\x0d"
                    "\x0a"
                    "[HKEY_CURRENT_USER\\Software]"
                    "\x0d"
                    "\x0a"
                    "; n\x0a"
                    "; note l\x00"
                    "HTIM00000000000000TIM0000"
                    "00000000001te l\x00"
                    "URENT_USER\\SoftwDpeftwar"
                    "e]\x0d"
                    "\x0a"
                    "; no\xc1"
                    "\xb8"
                    "\xba"
                    "\xbb"
                    "\xb6"
                    "\xab"
                    "\xcb"
                    "\xf2"
                    "\x0a"
                    "\x0d"
                    "\x0a"
                    "[HKEY_CURRENT_USER\\So"
                    "ftware]\x0d"
                    "\x0a"
                    "; \x0a"
                    "; note l\x00"
                    "HTIM00000re]\x0d"
                    "000000"
                    "000URENT_USER\\Softwape]\x0d"
                    "\x0d"
                    "\x0a"
                    "; \x0a"
                    "; note l\x00"
                    "HT"
                    "IM00000re]\x0d"
                    "000000000l\x00"
                    "HTREGEDKT4\x0d"
                    "ENT",
                    276),
    };
    for (std::string const& bytes : cases) {
        registryfile file = parsed(bytes);
        std::string const formatted = file.format();
        // Compares the two written texts, not the input, since writing changes the header and line
        // ends. From the first written text on, reading and writing must change nothing.
        EXPECT_EQ(parsed(formatted).format(), formatted);
    }
    // Pins the exact text as well, because a parser that dropped the comments altogether would
    // pass the loop above.
    EXPECT_EQ(parsed(cases[0]).format(), "Windows Registry Editor Version 5.00\n; top\n\n"
                                         "[HKEY_CURRENT_USER\\K]\n; in key\n");
}

TEST(RegistryFile, RefusesWhatIsNotAStoreFile) {
    // The header alone is a valid store, so a refusal of the texts built on it comes from what
    // follows it.
    std::string const head = "Windows Registry Editor Version 5.00\n";
    std::string const section = "[HKEY_CURRENT_USER\\K]\n";
    // Most entries differ from accepted text in one detail. The root must match as a whole, so
    // HKEY_CURRENT_USERS is refused although it begins with the right name. In "C:\Apps" the
    // single backslash stands before an A, which is no escape. 123456789 has nine digits where a
    // dword holds eight, 123 is too long for one byte, and a list may not end in a comma or in a
    // continuation with no line after it. The second entry needs its length for the zero bytes
    // inside.
    std::string const broken[] = {
        "",
        std::string("\xff\xfeW\0i\0n\0", 8),
        "Windows Registry Editor Version 4.00\n",
        "[HKEY_CURRENT_USER\\K]\n",
        head + "\"a\"=\"before any key\"\n",
        head + "[HKEY_LOCAL_MACHINE\\K]\n",
        head + "[HKEY_CURRENT_USERS\\K]\n",
        head + "[]\n",
        head + "[-HKEY_CURRENT_USER\\K]\n",
        head + "[HKEY_CURRENT_USER\\K\n",
        head + "[HKEY_CURRENT_USER\\K] junk\n",
        head + section + "\"a\"=-\n",
        head + section + "\"a\"=\"unterminated\n",
        head + section + "\"a\"=\"C:\\Apps\"\n",
        head + section + "\"a\"=\"x\" junk\n",
        head + section + "\"a\"\n",
        head + section + "\"a\"=\n",
        head + section + "a=\"x\"\n",
        head + section + "\"a\"=dword:\n",
        head + section + "\"a\"=dword:123456789\n",
        head + section + "\"a\"=dword:12g4\n",
        head + section + "\"a\"=hex:1,2,\n",
        head + section + "\"a\"=hex:123\n",
        head + section + "\"a\"=hex:01,,02\n",
        head + section + "\"a\"=hex(z):01\n",
        head + section + "\"a\"=hex():01\n",
        head + section + "\"a\"=hexa:01\n",
        head + section + "\"a\"=hex:01,\\\n",
        head + section + "\"a\"=str:\"x\"\n",
    };
    // Takes a new store for each text, as a refused parse leaves the content unspecified.
    for (std::string const& bytes : broken) {
        registryfile file("HKEY_CURRENT_USER");
        EXPECT_FALSE(file.parse(bytes)) << bytes;
    }
}

TEST(RegistryFile, NamesKeepTheCaseTheyWereFirstWrittenIn) {
    registryfile file("HKEY_CURRENT_USER");
    file.createkey({"Software", "Vek"});
    // Only Sub is new here. The two parts above it match existing keys, whose first spelling is
    // used for the new section's path as well.
    file.createkey({"SOFTWARE", "VEK", "Sub"});
    file.createkey({"software", "Other"});
    ASSERT_TRUE(file.setvalue({"software", "vek"}, stringvalue("Value", "1")));
    // Replaces the data of Value but not its name, so the text below shows "Value" with the data
    // 2.
    ASSERT_TRUE(file.setvalue({"SOFTWARE", "VEK"}, stringvalue("VALUE", "2")));
    expectvalue(file, {"Software", "Vek"}, "vAlUe", stringvalue("", "2"));
    // Subkeys stay behind their parent's other subkeys.
    EXPECT_EQ(file.format(), "Windows Registry Editor Version 5.00\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software]\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Vek]\n"
                             "\"Value\"=\"2\"\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Vek\\Sub]\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Other]\n");
}

TEST(RegistryFile, ValuesNeedAnExistingKeyAndAWritableName) {
    // Only A\B has a section, so A exists merely as its parent.
    registryfile file = parsed("Windows Registry Editor Version 5.00\n"
                               "[HKEY_CURRENT_USER\\A\\B]\n");
    EXPECT_FALSE(file.setvalue({"X"}, stringvalue("v", "1")));
    EXPECT_FALSE(file.setvalue({"A", "B"}, stringvalue("line\nbreak", "1")));
    // The length of 4 puts the zero byte into the name; it counts as a control character like the
    // line break above.
    EXPECT_FALSE(file.setvalue({"A", "B"}, stringvalue(std::string("nul\0", 4), "1")));
    // A key that exists only as the parent of another gets a section of its own.
    ASSERT_TRUE(file.setvalue({"a"}, stringvalue("v", "1")));
    // The root takes values without createkey, and its section is expected ahead of the others.
    ASSERT_TRUE(file.setvalue({}, stringvalue("atroot", "2")));
    // A now follows its own subkey, because its section was made later. It is spelled as in the
    // path of A\B, not as the "a" passed to setvalue.
    EXPECT_EQ(file.format(), "Windows Registry Editor Version 5.00\n"
                             "\n"
                             "[HKEY_CURRENT_USER]\n"
                             "\"atroot\"=\"2\"\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\A\\B]\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\A]\n"
                             "\"v\"=\"1\"\n");
    // Reading must cope with a parent that comes after its subkey, since the writer can produce
    // that order.
    registryfile const back = parsed(file.format());
    expectvalue(back, {}, "ATROOT", stringvalue("", "2"));
    expectvalue(back, {"A"}, "v", stringvalue("", "1"));
}

TEST(RegistryFile, SplitsKeyPaths) {
    struct splitcase {
        char const* path;
        keypath key;
    };
    splitcase const cases[] = {
        {"", {}},
        {"\\", {}},
        {"Software", {"Software"}},
        {"a\\b\\c\\d", {"a", "b", "c", "d"}},
        {"\\a\\\\b\\", {"a", "b"}},
        {"with space\\caf\xe9", {"with space", "caf\xe9"}},
    };
    for (auto const& c : cases) {
        auto const key = vek::platform::splitconfigkeypath(c.path);
        // Has to stop the test here, because reading an empty optional on the next line would be
        // undefined.
        ASSERT_TRUE(key.has_value()) << c.path;
        EXPECT_EQ(*key, c.key) << c.path;
    }
    // One control character in any part refuses the whole path; no shortened key is returned.
    EXPECT_FALSE(vek::platform::splitconfigkeypath("a\\b\nc").has_value());
    EXPECT_FALSE(vek::platform::splitconfigkeypath("\x01").has_value());
}

} // namespace
