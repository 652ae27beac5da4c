// The three memory data kinds and the memory file over them: lengths, seeks, caller memory cut at
// its capacity, and the ring buffer's limits with blocking and non-blocking sides.
#include "Runtime/Core/Files/FileSystem/MemoryFileData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/MemoryFile.h"

namespace
{
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

struct DataHolder
{
    MemoryFileData* data;
    ~DataHolder() { data->Release(data->GetLabel()); }
};
} // namespace

TEST(MultiBlocksMemoryFileData, SetLengthKeepsTheHeadAndReadsZerosWhereNothingWasWritten)
{
    DataHolder holder{NewMemoryFileData<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192u)};
    MemoryFileData& data = *holder.data;
    const std::vector<uint8_t> bytes = Pattern(10000, 3);
    ASSERT_EQ(data.Write(0, bytes.size(), bytes.data()), 10000u);

    data.SetLength(9000);
    std::vector<uint8_t> back(9000);
    ASSERT_EQ(data.Read(0, 9000, back.data()), 9000u);
    EXPECT_EQ(back, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9000));

    data.SetLength(40000);
    ASSERT_EQ(data.GetSize(), 40000u);
    std::vector<uint8_t> tail(40000 - 9000, 0xEE);
    ASSERT_EQ(data.Read(9000, tail.size(), tail.data()), tail.size());
    for (uint8_t b : tail)
        ASSERT_EQ(b, 0); // cut bytes do not come back, blocks never written read as zeros
}

TEST(MultiBlocksMemoryFileData, WritesAcrossBlocksReadBackAndLockJoinsThem)
{
    DataHolder holder{NewMemoryFileData<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192u)};
    MemoryFileData& data = *holder.data;
    const std::vector<uint8_t> bytes = Pattern(30000, 9);
    // In uneven pieces, one of them straddling three blocks.
    ASSERT_EQ(data.Write(0, 100, bytes.data()), 100u);
    ASSERT_EQ(data.Write(100, 20000, bytes.data() + 100), 20000u);
    ASSERT_EQ(data.Write(20100, 9900, bytes.data() + 20100), 9900u);
    void* joined = nullptr;
    ASSERT_TRUE(data.Lock(&joined));
    EXPECT_EQ(std::memcmp(joined, bytes.data(), bytes.size()), 0);
    data.Unlock(joined);

    // A clone is independent.
    DataHolder copy{data.Clone()};
    const uint8_t zero[4] = {};
    data.Write(5, 4, zero);
    std::vector<uint8_t> back(bytes.size());
    copy.data->Read(0, back.size(), back.data());
    EXPECT_EQ(back, bytes);
}

TEST(SingleBlockMemoryFileData, CallerMemoryIsCutAtItsCapacityAndNeverGrown)
{
    uint8_t memory[100] = {};
    DataHolder holder{NewMemoryFileData<SingleBlockMemoryFileData>(kMemFile, kMemFile, memory, 100u, false)};
    const std::vector<uint8_t> bytes = Pattern(50, 1);
    struct Case
    {
        uint64_t position;
        uint64_t stored;
    } cases[] = {{80, 20}, {100, 0}, {150, 0}, {0, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(holder.data->Write(c.position, bytes.size(), bytes.data()), c.stored) << c.position;
    EXPECT_EQ(holder.data->GetSize(), 100u);
    EXPECT_EQ(memory[80], bytes[0]); // written in place
    EXPECT_FALSE(static_cast<SingleBlockMemoryFileData*>(holder.data)->OwnsMemory());

    // An owned buffer grows.
    DataHolder owned{NewMemoryFileData<SingleBlockMemoryFileData>(kMemFile, kMemFile, nullptr, 16u, false)};
    EXPECT_EQ(owned.data->GetSize(), 0u);
    EXPECT_EQ(owned.data->Write(90, 50, bytes.data()), 50u);
    EXPECT_EQ(owned.data->GetSize(), 140u);
}

TEST(MemoryFile, SeekOriginsAndReadsAtTheEnd)
{
    MemoryFile file(kMemFile, nullptr, FileOpenMode::ReadWrite);
    const std::vector<uint8_t> bytes = Pattern(100, 4);
    ASSERT_TRUE(file.Write(100, bytes.data(), nullptr));
    struct Case
    {
        int64_t offset;
        SeekOrigin origin;
        bool ok;
        uint64_t position;
    } cases[] = {
        {10, SeekOrigin::End, true, 90},     {0, SeekOrigin::End, true, 100},    {101, SeekOrigin::End, false, 100},
        {20, SeekOrigin::Begin, true, 20},   {5, SeekOrigin::Current, true, 25}, {-30, SeekOrigin::Current, false, 25},
        {101, SeekOrigin::Begin, false, 25},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok) << c.offset;
        EXPECT_EQ(file.Position(), c.position) << c.offset;
    }
    uint64_t got = 99;
    uint8_t byte;
    EXPECT_TRUE(file.ReadAt(100, 1, &byte, &got));
    EXPECT_EQ(got, 0u);

    MemoryFile reader(kMemFile, file.GetData(), FileOpenMode::Read);
    EXPECT_FALSE(reader.Write(1, &byte, &got));
    EXPECT_FALSE(reader.SetLength(0));
    EXPECT_TRUE(reader.ReadAt(99, 10, &byte, &got));
    EXPECT_EQ(got, 1u);
    reader.Close();
    EXPECT_FALSE(reader.IsValid());
    EXPECT_FALSE(reader.Read(1, &byte, &got));
    EXPECT_EQ(reader.Size(), 0u);
}

TEST(MemoryFile, CreateMemoryFileEntryReadsTheCallersBytesThroughAnAccessor)
{
    std::vector<uint8_t> bytes = Pattern(64, 2);
    FileAccessor accessor;
    ASSERT_TRUE(
        accessor.Open(CreateMemoryFileEntry(kMemTempAlloc, FileOpenMode::Read, bytes.data(), bytes.size(), false),
                      FileOpenMode::Read));
    std::vector<uint8_t> back(64);
    uint64_t got = 0;
    ASSERT_TRUE(accessor.Read(64, back.data(), &got));
    EXPECT_EQ(got, 64u);
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(accessor.Close());
}

// ---- Ring buffer ------------------------------------------------------------------------------

TEST(RingBufferMemoryFileData, ABoundedWriterStopsAtTheLimitUntilTheReaderReleases)
{
    RingBufferMemoryFileData* ring = NewMemoryFileData<RingBufferMemoryFileData>(kMemFile, kMemFile);
    DataHolder holder{ring};
    ring->SetUnlimitedBlocks(false);
    const uint32_t block = RingBufferMemoryFileData::kBlockSize;
    const std::vector<uint8_t> bytes = Pattern(6 * block, 5);

    // Non-blocking: four blocks, then a short count.
    ring->SetBlocking(false);
    EXPECT_EQ(ring->Write(0, 5 * block, bytes.data()), 4u * block);
    std::vector<uint8_t> back(4 * block);
    EXPECT_EQ(ring->Read(0, back.size(), back.data()), 4u * block);
    EXPECT_EQ(back, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4 * block));
    // Past what is queued, a non-blocking reader gets a short count.
    EXPECT_EQ(ring->Read(4 * block, 10, back.data()), 0u);

    // Blocking: the writer waits until the reader releases the first block.
    ring->SetBlocking(true);
    std::atomic<uint64_t> written{0};
    std::thread writer([&] { written = ring->Write(0, block, bytes.data() + 4 * block); });
    ring->ReleaseBefore(block - 1); // not a whole block: nothing is recycled
    EXPECT_EQ(ring->GetBase(), 0u);
    ring->ReleaseBefore(block);
    writer.join();
    EXPECT_EQ(written.load(), block);
    EXPECT_EQ(ring->GetBase(), block);
    // A released position reads nothing.
    EXPECT_EQ(ring->Read(0, 10, back.data()), 0u);
}

TEST(RingBufferMemoryFileData, AReaderWaitsForDataAndEndWritingShowsThePartialBlock)
{
    RingBufferMemoryFileData* ring = NewMemoryFileData<RingBufferMemoryFileData>(kMemFile, kMemFile);
    DataHolder holder{ring};
    const std::vector<uint8_t> bytes = Pattern(100000, 6);
    std::vector<uint8_t> back(bytes.size() + 50);
    std::atomic<uint64_t> got{0};
    std::thread reader([&] { got = ring->Read(0, back.size(), back.data()); });
    // In pieces; the reader sees full blocks, then the rest after EndWriting.
    for (size_t at = 0; at < bytes.size(); at += 7000)
        ring->Write(at, std::min<size_t>(7000, bytes.size() - at), bytes.data() + at);
    ring->EndWriting();
    reader.join();
    ASSERT_EQ(got.load(), bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + bytes.size()), bytes);
    EXPECT_EQ(ring->Write(0, 10, bytes.data()), 0u); // writing has ended
}

TEST(RingBufferMemoryFileData, SetBlockingFalseReleasesAWaitingReader)
{
    RingBufferMemoryFileData* ring = NewMemoryFileData<RingBufferMemoryFileData>(kMemFile, kMemFile);
    DataHolder holder{ring};
    const std::vector<uint8_t> bytes = Pattern(RingBufferMemoryFileData::kBlockSize, 7);
    ring->Write(0, bytes.size(), bytes.data());
    std::vector<uint8_t> back(3 * bytes.size());
    std::atomic<uint64_t> got{UINT64_MAX};
    std::thread reader([&] { got = ring->Read(0, back.size(), back.data()); });
    ring->SetBlocking(false);
    reader.join();
    EXPECT_EQ(got.load(), bytes.size());
}

namespace
{
// Writes of 100 bytes and length changes in an order that leaves gaps, against the bytes a
// plain vector holds after the same steps.
void ExpectGapsReadAsZeros(MemoryFileData& data)
{
    const std::vector<uint8_t> bytes = Pattern(100, 11);
    struct Step
    {
        uint64_t position; // a write of the 100 bytes, or a SetLength when length is set
        uint64_t length;
    } steps[] = {{20000, 0}, {0, 0}, {8150, 0}, {0, 30000}, {29990, 0}, {0, 25000}, {26000, 0}};
    std::vector<uint8_t> expected;
    for (const Step& step : steps)
    {
        if (step.length)
        {
            data.SetLength(step.length);
            expected.resize(step.length, 0);
            continue;
        }
        data.Write(step.position, bytes.size(), bytes.data());
        if (expected.size() < step.position + bytes.size())
            expected.resize(step.position + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<ptrdiff_t>(step.position));
    }
    std::vector<uint8_t> back(expected.size(), 0xEE);
    ASSERT_EQ(data.Read(0, back.size(), back.data()), expected.size());
    EXPECT_EQ(back, expected);
}
} // namespace

TEST(MultiBlocksMemoryFileData, BytesNoWriteCoveredReadAsZerosWhateverTheOrderOfWrites)
{
    DataHolder holder{NewMemoryFileData<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192u)};
    ExpectGapsReadAsZeros(*holder.data);
}

TEST(MultiBlocksMemoryFileData, BlocksOfDroppedFilesNeverShowTheirOldBytes)
{
    // Freed blocks are kept for later files: fill many with a pattern, drop the files (whole and
    // by cutting the length), then the gaps of new files and of a copy must still read as zeros.
    const std::vector<uint8_t> dirty(64 * 8192, 0xAA);
    {
        DataHolder cut{NewMemoryFileData<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192u)};
        ASSERT_EQ(cut.data->Write(0, dirty.size(), dirty.data()), dirty.size());
        cut.data->SetLength(1);
        DataHolder whole{NewMemoryFileData<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192u)};
        ASSERT_EQ(whole.data->Write(0, dirty.size(), dirty.data()), dirty.size());
    }
    for (int file = 0; file < 3; ++file)
    {
        DataHolder holder{NewMemoryFileData<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192u)};
        ExpectGapsReadAsZeros(*holder.data);
        DataHolder copy{holder.data->Clone()};
        holder.data->SetLength(0);
        copy.data->SetLength(40000);
        std::vector<uint8_t> tail(40000 - 26100, 0xEE);
        ASSERT_EQ(copy.data->Read(26100, tail.size(), tail.data()), tail.size());
        EXPECT_EQ(tail, std::vector<uint8_t>(tail.size(), 0)) << "file " << file;
    }
}
