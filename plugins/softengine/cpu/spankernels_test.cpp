// Every span kernel this processor runs against the portable one, pixel for pixel and depth for
// depth, over spans of many lengths, starting columns and row alignments, with textures sampled
// inside, across and beyond their edges.
#include "plugins/softengine/cpu/spankernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace softengine {

// Runs the portable kernels and each variant from spanvariants() on the same generated spans and
// demands identical results, bit for bit. Each parametrised test starts its own generator from the
// fixed seed, draws a case, lets both kernels write to separate copies of the buffers and compares
// them. All cases of a test come from one running sequence, so adding, removing or reordering a
// draw changes the cases after it. PrintTo gives gtest a readable name for the parameter and sits
// in the kernels' own namespace, where gtest's lookup finds it.
void PrintTo(spankernels const& kernels, std::ostream* out) {
    *out << kernels.name;
}

} // namespace softengine

namespace {

using softengine::copiedspan;
using softengine::spancover;
using softengine::spankernels;
using softengine::texturedspan;

// A small generator, so that every run sees the same cases.
struct numbers {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::uint32_t next() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Keeps the high bits, which are the better mixed ones in a generator of this kind;
        // results run from 0 to 2^31 - 1.
        return std::uint32_t(state >> 33);
    }
    // n must be above 0, as the remainder is undefined for 0; the result runs from 0 to n - 1.
    int below(int n) { return int(next() % std::uint32_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

// A picture of odd size whose pixels all differ, alpha bytes included.
struct picture {
    std::vector<std::uint32_t> pixels;
    softengine::texture tex;
    picture(int w, int h, softengine::swizzle order, numbers& n) : pixels(std::size_t(w * h)) {
        for (std::uint32_t& p : pixels) {
            p = n.next();
        }
        // tex points into pixels, so a copied picture would still read the original's buffer.
        // Moving one is fine, because the vector's storage goes along with it.
        tex.top = reinterpret_cast<unsigned char const*>(pixels.data());
        tex.stride = std::ptrdiff_t(w) * 4;
        tex.width = w;
        tex.height = h;
        tex.order = order;
    }
};

// The row and depth buffers one kernel draws into, with room on both sides that must stay as
// it was.
struct canvas {
    // One more than the 8 that place() subtracts, so even alignment 0 leaves a guard element
    // before pixel 0.
    static constexpr int margin = 9;
    std::vector<std::uint32_t> row;
    std::vector<float> depth;
    canvas(int width, numbers& n)
        : row(std::size_t(width + 2 * margin)), depth(std::size_t(width + 2 * margin)) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = n.next();
            int const kind = n.below(10);
            // NaN and infinity are put in because they test the comparison itself: the portable
            // kernel draws over both, and a variant that compares the other way round would differ
            // at NaN.
            depth[i] = kind == 0   ? std::numeric_limits<float>::quiet_NaN()
                       : kind == 1 ? std::numeric_limits<float>::infinity()
                                   : float(n.below(1000)) / 1000.0f;
        }
    }
    bool operator==(canvas const& o) const {
        // Depths are compared as bytes because NaN is not equal to itself; this also tells 0 from
        // -0.
        return row == o.row && std::memcmp(depth.data(), o.depth.data(), depth.size() * 4) == 0;
    }
};

spancover randomcover(numbers& n, int width, int longest = 50) {
    spancover c;
    c.first = n.below(10);
    // Spans hold 1 to `longest` pixels, cut at the row's end; they are never empty.
    c.last = std::min(width - 1, c.first + n.below(longest));
    // From -0.1 to just under 1.1, while the finite depths in a canvas lie from 0 to 0.999, so the
    // test both passes and fails.
    c.z0 = float(n.below(1200)) / 1000.0f - 0.1f;
    c.dz = (float(n.below(200)) - 100.0f) / 40000.0f;
    c.tested = n.chance(70);
    c.blended = n.chance(40);
    // below(257) makes 256, the full weight, possible as well as 0.
    c.alpha = c.blended ? n.below(257) : 256;
    c.tinted = n.chance(40);
    c.tintr = c.tinted ? n.below(257) : 256;
    c.tintg = c.tinted ? n.below(257) : 256;
    c.tintb = c.tinted ? n.below(257) : 256;
    return c;
}

void place(spancover& c, canvas& k, int alignment, bool withdepth) {
    // Puts pixel 0 at index alignment + 1, so alignments 0 to 7 try every start within eight
    // elements. With width 64 the buffer has 82 elements, and the last pixel lands at 71 at most,
    // leaving guards on both sides.
    c.row = k.row.data() + canvas::margin + alignment - 8;
    c.depth = withdepth ? k.depth.data() + canvas::margin + alignment - 8 : nullptr;
}

// Positions in 32.32 picture pixels for a piece of `length` pixels: inside the picture, or
// anywhere around it; a few steps are exactly one pixel or none.
softengine::texelsteps randomsteps(numbers& n, softengine::texture const& tex, int length) {
    std::int64_t const one = std::int64_t(1) << 32;
    softengine::texelsteps p;
    // The shift by 13 takes -2^19..2^19 to -2^32..2^32, so a step is at most one picture pixel per
    // drawn pixel; q gets half that.
    p.ds = n.chance(10) ? one : std::int64_t(n.below(1 << 20) - (1 << 19)) << 13;
    p.dq = n.chance(10) ? 0 : std::int64_t(n.below(1 << 20) - (1 << 19)) << 12;
    if (n.chance(50)) {
        p.ds /= 64;
        p.dq /= 64;
        // The farthest the piece can move from its first position, whichever way it steps.
        std::int64_t const reachs = std::abs(p.ds) * length, reachq = std::abs(p.dq) * length;
        // The room left for the first position once the reach is taken off at both ends. Starting
        // at reachs or later and before reachs + spans, the piece stays between 0 and width - 2,
        // which is what `inside` promises to a kernel that then skips its edge handling.
        std::int64_t const spans = std::int64_t(tex.width - 2) * one - 2 * reachs;
        std::int64_t const spanq = std::int64_t(tex.height - 2) * one - 2 * reachq;
        // When the picture is too small for the reach, the piece falls through to the free
        // positions below, with its steps already made small.
        if (spans > 0 && spanq > 0) {
            p.inside = true;
            p.s = reachs + std::int64_t(n.next()) % spans;
            p.q = reachq + std::int64_t(n.next()) % spanq;
            return p;
        }
    }
    // Whole pixels from -30 to 49 plus a fraction; the widest picture has 37, so both edges are
    // overrun and repeating matters.
    p.s = (std::int64_t(n.below(80)) - 30) * one + std::int64_t(n.next());
    p.q = (std::int64_t(n.below(60)) - 25) * one + std::int64_t(n.next());
    return p;
}

class spankernel : public ::testing::TestWithParam<spankernels> {};

TEST_P(spankernel, texturedspansmatchtheportablekernel) {
    spankernels const portable = softengine::portablespans();
    numbers n;
    std::vector<picture> pictures;
    pictures.emplace_back(37, 23, softengine::swizzle::bgra, n);
    pictures.emplace_back(5, 3, softengine::swizzle::bgra, n);
    // The one picture in the other byte order; the two above share bgra and differ in size only.
    pictures.emplace_back(11, 7, softengine::swizzle::argb, n);
    for (int trial = 0; trial < 6000; ++trial) {
        picture const& pic = pictures[std::size_t(n.below(3))];
        int const alignment = n.below(8);
        int const width = 64;
        texturedspan t;
        t.cover = randomcover(n, width);
        t.tex = &pic.tex;
        bool const withdepth = n.chance(70);
        int const length = t.cover.last - t.cover.first + 1;
        // Half of the spans are a single piece; the rest are cut into pieces of 1 to 20 pixels,
        // which may still exceed the span.
        t.piecelength = n.chance(50) ? length : 1 + n.below(20);
        std::vector<softengine::texelsteps> pieces;
        for (int start = 0; start < length; start += t.piecelength) {
            // The last piece is given the pixels it really has, so its `inside` holds for exactly
            // those drawn: length 50 in pieces of 20 gives 20, 20 and 10.
            pieces.push_back(randomsteps(n, pic.tex, std::min(t.piecelength, length - start)));
        }
        // Taken only after the last push_back, since growing the vector may move its storage.
        t.pieces = pieces.data();
        t.repeatu = n.chance(30);
        t.repeatv = n.chance(30);
        canvas const fresh(width, n);
        canvas expected = fresh, actual = fresh;
        // Both spans share texture and pieces, which are only read; place() then gives each its
        // own row and depths.
        texturedspan a = t, b = t;
        place(a.cover, expected, alignment, withdepth);
        place(b.cover, actual, alignment, withdepth);
        portable.textured(a);
        GetParam().textured(b);
        ASSERT_TRUE(expected == actual)
            << "trial " << trial << ", first " << t.cover.first << ", length " << length
            << ", piece " << t.piecelength << ", alignment " << alignment;
    }
}

TEST_P(spankernel, copiedspansmatchtheportablekernel) {
    spankernels const portable = softengine::portablespans();
    numbers n;
    std::vector<std::uint32_t> source(800), under(800);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = n.next();
        under[i] = n.next();
    }
    for (int trial = 0; trial < 4000; ++trial) {
        int const alignment = n.below(8);
        // Some layers long enough to be written past the caches.
        bool const wide = n.chance(20);
        int const width = wide ? 700 : 64;
        copiedspan c;
        c.cover = randomcover(n, width, wide ? 690 : 50);
        // An offset of at most 99 and a span of at most 690 pixels end within the 800 elements.
        c.source = source.data() + n.below(100);
        // Wide spans always carry an under layer and, by the next line, never a depth row.
        c.under = wide || n.chance(30) ? under.data() + n.below(100) : nullptr;
        bool const withdepth = !wide && n.chance(60);
        canvas const fresh(width, n);
        canvas expected = fresh, actual = fresh;
        copiedspan a = c, b = c;
        place(a.cover, expected, alignment, withdepth);
        place(b.cover, actual, alignment, withdepth);
        portable.copied(a);
        GetParam().copied(b);
        ASSERT_TRUE(expected == actual) << "trial " << trial;
    }
}

// Rows seen at a slant: weights near and far, some crossing 1/w = 0 inside the row, coordinates
// from well inside the picture to far beyond the reach of stepping, pieces of several lengths.
TEST_P(spankernel, perspectivepiecesmatchtheportablekernel) {
    spankernels const portable = softengine::portablespans();
    numbers n;
    numbers& m = n;
    auto const between = [&m](double lo, double hi) {
        return lo + (hi - lo) * double(m.next()) / 4294967296.0;
    };
    // The pixels stay 0, since this test compares positions and not colours.
    std::vector<std::uint32_t> pixels(std::size_t{64} * 48);
    softengine::texture tex;
    tex.top = reinterpret_cast<unsigned char const*>(pixels.data());
    tex.stride = std::ptrdiff_t{64} * 4;
    tex.width = 64;
    tex.height = 48;
    for (int trial = 0; trial < 3000; ++trial) {
        tex.spanx = float(n.chance(50) ? 64.0 : between(1.0, 5000.0));
        tex.spany = float(n.chance(50) ? 48.0 : between(1.0, 5000.0));
        double const far = n.chance(10) ? 1.0e4 : n.chance(10) ? 1.0e-6 : 1.0;
        softengine::rowvalues r{};
        r.perspective = true;
        r.iw = between(0.01, 2.0);
        r.diw = between(-0.002, 0.002) * (n.chance(10) ? 10.0 : 1.0);
        // Multiplied by iw so that u / iw, the coordinate after the perspective division, starts
        // at the value drawn here times far.
        r.u = between(-1.0, 2.0) * r.iw * far;
        r.v = between(-1.0, 2.0) * r.iw * far;
        r.du = between(-0.002, 0.002) * far;
        r.dv = between(-0.002, 0.002) * far;
        int const length = n.chance(70) ? 16 : 1 + n.below(20);
        int const count = 1 + n.below(40);
        int const first = n.below(2000) - 300;
        // Leaves the last piece 1 to `length` pixels: with first 100, length 16 and count 3, last
        // lies from 132 to 147.
        int const last = first + (count - 1) * length + n.below(length);
        // 40 is the largest count drawn above; raising that draw needs larger arrays here.
        softengine::texelsteps expected[40], actual[40];
        bool wantstepped[40], gotstepped[40];
        portable.perspective(tex, r, first, last, length, count, expected, wantstepped);
        GetParam().perspective(tex, r, first, last, length, count, actual, gotstepped);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(wantstepped[i], gotstepped[i]) << "trial " << trial << ", piece " << i;
            // An unstepped piece has no defined contents, and the portable kernel does not write
            // it, so only the flag is compared.
            if (!wantstepped[i]) {
                continue;
            }
            softengine::texelsteps const& e = expected[i];
            softengine::texelsteps const& a = actual[i];
            ASSERT_TRUE(e.s == a.s && e.q == a.q && e.ds == a.ds && e.dq == a.dq &&
                        e.inside == a.inside)
                << "trial " << trial << ", piece " << i << " of " << count << ", length " << length;
        }
    }
}

// Rows of odd lengths from any starting pixel, into outputs that must stay untouched beside them.
TEST_P(spankernel, averagedrowsmatchtheportablekernel) {
    spankernels const portable = softengine::portablespans();
    numbers n;
    std::vector<std::uint32_t> top(160), bottom(160);
    for (std::size_t i = 0; i < top.size(); ++i) {
        top[i] = n.next();
        bottom[i] = n.next();
    }
    for (int trial = 0; trial < 2000; ++trial) {
        // A count of 0 is included and must write nothing. The largest case reads up to element 8
        // + 2 * 69 = 146 of 160 and writes up to 8 + 69 = 77 of 80.
        int const count = n.below(70);
        int const from = n.below(9), to = n.below(9);
        // The filler value shows any write before or after the count pixels, as the whole vectors
        // are compared.
        std::vector<std::uint32_t> expected(80, 0x5A5A5A5Au), actual = expected;
        portable.averaged(top.data() + from, bottom.data() + from, expected.data() + to, count);
        GetParam().averaged(top.data() + from, bottom.data() + from, actual.data() + to, count);
        ASSERT_EQ(expected, actual) << "trial " << trial;
    }
}

// A value from lo to hi in steps of a thousandth.
float between(numbers& n, float lo, float hi) {
    // below(1001) reaches 1000, so hi itself can come up.
    return lo + (hi - lo) * float(n.below(1001)) / 1000.0f;
}

// Lines of a lit triangle: colours and highlights below 0, inside 0..1 and above 1 along them,
// flat or varying, under perspective with weights near and far (a few crossing 1/w = 0), rows of
// odd lengths from any pixel.
TEST_P(spankernel, litcoloursmatchtheportablekernel) {
    spankernels const portable = softengine::portablespans();
    numbers n;
    for (int trial = 0; trial < 4000; ++trial) {
        softengine::litspan l;
        l.first = n.below(2000) - 10;
        l.count = n.below(60);
        l.size = n.chance(60) ? 1 : 2 + n.below(3);
        l.modulated = n.chance(70);
        l.specular = n.chance(60);
        softengine::lightrow& r = l.light;
        r.perspective = n.chance(70);
        r.iw0 = n.chance(5) ? 0.0f : between(n, 0.001f, 3.0f);
        // One row in ten gets the slope that brings iw0 + diw * x to about 0 at a chosen pixel
        // centre: with first 10, 4 pixels on and iw0 1.45, diw is -1.45 / 14.5 = -0.1. The added
        // 0.5 keeps the divisor from being 0 even when first is negative.
        r.diw = n.chance(10) ? -r.iw0 / (float(l.first) + 0.5f + float(n.below(40)))
                             : between(n, -0.001f, 0.001f);
        for (float* value : {&r.r0, &r.g0, &r.b0, &r.sr0, &r.sg0, &r.sb0}) {
            *value = between(n, -0.5f, 1.5f);
        }
        for (float* step : {&r.dr, &r.dg, &r.db, &r.dsr, &r.dsg, &r.dsb}) {
            *step = between(n, -0.002f, 0.002f);
        }
        r.flat = n.chance(25);
        r.flatr = n.below(257);
        r.flatg = n.below(257);
        r.flatb = n.below(257);
        r.flatspecular = n.next() & 0x00FFFFFFu;
        // Two elements more than the row, one on each side; the colours start at index 1, and the
        // full comparison catches a write to either neighbour.
        std::vector<std::uint32_t> colours(std::size_t(l.count) + 2);
        for (std::uint32_t& c : colours) {
            c = n.next();
        }
        std::vector<std::uint32_t> expected = colours, actual = colours;
        // Lighting happens in place, so each kernel needs its own copy of the colours as both
        // input and output.
        softengine::litspan a = l, b = l;
        a.colours = expected.data() + 1;
        b.colours = actual.data() + 1;
        portable.lit(a);
        GetParam().lit(b);
        ASSERT_EQ(expected, actual) << "trial " << trial;
    }
}

// Each channel is the mean of its four samples, halves rounded up.
TEST(spankernels, averagedrowsroundeachchanneltonearest) {
    std::uint32_t const top[] = {0x000000FFu, 0x00010001u, 0xFFFFFFFFu, 0xFFFFFFFEu};
    std::uint32_t const bottom[] = {0x00000000u, 0x00010102u, 0xFFFEFFFFu, 0xFFFFFFFFu};
    std::uint32_t out[2] = {};
    softengine::portablespans().averaged(top, bottom, out, 2);
    // Red (0 + 1 + 0 + 1) / 4, green 1 / 4, blue (255 + 1 + 0 + 2) / 4.
    EXPECT_EQ(out[0], 0x00010041u);
    // The lowest sums here are 255 + 254 + 255 + 255 = 1019, or 254.75 as a mean, which rounds up
    // to 255; cutting off would give 254.
    EXPECT_EQ(out[1], 0xFFFFFFFFu);
}

// The kernel's name becomes part of the test's name, so gtest needs it to be unique among the
// variants and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(variants, spankernel, ::testing::ValuesIn(softengine::spanvariants()),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(spankernels, thechosenkernelsarethelastvariant) {
    // Compared by name, because the two sides come from separate calls of spanvariants().
    EXPECT_STREQ(softengine::chosenspans().name, softengine::spanvariants().back().name);
}

} // namespace
