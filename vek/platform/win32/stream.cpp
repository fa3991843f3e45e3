// Raw file handles on Windows: buffered sequential reading, unbuffered replacing writes through
// a new file that ReplaceFile or MoveFileEx puts in the target's place.
#include "vek/platform/stream.h"

#include "vek/platform/files.h"
#include "vek/platform/win32/replace.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vek::platform {

namespace {

// Carries file data through a stream opened either for reading or for replacing a target. Small
// reads go through a buffer that readbytes() refills, while large ones bypass it. Writes go
// unbuffered to a temporary file beside the target, and closestream() decides whether that file
// takes the target's place or is deleted; a device is written directly. A stream comes from
// openread() or openreplace() and must end in closestream(), which frees it.
constexpr std::size_t readbuffersize = 1 << 16;

// Reads until n bytes have come, the file ends or a read fails (-1).
long long readfully(HANDLE file, unsigned char* dest, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        // ReadFile takes a 32-bit count, so a longer request is split into pieces of at most 1
        // GiB.
        DWORD const ask = DWORD(std::min<std::size_t>(n - got, 1u << 30));
        DWORD count = 0;
        if (!ReadFile(file, dest + got, ask, &count, nullptr)) {
            return -1;
        }
        // A successful read of zero bytes marks the end of the file; the caller gets the shorter
        // count, not an error.
        if (count == 0) {
            break;
        }
        got += count;
    }
    return (long long)got;
}

bool writefully(HANDLE file, unsigned char const* data, std::size_t n) {
    while (n > 0) {
        DWORD const ask = DWORD(std::min<std::size_t>(n, 1u << 30));
        DWORD put = 0;
        // Success with zero bytes written counts as failure, since the loop would otherwise make
        // no progress.
        if (!WriteFile(file, data, ask, &put, nullptr) || put == 0) {
            return false;
        }
        data += put;
        n -= put;
    }
    return true;
}

// Puts the new file in the target's place: ReplaceFile keeps an existing target's attributes
// and security, MoveFileEx takes a place that is free.
bool putinplace(std::string const& temp, std::string const& target) {
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileA(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
        return true;
    }
    return MoveFileExA(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

} // namespace

struct stream {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool writing = false;
    std::string target; // the file replaced on close; empty when written in place
    std::string temp;
    // Bytes not yet handed out, counted from the size at opening.
    std::uint64_t left = 0;
    std::vector<unsigned char> buffer;
    // The unread bytes are buffer[start, filled); the buffer is empty when the two are equal.
    std::size_t start = 0;
    std::size_t filled = 0;
};

stream* openread(std::string const& systempath) {
    std::string native;
    if (!nativepath(systempath, native)) {
        return nullptr;
    }
    HANDLE const file =
        CreateFileA(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    LARGE_INTEGER size;
    // Pipes and consoles are refused here, because remaining() depends on a size known from the
    // start.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return nullptr;
    }
    auto* s = new stream;
    s->file = file;
    s->left = std::uint64_t(size.QuadPart);
    return s;
}

stream* openreplace(std::string const& systempath) {
    std::string native;
    if (!nativepath(systempath, native) || win32::isprotected(native)) {
        return nullptr;
    }
    auto* s = new stream;
    s->writing = true;
    // Access 0 is enough to ask for the file type and needs neither read nor write rights.
    HANDLE const existing = CreateFileA(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    bool const device = existing != INVALID_HANDLE_VALUE && GetFileType(existing) != FILE_TYPE_DISK;
    if (existing != INVALID_HANDLE_VALUE) {
        CloseHandle(existing);
    }
    std::string const path = device ? native : win32::temporarybeside(native);
    if (!path.empty()) {
        // temporarybeside() has already created the file, so both cases open something that
        // exists.
        s->file =
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                        device ? OPEN_EXISTING : TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (s->file == INVALID_HANDLE_VALUE) {
        // The temporary file exists even though it could not be opened, so it is removed here.
        if (!device && !path.empty()) {
            DeleteFileA(path.c_str());
        }
        delete s;
        return nullptr;
    }
    if (!device) {
        s->target = native;
        s->temp = path;
    }
    return s;
}

long long readbytes(stream* s, void* dest, std::size_t n) {
    auto* to = static_cast<unsigned char*>(dest);
    std::size_t const buffered = std::min(n, s->filled - s->start);
    if (buffered != 0) {
        std::memcpy(to, s->buffer.data() + s->start, buffered);
        s->start += buffered;
    }
    std::size_t got = buffered;
    // The buffer is drained by now, so a direct read keeps the byte order. With 20000 bytes
    // buffered, a request for 100000 reads the other 80000 directly; one for 70000 needs 50000
    // more, refills 65536 and leaves 15536 buffered.
    if (got < n && n - got >= readbuffersize) {
        long long const direct = readfully(s->file, to + got, n - got);
        if (direct < 0) {
            return -1;
        }
        got += std::size_t(direct);
    } else if (got < n) {
        s->buffer.resize(readbuffersize);
        long long const refill = readfully(s->file, s->buffer.data(), readbuffersize);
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
    // Clamped, because a file that grew after opening can deliver more than its first size, and
    // the unsigned count would wrap.
    s->left -= std::min<std::uint64_t>(s->left, got);
    return (long long)got;
}

std::uint64_t remaining(stream const* s) {
    return s->left;
}

bool writebytes(stream* s, piece const* pieces, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!writefully(s->file, static_cast<unsigned char const*>(pieces[i].data),
                        pieces[i].size)) {
            return false;
        }
    }
    return true;
}

bool closestream(stream* s, bool keep) {
    if (s == nullptr) {
        return true;
    }
    bool closed = true;
    if (s->writing && !s->temp.empty()) {
        // The data is flushed before the file takes the target's name. Without keep this is false,
        // which also stops putinplace() below.
        bool const flushed = keep && FlushFileBuffers(s->file);
        // The handle was opened without sharing, so it has to be closed before the file can be
        // moved.
        closed = CloseHandle(s->file) && flushed && putinplace(s->temp, s->target);
        if (!closed) {
            DeleteFileA(s->temp.c_str());
        }
        // Discarding on request counts as success; a failure while keeping still returns false.
        closed = closed || !keep;
    } else {
        closed = CloseHandle(s->file) != 0;
    }
    delete s;
    return closed;
}

} // namespace vek::platform
