// Tests of chunk streams on disk and in memory.
#include "vek/util/file.h"

#include "tests/testsupport/tempfolder.h"
#include "vek/util/filesys.h"
#include "vek/util/littleendian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using vekutil::chunk;
using vekutil::chunkid;
using vekutil::file;
namespace fs = std::filesystem;

// Writes chunks through vekutil::file and checks result codes, sizes, checksums and exact bytes,
// then feeds good and damaged streams back to the reader. The small helpers build the expected
// bytes without using the writer, so the layout is checked against literal data and not merely by
// a round trip. Memory tests look at the stream's own block, or copy it before close releases it
// and hand the copy to a reader. Disk tests go through a fixture that maps drive X to a temporary
// folder, so the same file can be reached as a colon path and directly. A disk target holds the
// new bytes only once the writing stream is closed or destroyed.
std::uint32_t const effectmagic = chunkid("VEKE");

// The id parameter accepts just a four-character literal, since the array of five includes the
// terminating null. The size is set before allocate, which takes no argument and so has to work
// from the chunk itself.
chunk makechunk(char const (&id)[5], std::vector<unsigned char> const& bytes) {
    chunk c;
    c.id = chunkid(id);
    c.size = std::uint32_t(bytes.size());
    c.allocate();
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) {
        std::memcpy(c.data, bytes.data(), bytes.size());
    }
    return c;
}

std::vector<unsigned char> contents(chunk const& c) {
    return std::vector<unsigned char>(c.data, c.data + c.size);
}

// The explicit length 4 keeps zero bytes in the string: le32(3) is 03 00 00 00, which a
// null-terminated conversion would cut after the first byte.
std::string le32(std::uint32_t v) {
    unsigned char b[4];
    vekutil::le::put32(b, v);
    return std::string(reinterpret_cast<char*>(b), 4);
}

// A stream's bytes as the caller's own block, exactly as large as the header says.
std::unique_ptr<unsigned char[]> block(std::string const& bytes) {
    // The allocation has no spare bytes, so a reader that goes one byte too far leaves the block,
    // where a memory checker can notice it.
    auto out = std::make_unique<unsigned char[]>(bytes.size());
    std::memcpy(out.get(), bytes.data(), bytes.size());
    return out;
}

// Three 32-bit fields make the 12 bytes that the tests use as the offset of the first record.
std::string memoryheader(std::uint32_t total, std::uint32_t checksum, std::uint32_t magic) {
    return le32(total) + le32(checksum) + le32(magic);
}

// Each record adds 8 bytes of id and size to its data: 12 + 8 + 3 = 23, then 23 + 8 + 1 = 32. The
// checksum goes from 1 + 2 + 3 = 6 to 6 + 255 = 261, and the header is complete even before the
// first chunk.
TEST(memorystream, HeaderSizeAndChecksumAfterEachChunk) {
    file f;
    f.create(nullptr, effectmagic, 1);
    ASSERT_EQ(f.geterror(), 0);
    EXPECT_EQ(f.getmemsize(), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(f.getmemptr()), 12),
              memoryheader(12, 0, effectmagic));

    EXPECT_EQ(f.writechunk(makechunk("ENV1", {1, 2, 3})), 0);
    EXPECT_EQ(f.getchecksum(), 6u);
    EXPECT_EQ(f.getmemsize(), 23u);
    EXPECT_EQ(f.writechunk(makechunk("CAM2", {255})), 0);
    EXPECT_EQ(f.getchecksum(), 261u);
    ASSERT_EQ(f.getmemsize(), 32u);
    // The data bytes and the next id stay separate literals because a hex escape takes every hex
    // digit that follows it: the C and A of CAM2 would otherwise become part of the escape.
    std::string const expected = memoryheader(32, 261, effectmagic) + "ENV1" + le32(3) +
                                 "\x01\x02\x03" + "CAM2" + le32(1) + "\xff";
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(f.getmemptr()), 32), expected);
    f.close();
    EXPECT_EQ(f.getmemptr(), nullptr);
}

// The small chunks add 20000 * 4 * 255 = 20,400,000 and each big one 267,386,880, so the sum
// passes 2^32 at the sixteenth big chunk. The 64-bit sum keeps the true total, 4,565,976,960,
// which reduces to 271,009,664 for the comparison.
TEST(memorystream, ChecksumWrapsModulo32Bits) {
    file f;
    f.create(nullptr, effectmagic, 1);
    chunk big = makechunk("BIG1", std::vector<unsigned char>(1 << 20, 0xff));
    std::uint64_t sum = 0;
    for (int i = 0; i < 20000 && sum <= 0xffffffffULL; ++i) {
        ASSERT_EQ(f.writechunk(makechunk("BYTE", {0xff, 0xff, 0xff, 0xff})), 0);
        sum += 4ULL * 0xff;
    }
    for (int i = 0; i < 17; ++i) {
        ASSERT_EQ(f.writechunk(big), 0);
        sum += std::uint64_t(1 << 20) * 0xff;
    }
    EXPECT_EQ(f.getchecksum(), std::uint32_t(sum));
    // The checksum field starts at offset 4, after the total size, and has to agree with
    // getchecksum while the stream is still open.
    EXPECT_EQ(vekutil::le::get32(f.getmemptr() + 4), std::uint32_t(sum));
}

TEST(memorystream, ChecksumIsTheSumOfEveryDataByte) {
    file f;
    f.create(nullptr, effectmagic, 1);
    std::uint32_t expected = 0;
    unsigned seed = 12345;
    // The step grows with the size (0, 1, 2, 3, 5, 7, 10, 14, 19, 26 and so on), so short lengths
    // are covered densely and longer ones at varied remainders. This would expose a sum that
    // mishandles leftover bytes after a block of fixed width.
    for (std::uint32_t size = 0; size < 2100; size += 1 + size / 3) {
        std::vector<unsigned char> bytes(size);
        for (auto& b : bytes) {
            // Unsigned arithmetic wraps by definition, and the fixed seed gives the same bytes on
            // each run. The byte is taken from bits 16 to 23 because the lowest bits of such a
            // generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            b = (unsigned char)(seed >> 16);
            expected += b;
        }
        ASSERT_EQ(f.writechunk(makechunk("DATA", bytes)), 0);
        ASSERT_EQ(f.getchecksum(), expected) << size;
    }
}

// Empty chunks stand first and in the middle, so a reader that took size 0 for the end of the
// stream would fail here.
TEST(memorystream, ReadsBackWhatWasWritten) {
    std::vector<std::vector<unsigned char>> const payloads = {
        {}, {7}, std::vector<unsigned char>(1000, 0x5a), {}, {1, 2, 3, 4, 5}};
    file writer;
    writer.create(nullptr, effectmagic, 1);
    for (auto const& p : payloads) {
        ASSERT_EQ(writer.writechunk(makechunk("DATA", p)), 0);
    }
    // The bytes are copied with an explicit length, since they contain zeros, and before close,
    // which releases the writer's block.
    std::string const bytes(reinterpret_cast<char const*>(writer.getmemptr()), writer.getmemsize());
    writer.close();

    auto owned = block(bytes);
    file reader;
    reader.create(owned.get(), effectmagic, 0);
    ASSERT_EQ(reader.geterror(), 0);
    EXPECT_EQ(reader.getmemsize(), bytes.size());
    EXPECT_EQ(reader.getmemptr(), owned.get() + 12);
    for (auto const& p : payloads) {
        chunk c;
        ASSERT_EQ(reader.readchunk(c), 0);
        EXPECT_EQ(c.id, chunkid("DATA"));
        EXPECT_EQ(contents(c), p);
    }
    chunk c;
    // Reaching the end is a stable state: a second read gives 1 again, and the read position stays
    // just past the last record.
    EXPECT_EQ(reader.readchunk(c), 1);
    EXPECT_EQ(reader.readchunk(c), 1);
    EXPECT_EQ(reader.geterror(), 1);
    EXPECT_EQ(reader.getmemptr(), owned.get() + bytes.size());
}

TEST(memorystream, WrongFileType) {
    auto owned = block(memoryheader(12, 0, chunkid("VEKO")));
    file f;
    f.create(owned.get(), effectmagic, 0);
    EXPECT_EQ(f.geterror(), 4);
}

TEST(memorystream, RecordsThatRunPastTheEndGiveThree) {
    struct truncated {
        char const* what;
        std::string record;
    };
    // The first record stops after 6 of its 8 header bytes, the second promises 4 bytes and has 3.
    // The third has a size that would wrap a 32-bit sum of position and size, so a check written
    // as such a sum could wrongly pass.
    truncated const cases[] = {
        {"partial header", "ENV1" + std::string("\x03\x00", 2)},
        {"data past end", "ENV1" + le32(4) + "abc"},
        {"huge size", "ENV1" + le32(0xffffffffu) + "abc"},
    };
    for (auto const& t : cases) {
        SCOPED_TRACE(t.what);
        std::string const good = "CAM2" + le32(1) + "x";
        std::string const all = good + t.record;
        auto owned = block(memoryheader(std::uint32_t(12 + all.size()), 0, effectmagic) + all);
        file f;
        f.create(owned.get(), effectmagic, 0);
        chunk c;
        // The same chunk is used for both reads, so the size 0 checked below shows that the failed
        // read cleared what the good one left behind.
        ASSERT_EQ(f.readchunk(c), 0);
        EXPECT_EQ(f.readchunk(c), 3);
        EXPECT_EQ(f.geterror(), 3);
        EXPECT_EQ(c.size, 0u);
        EXPECT_NE(c.data, nullptr);
    }
}

TEST(memorystream, FailedGrowthLeavesTheStreamIntact) {
    file f;
    f.create(nullptr, effectmagic, 1);
    ASSERT_EQ(f.writechunk(makechunk("ENV1", {1, 2, 3})), 0);
    std::string const before(reinterpret_cast<char const*>(f.getmemptr()), f.getmemsize());

    unsigned char small[4] = {};
    chunk huge; // claims more than a stream can hold; its data must never be touched
    huge.id = chunkid("HUGE");
    // The new total would be 23 + 8 + 4,294,967,280, which is 15 past 2^32. A 32-bit sum would
    // come out as 15 and look like a small block, so the overflow has to be found before any
    // copying.
    huge.size = 0xfffffff0u;
    huge.data = small;
    EXPECT_EQ(f.writechunk(huge), 6);
    // Takes the stack array out of the chunk before it is destroyed, so that no cleanup can be
    // given memory that allocate did not supply.
    huge.data = nullptr;
    EXPECT_EQ(f.geterror(), 6);
    EXPECT_EQ(f.getmemsize(), before.size());
    EXPECT_EQ(f.getchecksum(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(f.getmemptr()), f.getmemsize()), before);

    // Code 6 does not end the stream: the next valid chunk is appended at the old end, 23 + 8 + 1
    // = 32.
    EXPECT_EQ(f.writechunk(makechunk("CAM2", {255})), 0);
    EXPECT_EQ(f.getmemsize(), 32u);
}

TEST(memorystream, ChunkWithoutDataIsNotWritten) {
    file f;
    f.create(nullptr, effectmagic, 1);
    chunk missing;
    missing.id = chunkid("ENV1");
    missing.size = 10;
    EXPECT_EQ(f.writechunk(missing), 6);
    EXPECT_EQ(f.getmemsize(), 12u);
}

// A call in the wrong direction must give its code without moving the read position or changing
// the block, which is why the size, pointer and bytes are compared after it.
TEST(memorystream, WrongDirectionAndClosedStreams) {
    file writer;
    writer.create(nullptr, effectmagic, 1);
    ASSERT_EQ(writer.writechunk(makechunk("ENV1", {1})), 0);
    chunk c;
    EXPECT_EQ(writer.readchunk(c), 7);
    EXPECT_EQ(writer.getmemsize(), 21u);
    std::string const bytes(reinterpret_cast<char const*>(writer.getmemptr()), 21);

    auto owned = block(bytes);
    file reader;
    reader.create(owned.get(), effectmagic, 0);
    EXPECT_EQ(reader.writechunk(makechunk("ENV1", {2})), 7);
    EXPECT_EQ(reader.getmemptr(), owned.get() + 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(owned.get()), 21), bytes);
    ASSERT_EQ(reader.readchunk(c), 0);
    EXPECT_EQ(contents(c), std::vector<unsigned char>{1});

    // A stream that was never opened answers a read with 1, while a closed writer answers a write
    // with 7. Mode 2 gives 7 for both calls.
    file fresh;
    EXPECT_EQ(fresh.readchunk(c), 1);
    writer.close();
    EXPECT_EQ(writer.writechunk(makechunk("ENV1", {1})), 7);

    file other;
    other.create(nullptr, effectmagic, 2);
    EXPECT_EQ(other.readchunk(c), 7);
    EXPECT_EQ(other.writechunk(c), 7);
}

// Disk streams in a temporary folder reached as drive X.
class diskstream : public vektest::tempfoldertest {
  protected:
    // Declared in the derived class, so the base's temp folder already exists when its path is
    // read here, and the mapping goes away before the folder does.
    vektest::scopedenv drive{"VEK_DRIVE_X", temp.path().string()};

    // Turns new/folders/a.vek into X:new:folders:a.vek; an empty argument gives X: alone, the root
    // of the temporary folder.
    static vekutil::text at(std::string relative) {
        for (char& c : relative) {
            if (c == '/') {
                c = ':';
            }
        }
        return vekutil::text(("X:" + relative).c_str());
    }
    // Directory iteration has no fixed order, so an expected list with more than one name would
    // need sorting first.
    std::vector<std::string> names(std::string const& folder) const {
        std::vector<std::string> out;
        for (auto const& e : fs::directory_iterator(temp.path() / folder)) {
            out.push_back(e.path().filename().string());
        }
        return out;
    }
};

TEST_F(diskstream, WritesTheLayoutAndReadsItBack) {
    std::vector<std::vector<unsigned char>> const payloads = {
        {}, {1, 2, 3}, std::vector<unsigned char>(100000, 0xa5)};
    {
        // The inner scope makes the destructor close the stream, which is what puts the file in
        // place before it is read below.
        file f;
        f.create(at("new/folders/a.vek"), effectmagic, 1);
        ASSERT_EQ(f.geterror(), 0);
        EXPECT_EQ(f.getmemptr(), nullptr);
        for (auto const& p : payloads) {
            ASSERT_EQ(f.writechunk(makechunk("DATA", p)), 0);
        }
        chunk c;
        EXPECT_EQ(f.readchunk(c), 7);
    }
    std::string const bytes = temp.readfile("new/folders/a.vek");
    ASSERT_EQ(bytes.size(), 4u + 8 + 0 + 8 + 3 + 8 + 100000);
    // These 23 bytes are the magic, an empty record of 8 bytes and a record of 8 + 3. A disk
    // stream has no size or checksum ahead of its magic.
    EXPECT_EQ(bytes.substr(0, 23),
              "VEKE" + std::string("DATA") + le32(0) + "DATA" + le32(3) + "\x01\x02\x03");

    file f;
    f.create(at("new/folders/a.vek"), effectmagic, 0);
    ASSERT_EQ(f.geterror(), 0);
    EXPECT_EQ(f.writechunk(makechunk("DATA", {1})), 7);
    for (auto const& p : payloads) {
        chunk c;
        ASSERT_EQ(f.readchunk(c), 0);
        EXPECT_EQ(contents(c), p);
    }
    chunk c;
    EXPECT_EQ(f.readchunk(c), 1);
    // Shows that the temporary file written beside the target is gone after a successful close.
    EXPECT_EQ(names("new/folders"), std::vector<std::string>{"a.vek"});
}

TEST_F(diskstream, OpenResults) {
    temp.writefile("magic-only", "VEKE");
    temp.writefile("other", "VEKO");
    temp.writefile("short", "VE");
    fs::create_directory(temp.path() / "folder");
    struct opencase {
        char const* name;
        unsigned short code;
    };
    // A file too short to hold the magic counts as a wrong type, 4, while a missing file and a
    // folder both count as not opened, 2.
    opencase const cases[] = {
        {"magic-only", 0}, {"other", 4}, {"short", 4}, {"missing", 2}, {"folder", 2}};
    for (auto const& o : cases) {
        file f;
        f.create(at(o.name), effectmagic, 0);
        EXPECT_EQ(f.geterror(), o.code) << o.name;
    }
    file f;
    f.create(at("magic-only"), effectmagic, 0);
    chunk c;
    EXPECT_EQ(f.readchunk(c), 1);
    f.create("W:unmapped", effectmagic, 0);
    EXPECT_EQ(f.geterror(), 2);
    f.create("W:unmapped", effectmagic, 1);
    EXPECT_EQ(f.geterror(), 2);
    f.create(at("folder"), effectmagic, 1);
    EXPECT_EQ(f.geterror(), 2);
}

TEST_F(diskstream, TruncatedFiles) {
    struct truncated {
        char const* what;
        std::string tail;
        unsigned short code;
        std::uint32_t size;
    };
    // On disk a cut inside the id reads as the end of the stream, code 1, unlike the 3 a memory
    // stream gives. The size column shows how far the read got: it stays 1, from the previous
    // chunk, until a complete record header has been read, and is 0 when the data falls short.
    truncated const cases[] = {
        {"partial id", "EN", 1, 1},
        {"partial size", "ENV1\x03", 3, 1},
        {"data cut short", "ENV1" + le32(10) + "abc", 3, 0},
        {"size beyond any file", "ENV1" + le32(0xffffffffu), 3, 0},
    };
    for (auto const& t : cases) {
        SCOPED_TRACE(t.what);
        temp.writefile("t.vek", "VEKE" + std::string("CAM2") + le32(1) + "x" + t.tail);
        file f;
        f.create(at("t.vek"), effectmagic, 0);
        chunk c;
        ASSERT_EQ(f.readchunk(c), 0);
        EXPECT_EQ(f.readchunk(c), t.code);
        EXPECT_EQ(c.size, t.size);
    }
}

TEST_F(diskstream, ReplacesThePreviousFileOnlyOnClose) {
    temp.writefile("keep.vek", "previous");
    file f;
    f.create(at("keep.vek"), effectmagic, 1);
    ASSERT_EQ(f.geterror(), 0);
    ASSERT_EQ(f.writechunk(makechunk("ENV1", {9})), 0);
    EXPECT_EQ(temp.readfile("keep.vek"), "previous");
    f.close();
    EXPECT_EQ(temp.readfile("keep.vek"), "VEKE" + std::string("ENV1") + le32(1) + "\x09");
    EXPECT_EQ(names(""), std::vector<std::string>{"keep.vek"});
}

TEST_F(diskstream, ReadOnlyTargetIsNotReplaced) {
    temp.writefile("locked.vek", "previous");
    fs::permissions(temp.path() / "locked.vek", fs::perms::owner_read);
    file f;
    f.create(at("locked.vek"), effectmagic, 1);
    EXPECT_EQ(f.geterror(), 2);
    // After the failed create there is no file to write to, so the write gives 7, and close must
    // leave the old contents alone.
    EXPECT_EQ(f.writechunk(makechunk("ENV1", {1})), 7);
    f.close();
    EXPECT_EQ(temp.readfile("locked.vek"), "previous");
}

TEST_F(diskstream, ChunkWithoutDataIsNotWritten) {
    file f;
    f.create(at("a.vek"), effectmagic, 1);
    chunk missing;
    missing.size = 10;
    // A refused chunk is not a failed write: nothing of it reaches the file, the next chunk is
    // accepted, and close still puts the file in place.
    EXPECT_EQ(f.writechunk(missing), 6);
    EXPECT_EQ(f.writechunk(makechunk("ENV1", {})), 0);
    f.close();
    EXPECT_EQ(temp.readfile("a.vek"), "VEKE" + std::string("ENV1") + le32(0));
}

TEST_F(diskstream, MacroPaths) {
    // The macro's value is X:, so the path below stands for X:sub:m.vko. The table is
    // process-wide, so the entry outlives this test.
    vekutil::filesys::addpath("fileroot", at(""));
    file f;
    f.create("{fileroot}:sub:m.vko", chunkid("VEKO"), 1);
    ASSERT_EQ(f.geterror(), 0);
    // Closing without any chunk still produces a valid file of just the 4 magic bytes.
    f.close();
    EXPECT_EQ(temp.readfile("sub/m.vko"), "VEKO");
}

} // namespace
