#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Strings/CommonString.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
const uint32_t kCommon = TypeTree::kCommonStringBit;

TypeTreeIterator AddNode(TypeTree& tree, const TypeTreeIterator& parent, const char* type, const char* name,
                         int32_t byteSize, uint32_t metaFlags = 0)
{
    TypeTreeIterator it = tree.AddChildNode(parent);
    tree.SetTypeName(it, type);
    tree.SetName(it, name);
    tree.GetNode(it).m_ByteSize = byteSize;
    tree.GetNode(it).m_MetaFlag = metaFlags;
    return it;
}

// Base
//   m_Color (ColorRGBA): r g b a
//   m_Items (vector): Array: size, data (Waypoint): x, y
//   m_Last (int)
TypeTree MakeSampleTree()
{
    TypeTree tree;
    TypeTreeIterator root = tree.Root();
    tree.SetName(root, "Base");
    tree.SetTypeName(root, "Sample");
    TypeTreeIterator color = AddNode(tree, root, "ColorRGBA", "m_Color", 16);
    for (const char* c : {"r", "g", "b", "a"})
        AddNode(tree, color, "float", c, 4);
    TypeTreeIterator items = AddNode(tree, root, "vector", "m_Items", -1);
    TypeTreeIterator array = AddNode(tree, items, "Array", "Array", -1);
    tree.GetNode(array).m_IsArray = 1;
    AddNode(tree, array, "int", "size", 4);
    TypeTreeIterator data = AddNode(tree, array, "Waypoint", "data", 8);
    AddNode(tree, data, "float", "x", 4);
    AddNode(tree, data, "float", "y", 4);
    AddNode(tree, root, "int", "m_Last", 4);
    return tree;
}

// Byte builder of hand-assembled stored trees (independent of any writer).
struct Bytes
{
    std::vector<uint8_t> data;
    bool bigEndian = false;

    Bytes& I32(int32_t v)
    {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(bigEndian ? u >> (24 - 8 * i) : u >> (8 * i)));
        return *this;
    }
    Bytes& I16(int16_t v)
    {
        uint16_t u = static_cast<uint16_t>(v);
        data.push_back(static_cast<uint8_t>(bigEndian ? u >> 8 : u));
        data.push_back(static_cast<uint8_t>(bigEndian ? u : u >> 8));
        return *this;
    }
    Bytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& Text(const char* s)
    {
        data.insert(data.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    // One legacy node of the later form (index and meta flags present).
    Bytes& Legacy(const char* type, const char* name, int32_t size, int32_t index, int32_t isArray, int32_t version,
                  int32_t meta, int32_t children)
    {
        return Text(type).Text(name).I32(size).I32(index).I32(isArray).I32(version).I32(meta).I32(children);
    }
};

bool ReadTree(TypeTree& tree, const std::vector<uint8_t>& bytes, int version, bool swap, size_t* consumed = nullptr)
{
    const uint8_t* cursor = bytes.data();
    const bool ok = tree.Read(cursor, bytes.data() + bytes.size(), version, swap);
    if (consumed)
        *consumed = static_cast<size_t>(cursor - bytes.data());
    return ok;
}

bool IsSingleDefaultRoot(const TypeTree& tree)
{
    if (tree.GetNodeCount() != 1)
        return false;
    const TypeTreeNode& n = tree.GetNode(0u);
    return n.m_Version == 1 && n.m_Level == 0 && n.m_ByteSize == -1 && n.m_Index == -1 && n.m_MetaFlag == 0;
}
}

TEST(TypeTree, NewTreeIsOneRootAndChildrenTakeDefaults)
{
    TypeTree tree;
    ASSERT_EQ(tree.GetNodeCount(), 1u);
    EXPECT_TRUE(IsSingleDefaultRoot(tree));
    EXPECT_EQ(tree.GetNode(0u).m_TypeStrOffset, 0u);
    EXPECT_EQ(tree.GetNode(0u).m_NameStrOffset, 0u);

    TypeTreeIterator child = tree.AddChildNode(tree.Root());
    TypeTreeIterator grandChild = tree.AddChildNode(child);
    EXPECT_EQ(child.GetNode().m_Level, 1);
    EXPECT_EQ(grandChild.GetNode().m_Level, 2);
    EXPECT_EQ(grandChild.GetNode().m_Version, 1);
    EXPECT_EQ(grandChild.GetNode().m_ByteSize, -1);
    EXPECT_EQ(grandChild.GetNode().m_Index, -1);
    EXPECT_EQ(grandChild.Father(), child);
    EXPECT_EQ(child.Father(), tree.Root());
    EXPECT_TRUE(tree.Root().Father().IsNull());
}

TEST(TypeTree, InternStringUsesCommonBlockThenOwnBufferOnce)
{
    TypeTree tree;
    EXPECT_EQ(tree.InternString("int"), 222u | kCommon);
    EXPECT_EQ(tree.InternString("AABB"), 0u | kCommon);
    EXPECT_EQ(tree.InternString("Array"), 49u | kCommon);
    EXPECT_EQ(tree.InternString("string"), 840u | kCommon);
    EXPECT_EQ(tree.InternString("Gradient"), 1042u | kCommon);
    EXPECT_EQ(tree.InternString(CommonString::Find("Base")), 55u | kCommon);

    const uint32_t speed = tree.InternString("m_Speed");
    const uint32_t hull = tree.InternString("m_Hull");
    EXPECT_EQ(speed, 0u);
    EXPECT_EQ(hull, 8u);
    EXPECT_EQ(tree.InternString("m_Speed"), speed);
    // A prefix of a stored string is a string of its own.
    EXPECT_EQ(tree.InternString("m_Spe"), 15u);
    EXPECT_EQ(tree.GetStringBuffer().size(), 21u);
    EXPECT_STREQ(tree.GetString(hull), "m_Hull");
    // A text that points into the tree's own buffer survives the buffer growing.
    const uint32_t again = tree.InternString(tree.GetString(hull) + 2);
    EXPECT_STREQ(tree.GetString(again), "Hull");
    EXPECT_STREQ(tree.GetString(0x7FFFFFF0u), "");
    EXPECT_STREQ(tree.GetString(kCommon | 5000u), "");
}

TEST(TypeTree, IteratorWalksSiblingsChildrenAndPaths)
{
    TypeTree tree = MakeSampleTree();
    TypeTreeIterator root = tree.Root();
    TypeTreeIterator color = root.Children();
    EXPECT_STREQ(color.Name(), "m_Color");
    EXPECT_STREQ(color.TypeName(), "ColorRGBA");
    TypeTreeIterator items = color.Next();
    EXPECT_STREQ(items.Name(), "m_Items");
    TypeTreeIterator last = items.Next();
    EXPECT_STREQ(last.Name(), "m_Last");
    EXPECT_TRUE(last.Next().IsNull());
    EXPECT_EQ(color.LastChild(), last);
    EXPECT_TRUE(last.Children().IsNull());

    // The last child of a node has no next even though deeper nodes follow it.
    TypeTreeIterator alpha = color.Children().LastChild();
    EXPECT_STREQ(alpha.Name(), "a");
    EXPECT_TRUE(alpha.Next().IsNull());
    TypeTreeIterator data = items.Children().Children().Next();
    EXPECT_STREQ(data.Name(), "data");
    EXPECT_TRUE(data.Next().IsNull());
    EXPECT_EQ(data.Father().Father(), items);

    EXPECT_STREQ(root.FindByPath("m_Color.r").Name(), "r");
    EXPECT_EQ(root.FindByPath("m_Color.r").Father(), color);
    EXPECT_EQ(root.FindByPath("m_Items.Array.data.y").GetNode().m_Level, 4);
    EXPECT_EQ(root.FindByPath("m_Last"), last);
    EXPECT_TRUE(root.FindByPath("m_Col").IsNull());
    EXPECT_TRUE(root.FindByPath("m_Color.x").IsNull());
    EXPECT_TRUE(root.FindByPath("m_Color.r.z").IsNull());
    EXPECT_TRUE(root.FindByPath("m_Colorr").IsNull());
}

TEST(TypeTree, ByteOffsetsGrowWithUnrecordedEntries)
{
    TypeTree tree = MakeSampleTree();
    TypeTreeIterator last = tree.Root().FindByPath("m_Last");
    EXPECT_EQ(last.ByteOffset(), -1);
    tree.SetByteOffset(last, 40);
    EXPECT_EQ(last.ByteOffset(), 40);
    EXPECT_EQ(tree.GetByteOffsets().size(), last.GetIndex() + 1);
    EXPECT_EQ(tree.Root().ByteOffset(), -1);
    TypeTree copy = tree;
    EXPECT_EQ(TypeTreeIterator(&copy, last.GetIndex()).ByteOffset(), 40);
}

TEST(TypeTree, IsEqualComparesLayoutNotBookkeeping)
{
    const TypeTree base = MakeSampleTree();
    EXPECT_TRUE(IsEqual(base.Root(), base.Root()));

    struct Case
    {
        const char* what;
        void (*change)(TypeTree&);
        bool equal;
    };
    const Case cases[] = {
        {"copy", [](TypeTree&) {}, true},
        {"other meta flags", [](TypeTree& t) { t.GetNode(t.Root().FindByPath("m_Last")).m_MetaFlag |= 0x41; }, true},
        {"index", [](TypeTree& t) { t.GetNode(t.Root().FindByPath("m_Last")).m_Index = 9; }, true},
        {"align flag", [](TypeTree& t) { t.GetNode(t.Root().FindByPath("m_Last")).m_MetaFlag |= kAlignBytesFlag; },
         false},
        {"byte size", [](TypeTree& t) { t.GetNode(t.Root().FindByPath("m_Color.g")).m_ByteSize = 8; }, false},
        {"version", [](TypeTree& t) { t.GetNode(t.Root().FindByPath("m_Items.Array.data")).m_Version = 2; }, false},
        {"field name", [](TypeTree& t) { t.SetName(t.Root().FindByPath("m_Color.b"), "blue"); }, false},
        {"type name", [](TypeTree& t) { t.SetTypeName(t.Root().FindByPath("m_Last"), "SInt16"); }, false},
        {"extra child", [](TypeTree& t) { AddNode(t, t.Root(), "int", "m_Extra", 4); }, false},
    };
    for (const Case& c : cases)
    {
        TypeTree changed = base;
        c.change(changed);
        EXPECT_EQ(IsEqual(base.Root(), changed.Root()), c.equal) << c.what;
        EXPECT_EQ(IsEqual(changed.Root(), base.Root()), c.equal) << c.what;
    }
}

// ---- Blob form ---------------------------------------------------------------------------------

TEST(TypeTree, BlobReadsNodesAndStringsInEitherByteOrder)
{
    for (bool bigEndian : {false, true})
    {
        Bytes b;
        b.bigEndian = bigEndian;
        b.I32(2).I32(7);
        // root: version 3, level 0, not array, type "Crew" (own 0), name "Base" (common 55)
        b.I16(3).U8(0).U8(0).I32(0).I32(static_cast<int32_t>(55u | kCommon)).I32(-1).I32(0).I32(0x8000);
        // child: "int" "m_N" (own 5), 4 bytes, index 1, meta 0x4000
        b.I16(1).U8(1).U8(0).I32(static_cast<int32_t>(222u | kCommon)).I32(5).I32(4).I32(1).I32(0x4000);
        b.Text("Crew").U8('m').U8(0); // "Crew\0m\0" is 7 bytes: the name offset 5 is "m"
        b.data.push_back(0xEE);       // a byte after the tree stays unread

        TypeTree tree;
        size_t consumed = 0;
        ASSERT_TRUE(ReadTree(tree, b.data, 17, bigEndian, &consumed)) << bigEndian;
        EXPECT_EQ(consumed, b.data.size() - 1);
        ASSERT_EQ(tree.GetNodeCount(), 2u);
        EXPECT_EQ(tree.GetNode(0u).m_Version, 3);
        EXPECT_STREQ(tree.Root().TypeName(), "Crew");
        EXPECT_STREQ(tree.Root().Name(), "Base");
        EXPECT_EQ(tree.GetNode(0u).m_MetaFlag, 0x8000u);
        TypeTreeIterator child = tree.Root().Children();
        EXPECT_STREQ(child.TypeName(), "int");
        EXPECT_STREQ(child.Name(), "m");
        EXPECT_EQ(child.GetNode().m_ByteSize, 4);
        EXPECT_EQ(child.GetNode().m_Index, 1);
        EXPECT_EQ(child.GetNode().m_MetaFlag, 0x4000u);
        EXPECT_TRUE(tree.GetByteOffsets().empty());
    }
}

TEST(TypeTree, EmptyBlobIsAnEmptyTree)
{
    Bytes b;
    b.I32(0).I32(0);
    TypeTree tree;
    ASSERT_TRUE(ReadTree(tree, b.data, 10, false));
    EXPECT_EQ(tree.GetNodeCount(), 0u);
    EXPECT_TRUE(tree.Root().IsNull());
}

TEST(TypeTree, BlobThatDoesNotHoldTogetherIsRefused)
{
    auto node = [](Bytes& b, uint32_t type, uint32_t name) {
        b.I16(1).U8(0).U8(0).I32(static_cast<int32_t>(type)).I32(static_cast<int32_t>(name)).I32(4).I32(0).I32(0);
    };
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b;
        b.I32(1);
        cases.push_back({"header cut short", b});
    }
    {
        Bytes b;
        b.I32(-1).I32(0);
        cases.push_back({"negative node count", b});
    }
    {
        Bytes b;
        b.I32(0).I32(-5);
        cases.push_back({"negative string size", b});
    }
    {
        Bytes b;
        b.I32(2).I32(0);
        node(b, 222u | kCommon, 55u | kCommon);
        cases.push_back({"fewer nodes than counted", b});
    }
    {
        // 0x0AAAAAAB x 24 wraps to 8 in 32 bits.
        Bytes b;
        b.I32(0x0AAAAAAB).I32(0);
        node(b, 222u | kCommon, 55u | kCommon);
        cases.push_back({"count whose byte size wraps", b});
    }
    {
        Bytes b;
        b.I32(1).I32(3);
        node(b, 222u | kCommon, 55u | kCommon);
        b.Text("ab");
        b.data.pop_back();
        cases.push_back({"strings cut short", b});
    }
    {
        Bytes b;
        b.I32(1).I32(3);
        node(b, 222u | kCommon, 3);
        b.Text("ab");
        cases.push_back({"name offset past the strings", b});
    }
    {
        Bytes b;
        b.I32(1).I32(2);
        node(b, 222u | kCommon, 0);
        b.U8('a').U8('b');
        cases.push_back({"name without terminator", b});
    }
    {
        Bytes b;
        b.I32(1).I32(0);
        node(b, kCommon | CommonString::kBufferSize, 55u | kCommon);
        cases.push_back({"type offset past the common block", b});
    }
    // The nodes must form one tree in depth-first order.
    auto leveled = [](Bytes& b, uint8_t level, uint8_t isArray) {
        b.I16(1)
            .U8(level)
            .U8(isArray)
            .I32(static_cast<int32_t>(222u | kCommon))
            .I32(static_cast<int32_t>(55u | kCommon));
        b.I32(4).I32(0).I32(0);
    };
    const struct
    {
        const char* what;
        uint8_t levels[3];
        uint8_t arrayMarks[3];
    } shapes[] = {
        {"root below level 0", {1, 2, 2}, {0, 0, 0}},
        {"a second root", {0, 1, 0}, {0, 0, 0}},
        {"a node two levels below the one before", {0, 1, 3}, {0, 0, 0}},
        {"an array mark other than 0 and 1", {0, 1, 1}, {0, 2, 0}},
    };
    for (const auto& shape : shapes)
    {
        Bytes b;
        b.I32(3).I32(0);
        for (int i = 0; i < 3; ++i)
            leveled(b, shape.levels[i], shape.arrayMarks[i]);
        cases.push_back({shape.what, b});
    }
    for (Case& c : cases)
    {
        TypeTree tree = MakeSampleTree();
        size_t consumed = 99;
        LogRecorder log;
        EXPECT_FALSE(ReadTree(tree, c.bytes.data, 12, false, &consumed)) << c.what;
        EXPECT_EQ(consumed, 0u) << c.what;
        EXPECT_TRUE(IsSingleDefaultRoot(tree)) << c.what;
        EXPECT_TRUE(log.Messages().empty()) << c.what;
    }
}

// ---- Legacy form -------------------------------------------------------------------------------

TEST(TypeTree, LegacyFormsReadTheirNodeLayouts)
{
    for (bool bigEndian : {false, true})
    {
        // Format 3: no index and no meta flags.
        Bytes v3;
        v3.bigEndian = bigEndian;
        v3.Text("Crew").Text("Base").I32(-1).I32(0).I32(2).I32(2);
        v3.Text("SInt32").Text("m_Count").I32(4).I32(0).I32(1).I32(0);
        v3.Text("vector").Text("m_List").I32(-1).I32(0).I32(1).I32(1);
        v3.Text("Array").Text("Array").I32(-1).I32(0x101).I32(1).I32(0);
        TypeTree tree;
        ASSERT_TRUE(ReadTree(tree, v3.data, 3, bigEndian)) << bigEndian;
        ASSERT_EQ(tree.GetNodeCount(), 4u);
        EXPECT_EQ(tree.GetNode(0u).m_Version, 2);
        for (const TypeTreeNode& n : tree.GetNodes())
        {
            EXPECT_EQ(n.m_Index, -1);
            EXPECT_EQ(n.m_MetaFlag, 0u);
        }
        TypeTreeIterator count = tree.Root().FindByPath("m_Count");
        EXPECT_STREQ(count.TypeName(), "int");
        EXPECT_EQ(count.GetNode().m_TypeStrOffset, 222u | kCommon);
        TypeTreeIterator array = tree.Root().FindByPath("m_List.Array");
        EXPECT_EQ(array.GetNode().m_IsArray, 1) << "the least significant byte of the flag";
        EXPECT_EQ(array.GetNode().m_Level, 2);

        // Format 2: 4 unused bytes before the index.
        Bytes v2;
        v2.bigEndian = bigEndian;
        v2.Text("Crew").Text("Base").I32(4).I32(77).I32(0).I32(0).I32(1).I32(0x10).I32(1);
        v2.Text("UInt32").Text("m_Mask").I32(4).I32(77).I32(1).I32(0).I32(1).I32(0x4000).I32(0);
        ASSERT_TRUE(ReadTree(tree, v2.data, 2, bigEndian));
        ASSERT_EQ(tree.GetNodeCount(), 2u);
        EXPECT_EQ(tree.GetNode(0u).m_Index, 0);
        EXPECT_EQ(tree.GetNode(0u).m_MetaFlag, 0x10u);
        EXPECT_STREQ(tree.Root().Children().TypeName(), "unsigned int");
        EXPECT_EQ(tree.GetNode(1u).m_Index, 1);
        EXPECT_EQ(tree.GetNode(1u).m_MetaFlag, 0x4000u);

        // Any other legacy version: index, then meta flags.
        Bytes v9;
        v9.bigEndian = bigEndian;
        v9.Legacy("Crew", "Base", 4, 0, 0, 5, 0x8000, 1).Legacy("float", "m_Morale", 4, 1, 0, 1, 0x4000, 0);
        ASSERT_TRUE(ReadTree(tree, v9.data, 9, bigEndian));
        EXPECT_EQ(tree.GetNode(0u).m_Version, 5);
        EXPECT_EQ(tree.GetNode(1u).m_Index, 1);
        EXPECT_STREQ(tree.Root().Children().Name(), "m_Morale");
    }
}

TEST(TypeTree, LegacyTreeBeyondItsLimitsIsAnInvalidHeader)
{
    auto wide = [](int children) {
        Bytes b;
        b.Legacy("Crew", "Base", -1, 0, 0, 1, 0, children);
        for (int i = 0; i < children; ++i)
            b.Legacy("int", "m", 4, i + 1, 0, 1, 0, 0);
        return b.data;
    };
    auto deep = [](int levels) {
        Bytes b;
        for (int i = 0; i < levels; ++i)
            b.Legacy("Node", "n", -1, i, 0, 1, 0, i + 1 < levels ? 1 : 0);
        return b.data;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    const Case cases[] = {
        {"5000 children", wide(5000), true},
        {"5001 children", wide(5001), false},
        {"50 levels", deep(50), true},
        {"51 levels", deep(51), false},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        TypeTree tree;
        EXPECT_EQ(ReadTree(tree, c.bytes, 11, false), c.ok) << c.what;
        if (c.ok)
        {
            EXPECT_TRUE(log.Messages().empty()) << c.what;
        }
        else
        {
            ASSERT_EQ(log.Messages().size(), 1u) << c.what;
            EXPECT_EQ(log.Messages()[0], "Fatal error while reading file. Header is invalid!");
            EXPECT_TRUE(IsSingleDefaultRoot(tree));
        }
    }
    // The depth belongs to one read: a failed deep read leaves nothing behind for the next.
    TypeTree tree;
    EXPECT_TRUE(ReadTree(tree, deep(50), 11, false));
    EXPECT_EQ(tree.GetNodeCount(), 50u);
}

TEST(TypeTree, LegacyFieldsAreReadOnlyBeforeEnd)
{
    Bytes whole;
    whole.Legacy("Crew", "Base", -1, 0, 0, 1, 0, 1).Legacy("int", "m_Count", 4, 1, 0, 1, 0, 0);
    TypeTree tree;
    ASSERT_TRUE(ReadTree(tree, whole.data, 8, false));
    // Every cut inside the tree fails: names without terminator, integers crossing the end.
    for (size_t cut = 0; cut < whole.data.size(); ++cut)
    {
        std::vector<uint8_t> part(whole.data.begin(), whole.data.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(ReadTree(tree, part, 8, false)) << cut;
    }
    // A child count far beyond the bytes left fails at the end of the data, without allocating for it.
    Bytes lying;
    lying.Legacy("Crew", "Base", -1, 0, 0, 1, 0, 4000);
    EXPECT_FALSE(ReadTree(tree, lying.data, 8, false));
}
