// Test helper: a picture with a device context on it, compared as text art with a colour legend.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tests/testsupport/picturedump.h"
#include "vek/gdi/devicecontext.h"
#include "vek/gdi/gdiapi.h"
#include "vek/util/image.h"

namespace vektest {

namespace gdi = vek::platform::gdi;

// A top-down BGRA picture of one colour and a window context on all of it (or through an origin
// and a clip rectangle).
class canvas {
  public:
    canvas(long width, long height, gdi::colorref paper = gdi::rgb(255, 255, 255)) {
        make(width, height, paper);
        context = std::make_unique<vek::platform::devicecontext>(&picture, 0, 0,
                                                                 gdi::rect{0, 0, width, height});
    }
    canvas(long width, long height, gdi::colorref paper, long originx, long originy,
           gdi::rect const& clip) {
        make(width, height, paper);
        context = std::make_unique<vek::platform::devicecontext>(&picture, originx, originy, clip);
    }

    gdi::handle dc() const { return context->gethandle(); }
    long width() const { return static_cast<long>(picture.width); }
    long height() const { return static_cast<long>(picture.height); }

    // The colour of a picture pixel (not through the origin).
    gdi::colorref at(long x, long y) const {
        unsigned char const* p =
            picture.pixaddress(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
        return gdi::rgb(p[2], p[1], p[0]);
    }
    unsigned char alphaat(long x, long y) const {
        return picture.pixaddress(static_cast<unsigned long>(x), static_cast<unsigned long>(y))[3];
    }

    // One character a pixel, rows ended by '\n': the legend's character for a colour, '?' for
    // a colour it lacks.
    std::string art(std::map<gdi::colorref, char> const& legend) const {
        std::string s;
        for (long y = 0; y < height(); ++y) {
            for (long x = 0; x < width(); ++x) {
                auto found = legend.find(at(x, y));
                s += found == legend.end() ? '?' : found->second;
            }
            s += '\n';
        }
        return s;
    }

    // Compares with art; on a difference the picture is written as a PPM file named after the
    // running test and the message says where.
    ::testing::AssertionResult looks(std::map<gdi::colorref, char> const& legend,
                                     std::string const& expected) const {
        std::string const actual = art(legend);
        if (actual == expected) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "picture differs (written to " << dump().string() << ")\nexpected:\n"
               << expected << "actual:\n"
               << actual;
    }

    std::filesystem::path dump() const {
        ::testing::TestInfo const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            info == nullptr ? "picture" : std::string(info->test_suite_name()) + "." + info->name();
        return dumpppm(name, width(), height(), [this](long x, long y) { return at(x, y); });
    }

    vekutil::image picture;

  private:
    std::unique_ptr<vek::platform::devicecontext> context;

    void make(long width, long height, gdi::colorref paper) {
        picture.type = 18;
        picture.roworder = 2;
        picture.rowalign = 4;
        picture.width = picture.bufwidth = static_cast<std::uint32_t>(width);
        picture.height = picture.bufheight = static_cast<std::uint32_t>(height);
        picture.createbuffer();
        for (long y = 0; y < height; ++y) {
            for (long x = 0; x < width; ++x) {
                unsigned char* p = picture.pixaddress(static_cast<unsigned long>(x),
                                                      static_cast<unsigned long>(y));
                p[0] = static_cast<unsigned char>(gdi::getbvalue(paper));
                p[1] = static_cast<unsigned char>(gdi::getgvalue(paper));
                p[2] = static_cast<unsigned char>(gdi::getrvalue(paper));
                p[3] = 0;
            }
        }
    }
};

} // namespace vektest
