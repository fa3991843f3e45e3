// Decoded video pictures converted to BGRA with a stream's colour matrix, range and rotation.
#pragma once

#include <cstddef>
#include <vector>

#include "plugins/video/videodecoder.h"

struct AVFrame;
struct SwsContext;

namespace vekvideo {

// Converts decoded pictures of any size and pixel format into BGRA pictures of one coded
// size, then turns them by the stream's rotation. YUV pictures are read with the given matrix
// and range into full-range RGB; a picture of another size than the coded one is scaled to it.
// Planar YUV pictures of the coded size are converted in bands of rows on up to threads threads
// (0: one per core), at most four, one converter each: the decoder's own threads are at work
// beside them. Only the picture's own bytes of the target are written, whatever its size.
class bgraconverter {
  public:
    bgraconverter(int codedwidth, int codedheight, int rotation, colormatrix matrix,
                  colorrange range, int threads);
    ~bgraconverter();
    bgraconverter(bgraconverter const&) = delete;
    bgraconverter& operator=(bgraconverter const&) = delete;

    // Writes the picture, rotated, into bgra (stride bytes a row, room for the rotated size).
    // False when the converter cannot be made for the picture's format.
    bool convert(AVFrame const& picture, unsigned char* bgra, std::size_t stride);

  private:
    bool prepare(AVFrame const& picture);
    bool convertband(AVFrame const& picture, std::size_t band, unsigned char* target,
                     std::size_t stride) const;

    int codedwidth;
    int codedheight;
    int rotation;
    colormatrix matrix;
    colorrange range;
    int threads;
    std::vector<SwsContext*> contexts; // one a band
    std::vector<int> bandstarts;       // the first row of each band, then the height
    int chromashift = 0;               // of the chroma planes' rows
    int contextwidth = 0;
    int contextheight = 0;
    int contextformat = -1;
    std::vector<unsigned char> held; // the picture converted, when not straight into the target
};

} // namespace vekvideo
