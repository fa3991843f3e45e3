// A picture the build draws into: antialiased strokes, arcs and filled shapes on a BGRA image.
#pragma once

#include <string>
#include <vector>

#include "vek/util/image.h"

namespace vekcontent {

struct paint {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

struct spot {
    float x = 0.0f;
    float y = 0.0f;
};

// Coordinates are pixels from the top-left corner of the picture; a pixel's centre lies at
// (x + 0.5, y + 0.5). Every shape is blended over what is there.
class canvas {
  public:
    canvas(unsigned width, unsigned height);

    unsigned width() const { return picture.width; }
    unsigned height() const { return picture.height; }
    vekutil::image const& image() const { return picture; }

    // Top to bottom.
    void gradient(paint const& top, paint const& bottom);
    void fill(paint const& p);
    void set(unsigned x, unsigned y, paint const& p);
    // A line through the points, width pixels wide with round ends and joins.
    void stroke(std::vector<spot> const& line, float width, paint const& p);
    // A convex polygon.
    void polygon(std::vector<spot> const& corners, paint const& p);
    void disc(spot centre, float radius, paint const& p);

    // Writes the picture as an uncompressed 32-bit TGA file, top row first; false on failure.
    bool writetga(std::string const& path) const;

  private:
    vekutil::image picture;

    void blend(unsigned x, unsigned y, paint const& p, float coverage);
};

// The points of an elliptic arc from angle a0 to a1 (degrees, counter-clockwise, 0 to the right,
// 90 up on the picture).
std::vector<spot> arc(spot centre, float rx, float ry, float a0, float a1);

} // namespace vekcontent
