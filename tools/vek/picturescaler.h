// A BGRA picture scaled into a BGRA area of another size. Builds with FFmpeg's libraries scale
// through libswscale (bicubic), the others through the library's own box filter.
#pragma once

#include <cstddef>

namespace vektool {

// Keeps what it prepared between pictures of the same sizes; used from one thread at a time.
class picturescaler {
  public:
    picturescaler();
    ~picturescaler();
    picturescaler(picturescaler const&) = delete;
    picturescaler& operator=(picturescaler const&) = delete;

    // Scales width x height pixels at source (stride bytes a row, top row first) into
    // targetwidth x targetheight pixels at target. False when no scaler can be made.
    bool scale(unsigned char const* source, int width, int height, std::size_t stride,
               unsigned char* target, int targetwidth, int targetheight, std::size_t targetstride);

  private:
    struct record;
    record* m;
};

} // namespace vektool
