#include "Runtime/Serialize/BlockCacheReader.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
const char kCorruptedLine[] =
    "The file 'MemoryStream' is corrupted! Remove it and launch quellin again!\n[Position out of bounds!]";

std::vector<uint8_t> Counting(size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    return bytes;
}

TEST(BlockCacheReader, ReadOneBytePastTheRangeLogsOnceZeroesAndStaysSilent)
{
    const std::vector<uint8_t> bytes = Counting(16);
    MemoryCacheReader cache(bytes.data(), bytes.size());
    BlockCacheReader reader;
    ASSERT_TRUE(reader.InitRead(cache, 0, 8)); // the range ends before the data does
    uint32_t skipped;
    reader.Read(skipped);
    uint16_t two;
    reader.Read(two);
    LogRecorder log;
    uint32_t value = 0xDEADBEEF;
    reader.Read(value); // bytes 6-9: one past the range
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], kCorruptedLine);
    EXPECT_TRUE(reader.IsOutOfBounds());

    uint8_t more[300];
    std::memset(more, 0xCC, sizeof(more));
    reader.ReadLarge(more, sizeof(more));
    reader.Read(value);
    reader.Skip(4);
    reader.End();
    EXPECT_EQ(log.Messages().size(), 1u) << "later reads of the run stay silent";
    EXPECT_EQ(more[0], 0);
    EXPECT_EQ(more[299], 0);
}

TEST(BlockCacheReader, BoundsFailuresLogOneLinePerFailedTest)
{
    const std::vector<uint8_t> bytes = Counting(16);
    MemoryCacheReader cache(bytes.data(), bytes.size());
    struct Case
    {
        const char* what;
        size_t rangeStart, rangeSize, readAt;
        size_t expectedLines;
    };
    const Case cases[] = {
        {"past the range only", 0, 8, 6, 1},
        {"past the range and the data", 8, 8, 14, 2},
        {"before the range start", 8, 8, 4, 1},
    };
    for (const Case& c : cases)
    {
        BlockCacheReader reader;
        ASSERT_TRUE(reader.InitRead(cache, c.rangeStart, c.rangeSize));
        LogRecorder log;
        uint32_t value = 7;
        reader.ReadAt(&value, c.readAt, 4);
        EXPECT_EQ(value, 0u) << c.what;
        EXPECT_EQ(log.Messages().size(), c.expectedLines) << c.what;
    }
}

// The same reads over one piece of memory (read as a single block) and over 256-byte blocks
// (values straddle block edges): the same values, positions and lock balance.
TEST(BlockCacheReader, ValuesStraddlingBlocksReadTheSameInOnePieceAndInBlocks)
{
    const std::vector<uint8_t> bytes = Counting(600);
    std::vector<std::vector<uint8_t>> storage;
    for (size_t at = 0; at < bytes.size(); at += 256)
        storage.emplace_back(bytes.begin() + at, bytes.begin() + std::min(at + 256, bytes.size()));
    std::vector<uint8_t*> blocks;
    for (auto& block : storage)
        blocks.push_back(block.data());
    MemoryCacheReader onePiece(bytes.data(), bytes.size());
    MemoryCacherReadBlocks inBlocks(blocks.data(), bytes.size(), 256);
    ASSERT_NE(onePiece.GetContiguousData(), nullptr);
    ASSERT_EQ(inBlocks.GetContiguousData(), nullptr);

    for (CacheReaderBase* cache : {static_cast<CacheReaderBase*>(&onePiece), static_cast<CacheReaderBase*>(&inBlocks)})
    {
        SCOPED_TRACE(cache == &onePiece ? "one piece" : "blocks");
        BlockCacheReader reader;
        ASSERT_TRUE(reader.InitRead(*cache, 0, bytes.size()));
        reader.Skip(254);
        uint32_t straddling;
        reader.Read(straddling); // bytes 254-257 over the 256-byte edge
        EXPECT_EQ(straddling, 0x0100FFFEu);
        uint32_t next;
        reader.Read(next);
        EXPECT_EQ(next, 0x05040302u);
        EXPECT_EQ(reader.GetPosition(), 262u);
        EXPECT_EQ(reader.GetRemainingBytes(), 338u);

        std::vector<uint8_t> large(520);
        reader.ReadLarge(large.data(), large.size() - 200); // crosses into block 2
        EXPECT_EQ(large[0], 6);
        EXPECT_EQ(large[319], static_cast<uint8_t>(325));
        uint32_t atEnd = 1;
        reader.ReadAt(&atEnd, 596, 4);
        EXPECT_EQ(atEnd, 0x57565554u);
        EXPECT_EQ(reader.End(), 600u);
        EXPECT_FALSE(reader.IsOutOfBounds());
    }
    EXPECT_EQ(onePiece.GetLockCount(), 0);
}

TEST(BlockCacheReader, ReadLargeOverMemoryBlocksCopiesWholeBlocksDirectly)
{
    const std::vector<uint8_t> bytes = Counting(1000);
    std::vector<uint8_t*> blocks;
    std::vector<std::vector<uint8_t>> storage;
    for (size_t at = 0; at < bytes.size(); at += 64)
        storage.emplace_back(bytes.begin() + at, bytes.begin() + std::min(at + 64, bytes.size()));
    for (auto& block : storage)
        blocks.push_back(block.data());
    MemoryCacherReadBlocks cache(blocks.data(), bytes.size(), 64);
    BlockCacheReader reader;
    ASSERT_TRUE(reader.InitRead(cache, 0, 1000));
    reader.Skip(8);
    // 56 bytes to the block edge, 13 whole blocks, then 12 bytes at the start of a whole block.
    std::vector<uint8_t> out(900 + 64, 0xEE); // sentinel bytes after the destination
    reader.ReadLarge(out.data(), 900);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 900),
              std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 908));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 900, out.end()), std::vector<uint8_t>(64, 0xEE))
        << "nothing written past";
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.End(), 908u);
}

TEST(BlockCacheReader, AlignmentSkippingAndEmptyData)
{
    const std::vector<uint8_t> bytes = Counting(16);
    MemoryCacheReader cache(bytes.data(), bytes.size());
    BlockCacheReader reader;
    ASSERT_TRUE(reader.InitRead(cache, 0, 16));
    reader.Align4();
    EXPECT_EQ(reader.GetPosition(), 0u);
    reader.Skip(5);
    reader.Align4();
    EXPECT_EQ(reader.GetPosition(), 8u);
    reader.End();

    // A misaligned object start is refused rather than misread.
    {
        LogRecorder log;
        BlockCacheReader misaligned;
        EXPECT_FALSE(misaligned.InitRead(cache, 4, 8));
        uint32_t value = 1;
        misaligned.Read(value);
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(log.Messages().size(), 1u);
    }

    // Over no data at all every read of one byte is out of bounds.
    MemoryCacheReader empty(nullptr, 0);
    BlockCacheReader nothing;
    ASSERT_TRUE(nothing.InitRead(empty, 0, 0));
    LogRecorder log;
    uint8_t byte = 9;
    nothing.Read(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_FALSE(log.Messages().empty());
}

TEST(BlockCacheReader, MemoryReaderWithoutOneBlockOfMemoryLogsItsBaseMessage)
{
    std::vector<uint8_t*> blocks{nullptr};
    struct NoMemory : MemoryCacherReadBlocks
    {
        using MemoryCacherReadBlocks::MemoryCacherReadBlocks;
        const void* GetAddressOfMemory() const override { return CacheReaderBase::GetAddressOfMemory(); }
    } cache(blocks.data(), 0, 64);
    LogRecorder log;
    EXPECT_EQ(cache.GetAddressOfMemory(), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "GetAddressOfMemory called on CacheReaderBase which does not support it");
}
}
