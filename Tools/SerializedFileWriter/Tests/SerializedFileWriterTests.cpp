#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
uint32_t BigEndian32(const dynamic_array<uint8_t>& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
           bytes[at + 3];
}

TypeTree SmallTree()
{
    TypeTree tree;
    tree.SetName(tree.Root(), "Base");
    tree.SetTypeName(tree.Root(), "Ship");
    TypeTreeIterator speed = tree.AddChildNode(tree.Root());
    tree.SetName(speed, "m_Speed");
    tree.SetTypeName(speed, "float");
    tree.GetNode(speed).m_ByteSize = 4;
    return tree;
}
}

TEST(SerializedFileWriter, SameInputGivesTheSameBytesWithAlignedObjects)
{
    const uint8_t data[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    dynamic_array<uint8_t> first(kMemTempAlloc), second(kMemTempAlloc);
    for (dynamic_array<uint8_t>* out : {&first, &second})
    {
        SerializedFileWriter writer;
        EXPECT_EQ(writer.AddRawObject(0, 1, data, 13), 1);
        EXPECT_EQ(writer.AddRawObject(0, 4, data, 5), 2);
        EXPECT_EQ(writer.AddRawObject(0, 4, data, 1), 3);
        ASSERT_TRUE(writer.Write(*out));
    }
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.end()), std::vector<uint8_t>(second.begin(), second.end()));
    EXPECT_EQ(BigEndian32(first, 12) % 8, 0u);
    MemoryCacheReader source(first);
    SerializedFile* file = SerializedFile::Create();
    ASSERT_EQ(file->Open(source, nullptr, 0, 0, -1), 0);
    ASSERT_EQ(file->GetObjects().size(), 3u);
    for (const ObjectEntry& entry : file->GetObjects())
    {
        EXPECT_EQ(entry.byteStart % 8, 0u);
        EXPECT_EQ(std::memcmp(&first[entry.byteStart], data, entry.byteSize), 0);
    }
    EXPECT_EQ(BigEndian32(first, 4), file->GetObjects()[2].byteStart + 1);
    file->Release();
}

TEST(SerializedFileWriter, LegacyFilesPutTheMetadataLast)
{
    const TypeTree tree = SmallTree();
    const uint8_t data[4] = {0, 0, 0x80, 0x3F};
    SerializedFileWriter::Settings settings;
    settings.formatVersion = 8;
    settings.bigEndian = true;
    SerializedFileWriter writer(settings);
    writer.AddRawObject(0, 1, data, 4, &tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(bytes));
    const uint32_t metadataSize = BigEndian32(bytes, 0);
    const uint32_t fileSize = BigEndian32(bytes, 4);
    EXPECT_EQ(fileSize, bytes.size());
    EXPECT_EQ(BigEndian32(bytes, 8), 8u);
    EXPECT_EQ(bytes[fileSize - metadataSize], 1); // the endianness byte leads the metadata
    EXPECT_EQ(std::memcmp(&bytes[24], data, 4), 0);
    MemoryCacheReader source(bytes);
    SerializedFile* file = SerializedFile::Create();
    EXPECT_EQ(file->Open(source, nullptr, 0, 0, -1), 0);
    ASSERT_EQ(file->GetTypes().size(), 1u);
    ASSERT_NE(file->GetTypes()[0].tree, nullptr);
    EXPECT_FALSE(file->GetTypes()[0].tree->Root().FindByPath("m_Speed").IsNull());
    file->Release();
}

TEST(SerializedFileWriter, RefusesWhatTheFormatCannotHold)
{
    const uint8_t data[4] = {};
    SerializedFileWriter::Settings settings;
    settings.formatVersion = 12;
    SerializedFileWriter noTree(settings);
    noTree.AddRawObject(0, 1, data, 4);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_FALSE(noTree.Write(bytes));

    SerializedFileWriter duplicate;
    duplicate.AddRawObject(4, 1, data, 4);
    duplicate.AddRawObject(4, 1, data, 4);
    EXPECT_FALSE(duplicate.Write(bytes));

    settings.formatVersion = 18;
    SerializedFileWriter tooNew(settings);
    EXPECT_FALSE(tooNew.Write(bytes));
}
