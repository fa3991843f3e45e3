// Tests of the resource-script parser: string tables, constants, escapes, comments,
// conditionals, skipped resources and malformed scripts.
#include "vek/resources/resourcescript.h"

#include "vek/windowsystem/winapi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using vek::platform::resourcescript;

// One string a script must yield. The test looks it up by id, so the ids within a case have to
// differ.
struct entry {
    unsigned long id;
    // Compared as a std::string, so bytes after a NUL count too.
    std::string text;
};

// One script with its whole expected outcome. The same type serves the well-formed and the
// malformed tables; `complete` is what tells them apart.
struct scriptcase {
    // Becomes the last part of the test's name, so it has to be unique within its table and made
    // of letters and digits.
    char const* name;
    std::string script;
    std::vector<entry> strings; // exactly the strings the script yields
    bool complete;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of scriptcase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(scriptcase const& c, std::ostream* os) {
    *os << c.name;
}

// A single fixture for the script tables below: a new table needs only another
// INSTANTIATE_TEST_SUITE_P with a prefix of its own, not another test body.
class scriptcases : public ::testing::TestWithParam<scriptcase> {};

// Equal counts together with a successful lookup of each expected id prove that the script yields
// these strings and no others. That holds only while a case lists no id twice.
TEST_P(scriptcases, yieldexactlythestrings) {
    scriptcase const& c = GetParam();
    resourcescript parsed(c.script);
    EXPECT_EQ(parsed.complete(), c.complete);
    EXPECT_EQ(parsed.stringcount(), c.strings.size());
    for (entry const& e : c.strings) {
        std::string const* found = parsed.findstring(e.id);
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(found, nullptr) << "id " << e.id;
        EXPECT_EQ(*found, e.text) << "id " << e.id;
    }
}

// The line break before END keeps a body that ends in a // comment from swallowing the END. The
// one after END puts whatever a case appends on a line of its own, which a following # directive
// needs.
std::string table(std::string const& body) {
    return "STRINGTABLE\nBEGIN\n" + body + "\nEND\n";
}

// The block syntax, ids and literals. In hexanddecimalids the leading 0 of 017 makes it octal, so
// the id is 15, and the L of 18L is only a suffix. In idsoutofrange, 65536 and -1 are dropped
// without a fault: the parse goes on to read id 0 and complete() stays true. In crlflines a
// backslash before CR LF joins lines both in a #define and inside a literal, where neither the
// backslash nor the two line-end bytes reach the string.
scriptcase const tables[] = {
    {"beginend", table("1 \"one\"\n2, \"two\""), {{1, "one"}, {2, "two"}}, true},
    {"braces", "STRINGTABLE { 5 \"five\" }", {{5, "five"}}, true},
    {"keywordsanycase", "stringtable begin 5 \"five\" end", {{5, "five"}}, true},
    {"options",
     "STRINGTABLE DISCARDABLE PRELOAD\nLANGUAGE LANG_GERMAN, SUBLANG_GERMAN\nVERSION 2\n"
     "CHARACTERISTICS 0x10\nBEGIN 9 \"nine\" END",
     {{9, "nine"}},
     true},
    {"severaltables", table("1 \"a\"") + table("2 \"b\""), {{1, "a"}, {2, "b"}}, true},
    {"joinedliterals", table("3 \"ab\" \"cd\" L\"ef\""), {{3, "abcdef"}}, true},
    {"widestring", table("4 L\"wide\""), {{4, "wide"}}, true},
    {"emptystring", table("6 \"\""), {{6, ""}}, true},
    {"emptytable", table(""), {}, true},
    {"emptyscript", "", {}, true},
    {"hexanddecimalids",
     table("0x10 \"hex\"\n0X11 \"HEX\"\n017 \"octal\"\n18L \"suffix\""),
     {{16, "hex"}, {17, "HEX"}, {15, "octal"}, {18, "suffix"}},
     true},
    {"idsoutofrange",
     table("65535 \"top\"\n65536 \"over\"\n-1 \"negative\"\n0 \"zero\""),
     {{65535, "top"}, {0, "zero"}},
     true},
    {"firstofduplicateskept", table("7 \"first\"\n7 \"second\""), {{7, "first"}}, true},
    {"bytesabove127kept", table("8 \"caf\xe9 \x80\xff\""), {{8, "caf\xe9 \x80\xff"}}, true},
    {"byteordermark", "\xEF\xBB\xBF#define A 1\n" + table("A \"a\""), {{1, "a"}}, true},
    {"crlflines",
     "#define A \\\r\n 1\r\nSTRINGTABLE\r\nBEGIN\r\n  A \"one\"\r\n  2 "
     "\"two\\\r\nlines\"\r\nEND\r\n",
     {{1, "one"}, {2, "twolines"}},
     true},
};

// The lambda names the tests after the cases instead of by index, so a filter or a failure report
// stays valid when rows are inserted.
INSTANTIATE_TEST_SUITE_P(tables, scriptcases, ::testing::ValuesIn(tables),
                         [](auto const& info) { return std::string(info.param.name); });

// Constants used as ids. A macro is expanded where it is used, not where it is defined: A stands
// for B, and B becomes 12 only on the following line, yet A gives 12. Precedence is that of C: 1
// << 4 | 1 is 16 | 1 = 17, and BASE * 2 - 1 is 199; division is integral, so 100 / 3 is 33. A
// redefined macro takes its latest value, unlike a repeated string id, which keeps its first. In
// undefandredefine the entry of the undefined B is a fault, hence the false.
scriptcase const constants[] = {
    {"define", "#define IDS_A 100\n" + table("IDS_A \"a\""), {{100, "a"}}, true},
    {"definehex", "#define IDS_A 0x64\n" + table("IDS_A \"a\""), {{100, "a"}}, true},
    {"expressions",
     "#define BASE 100\n#define NEXT (BASE + 1)\n#define SHIFTED (1 << 4 | 1)\n" +
         table("NEXT \"next\"\nBASE+2 \"plus\"\nBASE * 2 - 1 \"times\"\n(BASE) / 3 \"div\"\n"
               "SHIFTED \"shift\"\n~0 & 0xFF \"mask\"\n-(-5) \"neg\"\nBASE % 7 \"mod\""),
     {{101, "next"},
      {102, "plus"},
      {199, "times"},
      {33, "div"},
      {17, "shift"},
      {255, "mask"},
      {5, "neg"},
      {2, "mod"}},
     true},
    {"expandedwhenused", "#define A B\n#define B 12\n" + table("A \"a\""), {{12, "a"}}, true},
    {"undefandredefine",
     "#define A 1\n#define B 2\n#undef B\n#define A 3\n" + table("A \"a\"\nB \"b\""),
     {{3, "a"}},
     false},
    {"definedstring", "#define APPNAME \"The app\"\n" + table("1 APPNAME"), {{1, "The app"}}, true},
    {"continuationline", "#define A \\\n  42\n" + table("A \"a\""), {{42, "a"}}, true},
    {"commentsindefine",
     "#define A 5 // five\n#define B /* six */ 6\n" + table("A \"a\"\nB \"b\""),
     {{5, "a"}, {6, "b"}},
     true},
    {"includelinespassedover",
     "#include <windows.h>\n#include \"missing.h\"\n" + table("1 \"a\""),
     {{1, "a"}},
     true},
    {"pragmapassedover",
     "#pragma code_page(1252)\n#define A 1\n" + table("A \"a\""),
     {{1, "a"}},
     true},
};

INSTANTIATE_TEST_SUITE_P(constants, scriptcases, ::testing::ValuesIn(constants),
                         [](auto const& info) { return std::string(info.param.name); });

// Backslashes are doubled, once for C++ and once for the script. An octal escape takes at most
// three digits: \101\60\0x\1234 gives A, 0, a NUL, x, then \123 = S and a plain 4. The expected
// text passes its length of 6, since a std::string built from the bare literal would stop at the
// NUL. A hex escape ends at the first character that is not a hex digit, so \x7g is the byte 7 and
// a g, and \xg, having no digit, stays as written.
scriptcase const escapes[] = {
    {"doubledquote", table("1 \"say \"\"hi\"\"\""), {{1, "say \"hi\""}}, true},
    {"backslashquote", table("1 \"say \\\"hi\\\"\""), {{1, "say \"hi\""}}, true},
    {"controls", table("1 \"a\\nb\\tc\\rd\\ae\\\\f\""), {{1, "a\nb\tc\rd\be\\f"}}, true},
    {"octal", table("1 \"\\101\\60\\0x\\1234\""), {{1, std::string("A0\0xS4", 6)}}, true},
    {"hex", table("1 \"\\x41\\x4a\\x4Bz\\xe9\\x7g\""), {{1, "AJKz\xe9\x07g"}}, true},
    {"hexwithoutdigits", table("1 \"\\xg\""), {{1, "\\xg"}}, true},
    {"unknownescapekept", table("1 \"\\q\\%\""), {{1, "\\q\\%"}}, true},
    {"backslashnewline", table("1 \"ab\\\ncd\""), {{1, "abcd"}}, true},
};

INSTANTIATE_TEST_SUITE_P(escapes, scriptcases, ::testing::ValuesIn(escapes),
                         [](auto const& info) { return std::string(info.param.name); });

// Comment marks count only outside literals, and a # still starts a directive when nothing but a
// comment stands before it on its line. The commented-out entries carry ids of their own, so
// reading one by mistake would change the string count.
scriptcase const comments[] = {
    {"linecomments",
     "// STRINGTABLE BEGIN 9 \"x\" END\n" + table("1 \"a\" // 2 \"b\""),
     {{1, "a"}},
     true},
    {"blockcomments",
     "/* STRINGTABLE\nBEGIN 9 \"x\" END */" + table("1 /* id */ \"a\"\n/*2 \"b\"*/"),
     {{1, "a"}},
     true},
    {"commentmarksinstrings",
     table("1 \"// not a comment\"\n2 \"/* nor */\""),
     {{1, "// not a comment"}, {2, "/* nor */"}},
     true},
    {"commentbeforedirective", "/* c */ #define A 4\n" + table("A \"a\""), {{4, "a"}}, true},
};

INSTANTIATE_TEST_SUITE_P(comments, scriptcases, ::testing::ValuesIn(comments),
                         [](auto const& info) { return std::string(info.param.name); });

// Which branch is read. In ifexpressions V is 3, so the first branch defines A as 1 and the #elif
// 1 after it is passed over although it is true. An undefined name counts as 0 in an #if, so B
// remains 5; the same name used as an entry id is a fault. RC_INVOKED and _WIN32 are defined
// without the script doing so. Text in a branch not taken may hold an open quote without ending
// the parse.
scriptcase const conditionals[] = {
    {"ifdef",
     "#define X\n#ifdef X\n" + table("1 \"yes\"") + "#else\n" + table("2 \"no\"") + "#endif\n",
     {{1, "yes"}},
     true},
    {"ifndef", "#ifndef X\n" + table("1 \"yes\"") + "#endif\n", {{1, "yes"}}, true},
    {"ifexpressions",
     "#define V 3\n#if V > 2 && defined(V)\n#define A 1\n#elif 1\n#define A 2\n#endif\n"
     "#if !defined UNKNOWN || UNKNOWN\n#define B 5\n#endif\n#if UNKNOWN\n#define B 6\n#endif\n" +
         table("A \"a\"\nB \"b\""),
     {{1, "a"}, {5, "b"}},
     true},
    {"elifchain",
     "#if 0\n#define A 1\n#elif 0\n#define A 2\n#elif 1\n#define A 3\n#else\n#define A 4\n"
     "#endif\n" +
         table("A \"a\""),
     {{3, "a"}},
     true},
    {"nestedinsidenottaken",
     "#if 0\n#if 1\n#define A 1\n#else\n#define A 2\n#endif\n#else\n#define A 3\n#endif\n" +
         table("A \"a\""),
     {{3, "a"}},
     true},
    {"compilerdefines",
     "#ifdef RC_INVOKED\n#define A 1\n#endif\n#if defined(_WIN32)\n#define B 2\n#endif\n" +
         table("A \"a\"\nB \"b\""),
     {{1, "a"}, {2, "b"}},
     true},
    {"includeguard",
     "#ifndef G\n#define G\n#define A 1\n#endif\n#ifndef G\n#define A 2\n#endif\n" +
         table("A \"a\""),
     {{1, "a"}},
     true},
    {"skippedtextisnotread",
     "#if 0\nSTRINGTABLE BEGIN 1 \"unterminated\nEND\n/* #endif */ it's\n#endif\n" +
         table("2 \"b\""),
     {{2, "b"}},
     true},
};

INSTANTIATE_TEST_SUITE_P(conditionals, scriptcases, ::testing::ValuesIn(conditionals),
                         [](auto const& info) { return std::string(info.param.name); });

// What the parser passes over. The table after each resource shows that skipping stopped at the
// right place: stopping too early would take inner text for statements, too late would lose string
// 1. Nested blocks therefore have to be matched, BEGIN/END as well as braces. IDD_PANEL is never
// #defined, so its dialog is skipped and not stored. A stray END or } at the top level is no
// fault.
scriptcase const otherresources[] = {
    {"dialog",
     "IDD_PANEL DIALOGEX 0, 0, 100, 50\nSTYLE DS_SETFONT | WS_CHILD\nCAPTION \"Panel\"\n"
     "FONT 8, \"MS Shell Dlg\", 0, 0, 0x1\nBEGIN\n  LTEXT \"x\", -1, 5, 5, 90, 10\n"
     "  CONTROL \"\", 1001, \"VEKUSER\", WS_TABSTOP, 5, 20, 90, 10\nEND\n" +
         table("1 \"a\""),
     {{1, "a"}},
     true},
    {"nestedblocks",
     "IDR_MENU MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"E&xit\", 1\n  END\nEND\n"
     "VS_VERSION_INFO VERSIONINFO\n FILEVERSION 1,0,0,1\nBEGIN\n BLOCK \"StringFileInfo\"\n"
     " { BLOCK \"040904b0\" { VALUE \"FileVersion\", \"1.0\" } }\nEND\n" +
         table("1 \"a\""),
     {{1, "a"}},
     true},
    {"fileresources",
     "IDI_APP ICON \"app.ico\"\n2 BITMAP DISCARDABLE \"b.bmp\"\n1 24 \"app.manifest\"\n"
     "IDR_DATA MYTYPE \"data.bin\"\n" +
         table("1 \"a\""),
     {{1, "a"}},
     true},
    {"textinclude",
     "1 TEXTINCLUDE\nBEGIN\n  \"resource.h\\0\"\nEND\n" + table("1 \"a\""),
     {{1, "a"}},
     true},
    {"toplevellanguage",
     "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n" + table("1 \"a\""),
     {{1, "a"}},
     true},
    {"strayTokens", "}, ; \"text\" @ END\n" + table("1 \"a\""), {{1, "a"}}, true},
    {"unknownstatementbeforetable", "FOO BAR 1, 2\n" + table("1 \"a\""), {{1, "a"}}, true},
};

INSTANTIATE_TEST_SUITE_P(otherresources, scriptcases, ::testing::ValuesIn(otherresources),
                         [](auto const& info) { return std::string(info.param.name); });

// Each script keeps the strings before its fault and loses everything after it.
scriptcase const malformed[] = {
    {"unterminatedstring", table("1 \"a\"\n2 \"b") + table("3 \"c\""), {{1, "a"}}, false},
    {"unterminatedcomment", table("1 \"a\"") + "/* open\n" + table("2 \"b\""), {{1, "a"}}, false},
    {"missingend", "STRINGTABLE\nBEGIN\n1 \"a\"\n2 \"b\"\n", {{1, "a"}, {2, "b"}}, false},
    {"linebreakinliteral", table("1 \"a\"\n2 \"two\nlines\"\n3 \"c\""), {{1, "a"}}, false},
    {"nobegin", "STRINGTABLE\n1 \"a\"\n" + table("2 \"b\""), {}, false},
    {"undefinedid", table("1 \"a\"\nIDS_NONE \"b\"\n3 \"c\""), {{1, "a"}}, false},
    {"idwithoutstring", table("1 \"a\"\n2\n3 \"c\""), {{1, "a"}}, false},
    {"brokenexpression", table("1 \"a\"\n(2 + \"b\""), {{1, "a"}}, false},
    {"divisionbyzero", table("1 \"a\"\n2 / 0 \"b\""), {{1, "a"}}, false},
    {"badnumber", table("1 \"a\"\n09 \"b\""), {{1, "a"}}, false},
    {"selfreference", "#define A A + 1\n" + table("1 \"a\"\nA \"b\""), {{1, "a"}}, false},
    {"macrocycle", "#define A B\n#define B A\n" + table("1 \"a\"\nA \"b\""), {{1, "a"}}, false},
    {"functionlikemacro", "#define F(x) x\n" + table("1 \"a\"\nF(2) \"b\""), {{1, "a"}}, false},
    {"unknownoption", "STRINGTABLE FOO\nBEGIN 1 \"a\" END", {}, false},
    {"strayendif", table("1 \"a\"") + "#endif\n" + table("2 \"b\""), {{1, "a"}}, false},
    {"secondelse", "#if 1\n#else\n#else\n#endif\n" + table("1 \"a\""), {}, false},
    {"openconditional", "#ifdef RC_INVOKED\n" + table("1 \"a\""), {{1, "a"}}, false},
    {"badifexpression",
     table("1 \"a\"") + "#if 1 +\n#endif\n" + table("2 \"b\""),
     {{1, "a"}},
     false},
    {"definewithoutname", table("1 \"a\"") + "#define\n" + table("2 \"b\""), {{1, "a"}}, false},
    {"unclosedblock", "1 MENU\nBEGIN\n POPUP \"x\"\n BEGIN\nEND\n" + table("1 \"a\""), {}, false},
    {"endsinstatement", table("1 \"a\"") + "IDD_X DIALOG 0, 0, 10, 10", {{1, "a"}}, false},
    {"backslashatend", table("1 \"a\"") + "STRINGTABLE BEGIN 2 \"b\\", {{1, "a"}}, false},
};

INSTANTIATE_TEST_SUITE_P(malformed, scriptcases, ::testing::ValuesIn(malformed),
                         [](auto const& info) { return std::string(info.param.name); });

// Yields four strings, with the ids 10, 11, 32 (0x20) and 99; the first reads: alpha "quoted" AA,
// as \x41 and \101 are both A. IDD_X is not defined, so its dialog is only skipped. A change to
// the ids or their number has to be repeated in the test below.
std::string const fullscript = "// a script with a bit of everything\n"
                               "#define IDS_A 10\n"
                               "#define IDS_B (IDS_A + 1)\n"
                               "#ifdef RC_INVOKED\n"
                               "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
                               "#endif\n"
                               "IDD_X DIALOG 0, 0, 10, 10\n"
                               "CAPTION \"c\"\n"
                               "BEGIN\n  LTEXT \"t\", -1, 0, 0, 5, 5\nEND\n"
                               "STRINGTABLE\n"
                               "BEGIN\n"
                               "  IDS_A \"alpha \\\"quoted\\\" \\x41\\101\"\n"
                               "  IDS_B, \"beta /* not a comment */\"\n"
                               "  /* a comment */ 0x20 \"gamma\\n\"\n"
                               "END\n"
                               "STRINGTABLE { 99 L\"delta\" }\n";

// A script cut off at an arbitrary byte may lose strings but must not invent or shorten one. A cut
// inside the second literal, for example, leaves it open, and id 11 must then be absent rather
// than hold half its text.
TEST(resourcescript, everyprefixkeepsonlywhatitread) {
    resourcescript full(fullscript);
    ASSERT_TRUE(full.complete());
    // Anchors the comparison: the prefixes are measured against this parse, so it has to be right
    // itself.
    ASSERT_EQ(full.stringcount(), 4u);
    // Runs from the empty prefix up to and including the whole script.
    for (std::size_t n = 0; n <= fullscript.size(); ++n) {
        // A copy of exactly n bytes, so that the sanitizers see any read beyond it.
        std::vector<char> bytes(fullscript.begin(), fullscript.begin() + static_cast<long>(n));
        // For n = 0 data() may be null, so this also covers an empty view without a buffer.
        resourcescript part(std::string_view(bytes.data(), bytes.size()));
        EXPECT_LE(part.stringcount(), full.stringcount()) << n;
        for (unsigned long id : {10ul, 11ul, 32ul, 99ul}) {
            // A missing string is fine here, since the cut may come before its entry; only a
            // differing one is an error.
            if (std::string const* found = part.findstring(id)) {
                EXPECT_EQ(*found, *full.findstring(id)) << "prefix " << n << ", id " << id;
            }
        }
    }
}

// Surviving the constructor is most of the test; the entry count is the one property checked on
// the result. The input is pseudo-random but the same on every run, so a failure can be repeated.
TEST(resourcescript, arbitrarybytesneithercrashnorhang) {
    // Mostly characters that mean something to the parser, with letters of its keywords, so that
    // random picks form directives, literals and blocks more often than evenly spread bytes would.
    static char const alphabet[] = "#/*\"\\\n\r\t ,{}()+-!&|<>=01xX9aEND_BEGINSTRINGTABLE"
                                   "defineifelsendif\x80\xff";
    // A fixed seed; changing it, or the order of the draws, changes the scripts tested.
    std::uint32_t state = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string script;
        // Lengths run from 0 to 96 and repeat, so each comes up at least 20 times in the 2000
        // rounds.
        std::size_t length = round % 97;
        for (std::size_t i = 0; i < length; ++i) {
            // Unsigned arithmetic, so the overflow is defined and wraps modulo 2^32.
            state = state * 1664525u + 1013904223u;
            // The upper bits are used because the low bits of such a generator repeat after short
            // periods. The - 1 leaves out the NUL that ends the alphabet.
            script += alphabet[(state >> 16) % (sizeof(alphabet) - 1)];
        }
        // A std::string keeps a NUL behind its text, which would hide a read one byte too far; the
        // vector ends with the last byte.
        std::vector<char> bytes(script.begin(), script.end());
        resourcescript parsed(std::string_view(bytes.data(), bytes.size()));
        // An entry takes at least an id digit and two quotes.
        EXPECT_LE(parsed.stringcount(), length / 3);
    }
}

// Each macro the sum of the one before twice: expanding the last one fully takes 2^29 steps.
std::string doublingmacros(int levels) {
    // The end of the chain. From here Dn has the value 2^n: D1 is (1 + 1) = 2, D2 is (D1 + D1) =
    // 4.
    std::string script = "#define D0 1\n";
    for (int i = 1; i <= levels; ++i) {
        std::string const before = "D" + std::to_string(i - 1);
        script += "#define D" + std::to_string(i);
        script += " (" + before;
        script += " + " + before + ")\n";
    }
    return script;
}

// A short script can ask for exponential work, so the expansion has a budget. Spending it is a
// fault like the others: what was read before stays, the rest is lost.
TEST(resourcescript, macroexpansionisboundedbythescriptlength) {
    // The id would come out as 2, a valid one, so the entry can fail only because of the work of
    // expanding D28, not because of its value.
    resourcescript chain(doublingmacros(28) + table("1 \"a\"\nD28 - D28 + 2 \"b\"\n3 \"c\""));
    EXPECT_FALSE(chain.complete());
    ASSERT_EQ(chain.stringcount(), 1u);
    EXPECT_EQ(*chain.findstring(1), "a");

    // The same limit holds for the expression of an #if. The table comes after the fault, so not
    // even its first string is read.
    resourcescript ifline(doublingmacros(28) + "#if D28\n#endif\n" + table("1 \"a\""));
    EXPECT_FALSE(ifline.complete());
    EXPECT_EQ(ifline.stringcount(), 0u);

    // Shallower chains and many uses of nested names stay well inside the budget.
    std::string body;
    // D4 - D4 cancels to 0, leaving the ids 0 to 4999, distinct and within 16 bits. One D4 takes 1
    // + 2 + 4 + 8 + 16 = 31 macro uses, so an entry takes 62 and the body 310,000.
    for (int i = 0; i < 5000; ++i) {
        body += "D4 - D4 + " + std::to_string(i) + " \"s" + std::to_string(i) + "\"\n";
    }
    resourcescript many(doublingmacros(4) + table(body));
    EXPECT_TRUE(many.complete());
    EXPECT_EQ(many.stringcount(), 5000u);
    // The last entry, to show that the ids were still evaluated correctly at the end of the long
    // table.
    EXPECT_EQ(*many.findstring(4999), "s4999");
}

// Parentheses and unary operators nested deeper than the evaluator goes end the parse instead
// of the stack; nesting of a sensible depth, also through macros, is evaluated.
TEST(resourcescript, deepnestingendstheparse) {
    // The parentheses balance and the value is 1, so the depth is the only thing wrong with it.
    std::string const deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    // An even number of complements cancels out, so this too stands for 1.
    std::string const negations = std::string(100000, '~') + "1";
    for (std::string const& id : {deep, negations}) {
        resourcescript parsed(table("1 \"a\"\n" + id + " \"b\""));
        // The check that matters: if the id were evaluated, it would be 1, already taken by "a",
        // and the count below would be 1 all the same.
        EXPECT_FALSE(parsed.complete());
        EXPECT_EQ(parsed.stringcount(), 1u);
    }
    resourcescript ifline("#if " + deep + "\n#endif\n" + table("1 \"a\""));
    EXPECT_FALSE(ifline.complete());

    // 120 levels through a chain of macros, each adding two parentheses and two negations.
    std::string script = "#define N0 (2)\n";
    // Two complements cancel, so N1 is ((~~(2))) = 2 and the value stays 2 up to N30. This is the
    // lower bound for the depth limit: reducing it below what this chain needs breaks scripts that
    // are meant to work.
    for (int i = 1; i <= 30; ++i) {
        script += "#define N" + std::to_string(i) + " ((~~N" + std::to_string(i - 1) + "))\n";
    }
    resourcescript fine(script + table("N30 \"deep\""));
    EXPECT_TRUE(fine.complete());
    ASSERT_NE(fine.findstring(2), nullptr);
    EXPECT_EQ(*fine.findstring(2), "deep");
}

// A fuzzer's input: a dialog whose first coordinate opens 1,551 parentheses, which ran the
// evaluator out of stack.
TEST(resourcescript, afuzzersdeeplynesteddialogcoordinateendstheparse) {
    // IDD_MAIN is #defined, so the dialog is read and not skipped, which is what brings its
    // coordinates to the evaluator. The literal is split after \xe0 because the 0 that follows is
    // a hex digit and would become part of the escape.
    std::string const script =
        "#define IDD_MAIN 200\n#defcne IDC_EDIT~~~~~~~~|~~\nIDD_MAIN DIALOGEX  0, ~~~~~~" +
        std::string(1548, '(') +
        "\xd0"
        "(((1 1,\xe0"
        "0,N\n05D1 DIALOO END\n";
    // Guards the input against edits: the case depends on its exact bytes.
    ASSERT_EQ(script.size(), 1654u);
    resourcescript parsed(script);
    EXPECT_FALSE(parsed.complete());
    // A dialog that breaks off in its header is not stored, not even in part.
    EXPECT_EQ(parsed.dialogcount(), 0u);
}

// 1 + 65536 has the same low 16 bits as the existing id 1, so a lookup that cut the id down would
// wrongly find "a". A default-constructed object has no strings and counts as complete, as no
// fault occurred.
TEST(resourcescript, missingidsgivenull) {
    resourcescript parsed(table("1 \"a\""));
    EXPECT_EQ(parsed.findstring(2), nullptr);
    EXPECT_EQ(parsed.findstring(1 + 65536), nullptr);
    resourcescript empty;
    EXPECT_EQ(empty.findstring(1), nullptr);
    EXPECT_TRUE(empty.complete());
}

// Id 5 is used for an icon and a bitmap without a clash, and the second icon 5 is ignored. Neither
// the undefined IDI_UNKNOWN nor the too large 70000 is a fault, so complete() stays true.
TEST(resourcescript, picturesarefoundbykindandid) {
    resourcescript parsed("#define IDI_APP 5\n"
                          "IDI_APP ICON \"app.tga\"\n"
                          "5 BITMAP DISCARDABLE \"other.tga\"\n"
                          "IDI_UNKNOWN ICON \"lost.tga\"\n"
                          "70000 ICON \"wide.tga\"\n"
                          "5 ICON \"second.tga\"\n" +
                          table("1 \"a\""));
    EXPECT_TRUE(parsed.complete());
    ASSERT_NE(parsed.findimage(5, vek::platform::IMAGE_ICON), nullptr);
    EXPECT_EQ(*parsed.findimage(5, vek::platform::IMAGE_ICON), "app.tga") << "the first stays";
    ASSERT_NE(parsed.findimage(5, vek::platform::IMAGE_BITMAP), nullptr);
    EXPECT_EQ(*parsed.findimage(5, vek::platform::IMAGE_BITMAP), "other.tga");
    EXPECT_EQ(parsed.findimage(70000, vek::platform::IMAGE_ICON), nullptr);
    // 70000 - 65536 = 4464 is what the id would become if it were cut to 16 bits instead of
    // dropped.
    EXPECT_EQ(parsed.findimage(70000 - 65536, vek::platform::IMAGE_ICON), nullptr);
    EXPECT_EQ(parsed.findimage(6, vek::platform::IMAGE_ICON), nullptr);
    ASSERT_NE(parsed.findstring(1), nullptr) << "the statements after the pictures are read";
}

} // namespace

namespace {

using vek::platform::dialogcontrol;
using vek::platform::dialogtemplate;

// The style bits are spelled out as numbers, so a wrong value behind one of the parser's style
// names shows up as a mismatch.
constexpr unsigned long child = 0x40000000ul | 0x10000000ul; // WS_CHILD | WS_VISIBLE
constexpr unsigned long tabstop = 0x00010000ul;
constexpr unsigned long group = 0x00020000ul;
constexpr unsigned long border = 0x00800000ul;

// One control statement and the control it must produce. `style` is the final value, with the
// statement's defaults included.
struct controlcase {
    char const* statement;
    char const* classname;
    char const* text;
    unsigned long id;
    unsigned long style;
    unsigned long exstyle;
    long x, y, cx, cy;
};

// The expected style is the defaults with the statement's terms applied. AUTORADIOBUTTON starts as
// child | tabstop | 9; WS_GROUP adds its bit and NOT WS_TABSTOP clears one, leaving child | group
// | 9. EDITTEXT has a border unless NOT WS_BORDER removes it. A numeric ICON text becomes "#3",
// and an omitted icon size is 0. A class may be a string, a bare word such as BUTTON, or a number:
// 0x81 is EDIT. IDC_STATIC is -1, which a DIALOG keeps as the 16-bit 0xFFFF.
controlcase const controlcases[] = {
    {"LTEXT \"a\", 5, 1, 2, 3, 4", "STATIC", "a", 5, child | group, 0, 1, 2, 3, 4},
    {"RTEXT \"a\", 5, 1, 2, 3, 4", "STATIC", "a", 5, child | group | 2, 0, 1, 2, 3, 4},
    {"CTEXT \"a\", 5, 1, 2, 3, 4, NOT WS_GROUP", "STATIC", "a", 5, child | 1, 0, 1, 2, 3, 4},
    {"PUSHBUTTON \"OK\", IDOK, 1, 2, 3, 4", "BUTTON", "OK", 1, child | tabstop, 0, 1, 2, 3, 4},
    {"DEFPUSHBUTTON \"OK\", 1, 1, 2, 3, 4, WS_DISABLED", "BUTTON", "OK", 1,
     child | tabstop | 1 | 0x08000000ul, 0, 1, 2, 3, 4},
    {"CHECKBOX \"c\", 7, 0, 0, 9, 9", "BUTTON", "c", 7, child | tabstop | 2, 0, 0, 0, 9, 9},
    {"AUTOCHECKBOX \"c\", 7, 0, 0, 9, 9", "BUTTON", "c", 7, child | tabstop | 3, 0, 0, 0, 9, 9},
    {"RADIOBUTTON \"r\", 7, 0, 0, 9, 9", "BUTTON", "r", 7, child | tabstop | 4, 0, 0, 0, 9, 9},
    {"AUTORADIOBUTTON \"r\", 7, 0, 0, 9, 9, WS_GROUP | NOT WS_TABSTOP", "BUTTON", "r", 7,
     child | group | 9, 0, 0, 0, 9, 9},
    {"GROUPBOX \"g\", 7, 0, 0, 9, 9", "BUTTON", "g", 7, child | 7, 0, 0, 0, 9, 9},
    {"EDITTEXT 8, 1, 2, 3, 4, ES_NUMBER | NOT WS_BORDER, WS_EX_CLIENTEDGE", "EDIT", "", 8,
     child | tabstop | 0x2000, 0x200, 1, 2, 3, 4},
    {"EDITTEXT 8, 1, 2, 3, 4", "EDIT", "", 8, child | tabstop | border, 0, 1, 2, 3, 4},
    {"COMBOBOX 8, 1, 2, 3, 4, CBS_DROPDOWNLIST", "COMBOBOX", "", 8, child | tabstop | 3, 0, 1, 2, 3,
     4},
    {"LISTBOX 8, 1, 2, 3, 4", "LISTBOX", "", 8, child | border | 1, 0, 1, 2, 3, 4},
    {"SCROLLBAR 8, 1, 2, 3, 4, SBS_VERT", "SCROLLBAR", "", 8, child | 1, 0, 1, 2, 3, 4},
    {"ICON 3, 8, 1, 2", "STATIC", "#3", 8, child | 3, 0, 1, 2, 0, 0},
    {"ICON \"app\", 8, 1, 2, 20, 21", "STATIC", "app", 8, child | 3, 0, 1, 2, 20, 21},
    {"CONTROL \"\", 9, \"VEKUSER\", WS_TABSTOP, 1, 2, 3, 4", "VEKUSER", "", 9, child | tabstop, 0,
     1, 2, 3, 4},
    {"CONTROL \"t\", 9, BUTTON, BS_AUTOCHECKBOX | NOT WS_VISIBLE, 1, 2, 3, 4, 0x20", "BUTTON", "t",
     9, 0x40000000ul | 3, 0x20, 1, 2, 3, 4},
    {"CONTROL \"\", 9, 0x81, 0, 1, 2, 3, 4", "EDIT", "", 9, child, 0, 1, 2, 3, 4},
    {"CONTROL \"\", 9, \"msctls_trackbar32\", TBS_VERT, 1, 2, 3, 4", "msctls_trackbar32", "", 9,
     child | 2, 0, 1, 2, 3, 4},
    {"CONTROL \"\", 9, \"msctls_trackbar32\", TBS_AUTOTICKS | TBS_BOTH | TBS_NOTHUMB, 1, 2, 3, 4",
     "msctls_trackbar32", "", 9, child | 0x89, 0, 1, 2, 3, 4},
    {"CONTROL \"\", 9, \"msctls_progress32\", PBS_SMOOTH | PBS_VERTICAL, 1, 2, 3, 4",
     "msctls_progress32", "", 9, child | 5, 0, 1, 2, 3, 4},
    {"CONTROL \"\", 9, \"SysTabControl32\", TCS_FOCUSNEVER, 1, 2, 3, 4", "SysTabControl32", "", 9,
     child | 0x8000, 0, 1, 2, 3, 4},
    {"LTEXT \"a\", IDC_STATIC, 1, 2, 3, 4", "STATIC", "a", 0xFFFF, child | group, 0, 1, 2, 3, 4},
};

// A fixture of its own because the parameter type differs from that of scriptcases.
class dialogcontrols : public ::testing::TestWithParam<controlcase> {};

TEST_P(dialogcontrols, statementsmakethecontrols) {
    controlcase const& c = GetParam();
    // A plain DIALOG, so control ids are 16-bit here; the 32-bit ids of DIALOGEX are tested
    // further down.
    std::string script = "1 DIALOG 0, 0, 10, 10\nBEGIN\n  " + std::string(c.statement) + "\nEND\n";
    resourcescript parsed(script);
    ASSERT_TRUE(parsed.complete()) << c.statement;
    dialogtemplate const* found = parsed.finddialog(1);
    ASSERT_NE(found, nullptr);
    // Has to be fatal, as controls[0] is read next.
    ASSERT_EQ(found->controls.size(), 1u);
    dialogcontrol const& made = found->controls[0];
    EXPECT_EQ(made.classname, c.classname);
    EXPECT_EQ(made.text, c.text);
    EXPECT_EQ(made.id, c.id);
    // std::hex affects only the value streamed after it; GoogleTest prints the compared values in
    // decimal.
    EXPECT_EQ(made.style, c.style) << std::hex << made.style;
    EXPECT_EQ(made.exstyle, c.exstyle);
    EXPECT_EQ(made.x, c.x);
    EXPECT_EQ(made.y, c.y);
    EXPECT_EQ(made.cx, c.cx);
    EXPECT_EQ(made.cy, c.cy);
}

// Without a name function the tests are numbered by their position in the array.
INSTANTIATE_TEST_SUITE_P(controls, dialogcontrols, ::testing::ValuesIn(controlcases));

// Five dialogs are written and three stored: 5, 6 and 7. IDD_NAMED is not #defined, and the last 5
// comes after IDD_A has taken that id.
TEST(resourcescript, readsthedialogstatements) {
    resourcescript parsed("#define IDD_A 5\n"
                          "IDD_A DIALOGEX DISCARDABLE 1, 2, 30, 40, 77\n"
                          "STYLE DS_MODALFRAME | WS_POPUP\nEXSTYLE WS_EX_TOOLWINDOW\n"
                          "CAPTION \"Title\"\nFONT 9, \"Tahoma\", 700, 1, 0xEE\n"
                          "CLASS \"Mine\"\nLANGUAGE 9, 1\n"
                          "BEGIN\n  LTEXT \"x\", 70000, 1, 1, 1, 1, 0, 0, 55\nEND\n"
                          "6 DIALOG 0, 0, 1, 1\nBEGIN\nEND\n"
                          "7 DIALOG 0, 0, 1, 1\nCAPTION \"c\"\n{\n}\n"
                          "IDD_NAMED DIALOG 0, 0, 1, 1\nBEGIN\nEND\n"
                          "5 DIALOG 0, 0, 1, 1\nBEGIN\nEND\n");
    ASSERT_TRUE(parsed.complete());
    EXPECT_EQ(parsed.dialogcount(), 3u) << "the named dialog is skipped, a second 5 ignored";
    dialogtemplate const* a = parsed.finddialog(5);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->extended);
    EXPECT_EQ(a->x, 1);
    EXPECT_EQ(a->cy, 40);
    EXPECT_EQ(a->helpid, 77u);
    // Only the first two bits are in the STYLE statement. CAPTION adds WS_CAPTION (0x00C00000) and
    // FONT adds DS_SETFONT (0x40).
    EXPECT_EQ(a->style, 0x80ul | 0x80000000ul | 0x00C00000ul | 0x40ul);
    EXPECT_EQ(a->exstyle, 0x80ul);
    EXPECT_EQ(a->caption, "Title");
    EXPECT_TRUE(a->hasfont);
    EXPECT_EQ(a->fontsize, 9);
    EXPECT_EQ(a->fontname, "Tahoma");
    EXPECT_EQ(a->fontweight, 700);
    EXPECT_TRUE(a->fontitalic);
    EXPECT_EQ(a->fontcharset, 0xEE);
    EXPECT_EQ(a->classname, "Mine");
    ASSERT_EQ(a->controls.size(), 1u);
    EXPECT_EQ(a->controls[0].id, 70000u) << "DIALOGEX ids are 32-bit";
    // The help id is the last argument, after style and exstyle, which is why the statement writes
    // both out as 0.
    EXPECT_EQ(a->controls[0].helpid, 55u);
    dialogtemplate const* plain = parsed.finddialog(6);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->style, 0x80000000ul | 0x00800000ul | 0x00080000ul)
        << "WS_POPUP | WS_BORDER | WS_SYSMENU without STYLE";
    EXPECT_TRUE(plain->controls.empty());
    // WS_CAPTION consists of two bits, and one of them, WS_BORDER, is already in the default
    // style. Testing for a nonzero result would pass without the CAPTION statement, so the whole
    // mask is compared.
    EXPECT_EQ(parsed.finddialog(7)->style & 0x00C00000ul, 0x00C00000ul) << "CAPTION adds it";
}

// A fault anywhere in a dialog discards that dialog as a whole and ends the parse, while strings
// and dialogs stored earlier would stay.
TEST(resourcescript, malformeddialogsendtheparse) {
    // Each script breaks one rule, in this order: a missing size, STYLE without a value, NOT
    // without a term, FONT without a face, an unknown statement, a control with too few numbers,
    // an unknown control, an unknown class number and a block without END.
    char const* const broken[] = {
        "1 DIALOG 0, 0, 10\nBEGIN\nEND\n",
        "1 DIALOG 0, 0, 10, 10\nSTYLE\nBEGIN\nEND\n",
        "1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | NOT\nBEGIN\nEND\n",
        "1 DIALOG 0, 0, 10, 10\nFONT 8\nBEGIN\nEND\n",
        "1 DIALOG 0, 0, 10, 10\nBOGUS 1\nBEGIN\nEND\n",
        "1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 2, 3\nEND\n",
        "1 DIALOG 0, 0, 10, 10\nBEGIN\n  WIDGET \"a\", 1, 2, 3, 4, 5\nEND\n",
        "1 DIALOG 0, 0, 10, 10\nBEGIN\n  CONTROL \"a\", 1, 0x99, 0, 1, 2, 3, 4\nEND\n",
        "1 DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"a\", 1, 2, 3, 4, 5\n",
    };
    for (char const* script : broken) {
        // The appended table is valid, so finding string 1 would mean that the parser had gone on
        // after the fault. The joined text is a temporary that is gone after this line; the
        // lookups below work on what the parser has stored itself.
        resourcescript parsed(std::string(script) + "STRINGTABLE { 1 \"after\" }");
        EXPECT_FALSE(parsed.complete()) << script;
        EXPECT_EQ(parsed.finddialog(1), nullptr) << script;
        EXPECT_EQ(parsed.findstring(1), nullptr) << script;
    }
}

} // namespace
