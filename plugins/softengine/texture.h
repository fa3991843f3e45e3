// A media picture as the rasteriser samples it: four-byte pixels, blue, green, red, alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vekutil {
class image;
}

namespace softengine {

// How the bytes of a sampled four-byte pixel are turned into blue, green, red (alpha unused).
enum class swizzle : std::uint8_t { bgra, rgba, abgr, argb };

// Refers to the picture's own pixels where they are four bytes each; other layouts are
// converted into a buffer of its own. Valid until the picture changes.
class texture {
  public:
    // Takes the picture's current view; an empty or unusable picture gives an empty texture.
    // The coordinate range 0..1 spans the picture's power-of-two scale times its power size.
    void take(vekutil::image const& picture);
    bool empty() const { return width == 0; }
    // Whether the picture still shows what take saw (same pixels, layout and size).
    bool shows(vekutil::image const& picture) const;

    unsigned char const* top = nullptr; // the picture's top row
    std::ptrdiff_t stride = 0;          // bytes from one row to the one below it
    int width = 0;
    int height = 0;
    float spanx = 0.0f; // pixels that u = 0..1 covers
    float spany = 0.0f; // pixels that v = 0..1 covers
    swizzle order = swizzle::bgra;

  private:
    std::vector<std::uint32_t> converted;
    unsigned char const* source = nullptr;
    std::uint8_t sourcetype = 0;
    std::uint32_t sourcewidth = 0;
    std::uint32_t sourceheight = 0;

    void convert(vekutil::image const& picture);
};

} // namespace softengine
