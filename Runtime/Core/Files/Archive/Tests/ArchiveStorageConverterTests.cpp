// The stream converter: sources copied or recompressed, fed in pieces of 1, 7 and 4096 bytes,
// synchronously and on the worker, and read back; sources that never parse; listeners that
// refuse; progress.
#include "Runtime/Core/Files/Archive/ArchiveStorageConverter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
std::string Messages(const LogCapture& capture)
{
    std::string all;
    for (const LogCapture::Callback& line : capture.callbacks)
        all += line.message + "\n";
    return all;
}

struct TestListener : IArchiveStorageConverterListener
{
    std::string path;
    int compressionType = 2;
    bool requireSerializedFile = false;
    int headers = 0;
    int directories = 0;
    bool opened = false;

    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        ++headers;
        opened = converter.OpenOutput(path.c_str(), compressionType, 131072);
        return opened;
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader& reader) override
    {
        ++directories;
        if (!requireSerializedFile)
            return true;
        for (const ArchiveStorageNode& node : reader.GetNodes())
            if (node.flags & kArchiveNodeSerializedFile)
                return true;
        return false;
    }
};

struct SourceNode
{
    const char* path;
    uint32_t flags;
    size_t size;
};

class ArchiveStorageConverterTest : public ArchiveTest
{
protected:
    // An archive of the nodes, the data deterministic; returns the data stream.
    std::vector<uint8_t> WriteSource(const std::string& relative, bool streamed, int type,
                                     const std::vector<SourceNode>& nodes, bool directoryFirst = true)
    {
        std::vector<uint8_t> stream;
        ArchiveStorageWriter writer;
        EXPECT_TRUE(writer.Open(Path(relative).c_str(), directoryFirst));
        EXPECT_TRUE(writer.BeginBlock(streamed, type, 1, 16384));
        uint64_t at = 0;
        for (const SourceNode& node : nodes)
        {
            const std::vector<uint8_t> data = ArchiveTestData(node.size, static_cast<uint32_t>(at + 3), at % 2 == 0);
            EXPECT_TRUE(writer.Write(data.data(), data.size()));
            EXPECT_TRUE(writer.AddNode(node.path, node.flags, at, node.size));
            stream.insert(stream.end(), data.begin(), data.end());
            at += node.size;
        }
        EXPECT_TRUE(writer.Finish(nullptr));
        return stream;
    }

    std::vector<uint8_t> Bytes(const std::string& relative) const
    {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Feeds all bytes in pieces; answers Finish's result. Every FeedData answer is collected.
    bool Convert(ArchiveStorageConverter& converter, const std::vector<uint8_t>& bytes, size_t piece,
                 std::vector<int>* outFeeds = nullptr)
    {
        for (size_t at = 0; at < bytes.size(); at += piece)
        {
            const int fed = converter.FeedData(bytes.data() + at, std::min(piece, bytes.size() - at));
            if (outFeeds)
                outFeeds->push_back(fed);
            if (fed < 0)
                break;
        }
        uint32_t crc = 1;
        const bool finished = converter.Finish(&crc);
        EXPECT_EQ(crc, 0u);
        return finished;
    }

    const std::vector<SourceNode> kNodes{{"CAB-fleet", kArchiveNodeSerializedFile, 70000},
                                         {"CAB-fleet.resS", 0, 30001}};
};
} // namespace

TEST_F(ArchiveStorageConverterTest, SourcesAreCopiedOrRecompressedAndReadBack)
{
    struct Case
    {
        const char* name;
        bool streamed;
        int sourceType;
        int outputType;
        bool copied;
    };
    const Case cases[] = {
        {"lz4 kept", false, 2, 2, true},
        {"lz4hc kept", false, 3, 2, true},
        {"lz4 stored", false, 2, 0, false},
        {"stored kept", false, 0, 0, true},
        {"streamed lzma to lz4", true, 1, 2, false},
        {"streamed lzma stored", true, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> stream = WriteSource("source", c.streamed, c.sourceType, kNodes);
        const std::vector<uint8_t> source = Bytes("source");
        for (bool worker : {false, true})
            for (size_t piece : {size_t(1), size_t(7), size_t(4096)})
            {
                SCOPED_TRACE(std::string(c.name) + (worker ? " worker " : " sync ") + std::to_string(piece));
                TestListener listener;
                listener.path = Path("out");
                listener.compressionType = c.outputType;
                bool copied = false;
                {
                    ArchiveStorageConverter converter(&listener, worker);
                    EXPECT_EQ(converter.GetProgress(), 0.0f);
                    ASSERT_TRUE(Convert(converter, source, piece));
                    copied = !converter.IsRecompressing();
                    EXPECT_EQ(converter.GetProgress(), 1.0f);
                    EXPECT_EQ(converter.GetArchiveSize(), source.size());
                    ASSERT_NE(converter.GetNodes(), nullptr);
                    EXPECT_EQ(converter.GetNodes()->size(), 2u);
                }
                EXPECT_EQ(listener.headers, 1);
                EXPECT_EQ(listener.directories, 1);
                EXPECT_EQ(copied, c.copied);
                if (c.copied)
                {
                    EXPECT_TRUE(Bytes("out") == source);
                }

                ArchiveStorageReader* reader = OpenReader("out");
                ASSERT_NE(reader, nullptr);
                ASSERT_EQ(reader->GetNodes().size(), 2u);
                EXPECT_STREQ(reader->GetNodes()[0].path.c_str(), "CAB-fleet");
                EXPECT_EQ(reader->GetNodes()[0].flags, kArchiveNodeSerializedFile);
                EXPECT_EQ(reader->GetNodes()[1].size, 30001u);
                EXPECT_TRUE(ReadStream(*reader, 5000) == stream);
                if (!c.copied && c.outputType == 0)
                {
                    ASSERT_EQ(reader->GetBlocks().size(), 1u);
                    EXPECT_EQ(reader->GetBlocks()[0].flags, kArchiveBlockStreamed);
                }
                if (!c.copied && c.outputType == 2)
                {
                    for (const ArchiveStorageBlock& block : reader->GetBlocks())
                        EXPECT_FALSE(block.IsStreamed());
                }
                reader->Close();
                reader->Release(kMemFile);
                m_Readers.pop_back();
            }
    }
}

TEST_F(ArchiveStorageConverterTest, SourcesThatCannotConvert)
{
    // Directory last, its header claiming size 0: the block information cannot be located.
    WriteSource("last", false, 2, kNodes, false);
    std::vector<uint8_t> sizeless = Bytes("last");
    size_t sizeAt = 14; // signature and version, then the two version strings
    sizeAt = std::find(sizeless.begin() + 14, sizeless.end(), 0) - sizeless.begin() + 1;
    sizeAt = std::find(sizeless.begin() + sizeAt, sizeless.end(), 0) - sizeless.begin() + 1;
    std::fill(sizeless.begin() + sizeAt, sizeless.begin() + sizeAt + 8, 0);

    std::vector<uint8_t> archiveForm(40000, 0);
    const char* signature = "QuellinArchive";
    std::copy(signature, signature + 15, archiveForm.begin());

    std::vector<uint8_t> noise = ArchiveTestData(40000, 9, false);
    noise[0] = 'X';

    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
        bool failsWhileFeeding; // synchronous mode sees -1 once a ring block is readable
    };
    const Case cases[] = {
        {"size 0, directory last", &sizeless, false},
        {"QuellinArchive", &archiveForm, true},
        {"not an archive", &noise, true},
    };
    for (const Case& c : cases)
        for (bool worker : {false, true})
            for (size_t piece : {size_t(7), size_t(4096)})
            {
                SCOPED_TRACE(std::string(c.name) + (worker ? " worker " : " sync ") + std::to_string(piece));
                TestListener listener;
                listener.path = Path("out");
                ArchiveStorageConverter converter(&listener, worker);
                std::vector<int> feeds;
                EXPECT_FALSE(Convert(converter, *c.bytes, piece, &feeds));
                EXPECT_EQ(listener.headers, 0);
                EXPECT_EQ(converter.GetProgress(), 0.0f);
                if (!worker)
                {
                    EXPECT_EQ(feeds.back(), c.failsWhileFeeding ? -1 : 1);
                }
                EXPECT_EQ(converter.FeedData("x", 1), -1); // a failure is final
            }
}

TEST_F(ArchiveStorageConverterTest, FewerThanThirteenBytesParseNothing)
{
    WriteSource("source", false, 2, kNodes);
    const std::vector<uint8_t> source = Bytes("source");
    TestListener listener;
    listener.path = Path("out");
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.FeedData(source.data(), 12), 1);
    EXPECT_EQ(listener.headers, 0);
    EXPECT_EQ(converter.GetArchiveSize(), 0u);
    EXPECT_EQ(converter.GetConvertedSizeEstimate(), 0u);
    EXPECT_EQ(converter.GetNodes(), nullptr);
    uint32_t crc = 0;
    EXPECT_FALSE(converter.Finish(&crc)); // the source ended early
}

TEST_F(ArchiveStorageConverterTest, AListenerRefusingTheDirectoryStopsBeforeAnyData)
{
    WriteSource("source", false, 1, {{"readme.txt", 0, 50000}});
    const std::vector<uint8_t> source = Bytes("source");
    for (bool worker : {false, true})
        for (size_t piece : {size_t(1), size_t(7), size_t(4096)})
        {
            SCOPED_TRACE(std::string(worker ? "worker " : "sync ") + std::to_string(piece));
            TestListener listener;
            listener.path = Path("out");
            listener.requireSerializedFile = true;
            ArchiveStorageConverter converter(&listener, worker);
            EXPECT_FALSE(Convert(converter, source, piece));
            EXPECT_EQ(listener.directories, 1);
            EXPECT_EQ(converter.GetProgress(), 0.0f); // nothing converted
        }
}

TEST_F(ArchiveStorageConverterTest, ATruncatedSourceFailsAtFinish)
{
    WriteSource("source", true, 1, kNodes);
    std::vector<uint8_t> source = Bytes("source");
    source.resize(source.size() - 100);
    for (bool worker : {false, true})
    {
        TestListener listener;
        listener.path = Path("out");
        ArchiveStorageConverter converter(&listener, worker);
        EXPECT_FALSE(Convert(converter, source, 4096));
        EXPECT_LT(converter.GetProgress(), 1.0f);
    }
}

TEST_F(ArchiveStorageConverterTest, ACopyOutputThatCannotOpenIsLogged)
{
    WriteSource("source", false, 2, kNodes);
    const std::vector<uint8_t> source = Bytes("source");
    LogCapture capture;
    TestListener listener;
    listener.path = Path("missing/out");
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_FALSE(Convert(converter, source, 4096));
    EXPECT_FALSE(listener.opened);
    EXPECT_EQ(Messages(capture), "Unable to open archive file for writing: '" + Path("missing/out") + "'\n");
}
