#include "Runtime/Serialize/TypeTreeReadTransfer.h"

#include <climits>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/MemoryCacheReader.h"

namespace
{
constexpr uint32_t kNotOneBlock = kAlignBytesFlag | kAnyChildUsesAlignBytesFlag;

inline bool SameText(const char* a, const char* b)
{
    return a == b || std::strcmp(a, b) == 0;
}

inline bool IsVariable(const TypeTreeNode& node)
{
    return node.m_ByteSize < 0 || (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0;
}

// The fewest stored bytes one element takes: its size when fixed; a variable element holds at
// least one array count.
inline size_t MinimumStoredSize(const TypeTreeNode& element)
{
    if (element.m_ByteSize < 0)
        return 4;
    return element.m_ByteSize > 0 ? static_cast<size_t>(element.m_ByteSize) : 1;
}

inline size_t AlignTo4(size_t position)
{
    return (position + 3) & ~size_t(3);
}
}

TypeTreeReadTransfer::TypeTreeReadTransfer()
    : m_ByteStart(0), m_ByteSize(0), m_Positions(kMemSerialization), m_Arrays(kMemSerialization),
      m_DidReadLastProperty(false), m_TypelessDataPosition(0), m_SkippedFields(0)
{
    m_Positions.reserve(64);
    m_Arrays.reserve(64);
}

bool TypeTreeReadTransfer::SetupRead(CacheReaderBase& cache, const TypeTreeIterator& oldBaseType, size_t byteStart,
                                     size_t byteSize, uint32_t flags, MemLabelIdentifier label)
{
    m_Flags = flags;
    m_MemLabel = label;
    m_OldBaseType = oldBaseType;
    m_ByteStart = byteStart;
    m_ByteSize = byteSize;
    m_Positions.clear();
    m_Arrays.clear();
    m_DidReadLastProperty = false;
    return m_Cache.InitRead(cache, byteStart, byteSize);
}

size_t TypeTreeReadTransfer::End()
{
    m_Positions.clear();
    m_Arrays.clear();
    return m_Cache.End();
}

// ---- Versions ----------------------------------------------------------------------------------

void TypeTreeReadTransfer::SetVersion(int version)
{
    if (!m_Positions.empty())
        m_Positions.back().expectedVersion = version;
}

bool TypeTreeReadTransfer::IsCurrentVersion() const
{
    if (m_Positions.empty())
        return true;
    const PositionEntry& top = m_Positions.back();
    return top.node.GetNode().m_Version == top.expectedVersion;
}

bool TypeTreeReadTransfer::IsOldVersion(int version) const
{
    return !m_Positions.empty() && m_Positions.back().node.GetNode().m_Version == version;
}

bool TypeTreeReadTransfer::IsVersionSmallerOrEqual(int version) const
{
    return !m_Positions.empty() && m_Positions.back().node.GetNode().m_Version <= version;
}

void TypeTreeReadTransfer::SetCurrentTypeName(const char* typeName)
{
    if (!m_Positions.empty())
        m_Positions.back().typeName = typeName;
}

// ---- Finding fields ----------------------------------------------------------------------------

int TypeTreeReadTransfer::BeginRoot(const char* name, const char* typeName)
{
    if (m_OldBaseType.IsNull())
        return 0;
    if (!SameText(m_OldBaseType.Name(), name))
        LogMessage("name != m_OldBaseType.Name ()", 0, __FILE__, __LINE__, kLogModeError, 0);
    PositionEntry entry;
    entry.node = m_OldBaseType;
    entry.typeName = typeName;
    entry.position = m_ByteStart;
    entry.expectedVersion = 1;
    entry.searchPosition = m_ByteStart;
    entry.searchNode = m_OldBaseType.Children();
    m_Positions.push_back(entry);
    return 1;
}

int TypeTreeReadTransfer::BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter,
                                        int compoundMarker)
{
    m_DidReadLastProperty = false;
    if (converter != nullptr)
        *converter = nullptr;
    if (m_Positions.empty())
        return BeginRoot(name, typeName);

    const size_t parentIndex = m_Positions.size() - 1;
    TypeTreeIterator match;
    size_t position = 0;
    {
        const PositionEntry& parent = m_Positions[parentIndex];
        // From the previous match: fields read in stored order match at once.
        position = parent.searchPosition;
        for (TypeTreeIterator child = parent.searchNode; !child.IsNull(); child = child.Next())
        {
            if (SameText(child.Name(), name))
            {
                match = child;
                break;
            }
            position = SkipStoredField(child, position);
        }
        if (match.IsNull())
        {
            // Then all children from the first, under the current or an old name.
            const std::set<std::string>* oldNames = FindAllowNameConversions(parent.typeName, name);
            position = parent.position;
            for (TypeTreeIterator child = parent.node.Children(); !child.IsNull(); child = child.Next())
            {
                const char* childName = child.Name();
                if (SameText(childName, name) || (oldNames != nullptr && oldNames->count(childName) != 0))
                {
                    match = child;
                    break;
                }
                position = SkipStoredField(child, position);
            }
            if (match.IsNull())
                return 0;
        }
    }

    PositionEntry& parent = m_Positions[parentIndex];
    parent.searchNode = match;
    parent.searchPosition = position;
    const TypeTreeNode& node = match.GetNode();

    // An element of the array being read: its place from its index.
    if (parent.node.GetNode().m_IsArray && match.GetIndex() != parent.node.GetIndex() + 1 && !m_Arrays.empty() &&
        m_Arrays.back().owner == parentIndex)
    {
        ArrayEntry& array = m_Arrays.back();
        const int32_t index = array.elementIndex;
        if (IsVariable(node) || (node.m_MetaFlag & kAlignBytesFlag) != 0)
        {
            int32_t at = 0;
            if (array.cachedElementIndex <= index)
            {
                at = array.cachedElementIndex;
                position = array.cachedPosition;
            }
            for (; at < index && !m_Cache.IsOutOfBounds(); ++at)
                position = SkipStoredField(match, position);
            array.cachedElementIndex = index;
            array.cachedPosition = position;
        }
        else
        {
            position += static_cast<size_t>(index) * static_cast<size_t>(node.m_ByteSize);
        }
        ++array.elementIndex;
    }

    PositionEntry entry;
    entry.node = match;
    entry.typeName = typeName;
    entry.position = position;
    entry.expectedVersion = 1;
    entry.searchPosition = position;
    entry.searchNode = match.Children();
    m_Positions.push_back(entry);

    if ((compoundMarker & 1) != 0 || SameText(match.TypeName(), typeName))
    {
        if (node.m_ByteSize < 0)
            return 1;
        return (node.m_MetaFlag & kNotOneBlock) == 0 ? 2 : 1;
    }
    if (converter != nullptr)
        *converter = FindConverter(match.TypeName(), typeName);
    return -1;
}

void TypeTreeReadTransfer::EndTransfer()
{
    if (!m_Positions.empty())
        m_Positions.pop_back();
    m_DidReadLastProperty = true;
}

// ---- Stored sizes ------------------------------------------------------------------------------

int32_t TypeTreeReadTransfer::ReadInt32At(size_t position)
{
    int32_t value = 0;
    m_Cache.ReadAt(&value, position, sizeof(value));
    if (m_Flags & kSwapEndianess)
        SwapEndianBytes(value);
    return value;
}

int32_t TypeTreeReadTransfer::CheckArrayCount(int32_t count, const TypeTreeIterator& element, size_t dataPosition)
{
    if (count == 0 || m_Cache.IsOutOfBounds())
        return 0;
    const size_t left = dataPosition < RangeEnd() ? RangeEnd() - dataPosition : 0;
    uint64_t needed = UINT64_MAX;
    if (count > 0 && !element.IsNull())
        needed = static_cast<uint64_t>(count) * MinimumStoredSize(element.GetNode());
    if (needed > left)
    {
        // Reported through the bounds check (once per run); nothing is allocated for it.
        m_Cache.CheckBounds(dataPosition, needed > SIZE_MAX / 2 ? SIZE_MAX / 2 : static_cast<size_t>(needed));
        return 0;
    }
    return count;
}

size_t TypeTreeReadTransfer::SkipStoredField(const TypeTreeIterator& field, size_t position)
{
    ++m_SkippedFields;
    const TypeTreeNode& node = field.GetNode();
    if (IsVariable(node))
    {
        if (node.m_IsArray)
        {
            const TypeTreeIterator sizeNode = field.Children();
            const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
            const int32_t count = CheckArrayCount(ReadInt32At(position), element, position + 4);
            position += 4;
            if (count > 0)
            {
                const TypeTreeNode& e = element.GetNode();
                if (!IsVariable(e) && (e.m_MetaFlag & kAlignBytesFlag) == 0)
                {
                    position += static_cast<size_t>(count) * static_cast<size_t>(e.m_ByteSize);
                }
                else
                {
                    for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
                        position = SkipStoredField(element, position);
                }
            }
        }
        else
        {
            for (TypeTreeIterator child = field.Children(); !child.IsNull() && !m_Cache.IsOutOfBounds(); child = child.Next())
                position = SkipStoredField(child, position);
        }
    }
    else
    {
        position += static_cast<size_t>(node.m_ByteSize);
    }
    if (node.m_MetaFlag & kAlignBytesFlag)
        position = AlignTo4(position);
    return position;
}

// ---- Arrays, raw bytes, streaming info ----------------------------------------------------------

bool TypeTreeReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    count = 0;
    if (BeginTransfer(name, typeName, nullptr, 0) == 0)
        return false;
    const size_t arrayIndex = m_Positions.size() - 1;
    ConversionFunction* converter;
    int32_t stored = 0;
    size_t dataPosition = m_Positions[arrayIndex].position + 4;
    const int sizeResult = BeginTransfer("size", "int", &converter, 0);
    if (sizeResult != 0)
    {
        dataPosition = m_Positions.back().position + 4;
        if (sizeResult > 0)
            TransferBasicData(stored);
        else if (converter != nullptr)
            converter(&stored, *this);
        EndTransfer();
    }
    const TypeTreeIterator arrayNode = m_Positions[arrayIndex].node;
    const TypeTreeIterator sizeNode = arrayNode.Children();
    const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
    count = CheckArrayCount(stored, element, dataPosition);
    m_TypelessDataPosition = dataPosition;

    ArrayEntry array;
    array.elementIndex = 0;
    array.cachedElementIndex = INT32_MAX;
    array.cachedPosition = 0;
    array.owner = arrayIndex;
    m_Arrays.push_back(array);
    return true;
}

void TypeTreeReadTransfer::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

void TypeTreeReadTransfer::TransferTypelessData(uint32_t& byteCount, const char* name, TransferMetaFlags metaFlags)
{
    int32_t count = 0;
    if (BeginArrayTransfer(name, "TypelessData", count))
        EndArrayTransfer();
    else
        m_TypelessDataPosition = 0;
    byteCount = static_cast<uint32_t>(count);
}

void TypeTreeReadTransfer::ReadArrayData(uint32_t byteCount, void* destination)
{
    if (byteCount == 0 || destination == nullptr)
        return;
    m_Cache.ReadAt(destination, m_TypelessDataPosition, byteCount);
}

void TypeTreeReadTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    ConversionFunction* converter;
    const int result = BeginTransfer(name, "StreamingInfo", &converter, 1);
    if (result == 0)
        return;
    if (result > 0)
    {
        Transfer(info.offset, "offset");
        Transfer(info.size, "size");
        Transfer(info.path, "path");
    }
    else if (converter != nullptr)
    {
        converter(&info, *this);
    }
    EndTransfer();
}

bool ReadObjectWithTypeTree(Object& object, const TypeTree& storedTree, const void* data, size_t size, uint32_t flags)
{
    MemoryCacheReader source(data, size);
    TypeTreeReadTransfer transfer;
    if (!transfer.SetupRead(source, storedTree.Root(), 0, size, flags, object.GetMemoryLabel()))
    {
        transfer.End();
        return false;
    }
    object.VirtualRedirectTransfer(transfer);
    const bool outOfBounds = transfer.GetCachedReader().IsOutOfBounds();
    transfer.End();
    return !outOfBounds;
}
