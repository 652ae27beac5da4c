#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
struct Named
{
    static const char* GetTypeString() { return "Named"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    EngineString m_Text;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Text);
    }
};

struct Packed
{
    static const char* GetTypeString() { return "Packed"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    bool m_On = false;
    int32_t m_Count = 0;
    float m_Scale = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        TRANSFER(m_On);
        transfer.Align();
        TRANSFER(m_Count);
        transfer.Transfer(m_Scale, "m_Scale", kNotEditableMask);
    }
};

template<class T>
TypeTree BuildTree(T& value, TransferMetaFlags rootFlags = 0)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.Transfer(value, "Base", rootFlags);
    return tree;
}

struct ExpectedNode
{
    const char* name;
    const char* type;
    int level;
    int isArray;
    int32_t byteSize;
    uint32_t metaFlags;
};

void ExpectNodes(const TypeTree& tree, std::initializer_list<ExpectedNode> expected)
{
    ASSERT_EQ(tree.GetNodeCount(), expected.size());
    uint32_t i = 0;
    for (const ExpectedNode& e : expected)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.GetNode();
        EXPECT_STREQ(it.Name(), e.name) << "node " << i;
        EXPECT_STREQ(it.TypeName(), e.type) << "node " << i;
        EXPECT_EQ(n.m_Level, e.level) << "node " << i;
        EXPECT_EQ(n.m_IsArray, e.isArray) << "node " << i;
        EXPECT_EQ(n.m_ByteSize, e.byteSize) << "node " << i;
        EXPECT_EQ(n.m_MetaFlag, e.metaFlags) << "node " << i;
        EXPECT_EQ(n.m_Index, static_cast<int32_t>(i)) << "indices run in depth-first order";
        ++i;
    }
}

ptrdiff_t OffsetIn(const void* object, const void* field)
{
    return static_cast<const uint8_t*>(field) - static_cast<const uint8_t*>(object);
}
}

TEST(TypeTreeBuildTransfer, StringFieldMatchesTheStoredShape)
{
    Named named;
    const TypeTree tree = BuildTree(named);
    ExpectNodes(tree, {
                          {"Base", "Named", 0, 0, -1, 0x8000},
                          {"m_Text", "string", 1, 0, -1, 0x8000},
                          {"Array", "Array", 2, 1, -1, 0x4001},
                          {"size", "int", 3, 0, 4, 0x1},
                          {"data", "char", 3, 0, 1, 0x1},
                      });
    EXPECT_EQ(tree.Root().FindByPath("m_Text.Array").GetNode().m_TypeStrOffset, 49u | TypeTree::kCommonStringBit);
    EXPECT_EQ(tree.Root().FindByPath("m_Text").GetNode().m_TypeStrOffset, 840u | TypeTree::kCommonStringBit);
}

TEST(TypeTreeBuildTransfer, SizesAlignmentVersionsAndInheritedFlags)
{
    Packed packed;
    const TypeTree tree = BuildTree(packed, kDebugPropertyMask);
    ExpectNodes(tree, {
                          // 1 + 4 + 4 bytes: alignment is a flag, not a size.
                          {"Base", "Packed", 0, 0, 9, kDebugPropertyMask | 0x8000},
                          {"m_On", "bool", 1, 0, 1, kDebugPropertyMask | 0x4000},
                          {"m_Count", "int", 1, 0, 4, kDebugPropertyMask},
                          {"m_Scale", "float", 1, 0, 4, kDebugPropertyMask | kNotEditableMask},
                      });
    EXPECT_EQ(tree.GetNode(0u).m_Version, 3);
    EXPECT_EQ(tree.GetNode(1u).m_Version, 1);
}

TEST(TypeTreeBuildTransfer, GeneratesATreeForEveryRegisteredClass)
{
    TypeManager& types = TypeManager::Get();
    int built = 0;
    for (uint32_t i = 0; i < types.GetRuntimeTypeCount(); ++i)
    {
        const RTTI* type = types.RuntimeTypeIndexToRTTI(i);
        if (type == nullptr || type->isAbstract || type->factory == nullptr)
            continue;
        Object* object = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr) << type->className;
        TypeTree tree;
        GenerateTypeTree(*object, tree, 0);
        EXPECT_STREQ(tree.Root().Name(), "Base") << type->className;
        EXPECT_STREQ(tree.Root().TypeName(), type->className);
        EXPECT_EQ(tree.Root().ByteOffset(), 0) << type->className;
        for (uint32_t n = 0; n < tree.GetNodeCount(); ++n)
        {
            const TypeTreeNode& node = tree.GetNode(n);
            EXPECT_EQ(node.m_Index, static_cast<int32_t>(n)) << type->className;
            if (n > 0)
            {
                EXPECT_EQ(TypeTreeIterator(&tree, n).Father().GetNode().m_Level + 1, node.m_Level) << type->className;
            }
        }
        // The tree is built anew each time, and equal.
        TypeTree again;
        GenerateTypeTree(*object, again, 0);
        EXPECT_TRUE(IsEqual(tree.Root(), again.Root())) << type->className;
        // A class that inherits its transfer function is still named as itself.
        if (object->IsDerivedFrom<NamedObject>())
        {
            EXPECT_STREQ(tree.Root().FindByPath("m_Name").TypeName(), "string") << type->className;
        }
        Object::Destroy(object);
        ++built;
    }
    EXPECT_GE(built, 2);
}

TEST(TypeTreeBuildTransfer, ObjectTreeNamesEveryFormAndRecordsOffsets)
{
    SerializeTestObject* object = MakeTestObject<SerializeTestObject>();
    TypeTree tree;
    GenerateTypeTree(*object, tree, 0);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "SerializeTestObject");

    struct Path
    {
        const char* path;
        const char* type;
        int32_t byteSize;
    };
    const Path paths[] = {
        {"m_Flag", "bool", 1},
        {"m_Short", "SInt16", 2},
        {"m_Int", "int", 4},
        {"m_Text.Array.data", "char", 1},
        {"m_Floats", "vector", -1},
        {"m_Floats.Array.data", "float", 4},
        {"m_Table", "map", -1},
        {"m_Table.Array.data", "pair", -1},
        {"m_Table.Array.data.first", "string", -1},
        {"m_Table.Array.data.second", "int", 4},
        {"m_Blob", "TypelessData", -1},
        {"m_Blob.size", "int", 4},
        {"m_Blob.data", "UInt8", 1},
        {"m_Stream", "StreamingInfo", -1},
        {"m_Stream.offset", "unsigned int", 4},
        {"m_Stream.size", "unsigned int", 4},
        {"m_Stream.path", "string", -1},
        {"m_Target", "PPtr<Object>", 12},
        {"m_Target.m_FileID", "int", 4},
        {"m_Target.m_PathID", "SInt64", 8},
    };
    for (const Path& p : paths)
    {
        TypeTreeIterator it = root.FindByPath(p.path);
        ASSERT_FALSE(it.IsNull()) << p.path;
        EXPECT_STREQ(it.TypeName(), p.type) << p.path;
        EXPECT_EQ(it.GetNode().m_ByteSize, p.byteSize) << p.path;
    }
    EXPECT_EQ(root.FindByPath("m_Blob").GetNode().m_IsArray, 1);
    EXPECT_NE(root.FindByPath("m_Blob").GetNode().m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_NE(root.FindByPath("m_Flag").GetNode().m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_EQ(root.FindByPath("m_Int").GetNode().m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_NE(root.FindByPath("m_Target.m_FileID").GetNode().m_MetaFlag & kHideInEditorMask, 0u);

    EXPECT_EQ(root.FindByPath("m_Int").ByteOffset(), OffsetIn(object, &object->m_Int));
    EXPECT_EQ(root.FindByPath("m_Short").ByteOffset(), OffsetIn(object, &object->m_Short));
    EXPECT_EQ(root.FindByPath("m_Stream.size").ByteOffset(), OffsetIn(object, &object->m_Stream.size));
    EXPECT_EQ(root.FindByPath("m_Target").ByteOffset(), OffsetIn(object, &object->m_Target));
    // Elements described from a stand-in and the array nodes have no place in the object.
    EXPECT_EQ(root.FindByPath("m_Floats.Array.data").ByteOffset(), -1);
    EXPECT_EQ(root.FindByPath("m_Floats.Array").ByteOffset(), -1);
    Object::Destroy(object);
}

TEST(TypeTreeBuildTransfer, FieldsOfTheScriptInstanceCarryBit31)
{
    struct Native
    {
        int32_t pad[3];
        int32_t own;
    } native = {};
    struct Instance
    {
        int32_t header[4];
        float speed;
    } instance = {};
    float outside = 0;

    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.SetObjectMemory(&native, sizeof(native));
    transfer.SetInstanceMemory(&instance, sizeof(instance));
    transfer.BeginTransfer("Base", "Behaviour", &native, 0);
    transfer.Transfer(native.own, "own");
    transfer.Transfer(instance.speed, "speed");
    transfer.Transfer(outside, "outside");
    transfer.EndTransfer();

    EXPECT_EQ(tree.Root().FindByPath("own").ByteOffset(), 12);
    EXPECT_EQ(static_cast<uint32_t>(tree.Root().FindByPath("speed").ByteOffset()), 0x80000000u | 16u);
    EXPECT_EQ(tree.Root().FindByPath("outside").ByteOffset(), -1);
}
