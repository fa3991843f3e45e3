// Chunk streams: a file-type magic and a sequence of chunks, on disk or in one memory block.
#pragma once

#include "vek/api.h"
#include "vek/util/chunk.h"
#include "vek/util/text.h"

namespace vekutil {

// Result codes of create, readchunk, writechunk and geterror:
// 0 success; 1 no further chunk; 2 the file could not be opened or created; 3 a read failed or
// a record runs past the end of the data; 4 wrong file type; 5 the magic could not be written;
// 6 out of memory, or a chunk of non-zero size without data; 7 wrong direction, or a write
// failed or fell short.
//
// A disk stream opened for writing writes into a new file beside the target, which replaces
// the target only when the stream is closed (or destroyed) after every write succeeded; after
// a failed write or a failed create the previous file stays as it was. If putting the new file
// in place fails, close sets the code 7.
//
// A memory stream being written is always one contiguous, complete stream: a header of total
// size, checksum (the sum of every data byte modulo 2^32) and magic, then the records.
class VEK_API file {
  public:
    file();
    ~file();
    file(file const&) = delete;
    file& operator=(file const&) = delete;

    // Opens a disk stream (name in standard form) for reading (mode 0) or writing (mode 1,
    // the folders of name made first).
    void create(text const& name, unsigned long fileid, unsigned short mode);
    // Opens a memory stream: mode 0 reads the caller's block, which must hold the size its
    // header states and stay valid until close; mode 1 writes a block of the stream's own.
    void create(unsigned char* block, unsigned long fileid, unsigned short mode);

    unsigned short readchunk(chunk& c);
    unsigned short writechunk(chunk const& c);
    unsigned short geterror() const;
    // The block of a memory stream being written, or the read position of one being read;
    // null for disk streams and after close.
    unsigned char const* getmemptr() const;
    // Memory streams only; 0 for disk streams.
    unsigned long getmemsize() const;
    unsigned long getchecksum() const;
    // Closes the stream; the block of a memory stream being written is released.
    void close();

  private:
    struct record;
    record* m;

    unsigned short readmemory(chunk& c);
    unsigned short readdisk(chunk& c);
    unsigned short writememory(chunk const& c);
    unsigned short writedisk(chunk const& c);
    bool growblock(unsigned long total);
};

} // namespace vekutil
