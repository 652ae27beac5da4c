#include "Runtime/Core/Strings/CommonString.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace
{
// The block: each name followed by its zero, ending with the empty string at 1051.
// clang-format off
const char kCommonStringBuffer[] =
    "AABB\0" "AnimationClip\0" "AnimationCurve\0" "AnimationState\0" "Array\0" "Base\0" "BitField\0"
    "bitset\0" "bool\0" "char\0" "ColorRGBA\0" "Component\0" "data\0" "deque\0" "double\0"
    "dynamic_array\0" "FastPropertyName\0" "first\0" "float\0" "Font\0" "GameObject\0" "Generic Code\0"
    "GradientNEW\0" "GUID\0" "GUIStyle\0" "int\0" "list\0" "long long\0" "map\0" "Matrix4x4f\0" "MdFour\0"
    "CodeBehaviour\0" "CodeScript\0" "m_ByteSize\0" "m_Curve\0" "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0" "m_Enabled\0" "m_ExtensionPtr\0" "m_GameObject\0" "m_Index\0" "m_IsArray\0"
    "m_IsStatic\0" "m_MetaFlag\0" "m_Name\0" "m_ObjectHideFlags\0" "m_PrefabInternal\0"
    "m_PrefabParentObject\0" "m_Script\0" "m_StaticEditorFlags\0" "m_Type\0" "m_Version\0" "Object\0"
    "pair\0" "PPtr<Component>\0" "PPtr<GameObject>\0" "PPtr<Material>\0" "PPtr<CodeBehaviour>\0"
    "PPtr<CodeScript>\0" "PPtr<Object>\0" "PPtr<Prefab>\0" "PPtr<Sprite>\0" "PPtr<TextAsset>\0"
    "PPtr<Texture>\0" "PPtr<Texture2D>\0" "PPtr<Transform>\0" "Prefab\0" "Quaternionf\0" "Rectf\0"
    "RectInt\0" "RectOffset\0" "second\0" "set\0" "short\0" "size\0" "SInt16\0" "SInt32\0" "SInt64\0"
    "SInt8\0" "staticvector\0" "string\0" "TextAsset\0" "TextMesh\0" "Texture\0" "Texture2D\0"
    "Transform\0" "TypelessData\0" "UInt16\0" "UInt32\0" "UInt64\0" "UInt8\0" "unsigned int\0"
    "unsigned long long\0" "unsigned short\0" "vector\0" "Vector2f\0" "Vector3f\0" "Vector4f\0"
    "m_ScriptingClassIdentifier\0" "Gradient\0";
// clang-format on

static_assert(sizeof(kCommonStringBuffer) == CommonString::kBufferSize, "the common-string block is 1052 bytes");

CommonString* s_Table = nullptr;

StaticInitCleanupRegistrar s_CommonStringRegistrar(CommonString::StaticInitialize, CommonString::StaticDestroy, 0,
                                                   nullptr);
}

const char* CommonString::GetBuffer()
{
    return kCommonStringBuffer;
}

uint32_t CommonString::Hash(const char* text)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    {
        h = (h << 4) + *p;
        uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

CommonString::CommonString()
{
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.set_memory_label(kMemString);
    for (const char* name = kCommonStringBuffer; name < kCommonStringBuffer + kBufferSize;
         name += std::strlen(name) + 1)
    {
        uint32_t hash = Hash(name);
        m_Buckets[hash % kBucketCount].push_back(Entry{hash, name});
        const size_t length = std::strlen(name);
        m_LongestLength = length > m_LongestLength ? length : m_LongestLength;
    }
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.shrink_to_fit();
}

const char* CommonString::Lookup(const char* text) const
{
    // The hash of Hash(), stopped as soon as the text is longer than every common string
    // (type and field names read from files are often much longer).
    uint32_t hash = 0;
    size_t length = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    {
        if (++length > m_LongestLength)
            return nullptr;
        hash = (hash << 4) + *p;
        const uint32_t g = hash & 0xF0000000u;
        hash ^= g >> 24;
        hash &= ~g;
    }
    for (const Entry& e : m_Buckets[hash % kBucketCount])
        if (e.hash == hash && std::strcmp(e.text, text) == 0)
            return e.text;
    return nullptr;
}

const char* CommonString::Find(const char* text)
{
    if (!text)
        return nullptr;
    if (IsInBuffer(text))
        return text;
    if (s_Table)
        return s_Table->Lookup(text);
    for (const char* name = kCommonStringBuffer; name < kCommonStringBuffer + kBufferSize;
         name += std::strlen(name) + 1)
        if (std::strcmp(name, text) == 0)
            return name;
    return nullptr;
}

const CommonString* CommonString::GetTable()
{
    return s_Table;
}

void CommonString::StaticInitialize(void*)
{
    if (s_Table)
        return;
    void* memory = LabeledNew(sizeof(CommonString), kMemString, alignof(CommonString) < 16 ? 16 : alignof(CommonString),
                              "", __LINE__);
    s_Table = new (memory) CommonString();
}

void CommonString::StaticDestroy(void*)
{
    if (!s_Table)
        return;
    s_Table->~CommonString();
    LabeledDelete(s_Table, kMemString);
    s_Table = nullptr;
}
