#include "Runtime/Serialize/BlockMemoryCacheWriter.h"

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/BlockCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + i / 256);
    return bytes;
}
}

// Sizes around block edges, and one needing more than the 256 block pointers the writer starts with.
TEST(BlockMemoryCacheWriter, BytesReadBackThroughTheBlocksAndCompleteKeepsSizeOver256PlusOneBlocks)
{
    const size_t sizes[] = {0, 1, 255, 256, 257, 1000, 256 * 300 + 5};
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> data = Pattern(size);
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        {
            BlockCacheWriter writer;
            writer.InitWrite(sink);
            writer.WriteLarge(data.data(), data.size());
            ASSERT_TRUE(writer.CompleteWriting());
        }
        EXPECT_EQ(sink.GetLockCount(), 0);
        EXPECT_EQ(sink.GetFileLength(), size);
        EXPECT_EQ(sink.GetBlockCount(), size / 256 + 1);

        MemoryCacherReadBlocks source(sink.GetBlocks(), static_cast<size_t>(sink.GetFileLength()), sink.GetCacheSize());
        std::vector<uint8_t> back(size + 1, 0xEE);
        BlockCacheReader reader;
        reader.InitRead(source, 0, size);
        reader.ReadLarge(back.data(), size);
        back.resize(size);
        EXPECT_EQ(back, data);
    }
}

TEST(BlockMemoryCacheWriter, LockGrowsToTheBlockAskedForAndCountsLocks)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    sink.LockCacheBlock(5, &start, &end);
    EXPECT_EQ(sink.GetBlockCount(), 6u);
    EXPECT_EQ(end - start, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 16, 0u);
    EXPECT_EQ(sink.GetLockCount(), 1);
    start[255] = 0x5A;
    sink.UnlockCacheBlock(5);
    EXPECT_EQ(sink.GetLockCount(), 0);

    // Completing with less data drops the blocks beyond the size.
    ASSERT_TRUE(sink.CompleteWriting(300));
    EXPECT_EQ(sink.GetBlockCount(), 2u);
    EXPECT_STREQ(sink.GetPathName(), "MemoryStream");
    EXPECT_EQ(sink.GetCacheSize(), 256u);
}
