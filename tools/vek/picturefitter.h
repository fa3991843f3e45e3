// Pictures of any size fitted into the frame: scaled keeping their aspect with black bars, scaled
// to cover the frame and cropped, or stretched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plugins/video/videodecoder.h"

namespace vektool {

enum class fitmode { fit, fill, stretch };

// "fit", "fill" or "stretch"; false for anything else.
bool parsefitmode(std::string const& name, fitmode& mode);

// Where a picture goes in the frame: the part of the picture shown (x, y, width, height in its
// pixels) and the part of the frame it covers.
struct placement {
    int sourcex = 0, sourcey = 0, sourcewidth = 0, sourceheight = 0;
    int framex = 0, framey = 0, framewidth = 0, frameheight = 0;
};

// The placement of a picture of width x height pixels, each `sampleaspect` wide for its
// height, in a frame of square pixels.
placement placepicture(int width, int height, vekvideo::rational sampleaspect,
                       std::uint32_t framewidth, std::uint32_t frameheight, fitmode mode);

// The shape of a picture's pixels, `sampleaspect` wide for their height, measured in pixels of
// a frame that are `framepixel` wide for theirs (either not above 0: square).
vekvideo::rational inframepixels(vekvideo::rational sampleaspect, vekvideo::rational framepixel);

// Whether the picture's shape differs from the frame's by more than a hundredth.
bool aspectdiffers(int width, int height, vekvideo::rational sampleaspect, std::uint32_t framewidth,
                   std::uint32_t frameheight);

// Scales BGRA pictures into BGRA frames of one size. Keeps its scaler between pictures of the
// same size; used from one thread at a time.
class picturefitter {
  public:
    picturefitter(std::uint32_t framewidth, std::uint32_t frameheight, fitmode mode);
    ~picturefitter();
    picturefitter(picturefitter const&) = delete;
    picturefitter& operator=(picturefitter const&) = delete;

    // Draws the picture into the frame (top row first, `framestride` bytes a row), black and
    // opaque where the picture does not reach. False when no scaler can be made.
    bool fit(unsigned char const* picture, int width, int height, std::size_t stride,
             vekvideo::rational sampleaspect, unsigned char* frame, std::size_t framestride);

  private:
    struct record;
    record* m;
};

} // namespace vektool
