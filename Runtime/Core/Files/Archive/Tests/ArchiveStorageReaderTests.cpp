// The reader: decodes per block, the cache shared between threads, streamed windows, the end of
// the stream, a vanished file, the web form's directory, and corrupt archives of every kind.
#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "Runtime/Core/Compression/LzmaCompressor.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Core/Files/FileSystem/MemoryFile.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileData.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Core/Threads/Semaphore.h"

namespace
{
const uint32_t kChunk = 4096;

class ArchiveStorageReaderTest : public ArchiveTest
{
protected:
    // Chunked archive of `type` blocks (kChunk each) over data, or one streamed block.
    ArchiveStorageReader* Write(const std::vector<uint8_t>& data, int type, bool streamed)
    {
        ArchiveStorageWriter writer;
        EXPECT_TRUE(writer.Open(Path("a.quellin3d").c_str(), true));
        EXPECT_TRUE(writer.BeginBlock(streamed, type, 5, kChunk));
        EXPECT_TRUE(writer.Write(data.data(), data.size()));
        EXPECT_TRUE(writer.AddNode("node", 4, 0, data.size()));
        EXPECT_TRUE(writer.Finish(nullptr));
        return OpenReader("a.quellin3d");
    }
};

// Hooks carry no context: the running test's state lives here.
struct HookState
{
    Semaphore waiterArrived;
    std::atomic<int> decodeCalls{0};
    std::atomic<bool> failFirstDecode{false};
    std::thread waiter;
    std::vector<uint8_t> waiterBytes;
    std::atomic<bool> waiterOk{false};
};
HookState* s_Hooks = nullptr;

// While the first decode of a block is under way, a second thread reads bytes 10..110 and
// finds the entry that decode fills; the first decode then succeeds or, with
// state.failFirstDecode, fails while that thread waits for it.
void StartWaiterDuringFirstDecode(ArchiveStorageReader* reader, HookState& state)
{
    s_Hooks = &state;
    reader->SetLookupHookForTesting(
        [](ArchiveStorageReader&, ArchiveStorageReader::CachedBlock&) { s_Hooks->waiterArrived.Signal(); });
    reader->SetDecodeHookForTesting([](ArchiveStorageReader& r, uint32_t) {
        if (s_Hooks->decodeCalls++ == 0)
        {
            s_Hooks->waiter = std::thread([&r] {
                s_Hooks->waiterBytes.resize(100);
                uint64_t got = 0;
                s_Hooks->waiterOk = r.Read(10, 100, s_Hooks->waiterBytes.data(), &got) && got == 100;
            });
            s_Hooks->waiterArrived.WaitForSignal();
            return !s_Hooks->failFirstDecode.load();
        }
        return true;
    });
}
} // namespace

TEST_F(ArchiveStorageReaderTest, AReadOverThreeBlocksDecodesEachOnce)
{
    const std::vector<uint8_t> data = ArchiveTestData(4 * kChunk, 1);
    ArchiveStorageReader* reader = Write(data, 2, false);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->GetBlocks().size(), 4u);
    std::vector<uint8_t> out(2 * kChunk);
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(kChunk / 2, out.size(), out.data(), &got)); // tail of 0, all of 1, head of 2
    EXPECT_EQ(got, out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + kChunk / 2));
    // Free entries are recycled: the last block read is the one still cached.
    ASSERT_TRUE(reader->Read(2 * kChunk, 10, out.data(), &got));
    for (uint32_t block : {0u, 1u, 2u})
        EXPECT_EQ(reader->GetDecodeCount(block), 1) << block;
    EXPECT_EQ(reader->GetDecodeCount(3), 0);
}

TEST_F(ArchiveStorageReaderTest, ReadsAtAndPastTheEndOfTheStream)
{
    const std::vector<uint8_t> data = ArchiveTestData(2 * kChunk + 100, 2);
    ArchiveStorageReader* reader = Write(data, 2, false);
    ASSERT_NE(reader, nullptr);
    std::vector<uint8_t> out(1000);
    uint64_t got = 7;
    EXPECT_FALSE(reader->Read(data.size(), 1, out.data(), &got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(reader->Read(data.size() + 5000, 1, out.data(), &got));
    ASSERT_TRUE(reader->Read(data.size() - 50, 1000, out.data(), &got));
    EXPECT_EQ(got, 50u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 50, data.end() - 50));
}

TEST_F(ArchiveStorageReaderTest, AStreamedLzmaBlockReadBackwardsDecodesAgainFromItsStart)
{
    const std::vector<uint8_t> data = ArchiveTestData(300000, 3);
    ArchiveStorageReader* reader = Write(data, 1, true);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->GetBlocks().size(), 1u);
    std::vector<uint8_t> out(1000);
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(250000, out.size(), out.data(), &got));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 250000));
    ASSERT_TRUE(reader->Read(251000, out.size(), out.data(), &got)); // forward: same window run
    EXPECT_EQ(reader->GetDecodeCount(0), 1);
    ASSERT_TRUE(reader->Read(10000, out.size(), out.data(), &got));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 10000));
    EXPECT_EQ(reader->GetDecodeCount(0), 2);
}

TEST_F(ArchiveStorageReaderTest, AnArchiveRemovedAfterMountingFailsItsReadsAndSaysSo)
{
    const std::vector<uint8_t> data = ArchiveTestData(kChunk, 4);
    ArchiveStorageReader* reader = Write(data, 2, false);
    ASSERT_NE(reader, nullptr);
    reader->Close();
    std::filesystem::remove(Path("a.quellin3d"));
    LogCapture capture;
    EXPECT_FALSE(reader->Open());
    ASSERT_EQ(capture.callbacks.size(), 1u);
    EXPECT_EQ(capture.callbacks[0].message, "Unable to open archive file: " + Path("a.quellin3d"));
    uint8_t byte;
    uint64_t got = 0;
    EXPECT_FALSE(reader->Read(0, 1, &byte, &got));
    reader->Close();
    reader->Open(); // balanced with the fixture's Close
}

TEST_F(ArchiveStorageReaderTest, TwoThreadsOnOneLz4BlockDecodeItOnce)
{
    const std::vector<uint8_t> data = ArchiveTestData(2 * kChunk, 5);
    ArchiveStorageReader* reader = Write(data, 2, false);
    ASSERT_NE(reader, nullptr);
    HookState state;
    // The second reader finds the entry while the first still decodes it, and waits.
    StartWaiterDuringFirstDecode(reader, state);
    std::vector<uint8_t> out(100);
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(20, 100, out.data(), &got));
    state.waiter.join();
    s_Hooks = nullptr;
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 20));
    EXPECT_TRUE(state.waiterOk.load());
    EXPECT_TRUE(std::equal(state.waiterBytes.begin(), state.waiterBytes.end(), data.begin() + 10));
    EXPECT_EQ(state.decodeCalls.load(), 1);
    EXPECT_EQ(reader->GetDecodeCount(0), 1);
}

TEST_F(ArchiveStorageReaderTest, AFailedDecodeIsNeverHandedToAWaiter)
{
    const std::vector<uint8_t> data = ArchiveTestData(2 * kChunk, 6);
    ArchiveStorageReader* reader = Write(data, 2, false);
    ASSERT_NE(reader, nullptr);
    HookState state;
    state.failFirstDecode = true; // this decode fails while the other thread waits for it
    StartWaiterDuringFirstDecode(reader, state);
    std::vector<uint8_t> out(100);
    uint64_t got = 0;
    EXPECT_FALSE(reader->Read(20, 100, out.data(), &got));
    state.waiter.join();
    s_Hooks = nullptr;
    // The waiter decoded the block in an entry of its own.
    EXPECT_TRUE(state.waiterOk.load());
    EXPECT_TRUE(std::equal(state.waiterBytes.begin(), state.waiterBytes.end(), data.begin() + 10));
    EXPECT_EQ(state.decodeCalls.load(), 2);
}

TEST_F(ArchiveStorageReaderTest, AnEntryFoundByALookupIsNotRecycledBeforeItsReaderUsesIt)
{
    const std::vector<uint8_t> data = ArchiveTestData(3 * kChunk, 7);
    ArchiveStorageReader* reader = Write(data, 2, false);
    ASSERT_NE(reader, nullptr);
    std::vector<uint8_t> out(100);
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(0, 100, out.data(), &got)); // block 0 cached, its entry free
    ASSERT_EQ(reader->GetCacheSizeForTesting(), 1u);
    // Between the lookup of block 0 and the wait, other blocks are read: they would recycle
    // block 0's entry if the lookup had not taken its reference.
    reader->SetLookupHookForTesting([](ArchiveStorageReader& r, ArchiveStorageReader::CachedBlock&) {
        r.SetLookupHookForTesting(nullptr);
        std::vector<uint8_t> other(10);
        uint64_t count = 0;
        r.Read(kChunk + 5, 10, other.data(), &count);
        r.Read(2 * kChunk + 5, 10, other.data(), &count);
    });
    ASSERT_TRUE(reader->Read(200, 100, out.data(), &got));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 200));
    EXPECT_EQ(reader->GetDecodeCount(0), 1);
    EXPECT_EQ(reader->GetDecodeCount(1), 1);
    EXPECT_EQ(reader->GetCacheSizeForTesting(), 2u); // block 2 recycled block 1's entry
}

TEST_F(ArchiveStorageReaderTest, TheWebFormLearnsItsDirectoryFromSmallPieces)
{
    // A node list of 2 records, then the files; the stream is LZMA with the LZMA-alone header.
    ByteBuilder stream;
    stream.U32(2).Str("level0").U32(0).U32(0).Str("sharedassets0.assets").U32(0).U32(0);
    const uint32_t listSize = uint32_t(stream.Size());
    stream.bytes.clear();
    stream.U32(2).Str("level0").U32(listSize).U32(300).Str("sharedassets0.assets").U32(listSize + 300).U32(200);
    stream.Raw(ArchiveTestData(500, 8));
    LzmaCompressor lzma;
    size_t size = lzma.GetMaxCompressedSize(stream.Size());
    std::vector<uint8_t> packed(size);
    ASSERT_TRUE(lzma.Compress(stream.bytes.data(), stream.Size(), packed.data(), &size, 5));
    packed.resize(size);
    std::vector<uint8_t> block(packed.begin(), packed.begin() + 5);
    block.insert(block.end(), 8, 0xFF);
    block.insert(block.end(), packed.begin() + 5, packed.end());
    ByteBuilder file;
    file.Str("QuellinWeb").U32(1).Str("5.x.x").Str("5.5.0p2");
    const uint32_t dataOffset = uint32_t(file.Size() + 24);
    file.U32(0).U32(dataOffset).U32(0).U32(1).U32(uint32_t(block.size())).U32(uint32_t(stream.Size()));
    file.Raw(block);
    WriteBytes("web", file.bytes);

    ArchiveStorageReader* reader = OpenReader("web");
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->IsDirectoryKnown());
    std::vector<uint8_t> piece(5);
    uint64_t at = 0;
    while (!reader->IsDirectoryKnown() && at < stream.Size())
    {
        uint64_t got = 0;
        ASSERT_TRUE(reader->Read(at, piece.size(), piece.data(), &got));
        at += got;
    }
    EXPECT_EQ(at, (listSize + 4) / 5 * 5); // known with the piece that completes the list
    ASSERT_EQ(reader->GetNodes().size(), 2u);
    EXPECT_EQ(reader->GetNodes()[1].path, "sharedassets0.assets");
    EXPECT_EQ(reader->GetNodes()[1].flags, 4u);
    EXPECT_EQ(ReadStream(*reader, 64), stream.bytes);
}

// ---- Corrupt archives -------------------------------------------------------------------------

namespace
{
// A current-form archive with the given block information after the header and data behind it.
std::vector<uint8_t> WithBlocksInfo(const ByteBuilder& info, const std::vector<uint8_t>& data, uint32_t stored = 0,
                                    uint32_t plain = 0, uint32_t flags = 0x40)
{
    ByteBuilder file;
    file.Str("QuellinFS").U32(6).Str("5.x.x").Str("5.5.0p2").U64(48 + info.Size() + data.size());
    file.U32(stored ? stored : uint32_t(info.Size())).U32(plain ? plain : uint32_t(info.Size())).U32(flags);
    return file.Raw(info.bytes).Raw(data).bytes;
}

std::vector<uint8_t> LzmaBlockClaimingAHugeDictionary()
{
    std::vector<uint8_t> payload = {0x5D, 0xFF, 0xFF, 0xFF, 0xFF}; // lc 3, lp 0, pb 2, 4 GiB
    const std::vector<uint8_t> noise = ArchiveTestData(95, 9, false);
    payload.insert(payload.end(), noise.begin(), noise.end());
    return payload;
}
} // namespace

TEST_F(ArchiveStorageReaderTest, CorruptArchivesGiveAStatusOrAFailedReadNeverACrash)
{
    const std::vector<uint8_t> ten(10, 'z');
    const std::vector<uint8_t> lzma = LzmaBlockClaimingAHugeDictionary();
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        int status;     // of ReadHeader
        bool readFails; // when it opens: reading every byte fails or comes short
    } cases[] = {
        {"block count beyond the block information",
         WithBlocksInfo(ByteBuilder().Zeros(16).U32(100000).U32(10).U32(10).U16(0).U32(0), ten), -1, false},
        {"node count beyond the block information",
         WithBlocksInfo(ByteBuilder().Zeros(16).U32(1).U32(10).U32(10).U16(0).U32(50000).U64(0).U64(1).U32(0).Str("a"),
                        ten),
         -1, false},
        {"node range beyond the data stream",
         WithBlocksInfo(ByteBuilder().Zeros(16).U32(1).U32(10).U32(10).U16(0).U32(1).U64(5).U64(6).U32(0).Str("a"),
                        ten),
         -1, false},
        {"node range wrapping 64 bits",
         WithBlocksInfo(
             ByteBuilder().Zeros(16).U32(1).U32(10).U32(10).U16(0).U32(1).U64(5).U64(UINT64_MAX - 2).U32(0).Str("a"),
             ten),
         -1, false},
        {"block sizes whose sum passes 32 bits",
         WithBlocksInfo(ByteBuilder()
                            .Zeros(16)
                            .U32(2)
                            .U32(0xF0000000u)
                            .U32(5)
                            .U16(2)
                            .U32(0xF0000000u)
                            .U32(5)
                            .U16(2)
                            .U32(1)
                            .U64(0)
                            .U64(0x1E0000000ull)
                            .U32(0)
                            .Str("a"),
                        ten),
         0, true},
        {"a path without its zero byte",
         [] {
             std::vector<uint8_t> file = WithBlocksInfo(
                 ByteBuilder().Zeros(16).U32(1).U32(10).U32(10).U16(0).U32(1).U64(0).U64(10).U32(0).Str("abc"),
                 std::vector<uint8_t>());
             file.pop_back(); // the path's zero byte
             return file;
         }(),
         1, false},
        {"a signature without its zero byte", ByteBuilder().U8('Q').U8('u').U8('e').bytes, 1, false},
        {"stored block information above its plain size",
         WithBlocksInfo(ByteBuilder().Zeros(16).U32(0).U32(0), ten, 30, 24), -1, false},
        {"block information claiming 4 GiB",
         WithBlocksInfo(ByteBuilder().Zeros(16).U32(0).U32(0), ten, 24, 0xFFFFFFFFu, 0x42), -1, false},
        {"an LZMA block claiming a 4 GiB dictionary, whole",
         WithBlocksInfo(
             ByteBuilder().Zeros(16).U32(1).U32(100000).U32(100).U16(1).U32(1).U64(0).U64(100000).U32(0).Str("a"),
             lzma),
         0, true},
        {"an LZMA block claiming a 4 GiB dictionary, streamed",
         WithBlocksInfo(
             ByteBuilder().Zeros(16).U32(1).U32(100000).U32(100).U16(0x41).U32(1).U64(0).U64(100000).U32(0).Str("a"),
             lzma),
         0, true},
        {"a block claiming 3 GiB of stored bytes the file does not hold",
         WithBlocksInfo(ByteBuilder()
                            .Zeros(16)
                            .U32(1)
                            .U32(0xC0000000u)
                            .U32(0xC0000000u)
                            .U16(2)
                            .U32(1)
                            .U64(0)
                            .U64(0xC0000000u)
                            .U32(0)
                            .Str("a"),
                        ten),
         0, true},
        {"a block of an unknown compression type",
         WithBlocksInfo(ByteBuilder().Zeros(16).U32(1).U32(10).U32(9).U16(7).U32(0), ten), 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        WriteBytes("bad", c.file);
        int status = 99;
        ArchiveStorageReader* reader = OpenReader("bad", &status);
        EXPECT_EQ(status, c.status);
        if (!reader)
            continue;
        const uint64_t length = reader->GetUncompressedStarts().back();
        std::vector<uint8_t> out(4096);
        uint64_t got = 0;
        const bool ok = reader->Read(0, out.size(), out.data(), &got);
        EXPECT_TRUE(!ok || got < std::min<uint64_t>(out.size(), length)) << "the corrupt block read as data";
    }
}

TEST_F(ArchiveStorageReaderTest, DamagedBytesAnywhereInRealArchivesAreSurvived)
{
    // Archives as the writer makes them, each damaged at many places in turn: every reader must
    // refuse or read without crashing (the sanitizer builds check the memory it touches).
    struct Case
    {
        int type;
        bool streamed;
        bool directoryFirst;
    } cases[] = {{2, false, true}, {1, true, true}, {3, false, false}, {1, false, true}};
    const std::vector<uint8_t> data = ArchiveTestData(6000, 10);
    for (const Case& c : cases)
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Open(Path("a").c_str(), c.directoryFirst));
        ASSERT_TRUE(writer.BeginBlock(c.streamed, c.type, 5, 2048));
        ASSERT_TRUE(writer.Write(data.data(), data.size()));
        ASSERT_TRUE(writer.AddNode("one", 4, 0, 4000));
        ASSERT_TRUE(writer.AddNode("two", 0, 4000, 2000));
        ASSERT_TRUE(writer.Finish(nullptr));
        std::ifstream in(Path("a"), std::ios::binary);
        const std::vector<uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LogCapture quiet;
        uint32_t state = 99;
        for (size_t round = 0; round < 120; ++round)
        {
            std::vector<uint8_t> damaged = archive;
            state = state * 1664525u + 1013904223u;
            const size_t at = round < 80 ? round : (state >> 8) % damaged.size();
            damaged[at] ^= static_cast<uint8_t>(1u << (state >> 29) | 1u);
            if (round % 7 == 0)
                damaged.resize(damaged.size() - (state >> 20) % 64);
            WriteBytes("damaged", damaged);
            ArchiveStorageReader* reader = NewArchiveStorageReader();
            if (reader->ReadHeader(Path("damaged").c_str()) == 0)
            {
                std::vector<uint8_t> out(8192);
                for (const ArchiveStorageNode& node : reader->GetNodes())
                {
                    uint64_t got = 0;
                    reader->Read(node.offset, std::min<uint64_t>(node.size, out.size()), out.data(), &got);
                }
                reader->Close();
            }
            reader->Release(kMemFile);
        }
    }
}

TEST_F(ArchiveStorageReaderTest, AnArchiveHeldInMemoryReadsThroughAStreamEntry)
{
    const std::vector<uint8_t> data = ArchiveTestData(3 * kChunk, 11);
    ASSERT_NE(Write(data, 3, false), nullptr);
    std::ifstream in(Path("a.quellin3d"), std::ios::binary);
    std::vector<uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SingleBlockMemoryFileData* bytes =
        NewMemoryFileData<SingleBlockMemoryFileData>(kMemFile, kMemFile, archive.data(), archive.size(), false);
    MemoryFile* file = NewMemoryFile(kMemFile, bytes, FileOpenMode::Read);
    bytes->Release(kMemFile);

    ArchiveStorageReader* reader = NewArchiveStorageReader();
    ASSERT_EQ(reader->ReadHeader(FileEntry(kMemFile, file, true)), 0);
    EXPECT_EQ(ReadStream(*reader, 1000), data);
    reader->Close(); // the stream entry serves this one open
    reader->Release(kMemFile);
}
