// Chunk streams on disk and in memory.
#include "vek/util/file.h"

#include "vek/platform/stream.h"
#include "vek/util/filesys.h"
#include "vek/util/littleendian.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vekutil {

namespace {

// Memory streams open with three little-endian 32-bit fields: total size including this header,
// checksum, file id. Disk streams carry only the id.
constexpr std::size_t headersize = 12;
// Ahead of each chunk's bytes, on disk and in memory: its id, then its size, four bytes each.
constexpr std::size_t recordheadersize = 8;
constexpr std::size_t firstcapacity = 256;

// A record that runs past the data leaves the chunk valid and empty.
unsigned short truncatedrecord(chunk& c) {
    c.size = 0;
    c.allocate();
    return 3;
}

// The sum of the bytes, eight at a time: each word's bytes are added pairwise into four 16-bit
// lanes, which 128 words cannot overflow.
std::uint32_t bytesum(unsigned char const* data, std::size_t size) {
    constexpr std::uint64_t lanes = 0x00ff00ff00ff00ffULL;
    std::uint64_t total = 0;
    while (size >= 8) {
        // A word adds at most 255 + 255 = 510 to a lane, so 128 words reach 65280, still below
        // 65536; the lanes are then emptied into total.
        std::size_t const words = std::min<std::size_t>(size / 8, 128);
        std::uint64_t pairs = 0;
        for (std::size_t i = 0; i < words; ++i, data += 8) {
            std::uint64_t word;
            std::memcpy(&word, data, 8);
            pairs += (word & lanes) + ((word >> 8) & lanes);
        }
        total += (pairs & 0xffff) + (pairs >> 16 & 0xffff) + (pairs >> 32 & 0xffff) + (pairs >> 48);
        size -= words * 8;
    }
    for (std::size_t i = 0; i < size; ++i) {
        total += data[i];
    }
    return std::uint32_t(total);
}

} // namespace

struct file::record {
    std::uint16_t error = 0;
    // 0 reads, 1 writes; it also tells close whether position is owned.
    std::uint16_t mode = 0;
    // Memory streams: reading, the next unread byte of the caller's block; writing, the start
    // of the owned block.
    unsigned char* position = nullptr;
    unsigned char* end = nullptr;
    std::uint32_t memsize = 0;
    std::uint32_t checksum = 0;
    std::size_t capacity = 0; // bytes obtained for the owned block, memsize of them in use
    vek::platform::stream* handle = nullptr;
    bool writefailed = false; // the disk file is incomplete and must not replace its target
};

file::file() : m(new record) {}

file::~file() {
    // An error from this close is lost with the record; call close and then geterror to see it.
    close();
    delete m;
}

void file::create(text const& name, unsigned long fileid, unsigned short mode) {
    // Must come before mode changes: close uses the old mode to decide whether the memory block is
    // freed.
    close();
    m->mode = mode;
    m->memsize = 0;
    m->checksum = 0;
    if (mode == 0) {
        // Each error code is set before the step it stands for, so an early return leaves the
        // right one behind.
        m->error = 2;
        m->handle = vek::platform::openread(filesys::tosystem(name).cstring());
        if (m->handle == nullptr) {
            return;
        }
        m->error = 3;
        unsigned char magic[4];
        long long const got = vek::platform::readbytes(m->handle, magic, 4);
        if (got < 0) {
            return;
        }
        // A file shorter than four bytes counts as a wrong id (4), while a failed read keeps 3.
        m->error = got == 4 && le::get32(magic) == std::uint32_t(fileid) ? 0 : 4;
    } else if (mode == 1) {
        m->error = 2;
        filesys::makepath(filesys::getpath(name));
        m->handle = vek::platform::openreplace(filesys::tosystem(name).cstring());
        if (m->handle == nullptr) {
            return;
        }
        m->error = 5;
        unsigned char magic[4];
        le::put32(magic, std::uint32_t(fileid));
        vek::platform::piece const piece{magic, 4};
        if (!vek::platform::writebytes(m->handle, &piece, 1)) {
            vek::platform::closestream(m->handle, false);
            m->handle = nullptr;
            return;
        }
        m->error = 0;
    }
}

void file::create(unsigned char* block, unsigned long fileid, unsigned short mode) {
    close();
    m->mode = mode;
    if (mode == 0) {
        if (block == nullptr) {
            m->error = 3;
            return;
        }
        m->memsize = le::get32(block);
        m->checksum = le::get32(block + 4);
        // Points into the caller's block, which is not copied and has to outlive the reading.
        m->position = block + headersize;
        m->end = block + m->memsize;
        m->error = le::get32(block + 8) == std::uint32_t(fileid) ? 0 : 4;
    } else if (mode == 1) {
        m->error = 6;
        auto* owned = static_cast<unsigned char*>(std::malloc(firstcapacity));
        if (owned == nullptr) {
            return;
        }
        m->position = owned;
        m->capacity = firstcapacity;
        // The size counts the header, so a stream without chunks has 12 bytes.
        m->memsize = headersize;
        m->checksum = 0;
        le::put32(owned, headersize);
        le::put32(owned + 4, 0);
        le::put32(owned + 8, std::uint32_t(fileid));
        m->error = 0;
    }
}

unsigned short file::readchunk(chunk& c) {
    if (m->mode != 0) {
        return m->error = 7;
    }
    // Only an open memory stream has a position, so null selects the disk path.
    return m->error = m->position != nullptr ? readmemory(c) : readdisk(c);
}

unsigned short file::readmemory(chunk& c) {
    if (m->position >= m->end) {
        return 1;
    }
    std::size_t const left = std::size_t(m->end - m->position);
    if (left < recordheadersize) {
        return truncatedrecord(c);
    }
    c.id = le::get32(m->position);
    c.size = le::get32(m->position + 4);
    // Subtracting from left avoids the overflow that adding 8 to a huge size could cause. With 20
    // bytes left, a size of 12 fits and 13 is truncated.
    if (c.size > left - recordheadersize) {
        return truncatedrecord(c);
    }
    c.allocate();
    if (c.data == nullptr) {
        return 6;
    }
    std::memcpy(c.data, m->position + recordheadersize, c.size);
    // Moves only on success: a chunk of 5 bytes advances 13, with no padding between records.
    m->position += recordheadersize + c.size;
    return 0;
}

unsigned short file::readdisk(chunk& c) {
    if (m->handle == nullptr) {
        return 1;
    }
    unsigned char field[4];
    if (vek::platform::readbytes(m->handle, field, 4) != 4) {
        return 1;
    }
    c.id = le::get32(field);
    if (vek::platform::readbytes(m->handle, field, 4) != 4) {
        return 3;
    }
    c.size = le::get32(field);
    // Checked before allocate, so a damaged size field cannot ask for up to 4 GB that the file
    // does not hold.
    if (c.size > vek::platform::remaining(m->handle)) {
        return truncatedrecord(c);
    }
    c.allocate();
    if (c.data == nullptr) {
        return 6;
    }
    if (vek::platform::readbytes(m->handle, c.data, c.size) != (long long)c.size) {
        return 3;
    }
    return 0;
}

unsigned short file::writechunk(chunk const& c) {
    if (m->mode != 1) {
        return m->error = 7;
    }
    if (c.size != 0 && c.data == nullptr) {
        return m->error = 6;
    }
    return m->error = m->position != nullptr ? writememory(c) : writedisk(c);
}

bool file::growblock(unsigned long total) {
    if (total <= m->capacity) {
        return true;
    }
    // Doubling keeps writing n chunks linear; if that much cannot be had, the exact size may.
    std::size_t const doubled = m->capacity * 2;
    // From 256, a total of 300 gives 512, while 600 exceeds the doubled size and is taken exactly.
    // A failed realloc leaves the old block intact, so the stream keeps its earlier chunks.
    for (std::size_t want : {doubled > total ? doubled : std::size_t(total), std::size_t(total)}) {
        if (auto* grown = static_cast<unsigned char*>(std::realloc(m->position, want))) {
            m->position = grown;
            m->capacity = want;
            return true;
        }
    }
    return false;
}

unsigned short file::writememory(chunk const& c) {
    // Summed in 64 bits because the header stores the total in 32; a larger sum is refused rather
    // than wrapped.
    std::uint64_t const total = std::uint64_t(m->memsize) + recordheadersize + c.size;
    if (total > UINT32_MAX || !growblock((unsigned long)total)) {
        return 6;
    }
    // Taken after growblock, since realloc may move the block.
    unsigned char* record = m->position + m->memsize;
    le::put32(record, c.id);
    le::put32(record + 4, c.size);
    if (c.size != 0) {
        std::memcpy(record + recordheadersize, c.data, c.size);
    }
    // Covers chunk bytes only, not ids or sizes, and wraps at 32 bits: bytes 1, 2 and 255 add 258.
    m->checksum += bytesum(record + recordheadersize, c.size);
    m->memsize = std::uint32_t(total);
    // The header is renewed after every chunk, so the block from getmemptr is complete between
    // writes.
    le::put32(m->position, m->memsize);
    le::put32(m->position + 4, m->checksum);
    return 0;
}

unsigned short file::writedisk(chunk const& c) {
    if (m->handle == nullptr || m->writefailed) {
        return 7;
    }
    unsigned char head[recordheadersize];
    le::put32(head, c.id);
    le::put32(head + 4, c.size);
    vek::platform::piece const pieces[2] = {{head, recordheadersize}, {c.data, c.size}};
    if (!vek::platform::writebytes(m->handle, pieces, 2)) {
        // Stays set until close: part of a record may be on disk, so later chunks are refused and
        // close discards the file.
        m->writefailed = true;
        return 7;
    }
    return 0;
}

unsigned short file::geterror() const {
    return m->error;
}

unsigned char const* file::getmemptr() const {
    // When writing, valid only until the next writechunk or close, since growing may move the
    // block; null for disk streams.
    return m->position;
}

unsigned long file::getmemsize() const {
    return m->memsize;
}

unsigned long file::getchecksum() const {
    return m->checksum;
}

void file::close() {
    if (m->handle != nullptr) {
        bool const writing = m->mode == 1;
        // A failed close is an error only when writing; otherwise the last error is kept and
        // geterror still returns it.
        if (!vek::platform::closestream(m->handle, !m->writefailed) && writing) {
            m->error = 7;
        }
        m->handle = nullptr;
    }
    if (m->mode == 1) {
        // A block being read belongs to the caller and is not freed; for disk streams position is
        // null, which free ignores.
        std::free(m->position);
    }
    m->position = nullptr;
    m->end = nullptr;
    m->capacity = 0;
    m->writefailed = false;
}

} // namespace vekutil
