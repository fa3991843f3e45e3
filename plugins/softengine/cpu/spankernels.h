// The rasteriser's inner loops over the pixels of one span, in the processor's best form. Every
// implementation gives exactly the pixels of the portable one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/softengine/cpu/texelmath.h"
#include "plugins/softengine/texture.h"

namespace softengine {

// How a span's pixels are laid over the row. A pixel with depth z is drawn where z is not
// greater than the depth row holds (or everywhere when depth is null or not tested); an opaque
// pixel then takes the new colour and, with a depth row, its depth; a blended one moves the old
// colour toward the new by alpha/256 and keeps the depth.
struct spancover {
    std::uint32_t* row = nullptr; // the row's first pixel; pixels first to last are drawn
    float* depth = nullptr;       // the row's depths; null: every pixel passes, none written
    bool tested = true;           // false: every pixel passes, an opaque one writes its depth
    int first = 0;
    int last = -1;
    float z0 = 0.0f; // depth at x: z0 + dz * (float(x) + 0.5f)
    float dz = 0.0f;
    bool blended = false;
    int alpha = 256;     // 0..256, for blended spans
    bool tinted = false; // blue, green, red times tintb/256, tintg/256, tintr/256
    int tintr = 256, tintg = 256, tintb = 256;
};

// Texture positions along a piece of a span: s, q of its first pixel in 32.32 fixed point of
// picture pixels, 0 at the centre of the top-left pixel, stepped by ds, dq from pixel to pixel.
struct texelsteps {
    std::int64_t s = 0, q = 0, ds = 0, dq = 0;
    bool inside = false; // every position lies at least one pixel inside the far edges
};

// A span sampled bilinearly from a texture, in pieces of `piecelength` pixels (the last may be
// shorter), each stepped evenly from its own first position.
struct texturedspan {
    spancover cover;
    texture const* tex = nullptr;
    bool repeatu = false, repeatv = false;
    texelsteps const* pieces = nullptr;
    int piecelength = 1;
};

// A span copied from picture pixels: source[i] for pixel first + i. With `under`, the span is
// first laid opaquely from under[i] (untinted) and then from source in the same pass.
struct copiedspan {
    spancover cover;
    std::uint32_t const* source = nullptr;
    std::uint32_t const* under = nullptr;
};

// Each of count pixels the mean of a 2 x 2 square of samples, top[2i], top[2i + 1],
// bottom[2i] and bottom[2i + 1], every channel rounded to nearest.
using averagedrow = void (*)(std::uint32_t const* top, std::uint32_t const* bottom,
                             std::uint32_t* out, int count);

// Texture positions for count pieces of a row under perspective (r.perspective true): piece i
// from pixel first + i * length to the nearer of that + length - 1 and last, exact at both ends.
// stepped[i] tells whether piece i could be stepped; where it could not (too far out), pieces[i]
// means nothing.
using perspectivepieces = void (*)(texture const& t, rowvalues const& r, int first, int last,
                                   int length, int count, texelsteps* pieces, bool* stepped);

// Texture colours of blocks first to first + count - 1 of a row, each of `size` pixels, lit in
// place as litcolour<modulated, specular> lights them at the block's centre, with the weight there
// where the colour or highlight is not flat. Blocks of one pixel are the pixels themselves.
struct litspan {
    std::uint32_t* colours = nullptr;
    int first = 0, count = 0;
    int size = 1;
    lightrow light;
    bool modulated = false, specular = false;
};

struct spankernels {
    char const* name;
    void (*textured)(texturedspan const&);
    void (*copied)(copiedspan const&);
    averagedrow averaged;
    perspectivepieces perspective;
    void (*lit)(litspan const&);
};

// The portable implementation, which every processor runs.
spankernels portablespans();

// Every implementation this processor can run, the portable one first and the chosen one last.
std::vector<spankernels> spanvariants();

// The implementation the rasteriser uses.
spankernels const& chosenspans();

} // namespace softengine
