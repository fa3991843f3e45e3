// The picture type of the library: a view into a pixel buffer, with conversion and field views.
#pragma once

#include <cstdint>

#include "vek/api.h"
#include "vek/util/chunk.h"

namespace vekutil {

// A rectangular view into a buffer of pixels of one layout. Callers fill the fields directly.
//
// Pixel types (`type`), bytes per pixel and channel positions (red, green, blue, alpha):
//   1 RGB 3 (0 1 2 -)   2 BGR 3 (2 1 0 -)   16 RGBA 4 (0 1 2 3)   18 BGRA 4 (2 1 0 3)
//   20 ABGR 4 (3 2 1 0) 24 ARGB 4 (1 2 3 0) 32 one channel 1 (- - - 0)
//   64 four-byte pixels 4, without a channel layout: only sized, never converted.
//
// The operations that touch pixels (copyconvert, convertcolorformat, quickflip, the alpha
// margins of crop) act only when the view lies inside the first `bufbytes` bytes of `buffer`;
// otherwise they leave the pixels alone. A caller that fills the fields itself keeps `bufbytes`
// true to the buffer it supplies (calcbytes computes it from `rowalign`).
//
// No buffer is made whose size does not fit in 32 bits: calcbytes then leaves `rowbytes` and
// `bufbytes` at 0, and createbuffer leaves the image without a buffer.
class VEK_API image {
  public:
    std::uint8_t type = 0;
    std::uint8_t roworder = 0; // 2: buffer row 0 is the top row; anything else: the bottom row
    std::uint8_t rowalign = 0; // rows are padded to a multiple of this; 0: layout not computed
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bufwidth = 0;
    std::uint32_t bufheight = 0;
    std::uint32_t yoffset = 0;                    // first buffer row of the view
    std::uint32_t xoffset = 0;                    // first buffer column of the view
    std::uint32_t aux[4] = {0, 0, 0, 0};          // kept for the caller, never interpreted
    float auxfloat[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // the same
    std::uint32_t byteoffset = 0; // added to every pixel address (the second field of a frame)
    unsigned char* buffer = nullptr;
    bool ownsbuffer = false; // the image allocated buffer and releases it
    std::uint32_t powwidth = 0;
    std::uint32_t powheight = 0;
    float powscalex = 0.0f;
    float powscaley = 0.0f;
    std::uint8_t pixelbytes = 0;
    std::uint32_t rowbytes = 0;
    std::uint32_t bufbytes = 0; // rowbytes * bufheight
    bool isfield = false;

    image() = default;
    // Copies own a copy of the source's bufbytes bytes (none when the source has no buffer, or
    // when they cannot be allocated).
    image(image const& other);
    image& operator=(image const& other);
    ~image();
    void copy(image const& other);
    // Takes every field of other and refers to its buffer without owning it. When other already
    // refers to this image's own buffer, the image keeps owning it.
    void copyref(image const& other);

    // Releases an owned buffer and resets every field.
    void cleanup();
    // Resets every field without releasing anything.
    void init();
    // cleanup when the image owns its buffer; otherwise nothing.
    void freebuffer();

    // pixelbytes, rowbytes and bufbytes from type, rowalign, bufwidth and bufheight.
    void calcbytes();
    // The smallest powers of two not below width and height, and the view's share of them.
    // A size above 2^31 has no such power in 32 bits: its power and scale are 0.
    void calcpowers();
    // calcbytes, then a new zero-filled buffer of bufbytes bytes that the image owns. False,
    // and no buffer, when the size does not fit in 32 bits or the memory cannot be had.
    bool createbuffer();

    // Unchecked: callers stay inside the view (0 = top row of the picture).
    unsigned char* rowaddress(unsigned long y) const;
    unsigned char* pixaddress(unsigned long x, unsigned long y) const;
    // Byte positions of the channels for type, -1 when absent; unchanged for a type without a
    // channel layout.
    void indexes(short& red, short& green, short& blue, short& alpha) const;

    // Switches the view to the field holding the picture's top row (upper) or to the other one.
    // Does nothing when the doubled row would not fit in 32 bits.
    void makefield(bool upper);
    void makeframe();
    // Reverses the rows in memory and toggles roworder, so the picture reads the same. A field
    // view exchanges rows of rowbytes bytes as a frame does, cut short at the buffer's end.
    void quickflip();
    // Removes margins: pictures of four-byte pixels keep their size and get transparent margins.
    void crop(unsigned long left, unsigned long top, unsigned long right, unsigned long bottom);

    // Converts and rescales this view into destination's view, in its type and size (box filter
    // when the sizes differ). Nothing happens unless both have a buffer holding their view and
    // both types have a channel layout.
    void copyconvert(image& destination) const;
    void copyconvert2(image& destination, unsigned char unused) const;
    // Changes type, converting the pixels into a new buffer that the image owns.
    void convertcolorformat(unsigned char newtype);

    // The "IMG1" chunk. read empties the image first and is false, the image staying empty, for
    // another id, a header cut short, pixel data shorter than the buffer the header describes
    // (so that no header makes a buffer the chunk cannot fill), pixels of no bytes in a buffer
    // of some rows and columns, a buffer that cannot be made or
    // a view outside it. write is false, leaving an "IMG1" chunk of size
    // 0, when the chunk would not fit in 32 bits or cannot be allocated.
    bool read(chunk const& source);
    bool write(chunk& target) const;

    // Image files: a "VEKI" chunk stream (name in standard form) holding one "IMG1" chunk.
    // writefile creates the missing folders and is false when the chunk cannot be made or the
    // file cannot be written; a file already at name is then left as it was. readfile empties
    // the image first; it is false, the image empty, when the file cannot be opened, is of
    // another type or holds no whole first chunk. A first chunk that is no usable "IMG1" chunk
    // gives true with the image left empty.
    bool writefile(char const* name) const;
    bool readfile(char const* name);
};

} // namespace vekutil
