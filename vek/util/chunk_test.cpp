/*
 * Exercises the ownership rules of chunk: a fresh one holds no block, allocate gives one even for
 * size 0 and replaces it when called again, and copies keep their own bytes. The four-character
 * identifier is checked byte by byte in memory.
 */
#include "vek/util/chunk.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vekutil::chunk;

TEST(Chunk, NewChunkIsEmpty) {
    chunk c;
    EXPECT_EQ(c.id, 0u);
    EXPECT_EQ(c.size, 0u);
    EXPECT_EQ(c.data, nullptr);
}

TEST(Chunk, IdentifierReadsInOrderInMemory) {
    std::uint32_t const id = vekutil::chunkid("ENV1");
    unsigned char bytes[4];
    std::memcpy(bytes, &id, 4);
    EXPECT_EQ(bytes[0], 0x45);
    EXPECT_EQ(bytes[1], 0x4E);
    EXPECT_EQ(bytes[2], 0x56);
    EXPECT_EQ(bytes[3], 0x31);
}

TEST(Chunk, AllocateOfZeroGivesValidBlockAndReallocates) {
    chunk c;
    c.allocate();
    EXPECT_NE(c.data, nullptr);
    c.size = 16;
    c.allocate();
    ASSERT_NE(c.data, nullptr);
    std::memset(c.data, 0xAB, 16);
}

TEST(Chunk, CopiesOwnTheirBlocks) {
    chunk a;
    a.id = vekutil::chunkid("CAM2");
    a.size = 3;
    a.allocate();
    std::memcpy(a.data, "xyz", 3);

    chunk b(a);
    chunk c;
    c = a;
    a.data[0] = 'q';
    for (chunk const* copy : {&b, &c}) {
        EXPECT_EQ(copy->id, a.id);
        ASSERT_EQ(copy->size, 3u);
        EXPECT_NE(copy->data, a.data);
        EXPECT_EQ(std::memcmp(copy->data, "xyz", 3), 0);
    }
    // Going through a reference reaches the self-assignment guard, without which allocate would
    // have dropped the bytes before the comparison.
    auto const& self = c;
    c = self;
    EXPECT_EQ(std::memcmp(c.data, "xyz", 3), 0);
}

} // namespace
