// The picture type of the library: layout, field views, conversion and the "IMG1" chunk.
#include "vek/util/image.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "vek/platform/cpu/pixelrows.h"
#include "vek/util/file.h"
#include "vek/util/littleendian.h"
#include "vek/util/text.h"

namespace vekutil {

namespace {

// Four single bytes, six 32-bit numbers, four aux values and four auxfloat values: 4 + 24 + 16 +
// 16. The pixels follow directly behind, and read() and write() must agree on these offsets.
constexpr std::uint32_t headerbytes = 60;
// Handed to file::create() by both writefile() and readfile(), so changing it separates the two
// from files already written.
constexpr std::uint32_t imagefileid = chunkid("VEKI");
constexpr std::uint64_t max32 = std::numeric_limits<std::uint32_t>::max();
// Stands for a sum or product that did not fit. It is larger than any 32-bit buffer size, so a
// bounds check that ends up with it fails.
constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

// The byte position of each channel within a pixel, -1 for a channel the type lacks, and the size
// of a pixel in bytes.
struct pixellayout {
    short red;
    short green;
    short blue;
    short alpha;
    std::uint8_t bytes;
};

// The types whose channels are known; type 64 has a size only.
std::optional<pixellayout> layoutof(std::uint8_t type) {
    switch (type) {
    case 1:
        return pixellayout{0, 1, 2, -1, 3};
    case 2:
        return pixellayout{2, 1, 0, -1, 3};
    case 16:
        return pixellayout{0, 1, 2, 3, 4};
    case 18:
        return pixellayout{2, 1, 0, 3, 4};
    case 20:
        return pixellayout{3, 2, 1, 0, 4};
    case 24:
        return pixellayout{1, 2, 3, 0, 4};
    // The single byte is entered as alpha, so put() stores it through toalpha. As a source, the
    // conversion constructor replaces the three missing colour positions by 0.
    case 32:
        return pixellayout{-1, -1, -1, 0, 1};
    default:
        return std::nullopt;
    }
}

// For a type without a known size the current value is handed back, so a pixelbytes that came from
// a caller or a chunk survives calcbytes().
std::uint8_t bytesoftype(std::uint8_t type, std::uint8_t current) {
    if (type == 64) {
        return 4;
    }
    auto layout = layoutof(type);
    return layout ? layout->bytes : current;
}

// Tests against saturated - b, which cannot wrap, instead of forming the sum first.
std::uint64_t addsat(std::uint64_t a, std::uint64_t b) {
    return a > saturated - b ? saturated : a + b;
}

// The division finds an overflow before it happens; testing a for 0 first keeps it from dividing
// by zero.
std::uint64_t mulsat(std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > saturated / a ? saturated : a * b;
}

// rowbytes includes the padding at the end of a row; bufbytes is that times the number of rows.
struct bufferlayout {
    std::uint32_t rowbytes;
    std::uint32_t bufbytes;
};

// Row and buffer sizes from checked arithmetic; none when they do not fit in 32 bits.
std::optional<bufferlayout> layoutfor(std::uint8_t pixelbytes, std::uint8_t rowalign,
                                      std::uint32_t bufwidth, std::uint32_t bufheight) {
    // The caller must rule out a rowalign of 0, which is divided by below. The row is rounded up
    // to the next multiple: 10 pixels of 3 bytes use 30 bytes, and with a rowalign of 4 the row
    // takes (30 + 3) / 4 * 4 = 32.
    std::uint64_t const used = std::uint64_t(pixelbytes) * bufwidth;
    std::uint64_t const row = (used + rowalign - 1) / rowalign * rowalign;
    // This has to come before the multiplication by bufheight: two factors below 2^32 cannot
    // overflow 64 bits.
    if (row > max32) {
        return std::nullopt;
    }
    std::uint64_t const total = row * bufheight;
    if (total > max32) {
        return std::nullopt;
    }
    return bufferlayout{std::uint32_t(row), std::uint32_t(total)};
}

// The bytes a pixel of the image occupies when read through its type's channels.
std::uint64_t pixelspan(image const& im) {
    // The larger size counts because a channel position can lie beyond pixelbytes: type 16 with a
    // pixelbytes of 3 still reads alpha at position 3, so its last pixel needs 4 bytes.
    return std::max(im.pixelbytes, bytesoftype(im.type, im.pixelbytes));
}

// Whether every byte of the view's pixels lies inside the first bufbytes bytes of the buffer.
bool holdsview(image const& im, std::uint64_t span) {
    if (im.buffer == nullptr) {
        return false;
    }
    // An empty view touches no byte. Returning here also keeps the subtractions of 1 below from
    // going negative.
    if (im.width == 0 || im.height == 0) {
        return true;
    }
    // The row order does not matter, since both directions cover the stored rows from yoffset to
    // yoffset + height - 1. A view of 2 by 2 pixels of 3 bytes with 8 bytes a row and no offsets
    // ends at 8 + 3 + 3 = 14.
    std::uint64_t const lastrow = std::uint64_t(im.yoffset) + im.height - 1;
    std::uint64_t const lastcolumn = std::uint64_t(im.xoffset) + im.width - 1;
    std::uint64_t end = addsat(im.byteoffset, mulsat(lastrow, im.rowbytes));
    end = addsat(end, addsat(mulsat(lastcolumn, im.pixelbytes), span));
    return end <= im.bufbytes;
}

// Frees the block if this image owns it and otherwise just forgets it. Both fields are reset, so a
// second call does nothing. The sizes stay, which createbuffer() relies on after calcbytes().
void release(image& im) {
    if (im.ownsbuffer) {
        delete[] im.buffer;
    }
    im.buffer = nullptr;
    im.ownsbuffer = false;
}

// Every field except the buffer and its ownership.
void copyfields(image& to, image const& from) {
    to.type = from.type;
    to.roworder = from.roworder;
    to.rowalign = from.rowalign;
    to.width = from.width;
    to.height = from.height;
    to.bufwidth = from.bufwidth;
    to.bufheight = from.bufheight;
    to.yoffset = from.yoffset;
    to.xoffset = from.xoffset;
    std::copy(std::begin(from.aux), std::end(from.aux), std::begin(to.aux));
    std::copy(std::begin(from.auxfloat), std::end(from.auxfloat), std::begin(to.auxfloat));
    to.byteoffset = from.byteoffset;
    to.powwidth = from.powwidth;
    to.powheight = from.powheight;
    to.powscalex = from.powscalex;
    to.powscaley = from.powscaley;
    to.pixelbytes = from.pixelbytes;
    to.rowbytes = from.rowbytes;
    to.bufbytes = from.bufbytes;
    to.isfield = from.isfield;
}

// 1 for 0 and 1; 0 when no power of two of 32 bits reaches size.
std::uint32_t powerabove(std::uint32_t size) {
    // std::bit_ceil has undefined behaviour when the result does not fit its type, so larger sizes
    // are turned away first.
    if (size > (std::uint32_t(1) << 31)) {
        return 0;
    }
    return size <= 1 ? 1 : std::bit_ceil(size);
}

// The part of the power of two that the picture fills: 640 of 1024 gives 0.625. A power of 0 from
// powerabove() gives 0 instead of a division by zero.
float share(std::uint32_t size, std::uint32_t power) {
    return power == 0 ? 0.0f : float(double(size) / double(power));
}

// How one conversion reads its source and writes its destination. A one-channel source serves
// as red, green, blue and alpha at once.
struct conversion {
    short red, green, blue, alpha;         // source positions; alpha -1 when the source has none
    short tored, togreen, toblue, toalpha; // destination positions, -1 when absent
    bool greyfromcolour;                   // one-channel destination from a colour source

    // With a one-channel source all four source positions are 0, the colours through fromgrey and
    // alpha through the layout itself.
    conversion(pixellayout from, pixellayout to, bool fromgrey, bool togrey)
        : red(fromgrey ? 0 : from.red), green(fromgrey ? 0 : from.green),
          blue(fromgrey ? 0 : from.blue), alpha(from.alpha), tored(to.red), togreen(to.green),
          toblue(to.blue), toalpha(to.alpha), greyfromcolour(togrey && !fromgrey) {}

    void put(unsigned char* p, unsigned r, unsigned g, unsigned b, unsigned a) const {
        // The layouts have either all three colours or none, so testing red is enough.
        if (tored >= 0) {
            p[tored] = static_cast<unsigned char>(r);
            p[togreen] = static_cast<unsigned char>(g);
            p[toblue] = static_cast<unsigned char>(b);
        }
        if (toalpha >= 0) {
            // A one-channel destination gets the plain mean of the colours, (30 + 60 + 90) / 3 =
            // 60, and the source's alpha is dropped. Between two one-channel images the value
            // passes through a unchanged.
            p[toalpha] = static_cast<unsigned char>(greyfromcolour ? (r + g + b) / 3 : a);
        }
    }
};

// Conversions that only move bytes, done a row at a time: a copy between images of one type,
// and adding or dropping the alpha byte behind three colour bytes that keep their places.
enum class rowmove { none, copy, addalpha, dropalpha };

// Compares the whole buffers, not the views, so two separate parts of one buffer count as
// overlapping too.
bool overlap(image const& a, image const& b) {
    return a.buffer < b.buffer + b.bufbytes && b.buffer < a.buffer + a.bufbytes;
}

// Pixels of a source and a destination that share bytes are converted one after the other, so
// such pairs keep the pixel loop.
rowmove rowmovefor(image const& from, image const& to, pixellayout f, pixellayout t) {
    // The row functions step by the pixel size of the type, so an image whose pixelbytes says
    // otherwise has to use the loop as well.
    if (from.pixelbytes != f.bytes || to.pixelbytes != t.bytes || overlap(from, to)) {
        return rowmove::none;
    }
    if (from.type == to.type) {
        return rowmove::copy;
    }
    // Type 1 to 16 adds alpha and 18 to 2 drops it. Types 20 and 24 hold alpha first, which shifts
    // their colours, so they never match a three-byte type here.
    bool const samecolours = f.red == t.red && f.green == t.green && f.blue == t.blue;
    if (samecolours && f.bytes == 3 && t.alpha == 3) {
        return rowmove::addalpha;
    }
    if (samecolours && t.bytes == 3 && f.alpha == 3) {
        return rowmove::dropalpha;
    }
    return rowmove::none;
}

// Needs views of equal size. The rows are looked up by their place in the picture, so images with
// different row orders are matched top to top.
void moverows(image const& from, image& to, rowmove move) {
    for (std::uint32_t y = 0; y < from.height; ++y) {
        unsigned char const* s = from.rowaddress(y);
        unsigned char* d = to.rowaddress(y);
        switch (move) {
        case rowmove::copy:
            // Copies the pixels of the view and no more; padding and pixels outside the
            // destination's view keep their contents.
            std::memcpy(d, s, std::size_t(from.width) * from.pixelbytes);
            break;
        case rowmove::addalpha:
            vek::platform::addalpharow(s, d, from.width);
            break;
        case rowmove::dropalpha:
            vek::platform::dropalpharow(s, d, from.width);
            break;
        case rowmove::none:
            break;
        }
    }
}

void convertsamesize(image const& from, image& to, conversion const& c) {
    for (std::uint32_t y = 0; y < from.height; ++y) {
        unsigned char const* s = from.rowaddress(y);
        unsigned char* d = to.rowaddress(y);
        for (std::uint32_t x = 0; x < from.width; ++x) {
            // A source without alpha counts as fully opaque.
            unsigned const a = c.alpha >= 0 ? s[c.alpha] : 255u;
            // The four values are read before put() stores the first of them, so a pixel that is
            // converted onto itself is not spoiled halfway.
            c.put(d, s[c.red], s[c.green], s[c.blue], a);
            s += from.pixelbytes;
            d += to.pixelbytes;
        }
    }
}

// The half-open span [first, last) of source positions averaged into destination position k.
struct boxspan {
    std::uint64_t first;
    std::uint64_t last;
};

boxspan spanat(std::uint32_t k, double scale, std::uint32_t sourcesize) {
    // Shrinking 5 to 2 has a scale of 2.5 and gives the spans [0, 2) and [2, 5), without gap or
    // overlap. Enlarging 2 to 4 has a scale of 0.5 and would give empty spans; raising last to
    // first + 1 makes them [0, 1), [0, 1), [1, 2) and [1, 2). The 64-bit 1 keeps k + 1 from
    // wrapping at the largest k.
    std::uint64_t first = std::uint64_t(double(k) * scale);
    std::uint64_t last = std::max(std::uint64_t(double(k + std::uint64_t(1)) * scale), first + 1);
    // Guards against rounding only; exact arithmetic never reaches past the source.
    last = std::min<std::uint64_t>(last, sourcesize);
    // Keeps the span from being empty after last was lowered. sourcesize must not be 0, which
    // copyconvert() makes sure of.
    first = std::min(first, last - 1);
    return {first, last};
}

// The byte distance from one row of the view to the row below it.
std::ptrdiff_t rowstep(image const& im) {
    // Has to agree with rowaddress(), where a row order of 2 stores the top row first and any
    // other stores it last.
    return im.roworder == 2 ? std::ptrdiff_t(im.rowbytes) : -std::ptrdiff_t(im.rowbytes);
}

// Scales by averaging: a destination pixel is the mean of the source pixels in the rectangle its
// row span and column span enclose. Both images must have a size above 0 in each direction.
void convertbox(image const& from, image& to, conversion const& c) {
    double const sx = double(from.width) / double(to.width);
    double const sy = double(from.height) / double(to.height);
    // Every destination row uses the same column spans; they are worked out once when there is
    // room to keep them.
    std::unique_ptr<boxspan[]> const spans(new (std::nothrow) boxspan[to.width]);
    // If the table could not be allocated the loop is skipped, and the spans are worked out again
    // for each pixel below. The result is the same, just slower.
    for (std::uint32_t j = 0; spans && j < to.width; ++j) {
        spans[j] = spanat(j, sx, from.width);
    }
    std::ptrdiff_t const step = rowstep(from);
    for (std::uint32_t i = 0; i < to.height; ++i) {
        boxspan const rows = spanat(i, sy, from.height);
        unsigned char const* const firstrow = from.rowaddress(rows.first);
        unsigned char* d = to.rowaddress(i);
        for (std::uint32_t j = 0; j < to.width; ++j) {
            boxspan const columns = spans ? spans[j] : spanat(j, sx, from.width);
            // 64 bits leave room for the sums of very large rectangles; 32 bits would overflow
            // beyond about 16.8 million pixels of value 255.
            std::uint64_t r = 0, g = 0, b = 0, a = 0;
            unsigned char const* const first = firstrow + columns.first * from.pixelbytes;
            for (std::uint64_t y = 0; y < rows.last - rows.first; ++y) {
                unsigned char const* s = first + std::ptrdiff_t(y) * step;
                for (std::uint64_t x = columns.first; x < columns.last; ++x) {
                    r += s[c.red];
                    g += s[c.green];
                    b += s[c.blue];
                    if (c.alpha >= 0) {
                        a += s[c.alpha];
                    }
                    s += from.pixelbytes;
                }
            }
            // Not zero, since spanat() returns at least one position in each direction. The
            // divisions below round down, so the mean of 1 and 2 becomes 1.
            std::uint64_t const n = (columns.last - columns.first) * (rows.last - rows.first);
            unsigned const alpha = c.alpha >= 0 ? unsigned(a / n) : 255u;
            c.put(d, unsigned(r / n), unsigned(g / n), unsigned(b / n), alpha);
            d += to.pixelbytes;
        }
    }
}

} // namespace

image::image(image const& other) {
    copy(other);
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): copy() does nothing for itself.
image& image::operator=(image const& other) {
    copy(other);
    return *this;
}

image::~image() {
    cleanup();
}

void image::copy(image const& other) {
    if (this == &other) {
        return;
    }
    // The new block is filled before the old one goes, in case other shows this image's pixels.
    unsigned char* fresh = nullptr;
    if (other.buffer != nullptr) {
        // If there is no memory the copy still takes over all the fields but has no buffer, so
        // callers have to test buffer and not bufbytes.
        fresh = new (std::nothrow) unsigned char[other.bufbytes];
        if (fresh != nullptr) {
            std::memcpy(fresh, other.buffer, other.bufbytes);
        }
    }
    release(*this);
    copyfields(*this, other);
    buffer = fresh;
    ownsbuffer = fresh != nullptr;
}

void image::copyref(image const& other) {
    if (this == &other) {
        return;
    }
    // When this image already owns the very block that other shows, releasing it would destroy the
    // pixels about to be referred to, so the block and its ownership stay here. In other cases the
    // image owns nothing afterwards, and the pixels must outlive it.
    bool const keep = ownsbuffer && buffer != nullptr && buffer == other.buffer;
    if (!keep) {
        release(*this);
    }
    copyfields(*this, other);
    buffer = other.buffer;
    ownsbuffer = keep;
}

void image::cleanup() {
    // Must come before init(), which sets buffer to null without freeing it.
    release(*this);
    init();
}

// Sets the fields to their empty state. An image that owns a block has to release it first, or the
// block is lost.
void image::init() {
    type = 0;
    roworder = 0;
    rowalign = 0;
    width = 0;
    height = 0;
    bufwidth = 0;
    bufheight = 0;
    yoffset = 0;
    xoffset = 0;
    std::fill(std::begin(aux), std::end(aux), 0u);
    std::fill(std::begin(auxfloat), std::end(auxfloat), 1.0f);
    byteoffset = 0;
    buffer = nullptr;
    ownsbuffer = false;
    powwidth = 0;
    powheight = 0;
    powscalex = 0.0f;
    powscaley = 0.0f;
    pixelbytes = 0;
    rowbytes = 0;
    bufbytes = 0;
    isfield = false;
}

// For an owner this resets all fields, not just the buffer. An image that merely refers to pixels
// keeps its view of them.
void image::freebuffer() {
    if (ownsbuffer) {
        cleanup();
    }
}

void image::calcbytes() {
    // There is no rounding to a multiple of 0, so the three byte fields stay as they were set.
    if (rowalign == 0) {
        return;
    }
    pixelbytes = bytesoftype(type, pixelbytes);
    auto const layout = layoutfor(pixelbytes, rowalign, bufwidth, bufheight);
    // Sizes beyond 32 bits become 0, which looks the same as an empty picture; createbuffer() asks
    // layoutfor() again to tell the two apart.
    rowbytes = layout ? layout->rowbytes : 0;
    bufbytes = layout ? layout->bufbytes : 0;
}

void image::calcpowers() {
    // A picture of 640 by 480 gets 1024 and 512, with the scales 0.625 and 0.9375.
    powwidth = powerabove(width);
    powheight = powerabove(height);
    powscalex = share(width, powwidth);
    powscaley = share(height, powheight);
}

bool image::createbuffer() {
    calcbytes();
    release(*this);
    // Too large a picture fails here, after the old block is gone. With a rowalign of 0 there is
    // nothing to check, and bufbytes is used as it stands.
    if (rowalign != 0 && !layoutfor(pixelbytes, rowalign, bufwidth, bufheight)) {
        return false;
    }
    // The trailing parentheses clear the block to zero. A size of 0 still yields a non-null
    // pointer, so an empty picture counts as success.
    buffer = new (std::nothrow) unsigned char[bufbytes]();
    ownsbuffer = buffer != nullptr;
    return ownsbuffer;
}

// y counts from the top of the picture in either row order. With a height of 4 and a yoffset of 1,
// y = 0 is stored row 1 for a row order of 2 and stored row 4 otherwise. Nothing is checked here:
// a caller needs a buffer and a y below height.
unsigned char* image::rowaddress(unsigned long y) const {
    unsigned long const row = roworder == 2 ? yoffset + y : yoffset + (height - 1ul) - y;
    return buffer + byteoffset + row * rowbytes + (unsigned long)xoffset * pixelbytes;
}

unsigned char* image::pixaddress(unsigned long x, unsigned long y) const {
    return rowaddress(y) + x * pixelbytes;
}

void image::indexes(short& red, short& green, short& blue, short& alpha) const {
    auto const layout = layoutof(type);
    // For a type without known channels the four arguments keep the values the caller gave them.
    if (!layout) {
        return;
    }
    red = layout->red;
    green = layout->green;
    blue = layout->blue;
    alpha = layout->alpha;
}

void image::makefield(bool upper) {
    // A field is turned back into the frame first; otherwise rowbytes and bufwidth would be
    // doubled twice.
    if (isfield) {
        makeframe();
    }
    if (rowbytes > max32 / 2 || bufwidth > max32 / 2) {
        return;
    }
    // Wider than height, so that adding 1 to the largest 32-bit height does not wrap. With 5 rows
    // the upper field gets 6 / 2 = 3 rows from the first stored one, the lower field 5 / 2 = 2
    // from the second.
    std::uint64_t h = height;
    byteoffset = 0;
    if (h % 2 == 1) {
        if (upper) {
            h += 1;
        } else {
            byteoffset = rowbytes;
        }
    } else if ((roworder == 1 && upper) || (roworder != 1 && !upper)) {
        // With an even height the row order decides: stored bottom up, the top row is the last
        // one, so the upper field is made of the stored rows 1, 3 and so on.
        byteoffset = rowbytes;
    }
    height = std::uint32_t(h / 2);
    bufheight = height;
    bufwidth *= 2;
    // The doubled row size makes rowaddress() step over the rows of the other field. No pixel
    // moves, and bufbytes keeps describing the whole block.
    rowbytes *= 2;
    isfield = true;
}

void image::makeframe() {
    // Protects a plain frame, whose sizes would be halved and doubled for nothing.
    if (!isfield) {
        return;
    }
    isfield = false;
    bufwidth /= 2;
    rowbytes /= 2;
    byteoffset = 0;
    height *= 2;
    bufheight = height;
}

// Reverses the stored rows and switches the row order with them, so the picture looks the same
// from the top while its layout in memory changes.
void image::quickflip() {
    if (buffer == nullptr) {
        return;
    }
    // Rows of no bytes have nothing to move, however many of them the view claims.
    if (rowbytes == 0) {
        roworder = roworder == 2 ? 1 : 2;
        return;
    }
    auto rowstart = [this](std::uint64_t row) {
        return addsat(byteoffset, mulsat(std::uint64_t(yoffset) + row, rowbytes));
    };
    // The last row must start inside the buffer, or nothing is changed at all. This also keeps
    // bufbytes - high below from wrapping, as no row starts later than the last one.
    if (height >= 2 && rowstart(height - 1) > bufbytes) {
        return;
    }
    // Stops at half the height: going on would swap the rows back, and the middle row of an odd
    // height stays where it is.
    for (std::uint32_t y = 0; y < height / 2; ++y) {
        std::uint64_t const low = rowstart(y);
        std::uint64_t const high = rowstart(height - 1 - y);
        // A field's last row pair can reach past the frame's last row; only real bytes move.
        std::uint64_t const length = std::min<std::uint64_t>(rowbytes, bufbytes - high);
        std::swap_ranges(buffer + low, buffer + low + length, buffer + high);
    }
    roworder = roworder == 2 ? 1 : 2;
}

// The arguments are the widths of the margins, not coordinates. Images of four bytes a pixel keep
// their size and get alpha 0 in the margins; the others get a smaller view without a pixel being
// touched.
void image::crop(unsigned long left, unsigned long top, unsigned long right, unsigned long bottom) {
    if ((left | top | right | bottom) == 0 || width == 0 || height == 0) {
        return;
    }
    // At least one row and one column survive. With a height of 10, a top of 8 and a bottom of 5,
    // the bottom shrinks to 10 - 8 - 1 = 1 and one row is left.
    top = std::min<unsigned long>(top, height - 1);
    bottom = std::min<unsigned long>(bottom, height - 1);
    left = std::min<unsigned long>(left, width - 1);
    right = std::min<unsigned long>(right, width - 1);
    if (top + bottom >= height) {
        bottom = height - top - 1;
    }
    if (left + right >= width) {
        right = width - left - 1;
    }
    if (pixelbytes != 4) {
        // yoffset counts stored rows, and stored bottom up the first of those belong to the bottom
        // margin.
        yoffset = std::uint32_t(roworder == 2 ? top : bottom);
        xoffset = std::uint32_t(left);
        height -= std::uint32_t(top + bottom);
        width -= std::uint32_t(left + right);
        return;
    }
    if (!holdsview(*this, 4)) {
        return;
    }
    // The alpha positions of layoutof(): 3 for types 16 and 18, 0 for 20 and 24.
    int const alpha = type == 16 || type == 18 ? 3 : 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = rowaddress(y);
        bool const wholerow = y < top || y >= height - bottom;
        for (std::uint32_t x = 0; x < width; ++x) {
            if (wholerow || x < left || x >= width - right) {
                row[std::size_t(x) * 4 + alpha] = 0;
            }
        }
    }
}

// The destination sets the target type and size and must already have its buffer, since none is
// made here. If a check fails it is left unchanged and the caller is not told.
void image::copyconvert(image& destination) const {
    auto const from = layoutof(type);
    auto const to = layoutof(destination.type);
    if (!from || !to || width == 0 || height == 0 || destination.width == 0 ||
        destination.height == 0) {
        return;
    }
    if (!holdsview(*this, pixelspan(*this)) || !holdsview(destination, pixelspan(destination))) {
        return;
    }
    conversion const c(*from, *to, type == 32, destination.type == 32);
    rowmove const move = rowmovefor(*this, destination, *from, *to);
    // The quicker row moves apply to equal sizes alone; whatever differs in size goes through the
    // averaging.
    if (width == destination.width && height == destination.height && move != rowmove::none) {
        moverows(*this, destination, move);
    } else if (width == destination.width && height == destination.height) {
        convertsamesize(*this, destination, c);
    } else {
        convertbox(*this, destination, c);
    }
}

void image::copyconvert2(image& destination, unsigned char) const {
    copyconvert(destination);
}

void image::convertcolorformat(unsigned char newtype) {
    image old;
    // old refers to the pixels without owning them, so its destructor does not free them.
    old.copyref(*this);
    unsigned char* const oldbuffer = buffer;
    bool const ownedold = ownsbuffer;
    // The block is detached here because createbuffer() releases the current buffer, and old still
    // has to read from it. It is deleted at the end, and then only if this image owned it.
    buffer = nullptr;
    ownsbuffer = false;
    type = newtype;
    createbuffer();
    old.copyconvert(*this);
    if (ownedold) {
        delete[] oldbuffer;
    }
}

bool image::read(chunk const& source) {
    cleanup();
    if (source.id != chunkid("IMG1") || source.size < headerbytes || source.data == nullptr) {
        return false;
    }
    unsigned char const* p = source.data;
    type = p[0];
    roworder = p[1];
    // Counts for types whose size bytesoftype() does not know; for the others calcbytes() puts in
    // the size of the type.
    pixelbytes = p[2];
    rowalign = p[3];
    width = le::get32(p + 4);
    height = le::get32(p + 8);
    bufwidth = le::get32(p + 12);
    bufheight = le::get32(p + 16);
    yoffset = le::get32(p + 20);
    xoffset = le::get32(p + 24);
    for (std::size_t k = 0; k < 4; ++k) {
        aux[k] = le::get32(p + 28 + 4 * k);
        auxfloat[k] = le::getfloat(p + 44 + 4 * k);
    }
    byteoffset = 0;
    // The header alone never decides the size of an allocation: the chunk has to hold the
    // buffer's bytes.
    calcbytes();
    // Such a header claims pixels that take no bytes, which would pass the size comparison below
    // whatever its width and height are.
    bool const pixelswithoutbytes = pixelbytes == 0 && bufwidth != 0 && bufheight != 0;
    // The order matters: the comparison comes before createbuffer() allocates, and holdsview()
    // needs the buffer and its final sizes. The subtraction cannot wrap, as the chunk was found to
    // hold a full header.
    if (pixelswithoutbytes || bufbytes > source.size - headerbytes || !createbuffer() ||
        !holdsview(*this, pixelspan(*this))) {
        cleanup();
        return false;
    }
    std::memcpy(buffer, p + headerbytes, bufbytes);
    return true;
}

bool image::write(chunk& target) const {
    target.id = chunkid("IMG1");
    // size is set before each allocate(). On both failing paths the target is left with the size 0
    // instead of a header without its pixels.
    target.size = 0;
    if (std::uint64_t(bufbytes) + headerbytes > max32) {
        target.allocate();
        return false;
    }
    target.size = bufbytes + headerbytes;
    target.allocate();
    if (target.data == nullptr) {
        target.size = 0;
        target.allocate();
        return false;
    }
    unsigned char* p = target.data;
    p[0] = type;
    p[1] = roworder;
    p[2] = pixelbytes;
    p[3] = rowalign;
    le::put32(p + 4, width);
    le::put32(p + 8, height);
    le::put32(p + 12, bufwidth);
    le::put32(p + 16, bufheight);
    le::put32(p + 20, yoffset);
    le::put32(p + 24, xoffset);
    for (std::size_t k = 0; k < 4; ++k) {
        le::put32(p + 28 + 4 * k, aux[k]);
        le::putfloat(p + 44 + 4 * k, auxfloat[k]);
    }
    if (buffer != nullptr) {
        std::memcpy(p + headerbytes, buffer, bufbytes);
    } else {
        // Without a buffer the pixels are stored as zeros, so that the chunk still has the bytes
        // its header calls for.
        std::memset(p + headerbytes, 0, bufbytes);
    }
    return true;
}

bool image::writefile(char const* name) const {
    // The chunk is made before the file is opened, so that a picture that cannot be stored
    // never replaces the file already there.
    chunk c;
    if (!write(c)) {
        return false;
    }
    file f;
    f.create(text(name), imagefileid, 1);
    if (f.geterror() != 0) {
        return false;
    }
    bool const written = f.writechunk(c) == 0;
    // Closed before the last error check, so that an error noted while closing also makes the
    // result false.
    f.close();
    return written && f.geterror() == 0;
}

bool image::readfile(char const* name) {
    // Comes first, so that a file that cannot be opened or read leaves an empty image and not the
    // previous picture.
    cleanup();
    file f;
    f.create(text(name), imagefileid, 0);
    if (f.geterror() != 0) {
        return false;
    }
    chunk c;
    if (f.readchunk(c) != 0) {
        return false;
    }
    read(c);
    return true;
}

} // namespace vekutil
