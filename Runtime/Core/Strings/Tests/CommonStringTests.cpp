#include "Runtime/Core/Strings/CommonString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
struct Name
{
    int offset;
    const char* text;
};

// Offsets are part of the serialized type-tree format.
const Name kNames[] = {
    {0, "AABB"},
    {5, "AnimationClip"},
    {19, "AnimationCurve"},
    {34, "AnimationState"},
    {49, "Array"},
    {55, "Base"},
    {60, "BitField"},
    {69, "bitset"},
    {76, "bool"},
    {81, "char"},
    {86, "ColorRGBA"},
    {96, "Component"},
    {106, "data"},
    {111, "deque"},
    {117, "double"},
    {124, "dynamic_array"},
    {138, "FastPropertyName"},
    {155, "first"},
    {161, "float"},
    {167, "Font"},
    {172, "GameObject"},
    {183, "Generic Code"},
    {196, "GradientNEW"},
    {208, "GUID"},
    {213, "GUIStyle"},
    {222, "int"},
    {226, "list"},
    {231, "long long"},
    {241, "map"},
    {245, "Matrix4x4f"},
    {256, "MdFour"},
    {263, "CodeBehaviour"},
    {277, "CodeScript"},
    {288, "m_ByteSize"},
    {299, "m_Curve"},
    {307, "m_EditorClassIdentifier"},
    {331, "m_EditorHideFlags"},
    {349, "m_Enabled"},
    {359, "m_ExtensionPtr"},
    {374, "m_GameObject"},
    {387, "m_Index"},
    {395, "m_IsArray"},
    {405, "m_IsStatic"},
    {416, "m_MetaFlag"},
    {427, "m_Name"},
    {434, "m_ObjectHideFlags"},
    {452, "m_PrefabInternal"},
    {469, "m_PrefabParentObject"},
    {490, "m_Script"},
    {499, "m_StaticEditorFlags"},
    {519, "m_Type"},
    {526, "m_Version"},
    {536, "Object"},
    {543, "pair"},
    {548, "PPtr<Component>"},
    {564, "PPtr<GameObject>"},
    {581, "PPtr<Material>"},
    {596, "PPtr<CodeBehaviour>"},
    {616, "PPtr<CodeScript>"},
    {633, "PPtr<Object>"},
    {646, "PPtr<Prefab>"},
    {659, "PPtr<Sprite>"},
    {672, "PPtr<TextAsset>"},
    {688, "PPtr<Texture>"},
    {702, "PPtr<Texture2D>"},
    {718, "PPtr<Transform>"},
    {734, "Prefab"},
    {741, "Quaternionf"},
    {753, "Rectf"},
    {759, "RectInt"},
    {767, "RectOffset"},
    {778, "second"},
    {785, "set"},
    {789, "short"},
    {795, "size"},
    {800, "SInt16"},
    {807, "SInt32"},
    {814, "SInt64"},
    {821, "SInt8"},
    {827, "staticvector"},
    {840, "string"},
    {847, "TextAsset"},
    {857, "TextMesh"},
    {866, "Texture"},
    {874, "Texture2D"},
    {884, "Transform"},
    {894, "TypelessData"},
    {907, "UInt16"},
    {914, "UInt32"},
    {921, "UInt64"},
    {928, "UInt8"},
    {934, "unsigned int"},
    {947, "unsigned long long"},
    {966, "unsigned short"},
    {981, "vector"},
    {988, "Vector2f"},
    {997, "Vector3f"},
    {1006, "Vector4f"},
    {1015, "m_ScriptingClassIdentifier"},
    {1042, "Gradient"},
    {1051, ""},
};

// Runs a check with the hash table and again with the table absent, then restores it.
template<class Check>
void WithAndWithoutTable(Check check)
{
    bool hadTable = CommonString::GetTable() != nullptr;
    CommonString::StaticInitialize(nullptr);
    check("with the table");
    CommonString::StaticDestroy(nullptr);
    check("without the table");
    if (hadTable)
        CommonString::StaticInitialize(nullptr);
}
}

TEST(CommonString, BlockHoldsEveryNameAtItsOffset)
{
    const char* buffer = CommonString::GetBuffer();
    int expectedOffset = 0;
    for (const Name& name : kNames)
    {
        EXPECT_EQ(name.offset, expectedOffset) << name.text << ": names follow each other with one zero between";
        EXPECT_STREQ(buffer + name.offset, name.text);
        expectedOffset = name.offset + static_cast<int>(std::strlen(name.text)) + 1;
    }
    EXPECT_EQ(expectedOffset, CommonString::kBufferSize) << "the block is 1052 bytes, ending with the empty string";
    EXPECT_EQ(CommonString::GetEmptyString(), buffer + 1051);
}

TEST(CommonString, HashIsTheElfHash)
{
    EXPECT_EQ(CommonString::Hash(""), 0u);
    EXPECT_EQ(CommonString::Hash("a"), 0x61u);
    EXPECT_EQ(CommonString::Hash("printf"), 0x077905A6u);
    EXPECT_EQ(CommonString::Hash("m_ScriptingClassIdentifier"), 0x03761A22u) << "long names fold their top bits";
}

TEST(CommonString, TableBucketsEveryNameByHash)
{
    CommonString::StaticInitialize(nullptr);
    const CommonString* table = CommonString::GetTable();
    ASSERT_NE(table, nullptr);
    size_t total = 0;
    for (int b = 0; b < CommonString::kBucketCount; ++b)
    {
        const dynamic_array<CommonString::Entry>& bucket = table->GetBucket(b);
        EXPECT_EQ(bucket.get_memory_label(), kMemString);
        EXPECT_EQ(bucket.capacity(), bucket.size()) << "buckets are shrunk to their size";
        const char* previous = nullptr;
        for (const CommonString::Entry& e : bucket)
        {
            EXPECT_EQ(e.hash, CommonString::Hash(e.text));
            EXPECT_EQ(e.hash % CommonString::kBucketCount, static_cast<uint32_t>(b));
            EXPECT_LT(previous, e.text) << "entries keep block order";
            previous = e.text;
        }
        total += bucket.size();
    }
    EXPECT_EQ(total, std::size(kNames));
}

TEST(CommonString, FindReturnsTheBlocksPointer)
{
    WithAndWithoutTable([](const char* mode) {
        SCOPED_TRACE(mode);
        const char* buffer = CommonString::GetBuffer();
        for (const Name& name : kNames)
        {
            std::string copy(name.text); // same text, another address
            EXPECT_EQ(CommonString::Find(copy.c_str()), buffer + name.offset) << name.text;
        }
        EXPECT_EQ(CommonString::Find(buffer + 427), buffer + 427) << "a pointer into the block is returned as is";
        EXPECT_EQ(CommonString::Find(buffer + 429), buffer + 429);
        EXPECT_EQ(CommonString::Find("m_name"), nullptr) << "the match is case-sensitive";
        EXPECT_EQ(CommonString::Find("m_Nam"), nullptr);
        EXPECT_EQ(CommonString::Find("Name"), nullptr) << "the tail of a name is not a name";
        EXPECT_EQ(CommonString::Find("m_ScriptingClassIdentifierX"), nullptr) << "one past the longest name";
        EXPECT_EQ(CommonString::Find((std::string("unsigned long long") + std::string(240, 'n')).c_str()), nullptr);
        EXPECT_EQ(CommonString::Find(nullptr), nullptr);
    });
}
