// Tests of the software device context: lines, shapes, edges, clip, mix modes, text and blits.
#include "vek/gdi/devicecontext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "vek/gdi/gdiapi.h"
#include "vek/testsupport/canvas.h"

namespace {

using vektest::canvas;
namespace gdi = vek::platform::gdi;

// Draws through the handle functions onto small canvases and compares the resulting pictures, as
// letter art or pixel by pixel. Many tests walk a table of cases and make a fresh canvas for each,
// so that a pen, mix mode or position set in one case cannot reach the next. Others have no fixed
// picture: they draw the expected one on a second canvas with simpler calls and compare the two.
// Pens and brushes made by a test stay selected while it draws and are released through cleanup,
// which must run while the canvas still lives.
constexpr gdi::colorref white = gdi::rgb(255, 255, 255);
constexpr gdi::colorref black = gdi::rgb(0, 0, 0);
constexpr gdi::colorref red = gdi::rgb(255, 0, 0);
constexpr gdi::colorref blue = gdi::rgb(0, 0, 255);

// One letter stands for one pixel, and each row of a picture ends in a newline. Tests that meet
// other colours bring their own map.
std::map<gdi::colorref, char> const inks = {{white, '.'}, {black, '#'}, {red, 'r'}, {blue, 'b'}};

// Selects a new pen or brush and deletes the one it replaces when it was made by the test.
void usepen(canvas& c, int style, int width, gdi::colorref color) {
    // The new pen goes in before the old one is deleted, because deleteobject refuses a pen that
    // is still selected. On a fresh canvas the old pen is the stock black one, which deleting does
    // not harm.
    gdi::handle const old = gdi::selectobject(c.dc(), gdi::createpen(style, width, color));
    gdi::deleteobject(old);
}

// Takes over the brush: the next usebrush or the cleanup object deletes it, so a caller must not
// delete a brush passed here. Stock brushes may be passed too, as deleting them has no effect.
void usebrush(canvas& c, gdi::handle brush) {
    gdi::handle const old = gdi::selectobject(c.dc(), brush);
    gdi::deleteobject(old);
}

// Frees the pen and brush a test selected, so that the sanitizer sees no leak.
struct cleanup {
    // A reference, so the cleanup object must be declared after its canvas. Locals are destroyed
    // in reverse order, and the context is then still there when the destructor selects into it.
    canvas& c;
    ~cleanup() {
        // Selecting the stock pen hands back the test's pen, which is then out of use and can be
        // deleted. If the test never changed the pen, the stock pen itself comes back and stays
        // usable.
        gdi::deleteobject(gdi::selectobject(c.dc(), gdi::getstockobject(gdi::BLACK_PEN)));
        gdi::deleteobject(gdi::selectobject(c.dc(), gdi::getstockobject(gdi::WHITE_BRUSH)));
    }
};

// A line from (x0, y0) to (x1, y1) and the 6 x 4 picture it must leave.
struct linecase {
    long x0, y0, x1, y1;
    char const* art;
};

// The pixel left out is the one at the end of the line, not the one with the greater coordinate.
// From (0, 0) to (4, 0) x runs 0 to 3, while from (5, 3) to (1, 3) it runs 5 down to 2. A line
// that ends where it starts paints nothing.
TEST(DeviceContextLines, LeaveOutTheirLastPixel) {
    linecase const cases[] = {
        {0, 0, 4, 0, "####..\n......\n......\n......\n"},
        {5, 3, 1, 3, "......\n......\n......\n..####\n"},
        {0, 0, 3, 3, "#.....\n.#....\n..#...\n......\n"},
        {1, 0, 1, 3, ".#....\n.#....\n.#....\n......\n"},
        {2, 2, 2, 2, "......\n......\n......\n......\n"},
        {5, 0, 2, 3, ".....#\n....#.\n...#..\n......\n"},
    };
    for (linecase const& k : cases) {
        canvas c(6, 4);
        gdi::movetoex(c.dc(), k.x0, k.y0, nullptr);
        EXPECT_TRUE(gdi::lineto(c.dc(), k.x1, k.y1));
        EXPECT_TRUE(c.looks(inks, k.art)) << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1;
        gdi::point at;
        // movetoex gives the former position through its last argument, which is how the tests
        // read it. It must be the line's end although that pixel was not painted, so that a
        // following lineto starts there.
        gdi::movetoex(c.dc(), 0, 0, &at);
        EXPECT_EQ(at.x, k.x1);
        EXPECT_EQ(at.y, k.y1);
    }
}

TEST(DeviceContextLines, PaintOpaquePixels) {
    canvas c(3, 1);
    gdi::movetoex(c.dc(), 0, 0, nullptr);
    gdi::lineto(c.dc(), 2, 0);
    EXPECT_EQ(c.alphaat(0, 0), 255);
    // The end pixel keeps the alpha of 0 it began with, so the line did not touch it in any
    // channel.
    EXPECT_EQ(c.alphaat(2, 0), 0);
}

// The canvas is 30 pixels wide and the dash and dash-dot patterns repeat after 24, so the start of
// the second round is seen as well.
TEST(DeviceContextLines, DashedAndDottedPatterns) {
    struct patterncase {
        int style;
        int bkmode;
        char const* art;
    };
    // In pixels, painted then gap: a dash is 18 and 6, a dot 3 and 3, a dash-dot 9, 6, 3 and 6. An
    // opaque background paints the gaps in the background colour, a transparent one leaves the
    // paper. A solid pen has no gaps, so no blue may appear even in opaque mode.
    patterncase const cases[] = {
        {gdi::PS_DASH, gdi::TRANSPARENT, "rrrrrrrrrrrrrrrrrr......rrrrrr\n"},
        {gdi::PS_DASH, gdi::OPAQUE, "rrrrrrrrrrrrrrrrrrbbbbbbrrrrrr\n"},
        {gdi::PS_DOT, gdi::TRANSPARENT, "rrr...rrr...rrr...rrr...rrr...\n"},
        {gdi::PS_DASHDOT, gdi::TRANSPARENT, "rrrrrrrrr......rrr......rrrrrr\n"},
        {gdi::PS_SOLID, gdi::OPAQUE, "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr\n"},
    };
    for (patterncase const& k : cases) {
        canvas c(30, 1);
        cleanup done{c};
        usepen(c, k.style, 1, red);
        gdi::setbkmode(c.dc(), k.bkmode);
        gdi::setbkcolor(c.dc(), blue);
        gdi::movetoex(c.dc(), 0, 0, nullptr);
        // The end at x = 30 lies just outside the picture, so the pixel a line leaves out is not
        // missing from the art.
        gdi::lineto(c.dc(), 30, 0);
        EXPECT_TRUE(c.looks(inks, k.art)) << "style " << k.style;
    }
}

// The first line uses up 10 pixels of the 18 pixel dash and the second carries on from there, so
// the gap falls at x 18 to 23 as in one unbroken line. The move to (10, 1) starts the pattern
// afresh: the dash covers x 10 to 27 and the gap begins at 28.
TEST(DeviceContextLines, PatternRunsOnAcrossJoinedLinesAndRestartsAtMoves) {
    canvas joined(30, 2);
    cleanup done{joined};
    usepen(joined, gdi::PS_DASH, 1, red);
    gdi::setbkmode(joined.dc(), gdi::TRANSPARENT);
    gdi::movetoex(joined.dc(), 0, 0, nullptr);
    gdi::lineto(joined.dc(), 10, 0);
    gdi::lineto(joined.dc(), 30, 0);
    gdi::movetoex(joined.dc(), 10, 1, nullptr);
    gdi::lineto(joined.dc(), 30, 1);
    EXPECT_TRUE(joined.looks(inks, "rrrrrrrrrrrrrrrrrr......rrrrrr\n"
                                   "..........rrrrrrrrrrrrrrrrrr..\n"));
}

// A pen of width 3 puts a 3 x 3 dot around both ends. The line from x = 2 to x = 9 therefore
// covers x 1 to 10, and its end is not left out as it is for a pen of width 1.
TEST(DeviceContextLines, WidePensAreSolidWhateverTheStyle) {
    canvas c(12, 5);
    cleanup done{c};
    usepen(c, gdi::PS_DASH, 3, red);
    gdi::movetoex(c.dc(), 2, 2, nullptr);
    gdi::lineto(c.dc(), 9, 2);
    EXPECT_TRUE(c.looks(inks, "............\n"
                              ".rrrrrrrrrr.\n"
                              ".rrrrrrrrrr.\n"
                              ".rrrrrrrrrr.\n"
                              "............\n"));
}

TEST(DeviceContextMix, EveryModeCombinesPenAndPicture) {
    struct mixcase {
        int mode;
        gdi::colorref result;
    };
    // The two colours are chosen so that the modes give different results in each channel. In red,
    // paper 0x0f and pen 0x35 give 0x3a by exclusive or, 0x3f by or, and 0x05 by and.
    gdi::colorref const paper = gdi::rgb(0x0f, 0x33, 0xaa);
    gdi::colorref const pen = gdi::rgb(0x35, 0xf0, 0x0f);
    mixcase const cases[] = {
        {gdi::R2_COPYPEN, pen},
        {gdi::R2_XORPEN, gdi::rgb(0x3a, 0xc3, 0xa5)},
        {gdi::R2_MERGEPEN, gdi::rgb(0x3f, 0xf3, 0xaf)},
        {gdi::R2_MASKPEN, gdi::rgb(0x05, 0x30, 0x0a)},
        {gdi::R2_NOT, gdi::rgb(0xf0, 0xcc, 0x55)},
        {gdi::R2_NOTCOPYPEN, gdi::rgb(0xca, 0x0f, 0xf0)},
        {gdi::R2_BLACK, black},
        {gdi::R2_WHITE, white},
        {gdi::R2_NOP, paper},
    };
    for (mixcase const& k : cases) {
        canvas c(2, 1, paper);
        cleanup done{c};
        usepen(c, gdi::PS_SOLID, 1, pen);
        // setrop2 returns the mode it replaces, so this also checks that a new context starts with
        // R2_COPYPEN.
        EXPECT_EQ(gdi::setrop2(c.dc(), k.mode), gdi::R2_COPYPEN);
        gdi::movetoex(c.dc(), 0, 0, nullptr);
        // A line from x = 0 to x = 1 paints one pixel. The second pixel stays paper and shows that
        // the mix went no further.
        gdi::lineto(c.dc(), 1, 0);
        EXPECT_EQ(c.at(0, 0), k.result) << "mode " << k.mode;
        EXPECT_EQ(c.at(1, 0), paper);
    }
    canvas c(1, 1);
    // Modes 0 and 17 lie outside the range: the call returns 0, which is not a mode, and the old
    // mode stays in force.
    EXPECT_EQ(gdi::setrop2(c.dc(), 0), 0);
    EXPECT_EQ(gdi::setrop2(c.dc(), 17), 0);
    EXPECT_EQ(gdi::getrop2(c.dc()), gdi::R2_COPYPEN);
}

// Under exclusive or a pixel painted twice within one shape turns back to paper, so double
// painting shows up as a hole.
TEST(DeviceContextMix, ExclusiveOrPaintsEachPixelOnceAndUndoesItself) {
    canvas c(8, 6);
    cleanup done{c};
    gdi::colorref const paper = white;
    usepen(c, gdi::PS_SOLID, 1, red);
    // Without a fill, the polygon and the rectangle below change pixels through their outlines
    // alone.
    usebrush(c, gdi::getstockobject(gdi::HOLLOW_BRUSH));
    gdi::setrop2(c.dc(), gdi::R2_XORPEN);
    // Joined lines meet without painting their corner twice.
    gdi::movetoex(c.dc(), 0, 0, nullptr);
    // This line stops at x = 3 and the next one begins at (4, 0), so the shared corner is painted
    // once. Were both to paint it, the corner would show as paper.
    gdi::lineto(c.dc(), 4, 0);
    gdi::lineto(c.dc(), 4, 3);
    // The exclusive or of the packed values equals the one taken channel by channel: white with
    // red gives (0, 255, 255).
    std::map<gdi::colorref, char> const legend = {{paper, '.'}, {paper ^ red, 'x'}};
    EXPECT_TRUE(c.looks(legend, "xxxxx...\n"
                                "....x...\n"
                                "....x...\n"
                                "........\n"
                                "........\n"
                                "........\n"));
    // The same two lines again bring back blank paper, which the wide pen below needs as its
    // starting point.
    gdi::movetoex(c.dc(), 0, 0, nullptr);
    gdi::lineto(c.dc(), 4, 0);
    gdi::lineto(c.dc(), 4, 3);
    // A wide pen's dots overlap, yet each pixel changes once.
    usepen(c, gdi::PS_SOLID, 3, red);
    gdi::movetoex(c.dc(), 1, 4, nullptr);
    gdi::lineto(c.dc(), 6, 4);
    // Pixel (3, 4) lies under several of the 3 x 3 dots along the line. If each dot were mixed in
    // on its own, the result would hang on whether their number is odd or even.
    EXPECT_EQ(c.at(3, 4), paper ^ red);
    EXPECT_EQ(c.at(3, 3), paper ^ red);
    gdi::movetoex(c.dc(), 1, 4, nullptr);
    gdi::lineto(c.dc(), 6, 4);
    gdi::point const corners[3] = {{0, 0}, {7, 0}, {3, 5}};
    // The second pass restores the paper as long as it touches the same pixels as the first. Parts
    // of the wide outline fall outside the canvas and must be cut off alike both times.
    gdi::polygon(c.dc(), corners, 3);
    gdi::polygon(c.dc(), corners, 3);
    gdi::rectangle(c.dc(), 1, 1, 7, 5);
    gdi::rectangle(c.dc(), 1, 1, 7, 5);
    EXPECT_TRUE(c.looks(legend, "........\n"
                                "........\n"
                                "........\n"
                                "........\n"
                                "........\n"
                                "........\n"));
}

TEST(DeviceContextShapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    struct rectcase {
        int penstyle;
        bool hollow;
        long left, top, right, bottom;
        char const* art;
    };
    // Right and bottom are exclusive: (0, 0, 5, 4) has its outline in columns 0 and 4 and rows 0
    // and 3, and corners given in reverse order paint the same. With the null pen the fill also
    // loses the last column and row, which leaves 4 x 3 pixels. A width of 1 leaves room for the
    // outline alone, and a width of 0 paints nothing.
    rectcase const cases[] = {
        {gdi::PS_SOLID, false, 0, 0, 5, 4, "rrrrr.\nrbbbr.\nrbbbr.\nrrrrr.\n......\n"},
        {gdi::PS_SOLID, false, 5, 4, 0, 0, "rrrrr.\nrbbbr.\nrbbbr.\nrrrrr.\n......\n"},
        {gdi::PS_NULL, false, 0, 0, 5, 4, "bbbb..\nbbbb..\nbbbb..\n......\n......\n"},
        {gdi::PS_SOLID, true, 0, 0, 5, 4, "rrrrr.\nr...r.\nr...r.\nrrrrr.\n......\n"},
        {gdi::PS_SOLID, false, 1, 1, 2, 2, "......\n.r....\n......\n......\n......\n"},
        {gdi::PS_SOLID, false, 1, 1, 2, 4, "......\n.r....\n.r....\n.r....\n......\n"},
        {gdi::PS_SOLID, false, 1, 1, 1, 4, "......\n......\n......\n......\n......\n"},
    };
    for (rectcase const& k : cases) {
        canvas c(6, 5);
        cleanup done{c};
        usepen(c, k.penstyle, 1, red);
        // A solid brush is made anew for each case because the cleanup object deletes it at the
        // end of each turn of the loop.
        usebrush(c,
                 k.hollow ? gdi::getstockobject(gdi::HOLLOW_BRUSH) : gdi::createsolidbrush(blue));
        // The call reports success for the empty rectangle too.
        EXPECT_TRUE(gdi::rectangle(c.dc(), k.left, k.top, k.right, k.bottom));
        EXPECT_TRUE(c.looks(inks, k.art))
            << k.left << "," << k.top << "," << k.right << "," << k.bottom;
    }
}

TEST(DeviceContextShapes, FillRectIgnoresTheMixModeAndTakesSystemColourBrushes) {
    canvas c(4, 2);
    // If fillrect obeyed this mode, red on white paper would come out as (0, 255, 255) instead of
    // red.
    gdi::setrop2(c.dc(), gdi::R2_XORPEN);
    gdi::handle const brush = gdi::createsolidbrush(red);
    EXPECT_TRUE(gdi::fillrect(c.dc(), {0, 0, 2, 2}, brush));
    // A system colour index plus one may stand in place of a brush handle. The added one keeps
    // index 0 apart from the null handle.
    EXPECT_TRUE(gdi::fillrect(c.dc(), {2, 0, 4, 1}, gdi::COLOR_BTNFACE + 1));
    // 12345 is neither a brush nor an index plus one, so the call fails and the last two pixels of
    // the lower row stay white.
    EXPECT_FALSE(gdi::fillrect(c.dc(), {2, 1, 4, 2}, 12345));
    EXPECT_TRUE(
        c.looks({{white, '.'}, {red, 'r'}, {gdi::rgb(212, 208, 200), 'f'}}, "rrff\nrr..\n"));
    // The brush was passed to fillrect and never selected, so it can be deleted directly.
    EXPECT_TRUE(gdi::deleteobject(brush));
}

TEST(DeviceContextShapes, PolygonFillsByPixelCentresAndOutlinesThroughEveryCorner) {
    canvas square(6, 6);
    cleanup done{square};
    usepen(square, gdi::PS_SOLID, 1, red);
    usebrush(square, gdi::createsolidbrush(blue));
    // The corner (4, 4) is itself a pixel of the outline, so the picture is 5 x 5. A rectangle
    // with the same numbers would stop at 3.
    gdi::point const corners[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_TRUE(gdi::polygon(square.dc(), corners, 4));
    EXPECT_TRUE(square.looks(inks, "rrrrr.\nrbbbr.\nrbbbr.\nrbbbr.\nrrrrr.\n......\n"));

    canvas triangle(6, 6);
    cleanup done2{triangle};
    usepen(triangle, gdi::PS_NULL, 1, red);
    usebrush(triangle, gdi::createsolidbrush(blue));
    // With the null pen the bare fill shows. Row y gets 6 - y pixels: in row 0 the centre of pixel
    // 5 is (5.5, 0.5), which lies exactly on the slanted edge and still counts as inside.
    gdi::point const three[3] = {{0, 0}, {6, 0}, {0, 6}};
    gdi::polygon(triangle.dc(), three, 3);
    EXPECT_TRUE(triangle.looks(inks, "bbbbbb\nbbbbb.\nbbbb..\nbbb...\nbb....\nb.....\n"));
}

// Twice the signed area of the triangle a, b, c: positive when c lies left of a to b.
long long cross(gdi::point a, gdi::point b, long long x, long long y) {
    // The result is 0 for a point on the line through a and b. For a = (0, 0), b = (4, 0) and the
    // point (0, 3) it is 4 * 3 - 0 * 0 = 12, twice the area of 6.
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Thin triangles of many slopes, each pointing four ways, drawn with the pen and the brush of
// one colour: every pixel whose centre lies inside is painted (the fill and the outline meet on
// edges of every slope), and each row of the shape is painted without a gap.
TEST(DeviceContextShapes, FillAndOutlineLeaveNoHoleAtAnySlope) {
    // Nine widths, nine heights and four turns make 324 triangles. The longest reaches 17 pixels
    // from the centre at (20, 20), so all of them fit into the 40 x 40 canvas.
    for (long w = 1; w <= 9; ++w) {
        for (long h = 1; h <= 17; h += 2) {
            for (int turn = 0; turn < 4; ++turn) {
                // Apex at (0, h), the base from (-w, 0) to (w, 0), turned by quarter turns and
                // moved into the canvas.
                auto place = [&](long x, long y) {
                    // One turn maps (x, y) to (-y, x), so the apex (0, h) goes to (-h, 0). The old
                    // x has to be kept because the first assignment overwrites it.
                    for (int t = 0; t < turn; ++t) {
                        long const old = x;
                        x = -y;
                        y = old;
                    }
                    return gdi::point{x + 20, y + 20};
                };
                gdi::point const corners[3] = {place(0, h), place(w, 0), place(-w, 0)};
                canvas c(40, 40);
                cleanup done{c};
                usepen(c, gdi::PS_SOLID, 1, black);
                usebrush(c, gdi::createsolidbrush(black));
                gdi::polygon(c.dc(), corners, 3);
                // The sign tells which way round the corners run. Here it comes to -2 * w * h,
                // which is never 0 for these sizes.
                long long const area = cross(corners[0], corners[1], corners[2].x, corners[2].y);
                for (long y = 0; y < 40; ++y) {
                    // In a row without paint these values remain, and the gap loop from 40 to -1
                    // then does not run.
                    long first = 40;
                    long last = -1;
                    for (long x = 0; x < 40; ++x) {
                        bool inside = true;
                        for (int e = 0; e < 3; ++e) {
                            // Multiplying by the sign of the area makes the inside positive
                            // whichever way the corners run. The remainder by 3 joins the last
                            // corner to the first.
                            long long const side =
                                cross(corners[e], corners[(e + 1) % 3], x, y) * (area > 0 ? 1 : -1);
                            // The comparison is strict, so a pixel lying exactly on an edge is not
                            // demanded by this check.
                            inside = inside && side > 0;
                        }
                        bool const painted = c.at(x, y) == black;
                        // The check goes one way: an inside pixel must be painted, but a painted
                        // pixel may lie outside, since the outline passes over the edges.
                        ASSERT_TRUE(!inside || painted) << "w " << w << " h " << h << " turn "
                                                        << turn << " at " << x << "," << y;
                        first = painted ? std::min(first, x) : first;
                        last = painted ? std::max(last, x) : last;
                    }
                    // A triangle is convex, so each row of it is a single run and unpainted paper
                    // between its first and last pixel is a hole.
                    for (long x = first; x <= last; ++x) {
                        ASSERT_EQ(c.at(x, y), black) << "w " << w << " h " << h << " turn " << turn
                                                     << " gap at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// The triangle in which fill and outline once left pixels unpainted.
TEST(DeviceContextShapes, AThinTriangleIsPaintedWhole) {
    canvas c(340, 130);
    cleanup done{c};
    usepen(c, gdi::PS_SOLID, 1, black);
    usebrush(c, gdi::createsolidbrush(black));
    gdi::point const three[3] = {{320, 120}, {324, 110}, {316, 110}};
    gdi::polygon(c.dc(), three, 3);
    // These pixels lie just inside the right edge, where x = 320 + 0.4 * (120 - y). At y = 111 the
    // edge is at 323.6, next to pixel 323.
    for (gdi::point const p :
         {gdi::point{323, 111}, gdi::point{321, 116}, gdi::point{322, 113}, gdi::point{320, 118}}) {
        EXPECT_EQ(c.at(p.x, p.y), black) << p.x << "," << p.y;
    }
}

// Lists the pixels that differ from the paper, row by row from the top, in picture coordinates and
// not in those of the context.
std::vector<gdi::point> inked(canvas const& c, gdi::colorref paper) {
    std::vector<gdi::point> points;
    for (long y = 0; y < c.height(); ++y) {
        for (long x = 0; x < c.width(); ++x) {
            if (c.at(x, y) != paper) {
                points.push_back({x, y});
            }
        }
    }
    return points;
}

TEST(DeviceContextShapes, EllipseIsSymmetricFilledAndOutlined) {
    canvas c(10, 10);
    cleanup done{c};
    usebrush(c, gdi::createsolidbrush(blue));
    // The box is exclusive at the right and bottom, so the ellipse spans pixels 0 to 9 and its
    // mirror axis lies at 4.5. That is why x is compared with 9 - x below.
    gdi::ellipse(c.dc(), 0, 0, 10, 10);
    for (long y = 0; y < 10; ++y) {
        for (long x = 0; x < 10; ++x) {
            EXPECT_EQ(c.at(x, y), c.at(9 - x, y)) << x << "," << y;
            EXPECT_EQ(c.at(x, y), c.at(x, 9 - y)) << x << "," << y;
            // Swapping x and y must not change the picture because the box is square.
            EXPECT_EQ(c.at(x, y), c.at(y, x)) << x << "," << y;
        }
    }
    EXPECT_TRUE(c.looks(inks, "...####...\n"
                              ".##bbbb##.\n"
                              ".#bbbbbb#.\n"
                              "#bbbbbbbb#\n"
                              "#bbbbbbbb#\n"
                              "#bbbbbbbb#\n"
                              "#bbbbbbbb#\n"
                              ".#bbbbbb#.\n"
                              ".##bbbb##.\n"
                              "...####...\n"));
}

TEST(DeviceContextShapes, ClippedOrMovedShapesKeepTheirPixels) {
    // Draws the same shapes moved by (dx, dy) in the context's coordinates. Its cleanup object
    // puts the stock pen and brush back before the call returns, while the caller's canvas is
    // still alive.
    auto paint = [](canvas& c, long dx, long dy) {
        cleanup done{c};
        usepen(c, gdi::PS_SOLID, 2, red);
        usebrush(c, gdi::createsolidbrush(blue));
        gdi::ellipse(c.dc(), 1 + dx, 2 + dy, 15 + dx, 11 + dy);
        gdi::point const corners[3] = {{dx, dy}, {16 + dx, 3 + dy}, {5 + dx, 12 + dy}};
        gdi::polygon(c.dc(), corners, 3);
        gdi::arc(c.dc(), 2 + dx, 2 + dy, 14 + dx, 12 + dy, 16 + dx, 12 + dy, dx, dy);
    };
    canvas whole(16, 12);
    paint(whole, 0, 0);
    // Clipping must cut the finished shape and not change its form: inside the clip the pixels
    // equal those of the whole drawing, outside it the paper stays.
    canvas clipped(16, 12, white, 0, 0, {5, 3, 12, 9});
    paint(clipped, 0, 0);
    // The origin (3, -2) and the shift (-3, 2) passed to paint cancel out. The ellipse's left edge
    // is at 1 - 3 = -2 in the context and at -2 + 3 = 1 in the picture.
    canvas moved(16, 12, white, 3, -2, {0, 0, 16, 12});
    paint(moved, -3, 2);
    for (long y = 0; y < 12; ++y) {
        for (long x = 0; x < 16; ++x) {
            bool const inside = x >= 5 && x < 12 && y >= 3 && y < 9;
            EXPECT_EQ(clipped.at(x, y), inside ? whole.at(x, y) : white) << x << "," << y;
            EXPECT_EQ(moved.at(x, y), whole.at(x, y)) << x << "," << y;
        }
    }
    // Keeps the comparisons above from passing on blank canvases: more than 100 of the 192 pixels
    // must be painted.
    EXPECT_GT(inked(whole, white).size(), 100u);
}

TEST(DeviceContextShapes, ArcRunsCounterclockwiseBetweenItsRadials) {
    canvas quarter(10, 10);
    // The last four numbers are two points that give directions from the centre (5, 5): the start
    // towards (10, 5) at the right, the end towards (5, 0) at the top. Counterclockwise on the
    // screen that is the upper right quarter.
    gdi::arc(quarter.dc(), 0, 0, 10, 10, 10, 5, 5, 0);
    std::vector<gdi::point> const points = inked(quarter, white);
    ASSERT_FALSE(points.empty());
    for (gdi::point const& p : points) {
        EXPECT_GE(p.x, 5) << p.x << "," << p.y;
        EXPECT_LE(p.y, 4) << p.x << "," << p.y;
        EXPECT_EQ(quarter.at(p.x, p.y), black);
    }
    // Both ends and the middle of the quarter must be there, as the loop above would also accept a
    // shorter piece.
    EXPECT_EQ(quarter.at(9, 4), black);
    EXPECT_EQ(quarter.at(5, 0), black);
    EXPECT_EQ(quarter.at(8, 1), black);

    // From the top radial counterclockwise to the right one is the other three quarters.
    canvas rest(10, 10);
    gdi::arc(rest.dc(), 0, 0, 10, 10, 5, 0, 10, 5);
    EXPECT_EQ(rest.at(0, 5), black);
    EXPECT_EQ(rest.at(5, 9), black);
    EXPECT_EQ(rest.at(4, 0), black);
    // Pixel (8, 1) belongs to the quarter that this arc leaves out.
    EXPECT_EQ(rest.at(8, 1), white);

    // Equal radials make the whole outline, the same as a hollow ellipse.
    canvas full(11, 11);
    gdi::arc(full.dc(), 0, 0, 11, 11, 11, 5, 11, 5);
    canvas hollow(11, 11);
    // An arc has no fill, so the ellipse it is compared with must not have one either.
    gdi::selectobject(hollow.dc(), gdi::getstockobject(gdi::HOLLOW_BRUSH));
    gdi::ellipse(hollow.dc(), 0, 0, 11, 11);
    EXPECT_EQ(full.art(inks), hollow.art(inks));
}

// The paper is blue here because white is one of the edge colours. The face colour and the light
// edge colour are equal, so a filled middle shows as l too.
std::map<gdi::colorref, char> const edgeinks = {{blue, '.'},
                                                {gdi::rgb(128, 128, 128), 's'},
                                                {gdi::rgb(255, 255, 255), 'h'},
                                                {gdi::rgb(64, 64, 64), 'd'},
                                                {gdi::rgb(212, 208, 200), 'l'}};

TEST(DeviceContextEdges, RingsOfTheClassicColours) {
    struct edgecase {
        unsigned edge;
        unsigned flags;
        char const* art;
    };
    // An EDGE_ value draws two rings of one pixel each, a BDR_ value one. Where a top or left side
    // meets a bottom or right side, the corner goes to the latter: the first row of the sunken
    // edge is six s and one h. With the top and left sides alone, they run the full length.
    edgecase const cases[] = {
        {gdi::EDGE_SUNKEN, gdi::BF_RECT,
         "ssssssh\nsddddlh\nsd...lh\nsd...lh\nsd...lh\nslllllh\nhhhhhhh\n"},
        {gdi::EDGE_RAISED, gdi::BF_RECT,
         "lllllld\nlhhhhsd\nlh...sd\nlh...sd\nlh...sd\nlsssssd\nddddddd\n"},
        {gdi::BDR_SUNKENINNER, gdi::BF_RECT,
         "ddddddl\nd.....l\nd.....l\nd.....l\nd.....l\nd.....l\nlllllll\n"},
        {gdi::BDR_RAISEDINNER, gdi::BF_RECT,
         "hhhhhhs\nh.....s\nh.....s\nh.....s\nh.....s\nh.....s\nsssssss\n"},
        {gdi::EDGE_RAISED, gdi::BF_RECT | gdi::BF_MIDDLE,
         "lllllld\nlhhhhsd\nlhlllsd\nlhlllsd\nlhlllsd\nlsssssd\nddddddd\n"},
        {gdi::EDGE_SUNKEN, gdi::BF_TOP | gdi::BF_LEFT,
         "sssssss\nsdddddd\nsd.....\nsd.....\nsd.....\nsd.....\nsd.....\n"},
    };
    for (edgecase const& k : cases) {
        canvas c(7, 7, blue);
        gdi::rect r{0, 0, 7, 7};
        EXPECT_TRUE(gdi::drawedge(c.dc(), r, k.edge, k.flags));
        EXPECT_TRUE(c.looks(edgeinks, k.art)) << "edge " << k.edge << " flags " << k.flags;
        // The rectangle is passed by reference, but without BF_ADJUST it must come back unchanged.
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, 7);
    }
}

TEST(DeviceContextEdges, AdjustLeavesTheRectangleInside) {
    canvas c(7, 7, blue);
    gdi::rect r{0, 0, 7, 7};
    // Two rings of one pixel on all four sides move 0 to 2 and 7 to 5.
    gdi::drawedge(c.dc(), r, gdi::EDGE_SUNKEN, gdi::BF_RECT | gdi::BF_ADJUST);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 5);
}

TEST(DeviceContextClip, OriginAndClipRectangle) {
    // The context's point (0, 0) is picture pixel (2, 1). The clip is given in picture pixels and
    // covers columns 3 to 6 and rows 2 to 4.
    canvas c(8, 6, white, 2, 1, {3, 2, 7, 5});
    gdi::handle const brush = gdi::createsolidbrush(black);
    gdi::fillrect(c.dc(), {-10, -10, 20, 20}, brush);
    EXPECT_TRUE(c.looks(inks, "........\n"
                              "........\n"
                              "...####.\n"
                              "...####.\n"
                              "...####.\n"
                              "........\n"));
    gdi::rect box;
    // The clip box comes back in the context's coordinates, so the origin is taken off: 3 - 2 = 1,
    // 2 - 1 = 1, 7 - 2 = 5 and 5 - 1 = 4.
    ASSERT_TRUE(gdi::getclipbox(c.dc(), box));
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 4);
    EXPECT_EQ(gdi::getpixel(c.dc(), 1, 1), black);
    // Point (0, 1) is picture pixel (2, 2), one column left of the clip. It lies within the
    // picture and still cannot be read.
    EXPECT_EQ(gdi::getpixel(c.dc(), 0, 1), gdi::CLR_INVALID);
    gdi::setpixel(c.dc(), 2, 2, red);
    // Point (5, 2) is picture pixel (7, 3), the first column past the clip, so nothing is painted.
    gdi::setpixel(c.dc(), 5, 2, red);
    EXPECT_EQ(c.at(4, 3), red);
    EXPECT_EQ(c.at(7, 3), white);
    // The new rectangle is in the context's coordinates and covers picture columns 5 to 11. The
    // clip can only shrink: columns 5 and 6 remain, and the white fill leaves columns 3 and 4 as
    // they were.
    gdi::intersectcliprect(c.dc(), 3, 0, 10, 10);
    gdi::fillrect(c.dc(), {0, 0, 10, 10}, gdi::getstockobject(gdi::WHITE_BRUSH));
    EXPECT_TRUE(c.looks(inks, "........\n"
                              "........\n"
                              "...##...\n"
                              "...#r...\n"
                              "...##...\n"
                              "........\n"));
    gdi::deleteobject(brush);
}

TEST(DeviceContextClip, ContextOnAPictureOutsideItsBoundsPaintsNothing) {
    canvas c(4, 4, white, 10, 10, {-100, -100, 100, 100});
    // With the origin at (10, 10) this rectangle ends at picture pixel (1, 1), exclusive, so of
    // its 11 x 11 pixels just the top left one of the picture is hit.
    gdi::fillrect(c.dc(), {-20, -20, -9, -9}, gdi::getstockobject(gdi::BLACK_BRUSH));
    EXPECT_TRUE(c.looks(inks, "#...\n....\n....\n....\n"));
    // This shape is more than a million pixels wide and lies wholly outside the picture. The test
    // asks no more of the call than that it returns.
    gdi::ellipse(c.dc(), 1000, 1000, 1200000, 1300000);
    // A context without a picture still has a handle that works. Drawing reports success and
    // paints nothing, and reading a pixel gives CLR_INVALID although the point is inside the clip
    // given here.
    vek::platform::devicecontext none(nullptr, 0, 0, {0, 0, 10, 10});
    EXPECT_TRUE(gdi::rectangle(none.gethandle(), 0, 0, 5, 5));
    EXPECT_EQ(gdi::getpixel(none.gethandle(), 0, 0), gdi::CLR_INVALID);
}

TEST(DeviceContextObjects, HandlesAreCheckedAndSelectedObjectsKept) {
    canvas c(2, 2);
    gdi::handle const pen = gdi::createpen(gdi::PS_SOLID, 1, red);
    ASSERT_NE(pen, 0u);
    EXPECT_EQ(gdi::selectobject(c.dc(), pen), gdi::getstockobject(gdi::BLACK_PEN));
    EXPECT_EQ(gdi::getcurrentobject(c.dc(), gdi::OBJ_PEN), pen);
    // A selected pen cannot be deleted. Once the stock pen has replaced it, the deletion succeeds,
    // and after that the stale handle is refused both by deleteobject and by selectobject.
    EXPECT_FALSE(gdi::deleteobject(pen));
    EXPECT_EQ(gdi::selectobject(c.dc(), gdi::getstockobject(gdi::BLACK_PEN)), pen);
    EXPECT_TRUE(gdi::deleteobject(pen));
    EXPECT_FALSE(gdi::deleteobject(pen));
    EXPECT_EQ(gdi::selectobject(c.dc(), pen), 0u);
    // Deleting a stock object reports success but leaves it in place, selected and usable. The
    // helpers above rely on this when they delete whatever a selection hands back.
    EXPECT_TRUE(gdi::deleteobject(gdi::getstockobject(gdi::WHITE_BRUSH)));
    EXPECT_EQ(gdi::getcurrentobject(c.dc(), gdi::OBJ_BRUSH), gdi::getstockobject(gdi::WHITE_BRUSH));
    EXPECT_EQ(gdi::createpen(9, 1, red), 0u);
    EXPECT_FALSE(gdi::lineto(0, 1, 1));
    EXPECT_FALSE(gdi::lineto(12345, 1, 1));
    // deletedc refuses the canvas's window context, although it accepts the memory contexts made
    // by createcompatibledc.
    EXPECT_FALSE(gdi::deletedc(c.dc()));
    EXPECT_EQ(gdi::getcurrentobject(c.dc(), gdi::OBJ_BITMAP), 0u);
}

TEST(DeviceContextObjects, ClassicSystemColours) {
    struct colourcase {
        int index;
        gdi::colorref color;
    };
    // An index without a colour gives 0, which is also the value of black, so the result alone
    // cannot tell the two apart. getsyscolorbrush does tell them apart, by returning a null
    // handle.
    colourcase const cases[] = {
        {gdi::COLOR_BTNFACE, gdi::rgb(212, 208, 200)},
        {gdi::COLOR_3DLIGHT, gdi::rgb(212, 208, 200)},
        {gdi::COLOR_BTNSHADOW, gdi::rgb(128, 128, 128)},
        {gdi::COLOR_3DDKSHADOW, gdi::rgb(64, 64, 64)},
        {gdi::COLOR_BTNHIGHLIGHT, white},
        {gdi::COLOR_BTNTEXT, black},
        {gdi::COLOR_WINDOW, white},
        {gdi::COLOR_WINDOWTEXT, black},
        {gdi::COLOR_HIGHLIGHT, gdi::rgb(10, 36, 106)},
        {gdi::COLOR_GRAYTEXT, gdi::rgb(128, 128, 128)},
        {25, 0},
        {-1, 0},
        {99, 0},
    };
    for (colourcase const& k : cases) {
        EXPECT_EQ(gdi::getsyscolor(k.index), k.color) << k.index;
    }
    // Both calls return the same handle, so a system colour brush is shared and not made anew for
    // the caller.
    EXPECT_EQ(gdi::getsyscolorbrush(gdi::COLOR_BTNFACE), gdi::getsyscolorbrush(gdi::COLOR_BTNFACE));
    EXPECT_EQ(gdi::getsyscolorbrush(25), 0u);
}

// The box of the pixels that differ from the paper, as left, top, right, bottom (exclusive).
gdi::rect inkbox(canvas const& c, gdi::colorref paper) {
    // Starts inside out so that the first pixel sets all four sides: a lone pixel (3, 2) gives (3,
    // 2, 4, 3). On a blank canvas the box stays inside out, with left at the width and right at 0.
    gdi::rect box{c.width(), c.height(), 0, 0};
    for (gdi::point const& p : inked(c, paper)) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x + 1);
        box.bottom = std::max(box.bottom, p.y + 1);
    }
    return box;
}

// Measures with the font selected at the time, so a test has to select its font first.
gdi::size extentof(canvas const& c, char const* s) {
    gdi::size e;
    EXPECT_TRUE(gdi::gettextextentpoint(c.dc(), s, static_cast<long>(std::strlen(s)), e));
    return e;
}

// With a transparent background the glyphs alone change the picture, so the ink can be compared
// without the cell around it.
void transparentblack(canvas& c) {
    gdi::setbkmode(c.dc(), gdi::TRANSPARENT);
    gdi::settextcolor(c.dc(), black);
}

TEST(DeviceContextText, MetricsOfTheStockAndMadeFonts) {
    canvas c(2, 2);
    gdi::textmetric m;
    ASSERT_TRUE(gdi::gettextmetrics(c.dc(), m));
    EXPECT_EQ(m.tmHeight, 16); // the system font
    gdi::selectobject(c.dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
    ASSERT_TRUE(gdi::gettextmetrics(c.dc(), m));
    // Other text tests build on this cell height, for example with a rectangle 13 pixels high.
    EXPECT_EQ(m.tmHeight, 13);
    EXPECT_EQ(m.tmAscent + m.tmDescent, 13);
    EXPECT_GT(m.tmDescent, 0);
    EXPECT_GT(m.tmAveCharWidth, 0);
    EXPECT_GE(m.tmMaxCharWidth, m.tmAveCharWidth);
    // A positive height asks for the height of the whole cell, a negative one for that of the
    // characters without the internal leading. The second font's cell is therefore taller than 20
    // by exactly its leading.
    gdi::handle const big = gdi::createfont(20, 400);
    gdi::handle const em = gdi::createfont(-20, 400);
    gdi::selectobject(c.dc(), big);
    ASSERT_TRUE(gdi::gettextmetrics(c.dc(), m));
    EXPECT_EQ(m.tmHeight, 20);
    gdi::selectobject(c.dc(), em);
    ASSERT_TRUE(gdi::gettextmetrics(c.dc(), m));
    EXPECT_GT(m.tmHeight, 20);
    EXPECT_EQ(m.tmInternalLeading, m.tmHeight - 20);
    // em is still selected and could not be deleted otherwise. big went out of use when em
    // replaced it.
    gdi::selectobject(c.dc(), gdi::getstockobject(gdi::SYSTEM_FONT));
    EXPECT_TRUE(gdi::deleteobject(big));
    EXPECT_TRUE(gdi::deleteobject(em));
}

TEST(DeviceContextText, ExtentIsTheSumOfTheCharactersAndHoldsTheInk) {
    canvas c(80, 20);
    gdi::selectobject(c.dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
    gdi::size const hg = extentof(c, "Hg");
    // Widths simply add up, with no adjustment between neighbouring letters. Text written in
    // pieces can therefore match text written at once.
    EXPECT_EQ(hg.cx, extentof(c, "H").cx + extentof(c, "g").cx);
    EXPECT_EQ(hg.cy, 13);
    EXPECT_EQ(extentof(c, "").cx, 0);
    EXPECT_LT(extentof(c, "iiii").cx, extentof(c, "WWWW").cx);
    transparentblack(c);
    ASSERT_TRUE(gdi::textout(c.dc(), 5, 3, "Hg", 2));
    gdi::rect const box = inkbox(c, white);
    EXPECT_GE(box.left, 5);
    EXPECT_GE(box.top, 3);
    EXPECT_LE(box.right, 5 + hg.cx);
    EXPECT_LE(box.bottom, 3 + hg.cy);
    gdi::textmetric m;
    gdi::gettextmetrics(c.dc(), m);
    EXPECT_GT(box.bottom, 3 + m.tmAscent) << "the descender of g reaches below the baseline";
    // Glyph pixels are either painted in the full text colour or left alone; there are no blended
    // shades at the edges.
    for (gdi::point const& p : inked(c, white)) {
        EXPECT_EQ(c.at(p.x, p.y), black);
    }
}

TEST(DeviceContextText, AlignmentMovesTheReferencePoint) {
    struct aligncase {
        unsigned align;
        long dx; // in units of half the width, from the left
        int dy;  // 0 top, 1 baseline, 2 bottom
    };
    aligncase const cases[] = {
        {gdi::TA_RIGHT | gdi::TA_TOP, -2, 0},       {gdi::TA_CENTER | gdi::TA_TOP, -1, 0},
        {gdi::TA_LEFT | gdi::TA_BASELINE, 0, 1},    {gdi::TA_LEFT | gdi::TA_BOTTOM, 0, 2},
        {gdi::TA_CENTER | gdi::TA_BASELINE, -1, 1}, {gdi::TA_RIGHT | gdi::TA_BOTTOM, -2, 2},
    };
    for (aligncase const& k : cases) {
        canvas aligned(90, 50);
        canvas plain(90, 50);
        for (canvas* c : {&aligned, &plain}) {
            gdi::selectobject(c->dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
            transparentblack(*c);
        }
        gdi::size const e = extentof(plain, "Align");
        gdi::textmetric m;
        gdi::gettextmetrics(plain.dc(), m);
        gdi::settextalign(aligned.dc(), k.align);
        gdi::textout(aligned.dc(), 45, 25, "Align", 5);
        // Turns the alignment into the left edge that plain text needs. Centring halves in whole
        // pixels, so a width of 7 moves the text by 3, and drawing must round the same way.
        long const x = 45 + (k.dx == -2 ? -e.cx : k.dx == -1 ? -(e.cx / 2) : 0);
        // Plain text is placed by the top of its cell, so the ascent is taken off for the baseline
        // and the full height for the bottom.
        long const y = 25 - (k.dy == 1 ? m.tmAscent : k.dy == 2 ? m.tmHeight : 0);
        gdi::textout(plain.dc(), x, y, "Align", 5);
        EXPECT_EQ(aligned.art(inks), plain.art(inks)) << "align " << k.align;
    }
}

TEST(DeviceContextText, OpaqueBackgroundFillsTheCellAndUpdatingAppends) {
    canvas c(60, 20);
    gdi::selectobject(c.dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
    gdi::setbkcolor(c.dc(), blue);
    gdi::settextcolor(c.dc(), red);
    gdi::textout(c.dc(), 2, 1, "ab", 2);
    gdi::size const e = extentof(c, "ab");
    for (long y = 0; y < c.height(); ++y) {
        for (long x = 0; x < c.width(); ++x) {
            // The cell is as wide as the measured extent and one line high, with its right and
            // bottom sides exclusive.
            bool const cell = x >= 2 && x < 2 + e.cx && y >= 1 && y < 1 + e.cy;
            gdi::colorref const at = c.at(x, y);
            EXPECT_TRUE(cell ? (at == blue || at == red) : at == white) << x << "," << y;
        }
    }
    canvas once(60, 20);
    canvas twice(60, 20);
    for (canvas* k : {&once, &twice}) {
        gdi::selectobject(k->dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
        transparentblack(*k);
    }
    gdi::textout(once.dc(), 3, 2, "ab", 2);
    // From here on textout starts at the current position and moves it on. The point (50, 50)
    // passed below must be ignored.
    gdi::settextalign(twice.dc(), gdi::TA_UPDATECP);
    gdi::movetoex(twice.dc(), 3, 2, nullptr);
    gdi::textout(twice.dc(), 50, 50, "a", 1);
    gdi::textout(twice.dc(), 50, 50, "b", 1);
    EXPECT_EQ(once.art(inks), twice.art(inks));
    gdi::point at;
    gdi::movetoex(twice.dc(), 0, 0, &at);
    // The position has advanced by the width of both letters, so a third piece would follow on
    // directly.
    EXPECT_EQ(at.x, 3 + e.cx);
}

TEST(DeviceContextText, DrawTextPlacesLinesInTheRectangle) {
    struct placecase {
        unsigned format;
        int across; // 0 left, 1 centre, 2 right
        int down;   // 0 top, 1 centre, 2 bottom
    };
    placecase const cases[] = {
        {gdi::DT_SINGLELINE | gdi::DT_CENTER | gdi::DT_VCENTER, 1, 1},
        {gdi::DT_SINGLELINE | gdi::DT_RIGHT | gdi::DT_BOTTOM, 2, 2},
        {gdi::DT_SINGLELINE | gdi::DT_LEFT | gdi::DT_TOP, 0, 0},
        {gdi::DT_RIGHT | gdi::DT_VCENTER, 2, 0}, // vertical placement needs a single line
    };
    // The area is 80 wide and 40 high; the centring below uses these two numbers.
    gdi::rect const area{4, 2, 84, 42};
    for (placecase const& k : cases) {
        canvas drawn(90, 50);
        canvas plain(90, 50);
        for (canvas* c : {&drawn, &plain}) {
            gdi::selectobject(c->dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
            transparentblack(*c);
        }
        gdi::size const e = extentof(plain, "Okay");
        gdi::rect r = area;
        // A length of -1 means that the text runs to its terminating null.
        long const height = gdi::drawtext(drawn.dc(), "Okay", -1, r, k.format);
        long const x = k.across == 0   ? area.left
                       : k.across == 1 ? area.left + (80 - e.cx) / 2
                                       : area.right - e.cx;
        long const y = k.down == 0   ? area.top
                       : k.down == 1 ? area.top + (40 - e.cy) / 2
                                     : area.bottom - e.cy;
        gdi::textout(plain.dc(), x, y, "Okay", 4);
        EXPECT_EQ(drawn.art(inks), plain.art(inks)) << "format " << k.format;
        // The returned height is counted from the top of the rectangle to the bottom of the text,
        // not as the height of the line. For text at the bottom it is the full 40; for a centred
        // line of 13 it is 13 + 13 = 26.
        EXPECT_EQ(height, y - area.top + e.cy);
    }
}

TEST(DeviceContextText, DrawTextPrefixesLinesCalculationAndClip) {
    canvas c(90, 50);
    canvas plain(90, 50);
    for (canvas* k : {&c, &plain}) {
        gdi::selectobject(k->dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
        transparentblack(*k);
    }
    gdi::rect r{0, 0, 90, 50};
    gdi::drawtext(c.dc(), "&Ok", -1, r, gdi::DT_SINGLELINE);
    gdi::textout(plain.dc(), 0, 0, "Ok", 2);
    gdi::textmetric m;
    gdi::gettextmetrics(plain.dc(), m);
    // Rows 0 to tmAscent - 1 lie above the baseline, so the underline is in the second row below
    // it. It is as wide as the O, the letter after the prefix.
    long const underline = m.tmAscent + 1;
    long const owidth = extentof(plain, "O").cx;
    for (long y = 0; y < 50; ++y) {
        for (long x = 0; x < 90; ++x) {
            bool const under = y == underline && x < owidth;
            EXPECT_EQ(c.at(x, y), under ? black : plain.at(x, y)) << x << "," << y;
        }
    }

    canvas amp(90, 20);
    canvas noprefix(90, 20);
    for (canvas* k : {&amp, &noprefix}) {
        gdi::selectobject(k->dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
        transparentblack(*k);
    }
    gdi::rect a{0, 0, 90, 20};
    // A doubled prefix character stands for one plain ampersand, with nothing underlined.
    // DT_NOPREFIX takes a single ampersand as it is.
    gdi::drawtext(amp.dc(), "a&&b", -1, a, gdi::DT_SINGLELINE);
    gdi::drawtext(noprefix.dc(), "a&b", -1, a, gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
    EXPECT_EQ(amp.art(inks), noprefix.art(inks));

    gdi::rect calc{10, 10, 10, 10};
    // The rectangle starts empty and is made to fit: as wide as the wider of the two lines and two
    // lines high, with its top left at 10 as the base.
    EXPECT_EQ(gdi::drawtext(c.dc(), "ab\ncdef", -1, calc, gdi::DT_CALCRECT), 2 * m.tmHeight);
    EXPECT_EQ(calc.right - calc.left, extentof(c, "cdef").cx);
    EXPECT_EQ(calc.bottom, 10 + 2 * m.tmHeight);

    // The room is exactly the width of the first two words, so a line that fills it completely
    // still fits and the third word alone moves down.
    gdi::rect wrap{0, 0, extentof(c, "one two").cx, 0};
    EXPECT_EQ(
        gdi::drawtext(c.dc(), "one two three", -1, wrap, gdi::DT_CALCRECT | gdi::DT_WORDBREAK),
        2 * m.tmHeight);

    canvas clipped(40, 20);
    canvas free(40, 20);
    for (canvas* k : {&clipped, &free}) {
        gdi::selectobject(k->dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
        transparentblack(*k);
    }
    // Too narrow for the text. Without DT_NOCLIP the ink must end exactly at column 6; with it the
    // ink runs on past the rectangle.
    gdi::rect small{0, 0, 6, 13};
    gdi::drawtext(clipped.dc(), "WWWW", -1, small, gdi::DT_SINGLELINE);
    gdi::drawtext(free.dc(), "WWWW", -1, small, gdi::DT_SINGLELINE | gdi::DT_NOCLIP);
    EXPECT_EQ(inkbox(clipped, white).right, 6);
    EXPECT_GT(inkbox(free, white).right, 6);
}

TEST(DeviceContextBlits, CompatibleBitmapSavesAndRestores) {
    canvas c(6, 4);
    cleanup done{c};
    usebrush(c, gdi::createsolidbrush(blue));
    gdi::rectangle(c.dc(), 1, 1, 5, 4);
    std::string const before = c.art(inks);

    gdi::handle const memory = gdi::createcompatibledc(c.dc());
    gdi::handle const bitmap = gdi::createcompatiblebitmap(c.dc(), 6, 4);
    ASSERT_NE(memory, 0u);
    ASSERT_NE(bitmap, 0u);
    // The handle returned is not null because a new memory context already holds a stock bitmap.
    gdi::handle const first = gdi::selectobject(memory, bitmap);
    EXPECT_NE(first, 0u);
    // A new bitmap starts out black.
    EXPECT_EQ(gdi::getpixel(memory, 0, 0), black);
    EXPECT_TRUE(gdi::bitblt(memory, 0, 0, 6, 4, c.dc(), 0, 0, gdi::SRCCOPY));
    // Wipes the window's picture so that the copy back has something to restore.
    gdi::fillrect(c.dc(), {0, 0, 6, 4}, gdi::getstockobject(gdi::BLACK_BRUSH));
    EXPECT_TRUE(gdi::bitblt(c.dc(), 0, 0, 6, 4, memory, 0, 0, gdi::SRCCOPY));
    EXPECT_TRUE(c.looks(inks, before));
    // A raster operation other than SRCCOPY is refused.
    EXPECT_FALSE(gdi::bitblt(c.dc(), 0, 0, 6, 4, memory, 0, 0, 0x00EE0086));

    // A bitmap lives in one memory context at a time and not in a window's.
    gdi::handle const other = gdi::createcompatibledc(0);
    // The bitmap is still selected into memory, so a second memory context may not have it.
    EXPECT_EQ(gdi::selectobject(other, bitmap), 0u);
    EXPECT_EQ(gdi::selectobject(c.dc(), bitmap), 0u);
    EXPECT_FALSE(gdi::deleteobject(bitmap));
    // Deleting the context releases its bitmap, which the next line can then delete. While it was
    // selected the deletion failed.
    EXPECT_TRUE(gdi::deletedc(memory));
    EXPECT_TRUE(gdi::deleteobject(bitmap));
    EXPECT_TRUE(gdi::deletedc(other));
    EXPECT_FALSE(gdi::deletedc(other));
    EXPECT_EQ(gdi::createcompatiblebitmap(0, 0, 5), 0u);
}

TEST(DeviceContextBlits, OverlappingCopyWithinOnePicture) {
    canvas c(6, 1);
    gdi::setpixel(c.dc(), 0, 0, red);
    gdi::setpixel(c.dc(), 1, 0, blue);
    gdi::setpixel(c.dc(), 2, 0, black);
    // The picture is moved one pixel right onto itself. Copied naively from left to right, the
    // first red pixel would be read again at each step and fill the whole row.
    gdi::bitblt(c.dc(), 1, 0, 5, 1, c.dc(), 0, 0, gdi::SRCCOPY);
    EXPECT_TRUE(c.looks(inks, "rrb#..\n"));
    // Source pixels outside the picture leave the destination alone.
    gdi::bitblt(c.dc(), 0, 0, 6, 1, c.dc(), -3, 0, gdi::SRCCOPY);
    // The source began at -3, so columns 0 to 2 had no source pixel and stay. Columns 3 to 5 took
    // columns 0 to 2 as they were before the copy.
    EXPECT_TRUE(c.looks(inks, "rrbrrb\n"));
}

// A device-independent bitmap of rgb values given top row first.
struct dib {
    gdi::bitmapinfoheader header;
    std::vector<unsigned char> bits;
    dib(long width, long height, std::vector<gdi::colorref> const& toprowfirst, int bitcount,
        bool bottomup) {
        long const pixelbytes = bitcount / 8;
        // Rows are padded to a multiple of four bytes: three pixels of 24 bits take 9 bytes and
        // are stored in 12.
        long const rowbytes = (width * pixelbytes + 3) / 4 * 4;
        // The filler stays in the row padding and in the fourth byte of 32 bit pixels. It is not
        // 0, so reading it as colour would change the result.
        bits.assign(static_cast<std::size_t>(rowbytes * height), 0xee);
        for (long y = 0; y < height; ++y) {
            // In a bottom-up bitmap the top row comes last in memory.
            long const row = bottomup ? height - 1 - y : y;
            for (long x = 0; x < width; ++x) {
                gdi::colorref const c = toprowfirst[static_cast<std::size_t>(y * width + x)];
                unsigned char* p = &bits[static_cast<std::size_t>(row * rowbytes + x * pixelbytes)];
                p[0] = static_cast<unsigned char>(gdi::getbvalue(c));
                p[1] = static_cast<unsigned char>(gdi::getgvalue(c));
                p[2] = static_cast<unsigned char>(gdi::getrvalue(c));
            }
        }
        header.biWidth = static_cast<std::int32_t>(width);
        // The sign of the height carries the row order: positive for bottom-up, negative for
        // top-down.
        header.biHeight = static_cast<std::int32_t>(bottomup ? height : -height);
        header.biBitCount = static_cast<std::uint16_t>(bitcount);
        header.biSizeImage = static_cast<std::uint32_t>(bits.size());
    }
    // Draws the whole bitmap into the given box. The source height has to be passed without its
    // sign, which belongs to the row order alone.
    long stretch(canvas& c, long x, long y, long w, long h) const {
        return gdi::stretchdibits(c.dc(), x, y, w, h, 0, 0, header.biWidth,
                                  header.biHeight < 0 ? -header.biHeight : header.biHeight,
                                  bits.data(), header, gdi::DIB_RGB_COLORS, gdi::SRCCOPY);
    }
};

TEST(DeviceContextBlits, HalftoneAveragesTheAreaUnderEachPixel) {
    struct stretchcase {
        long sw, sh;
        std::vector<gdi::colorref> source;
        long w, h;
        std::vector<gdi::colorref> expected;
    };
    // Each result is a mean weighted by area and rounded to the nearest value. In the first case
    // red is (0 + 255 + 100 + 0) / 4 = 88.75, so 89. From three pixels to two, each target covers
    // one and a half: (30 + 60 / 2) / 1.5 = 40. From two rows to three, the middle one covers both
    // halves equally: 127.5 becomes 128.
    stretchcase const cases[] = {
        {2,
         2,
         {black, white, gdi::rgb(100, 0, 0), gdi::rgb(0, 100, 0)},
         1,
         1,
         {gdi::rgb(89, 89, 64)}},
        {3,
         1,
         {gdi::rgb(30, 0, 0), gdi::rgb(60, 0, 0), gdi::rgb(90, 0, 0)},
         2,
         1,
         {gdi::rgb(40, 0, 0), gdi::rgb(80, 0, 0)}},
        {2, 1, {red, blue}, 4, 2, {red, red, blue, blue, red, red, blue, blue}},
        {1, 2, {red, blue}, 1, 3, {red, gdi::rgb(128, 0, 128), blue}},
    };
    for (stretchcase const& k : cases) {
        for (int bitcount : {24, 32}) {
            canvas c(k.w, k.h);
            gdi::setstretchbltmode(c.dc(), gdi::HALFTONE);
            dib const d(k.sw, k.sh, k.source, bitcount, true);
            // The value returned is the number of source rows, not of rows painted: the third case
            // reads one row and paints two.
            EXPECT_EQ(d.stretch(c, 0, 0, k.w, k.h), k.sh);
            for (long y = 0; y < k.h; ++y) {
                for (long x = 0; x < k.w; ++x) {
                    EXPECT_EQ(c.at(x, y), k.expected[static_cast<std::size_t>(y * k.w + x)])
                        << k.sw << "x" << k.sh << " to " << k.w << "x" << k.h << " at " << x << ","
                        << y << ", " << bitcount << " bits";
                }
            }
        }
    }
}

TEST(DeviceContextBlits, RowOrderClipAndOtherModes) {
    dib const bottomup(1, 2, {red, blue}, 24, true);
    dib const topdown(1, 2, {red, blue}, 24, false);
    canvas a(1, 2);
    canvas b(1, 2);
    // Both bitmaps hold the same picture in opposite row order, so both canvases must show red on
    // top.
    bottomup.stretch(a, 0, 0, 1, 2);
    topdown.stretch(b, 0, 0, 1, 2);
    EXPECT_TRUE(a.looks(inks, "r\nb\n"));
    EXPECT_TRUE(b.looks(inks, "r\nb\n"));

    // Dropping pixels takes the one under each centre.
    dib const row(4, 1, {red, blue, black, white}, 32, true);
    canvas nearest(2, 1);
    row.stretch(nearest, 0, 0, 2, 1);
    EXPECT_TRUE(nearest.looks(inks, "b.\n"));

    std::vector<gdi::colorref> ramp;
    for (long i = 0; i < 25; ++i) {
        // All 25 colours differ, so a source pixel taken from the wrong place changes the result.
        ramp.push_back(
            gdi::rgb(static_cast<unsigned>(i * 10), static_cast<unsigned>(250 - i * 10), 7));
    }
    dib const square(5, 5, ramp, 24, true);
    canvas whole(13, 9);
    canvas clipped(13, 9, white, 0, 0, {3, 2, 9, 7});
    for (canvas* k : {&whole, &clipped}) {
        gdi::setstretchbltmode(k->dc(), gdi::HALFTONE);
        // The stretch covers columns 1 to 11 and rows 1 to 7, wider than the clip on each side.
        // The averages must follow from the full box and not from its visible part, or the clipped
        // picture would differ inside the clip.
        square.stretch(*k, 1, 1, 11, 7);
    }
    for (long y = 0; y < 9; ++y) {
        for (long x = 0; x < 13; ++x) {
            bool const inside = x >= 3 && x < 9 && y >= 2 && y < 7;
            EXPECT_EQ(clipped.at(x, y), inside ? whole.at(x, y) : white) << x << "," << y;
        }
    }

    gdi::bitmapinfoheader bad = square.header;
    // A compressed bitmap is refused with a result of 0.
    bad.biCompression = 1;
    EXPECT_EQ(gdi::stretchdibits(whole.dc(), 0, 0, 5, 5, 0, 0, 5, 5, square.bits.data(), bad,
                                 gdi::DIB_RGB_COLORS, gdi::SRCCOPY),
              0);
    // A source six pixels wide does not fit into a bitmap of five, so the call is refused rather
    // than reading past the row.
    EXPECT_EQ(gdi::stretchdibits(whole.dc(), 0, 0, 5, 5, 0, 0, 6, 5, square.bits.data(),
                                 square.header, gdi::DIB_RGB_COLORS, gdi::SRCCOPY),
              0);
}

TEST(DeviceContextBlits, StretchBetweenContexts) {
    canvas source(2, 2);
    gdi::setpixel(source.dc(), 0, 0, black);
    gdi::setpixel(source.dc(), 1, 1, black);
    canvas target(4, 4);
    gdi::setstretchbltmode(target.dc(), gdi::HALFTONE);
    EXPECT_TRUE(gdi::stretchblt(target.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 2, 2, gdi::SRCCOPY));
    // Doubling the size turns each source pixel into a 2 x 2 block. The averages are exact here,
    // so no grey appears.
    EXPECT_TRUE(target.looks(inks, "##..\n##..\n..##\n..##\n"));
    canvas half(1, 1);
    gdi::setstretchbltmode(half.dc(), gdi::HALFTONE);
    gdi::stretchblt(half.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 2, 2, gdi::SRCCOPY);
    // Two black and two white pixels average to 127.5, which rounds up to 128.
    EXPECT_EQ(half.at(0, 0), gdi::rgb(128, 128, 128));
    // A negative width is refused; it does not mirror the picture.
    EXPECT_FALSE(gdi::stretchblt(half.dc(), 0, 0, -1, 1, source.dc(), 0, 0, 2, 2, gdi::SRCCOPY));
}

} // namespace

struct wrapcase {
    char const* text;
    // The room is the width of this text.
    char const* fits;
    // The lines drawtext must make, prefix characters included.
    std::vector<char const*> lines;
};

TEST(DeviceContextText, WordBreakSplitsAfterTheLastSpaceThatFits) {
    // The spaces at a break vanish, however many there are, while a space that starts the text is
    // kept. A word wider than the room stays whole and runs over. The prefix character takes up no
    // width, so &one still fits the room of one. A newline ends a line, and the text after it is
    // wrapped afresh.
    wrapcase const cases[] = {
        {"one two three", "one two", {"one two", "three"}},
        {"one two three", "one two three", {"one two three"}},
        {"one   two", "one", {"one", "two"}},
        {"abcdefgh ij", "abc", {"abcdefgh", "ij"}},
        {"abcdefgh", "abc", {"abcdefgh"}},
        {" ab cd", " ab", {" ab", "cd"}},
        {"a b c d", "a b", {"a b", "c d"}},
        {"one &two", "one", {"one", "&two"}},
        {"&one two", "one", {"&one", "two"}},
        {"ab cd\nef gh", "ab", {"ab", "cd", "ef", "gh"}},
    };
    for (wrapcase const& c : cases) {
        canvas wrapped(80, 60);
        canvas expected(80, 60);
        for (canvas* k : {&wrapped, &expected}) {
            gdi::selectobject(k->dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
            transparentblack(*k);
        }
        gdi::textmetric m;
        gdi::gettextmetrics(expected.dc(), m);
        // The room is measured from text without prefix characters, as extentof would count an
        // ampersand as a letter.
        long const room = extentof(expected, c.fits).cx;
        gdi::rect r{0, 0, room, 60};
        long const height =
            gdi::drawtext(wrapped.dc(), c.text, -1, r, gdi::DT_WORDBREAK | gdi::DT_NOCLIP);
        EXPECT_EQ(height, static_cast<long>(c.lines.size()) * m.tmHeight) << c.text;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            // Each expected line is drawn on its own, one text height below the last, so a break
            // in the wrong place or a leftover space shifts the ink and shows.
            long const top = static_cast<long>(i) * m.tmHeight;
            gdi::rect line{0, top, room, top + m.tmHeight};
            gdi::drawtext(expected.dc(), c.lines[i], -1, line, gdi::DT_SINGLELINE | gdi::DT_NOCLIP);
        }
        // Comparing inside EXPECT_TRUE makes a failure name the text instead of printing two
        // pictures of 80 x 60 letters.
        EXPECT_TRUE(wrapped.art(inks) == expected.art(inks)) << c.text;
    }
}
