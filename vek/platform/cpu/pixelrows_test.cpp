// Tests of the row primitives: every implementation this processor runs, and the one chosen,
// against the plain definition, over many widths and alignments.
#include "vek/platform/cpu/pixelrows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vek::platform {

// Names the implementation in failure messages.
void PrintTo(pixelrowkernels const& kernels, std::ostream* out) {
    *out << kernels.name;
}

} // namespace vek::platform

namespace {

using vek::platform::pixelrowfunction;
using vek::platform::pixelrowkernels;

void addalphadefinition(unsigned char const* s, unsigned char* d, std::uint32_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        d[4 * x] = s[3 * x];
        d[4 * x + 1] = s[3 * x + 1];
        d[4 * x + 2] = s[3 * x + 2];
        d[4 * x + 3] = 255;
    }
}

void dropalphadefinition(unsigned char const* s, unsigned char* d, std::uint32_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        d[3 * x] = s[4 * x];
        d[3 * x + 1] = s[4 * x + 1];
        d[3 * x + 2] = s[4 * x + 2];
    }
}

std::vector<std::uint32_t> widths() {
    std::vector<std::uint32_t> all;
    for (std::uint32_t w = 0; w <= 67; ++w) {
        all.push_back(w);
    }
    for (std::uint32_t w : {95u, 96u, 97u, 127u, 128u, 129u, 720u, 1923u}) {
        all.push_back(w);
    }
    return all;
}

constexpr std::size_t sourceoffsets[] = {0, 1, 2, 3, 5, 7, 13};
constexpr std::size_t destinationoffsets[] = {0, 1, 3, 6, 15};
constexpr std::size_t guard = 16;
constexpr unsigned char guardbyte = 0x5a;

// Bytes that differ from pixel to pixel and from width to width, alpha bytes included.
std::vector<unsigned char> noise(std::size_t count, std::uint32_t seed) {
    std::vector<unsigned char> bytes(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

// Runs one primitive on every width and pair of alignments. The source ends where its pixels
// end, so that a read past them falls outside the allocation; the destination has guard bytes
// on both sides, which must keep their value.
void expectsame(pixelrowfunction tested, pixelrowfunction definition, std::size_t frombytes,
                std::size_t tobytes) {
    for (std::uint32_t width : widths()) {
        for (std::size_t so : sourceoffsets) {
            for (std::size_t dof : destinationoffsets) {
                std::vector<unsigned char> const source = noise(so + width * frombytes, width);
                std::size_t const total = guard + dof + width * tobytes + guard;
                std::vector<unsigned char> expected(total, guardbyte);
                std::vector<unsigned char> actual(total, guardbyte);
                definition(source.data() + so, expected.data() + guard + dof, width);
                tested(source.data() + so, actual.data() + guard + dof, width);
                ASSERT_EQ(actual, expected) << "width " << width << ", source offset " << so
                                            << ", destination offset " << dof;
            }
        }
    }
}

std::vector<pixelrowkernels> implementations() {
    std::vector<pixelrowkernels> all = vek::platform::pixelrowvariants();
    all.push_back({"chosen", vek::platform::addalpharow, vek::platform::dropalpharow});
    return all;
}

class PixelRows : public testing::TestWithParam<pixelrowkernels> {};

TEST_P(PixelRows, AddsOpaqueAlphaLikeTheDefinition) {
    expectsame(GetParam().addalpha, addalphadefinition, 3, 4);
}

TEST_P(PixelRows, DropsAlphaLikeTheDefinition) {
    expectsame(GetParam().dropalpha, dropalphadefinition, 4, 3);
}

INSTANTIATE_TEST_SUITE_P(Implementations, PixelRows, testing::ValuesIn(implementations()),
                         [](testing::TestParamInfo<pixelrowkernels> const& info) {
                             return std::string(info.param.name);
                         });

TEST(PixelRowVariants, StartWithThePortableImplementation) {
    std::vector<pixelrowkernels> const variants = vek::platform::pixelrowvariants();
    ASSERT_FALSE(variants.empty());
    EXPECT_EQ(std::string(variants.front().name), "portable");
}

} // namespace
