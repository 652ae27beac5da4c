#include "Runtime/Serialize/TypeTree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/CommonString.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
TypeTreeNode MakeNode(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

// Reads one int32 of the stored byte order; false when it would cross end.
bool ReadInt32(const uint8_t*& cursor, const uint8_t* end, bool swap, int32_t& out)
{
    if (end - cursor < 4)
        return false;
    std::memcpy(&out, cursor, 4);
    if (swap)
        SwapEndianBytes(out);
    cursor += 4;
    return true;
}

// A NUL-terminated text that lies wholly before end; null otherwise.
const char* ReadCString(const uint8_t*& cursor, const uint8_t* end)
{
    if (cursor >= end)
        return nullptr;
    const void* terminator = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (terminator == nullptr)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(terminator) + 1;
    return text;
}

void LogInvalidHeader()
{
    LogErrorMessage("Fatal error while reading file. Header is invalid!");
}
}

TypeTree::TypeTree(MemLabelIdentifier label)
    : m_Nodes(label), m_Strings(label), m_ByteOffsets(label), m_LayoutMemo(nullptr), m_Extents(nullptr)
{
    m_Nodes.push_back(MakeNode(0));
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Nodes(other.m_Nodes)
    , m_Strings(other.m_Strings)
    , m_ByteOffsets(other.m_ByteOffsets)
    , m_LayoutMemo(nullptr)
    , m_Extents(nullptr)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        ForgetLayoutMemo();
        m_Nodes = other.m_Nodes;
        m_Strings = other.m_Strings;
        m_ByteOffsets = other.m_ByteOffsets;
    }
    return *this;
}

TypeTree::~TypeTree()
{
    ForgetLayoutMemo();
}

uint64_t TypeTree::GetLayoutMemo(uint32_t node) const
{
    std::atomic<uint64_t>* memo = m_LayoutMemo.load(std::memory_order_acquire);
    return memo != nullptr && node < m_Nodes.size() ? memo[node].load(std::memory_order_relaxed) : 0;
}

void TypeTree::SetLayoutMemo(uint32_t node, uint64_t value) const
{
    if (node >= m_Nodes.size())
        return;
    std::atomic<uint64_t>* memo = m_LayoutMemo.load(std::memory_order_acquire);
    if (memo == nullptr)
    {
        const size_t count = m_Nodes.size();
        void* memory =
            LabeledMalloc(count * sizeof(std::atomic<uint64_t>), 16, m_Nodes.get_memory_label(), 0, __FILE__, __LINE__);
        std::atomic<uint64_t>* fresh = static_cast<std::atomic<uint64_t>*>(memory);
        for (size_t i = 0; i < count; ++i)
            new (&fresh[i]) std::atomic<uint64_t>(0);
        if (m_LayoutMemo.compare_exchange_strong(memo, fresh, std::memory_order_acq_rel))
            memo = fresh;
        else
            LabeledFree(fresh, m_Nodes.get_memory_label());
    }
    memo[node].store(value, std::memory_order_relaxed);
}

void TypeTree::FreeLayoutMemo()
{
    std::atomic<uint64_t>* memo = m_LayoutMemo.exchange(nullptr, std::memory_order_acq_rel);
    if (memo != nullptr)
        LabeledFree(memo, m_Nodes.get_memory_label());
    TypeTreeNodeExtent* extents = m_Extents.exchange(nullptr, std::memory_order_acq_rel);
    if (extents != nullptr)
        LabeledFree(extents, m_Nodes.get_memory_label());
}

// ---- Extents -----------------------------------------------------------------------------------

namespace
{
inline uint64_t Far(uint64_t a, uint64_t b)
{
    const uint64_t sum = a + b;
    return sum < TypeTreeNodeExtent::kFar ? sum : TypeTreeNodeExtent::kFar;
}
}

const TypeTreeNodeExtent* TypeTree::GetExtents() const
{
    TypeTreeNodeExtent* extents = m_Extents.load(std::memory_order_acquire);
    if (extents != nullptr || m_Nodes.empty())
        return extents;
    TypeTreeNodeExtent* fresh = BuildExtents();
    if (m_Extents.compare_exchange_strong(extents, fresh, std::memory_order_acq_rel))
        return fresh;
    LabeledFree(fresh, m_Nodes.get_memory_label());
    return extents;
}

// Stepping over a node's data: a node of a fixed size spans its size; an array of variable size
// spans its count and then its elements; any other node its children in order; a node that
// aligns then moves to the next multiple of 4. Children follow their parent in the node list,
// so one pass from the last node to the first sees every child before its parent, and every
// next sibling before the node itself.
TypeTreeNodeExtent* TypeTree::BuildExtents() const
{
    const uint32_t count = static_cast<uint32_t>(m_Nodes.size());
    void* memory =
        LabeledMalloc(count * sizeof(TypeTreeNodeExtent), 16, m_Nodes.get_memory_label(), 0, __FILE__, __LINE__);
    TypeTreeNodeExtent* extents = static_cast<TypeTreeNodeExtent*>(memory);
    const TypeTreeNode* nodes = m_Nodes.data();

    // Next siblings: the open node of each level on a stack of rising levels.
    {
        dynamic_array<uint32_t> open(kMemTempAlloc);
        for (uint32_t i = 0; i < count; ++i)
        {
            extents[i].nextSibling = TypeTreeNodeExtent::kNone;
            const uint8_t level = nodes[i].m_Level;
            while (!open.empty() && nodes[open.back()].m_Level > level)
                open.pop_back();
            if (!open.empty() && nodes[open.back()].m_Level == level)
            {
                extents[open.back()].nextSibling = i;
                open.pop_back();
            }
            open.push_back(i);
        }
    }

    for (uint32_t i = count; i-- > 0;)
    {
        const TypeTreeNode& node = nodes[i];
        TypeTreeNodeExtent& extent = extents[i];
        const bool align = (node.m_MetaFlag & kAlignBytesFlag) != 0;
        const uint32_t firstChild =
            i + 1 < count && nodes[i + 1].m_Level == node.m_Level + 1 ? i + 1 : TypeTreeNodeExtent::kNone;
        if (node.m_ByteSize >= 0 && (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
        {
            extent.readsCounts = false;
            extent.minimumSize = static_cast<uint64_t>(node.m_ByteSize);
            for (uint64_t r = 0; r < 4; ++r)
                extent.span[r] = static_cast<uint64_t>(node.m_ByteSize);
        }
        else if (node.m_IsArray)
        {
            extent.readsCounts = true;
            extent.minimumSize = 4;
        }
        else
        {
            extent.readsCounts = false;
            extent.minimumSize = 0;
            for (uint32_t child = firstChild; child != TypeTreeNodeExtent::kNone; child = extents[child].nextSibling)
            {
                extent.readsCounts |= extents[child].readsCounts;
                extent.minimumSize = Far(extent.minimumSize, extents[child].minimumSize);
            }
            // The children of a node that reads no count form one run.
            for (uint64_t r = 0; r < 4; ++r)
                extent.span[r] = firstChild == TypeTreeNodeExtent::kNone ? 0 : extents[firstChild].runSpan[r];
        }
        if (extent.readsCounts)
        {
            for (uint64_t r = 0; r < 4; ++r)
                extent.span[r] = extent.runSpan[r] = 0;
            extent.runEnd = i;
            continue;
        }
        if (align)
            for (uint64_t r = 0; r < 4; ++r)
                extent.span[r] = std::min(((r + extent.span[r] + 3) & ~uint64_t(3)) - r, TypeTreeNodeExtent::kFar);
        const uint32_t next = extent.nextSibling;
        extent.runEnd = next == TypeTreeNodeExtent::kNone ? TypeTreeNodeExtent::kNone : extents[next].runEnd;
        for (uint64_t r = 0; r < 4; ++r)
        {
            const uint64_t after =
                next == TypeTreeNodeExtent::kNone ? 0 : extents[next].runSpan[(r + extent.span[r]) & 3];
            extent.runSpan[r] = Far(extent.span[r], after);
        }
    }
    return extents;
}

void TypeTree::Reset()
{
    ForgetLayoutMemo();
    m_Nodes.clear();
    m_Strings.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(MakeNode(0));
}

TypeTreeIterator TypeTree::AddChildNode(const TypeTreeIterator& parent)
{
    ForgetLayoutMemo();
    const uint8_t level = static_cast<uint8_t>(m_Nodes[parent.GetIndex()].m_Level + 1);
    m_Nodes.push_back(MakeNode(level));
    return TypeTreeIterator(this, static_cast<uint32_t>(m_Nodes.size() - 1));
}

uint32_t TypeTree::FindCommonString(const char* text)
{
    const char* common = text ? CommonString::Find(text) : nullptr;
    return common ? CommonString::GetOffset(common) | kCommonStringBit : 0;
}

uint32_t TypeTree::InternString(const char* text)
{
    if (text == nullptr)
        text = "";
    if (const char* common = CommonString::Find(text))
        return CommonString::GetOffset(common) | kCommonStringBit;

    // A text inside our own buffer would move when the buffer grows: copy it first.
    std::string copy;
    if (!m_Strings.empty() && text >= m_Strings.data() && text < m_Strings.data() + m_Strings.size())
    {
        copy = text;
        text = copy.c_str();
    }
    const size_t length = std::strlen(text);
    const char* buffer = m_Strings.data();
    const size_t size = m_Strings.size();
    for (size_t at = 0; at < size;)
    {
        const size_t here = std::strlen(buffer + at);
        if (here == length && std::memcmp(buffer + at, text, length) == 0)
            return static_cast<uint32_t>(at);
        at += here + 1;
    }
    m_Strings.insert(m_Strings.end(), text, length + 1);
    return static_cast<uint32_t>(size);
}

void TypeTree::SetByteOffset(const TypeTreeIterator& it, int32_t offset)
{
    ForgetLayoutMemo();
    const size_t index = it.GetIndex();
    if (m_ByteOffsets.size() <= index)
        m_ByteOffsets.resize_initialized(index + 1, -1);
    m_ByteOffsets[index] = offset;
}

const char* TypeTree::GetString(uint32_t offset) const
{
    if (offset & kCommonStringBit)
    {
        const uint32_t common = offset & ~kCommonStringBit;
        return common < CommonString::kBufferSize ? CommonString::GetBuffer() + common : "";
    }
    return offset < m_Strings.size() ? m_Strings.data() + offset : "";
}

bool TypeTree::IsValidStringOffset(uint32_t offset) const
{
    if (offset & kCommonStringBit)
        return (offset & ~kCommonStringBit) < CommonString::kBufferSize;
    // Must start before the buffer's last terminator, so the text ends inside the buffer.
    const size_t size = m_Strings.size();
    if (offset >= size)
        return false;
    return std::memchr(m_Strings.data() + offset, 0, size - offset) != nullptr;
}

// The texts a legacy read has put in the string buffer, by their place in the input (which
// outlives the read): a tree of many distinct names is read in linear time.
struct TypeTree::LegacyTexts
{
    std::unordered_map<std::string_view, uint32_t> offsets;
};

uint32_t TypeTree::InternReadText(const char* text, LegacyTexts& texts)
{
    if (const char* common = CommonString::Find(text))
        return CommonString::GetOffset(common) | kCommonStringBit;
    const auto [found, added] = texts.offsets.try_emplace(std::string_view(text), 0u);
    if (added)
    {
        found->second = static_cast<uint32_t>(m_Strings.size());
        m_Strings.insert(m_Strings.end(), text, std::strlen(text) + 1);
    }
    return found->second;
}

bool TypeTree::Read(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap)
{
    if (cursor == nullptr || end < cursor)
    {
        Reset();
        return false;
    }
    const uint8_t* at = cursor;
    bool ok;
    if (IsBlobFormat(formatVersion))
    {
        ok = ReadBlob(at, end, swap);
    }
    else
    {
        Reset();
        LegacyTexts texts;
        ok = ReadNodeLegacy(0, at, end, formatVersion, swap, 0, texts);
    }
    if (!ok)
    {
        Reset();
        return false;
    }
    cursor = at;
    return true;
}

bool TypeTree::ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    ForgetLayoutMemo();
    int32_t nodeCount = 0;
    int32_t stringSize = 0;
    if (!ReadInt32(cursor, end, swap, nodeCount) || !ReadInt32(cursor, end, swap, stringSize))
        return false;
    if (nodeCount < 0 || stringSize < 0)
        return false;
    // 64-bit sum: a count near 2^31 times 24 must not wrap into a small number.
    const uint64_t needed = static_cast<uint64_t>(nodeCount) * sizeof(TypeTreeNode) + static_cast<uint64_t>(stringSize);
    if (needed > static_cast<uint64_t>(end - cursor))
        return false;

    m_Nodes.clear();
    m_Strings.clear();
    m_ByteOffsets.clear();
    m_Nodes.resize_uninitialized(static_cast<size_t>(nodeCount));
    if (nodeCount > 0)
        std::memcpy(m_Nodes.data(), cursor, static_cast<size_t>(nodeCount) * sizeof(TypeTreeNode));
    cursor += static_cast<size_t>(nodeCount) * sizeof(TypeTreeNode);
    m_Strings.resize_uninitialized(static_cast<size_t>(stringSize));
    if (stringSize > 0)
        std::memcpy(m_Strings.data(), cursor, static_cast<size_t>(stringSize));
    cursor += stringSize;

    for (TypeTreeNode& node : m_Nodes)
    {
        if (swap)
        {
            SwapEndianBytes(node.m_Version);
            SwapEndianBytes(node.m_TypeStrOffset);
            SwapEndianBytes(node.m_NameStrOffset);
            SwapEndianBytes(node.m_ByteSize);
            SwapEndianBytes(node.m_Index);
            SwapEndianBytes(node.m_MetaFlag);
        }
        if (!IsValidStringOffset(node.m_TypeStrOffset) || !IsValidStringOffset(node.m_NameStrOffset))
            return false;
    }
    // The nodes are a tree in depth-first order: one root at level 0, then each node at most one
    // level below the one before it. The array mark is a flag. Anything else is damaged, and would
    // give walks children that belong to no parent.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        const bool levelFits =
            i == 0 ? node.m_Level == 0 : node.m_Level >= 1 && node.m_Level <= m_Nodes[i - 1].m_Level + 1;
        if (!levelFits || node.m_IsArray > 1)
            return false;
    }
    return true;
}

bool TypeTree::ReadNodeLegacy(uint32_t nodeIndex, const uint8_t*& cursor, const uint8_t* end, int formatVersion,
                              bool swap, int depth, LegacyTexts& texts)
{
    const char* typeName = ReadCString(cursor, end);
    if (typeName == nullptr)
        return false;
    // Older trees name the 32-bit integers by their width.
    if (std::strcmp(typeName, "SInt32") == 0)
        typeName = "int";
    else if (std::strcmp(typeName, "UInt32") == 0)
        typeName = "unsigned int";
    const uint32_t typeOffset = InternReadText(typeName, texts);
    const char* name = ReadCString(cursor, end);
    if (name == nullptr)
        return false;
    const uint32_t nameOffset = InternReadText(name, texts);

    int32_t byteSize = 0, index = -1, isArray = 0, version = 0, metaFlags = 0, childCount = 0;
    if (!ReadInt32(cursor, end, swap, byteSize))
        return false;
    if (formatVersion == 2)
    {
        int32_t unused;
        if (!ReadInt32(cursor, end, swap, unused) || !ReadInt32(cursor, end, swap, index))
            return false;
    }
    else if (formatVersion != 3)
    {
        if (!ReadInt32(cursor, end, swap, index))
            return false;
    }
    if (!ReadInt32(cursor, end, swap, isArray) || !ReadInt32(cursor, end, swap, version))
        return false;
    if (formatVersion != 3 && !ReadInt32(cursor, end, swap, metaFlags))
        return false;

    TypeTreeNode& node = m_Nodes[nodeIndex];
    node.m_TypeStrOffset = typeOffset;
    node.m_NameStrOffset = nameOffset;
    node.m_ByteSize = byteSize;
    node.m_Index = index;
    node.m_IsArray = static_cast<uint8_t>(isArray & 0xFF);
    node.m_Version = static_cast<int16_t>(version);
    node.m_MetaFlag = static_cast<uint32_t>(metaFlags);

    if (!ReadInt32(cursor, end, swap, childCount))
        return false;
    if (static_cast<uint32_t>(childCount) > kMaxLegacyChildren || depth >= kMaxLegacyDepth)
    {
        LogInvalidHeader();
        return false;
    }
    const TypeTreeIterator self(this, nodeIndex);
    for (int32_t i = 0; i < childCount; ++i)
    {
        const TypeTreeIterator child = AddChildNode(self);
        if (!ReadNodeLegacy(child.GetIndex(), cursor, end, formatVersion, swap, depth + 1, texts))
            return false;
    }
    return true;
}
