// The triangle rasteriser: projected triangles drawn into a colour and depth target in bands
// of rows, the bands spread over the engine's threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "plugins/softengine/texture.h"

namespace softengine {

class threadpool;

// A corner in target pixels (x right, y down, pixel centres at .5), depth z from 0 (near) to 1
// (far), iw = 1 / w of the clip coordinates, and the values interpolated across the triangle:
// texture coordinates, colour with opacity, and the specular colour added on top.
struct screenvertex {
    float x, y, z, iw;
    float u, v;
    float r, g, b, a;
    float sr, sg, sb;
};

// How a triangle is coloured.
struct material {
    texture const* tex = nullptr; // null: no texture
    bool repeatu = false;
    bool repeatv = false;
    bool blend = false;    // drawn over what is behind it with its opacity; keeps the depth
    bool specular = false; // the specular colour is added
    bool modulate = true;  // the colour multiplies the texture; false: colour is white, opaque
};

// Pixels are four bytes, blue, green, red, alpha. The colour rows are the caller's, or, with
// top null, each band's own, lent to the band's finish while it is called.
struct target {
    unsigned char* top = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

class rasteriser {
  public:
    rasteriser();
    ~rasteriser();
    rasteriser(rasteriser const&) = delete;
    rasteriser& operator=(rasteriser const&) = delete;

    // Forgets the triangles of the last frame; the next ones are clipped to width x height.
    // With a shading block of n, coverage and depth are decided for every target pixel but
    // colours once for each n x n block of them, at the block's centre (n x n coverage samples
    // for each pixel of a frame n times smaller).
    void begin(int width, int height, int shadingblock = 1);
    // Adds a triangle, drawn after those added before it. Either winding is accepted; a
    // triangle without area or wholly outside the target is dropped.
    void add(screenvertex const (&corners)[3], material const& m);
    std::size_t count() const;

    // Fills every row of the target with background, then draws the triangles in the order
    // they were added. Rows are handed out in bands whose heights are multiples of rowunit;
    // finish(first, end, rows) is called for each band once it is drawn, rows.top pointing at
    // row first. Depth is kept for a band only while it is drawn.
    void draw(threadpool& pool, target const& t, std::uint32_t background, int rowunit,
              std::function<void(int, int, target const&)> const& finish) const;

  private:
    struct setup;
    std::vector<setup> triangles;
    int width = 0;
    int height = 0;
    int block = 1;

    // Rows a band holds at most, so that its colour and depth stay in the processor's cache.
    static constexpr int largestband = 16;
    void drawband(target const& rows, float* depth, std::uint32_t background, int first, int end,
                  std::vector<std::uint32_t> const& bin) const;
};

} // namespace softengine
