// Reading TGA pictures: uncompressed and run-length data, grey, true-colour and colour-mapped.
#include "vek/util/tga.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "vek/platform/stream.h"
#include "vek/util/filesys.h"
#include "vek/util/littleendian.h"

namespace vekutil {

namespace {

constexpr std::size_t headerbytes = 18;
constexpr std::size_t largestunit = 4;
constexpr std::size_t packetpixels = 128;
constexpr std::uint8_t toporigin = 0x20;

// A file opened for reading, closed when the reader goes, or bytes already in memory.
class tgastream {
  public:
    explicit tgastream(text const& name)
        : handle(vek::platform::openread(filesys::tosystem(name).cstring())) {}
    tgastream(unsigned char const* bytes, std::size_t size) : memory(bytes), memorysize(size) {}
    ~tgastream() {
        if (handle != nullptr) {
            vek::platform::closestream(handle, false);
        }
    }
    tgastream(tgastream const&) = delete;
    tgastream& operator=(tgastream const&) = delete;

    bool isopen() const { return handle != nullptr || memory != nullptr; }
    bool read(void* dest, std::size_t n) {
        if (handle != nullptr) {
            return vek::platform::readbytes(handle, dest, n) == static_cast<long long>(n);
        }
        if (n > memorysize - position) {
            return false;
        }
        std::memcpy(dest, memory + position, n);
        position += n;
        return true;
    }
    bool skip(std::size_t n) {
        unsigned char scrap[256];
        while (n > 0) {
            std::size_t const step = n < sizeof scrap ? n : sizeof scrap;
            if (!read(scrap, step)) {
                return false;
            }
            n -= step;
        }
        return true;
    }
    std::uint64_t remaining() const {
        return handle != nullptr ? vek::platform::remaining(handle) : memorysize - position;
    }

  private:
    vek::platform::stream* handle = nullptr;
    unsigned char const* memory = nullptr;
    std::size_t memorysize = 0;
    std::size_t position = 0;
};

struct tgaheader {
    std::uint8_t idlength;
    std::uint8_t maptype;
    std::uint8_t imagetype;
    std::uint16_t mapfirst;
    std::uint16_t maplength;
    std::uint8_t mapentrybits;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t pixelbits;
    std::uint8_t descriptor;

    explicit tgaheader(unsigned char const* p)
        : idlength(p[0]), maptype(p[1]), imagetype(p[2]), mapfirst(le::get16(p + 3)),
          maplength(le::get16(p + 5)), mapentrybits(p[7]), width(le::get16(p + 12)),
          height(le::get16(p + 14)), pixelbits(p[16]), descriptor(p[17]) {}

    bool colourmapped() const { return imagetype == 1 || imagetype == 9; }
    bool uncompressed() const { return imagetype == 1 || imagetype == 2 || imagetype == 3; }
    // Entries of 15 bits occupy two bytes, as the format lays them out.
    std::size_t mapentrybytes() const { return (mapentrybits + 7u) / 8u; }
    std::size_t mapbytes() const { return mapentrybytes() * maplength; }
    std::uint64_t pixels() const { return std::uint64_t(width) * height; }
};

// How the file's pixel data are read and what the picture becomes.
struct tgalayout {
    std::uint8_t type;       // pixel type of the picture
    std::uint8_t pixelbytes; // of the picture
    std::size_t unitbytes;   // of one pixel in the file: its bytes, or its colour-map index
};

std::unique_ptr<unsigned char[]> block(std::size_t bytes) {
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]);
}

// The picture type for 1, 3 or 4 bytes per pixel; 0 for any other count.
std::uint8_t typeforbytes(std::size_t bytes) {
    switch (bytes) {
    case 1:
        return 32;
    case 3:
        return 2;
    case 4:
        return 18;
    default:
        return 0;
    }
}

// False when the file's pixels cannot be turned into a picture.
bool layoutof(tgaheader const& h, tgalayout& out) {
    std::size_t const filebytes = h.pixelbits / 8u;
    if (!h.colourmapped()) {
        out = {typeforbytes(filebytes), std::uint8_t(filebytes), filebytes};
        return out.type != 0;
    }
    std::size_t const entrybytes = h.mapentrybytes();
    if (h.maptype == 0 || (entrybytes != 3 && entrybytes != 4) ||
        (filebytes != 1 && filebytes != 2)) {
        return false;
    }
    out = {typeforbytes(entrybytes), std::uint8_t(entrybytes), filebytes};
    return true;
}

// Whether the rest of the file can hold the pixel data at all: every run-length packet covers
// at most 128 pixels and takes at least one pixel's bytes after its packet byte. This keeps a
// small damaged file from claiming a buffer of gigabytes.
bool canhold(tgaheader const& h, tgalayout const& l, std::uint64_t available) {
    std::uint64_t const pixels = h.pixels();
    if (h.uncompressed()) {
        return available >= pixels * l.unitbytes;
    }
    std::uint64_t const packets = (pixels + packetpixels - 1) / packetpixels;
    return available >= packets * (1 + l.unitbytes);
}

// Decodes run-length packets into pixels units of unitbytes; true when all were filled. Runs
// and raw packets that reach past the picture are cut at its end.
bool readrunlength(tgastream& in, unsigned char* out, std::uint64_t pixels, std::size_t unitbytes) {
    std::uint64_t done = 0;
    unsigned char unit[largestunit];
    while (done < pixels) {
        unsigned char packet;
        if (!in.read(&packet, 1)) {
            break;
        }
        std::uint64_t const count = (packet & 0x7fu) + 1u;
        std::uint64_t const end = done + count < pixels ? done + count : pixels;
        if (packet & 0x80u) {
            if (!in.read(unit, unitbytes)) {
                break;
            }
            for (; done < end; ++done) {
                std::memcpy(out + done * unitbytes, unit, unitbytes);
            }
        } else {
            while (done < end && in.read(out + done * unitbytes, unitbytes)) {
                ++done;
            }
        }
    }
    return done == pixels;
}

bool readpixels(tgastream& in, tgaheader const& h, unsigned char* out, std::size_t unitbytes) {
    if (h.uncompressed()) {
        return in.read(out, std::size_t(h.pixels()) * unitbytes);
    }
    return readrunlength(in, out, h.pixels(), unitbytes);
}

// Replaces every index by its colour-map entry; false at the first index outside the map.
bool expand(unsigned char const* indexes, tgaheader const& h, std::size_t indexbytes,
            unsigned char const* map, unsigned char* out) {
    std::size_t const entrybytes = h.mapentrybytes();
    std::uint64_t const pixels = h.pixels();
    for (std::uint64_t p = 0; p < pixels; ++p) {
        unsigned char const* at = indexes + p * indexbytes;
        unsigned const index = indexbytes == 1 ? at[0] : le::get16(at);
        if (index < h.mapfirst || index - h.mapfirst >= h.maplength) {
            return false;
        }
        std::memcpy(out + p * entrybytes, map + (index - h.mapfirst) * entrybytes, entrybytes);
    }
    return true;
}

void setup(image& target, tgaheader const& h, tgalayout const& l) {
    target.type = l.type;
    target.pixelbytes = l.pixelbytes;
    target.roworder = (h.descriptor & toporigin) != 0 ? 2 : 1;
    target.width = target.bufwidth = h.width;
    target.height = target.bufheight = h.height;
    target.rowalign = 1;
    target.xoffset = target.yoffset = 0;
    // A view left over from a field of an earlier picture would address the new rows wrongly.
    target.byteoffset = 0;
    target.isfield = false;
}

bool readmapped(tgastream& in, tgaheader const& h, tgalayout const& l, unsigned char const* map,
                image& target) {
    auto const indexes = block(std::size_t(h.pixels()) * l.unitbytes);
    return indexes && readpixels(in, h, indexes.get(), l.unitbytes) &&
           expand(indexes.get(), h, l.unitbytes, map, target.buffer);
}

bool readfrom(tgastream& in, image* target) {
    if (target == nullptr) {
        return false;
    }
    unsigned char bytes[headerbytes];
    if (!in.isopen() || !in.read(bytes, headerbytes)) {
        return false;
    }
    tgaheader const h(bytes);
    tgalayout l{};
    if (h.imagetype == 0 || !in.skip(h.idlength) || !layoutof(h, l)) {
        return false;
    }
    std::unique_ptr<unsigned char[]> map;
    if (h.maptype != 0) {
        if (!h.colourmapped()) {
            if (!in.skip(h.mapbytes())) {
                return false;
            }
        } else if (!(map = block(h.mapbytes())) || !in.read(map.get(), h.mapbytes())) {
            return false;
        }
    }
    if (!canhold(h, l, in.remaining())) {
        return false;
    }
    setup(*target, h, l);
    if (!target->createbuffer()) {
        return false;
    }
    if (h.colourmapped()) {
        return readmapped(in, h, l, map.get(), *target);
    }
    return readpixels(in, h, target->buffer, l.unitbytes);
}

} // namespace

bool readtga(text const& name, image* target) {
    tgastream in(name);
    return readfrom(in, target);
}

bool readtga(unsigned char const* bytes, std::size_t size, image* target) {
    if (bytes == nullptr) {
        return false;
    }
    tgastream in(bytes, size);
    return readfrom(in, target);
}

} // namespace vekutil
