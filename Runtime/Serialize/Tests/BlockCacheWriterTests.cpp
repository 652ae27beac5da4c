#include "Runtime/Serialize/BlockCacheWriter.h"

#include <gtest/gtest.h>

#include "Runtime/Serialize/MemoryCacheWriter.h"

TEST(BlockCacheWriter, WriteFillingTheBlockMovesToTheNextBlockAndCompleteTrimsTheBuffer)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BlockCacheWriter writer;
    writer.InitWrite(sink);
    uint8_t block[256];
    for (int i = 0; i < 256; ++i)
        block[i] = static_cast<uint8_t>(i);
    writer.WriteBytes(block, 256); // exactly the locked block: the slow path
    EXPECT_EQ(writer.GetPosition(), 256u);
    EXPECT_EQ(sink.GetLockCount(), 1); // block 1 is locked, block 0 released
    writer.Write(uint8_t(0xAB));
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(sink.GetLockCount(), 0);
    ASSERT_EQ(bytes.size(), 257u);
    EXPECT_EQ(bytes.capacity(), 257u);
    EXPECT_EQ(bytes[255], 255);
    EXPECT_EQ(bytes[256], 0xAB);
}

TEST(BlockCacheWriter, Align4WritesZerosOnlyWhenNeeded)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BlockCacheWriter writer;
    writer.InitWrite(sink);
    writer.Align4();
    EXPECT_EQ(writer.GetPosition(), 0u);
    writer.Write(uint8_t(1));
    writer.Align4();
    EXPECT_EQ(writer.GetPosition(), 4u);
    writer.Align4();
    EXPECT_EQ(writer.GetPosition(), 4u);
    ASSERT_TRUE(writer.CompleteWriting());
    const uint8_t expected[4] = {1, 0, 0, 0};
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(0, memcmp(bytes.data(), expected, 4));
}
