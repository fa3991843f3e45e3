// Device-context drawing: the shapes of lines, ellipses and polygons as pixels of a coverage mask.
#pragma once

#include "vek/gdi/coverage.h"
#include "vek/gdi/gdiapi.h"

namespace vek::platform::raster {

// The dash pattern of a pen style: run lengths alternately on and off; no runs for solid.
struct dashes {
    int const* runs = nullptr;
    int count = 0;
};
dashes dashesof(int style);

// A one-pixel line from (x0, y0) to (x1, y1), the last pixel left out. Pixels in the pattern's
// off runs are marked as gaps; position counts pixels along the pattern and carries over to the
// next line.
void line(coverage& mask, long x0, long y0, long x1, long y1, dashes pattern, long& position);
// A line of a pen wider than one pixel: a round dot of that width at each of its pixels, both
// ends included.
void wideline(coverage& mask, long x0, long y0, long x1, long y1, int width);
// The round dot of a pen of the given width, centred on pixel (x, y).
void dot(coverage& mask, long x, long y, int width);
// Widens every marked pixel of stroke into a dot of the given width (width > 1).
void widen(coverage& stroke, int width);

// The pixels whose centres lie inside the ellipse inscribed in box (right and bottom excluded).
void fillellipse(coverage& mask, gdi::rect const& box);
// The pixels of filled that have a neighbour (left, right, above, below) outside it: a thin
// outline that is connected through corners.
void boundary(coverage const& filled, coverage& outline);
// The pixels whose centres lie inside the polygon, by the even-odd rule.
void fillpolygon(coverage& mask, gdi::point const* points, long count);

} // namespace vek::platform::raster
