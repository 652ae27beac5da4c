// Hand-made archives of all four forms, read by the reader: header length, flags, block and
// node records, node flags of the older forms, and the refused version.
#include "Runtime/Core/Files/Archive/ArchiveStorageFormat.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Compression/LzmaCompressor.h"
#include "Runtime/Core/Files/Archive/Tests/ArchiveTestSupport.h"

namespace
{
struct ExpectedNode
{
    const char* path;
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
};

struct FormCase
{
    const char* name;
    std::vector<uint8_t> file;
    uint64_t headerSize; // 0: not a length the reader uses
    uint32_t flags;
    std::vector<ArchiveStorageBlock> blocks;
    std::vector<ExpectedNode> nodes;
    std::vector<uint8_t> stream;
};

const std::vector<uint8_t> kPayload = {'h', 'u', 'l', 'l', 'd', 'e', 'c', 'k', '!', '?'};

// The current form: header, then block information (or data then block information).
std::vector<uint8_t> CurrentForm(bool infoAtEnd, uint32_t version = 6)
{
    ByteBuilder info;
    info.Zeros(16).U32(1).U32(10).U32(10).U16(0);
    info.U32(2).U64(0).U64(4).U32(4).Str("a").U64(4).U64(6).U32(0).Str("b/c");
    ByteBuilder file;
    const uint64_t size = 48 + info.Size() + kPayload.size();
    file.Str("QuellinFS").U32(version).Str("5.x.x").Str("5.5.0p2").U64(size);
    file.U32(uint32_t(info.Size())).U32(uint32_t(info.Size())).U32(infoAtEnd ? 0xC0 : 0x40);
    if (infoAtEnd)
        file.Raw(kPayload).Raw(info.bytes);
    else
        file.Raw(info.bytes).Raw(kPayload);
    return file.bytes;
}

// The node list of the two oldest forms, at the start of the data stream, then the files.
std::vector<uint8_t> OlderStream()
{
    const char* names[] = {"x.assets", "y.resource", "noext", "Z.Assets", "dir.d/level"};
    size_t listSize = 4;
    for (const char* name : names)
        listSize += std::strlen(name) + 9;
    ByteBuilder list;
    list.U32(5);
    for (size_t i = 0; i < 5; ++i)
        list.Str(names[i]).U32(uint32_t(listSize + 2 * i)).U32(2);
    for (size_t i = 0; i < 5; ++i)
        list.U8(uint8_t('A' + i)).U8(uint8_t('a' + i));
    return list.bytes;
}

std::vector<uint8_t> OlderForm(bool web, const std::vector<uint8_t>& stream)
{
    std::vector<uint8_t> block = stream;
    if (web)
    {
        LzmaCompressor lzma;
        size_t size = lzma.GetMaxCompressedSize(stream.size());
        std::vector<uint8_t> packed(size);
        EXPECT_TRUE(lzma.Compress(stream.data(), stream.size(), packed.data(), &size, 5));
        packed.resize(size);
        // The LZMA-alone header: the 5 property bytes, then an 8-byte size.
        block.assign(packed.begin(), packed.begin() + 5);
        for (int i = 0; i < 8; ++i)
            block.push_back(uint8_t(uint64_t(stream.size()) >> (8 * i)));
        block.insert(block.end(), packed.begin() + 5, packed.end());
    }
    ByteBuilder header;
    header.Str(web ? "QuellinWeb" : "QuellinRaw").U32(3).Str("5.x.x").Str("5.5.0p2");
    const uint32_t dataOffset = uint32_t(header.Size() + 4 * 4 + 8 + 4 + 4);
    header.U32(0).U32(dataOffset).U32(1).U32(1).U32(uint32_t(block.size())).U32(uint32_t(stream.size()));
    header.U32(uint32_t(dataOffset + block.size())).U32(0);
    EXPECT_EQ(header.Size(), dataOffset);
    return header.Raw(block).bytes;
}

std::vector<uint8_t> ArchiveForm()
{
    ByteBuilder file;
    file.Str("QuellinArchive").U64(23); // X: right after these two fields
    file.U32(5).Str("5.x.x").Str("5.5.0p2").Zeros(16).U32(0).U32(0);
    const uint32_t y = uint32_t(file.Size() + 4 - 23);
    file.U32(y);
    ByteBuilder directory;
    directory.U32(2).U64(0).U64(7).U32(4).Str("first").U64(7).U64(3).U32(1).Str("second");
    directory.U32(2).U64(0).U64(6).U64(10);
    directory.U64(100).U32(0).U32(0).U64(106).U32(0).U32(1).U64(110).U32(0).U32(0);
    const uint32_t dataOffset = uint32_t(file.Size() + 4 + directory.Size());
    file.U32(dataOffset).Raw(directory.bytes).Raw(kPayload);
    return file.bytes;
}

std::vector<FormCase> Cases()
{
    const std::vector<ArchiveStorageBlock> stored = {{10, 10, 0}};
    const std::vector<ExpectedNode> currentNodes = {{"a", 0, 4, 4}, {"b/c", 4, 6, 0}};
    const std::vector<uint8_t> older = OlderStream();
    const uint32_t listSize = uint32_t(older.size() - 10);
    std::vector<ExpectedNode> olderNodes;
    const char* names[] = {"x.assets", "y.resource", "noext", "Z.Assets", "dir.d/level"};
    const uint32_t flags[] = {4, 0, 4, 0, 4};
    for (uint32_t i = 0; i < 5; ++i)
        olderNodes.push_back({names[i], listSize + 2 * i, 2, flags[i]});
    const uint32_t olderSize = uint32_t(older.size());
    return {
        {"current, block info after the header", CurrentForm(false), 48, 0x40, stored, currentNodes, kPayload},
        {"current, block info at the end", CurrentForm(true), 48, 0xC0, stored, currentNodes, kPayload},
        {"older versions read alike", CurrentForm(false, 0), 48, 0x40, stored, currentNodes, kPayload},
        {"QuellinWeb", OlderForm(true, older), 0, 0, {{olderSize, 0, 0x41}}, olderNodes, older},
        {"QuellinRaw", OlderForm(false, older), 0, 0x40, {{olderSize, olderSize, 0x40}}, olderNodes, older},
        {"QuellinArchive",
         ArchiveForm(),
         0,
         0x40,
         {{6, 6, 0}, {4, 4, 0x40}},
         {{"first", 0, 7, 4}, {"second", 7, 3, 1}},
         kPayload},
    };
}
} // namespace

using ArchiveStorageFormatTest = ArchiveTest;

TEST_F(ArchiveStorageFormatTest, EachFormReadsItsHeaderBlocksNodesAndData)
{
    for (const FormCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        WriteBytes("archive", c.file);
        int status = 99;
        ArchiveStorageReader* reader = OpenReader("archive", &status);
        ASSERT_EQ(status, 0);
        const ArchiveStorageHeader& header = reader->GetHeader();
        if (c.headerSize)
        {
            EXPECT_EQ(ArchiveStorageHeader::GetHeaderSize(header), c.headerSize);
        }
        EXPECT_EQ(header.flags, c.flags);
        ASSERT_EQ(reader->GetBlocks().size(), c.blocks.size());
        for (size_t i = 0; i < c.blocks.size(); ++i)
        {
            EXPECT_EQ(reader->GetBlocks()[i].uncompressedSize, c.blocks[i].uncompressedSize) << i;
            EXPECT_EQ(reader->GetBlocks()[i].flags, c.blocks[i].flags) << i;
            if (c.blocks[i].compressedSize)
            {
                EXPECT_EQ(reader->GetBlocks()[i].compressedSize, c.blocks[i].compressedSize) << i;
            }
        }
        // The web form learns its directory from the first decoded bytes.
        EXPECT_EQ(ReadStream(*reader, 7), c.stream);
        ASSERT_TRUE(reader->IsDirectoryKnown());
        ASSERT_EQ(reader->GetNodes().size(), c.nodes.size());
        for (size_t i = 0; i < c.nodes.size(); ++i)
        {
            const ArchiveStorageNode& node = reader->GetNodes()[i];
            EXPECT_EQ(node.path, c.nodes[i].path);
            EXPECT_EQ(node.offset, c.nodes[i].offset) << node.path.c_str();
            EXPECT_EQ(node.size, c.nodes[i].size) << node.path.c_str();
            EXPECT_EQ(node.flags, c.nodes[i].flags) << node.path.c_str();
        }
    }
}

TEST_F(ArchiveStorageFormatTest, SignaturesAndVersionsOutsideTheFormAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        int status;
    } cases[] = {
        {"version 7", CurrentForm(false, 7), -1},
        {"unknown signature", ByteBuilder().Str("QuellinXX").U32(6).bytes, -1},
        {"truncated header",
         [] {
             std::vector<uint8_t> file = CurrentForm(false);
             file.resize(30);
             return file;
         }(),
         1},
        {"QuellinArchive of version 4",
         [] {
             std::vector<uint8_t> file = ArchiveForm();
             file[26] = 4;
             return file;
         }(),
         -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteBytes("bad", c.file);
        int status = 99;
        EXPECT_EQ(OpenReader("bad", &status), nullptr);
        EXPECT_EQ(status, c.status);
    }
}

TEST(ArchiveStorageHeader, LengthsAndOffsetsOfTheCurrentForm)
{
    ArchiveStorageHeader header;
    EXPECT_EQ(ArchiveStorageHeader::GetHeaderSize(header), 48u);
    header.compressedBlocksInfoSize = 100;
    EXPECT_EQ(ArchiveStorageHeader::GetBlocksInfoOffset(header), 48u);
    EXPECT_EQ(ArchiveStorageHeader::GetDataOffset(header), 148u);
    EXPECT_EQ(ArchiveStorageHeader::GetDirectoryEnd(header), 148u);
    header.flags = 0xC0;
    EXPECT_EQ(ArchiveStorageHeader::GetBlocksInfoOffset(header), UINT64_MAX); // size 0: cannot be located
    EXPECT_EQ(ArchiveStorageHeader::GetDirectoryEnd(header), 0u);
    header.size = 1000;
    EXPECT_EQ(ArchiveStorageHeader::GetBlocksInfoOffset(header), 900u);
    EXPECT_EQ(ArchiveStorageHeader::GetDataOffset(header), 48u);
    header.flags |= 0x100;
    EXPECT_EQ(ArchiveStorageHeader::GetHeaderSize(header), 5u + 7u + 36u);
}
