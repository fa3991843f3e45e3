// Tests of the string class: buffers, composing, pieces, search, editing, classes, comparison,
// numbers, the stored form and the language ids.
#include "vek/util/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/testsupport/tempfolder.h"

namespace {

using vekutil::text;

// Copies exactly length() bytes, so a NUL inside the text survives into the std::string.
// EXPECT_STREQ stops at the first NUL and could not tell "a\0c" from "a", so tests about embedded
// NULs compare through this helper.
std::string bytes(text const& t) {
    return std::string(t.cstring(), t.length());
}

// Buffers.

TEST(TextBuffer, NewTextIsEmptyWithOneByteBuffer) {
    text t;
    EXPECT_EQ(t.length(), 0u);
    EXPECT_EQ(t.buffersize(), 1u);
    ASSERT_NE(t.cstring(), nullptr);
    EXPECT_STREQ(t.cstring(), "");
    ASSERT_NE(t.getbuffer(), nullptr);
    EXPECT_EQ(t.getbuffer()[0], '\0');
}

// A null pointer means two things here: construction from it gives an empty text, while assigning
// or setting it on an existing text is a no-op that keeps "abc" rather than clearing it.
TEST(TextBuffer, NullCStringGivesEmptyTextAndAssigningItChangesNothing) {
    text t(static_cast<char const*>(nullptr));
    EXPECT_EQ(t.length(), 0u);
    EXPECT_STREQ(t.cstring(), "");
    t = "abc";
    t = static_cast<char const*>(nullptr);
    t.set(static_cast<char const*>(nullptr));
    EXPECT_STREQ(t.cstring(), "abc");
}

// buffersize() counts the terminator, so "abc" needs 4. Shorter content never shrinks the buffer
// here: "a" stays in 4 bytes. Content that does not fit gets exactly its length plus one, with no
// spare room: "abcdef" gives 7, and appending "gh" gives 9. The number 5 and clear() both keep
// those 9 bytes.
TEST(TextBuffer, GrowsToExactSizeAndReusesWhenContentFits) {
    text t("abc");
    EXPECT_EQ(t.buffersize(), 4u);
    t = "a";
    EXPECT_EQ(t.length(), 1u);
    EXPECT_EQ(t.buffersize(), 4u);
    t = "abcdef";
    EXPECT_EQ(t.buffersize(), 7u);
    t += "gh";
    EXPECT_STREQ(t.cstring(), "abcdefgh");
    EXPECT_EQ(t.buffersize(), 9u);
    t = 5L;
    EXPECT_EQ(t.buffersize(), 9u);
    t.clear();
    EXPECT_EQ(t.length(), 0u);
    EXPECT_STREQ(t.cstring(), "");
    EXPECT_EQ(t.buffersize(), 9u);
}

// Copying from another text looks at the source's buffer size only when the target is too small.
// The text "a" has 2 bytes and "xy" needs 3, so the target takes over the size 100 and not merely
// 3. Targets of 50 or 7 bytes already hold "xy" and keep their own size.
TEST(TextBuffer, CopyThatDoesNotFitTakesTheOtherBufferSize) {
    text big;
    big.initsize(100);
    big = "xy";
    text small("a");
    small = big;
    EXPECT_STREQ(small.cstring(), "xy");
    EXPECT_EQ(small.buffersize(), 100u);

    text copied(big);
    EXPECT_EQ(copied.buffersize(), 100u);

    text roomy;
    roomy.initsize(50);
    roomy = big;
    EXPECT_EQ(roomy.buffersize(), 50u);

    text fits("abcdef");
    fits.set(big);
    EXPECT_EQ(fits.buffersize(), 7u);
    EXPECT_STREQ(fits.cstring(), "xy");
}

// initsize drops the old content and sets the buffer to the size asked for, terminator included.
// With 100 bytes there is room for 99 characters, so the loop never grows the buffer.
TEST(TextBuffer, InitsizeReservesRoomThatAppendingKeeps) {
    text t("old");
    t.initsize(100);
    EXPECT_EQ(t.length(), 0u);
    EXPECT_EQ(t.buffersize(), 100u);
    EXPECT_STREQ(t.cstring(), "");
    for (int i = 0; i < 99; ++i) {
        t += 'x';
    }
    EXPECT_EQ(t.length(), 99u);
    EXPECT_EQ(t.buffersize(), 100u);
    // The hundredth character needs 101 bytes with its terminator, so this append is the first to
    // grow the buffer, and only by the one byte that is missing.
    t += 'y';
    EXPECT_EQ(t.length(), 100u);
    EXPECT_EQ(t.buffersize(), 101u);

    // A size of zero is raised to one, because the terminator needs a byte even in an empty text.
    t.initsize(0);
    EXPECT_EQ(t.buffersize(), 1u);
    EXPECT_STREQ(t.cstring(), "");
}

// Unlike assignment, setlength always fits the buffer to the new count plus one, also when
// cutting: 2 gives 3 bytes and 8 gives 9.
TEST(TextBuffer, SetlengthCutsOrExtendsToExactBuffer) {
    text t("hello");
    t.setlength(2);
    EXPECT_STREQ(t.cstring(), "he");
    EXPECT_EQ(t.length(), 2u);
    EXPECT_EQ(t.buffersize(), 3u);

    // Extending changes the count but adds no visible characters: the C string is still "he" while
    // length() says 8.
    t.setlength(8);
    EXPECT_EQ(t.length(), 8u);
    EXPECT_EQ(t.buffersize(), 9u);
    EXPECT_STREQ(t.cstring(), "he");
    // Writing through getbuffer() does not update the count. "filled" takes 7 of the 9 bytes, yet
    // length() remains 8, so code that fills the buffer directly has to set the length itself if
    // it needs the real one.
    std::strcpy(t.getbuffer(), "filled");
    EXPECT_STREQ(t.cstring(), "filled");
    EXPECT_EQ(t.length(), 8u);
}

// insert does not reuse a roomy buffer the way assignment does. Even an empty insertion trades the
// reserved 50 bytes for the exact 4 that "abc" needs, so room reserved with initsize is gone after
// the first insert.
TEST(TextBuffer, InsertReplacesBufferByExactSizeEvenWhenEmpty) {
    text t;
    t.initsize(50);
    t = "abc";
    t.insert(1, "");
    EXPECT_STREQ(t.cstring(), "abc");
    EXPECT_EQ(t.buffersize(), 4u);
    t.insert(3, text("de"));
    EXPECT_EQ(t.buffersize(), 6u);
}

// Two ways of measuring meet here. Copying goes by the stored count and keeps all three bytes,
// while composed results are measured up to the first NUL.
TEST(TextBuffer, CopyKeepsEmbeddedNulsThatComposingDrops) {
    text t("a");
    // Extending "a" to three and setting only the last byte leaves a NUL in the middle, which is
    // the cheapest way to get a text whose count and C string length differ.
    t.setlength(3);
    t.setchar(2, 'c');
    ASSERT_EQ(bytes(t), std::string("a\0c", 3));

    text copied(t);
    EXPECT_EQ(bytes(copied), std::string("a\0c", 3));
    text assigned;
    assigned = t;
    EXPECT_EQ(bytes(assigned), std::string("a\0c", 3));

    text appended(t);
    // The appended "d" is lost because the result still ends at the NUL after "a". The number
    // below behaves differently: it follows the part before the NUL and gives "a5".
    appended += "d";
    EXPECT_EQ(bytes(appended), "a");
    text numbered(t);
    numbered += 5L;
    EXPECT_EQ(bytes(numbered), "a5");
    EXPECT_EQ(bytes(t.mid(0, 0)), "a");
}

// Reads beyond the count return NUL, and writes there are ignored. Index 2 in "ab" is the
// terminator itself: setchar must refuse it, or the C string would run on past its end.
TEST(TextBuffer, CharacterAccessOutsideTheCountIsHarmless) {
    text t("ab");
    EXPECT_EQ(t[0], 'a');
    EXPECT_EQ(t.getchar(1), 'b');
    EXPECT_EQ(t[2], '\0');
    EXPECT_EQ(t.getchar(1000), '\0');
    t.setchar(1, 'z');
    t.setchar(2, 'q');
    t.setchar(99, 'q');
    EXPECT_STREQ(t.cstring(), "az");
    EXPECT_EQ(t.length(), 2u);
}

// The source may be the text itself or a pointer into its own buffer. The source therefore has to
// be read before the old buffer is overwritten or given up, and insert does replace its buffer.
TEST(TextBuffer, SelfAssignmentAndSelfReferencesKeepContent) {
    text t("abc");
    text& same = t;
    t = same;
    EXPECT_STREQ(t.cstring(), "abc");
    t.add(t);
    EXPECT_STREQ(t.cstring(), "abcabc");
    t.set(t.cstring() + 3);
    EXPECT_STREQ(t.cstring(), "abc");
    t.insert(1, t);
    EXPECT_STREQ(t.cstring(), "aabcbc");
    // At this point the text is "aabcbc", so the pointer at offset 4 reads "bc". Inserted at the
    // front it gives "bcaabcbc".
    t.insert(0, t.cstring() + 4);
    EXPECT_STREQ(t.cstring(), "bcaabcbc");
}

// A repeated character goes straight into the text's own buffer, so the 65534 character limit of
// composed results does not apply and 70000 characters fit. Smaller counts reuse the buffer, and a
// count of 0 empties the text.
TEST(TextBuffer, SetCharRepeatsWithoutTheWorkArea) {
    text t('x', 3);
    EXPECT_STREQ(t.cstring(), "xxx");
    EXPECT_EQ(t.buffersize(), 4u);
    t.set('y', 1);
    EXPECT_STREQ(t.cstring(), "y");
    EXPECT_EQ(t.buffersize(), 4u);
    t = 'z';
    EXPECT_STREQ(t.cstring(), "z");
    t.set('q', 0);
    EXPECT_STREQ(t.cstring(), "");

    text longer('a', 70000);
    EXPECT_EQ(longer.length(), 70000u);
    EXPECT_EQ(longer.buffersize(), 70001u);
}

TEST(TextBuffer, BlankTextIsEmpty) {
    EXPECT_EQ(vekutil::blank_text.length(), 0u);
    EXPECT_STREQ(vekutil::blank_text.cstring(), "");
    EXPECT_TRUE(vekutil::blank_text == "");
}

// Appending.

TEST(TextAdd, AppendsTextsStringsAndCharacters) {
    text t;
    t.add("ab");
    t.add(text("cd"));
    t += "e";
    t += text("f");
    t += 'g';
    // The second argument does not repeat the character as it does in the constructor text('x',
    // 3): a single 'h' is added.
    t.add('h', 5);
    EXPECT_STREQ(t.cstring(), "abcdefgh");

    // Empty and null additions must leave the buffer alone as well as the content, so the size is
    // remembered and compared afterwards.
    std::size_t const size = t.buffersize();
    t.add("");
    t.add(text());
    t.add(static_cast<char const*>(nullptr));
    EXPECT_STREQ(t.cstring(), "abcdefgh");
    EXPECT_EQ(t.buffersize(), size);

    t.add('\0', 1);
    EXPECT_STREQ(t.cstring(), "abcdefgh");
}

// Both operators return the text itself and not a copy, which is why addresses are compared and
// not contents.
TEST(TextAdd, OperatorPlusEqualsReturnsTheText) {
    text t;
    text const& r = (t += "a");
    EXPECT_EQ(&r, &t);
    text& s = (t = "b");
    EXPECT_EQ(&s, &t);
}

// Results put together in the work area hold at most 65534 characters. 65534 plus "b" would be
// 65535, so the "b" is cut. Longer texts made by repetition are shortened as soon as they are
// composed: mid(0, 0) of 70000 characters returns 65534.
TEST(TextAdd, ComposedResultsAreCutToTheWorkArea) {
    text t('a', 65534);
    t += "b";
    EXPECT_EQ(t.length(), 65534u);
    EXPECT_EQ(t[65533], 'a');

    text longer('a', 70000);
    EXPECT_EQ(longer.mid(0, 0).length(), 65534u);
    longer += "b";
    EXPECT_EQ(longer.length(), 65534u);

    text wide;
    // The cut falls on the padding and not on the number: although 70000 places are asked for and
    // 65534 delivered, the last character is still the digit 1.
    wide.set(1L, 70000, true);
    EXPECT_EQ(wide.length(), 65534u);
    EXPECT_EQ(wide[65533], '1');
}

// Two threads compose at the same time with different letters. If they shared one work area,
// letters or digits of one thread would turn up in the other's text, and 2000 rounds give such a
// mix many chances to show.
TEST(TextAdd, WorkAreaIsPerThread) {
    auto compose = [](char letter, bool* ok) {
        *ok = true;
        for (int i = 0; i < 2000; ++i) {
            text t(letter, 40);
            // The number is appended by the text class here, while the expected text gets the same
            // digits from std::to_string, so the formatting is checked against an independent
            // source.
            t += long(i);
            text expected(letter, 40);
            std::string digits = std::to_string(i);
            expected.add(digits.c_str());
            *ok = *ok && t.length() == expected.length() &&
                  std::memcmp(t.cstring(), expected.cstring(), t.length()) == 0;
        }
    };
    // Each thread writes only its own flag, and the flags are read after both joins, so they need
    // no lock or atomic type.
    bool first = false;
    bool second = false;
    std::thread a(compose, 'a', &first);
    std::thread b(compose, 'b', &second);
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

// Number formats.

struct formatcase {
    char const* name;
    std::function<text()> make;
    char const* expected;
};

// The width is a minimum that includes the sign and the decimal point: -7 in 4 places is "-007",
// 2.25 in 7 places is "0002.25". It never shortens a number, so 12345 with width 2 stays whole.
// Zeros go between sign and digits, spaces go in front.
TEST(TextNumbers, FormatsAsPrintfInTheCLocale) {
    formatcase const cases[] = {
        {"short padded",
         [] {
             text t;
             t.set(short(-7), 4, true);
             return t;
         },
         "-007"},
        {"short 5 width 3",
         [] {
             text t;
             t.set(short(5), 3, true);
             return t;
         },
         "005"},
        {"short min", [] { return text(short(-32768)); }, "-32768"},
        {"ushort max", [] { return text((unsigned short)65535); }, "65535"},
        {"ushort assigned",
         [] {
             text t;
             t = (unsigned short)40000;
             return t;
         },
         "40000"},
        {"long spaces",
         [] {
             text t;
             t.set(42L, 5, false);
             return t;
         },
         "   42"},
        {"long padded negative",
         [] {
             text t;
             t.set(-42L, 6, true);
             return t;
         },
         "-00042"},
        {"long width below length",
         [] {
             text t;
             t.set(12345L, 2, true);
             return t;
         },
         "12345"},
        {"ulong", [] { return text(4000000000ul); }, "4000000000"},
        {"ulong padded",
         [] {
             text t;
             t.set(7ul, 3, true);
             return t;
         },
         "007"},
        {"float padded",
         [] {
             text t;
             t.set(2.25f, 7, 2, true);
             return t;
         },
         "0002.25"},
        {"float spaces",
         [] {
             text t;
             // 2.25 is exact in binary and lies halfway between 2.2 and 2.3. The tie goes to the
             // even digit, giving "2.2", just as 2.5 without decimals gives "2".
             t.set(2.25f, 7, 1, false);
             return t;
         },
         "    2.2"},
        {"float negative padded", [] { return text(-1.5f, 6, 1, true); }, "-001.5"},
        {"float no decimals", [] { return text(2.5f, 0, 0, false); }, "2"},
        {"float rounds as printf", [] { return text(2.675f, 0, 2, false); }, "2.67"},
        {"float assigned 1.5",
         [] {
             text t;
             // Assigning or appending a float without a format uses three decimals, even for whole
             // numbers such as 2.0, and the sign of negative zero is kept.
             t = 1.5f;
             return t;
         },
         "1.500"},
        {"float assigned 2",
         [] {
             text t;
             t = 2.0f;
             return t;
         },
         "2.000"},
        {"float assigned negative zero",
         [] {
             text t;
             t = -0.0f;
             return t;
         },
         "-0.000"},
        {"constructed long", [] { return text(-3L); }, "-3"},
        {"constructed short", [] { return text(short(12)); }, "12"},
        {"add long",
         [] {
             text t("x");
             t += 12L;
             return t;
         },
         "x12"},
        {"add float to empty",
         [] {
             text t;
             t += 0.5f;
             return t;
         },
         "0.500"},
        {"add short negative",
         [] {
             text t("n");
             t += short(-5);
             return t;
         },
         "n-5"},
        {"add ushort",
         [] {
             text t("n");
             t += (unsigned short)40000;
             return t;
         },
         "n40000"},
        {"add ulong",
         [] {
             text t("n");
             t += 4000000000ul;
             return t;
         },
         "n4000000000"},
        {"add long width",
         [] {
             text t("a");
             t.add(7L, 3, false);
             return t;
         },
         "a  7"},
        {"add long padded",
         [] {
             text t("a");
             t.add(-7L, 4, true);
             return t;
         },
         "a-007"},
        {"add float",
         [] {
             text t("v=");
             t.add(0.125f, 6, 3, true);
             return t;
         },
         "v=00.125"},
        {"add to empty is set",
         [] {
             text t;
             // On an empty text, add with a format gives the same result as set with that format.
             t.add(short(3), 2, true);
             return t;
         },
         "03"},
    };
    for (formatcase const& c : cases) {
        EXPECT_STREQ(c.make().cstring(), c.expected) << c.name;
    }
}

// Number formatting follows the rule of assignment: the 8 characters and their terminator fit into
// the reserved 32 bytes, so neither statement changes the buffer.
TEST(TextNumbers, FormattingReusesABufferThatFits) {
    text t;
    t.initsize(32);
    t = 123L;
    t += 4.5f;
    EXPECT_STREQ(t.cstring(), "1234.500");
    EXPECT_EQ(t.buffersize(), 32u);
}

// The result is the number of characters after the point in printf's %g form, and an exponent
// counts too. 0.000015 prints as "1.5e-05", where "5e-05" makes 5; 1234567 prints as
// "1.23457e+06", which makes 9. 0.00001 prints as "1e-05", has no point and gives 0.
TEST(TextNumbers, GetprecisionCountsDecimalsOfG) {
    struct {
        float value;
        unsigned long expected;
    } const cases[] = {
        {0.125f, 3}, {100.0f, 0}, {0.00001f, 0}, {0.000015f, 5},
        {1.5f, 1},   {0.0f, 0},   {-2.75f, 2},   {1234567.0f, 9},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(text::getprecision(c.value), c.expected) << c.value;
    }
}

// The getters skip leading white space, read as far as the number goes and ignore the rest;
// without a number they return 0. The same text may therefore differ by type: "1.5e2x" is 1 for
// the integer getters, which stop at the point, and 150 for getfloat.
TEST(TextNumbers, GettersReadTheLeadingNumberAsScanf) {
    struct {
        char const* s;
        long l;
        short sh;
        unsigned short us;
        unsigned long ul;
        float f;
    } const cases[] = {
        {"12abc", 12, 12, 12, 12, 12.0f},
        {"  -7", -7, -7, 65529, (unsigned long)-7L, -7.0f},
        {"+5", 5, 5, 5, 5, 5.0f},
        {"1.5e2x", 1, 1, 1, 1, 150.0f},
        {".5", 0, 0, 0, 0, 0.5f},
        {"abc", 0, 0, 0, 0, 0.0f},
        {"", 0, 0, 0, 0, 0.0f},
        {"65535", 65535, -1, 65535, 65535, 65535.0f},
        {"\t\n 42 43", 42, 42, 42, 42, 42.0f},
    };
    for (auto const& c : cases) {
        text const t(c.s);
        EXPECT_EQ(t.getlong(), c.l) << c.s;
        EXPECT_EQ(t.getshort(), c.sh) << c.s;
        EXPECT_EQ(t.getushort(), c.us) << c.s;
        EXPECT_EQ(t.getulong(), c.ul) << c.s;
        EXPECT_EQ(t.getfloat(), c.f) << c.s;
    }
    // This value is above the largest signed 32-bit number, so getulong must not go through a
    // signed 32-bit read.
    EXPECT_EQ(text("4000000000").getulong(), 4000000000ul);
}

// Pieces.

TEST(TextPieces, MidLeftRight) {
    text const abc("abc");
    struct {
        char const* name;
        text piece;
        char const* expected;
    } const cases[] = {
        {"mid 0 0 is whole", abc.mid(0, 0), "abc"},
        {"mid at end", abc.mid(3, 1), ""},
        {"mid beyond", abc.mid(10, 0), ""},
        {"mid cut", abc.mid(1, 10), "bc"},
        {"mid inner", abc.mid(1, 1), "b"},
        {"mid 1 0", abc.mid(1, 0), ""},
        {"left 0", abc.left(0), ""},
        {"left 2", abc.left(2), "ab"},
        {"left 10", abc.left(10), "abc"},
        {"right 0", abc.right(0), ""},
        {"right 2", abc.right(2), "bc"},
        {"right 10", abc.right(10), "abc"},
        {"mid of empty", text().mid(0, 0), ""},
    };
    for (auto const& c : cases) {
        EXPECT_STREQ(c.piece.cstring(), c.expected) << c.name;
        // Pieces are given exact buffers, with no room carried over from the text they were taken
        // from.
        EXPECT_EQ(c.piece.buffersize(), c.piece.length() + 1) << c.name;
    }
}

// Search.

struct searchcase {
    char const* hay;
    char const* needle;
    long start;
    long expected;
};

// Search is by exact bytes, so "a" is not found in "Abc". A negative start counts as 0, a start
// past the last possible match gives -1, and an empty or null needle is never found.
TEST(TextSearch, FindReturnsFirstMatchAtOrAfterStart) {
    searchcase const cases[] = {
        {"ab", "ab", 0, 0},      {"abcb", "b", 0, 1}, {"abcb", "b", 2, 3}, {"abcb", "b", 4, -1},
        {"abcb", "b", 99, -1},   {"ab", "ab", -5, 0}, {"", "x", 0, -1},    {"abc", "", 0, -1},
        {"ab", "abc", 0, -1},    {"a:b:", ":", 0, 1}, {"xyz", "yz", 0, 1}, {"Abc", "a", 0, -1},
        {"name.ext", ".", 0, 4},
    };
    for (searchcase const& c : cases) {
        text const hay(c.hay);
        EXPECT_EQ(hay.find(c.needle, c.start), c.expected) << c.hay << " / " << c.needle;
        EXPECT_EQ(hay.find(text(c.needle), c.start), c.expected) << c.hay << " / " << c.needle;
    }
    EXPECT_EQ(text("abc").find(static_cast<char const*>(nullptr), 0), -1);
    EXPECT_EQ(text("abc").find("c"), 2);
}

// The last window is the last position where the needle would still fit: length minus needle
// length. In "abcabc" with "bc" that is 4, and the match there is passed over, so the result is 1.
// Callers can rely on this to skip a trailing separator, as in "c:dir:".
TEST(TextSearch, FindreverseKeepsItsStartRules) {
    searchcase const cases[] = {
        {"a:b:", ":", -1, 1}, // the last window is never examined
        {"name.ext", ".", -1, 4},
        {"c:dir:", ":", -1, 1},
        {"a:b:", ":", 3, 1}, // above the last window start: searches from it
        {"a:b:", ":", 100, 1},
        {"a:b:", ":", -7, 1}, // any negative start searches from the last start
        {"a:b:", ":", 0, -1},
        {"a:b:", ":", 1, 1},
        {"ab", "ab", -1, -1}, // a needle as long as the text
        {"ab", "ab", -2, -1},
        {"ab", "ab", 0, 0},
        {"ab", "ab", 5, 0},
        {"ab", "abc", 1, -1}, // longer than the text
        {"ab", "abc", -1, -1},
        {"xa", "x", 0, 0},
        {"abab", "ab", -1, 0}, // the match at the end is not found
        {"abab", "ab", 1, 0},
        {"abab", "ab", 2, 0},
        {"", "x", -1, -1},
        {"abc", "", -1, -1},
        {"abc", "c", -1, -1},
        {"abc", "c", 2, -1},
        {"abcabc", "bc", -1, 1},
        {"abcabc", "bc", 3, 1},
    };
    for (searchcase const& c : cases) {
        // When needle and text are equally long, position 0 is the only window. A start of 0 or
        // more does examine it, a negative start does not: "ab" in "ab" gives 0 from 5 but -1 from
        // -1.
        text const hay(c.hay);
        EXPECT_EQ(hay.findreverse(c.needle, c.start), c.expected)
            << c.hay << " / " << c.needle << " from " << c.start;
        EXPECT_EQ(hay.findreverse(text(c.needle), c.start), c.expected)
            << c.hay << " / " << c.needle << " from " << c.start;
    }
    EXPECT_EQ(text("a:b:").findreverse(":"), 1);
    // Where long has 32 bits the cast leaves 1, and where it has 64 the start lies far beyond the
    // text. Both must lead to the match at 1, so the start must not be narrowed on the way.
    EXPECT_EQ(text("a:b:").findreverse(":", static_cast<long>(0x100000001ll)), 1);
    EXPECT_EQ(text("ab").findreverse(static_cast<char const*>(nullptr), -1), -1);
}

// Editing.

TEST(TextEdit, InsertBeforePosition) {
    struct {
        char const* start;
        unsigned long pos;
        char const* s;
        char const* expected;
    } const cases[] = {
        {"ac", 1, "b", "abc"},  {"ac", 0, "x", "xac"}, {"ac", 2, "x", "acx"},
        {"ac", 99, "x", "acx"}, {"", 0, "abc", "abc"}, {"ac", 1, "", "ac"},
    };
    for (auto const& c : cases) {
        text a(c.start);
        a.insert(c.pos, c.s);
        EXPECT_STREQ(a.cstring(), c.expected);
        EXPECT_EQ(a.buffersize(), a.length() + 1);
        text b(c.start);
        b.insert(c.pos, text(c.s));
        EXPECT_STREQ(b.cstring(), c.expected);
    }
    text t("ab");
    t.insert(1, static_cast<char const*>(nullptr));
    EXPECT_STREQ(t.cstring(), "ab");
}

// Position 0 with count 0 clears the whole text, whereas a zero count at any other position in the
// table removes nothing. A count past the end removes the rest, and a position past the end does
// nothing.
TEST(TextEdit, RemoveRangesAndNeedles) {
    struct {
        char const* start;
        unsigned long pos;
        unsigned long count;
        char const* expected;
    } const ranges[] = {
        {"abc", 0, 0, ""},   {"abc", 2, 0, "abc"}, {"abc", 1, 1, "ac"},   {"abc", 0, 1, "bc"},
        {"abc", 2, 1, "ab"}, {"abc", 1, 99, "a"},  {"abc", 99, 1, "abc"}, {"abc", 0, 3, ""},
    };
    for (auto const& c : ranges) {
        text t(c.start);
        t.remove(c.pos, c.count);
        EXPECT_STREQ(t.cstring(), c.expected) << c.pos << "," << c.count;
    }

    text cleared("abc");
    cleared.remove(0, 0);
    // Clearing through remove keeps the 4 bytes, as clear() does.
    EXPECT_EQ(cleared.buffersize(), 4u);

    // Removing a needle takes out its first occurrence only, so the second hyphen of "a-b-c" stays
    // until the next call removes it together with the "b".
    text t("a-b-c");
    t.remove("-");
    EXPECT_STREQ(t.cstring(), "ab-c");
    t.remove(text("b-"));
    EXPECT_STREQ(t.cstring(), "ac");
    t.remove("zz");
    t.remove("");
    t.remove(static_cast<char const*>(nullptr));
    EXPECT_STREQ(t.cstring(), "ac");
}

// Only the first match is replaced, and the return value tells whether there was one. An empty
// search string never matches, so it returns false instead of inserting in front.
TEST(TextEdit, ReplaceChangesTheFirstOccurrence) {
    struct {
        char const* start;
        char const* from;
        char const* to;
        bool replaced;
        char const* expected;
    } const cases[] = {
        {"aaa", "a", "b", true, "baa"}, {"abc", "x", "y", false, "abc"},
        {"abc", "b", "", true, "ac"},   {"abc", "bc", "xyz", true, "axyz"},
        {"abc", "", "x", false, "abc"}, {"{p}:x", "{p}", "/opt", true, "/opt:x"},
        {"abc", "abc", "", true, ""},
    };
    for (auto const& c : cases) {
        text a(c.start);
        EXPECT_EQ(a.replace(c.from, c.to), c.replaced) << c.start;
        EXPECT_STREQ(a.cstring(), c.expected) << c.start;
        text b(c.start);
        EXPECT_EQ(b.replace(text(c.from), text(c.to)), c.replaced) << c.start;
        EXPECT_STREQ(b.cstring(), c.expected) << c.start;
    }
    text t("abc");
    // Null is treated like an empty string on either side: as the search string it finds nothing,
    // as the replacement it deletes the match.
    EXPECT_FALSE(t.replace(static_cast<char const*>(nullptr), "x"));
    EXPECT_TRUE(t.replace("b", static_cast<char const*>(nullptr)));
    EXPECT_STREQ(t.cstring(), "ac");
}

// Case and classes (Windows-1252 unless VEK_CODEPAGE says otherwise).

TEST(TextCase, LowerAndUpperOverRanges) {
    // From 0 with count 0 means the whole text, and longer counts stop at the end. Some literals
    // are split in two because a hex escape takes in every hex digit that follows: without the
    // split, the C of "COLE" would become part of the escape.
    struct {
        char const* start;
        bool up;
        unsigned long from;
        unsigned long count;
        char const* expected;
    } const cases[] = {
        {"ABCD", false, 0, 0, "abcd"},
        {"ABCD", false, 1, 2, "AbcD"},
        {"ABCD", false, 2, 99, "ABcd"},
        {"ABCD", false, 10, 5, "ABCD"},
        {"abcd", true, 0, 0, "ABCD"},
        {"abcd", true, 3, 1, "abcD"},
        {"a1-b", true, 0, 0, "A1-B"},
        {"\xC9"
         "COLE",
         false, 0, 0,
         "\xE9"
         "cole"},
        {"\xE9t\xE9", true, 0, 0, "\xC9T\xC9"},
        {"\xC0\xD6\xD8\xDE", false, 0, 0, "\xE0\xF6\xF8\xFE"},
        {"\xFF\x9A\x9C\x9E", true, 0, 0, "\x9F\x8A\x8C\x8E"},
        {"\xDF\xB5\xD7", true, 0, 0, "\xDF\xB5\xD7"}, // no single-byte capitals; not a letter
        {"\xF7", true, 0, 0, "\xF7"},
    };
    for (auto const& c : cases) {
        text t(c.start);
        if (c.up) {
            t.upper(c.from, c.count);
        } else {
            t.lower(c.from, c.count);
        }
        EXPECT_STREQ(t.cstring(), c.expected) << c.start;
    }
    text empty;
    empty.upper();
    EXPECT_STREQ(empty.cstring(), "");
}

// A range passes when no character in it breaks the rule, so the empty text belongs to all four
// classes. Digits have no case: "a1" is neither upper nor lower, although it is alphanumeric.
TEST(TextCase, CharacterClasses) {
    struct {
        char const* s;
        bool alpha, alphanumeric, upper, lower;
    } const cases[] = {
        {"abc", true, true, false, true},          {"ABC", true, true, true, false},
        {"Ab", true, true, false, false},          {"a1", false, true, false, false},
        {"12", false, true, false, false},         {"", true, true, true, true},
        {" ", false, false, false, false},         {"a b", false, false, false, false},
        {"\xE9\xE8\xFF", true, true, false, true}, {"\xC9\xC0", true, true, true, false},
        {"\xDF", true, true, false, true},         {"\xD7", false, false, false, false},
        {"-", false, false, false, false},
    };
    for (auto const& c : cases) {
        text const t(c.s);
        EXPECT_EQ(t.isalpha(0, 0), c.alpha) << c.s;
        EXPECT_EQ(t.isalphanumeric(0, 0), c.alphanumeric) << c.s;
        EXPECT_EQ(t.isupper(0, 0), c.upper) << c.s;
        EXPECT_EQ(t.islower(0, 0), c.lower) << c.s;
    }
    text const mixed("ab1 C");
    EXPECT_TRUE(mixed.isalpha(0, 2));
    EXPECT_FALSE(mixed.isalpha(0, 3));
    EXPECT_TRUE(mixed.isalphanumeric(1, 2));
    EXPECT_TRUE(mixed.isupper(4, 1));
    EXPECT_TRUE(mixed.isupper(4, 99));
    // Away from position 0 a zero count is an empty range and passes like the empty text, although
    // the character at 2 is a digit. The range starting at 99 below is empty in the same way.
    EXPECT_TRUE(mixed.isupper(2, 0));
    EXPECT_TRUE(mixed.islower(99, 5));
}

TEST(TextCase, OtherCodePageFromEnvironment) {
    // Set before any text call in this test, because the class test, the case change and the
    // comparison must all follow the same code page.
    vektest::scopedenv codepage("VEK_CODEPAGE", "windows-1251");
    text t("\xC0\xC1\xC2"); // Cyrillic capitals A, Be, Ve
    EXPECT_TRUE(t.isupper());
    t.lower();
    EXPECT_STREQ(t.cstring(), "\xE0\xE1\xE2");
    EXPECT_TRUE(t.islower());
    EXPECT_EQ(text("\xE0").compare("\xC1"), 1); // a before Be, whatever the case
}

// An integer is any number of minus signs followed by any number of digits, where either part may
// be missing; a plus sign or a space is refused. The float form also allows one point anywhere
// after the signs, but no exponent. These tests check the form only, so "", "-" and "--1" pass.
TEST(TextNumbers, IntegerAndFloatForms) {
    struct {
        char const* s;
        bool integer, floating;
    } const cases[] = {
        {"", true, true},      {"-", true, true},    {"-12", true, true},     {"--1", true, true},
        {"0", true, true},     {"1-", false, false}, {"+1", false, false},    {" 1", false, false},
        {"1.0", false, true},  {"1.5", false, true}, {"-0.25", false, true},  {".5", false, true},
        {"5.", false, true},   {".", false, true},   {"1.2.3", false, false}, {"1e5", false, false},
        {"-1-", false, false}, {"-.5", false, true}, {"1-.5", false, false},
    };
    for (auto const& c : cases) {
        text const t(c.s);
        EXPECT_EQ(t.isinteger(0, 0), c.integer) << '"' << c.s << '"';
        EXPECT_EQ(t.isfloat(0, 0), c.floating) << '"' << c.s << '"';
    }
    EXPECT_TRUE(text("a12").isinteger(1, 2));
    EXPECT_FALSE(text("a12").isinteger(0, 2));
    EXPECT_TRUE(text("x1.5y").isfloat(1, 3));
}

// Comparison.

TEST(TextCompare, ResultsAndOperators) {
    EXPECT_FALSE(text("Abc") == text("abc"));
    EXPECT_FALSE(text("Abc") == "abc");
    EXPECT_TRUE(text("Abc") != "abc");
    EXPECT_EQ(text("Abc").comparenocase("abc"), 2);
    EXPECT_EQ(text("Abc").comparenocase(text("ABC")), 2);
    EXPECT_EQ(text("a").compare("b"), 1);
    EXPECT_EQ(text("b").compare(text("a")), 3);
    EXPECT_EQ(text("abc").compare("abc"), 2);
    EXPECT_EQ(text().compare(""), 2);
    EXPECT_EQ(text().compare("a"), 1);
    EXPECT_TRUE(text("a") < "b");
    EXPECT_TRUE(text("a") < text("b"));
    EXPECT_FALSE(text("b") < "a");
    EXPECT_TRUE(text("b") > "a");
    EXPECT_TRUE(text("b") > text("a"));
    EXPECT_FALSE(text("a") > "a");
    EXPECT_FALSE(text("a") < "a");
    EXPECT_TRUE(text("a") == text("a"));
    EXPECT_FALSE(text("a") != "a");
}

// 0 lies outside the three normal results, so a null argument is neither less, equal nor greater.
// Since equality asks for 2, == is false and != is true.
TEST(TextCompare, NullCStringFailsTheComparison) {
    text const t("a");
    EXPECT_EQ(t.compare(static_cast<char const*>(nullptr)), 0);
    EXPECT_EQ(t.comparenocase(static_cast<char const*>(nullptr)), 0);
    EXPECT_FALSE(t == static_cast<char const*>(nullptr));
    EXPECT_TRUE(t != static_cast<char const*>(nullptr));
}

// By bytes "abc" would come after "Abc", since 'a' is 0x61 and 'A' is 0x41, and the accented text
// would come after "f". Here both come first. Digits are compared as characters and not as
// numbers, so "10" precedes "9".
TEST(TextCompare, CollatesLikeAWordListNotByBytes) {
    vektest::scopedenv locale("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(text("abc").compare("Abc"), 1);     // lower case first
    EXPECT_EQ(text("Abc").compare("abd"), 1);     // letters before case
    EXPECT_EQ(text("\xE9t\xE9").compare("f"), 1); // accented e sorts with e
    EXPECT_EQ(text("e").compare("\xE9"), 1);
    EXPECT_EQ(text("\xC9").comparenocase("\xE9"), 2);
    EXPECT_NE(text("e").comparenocase("\xE9"), 2); // accents still count
    EXPECT_EQ(text("10").compare("9"), 1);
}

// The hyphen has weight and sorts before letters. Were it skipped, "co-op" would compare as "coop"
// and land after "coa", giving 3 instead of 1.
TEST(TextCompare, HyphenAndApostropheSortAsSymbols) {
    vektest::scopedenv locale("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(text("co-op").compare("coa"), 1);
    EXPECT_EQ(text("coa").compare("co-op"), 3);
    EXPECT_EQ(text("it's").compare("ita"), 1);
    EXPECT_EQ(text("co-op").compare("coop"), 1);
}

// The same letters change their order with LC_ALL, so a sorted list is valid only for the locale
// it was sorted under. Each block sets its own locale in its own scope.
TEST(TextCompare, FollowsTheUserLocale) {
    char const* const aumlaut = "\xE4";
    {
        vektest::scopedenv locale("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(text("\xC4rger").compare("Bahn"), 1); // A-umlaut sorts with A
        EXPECT_EQ(text(aumlaut).compare("z"), 1);
    }
    {
        vektest::scopedenv locale("LC_ALL", "sv_SE.UTF-8");
        EXPECT_EQ(text(aumlaut).compare("z"), 3); // a letter after z
    }
    {
        vektest::scopedenv locale("LC_ALL", "fr_CA.UTF-8");
        EXPECT_EQ(text("cot\xE9").compare("c\xF4te"), 3); // accents weighed from the end
    }
    {
        // Even the "C" locale does not fall back to byte order: A-umlaut is still sorted before
        // "Bahn", although its byte is higher than that of 'B'.
        vektest::scopedenv locale("LC_ALL", "C");
        EXPECT_EQ(text("cot\xE9").compare("c\xF4te"), 1);
        EXPECT_EQ(text("\xC4rger").compare("Bahn"), 1);
    }
}

// Checks what sorting and lookup depend on: each pair has one of three results, swapping the sides
// mirrors it, and "less" carries over from a to b to c. The control characters use octal escapes
// where a letter follows, because those end after three digits.
TEST(TextCompare, OrderIsTotalAndEqualOnlyForIdenticalBytes) {
    vektest::scopedenv locale("LC_ALL", "en_US.UTF-8");
    // "a\x01b" and "ab" are equal to the collation (control characters carry no weight).
    std::vector<text> const texts = {
        "",      "a",    "A",   "a\x01", "\001a", "a\001b", "ab", "AB",
        "co-op", "coop", "coa", "it's",  "its",   "\xE9",   "e",  "E",
        "\xC9",  "a b",  "ab ", "\x7F",  "\x81",  "\x8D",   "1",  "\xB9",
    };
    for (text const& a : texts) {
        for (text const& b : texts) {
            int const ab = a.compare(b);
            int const ba = b.compare(a);
            ASSERT_TRUE(ab >= 1 && ab <= 3);
            // Texts the collation finds equal still need a fixed order, so a tie has to be settled
            // by some further comparison. Otherwise == would be true for different contents.
            EXPECT_EQ(ab == 2, std::strcmp(a.cstring(), b.cstring()) == 0)
                << a.cstring() << " / " << b.cstring();
            // Swapping the sides turns 1 into 3 and leaves 2 as it is, hence 4 minus the result.
            EXPECT_EQ(ab, 4 - ba) << a.cstring() << " / " << b.cstring();
            for (text const& c : texts) {
                if (ab == 1 && b.compare(c) == 1) {
                    EXPECT_EQ(a.compare(c), 1);
                }
            }
        }
    }
    std::vector<text> sorted = texts;
    // std::sort requires a consistent ordering and has undefined behaviour without one, so the
    // loops above check exactly the properties this call relies on.
    std::sort(sorted.begin(), sorted.end(), [](text const& x, text const& y) { return x < y; });
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](text const& x, text const& y) { return x < y; }));
}

// Ignoring case must not ignore anything else: a control character without collation weight, an
// accent or a longer text still makes the two sides unequal.
TEST(TextCompare, NoCaseIsEqualExactlyForCaseVariants) {
    struct {
        char const* a;
        char const* b;
        bool equal;
    } const cases[] = {
        {"ABC", "abc", true},
        {"\xC9"
         "cole",
         "\xE9"
         "COLE",
         true},
        {"\x8A\x9F", "\x9A\xFF", true},
        {"a\x01"
         "b",
         "AB", false},
        {"ab", "abc", false},
        {"e", "\xE9", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(text(c.a).comparenocase(c.b) == 2, c.equal) << c.a << " / " << c.b;
        int const ab = text(c.a).comparenocase(c.b);
        int const ba = text(c.b).comparenocase(c.a);
        EXPECT_EQ(ab, 4 - ba);
    }
}

// Stored form.

TEST(TextStored, WriteReadAndSize) {
    text t("abc");
    // size() is one more than write() uses: 4 + 3 + 1 = 8 against 7 bytes written. It is enough to
    // reserve a buffer, but the next item starts at the pointer write() returns and not at size().
    EXPECT_EQ(t.size(), 8u);
    unsigned char buffer[16];
    // The fill value makes a stray write visible: byte 7, just behind the stored text, must still
    // hold it afterwards.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(t.write(buffer), buffer + 7);
    unsigned char const expected[] = {3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(std::memcmp(buffer, expected, 7), 0);
    EXPECT_EQ(buffer[7], 0xEE);

    text r("previous content");
    EXPECT_EQ(r.read(buffer), buffer + 7);
    EXPECT_STREQ(r.cstring(), "abc");
    EXPECT_EQ(r.length(), 3u);
    // Reading reuses a buffer that is large enough. The previous 16 characters and terminator had
    // taken 17 bytes, and these are kept for "abc".
    EXPECT_EQ(r.buffersize(), 17u);

    text empty;
    EXPECT_EQ(empty.size(), 5u);
    EXPECT_EQ(empty.write(buffer), buffer + 4);
    EXPECT_EQ(buffer[0] | buffer[1] | buffer[2] | buffer[3], 0);
    EXPECT_EQ(r.read(buffer), buffer + 4);
    EXPECT_STREQ(r.cstring(), "");
}

// The returned pointer moves on by the stored count even when fewer characters are kept. This
// keeps the reader in step with the data: 7 bytes are passed although the text ends at the NUL.
TEST(TextStored, ReadMeasuresAsCStringAndCutsToTheWorkArea) {
    unsigned char const nul[] = {3, 0, 0, 0, 'a', 0, 'b'};
    text t;
    EXPECT_EQ(t.read(const_cast<unsigned char*>(nul)), nul + 7);
    EXPECT_EQ(bytes(t), "a");

    std::vector<unsigned char> big(4 + 70000, 'x');
    // The count 70000 is 0x11170, stored from the lowest byte up as 70, 11, 01, 00. All 70000
    // bytes are passed over, but the text keeps only 65534 of them.
    big[0] = 0x70;
    big[1] = 0x11;
    big[2] = 0x01;
    big[3] = 0;
    EXPECT_EQ(t.read(big.data()), big.data() + 4 + 70000);
    EXPECT_EQ(t.length(), 65534u);
}

// Language ids and resources.

class TextLocale : public ::testing::Test {
  protected:
    void TearDown() override { vekutil::setlocaleid("EN"); }
};

// Only ids of exactly two characters are accepted, and they are stored in upper case. Anything
// else, null included, leaves the current id in place, so "DE" outlasts four unsuitable calls.
TEST_F(TextLocale, SetlocaleidTakesTwoLettersUpperCased) {
    EXPECT_STREQ(vekutil::getlocaleid(), "EN");
    vekutil::setlocaleid("de");
    EXPECT_STREQ(vekutil::getlocaleid(), "DE");
    vekutil::setlocaleid("deu");
    vekutil::setlocaleid("");
    vekutil::setlocaleid("f");
    vekutil::setlocaleid(nullptr);
    EXPECT_STREQ(vekutil::getlocaleid(), "DE");
    vekutil::setlocaleid("Fr");
    EXPECT_STREQ(vekutil::getlocaleid(), "FR");
}

// Each language has a fixed offset. An id without one, such as "XX", gives 0 and so shares the
// value of "EN", and lower case "es" gives the same offset as "ES".
TEST_F(TextLocale, OffsetsOfTheLanguageIds) {
    struct {
        char const* id;
        unsigned short offset;
    } const cases[] = {
        {"EN", 0},     {"US", 0},     {"XX", 0},     {"DE", 2000},  {"FR", 4000},
        {"NL", 6000},  {"IT", 8000},  {"ES", 10000}, {"PG", 12000}, {"JP", 14000},
        {"KR", 18000}, {"CN", 20000}, {"TW", 22000}, {"es", 10000},
    };
    for (auto const& c : cases) {
        vekutil::setlocaleid(c.id);
        EXPECT_EQ(vekutil::getlocaleadd(), c.offset) << c.id;
    }
}

// A failed load must not clear the text, so a caller can put a default in first and load over it.
// A failed loadappend adds nothing.
TEST_F(TextLocale, MissingResourceLeavesTheTextUnchanged) {
    vekutil::setlocaleid("DE");
    text t("kept");
    t.load(0, 60000);
    EXPECT_STREQ(t.cstring(), "kept");
    t.loadappend(0, 60000);
    EXPECT_STREQ(t.cstring(), "kept");
    // The constructor has no earlier content to keep, so a resource that cannot be found leaves an
    // empty text.
    text constructed(vek::platform::ulongptr{0}, 60000ul);
    EXPECT_STREQ(constructed.cstring(), "");
}

} // namespace
