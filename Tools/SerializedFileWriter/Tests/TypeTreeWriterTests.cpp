#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tools/SerializedFileWriter/TypeTreeWriter.h"

namespace
{
const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ObjectModelOnly());

// One field of every stored form, so the tree has arrays, maps, nested structures, strings,
// alignment and versions, with names from the common block and from the tree's own buffer.
struct Manifest
{
    static const char* GetTypeString() { return "Manifest"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    bool m_Sealed = false;
    int16_t m_Deck = 0;
    EngineString m_Name;
    std::vector<EngineString> m_Cargo;
    std::map<EngineString, int32_t> m_Tally;
    dynamic_array<Vector3f> m_Route;
    StreamingInfo m_Log;
    uint32_t m_BlobSize = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        TRANSFER(m_Sealed);
        transfer.Align();
        TRANSFER(m_Deck);
        TRANSFER(m_Name);
        TRANSFER(m_Cargo);
        TRANSFER(m_Tally);
        TRANSFER(m_Route);
        transfer.TransferStreamingInfo(m_Log, "m_Log");
        transfer.TransferTypelessData(m_BlobSize, "m_Blob");
    }
};

TypeTree MakeManifestTree()
{
    TypeTree tree;
    Manifest manifest;
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.Transfer(manifest, "Base");
    return tree;
}

// What a form keeps of a tree: format 3 stores no index and no meta flags.
TypeTree AsStored(const TypeTree& tree, int version)
{
    TypeTree stored = tree;
    if (version == 3)
        for (uint32_t i = 0; i < stored.GetNodeCount(); ++i)
        {
            TypeTreeNode& node = stored.GetNode(TypeTreeIterator(&stored, i));
            node.m_Index = -1;
            node.m_MetaFlag = 0;
        }
    return stored;
}

TypeTree ReadBack(const dynamic_array<uint8_t>& bytes, int version, bool swap, size_t* consumed)
{
    TypeTree tree;
    const uint8_t* cursor = bytes.data();
    EXPECT_TRUE(tree.Read(cursor, bytes.data() + bytes.size(), version, swap)) << version << " " << swap;
    *consumed = static_cast<size_t>(cursor - bytes.data());
    return tree;
}

void ExpectSameNodes(const TypeTree& a, const TypeTree& b, bool withIndexAndFlags, const std::string& what)
{
    ASSERT_EQ(a.GetNodeCount(), b.GetNodeCount()) << what;
    for (uint32_t i = 0; i < a.GetNodeCount(); ++i)
    {
        const TypeTreeNode& x = a.GetNode(i);
        const TypeTreeNode& y = b.GetNode(i);
        TypeTreeIterator ix(&a, i), iy(&b, i);
        EXPECT_STREQ(ix.Name(), iy.Name()) << what << " node " << i;
        EXPECT_STREQ(ix.TypeName(), iy.TypeName()) << what << " node " << i;
        EXPECT_EQ(x.m_Version, y.m_Version) << what << " node " << i;
        EXPECT_EQ(x.m_Level, y.m_Level) << what << " node " << i;
        EXPECT_EQ(x.m_IsArray, y.m_IsArray) << what << " node " << i;
        EXPECT_EQ(x.m_ByteSize, y.m_ByteSize) << what << " node " << i;
        if (withIndexAndFlags)
        {
            EXPECT_EQ(x.m_Index, y.m_Index) << what << " node " << i;
            EXPECT_EQ(x.m_MetaFlag, y.m_MetaFlag) << what << " node " << i;
        }
        else
        {
            EXPECT_EQ(y.m_Index, -1) << what << " node " << i;
            EXPECT_EQ(y.m_MetaFlag, 0u) << what << " node " << i;
        }
    }
}
}

TEST(TypeTreeWriter, EveryStoredFormRoundTripsInBothByteOrders)
{
    const TypeTree tree = MakeManifestTree();
    ASSERT_GT(tree.GetNodeCount(), 30u);
    ASSERT_FALSE(tree.GetStringBuffer().empty()) << "the tree should also use its own strings";
    for (int version : {2, 3, 5, 9, 10, 11, 12, 17, 22})
    {
        for (bool swap : {false, true})
        {
            const std::string what = "version " + std::to_string(version) + (swap ? " swapped" : "");
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            bytes.push_back(0xAB); // the writer appends
            ASSERT_TRUE(TypeTreeWriter::Write(tree, bytes, version, swap)) << what;
            dynamic_array<uint8_t> stored(kMemTempAlloc);
            stored.assign(bytes.begin() + 1, bytes.end());
            EXPECT_EQ(bytes[0], 0xAB);
            size_t consumed = 0;
            const TypeTree copy = ReadBack(stored, version, swap, &consumed);
            EXPECT_EQ(consumed, stored.size()) << what;
            const TypeTree expected = AsStored(tree, version);
            EXPECT_TRUE(IsEqual(expected.Root(), copy.Root())) << what;
            EXPECT_EQ(IsEqual(tree.Root(), copy.Root()), version != 3) << what << ": the tree aligns";
            ExpectSameNodes(tree, copy, version != 3, what);
            if (TypeTree::IsBlobFormat(version))
            {
                // The blob keeps the tree's own bytes.
                EXPECT_EQ(std::memcmp(copy.GetNodes().data(), tree.GetNodes().data(), tree.GetNodeCount() * 24), 0)
                    << what;
                EXPECT_EQ(copy.GetStringBuffer().size(), tree.GetStringBuffer().size()) << what;
            }
            // Reading in the wrong byte order does not give the same tree.
            TypeTree wrong;
            const uint8_t* cursor = stored.data();
            if (wrong.Read(cursor, stored.data() + stored.size(), version, !swap))
            {
                EXPECT_FALSE(IsEqual(tree.Root(), wrong.Root())) << what;
            }
        }
    }
}

// Hand-assembled bytes, so that a mistake shared by writer and reader cannot hide.
TEST(TypeTreeWriter, MatchesStoredBytes)
{
    TypeTree tree;
    tree.SetName(tree.Root(), "Base");
    tree.SetTypeName(tree.Root(), "Gun");
    tree.GetNode(tree.Root()).m_ByteSize = 4;
    tree.GetNode(tree.Root()).m_Index = 0;
    tree.GetNode(tree.Root()).m_Version = 2;
    TypeTreeIterator child = tree.AddChildNode(tree.Root());
    tree.SetName(child, "m_Bore");
    tree.SetTypeName(child, "int");
    tree.GetNode(child).m_ByteSize = 4;
    tree.GetNode(child).m_Index = 1;
    tree.GetNode(child).m_MetaFlag = 0x4000;

    // The golden bytes, one record per line.
    // clang-format off
    const uint8_t blobLittle[] = {
        2, 0, 0, 0, 11, 0, 0, 0,                               // 2 nodes, 11 string bytes
        2, 0, 0, 0, 0, 0, 0, 0, 55, 0, 0, 0x80,                 // version 2, level 0; "Gun" (own 0), "Base" (common 55)
        4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                     //   size 4, index 0, flags 0
        1, 0, 1, 0, 222, 0, 0, 0x80, 4, 0, 0, 0,                // version 1, level 1; "int" (common 222), "m_Bore" (own 4)
        4, 0, 0, 0, 1, 0, 0, 0, 0, 0x40, 0, 0,                  //   size 4, index 1, flags 0x4000
        'G', 'u', 'n', 0, 'm', '_', 'B', 'o', 'r', 'e', 0,
    };
    const uint8_t legacy3Big[] = {
        'G', 'u', 'n', 0, 'B', 'a', 's', 'e', 0,
        0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1,        // size 4, not array, version 2, 1 child
        'i', 'n', 't', 0, 'm', '_', 'B', 'o', 'r', 'e', 0,
        0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,        // size 4, not array, version 1, no children
    };
    const uint8_t legacy2Little[] = {
        'G', 'u', 'n', 0, 'B', 'a', 's', 'e', 0,
        4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                     // size 4, unused, index 0
        0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,         // not array, version 2, flags 0, 1 child
        'i', 'n', 't', 0, 'm', '_', 'B', 'o', 'r', 'e', 0,
        4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,                     // size 4, unused, index 1
        0, 0, 0, 0, 1, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0,      // not array, version 1, flags 0x4000, no children
    };
    // clang-format on
    struct Case
    {
        int version;
        bool swap;
        const uint8_t* golden;
        size_t size;
    };
    const Case cases[] = {
        {12, false, blobLittle, sizeof(blobLittle)},
        {3, true, legacy3Big, sizeof(legacy3Big)},
        {2, false, legacy2Little, sizeof(legacy2Little)},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(TypeTreeWriter::Write(tree, bytes, c.version, c.swap));
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(c.golden, c.golden + c.size))
            << "version " << c.version;
        TypeTree read;
        const uint8_t* cursor = c.golden;
        ASSERT_TRUE(read.Read(cursor, c.golden + c.size, c.version, c.swap)) << "version " << c.version;
        const TypeTree expected = AsStored(tree, c.version);
        EXPECT_TRUE(IsEqual(expected.Root(), read.Root())) << "version " << c.version;
    }
}

TEST(TypeTreeWriter, LegacyFormNeedsARoot)
{
    TypeTree empty;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    blob.push_back(0);
    blob.resize_initialized(8, 0); // a stored blob of no nodes
    const uint8_t* cursor = blob.data();
    ASSERT_TRUE(empty.Read(cursor, blob.data() + blob.size(), 12, false));
    ASSERT_TRUE(empty.Root().IsNull());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_FALSE(TypeTreeWriter::Write(empty, bytes, 9, false));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(TypeTreeWriter::Write(empty, bytes, 12, true));
    EXPECT_EQ(bytes.size(), 8u);
}
