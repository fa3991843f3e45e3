// The text services' behaviour that the POSIX side imitates from Win32 (CompareStringA with
// SORT_STRINGSORT, CharLowerBuffA and CharUpperBuffA, IsCharAlphaA and its kin in code page
// 1252), tested alike on both systems: on Windows the same cases run against the real calls.
#include "vek/platform/textservices.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/testsupport/tempfolder.h"

namespace {

using namespace vek::platform;

int compare(std::string const& a, std::string const& b, bool ignorecase = false) {
    return comparetext(a.data(), a.size(), b.data(), b.size(), ignorecase);
}

bool in(charclass cls, unsigned char byte) {
    char const c = char(byte);
    return allcharsin(cls, &c, 1);
}

// The POSIX side follows the process locale; Windows the user's, an English one under Wine.
class TextBehaviour : public ::testing::Test {
  protected:
    vektest::scopedenv locale{"LC_ALL", "en_US.UTF-8"};
};

TEST_F(TextBehaviour, CollationOrdersAsTheUsersLocale) {
    struct order {
        char const* a;
        char const* b;
        int result;
        bool ignorecase;
    } const cases[] = {
        {"apple", "Apple", 1, false}, // lower case first among texts equal but for case
        {"Apple", "fig", 1, false},   {"fig", "pear", 1, false},
        {"APPLE", "apple", 2, true},  {"APPLE", "apples", 1, true},
        {"co-op", "coop", 1, false}, // the hyphen a symbol, before every letter
        {"coop", "co-op", 3, false},  {"it's", "its", 1, false}, // so is the apostrophe
        {"a b", "ab", 1, false},      {"9", "a", 1, false},
        {"e", "\xE9", 1, false}, // é between e and f
        {"\xE9", "f", 1, false},      {"\xC9", "\xE9", 3, false},
        {"\xC9", "\xE9", 2, true},    {"", "a", 1, false},
        {"abc", "abc", 2, false},
    };
    for (order const& c : cases) {
        EXPECT_EQ(compare(c.a, c.b, c.ignorecase), c.result)
            << c.a << " / " << c.b << (c.ignorecase ? " ignoring case" : "");
    }
}

TEST_F(TextBehaviour, CaseAndClassesOfCodePage1252) {
    std::string lower = "ABC\xC0\xC9\xDE\x8A\x8C\x8E\x9F xyz\xD7\xDF";
    lowerchars(lower.data(), lower.size());
    EXPECT_EQ(lower, "abc\xE0\xE9\xFE\x9A\x9C\x9E\xFF xyz\xD7\xDF");
    std::string upper = "abc\xE0\xE9\xFE\x9A\x9C\x9E\xFF xyz\xF7\xDF";
    upperchars(upper.data(), upper.size());
    EXPECT_EQ(upper, "ABC\xC0\xC9\xDE\x8A\x8C\x8E\x9F XYZ\xF7\xDF");
    // The ordinal indicators ª and º (0xAA, 0xBA) are left out: Wine counts them lower case, the
    // POSIX side does not, as Unicode since 6.1 counts them letters of no case (Lo). The Win32
    // documentation names no character, so the difference stays.
    struct {
        unsigned char byte;
        bool alpha, alphanumeric, upper, lower;
    } const cases[] = {
        {'a', true, true, false, true},     {'Q', true, true, true, false},
        {'5', false, true, false, false},   {' ', false, false, false, false},
        {'-', false, false, false, false},  {0xD7, false, false, false, false},
        {0xF7, false, false, false, false}, {0xDF, true, true, false, true},
        {0xC9, true, true, true, false},    {0xFF, true, true, false, true},
        {0x8A, true, true, true, false},    {0x80, false, false, false, false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(in(charclass::alpha, c.byte), c.alpha) << int(c.byte);
        EXPECT_EQ(in(charclass::alphanumeric, c.byte), c.alphanumeric) << int(c.byte);
        EXPECT_EQ(in(charclass::upper, c.byte), c.upper) << int(c.byte);
        EXPECT_EQ(in(charclass::lower, c.byte), c.lower) << int(c.byte);
    }
}

} // namespace
