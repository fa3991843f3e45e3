// Tests of the drawing surface on a window of a stand-in window system (it needs the unexported
// device context, so it lives with the platform layer's tests).
#include "vek/gui/draw.h"

#include <gtest/gtest.h>

#include <map>

#include "vek/gdi/devicecontext.h"
#include "vek/gdi/gdiapi.h"
#include "vek/testsupport/canvas.h"
#include "vek/windowsystem/windowsurface.h"

namespace {

using vektest::canvas;
namespace gdi = vek::platform::gdi;

// Tests the drawing surface by painting on canvases and comparing pixels, either with a picture
// written as text or with the same drawing made by direct platform calls. The fixture installs
// window services that answer for a single window and make contexts over its canvas, counting
// those handed out so that TearDown notices one that was not returned. Tests that pass a canvas's
// own context bypass that count and check the caller-owned path. Inner scopes end a surface's life
// where the result depends on its destructor.
constexpr gdi::colorref white = gdi::rgb(255, 255, 255);
constexpr gdi::colorref black = gdi::rgb(0, 0, 0);
constexpr gdi::colorref red = gdi::rgb(255, 0, 0);
constexpr gdi::colorref blue = gdi::rgb(0, 0, 255);
// Each colour has one character in the expected pictures, where a line stands for a row of the
// canvas and a character for a pixel.
std::map<gdi::colorref, char> const inks = {{white, '.'}, {black, '#'}, {red, 'r'}, {blue, 'b'}};

constexpr vek::color redcolor{1.0f, 0.0f, 0.0f, 1.0f};
constexpr vek::color bluecolor{0.0f, 0.0f, 1.0f, 1.0f};

// One window whose client area is a canvas; its own context is made on each request.
class drawtest : public ::testing::Test {
  protected:
    static constexpr unsigned long window = 0x5150;
    // Static because the services are plain functions without access to the fixture object; SetUp
    // points it at the canvas of the running test.
    static inline canvas* surface = nullptr;
    // Goes up in getdc and down in releasedc, so it is the number of contexts currently held.
    static inline int given = 0;

    canvas client{12, 8};

    void SetUp() override {
        surface = &client;
        given = 0;
        vek::platform::setwindowsurfaceservices(&services);
    }
    // Uninstalls the services, then checks the count, which is 0 only if each surface that took a
    // context has been destroyed by then.
    void TearDown() override {
        vek::platform::setwindowsurfaceservices(nullptr);
        EXPECT_EQ(given, 0) << "every context taken was given back";
    }

    static gdi::handle getdc(unsigned long w) {
        // Refusing other windows is what lets a test build a surface without a context.
        if (w != window) {
            return 0;
        }
        ++given;
        // Every request builds a new context over the same pixels, so a drawing outlives its
        // context but selected pens and brushes do not carry over. The handle is all the surface
        // receives; releasedc finds the object again from it and deletes it.
        auto* dc = new vek::platform::devicecontext(&surface->picture, 0, 0,
                                                    {0, 0, surface->width(), surface->height()});
        return dc->gethandle();
    }
    static bool releasedc(unsigned long w, gdi::handle dc) {
        if (w != window) {
            return false;
        }
        --given;
        delete vek::platform::devicecontext::fromhandle(dc);
        return true;
    }
    static bool getclientrect(unsigned long w, gdi::rect& r) {
        if (w != window) {
            return false;
        }
        r = {0, 0, surface->width(), surface->height()};
        return true;
    }
    // The order must match the members of the services structure: take, release, client rectangle.
    // SetUp passes its address, so it has static lifetime.
    static inline vek::platform::windowsurfaceservices const services{getdc, releasedc,
                                                                      getclientrect};
};

TEST_F(drawtest, SizeOfTheWindowsOwnContextAndOfAPaintContext) {
    {
        // The scope runs the destructor before the count is checked again, proving that the
        // context goes back at that point.
        vekgui::draw own(window);
        EXPECT_NE(own.gethandle(), 0u);
        EXPECT_EQ(given, 1);
        EXPECT_EQ(own.getwidth(), 12);
        EXPECT_EQ(own.getheight(), 8);
    }
    EXPECT_EQ(given, 0);
    vekgui::draw paint(window, client.dc());
    EXPECT_EQ(paint.gethandle(), client.dc());
    // The client area is 12 by 8, and a surface on a given context reports one more each way. The
    // count stays 0 because this context never came from getdc.
    EXPECT_EQ(paint.getwidth(), 13);
    EXPECT_EQ(paint.getheight(), 9);
    EXPECT_EQ(given, 0);
}

TEST_F(drawtest, WithoutAWindowNothingIsDrawn) {
    // The services refuse this number both for the context and for the client rectangle, so the
    // handle and the size are 0.
    vekgui::draw none(0x999);
    EXPECT_EQ(none.gethandle(), 0u);
    EXPECT_EQ(none.getwidth(), 0);
    none.setpen(0, 1, redcolor, 0);
    none.rectangle(0, 0, 5, 5);
    EXPECT_EQ(none.createsave(), 0u);
    // Starts at a nonzero size so that the check below shows the failure path writing zeros.
    vek::point2d size{3.0f, 3.0f};
    none.gettextextent("abc", size);
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_TRUE(client.looks(inks, "............\n"
                                   "............\n"
                                   "............\n"
                                   "............\n"
                                   "............\n"
                                   "............\n"
                                   "............\n"
                                   "............\n"));
}

TEST_F(drawtest, PenColoursTruncateEachChannel) {
    struct colourcase {
        vek::color color;
        gdi::colorref expected;
    };
    // Worked through 255 times the value: 0.999 gives 254.745 and so 254, 0.25 gives 63.75 and so
    // 63, 0.1 gives 25. The last case wraps: 2.0 is 510, whose low byte is 254, and minus one
    // leaves a low byte of 255. Alpha plays no part.
    colourcase const cases[] = {
        {{1.0f, 0.0f, 0.0f, 1.0f}, red},
        {{0.999f, 0.5f, 0.0f, 1.0f}, gdi::rgb(254, 127, 0)},
        {{0.25f, 1.0f, 0.1f, 0.0f}, gdi::rgb(63, 255, 25)},
        {{2.0f, -1.0f / 255.0f, 0.0f, 1.0f}, gdi::rgb(254, 255, 0)},
    };
    vekgui::draw d(window, client.dc());
    for (colourcase const& k : cases) {
        d.setpen(0, 1, k.color, 0);
        d.moveto(0, 0);
        // The end point is left out, so this paints exactly the pixel at 0, 0, which each case
        // overwrites.
        d.lineto(1, 0);
        EXPECT_EQ(client.at(0, 0), k.expected) << k.color.red << " " << k.color.green;
    }
}

TEST_F(drawtest, PensFillsAndRectangles) {
    {
        vekgui::draw d(window);
        d.setpen(0, 1, redcolor, 0);
        d.setfill(bluecolor, true);
        // Right and bottom are outside, so this covers columns 0 to 4 and rows 0 to 3, with the
        // outline in red and the inside in blue.
        d.rectangle(0, 0, 5, 4);
        d.setfill(bluecolor, false);
        // Truncates to 6, 0, 11, 4. The hollow brush set just before leaves the paper visible
        // inside the outline.
        d.rectangle(vek::rectangle{6.9f, 0.2f, 11.99f, 4.0f});
        // Asks for dashes, but a pen three pixels wide draws solid. The line from 1 to 9 gains a
        // pixel at each end and on both sides, hence columns 0 to 10 in rows 5 to 7.
        d.setpen(1, 3, bluecolor, 0);
        d.moveto(1, 6);
        d.lineto(9, 6);
    }
    EXPECT_TRUE(client.looks(inks, "rrrrr.rrrrr.\n"
                                   "rbbbr.r...r.\n"
                                   "rbbbr.r...r.\n"
                                   "rrrrr.rrrrr.\n"
                                   "............\n"
                                   "bbbbbbbbbbb.\n"
                                   "bbbbbbbbbbb.\n"
                                   "bbbbbbbbbbb.\n"));
}

TEST_F(drawtest, DestructionPutsTheContextBack) {
    // The test keeps the canvas's own context, so it can still query it after the surface is gone.
    gdi::handle const dc = client.dc();
    gdi::handle const pen = gdi::getcurrentobject(dc, gdi::OBJ_PEN);
    gdi::handle const brush = gdi::getcurrentobject(dc, gdi::OBJ_BRUSH);
    gdi::handle const font = gdi::getcurrentobject(dc, gdi::OBJ_FONT);
    {
        vekgui::draw d(window, dc);
        EXPECT_EQ(gdi::getcurrentobject(dc, gdi::OBJ_FONT),
                  gdi::getstockobject(gdi::ANSI_VAR_FONT));
        // Pens and brushes are each set twice: the first call replaces the context's own object,
        // which has to survive, and the second replaces one the surface made itself.
        d.setpen(2, 1, redcolor, 1);
        d.setpen(0, 1, bluecolor, 1);
        d.setfill(redcolor, true);
        d.setfill(bluecolor, true);
        EXPECT_EQ(gdi::getrop2(dc), gdi::R2_XORPEN);
    }
    EXPECT_EQ(gdi::getcurrentobject(dc, gdi::OBJ_PEN), pen);
    EXPECT_EQ(gdi::getcurrentobject(dc, gdi::OBJ_BRUSH), brush);
    EXPECT_EQ(gdi::getcurrentobject(dc, gdi::OBJ_FONT), font);
    // The exclusive-or mode was in force just before the scope ended, so finding plain copy here
    // shows that the destructor restored it.
    EXPECT_EQ(gdi::getrop2(dc), gdi::R2_COPYPEN);
}

TEST_F(drawtest, ExclusiveOrModeDrawsAndUndoes) {
    vekgui::draw d(window, client.dc());
    d.setpen(0, 1, redcolor, 1);
    d.moveto(0, 0);
    d.lineto(4, 0);
    // White with the red bits flipped is cyan, 0, 255, 255. Drawing the same line again flips them
    // back, which is how the white below returns.
    EXPECT_EQ(client.at(0, 0), white ^ red);
    d.moveto(0, 0);
    d.lineto(4, 0);
    EXPECT_EQ(client.at(0, 0), white);
}

// The greys are the system colours that the surface's colour lookup is expected to give: s the
// shadow, d the dark shadow and l the face and light colour.
std::map<gdi::colorref, char> const edgeinks = {{white, '.'},
                                                {gdi::rgb(128, 128, 128), 's'},
                                                {gdi::rgb(64, 64, 64), 'd'},
                                                {gdi::rgb(212, 208, 200), 'l'}};

TEST_F(drawtest, FrameTypes) {
    struct framecase {
        unsigned short type;
        char const* art;
    };
    // White is both the paper and the highlight colour.
    framecase const cases[] = {
        {0, "ssss..\nsddl..\nslll..\n......\n......\n"},
        {1, "ddddl.\nd...l.\nd...l.\nlllll.\n......\n"},
        {2, "....s.\n....s.\n....s.\nsssss.\n......\n"},
        {3, "lllld.\nl..sd.\nlsssd.\nddddd.\n......\n"},
        {4, "......\n......\n......\n......\n......\n"},
    };
    for (framecase const& k : cases) {
        // A fresh canvas for each type keeps the edges of one frame from showing up in the next.
        canvas c(6, 5);
        vekgui::draw d(window, c.dc());
        // Truncates to a right edge of 5 and a bottom of 4, both outside, so the last column and
        // the last row of the canvas stay paper. Type 4 is one past the valid range and must leave
        // it all untouched.
        d.frame(vek::rectangle{0.0f, 0.0f, 5.9f, 4.5f}, k.type);
        EXPECT_TRUE(c.looks(edgeinks, k.art)) << "type " << k.type;
    }
}

TEST_F(drawtest, PolygonEllipseAndArc) {
    canvas polygon(6, 6);
    {
        vekgui::draw d(window, polygon.dc());
        d.setpen(0, 1, redcolor, 0);
        d.setfill(bluecolor, true);
        // Four corners as eight numbers. The left side is not listed, so its appearance shows that
        // the figure closes itself; the corner at 4, 4 is painted too, unlike the right and bottom
        // edges of a rectangle.
        long points[] = {0, 0, 4, 0, 4, 4, 0, 4};
        d.polygon(points, 4);
    }
    EXPECT_TRUE(polygon.looks(inks, "rrrrr.\nrbbbr.\nrbbbr.\nrbbbr.\nrrrrr.\n......\n"));

    canvas ellipse(10, 10);
    {
        vekgui::draw d(window, ellipse.dc());
        // Truncates to 0, 0, 10, 10, the box of the direct call below. Neither side sets a pen or
        // fill, so both use what their contexts start with.
        d.ellipse(vek::rectangle{0.5f, 0.0f, 10.0f, 10.9f});
    }
    canvas direct(10, 10);
    gdi::ellipse(direct.dc(), 0, 0, 10, 10);
    EXPECT_EQ(ellipse.art(inks), direct.art(inks));

    canvas arc(10, 10);
    canvas arcdirect(10, 10);
    {
        vekgui::draw d(window, arc.dc());
        // The start truncates to 10, 5 and the end is 5, 0, so the arc runs counterclockwise from
        // the right side to the top.
        d.arc(vek::rectangle{0.0f, 0.0f, 10.0f, 10.0f}, vek::point2d{10.7f, 5.2f},
              vek::point2d{5.0f, 0.0f});
    }
    gdi::arc(arcdirect.dc(), 0, 0, 10, 10, 10, 5, 5, 0);
    EXPECT_EQ(arc.art(inks), arcdirect.art(inks));
}

TEST_F(drawtest, TextExtentColourAndAlignment) {
    canvas text(80, 30);
    canvas plain(80, 30);
    vekgui::draw d(window, text.dc());
    vek::point2d size;
    d.gettextextent("Align", size);
    // The surface selects this font by itself when constructed; the context used for comparison
    // needs it selected by hand or the glyphs would differ.
    gdi::selectobject(plain.dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
    gdi::size e;
    gdi::gettextextentpoint(plain.dc(), "Align", 5, e);
    EXPECT_EQ(size.x, static_cast<float>(e.cx));
    EXPECT_EQ(size.y, 13.0f);
    gdi::textmetric m;
    gdi::gettextmetrics(plain.dc(), m);

    d.settextcolor(redcolor, true);
    d.settextalign(1, 1);
    d.drawtext(40, 20, "Align");
    gdi::setbkmode(plain.dc(), gdi::TRANSPARENT);
    gdi::settextcolor(plain.dc(), red);
    // Direct output uses the default top left alignment, so the centred baseline position is
    // worked out here: half the width to the left and the font's ascent upward.
    gdi::textout(plain.dc(), 40 - e.cx / 2, 20 - m.tmAscent, "Align", 5);
    EXPECT_EQ(text.art(inks), plain.art(inks));

    canvas right(80, 30);
    canvas rightplain(80, 30);
    vekgui::draw r(window, right.dc());
    // Opaque text this time. The comparison context sets no background mode because opaque is the
    // platform's default.
    r.settextcolor(redcolor, false);
    r.settextalign(2, 2);
    r.drawtext(70, 25, "Align");
    gdi::selectobject(rightplain.dc(), gdi::getstockobject(gdi::ANSI_VAR_FONT));
    gdi::settextcolor(rightplain.dc(), red);
    // Right and bottom alignment at 70, 25 puts the top left corner one whole extent to the left
    // and above.
    gdi::textout(rightplain.dc(), 70 - e.cx, 25 - e.cy, "Align", 5);
    EXPECT_EQ(right.art(inks), rightplain.art(inks));
}

TEST_F(drawtest, SaveDrawRestoreLooksAsBefore) {
    vekgui::draw d(window);
    d.setpen(0, 1, redcolor, 0);
    d.setfill(bluecolor, true);
    d.rectangle(1, 1, 8, 6);
    std::string const before = client.art(inks);
    vek::platform::ulongptr const save = d.createsave();
    ASSERT_NE(save, 0u);
    // The copy must be taken before the ellipse; creating the save alone stores no pixels.
    d.saveimage(save);
    d.setfill(redcolor, true);
    // Fills the box of the whole client area and so overlaps the rectangle, which makes the
    // restore bring back both drawing and paper.
    d.ellipse(0, 0, 12, 8);
    EXPECT_NE(client.art(inks), before);
    d.restoreimage(save);
    EXPECT_EQ(client.art(inks), before);
    d.freesave(save);
    // Save 0 is what a failed createsave returns, so each call has to accept it and do nothing.
    d.saveimage(0);
    d.restoreimage(0);
    d.freesave(0);
}

TEST_F(drawtest, SystemColours) {
    struct syscase {
        unsigned short which;
        gdi::colorref expected;
    };
    // Numbers 0 and 1 share a colour. The cases 6 and 600 lie outside the table, one directly past
    // its end, and fall back to the window background.
    syscase const cases[] = {{0, gdi::rgb(212, 208, 200)},
                             {1, gdi::rgb(212, 208, 200)},
                             {2, gdi::rgb(128, 128, 128)},
                             {3, gdi::rgb(64, 64, 64)},
                             {4, white},
                             {5, black},
                             {6, white},
                             {600, white}};
    vekgui::draw d(window);
    for (syscase const& k : cases) {
        // Alpha starts at a value the lookup would not produce by chance, to show that it is left
        // alone.
        vek::color c{0.0f, 0.0f, 0.0f, 0.25f};
        d.getsyscolor(k.which, c);
        // Comparing floats exactly works here because both sides perform the same division on the
        // same integer.
        EXPECT_EQ(c.red, static_cast<float>(gdi::getrvalue(k.expected)) / 255.0f) << k.which;
        EXPECT_EQ(c.green, static_cast<float>(gdi::getgvalue(k.expected)) / 255.0f) << k.which;
        EXPECT_EQ(c.blue, static_cast<float>(gdi::getbvalue(k.expected)) / 255.0f) << k.which;
        EXPECT_EQ(c.alpha, 0.25f);
    }
}

// A picture of the given type and row order with pixel (x, y) coloured from a small table.
vekutil::image picture(std::uint8_t type, std::uint8_t roworder, std::uint32_t width,
                       std::uint32_t height,
                       gdi::colorref (*colour)(std::uint32_t, std::uint32_t)) {
    vekutil::image p;
    p.type = type;
    p.roworder = roworder;
    p.rowalign = 4;
    p.width = p.bufwidth = width;
    p.height = p.bufheight = height;
    // Comes after the type, alignment and size are set, since the buffer is made from them.
    p.createbuffer();
    short r = 0;
    short g = 0;
    short b = 0;
    short a = 0;
    // Yields the position of each channel inside a pixel, so the loop below fills any of the
    // tested types without knowing their byte order. A negative position for alpha means that the
    // type has none.
    p.indexes(r, g, b, a);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Asks the picture for the address instead of computing it, so x and y name the same
            // point of the view in both row orders.
            unsigned char* px = p.pixaddress(x, y);
            gdi::colorref const c = colour(x, y);
            px[r] = static_cast<unsigned char>(gdi::getrvalue(c));
            px[g] = static_cast<unsigned char>(gdi::getgvalue(c));
            px[b] = static_cast<unsigned char>(gdi::getbvalue(c));
            if (a >= 0) {
                px[a] = 255;
            }
        }
    }
    return p;
}

// Splits a 100 by 50 picture into four blocks of 50 by 25, each of another colour. A flip, a
// mirroring or an exchange of red and blue would therefore change the result.
gdi::colorref quadrants(std::uint32_t x, std::uint32_t y) {
    return x < 50 ? (y < 25 ? red : blue) : (y < 25 ? black : white);
}

TEST_F(drawtest, BlitImageAtItsOwnSizeAndStretched) {
    struct blitcase {
        std::uint8_t type;
        std::uint8_t roworder;
    };
    // Bottom-up BGR and BGRA go straight from the buffer; the others are converted first.
    blitcase const cases[] = {{2, 1}, {18, 1}, {1, 1}, {16, 2}, {2, 2}, {18, 2}};
    for (blitcase const& k : cases) {
        vekutil::image p = picture(k.type, k.roworder, 100, 50, quadrants);
        // The green paper occurs nowhere in the picture, so pixels painted outside the target or
        // missed inside it stand out.
        canvas own(110, 60, gdi::rgb(0, 255, 0));
        {
            vekgui::draw d(window, own.dc());
            // Zero width and height take the picture's own 100 by 50, which covers columns 3 to
            // 102 and rows 4 to 53.
            d.blitimage(3, 4, 0, 0, &p);
        }
        canvas doubled(210, 110, gdi::rgb(0, 255, 0));
        {
            vekgui::draw d(window, doubled.dc());
            d.blitimage(0, 0, 200, 100, &p);
        }
        for (long y = 0; y < 60; ++y) {
            for (long x = 0; x < 110; ++x) {
                bool const inside = x >= 3 && x < 103 && y >= 4 && y < 54;
                gdi::colorref const expected = inside ? quadrants(static_cast<std::uint32_t>(x - 3),
                                                                  static_cast<std::uint32_t>(y - 4))
                                                      : gdi::rgb(0, 255, 0);
                ASSERT_EQ(own.at(x, y), expected)
                    << "type " << int(k.type) << " order " << int(k.roworder) << " at " << x << ","
                    << y << " (" << own.dump().string() << ")";
            }
        }
        for (long y = 0; y < 110; ++y) {
            for (long x = 0; x < 210; ++x) {
                bool const inside = x < 200 && y < 100;
                // At double size each source pixel fills a block of two by two, so halving the
                // coordinates finds its colour: column 99 maps to 49, still the left half, and
                // column 100 to 50, the right half.
                gdi::colorref const expected = inside ? quadrants(static_cast<std::uint32_t>(x / 2),
                                                                  static_cast<std::uint32_t>(y / 2))
                                                      : gdi::rgb(0, 255, 0);
                ASSERT_EQ(doubled.at(x, y), expected)
                    << "type " << int(k.type) << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(drawtest, BlitImageAveragesWhenShrinkingAndIgnoresEmptyPictures) {
    // A checkerboard of two black and two white pixels, whose mean is 127.5; the single pixel
    // drawn from it is expected as 128. Picking one source pixel instead of averaging would give
    // pure black or white.
    vekutil::image p = picture(18, 1, 2, 2, [](std::uint32_t x, std::uint32_t y) {
        return (x + y) % 2 == 0 ? black : white;
    });
    vekgui::draw d(window);
    d.blitimage(0, 0, 1, 1, &p);
    EXPECT_EQ(client.at(0, 0), gdi::rgb(128, 128, 128));
    EXPECT_EQ(client.at(1, 0), white);
    std::string const before = client.art({{white, '.'}, {gdi::rgb(128, 128, 128), 'g'}});
    d.blitimage(0, 0, 0, 0, nullptr);
    vekutil::image empty;
    // Passes a real target size, so it is the picture being empty that prevents drawing and not a
    // zero extent.
    d.blitimage(0, 0, 5, 5, &empty);
    EXPECT_EQ(client.art({{white, '.'}, {gdi::rgb(128, 128, 128), 'g'}}), before);
}

} // namespace
