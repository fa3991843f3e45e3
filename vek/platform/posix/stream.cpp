// Raw file handles on POSIX systems: buffered sequential reading, unbuffered replacing writes.
#include "vek/platform/stream.h"

#include "vek/platform/files.h"
#include "vek/platform/posix/replace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace vek::platform {

namespace {

// Turns a native path into a stream that either reads a regular file front to back or writes a
// replacement for one. Reading drains a 65536-byte buffer that readbytes refills, while large
// requests bypass it; writebytes sends its pieces straight to the descriptor that openreplace
// obtained. Each stream belongs to the caller until closestream, which also settles whether
// written data is kept.
constexpr std::size_t readbuffersize = 1 << 16;

// Reads until n bytes have come, the file ends or a read fails (-1).
long long readfully(int fd, unsigned char* dest, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t const count = ::read(fd, dest + got, n - got);
        // A signal that interrupts the read before data arrived is no failure, so the same range
        // is asked for again.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return -1;
        }
        // Zero means end of file; the caller sees it as a count below n.
        if (count == 0) {
            break;
        }
        got += std::size_t(count);
    }
    return (long long)got;
}

} // namespace

// While reading, start <= filled holds, and the bytes from start up to filled are read from the
// file but not yet handed out.
struct stream {
    int fd = -1;
    bool writing = false;
    posix::replacement out;
    // Starts as the size at opening and shrinks with the bytes delivered; it does not follow a
    // file that grows later.
    std::uint64_t left = 0;
    std::vector<unsigned char> buffer;
    std::size_t start = 0;
    std::size_t filled = 0;
};

stream* openread(std::string const& systempath) {
    std::string native;
    if (!nativepath(systempath, native)) {
        return nullptr;
    }
    int const fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    // Checked on the open descriptor, so the answer concerns the very file that will be read.
    // Directories and devices are refused here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    auto* s = new stream;
    s->fd = fd;
    s->left = std::uint64_t(st.st_size);
    return s;
}

stream* openreplace(std::string const& systempath) {
    std::string native;
    if (!nativepath(systempath, native)) {
        return nullptr;
    }
    auto* s = new stream;
    s->writing = true;
    if (!posix::beginreplace(native, s->out)) {
        delete s;
        return nullptr;
    }
    // Both fields hold one descriptor; closestream copies it back before finishing.
    s->fd = s->out.fd;
    return s;
}

// Serves buffered bytes first, then fetches the rest. With 536 bytes buffered and n = 1000, it
// copies 536, refills, takes 464 more and leaves start at 464. A result below n means the file
// ended; -1 means a read failed.
long long readbytes(stream* s, void* dest, std::size_t n) {
    auto* to = static_cast<unsigned char*>(dest);
    std::size_t const buffered = std::min(n, s->filled - s->start);
    if (buffered != 0) {
        std::memcpy(to, s->buffer.data() + s->start, buffered);
        s->start += buffered;
    }
    std::size_t got = buffered;
    // Getting here with got < n means the buffer is used up, so reading straight into dest skips
    // no bytes.
    if (got < n && n - got >= readbuffersize) {
        long long const direct = readfully(s->fd, to + got, n - got);
        if (direct < 0) {
            return -1;
        }
        got += std::size_t(direct);
    } else if (got < n) {
        s->buffer.resize(readbuffersize);
        long long const refill = readfully(s->fd, s->buffer.data(), readbuffersize);
        if (refill < 0) {
            return -1;
        }
        s->start = 0;
        s->filled = std::size_t(refill);
        std::size_t const more = std::min(n - got, s->filled);
        std::memcpy(to + got, s->buffer.data(), more);
        s->start = more;
        got += more;
    }
    // Clamped because a file that grew since opening can deliver more than left, and the unsigned
    // value would wrap.
    s->left -= std::min<std::uint64_t>(s->left, got);
    return (long long)got;
}

std::uint64_t remaining(stream const* s) {
    return s->left;
}

bool writebytes(stream* s, piece const* pieces, std::size_t count) {
    std::vector<iovec> parts;
    parts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Empty pieces are dropped: a batch of nothing else would make writev return 0, which
        // counts as failure below.
        if (pieces[i].size != 0) {
            parts.push_back(iovec{const_cast<void*>(pieces[i].data), pieces[i].size});
        }
    }
    std::size_t first = 0;
    while (first < parts.size()) {
        // writev rejects more than IOV_MAX parts in one call, so longer lists go out in batches.
        int const batch = int(std::min<std::size_t>(parts.size() - first, IOV_MAX));
        ssize_t written = ::writev(s->fd, parts.data() + first, batch);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        // A short write: go on after the bytes that made it; the next call reports the failure.
        while (first < parts.size() && std::size_t(written) >= parts[first].iov_len) {
            written -= ssize_t(parts[first].iov_len);
            ++first;
        }
        // The part that was cut keeps its unwritten tail. With parts of 10 and 20 bytes and 15
        // written, the first is passed over and the second goes on at offset 5 with 15 left.
        if (first < parts.size()) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + written;
            parts[first].iov_len -= std::size_t(written);
        }
    }
    return true;
}

// Frees the stream whatever the result. Only a writing stream can give false; a null stream counts
// as closed.
bool closestream(stream* s, bool keep) {
    if (s == nullptr) {
        return true;
    }
    bool closed = true;
    if (s->writing) {
        s->out.fd = s->fd;
        closed = posix::finishreplace(s->out, keep);
    } else {
        ::close(s->fd);
    }
    delete s;
    return closed;
}

} // namespace vek::platform
