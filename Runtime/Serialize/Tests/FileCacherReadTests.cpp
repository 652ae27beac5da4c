#include "Runtime/Serialize/FileCacherRead.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
class TempFile
{
public:
    explicit TempFile(const std::vector<uint8_t>& bytes, const char* suffix = "")
    {
        char pattern[] = "/tmp/quellin-serialize-XXXXXX";
        const int fd = mkstemp(pattern);
        base = pattern;
        close(fd);
        path = base + suffix;
        Write(path, bytes);
    }
    ~TempFile()
    {
        std::remove(path.c_str());
        std::remove(base.c_str());
        for (const std::string& extra : extras)
            std::remove(extra.c_str());
    }
    static void Write(const std::string& at, const std::vector<uint8_t>& bytes)
    {
        FILE* file = std::fopen(at.c_str(), "wb");
        // An empty vector's data() may be null, which fwrite must not be given.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    std::string base;
    std::string path;
    std::vector<std::string> extras;
};

// The readers go through the engine's file system and asynchronous reads.
class FileCacherRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        DestroyAsyncReadManager();
        DestroyFileSystem();
    }
};
using ResourceImage = FileCacherRead;

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return bytes;
}

TEST_F(FileCacherRead, IntStraddlingTheBlockBoundaryAndReadAhead)
{
    const std::vector<uint8_t> bytes = Pattern(7170);
    TempFile file(bytes);
    ::FileCacherRead cache(file.path.c_str(), 7168);
    EXPECT_EQ(cache.GetFileLength(), 7170u);

    BlockCacheReader reader;
    ASSERT_TRUE(reader.InitRead(cache, 0, 7170));
    // Locking block 0 already asked for block 1.
    EXPECT_EQ(cache.GetBlockReadCount(), 2u);
    EXPECT_EQ(cache.GetSlotBlock(0) + cache.GetSlotBlock(1), 1);
    reader.Skip(7166);
    uint32_t straddling;
    reader.Read(straddling);
    uint32_t expected;
    std::memcpy(&expected, bytes.data() + 7166, 4);
    EXPECT_EQ(straddling, expected);
    EXPECT_EQ(cache.GetBlockReadCount(), 2u) << "block 1 was found read ahead";
    EXPECT_EQ(reader.End(), 7170u);
}

TEST_F(FileCacherRead, BlocksAfterTheFirstAreFoundReadAhead)
{
    const std::vector<uint8_t> bytes = Pattern(3 * 1024 + 100);
    TempFile file(bytes);
    ::FileCacherRead cache(file.path.c_str(), 1024);
    for (int32_t block = 0; block < 3; ++block)
    {
        const uint32_t requestsBefore = cache.GetBlockReadCount();
        const uint8_t* start;
        const uint8_t* end;
        cache.LockCacheBlock(block, &start, &end);
        ASSERT_EQ(end - start, 1024);
        EXPECT_EQ(0, std::memcmp(start, bytes.data() + block * 1024, 1024));
        if (block > 0)
        {
            // Only the next block's read-ahead was asked for: this block was already there.
            ASSERT_EQ(cache.GetBlockReadCount(), requestsBefore + 1);
            EXPECT_EQ(cache.GetSlotBlock(0) + cache.GetSlotBlock(1), 2 * block + 1)
                << "the slots hold this block and the next";
        }
        cache.UnlockCacheBlock(block);
    }
}

TEST_F(FileCacherRead, LastPartialBlockAndBlocksPastTheEnd)
{
    const std::vector<uint8_t> bytes = Pattern(7170);
    TempFile file(bytes);
    ::FileCacherRead cache(file.path.c_str(), 7168);
    const uint8_t* start;
    const uint8_t* end;
    cache.LockCacheBlock(1, &start, &end);
    ASSERT_EQ(end - start, 2);
    EXPECT_EQ(start[0], bytes[7168]);
    EXPECT_EQ(start[1], bytes[7169]);
    cache.UnlockCacheBlock(1);
    cache.LockCacheBlock(0, &start, &end);
    cache.UnlockCacheBlock(0);

    // Both slots now hold data; a block past the end must not hand either back.
    for (int32_t block : {2, 3, 100})
    {
        cache.LockCacheBlock(block, &start, &end);
        EXPECT_EQ(start, nullptr) << block;
        EXPECT_EQ(end, nullptr) << block;
        cache.UnlockCacheBlock(block);
    }
}

TEST_F(FileCacherRead, InOrderReadsAskForRunsOfBlocksAndAJumpForOneBlock)
{
    const size_t blocks = 101;
    const std::vector<uint8_t> bytes = Pattern((blocks - 1) * 1024 + 100);
    TempFile file(bytes);
    ::FileCacherRead cache(file.path.c_str(), 1024);

    // Every value straddles a block edge, inside a run and between the two slots' runs.
    BlockCacheReader reader;
    ASSERT_TRUE(reader.InitRead(cache, 0, bytes.size()));
    uint8_t first;
    reader.Read(first);
    EXPECT_EQ(first, bytes[0]);
    int32_t longestRun = 0;
    for (size_t position = 1; position + 4 <= bytes.size(); position += 4)
    {
        uint32_t value;
        reader.Read(value);
        uint32_t expected;
        std::memcpy(&expected, bytes.data() + position, 4);
        ASSERT_EQ(value, expected) << position;
        longestRun = std::max({longestRun, cache.GetSlotBlockCount(0), cache.GetSlotBlockCount(1)});
    }
    EXPECT_FALSE(reader.IsOutOfBounds());
    reader.End();
    EXPECT_GT(longestRun, 8);
    EXPECT_LT(cache.GetBlockReadCount(), blocks / 4) << "reads in order ask for many blocks at once";

    // A jump back reads the block alone (and the next one ahead), as a first read does.
    const uint32_t before = cache.GetBlockReadCount();
    const uint8_t* start;
    const uint8_t* end;
    cache.LockCacheBlock(10, &start, &end);
    ASSERT_EQ(end - start, 1024);
    EXPECT_EQ(0, std::memcmp(start, bytes.data() + 10 * 1024, 1024));
    cache.UnlockCacheBlock(10);
    EXPECT_EQ(cache.GetBlockReadCount(), before + 2);
    EXPECT_EQ(cache.GetSlotBlock(0) + cache.GetSlotBlock(1), 21);
    EXPECT_EQ(cache.GetSlotBlockCount(0) + cache.GetSlotBlockCount(1), 2);
}

TEST_F(FileCacherRead, FileCutShortAfterOpeningReportsEveryMissingBlockOnce)
{
    const std::vector<uint8_t> bytes = Pattern(60 * 1024);
    TempFile file(bytes);
    ::FileCacherRead cache(file.path.c_str(), 1024);
    std::filesystem::resize_file(file.path, 40 * 1024);

    LogRecorder log;
    const std::vector<uint8_t> zeros(1024, 0);
    for (int32_t block = 0; block < 60; ++block)
    {
        const uint8_t* start;
        const uint8_t* end;
        cache.LockCacheBlock(block, &start, &end);
        ASSERT_EQ(end - start, 1024) << block;
        // Runs that reach past the new end fail as a whole; the blocks before it are still had.
        const uint8_t* expected = block < 40 ? bytes.data() + block * 1024 : zeros.data();
        EXPECT_EQ(0, std::memcmp(start, expected, 1024)) << block;
        cache.UnlockCacheBlock(block);
    }
    EXPECT_EQ(cache.GetFailedReadCount(), 20u);
    ASSERT_EQ(log.Messages().size(), 20u);
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message, "Failed to read file '" + file.path + "'");
}

TEST_F(FileCacherRead, ABlockLockedAgainIsServedFromItsSlotUnlessItsReadFailed)
{
    const std::vector<uint8_t> bytes = Pattern(8 * 1024);
    TempFile file(bytes);
    ::FileCacherRead cache(file.path.c_str(), 1024);
    const uint8_t* start;
    const uint8_t* end;
    // Objects side by side lock one block in turn: no further reads.
    cache.LockCacheBlock(2, &start, &end);
    cache.UnlockCacheBlock(2);
    const uint32_t reads = cache.GetBlockReadCount();
    for (int i = 0; i < 5; ++i)
    {
        cache.LockCacheBlock(2, &start, &end);
        ASSERT_EQ(end - start, 1024);
        EXPECT_EQ(0, std::memcmp(start, bytes.data() + 2 * 1024, 1024));
        cache.UnlockCacheBlock(2);
    }
    EXPECT_EQ(cache.GetBlockReadCount(), reads);

    // A block that could not be read is asked for again each time it is locked, and is had once
    // the file holds it again.
    std::filesystem::resize_file(file.path, 4 * 1024);
    LogRecorder log;
    for (int i = 0; i < 2; ++i)
    {
        cache.LockCacheBlock(6, &start, &end);
        ASSERT_EQ(end - start, 1024);
        EXPECT_EQ(start[0], 0);
        cache.UnlockCacheBlock(6);
    }
    EXPECT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(cache.GetFailedReadCount(), 2u);
    TempFile::Write(file.path, bytes);
    cache.LockCacheBlock(6, &start, &end);
    EXPECT_EQ(0, std::memcmp(start, bytes.data() + 6 * 1024, 1024));
    cache.UnlockCacheBlock(6);
}

// Runs set up one after another in the block the run before locked start from that block as it
// stands; every run must still see exactly its own range, as over memory.
TEST_F(FileCacherRead, RunsInTheBlockLockedBeforeReadAsOverMemory)
{
    const std::vector<uint8_t> bytes = Pattern(3 * 1024 + 40);
    TempFile file(bytes);
    ::FileCacherRead cache(file.path.c_str(), 1024);
    MemoryCacheReader memory(bytes.data(), bytes.size());
    struct Case
    {
        size_t position;
        size_t size;
        size_t reads; // 4-byte values read
        const char* what;
    };
    const Case cases[] = {
        {8, 16, 4, "inside the block"},
        {64, 16, 5, "one value past the range end"},
        {1000, 24, 6, "ending exactly at the block end"},
        {1016, 32, 8, "across the block edge"},
        {1024 + 8, 8, 2, "in the next block"},
        {2048 + 8, 8, 0, "read nothing"},
        {3 * 1024 + 8, 64, 10, "past the end of the file"},
        {3 * 1024 + 12, 8, 2, "misaligned start"},
        {3 * 1024 + 16, SIZE_MAX - 8, 1, "a size that wraps"},
        {3 * 1024 + 16, 8, 2, "after all of them"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> fromFile, fromMemory;
        std::vector<size_t> ends;
        std::vector<bool> outOfBounds;
        std::vector<size_t> messages;
        for (CacheReaderBase* source : {static_cast<CacheReaderBase*>(&cache), static_cast<CacheReaderBase*>(&memory)})
        {
            std::vector<uint32_t>& values = source == &cache ? fromFile : fromMemory;
            LogRecorder log;
            BlockCacheReader reader;
            reader.InitRead(*source, c.position, c.size);
            for (size_t i = 0; i < c.reads; ++i)
            {
                uint32_t value = 0xDEADBEEF;
                reader.Read(value);
                values.push_back(value);
            }
            outOfBounds.push_back(reader.IsOutOfBounds());
            ends.push_back(reader.End());
            messages.push_back(log.Messages().size());
        }
        EXPECT_EQ(fromFile, fromMemory) << c.what;
        EXPECT_EQ(outOfBounds[0], outOfBounds[1]) << c.what;
        EXPECT_EQ(ends[0], ends[1]) << c.what;
        EXPECT_EQ(messages[0], messages[1]) << c.what;
    }
}

// Small records read one run each, in order, as a loader reads objects: each starts in the block
// the one before ended in or the next, some straddle block edges inside a run of blocks or
// between two runs, and the runs still grow as for one long read.
TEST_F(FileCacherRead, RecordsReadOneAfterAnotherThroughRunsOfBlocks)
{
    const size_t blocks = 64;
    const std::vector<uint8_t> bytes = Pattern(blocks * 1024 - 16);
    TempFile file(bytes);
    ::FileCacherRead cache(file.path.c_str(), 1024);
    const size_t recordSize = 24;
    int32_t longestRun = 0;
    size_t crossingInline = 0; // records across a block edge whose bytes all lay in the locked span
    for (size_t position = 0; position + recordSize <= bytes.size(); position += recordSize)
    {
        BlockCacheReader reader;
        ASSERT_TRUE(reader.InitRead(cache, position, recordSize));
        if (position / 1024 != (position + recordSize - 1) / 1024 && reader.GetBytesLeftInBlock() == recordSize)
            ++crossingInline;
        uint8_t record[recordSize];
        reader.ReadBytes(record, recordSize);
        ASSERT_EQ(0, std::memcmp(record, bytes.data() + position, recordSize)) << position;
        ASSERT_EQ(reader.End(), position + recordSize);
        longestRun = std::max({longestRun, cache.GetSlotBlockCount(0), cache.GetSlotBlockCount(1)});
    }
    EXPECT_GT(longestRun, 8);
    EXPECT_LT(cache.GetBlockReadCount(), blocks / 4);
    // Inside a run the blocks lie one after another: a record across an edge there is read
    // without a lock of the next block.
    EXPECT_GT(crossingInline, 0u);
}

// A block locked again while the slot after it could not take the read-ahead (locked by another
// reader) asks for the read-ahead once that slot is free.
TEST_F(FileCacherRead, ASlotFreedTakesTheReadAheadItWasLockedFor)
{
    const std::vector<uint8_t> bytes = Pattern(8 * 1024);
    TempFile file(bytes);
    ::FileCacherRead cache(file.path.c_str(), 1024);
    const uint8_t* start;
    const uint8_t* end;
    cache.LockCacheBlock(0, &start, &end); // block 1 read ahead into the other slot
    cache.LockCacheBlock(1, &start, &end); // block 0's slot is locked: nothing read ahead
    const uint32_t reads = cache.GetBlockReadCount();
    cache.UnlockCacheBlock(1);
    cache.LockCacheBlock(1, &start, &end);
    cache.UnlockCacheBlock(1);
    EXPECT_EQ(cache.GetBlockReadCount(), reads) << "block 0 still locked";

    cache.UnlockCacheBlock(0);
    BlockCacheReader reader;
    ASSERT_TRUE(reader.InitRead(cache, 1024 + 8, 8));
    EXPECT_EQ(cache.GetBlockReadCount(), reads + 1) << "block 2 read ahead into the freed slot";
    uint32_t value;
    reader.Read(value);
    uint32_t expected;
    std::memcpy(&expected, bytes.data() + 1024 + 8, 4);
    EXPECT_EQ(value, expected);
    reader.End();
    EXPECT_EQ(cache.GetSlotBlock(0) + cache.GetSlotBlock(1), 3);

    // Every lock is undone: both slots can be read into again.
    cache.LockCacheBlock(6, &start, &end);
    ASSERT_EQ(end - start, 1024);
    EXPECT_EQ(0, std::memcmp(start, bytes.data() + 6 * 1024, 1024));
    cache.UnlockCacheBlock(6);
}

// Many named objects read in order from a file into one object, as a loader going through a file
// does: names straddle block edges and the ends of runs, most have the length of the one before.
TEST_F(FileCacherRead, NamedObjectsReadInOrderFromAFileIntoOneObject)
{
    const size_t objects = 400;
    std::vector<std::string> names;
    SerializedFileWriter writer;
    SerializeTestNamedObject* source = MakeTestObject<SerializeTestNamedObject>();
    for (size_t i = 0; i < objects; ++i)
    {
        std::string name(i % 100 == 99 ? 45 : 61, static_cast<char>('a' + i % 26));
        name[i % name.size()] = 'Z';
        source->SetName(name.c_str());
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kReadWriteFromSerializedFile));
        if (i % 50 == 7)
        {
            bytes[4 + 20] = 0; // a zero among the stored characters ends the name there
            name.resize(20);
        }
        names.push_back(name);
        writer.AddRawObject(static_cast<int64_t>(i + 1), TypeOf<SerializeTestNamedObject>()->persistentTypeID,
                            bytes.data(), bytes.size());
    }
    Object::Destroy(source);
    TempFile file({});
    ASSERT_TRUE(writer.WriteToFile(file.path.c_str()));

    SerializedFile* serialized = SerializedFile::Create();
    ::ResourceImage* images[3] = {};
    ASSERT_EQ(serialized->Open(file.path.c_str(), images, 256, 0, 0, -1), 0);
    SerializeTestNamedObject* target = MakeTestObject<SerializeTestNamedObject>();
    LogRecorder log;
    for (size_t i = 0; i < objects; ++i)
    {
        ASSERT_TRUE(ReadSerializedObject(*serialized, static_cast<int64_t>(i + 1), 1, true, nullptr, nullptr, *target));
        ASSERT_EQ(target->GetName(), names[i]) << i;
        EXPECT_EQ(target->GetNameString().GetMemoryLabel(), kMemString) << i;
    }
    EXPECT_TRUE(log.Messages().empty());
    Object::Destroy(target);
    serialized->Release();
}

TEST_F(FileCacherRead, DirectReadBeyondTheFileReportsAndZeroFills)
{
    const std::vector<uint8_t> bytes = Pattern(100);
    TempFile file(bytes);
    ::FileCacherRead cache(file.path.c_str(), 64);
    std::vector<uint8_t> out(20, 0xCC);
    cache.DirectRead(out.data(), 10, 20);
    EXPECT_EQ(out, std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 30));

    LogRecorder log;
    cache.DirectRead(out.data(), 90, 20);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "m_FileSize - position < size");
    EXPECT_EQ(out[9], bytes[99]);
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(out[19], 0);
}

TEST_F(ResourceImage, CompanionsResGAndResAreLoadedResSIsNot)
{
    TempFile file(Pattern(10));
    for (const char* extension : {"resG", "res", "resS"})
    {
        file.extras.push_back(file.base + extension);
        TempFile::Write(file.extras.back(), Pattern(40 + std::strlen(extension)));
    }
    ResourceImageGroup group;
    group.LoadCompanions(file.base.c_str());
    ASSERT_NE(group.images[0], nullptr);
    ASSERT_NE(group.images[1], nullptr);
    EXPECT_EQ(group.images[2], nullptr);
    EXPECT_EQ(group.images[0]->GetSize(), 44u);
    EXPECT_EQ(group.images[1]->GetSize(), 43u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(group.images[0]->GetData()) % 16, 0u);
    EXPECT_EQ(0, std::memcmp(group.images[1]->GetData(), Pattern(43).data(), 43));
}
}
