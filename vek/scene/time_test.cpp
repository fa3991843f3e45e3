// Tests of the transition clock: derived values, the stored record and the display codes.
#include "vek/scene/time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using vek::time;
using vekutil::text;

// Checks the clock in two ways: plain tests cover its fields, the 16-byte record and the derived
// numbers, and a parameterised test covers the display codes. makeclock builds the clocks for
// both. Each codecase travels through the TimeCode fixture into Formats, which converts one value
// and compares the text, so a new code example needs only a row in one of the lists. Expected
// codes follow truncating arithmetic, with timecode, film and drop-frame values also passing
// through single floats.
time makeclock(std::int32_t rate, std::int32_t scale, std::int32_t length = 0,
               std::int32_t position = 0) {
    time t;
    t.rate = rate;
    t.scale = scale;
    t.length = length;
    t.position = position;
    return t;
}

TEST(Time, NewAndClearedClocksAreZero) {
    time t;
    EXPECT_EQ(t, makeclock(0, 0, 0, 0));
    t = makeclock(25, 1, 100, 7);
    t.clear();
    EXPECT_EQ(t.rate, 0);
    EXPECT_EQ(t.scale, 0);
    EXPECT_EQ(t.length, 0);
    EXPECT_EQ(t.position, 0);
}

// Each variant differs from base in exactly one field, so a field left out of the comparison makes
// one of them fail.
TEST(Time, EqualityComparesEveryField) {
    time const base = makeclock(25, 1, 100, 7);
    time const variants[] = {makeclock(24, 1, 100, 7), makeclock(25, 2, 100, 7),
                             makeclock(25, 1, 101, 7), makeclock(25, 1, 100, -1)};
    for (time const& other : variants) {
        EXPECT_FALSE(base == other);
        EXPECT_TRUE(base != other);
    }
    time const copy = base;
    EXPECT_TRUE(copy == base);
    EXPECT_FALSE(copy != base);
}

// Checks order and byte order together: 2997 is 0x0BB5 and is stored as B5 0B 00 00, and -1 fills
// its four bytes with FF.
TEST(Time, RecordIsFourLittleEndianFields) {
    EXPECT_EQ(time::size(), 16u);
    time t = makeclock(2997, 100, 0x01020304, -1);
    // Four bytes longer than the record, so that a write past the end shows in byte 16.
    unsigned char buffer[20] = {};
    EXPECT_EQ(t.write(buffer), buffer + 16);
    unsigned char const expected[16] = {0xB5, 0x0B, 0, 0, 100,  0,    0,    0,
                                        4,    3,    2, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(buffer[i], expected[i]) << "byte " << i;
    }
    EXPECT_EQ(buffer[16], 0) << "write stores 16 bytes only";

    time back;
    EXPECT_EQ(back.read(buffer), buffer + 16);
    EXPECT_EQ(back, t);
}

// The bytes run from 0x80 to 0xE9, all different and all with the top bit set. All four fields
// therefore read as negative numbers, and the sign must survive the way back.
TEST(Time, ReadThenWriteReproducesTheBytes) {
    unsigned char record[16];
    for (int i = 0; i < 16; ++i) {
        record[i] = static_cast<unsigned char>(0x80 + i * 7);
    }
    time t;
    t.read(record);
    unsigned char again[16];
    t.write(again);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(again[i], record[i]) << "byte " << i;
    }
}

// A clock and the four numbers it must yield.
struct derivedcase {
    time clock;
    float timebase;
    long totalsamples;
    long currentsample;
    float currentpercent;
};

// Division truncates toward zero: -7 / 2 gives -3 and -3 / 2 gives -1. With a scale of 0 the time
// base and both sample counts are 0, yet the percentage is still 1.0 because it uses only length
// and position. A position of -1 is not treated specially and gives a small negative fraction.
TEST(Time, DerivedValues) {
    std::int32_t const lowest = std::numeric_limits<std::int32_t>::min();
    derivedcase const cases[] = {
        {makeclock(25, 1, 100, 50), 25.0f, 100, 50, 0.5f},
        {makeclock(2997, 100, 1099, -1), 29.97f, 10, 0, -1.0f / 1099.0f},
        {makeclock(30000, 1001, 10, 7), 30000.0f / 1001.0f, 0, 0, 0.7f},
        {makeclock(25, 2, -7, -3), 12.5f, -3, -1, 3.0f / 7.0f},
        {makeclock(25, 0, 100, 100), 0.0f, 0, 0, 1.0f},
        {makeclock(25, 1, 0, 5), 25.0f, 0, 5, 0.0f},
        // The most negative length divided by -1 does not overflow.
        {makeclock(1, -1, lowest, 0), -1.0f, static_cast<long>(2147483648ll), 0, 0.0f},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock.rate << "/" << c.clock.scale << " length "
                                        << c.clock.length << " position " << c.clock.position);
        EXPECT_EQ(c.clock.timebase(), c.timebase);
        EXPECT_EQ(c.clock.totalsamples(), c.totalsamples);
        EXPECT_EQ(c.clock.currentsample(), c.currentsample);
        EXPECT_EQ(c.clock.currentpercent(), c.currentpercent);
    }
}

// One conversion: the clock, the value in ticks, the style and precision, and the exact text
// expected.
struct codecase {
    std::int32_t rate;
    std::int32_t scale;
    long value;
    unsigned short style;
    unsigned long precision;
    char const* code;
};

class TimeCode : public testing::TestWithParam<codecase> {};

TEST_P(TimeCode, Formats) {
    codecase const& c = GetParam();
    // Length and position stay 0, as the code depends only on rate, scale and the value passed in.
    time const t = makeclock(c.rate, c.scale, 0, 0);
    // Starts with other text so that each style, including those that give an empty text, must
    // replace it.
    text code("previous");
    EXPECT_TRUE(t.converttocode(c.value, code, c.style, c.precision));
    EXPECT_STREQ(code.cstring(), c.code);
}

// One or more examples for styles 1, 2, 3, 5, 6 and 7. In the third row 180123 / 2 samples are
// counted in tenths as 900615; at 250 tenths a second that is one hour, 2 seconds, 11 frames and 5
// tenths.
INSTANTIATE_TEST_SUITE_P(WorkedResults, TimeCode,
                         testing::Values(codecase{25, 1, 90061, 2, 0, "01:00:02:11"},
                                         codecase{25, 1, 90061, 2, 1, "01:00:02:11(.0)"},
                                         codecase{50, 2, 180123, 2, 1, "01:00:02:11(.5)"},
                                         codecase{30, 1, 1799, 3, 0, "00;00;59;29"},
                                         codecase{30, 1, 1800, 3, 0, "00;01;00;02"},
                                         codecase{2997, 100, 180000, 1, 0, "00;01;15;00"},
                                         codecase{25, 2, 101, 5, 1, "50 (.1)"},
                                         codecase{25, 1, 100, 6, 0, "2 + 20"},
                                         codecase{25, 2, 101, 7, 1, "3 + 2 (.10)"},
                                         codecase{24, 1, 10368000, 1, 0, "120:00:00:00"}));

// Precision p splits a frame into 10 * p parts and pads that part to p digits: with precision 2,
// 39 ticks at 20 a sample are one frame and 19 twentieths. Two digits are a minimum, so 100 hours
// print in full.
INSTANTIATE_TEST_SUITE_P(
    Timecode, TimeCode,
    testing::Values(codecase{24, 1, 0, 1, 0, "00:00:00:00"},
                    codecase{24, 1, 86399, 1, 0, "00:59:59:23"},
                    codecase{30, 1, 108000, 4, 0, "01:00:00:00"},
                    codecase{30, 1, 3600L * 30 * 100, 4, 0, "100:00:00:00"},
                    // Ticks inside a sample: the sub-frame part counts tenths or twentieths.
                    codecase{250, 10, 253, 2, 1, "00:00:01:00(.3)"},
                    codecase{500, 20, 20, 2, 2, "00:00:00:01(.00)"},
                    codecase{500, 20, 19, 2, 2, "00:00:00:00(.19)"},
                    codecase{500, 20, 39, 2, 2, "00:00:00:01(.19)"},
                    codecase{500, 20, 10, 2, 2, "00:00:00:00(.10)"},
                    // Any clock at rate 2997 separates with ";".
                    codecase{2997, 100, 180000, 2, 0, "00;01;12;00"},
                    codecase{2997, 100, 180000, 4, 0, "00;01;00;00"},
                    codecase{2997, 1, 1, 4, 1, "00;00;00;01(.0)"}));

// The dropped numbers are added to the real frame count: 1800 frames gain 2, while 17982 gain 2 *
// (9 - 0) = 18 and land on ten minutes exactly. Semicolons appear even for a clock at rate 30,
// since the conversion works on an internal clock at rate 2997.
INSTANTIATE_TEST_SUITE_P(DropFrame, TimeCode,
                         testing::Values(codecase{30, 1, 0, 3, 0, "00;00;00;00"},
                                         codecase{30, 1, 3598, 3, 0, "00;02;00;00"},
                                         codecase{30, 1, 17982, 3, 0, "00;10;00;00"},
                                         codecase{30, 1, 18000, 3, 0, "00;10;00;18"},
                                         codecase{60, 2, 3601, 3, 1, "00;01;00;02(.5)"},
                                         codecase{2997, 100, 180000, 3, 0, "00;01;00;02"}));

// Style 5 prints leftover ticks as they are, and its precision only switches them on. Film styles
// split a frame into 10 * (p + 1) parts: 67 ticks at 4 a sample are 16.75 frames, or 670
// fortieths, which is one foot of 640 and 30 left over.
INSTANTIATE_TEST_SUITE_P(
    CountsAndFilm, TimeCode,
    testing::Values(codecase{25, 1, 1234, 5, 0, "1234"}, codecase{25, 3, 100, 5, 2, "33 (.1)"},
                    codecase{25, 1, 39, 6, 0, "0 + 39"}, codecase{25, 1, 40, 6, 0, "1 + 0"},
                    codecase{25, 2, 3, 6, 1, "0 + 1 (.10)"}, codecase{25, 1, 16, 7, 0, "1 + 0"},
                    codecase{25, 4, 67, 7, 3, "1 + 0 (.30)"}));

// An unknown style still succeeds; it is the text that comes out empty.
INSTANTIATE_TEST_SUITE_P(OtherStylesAreEmpty, TimeCode,
                         testing::Values(codecase{25, 1, 100, 0, 0, ""},
                                         codecase{25, 1, 100, 8, 1, ""},
                                         codecase{25, 1, 100, 65535, 0, ""}));

// Negative positions: the divisions truncate toward zero, so timecode parts carry a sign and
// the unsigned styles print the 32-bit two's-complement value.
INSTANTIATE_TEST_SUITE_P(NegativePositions, TimeCode,
                         testing::Values(codecase{25, 1, -90061, 2, 0, "-1:00:-2:-11"},
                                         codecase{25, 1, -1, 5, 0, "4294967295"},
                                         codecase{25, 2, -3, 5, 1, "4294967295 (.4294967295)"},
                                         codecase{25, 1, -40, 6, 0, "4294967295 + 0"}));

// The refusal comes before the style is looked at, so it also holds for the unknown styles 0 and
// 8, and the caller's text survives.
TEST(Time, CodeNeedsRateAndScale) {
    time const clocks[] = {makeclock(0, 1), makeclock(25, 0), makeclock(0, 0)};
    for (time const& t : clocks) {
        for (unsigned short style = 0; style <= 8; ++style) {
            text code("kept");
            EXPECT_FALSE(t.converttocode(100, code, style, 1)) << "style " << style;
            EXPECT_STREQ(code.cstring(), "kept");
        }
    }
}

TEST(Time, ValuesBeyondSinglePrecisionFollowItsRounding) {
    // 16,777,217 is not a float: it rounds to 16,777,216 before the division.
    time const t = makeclock(30, 1);
    text rounded;
    text exact;
    // Exact arithmetic would end this code in 17; the shared result shows that the rounding takes
    // place.
    ASSERT_TRUE(t.converttocode(16777217, rounded, 4, 0));
    ASSERT_TRUE(t.converttocode(16777216, exact, 4, 0));
    EXPECT_STREQ(rounded.cstring(), "155:20:40:16");
    EXPECT_STREQ(exact.cstring(), "155:20:40:16");
}

// The result is 0 even for texts that converttocode itself can produce, so the two methods are not
// inverses.
TEST(Time, ConvertToTimeParsesNothing) {
    time const t = makeclock(25, 1, 1000, 10);
    char const* inputs[] = {"", "01:00:02:11", "1234", "3 + 2 (.10)"};
    for (char const* input : inputs) {
        for (unsigned short style = 0; style <= 8; ++style) {
            EXPECT_EQ(t.converttotime(text(input), style, 1), 0) << input;
        }
    }
}

} // namespace
