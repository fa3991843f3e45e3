// Tests of the text services: code-page tables, collation with its tie-breaks, C-locale numbers.
#include "vek/platform/textservices.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "tests/testsupport/tempfolder.h"

namespace {

using namespace vek::platform;

// Checks the text services through small wrappers that take std::string and return the changed
// copy or the comparison code. Tests that depend on the code page or collation set environment
// variables with scoped objects, which works because the services look at the environment again on
// each call. Expected comparison results are 1 for less, 2 for equal and 3 for greater. Those on
// number formatting also run under a process locale with a decimal comma, if one is installed.
std::string lowered(std::string s) {
    lowerchars(s.data(), s.size());
    return s;
}

std::string uppered(std::string s) {
    upperchars(s.data(), s.size());
    return s;
}

int compare(std::string const& a, std::string const& b, bool ignorecase = false) {
    return comparetext(a.data(), a.size(), b.data(), b.size(), ignorecase);
}

bool in(charclass cls, unsigned char byte) {
    char const c = char(byte);
    return allcharsin(cls, &c, 1);
}

TEST(TextServices, Windows1252LettersMapBothWays) {
    // In this range capital and small letter lie 0x20 apart, such as 0xC9 and 0xE9.
    for (int b = 0xC0; b <= 0xDE; ++b) {
        // The multiplication sign sits among the letters and has no small form; nor is 0xF7, which
        // is 0x20 above it, a letter.
        if (b == 0xD7) {
            continue;
        }
        std::string const capital(1, char(b));
        std::string const small(1, char(b + 0x20));
        EXPECT_EQ(lowered(capital), small) << b;
        EXPECT_EQ(uppered(small), capital) << b;
        EXPECT_TRUE(in(charclass::upper, b));
        EXPECT_TRUE(in(charclass::lower, b + 0x20));
        EXPECT_TRUE(in(charclass::alpha, b));
    }
    // Mostly pairs at other distances: 0x8A and 0x9A are 0x10 apart, 0x9F and 0xFF 0x60, so adding
    // 0x20 would not find them.
    struct {
        unsigned char capital, small;
    } const pairs[] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E},
                       {0x9F, 0xFF}, {'A', 'a'},   {'Z', 'z'}};
    for (auto const& p : pairs) {
        EXPECT_EQ(lowered(std::string(1, char(p.capital))), std::string(1, char(p.small)));
        EXPECT_EQ(uppered(std::string(1, char(p.small))), std::string(1, char(p.capital)));
    }
}

TEST(TextServices, Windows1252Classes) {
    struct {
        unsigned char byte;
        // Alphabetic does not imply upper or lower: 0xAA is a letter with neither. 0xDF and 0xB5
        // are small letters although the page has no capital for them.
        bool alpha, alphanumeric, upper, lower;
    } const cases[] = {
        {'a', true, true, false, true},     {'Q', true, true, true, false},
        {'5', false, true, false, false},   {' ', false, false, false, false},
        {'-', false, false, false, false},  {'\'', false, false, false, false},
        {0xD7, false, false, false, false}, {0xF7, false, false, false, false},
        {0xDF, true, true, false, true},    {0xB5, true, true, false, true},
        {0xAA, true, true, false, false},   {0x80, false, false, false, false},
        {0x81, false, false, false, false}, {0x00, false, false, false, false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(in(charclass::alpha, c.byte), c.alpha) << int(c.byte);
        EXPECT_EQ(in(charclass::alphanumeric, c.byte), c.alphanumeric) << int(c.byte);
        EXPECT_EQ(in(charclass::upper, c.byte), c.upper) << int(c.byte);
        EXPECT_EQ(in(charclass::lower, c.byte), c.lower) << int(c.byte);
    }
    // No characters means none outside the class.
    EXPECT_TRUE(allcharsin(charclass::upper, "", 0));
}

TEST(TextServices, UnknownCodePageFallsBackToWindows1252) {
    vektest::scopedenv codepage("VEK_CODEPAGE", "no-such-codepage");
    // This pair is mapped in Windows-1252, so the result shows that real tables were built for the
    // fallback.
    EXPECT_EQ(lowered("\xC9"), "\xE9");
}

TEST(TextServices, DoubleByteCharactersAreLeftWhole) {
    vektest::scopedenv codepage("VEK_CODEPAGE", "shift_jis");
    // 0x83 0x41 is one katakana character whose second byte is also the code of 'A'.
    EXPECT_EQ(lowered("\x83\x41"
                      "A"),
              "\x83\x41"
              "a");
    EXPECT_EQ(compare("\x83\x41", "\x83\x42"), 1);
}

TEST(TextServices, CollationTiesAreBrokenByBytes) {
    vektest::scopedenv locale("LC_ALL", "en_US.UTF-8");
    // Split for the same reason, since 'b' is a hex digit too.
    std::string const withcontrol("a\x01"
                                  "b");
    // The collator ignores the control character and finds both equal; then byte 0x01 against 'b'
    // decides for 1.
    EXPECT_EQ(compare(withcontrol, "ab"), 1);
    EXPECT_EQ(compare("ab", withcontrol), 3);
    // Here the tie is broken on the lowered copies, so "AB" counts as "ab" and the control
    // character decides again.
    EXPECT_EQ(compare(withcontrol, "AB", true), 1);
    EXPECT_EQ(compare("ABC", "abc", true), 2);
    // The collator itself tells these apart, small before capital. By bytes 'A' (0x41) would come
    // before 'a' (0x61) and the result would be 3.
    EXPECT_EQ(compare("abc", "ABC"), 1);
    // The length 3 is given because a plain literal would end at the NUL; the text after it must
    // still count.
    EXPECT_EQ(compare(std::string("a\0b", 3), std::string("a\0c", 3)), 1);
    EXPECT_EQ(compare(std::string("a\0b", 3), std::string("a\0b", 3)), 2);
}

TEST(TextServices, PosixLocaleNamesSelectTheCollation) {
    {
        // Emptied so that a value from the surroundings does not take precedence over LC_COLLATE.
        vektest::scopedenv all("LC_ALL", "");
        vektest::scopedenv collate("LC_COLLATE", "sv_SE.UTF-8@euro");
        // Swedish places this letter after z, while the root order used in the last two blocks
        // treats it as a form of a. The result therefore tells which collation was chosen.
        EXPECT_EQ(compare("\xE4", "z"), 3);
    }
    {
        vektest::scopedenv all("LC_ALL", "");
        vektest::scopedenv collate("LC_COLLATE", "");
        vektest::scopedenv lang("LANG", "sv_SE");
        EXPECT_EQ(compare("\xE4", "z"), 3);
    }
    {
        vektest::scopedenv all("LC_ALL", "POSIX");
        EXPECT_EQ(compare("\xE4", "z"), 1);
    }
    {
        vektest::scopedenv all("LC_ALL", "xx_no_such_locale");
        EXPECT_EQ(compare("\xE4", "z"), 1);
    }
}

TEST(TextServices, NumbersUseTheCLocale) {
    char out[32];
    // The stars take width 6 and precision 2 from the arguments: 2.5 becomes "002.50", and with
    // the "v" that makes 7 characters.
    EXPECT_EQ(formatc(out, sizeof out, "%s%0*.*f", "v", 6, 2, 2.5), 7);
    EXPECT_STREQ(out, "v002.50");
    // Room 4 holds three digits and the NUL, yet the result is the full length 6.
    EXPECT_EQ(formatc(out, 4, "%d", 123456), 6);
    EXPECT_STREQ(out, "123");
    float f = 0;
    EXPECT_EQ(scanc("1.25", "%f", &f), 1);
    EXPECT_EQ(f, 1.25f);
}

TEST(TextServices, NumbersIgnoreAProcessLocaleWithADecimalComma) {
    char out[32];
    float f = 0;
    // Changes the whole process, not just this thread, hence the reset at the end of the test.
    char const* const comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (comma == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    EXPECT_EQ(formatc(out, sizeof out, "%.1f", 0.5), 3);
    EXPECT_STREQ(out, "0.5");
    EXPECT_EQ(scanc("0.75", "%f", &f), 1);
    EXPECT_EQ(f, 0.75f);
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
