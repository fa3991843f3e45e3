// Platform layer: whole-row pixel moves of the picture converter, in the processor's best form.
#pragma once

#include <cstdint>
#include <vector>

namespace vek::platform {

// Both primitives convert `width` pixels of one row; source and destination must not share
// bytes. They read exactly the source pixels' bytes and write exactly the destination pixels'
// bytes, at any alignment.
using pixelrowfunction = void (*)(unsigned char const* source, unsigned char* destination,
                                  std::uint32_t width);

// Three-byte pixels to four-byte pixels: the three bytes keep their places and the fourth byte
// is 255.
void addalpharow(unsigned char const* source, unsigned char* destination, std::uint32_t width);

// Four-byte pixels to three-byte pixels: the fourth byte is dropped.
void dropalpharow(unsigned char const* source, unsigned char* destination, std::uint32_t width);

// One implementation of the row primitives.
struct pixelrowkernels {
    char const* name;
    pixelrowfunction addalpha;
    pixelrowfunction dropalpha;
};

// The portable implementation, which every platform has.
pixelrowkernels portablepixelrows();

// Every implementation that this processor can run, the portable one first and the one that
// addalpharow and dropalpharow use last.
std::vector<pixelrowkernels> pixelrowvariants();

} // namespace vek::platform
