// Platform layer: raw file handles for reading and for writing that replaces a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vek::platform {

struct stream;

// Opens an existing regular file (system form) for sequential reading; null when it cannot be
// opened or is not a regular file.
stream* openread(std::string const& systempath);

// Opens a file (system form) for writing. The bytes go to a new file beside the target, which
// takes the target's place only when the stream is closed with keep (atomically, after the
// data are on disk), so the previous file survives until then. A target that exists and is
// not a regular file (a device) is written in place; a folder or a target that is not
// writable fails. Null on failure.
stream* openreplace(std::string const& systempath);

// Reads up to n bytes; returns the count read (fewer only at the end of the file), or -1.
long long readbytes(stream* s, void* dest, std::size_t n);

// Bytes between the read position and the end of the file as it was when it was opened.
std::uint64_t remaining(stream const* s);

struct piece {
    void const* data;
    std::size_t size;
};

// Writes the pieces in order, in one system call where the system allows; false when a write
// fails or writes fewer bytes than asked. Nothing is kept in a buffer.
bool writebytes(stream* s, piece const* pieces, std::size_t count);

// Closes the stream and frees it. For a stream opened by openreplace, keep makes its bytes the
// target's (returning false when that fails, the previous file then left as it was); without
// keep the new bytes are thrown away. Null is ignored.
bool closestream(stream* s, bool keep);

} // namespace vek::platform
