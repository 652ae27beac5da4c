// The writer: chunk records, stored chunks between compressed ones, refusals, the two placement
// modes, and every archive read back byte for byte for each compression type.
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Files/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
class ArchiveStorageWriterTest : public ArchiveTest
{
protected:
    std::string ArchivePath() const { return Path("out.quellin3d"); }
};

std::string Messages(const LogCapture& capture)
{
    std::string all;
    for (const LogCapture::Callback& line : capture.callbacks)
        all += line.message + "\n";
    return all;
}
} // namespace

TEST_F(ArchiveStorageWriterTest, AChunkLz4CannotShrinkIsStoredBetweenCompressedNeighbours)
{
    const uint32_t chunk = 4096;
    std::vector<uint8_t> data = ArchiveTestData(chunk, 1);
    const std::vector<uint8_t> noise = ArchiveTestData(chunk, 2, false);
    data.insert(data.end(), noise.begin(), noise.end());
    const std::vector<uint8_t> tail = ArchiveTestData(chunk / 2, 3);
    data.insert(data.end(), tail.begin(), tail.end()); // 2.5 chunks

    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(ArchivePath().c_str(), true));
    ASSERT_TRUE(writer.BeginBlock(false, 2, 0, chunk));
    ASSERT_TRUE(writer.Write(data.data(), 100)); // a partial chunk, then the rest
    ASSERT_TRUE(writer.Write(data.data() + 100, data.size() - 100));
    ASSERT_TRUE(writer.AddNode("all", 4, 0, data.size()));
    uint32_t crc = 0;
    ASSERT_TRUE(writer.Finish(&crc));
    EXPECT_NE(crc, 0u);

    const ArchiveStorageBlocks& blocks = writer.GetBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].flags, 2);
    EXPECT_LT(blocks[0].compressedSize, chunk);
    EXPECT_EQ(blocks[1].flags, 0);
    EXPECT_EQ(blocks[1].compressedSize, chunk);
    EXPECT_EQ(blocks[2].flags, 2);
    EXPECT_EQ(blocks[2].uncompressedSize, chunk / 2);
    EXPECT_FALSE(OnDisk("out.quellin3d.tmp"));

    ArchiveStorageReader* reader = OpenReader("out.quellin3d");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ReadStream(*reader, 1000), data);
}

TEST_F(ArchiveStorageWriterTest, RefusalsLogWhatWasWrong)
{
    LogCapture capture;
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(ArchivePath().c_str(), false));
    const uint8_t byte = 1;
    EXPECT_FALSE(writer.Write(&byte, 1));
    EXPECT_EQ(Messages(capture),
              "BeginBlock must be called before adding any data to the archive '" + ArchivePath() + "'!\n");
    capture.Clear();

    EXPECT_TRUE(writer.AddNode("a", 0, 0, 10));
    EXPECT_TRUE(writer.AddNode("b", 0, 10, 5)); // starts where a ends
    EXPECT_FALSE(writer.AddNode("a", 0, 100, 1));
    EXPECT_FALSE(writer.AddNode("c", 0, 12, 1));
    EXPECT_EQ(Messages(capture), "Node 'a' already exists in the archive\n"
                                 "Node 'c' overlaps with existing node 'b' in the archive\n");

    EXPECT_FALSE(writer.BeginBlock(true, 2, 0, 0)); // LZ4 has no stream encoder
    EXPECT_TRUE(writer.BeginBlock(true, 0, 0, 0));
}

TEST_F(ArchiveStorageWriterTest, DirectoryLastPutsTheBlockInformationAtTheEnd)
{
    const std::vector<uint8_t> data = ArchiveTestData(10000, 4);
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(ArchivePath().c_str(), false));
    ASSERT_TRUE(writer.BeginBlock(false, 3, 9, 4096));
    ASSERT_TRUE(writer.Write(data.data(), data.size()));
    ASSERT_TRUE(writer.AddNode("level0", 4, 0, 6000));
    ASSERT_TRUE(writer.AddNode("rest", 0, 6000, 4000));
    uint32_t crc = 1;
    ASSERT_TRUE(writer.Finish(&crc));
    EXPECT_EQ(crc, 0u);

    const ArchiveStorageHeader& header = writer.GetHeader();
    EXPECT_EQ(header.flags, 0xC0u);
    uint64_t stored = 0;
    for (const ArchiveStorageBlock& block : writer.GetBlocks())
        stored += block.compressedSize;
    const uint64_t directory = 16 + 4 + 10 * writer.GetBlocks().size() + 4 + (21 + 6) + (21 + 4);
    EXPECT_EQ(header.compressedBlocksInfoSize, directory);
    EXPECT_EQ(header.size, 48 + stored + directory);
    EXPECT_EQ(std::filesystem::file_size(ArchivePath()), header.size);
    EXPECT_EQ(ArchiveStorageHeader::GetBlocksInfoOffset(header), header.size - directory);

    ArchiveStorageReader* reader = OpenReader("out.quellin3d");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ReadStream(*reader, 4096), data);
    EXPECT_EQ(reader->GetNodes()[1].path, "rest");
}

TEST_F(ArchiveStorageWriterTest, AnEmptyArchiveIsValid)
{
    for (bool directoryFirst : {true, false})
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Open(ArchivePath().c_str(), directoryFirst));
        ASSERT_TRUE(writer.Finish(nullptr));
        EXPECT_EQ(writer.GetHeader().compressedBlocksInfoSize, 24u);
        EXPECT_EQ(writer.GetHeader().size, 48u + 24u);
        int status = 9;
        ArchiveStorageReader* reader = OpenReader("out.quellin3d", &status);
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(reader->GetBlocks().empty());
        EXPECT_TRUE(reader->GetNodes().empty());
        uint8_t byte;
        uint64_t got = 0;
        EXPECT_FALSE(reader->Read(0, 1, &byte, &got));
    }
}

TEST_F(ArchiveStorageWriterTest, EveryCompressionTypeReadsBackChunkedAndStreamed)
{
    struct Case
    {
        int type;
        bool streamed;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {0, true}, {1, true}};
    // Two blocks: the first as the case says, the second stored, so block boundaries are crossed.
    const std::vector<uint8_t> data = ArchiveTestData(300000, 5);
    for (const Case& c : cases)
    {
        for (bool directoryFirst : {true, false})
        {
            SCOPED_TRACE(std::to_string(c.type) + (c.streamed ? " streamed" : " chunked") +
                         (directoryFirst ? " first" : " last"));
            ArchiveStorageWriter writer;
            ASSERT_TRUE(writer.Open(ArchivePath().c_str(), directoryFirst));
            ASSERT_TRUE(writer.BeginBlock(c.streamed, c.type, 5, 65536));
            // Pieces of uneven sizes, one of them a whole chunk.
            const size_t pieces[] = {1, 65536, 70000, 100000, 4463};
            size_t at = 0;
            for (size_t piece : pieces)
            {
                ASSERT_TRUE(writer.Write(data.data() + at, piece));
                at += piece;
            }
            ASSERT_TRUE(writer.BeginBlock(false, 0, 0, 65536));
            ASSERT_TRUE(writer.Write(data.data() + at, data.size() - at));
            ASSERT_TRUE(writer.AddNode("first", 4, 0, 150000));
            ASSERT_TRUE(writer.AddNode("second", 0, 150000, data.size() - 150000));
            ASSERT_TRUE(writer.Finish(nullptr));
            if (c.streamed)
            {
                EXPECT_EQ(writer.GetBlocks()[0].flags, 0x40 | c.type);
                EXPECT_EQ(writer.GetBlocks()[0].uncompressedSize, at);
            }

            ArchiveStorageReader* reader = OpenReader("out.quellin3d");
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(ReadStream(*reader, 50000), data);
            EXPECT_EQ(reader->HasStreamedCompressedBlocks(), c.streamed && c.type != 0);
            ASSERT_EQ(reader->GetNodes().size(), 2u);
            EXPECT_EQ(reader->GetNodes()[1].offset, 150000u);
        }
    }
}
