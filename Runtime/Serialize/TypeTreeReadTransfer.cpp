// TypeTreeReadTransfer: the read of object data through a stored layout.
//
// The readers' contract, for this reader as for every reader of outside data: every count, size
// and offset that comes from the input is checked against the bytes left before it is used; no
// allocation is larger than a small multiple of the input; the time taken is linear in the input.
// Here: array counts are held to the bytes left in the object (each element taking at least the
// least stored size its tree gives it) and, before a container is sized, to what the running
// element may take for them; stepping over stored data costs steps in proportion to the bytes
// stepped over (TypeTree::GetExtents); reads outside the object yield zeros and one
// corrupted-file message.

#include "Runtime/Serialize/TypeTreeReadTransfer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/MemoryCacheReader.h"

namespace
{
constexpr uint32_t kNotOneBlock = kAlignBytesFlag | kAnyChildUsesAlignBytesFlag;

// A stored name against a running one: offsets decide when both are common strings (the block
// holds each text once), text otherwise.
inline bool SameName(const TypeTree& tree, uint32_t storedOffset, const char* text, uint32_t hint)
{
    if (hint != 0 && (storedOffset & TypeTree::kCommonStringBit) != 0)
        return storedOffset == hint;
    return TypeTreeReadTransfer::TextEquals(tree.GetString(storedOffset), text);
}

inline bool IsVariable(const TypeTreeNode& node)
{
    return node.m_ByteSize < 0 || (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0;
}

inline size_t AlignTo4(size_t position)
{
    return (position + 3) & ~size_t(3);
}

// Positions stop at TypeTreeNodeExtent::kFar, beyond any data: a read there is out of bounds.
inline size_t Advance(size_t position, uint64_t distance)
{
    const uint64_t to = static_cast<uint64_t>(position) + distance;
    return static_cast<size_t>(to < TypeTreeNodeExtent::kFar ? to : TypeTreeNodeExtent::kFar);
}

// The end of `count` elements that read no count from `position`. Every element after the first
// starts where the first ended modulo 4: spans without alignment are the same from any start,
// and one that aligns ends alike from any start.
size_t EndOfElements(const TypeTreeNodeExtent& extent, size_t position, int64_t count)
{
    if (count <= 0)
        return position;
    position = Advance(position, extent.span[position & 3]);
    const uint64_t step = extent.span[position & 3];
    const uint64_t rest = static_cast<uint64_t>(count - 1);
    if (step != 0 && rest > TypeTreeNodeExtent::kFar / step)
        return static_cast<size_t>(TypeTreeNodeExtent::kFar);
    return Advance(position, rest * step);
}
}

uint32_t TypeTreeReadTransfer::CommonTypeOffset(const char* text)
{
    return TypeTree::FindCommonString(text);
}

const uint32_t TypeTreeReadTransfer::s_DataHint = TypeTreeReadTransfer::CommonTypeOffset("data");

namespace
{
const uint32_t s_ArrayHint = TypeTreeReadTransfer::CommonTypeOffset("Array");
const uint32_t s_SizeHint = TypeTreeReadTransfer::CommonTypeOffset("size");
const uint32_t s_IntHint = TypeTreeReadTransfer::CommonTypeOffset("int");
}

TypeTreeReadTransfer::TypeTreeReadTransfer()
    : m_ByteStart(0)
    , m_ByteSize(0)
    , m_Tree(nullptr)
    , m_Nodes(nullptr)
    , m_Extents(nullptr)
    , m_NodeCount(0)
    , m_DidReadLastProperty(false)
    , m_TypelessDataPosition(0)
    , m_SkippedFields(0)
    , m_SequentialEnd(0)
    , m_SequentialOutOfBounds(false)
{
}

bool TypeTreeReadTransfer::SetupRead(CacheReaderBase& cache, const TypeTreeIterator& oldBaseType, size_t byteStart,
                                     size_t byteSize, uint32_t flags, MemLabelIdentifier label)
{
    m_Flags = flags;
    m_MemLabel = label;
    m_OldBaseType = oldBaseType;
    m_Tree = oldBaseType.GetTree();
    m_Nodes = m_Tree ? m_Tree->GetNodes().data() : nullptr;
    m_NodeCount = m_Tree ? static_cast<uint32_t>(m_Tree->GetNodeCount()) : 0;
    m_Extents = m_NodeCount != 0 ? m_Tree->GetExtents() : nullptr;
    m_ByteStart = byteStart;
    m_ByteSize = byteSize;
    m_Positions.clear();
    m_Arrays.clear();
    m_DidReadLastProperty = false;
    m_SequentialEnd = 0;
    m_SequentialOutOfBounds = false;
    return m_Cache.InitRead(cache, byteStart, byteSize);
}

size_t TypeTreeReadTransfer::End()
{
    m_Positions.clear();
    m_Arrays.clear();
    const size_t end = m_Cache.End();
    return end > m_SequentialEnd ? end : m_SequentialEnd;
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
    return Node(top.node).m_Version == top.expectedVersion;
}

bool TypeTreeReadTransfer::IsOldVersion(int version) const
{
    return !m_Positions.empty() && Node(m_Positions.back().node).m_Version == version;
}

bool TypeTreeReadTransfer::IsVersionSmallerOrEqual(int version) const
{
    return !m_Positions.empty() && Node(m_Positions.back().node).m_Version <= version;
}

void TypeTreeReadTransfer::SetCurrentTypeName(const char* typeName)
{
    if (!m_Positions.empty())
        m_Positions.back().typeName = typeName;
}

// ---- Finding fields ----------------------------------------------------------------------------

int TypeTreeReadTransfer::BeginRoot(const char* name, const char* typeName)
{
    if (m_OldBaseType.IsNull() || m_NodeCount == 0)
        return 0;
    const uint32_t root = m_OldBaseType.GetIndex();
    if (!TypeTreeReadTransfer::TextEquals(m_Tree->GetString(Node(root).m_NameStrOffset), name))
        LogErrorMessage("name != m_OldBaseType.Name ()");
    PositionEntry& entry = m_Positions.emplace_back();
    entry.node = root;
    entry.searchNode = FirstChild(root);
    entry.position = m_ByteStart;
    entry.furthestNode = kNoNode;
    entry.searchPosition = m_ByteStart;
    entry.knownEnd = kUnknownEnd;
    entry.typeName = typeName;
    entry.expectedVersion = 1;
    return 1;
}

int TypeTreeReadTransfer::Find(const char* name, uint32_t nameHint, const char* typeName, uint32_t typeHint,
                               ConversionFunction** converter, int compoundMarker)
{
    m_DidReadLastProperty = false;
    if (converter != nullptr)
        *converter = nullptr;
    if (m_Positions.empty())
        return BeginRoot(name, typeName);

    const size_t parentIndex = m_Positions.size() - 1;
    const TypeTree& tree = *m_Tree;
    uint32_t match = kNoNode;
    size_t position;
    {
        PositionEntry& parent = m_Positions[parentIndex];
        // Names first, positions after: a field that is not stored costs no step over the data.
        // From the previous match: fields read in stored order match at once.
        for (uint32_t child = parent.searchNode; child != kNoNode; child = NextSibling(child))
        {
            if (SameName(tree, Node(child).m_NameStrOffset, name, nameHint))
            {
                match = child;
                break;
            }
        }
        uint32_t from = parent.searchNode;
        position = parent.searchPosition;
        if (match == kNoNode)
        {
            // Then all children from the first, under the current or an old name.
            const std::set<std::string>* oldNames = FindAllowNameConversions(parent.typeName, name);
            for (uint32_t child = FirstChild(parent.node); child != kNoNode; child = NextSibling(child))
            {
                const char* childName = tree.GetString(Node(child).m_NameStrOffset);
                if (TypeTreeReadTransfer::TextEquals(childName, name) ||
                    (oldNames != nullptr && oldNames->count(childName) != 0))
                {
                    match = child;
                    break;
                }
            }
            if (match == kNoNode)
                return 0;
            // The match's position from the nearest child before it whose position is known.
            from = FirstChild(parent.node);
            position = parent.position;
            if (parent.searchNode != kNoNode && parent.searchNode <= match)
            {
                from = parent.searchNode;
                position = parent.searchPosition;
            }
        }
        if (parent.furthestNode != kNoNode && parent.furthestNode <= match && parent.furthestNode > from)
        {
            from = parent.furthestNode;
            position = parent.furthestPosition;
        }
        for (uint32_t child = from; child != match; child = NextSibling(child))
            position = SkipStoredField(child, position);
        if (parent.furthestNode == kNoNode || match > parent.furthestNode)
        {
            parent.furthestNode = match;
            parent.furthestPosition = position;
        }
    }

    PositionEntry& parent = m_Positions[parentIndex];
    parent.searchNode = match;
    parent.searchPosition = position;
    const TypeTreeNode& node = Node(match);

    // An element of the array being read: its place from its index.
    if (Node(parent.node).m_IsArray && match != parent.node + 1 && !m_Arrays.empty() &&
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
            position = SkipStoredElements(match, position, index - at);
            array.cachedElementIndex = index;
            array.cachedPosition = position;
        }
        else
        {
            position += static_cast<size_t>(index) * static_cast<size_t>(node.m_ByteSize);
        }
        ++array.elementIndex;
    }

    PositionEntry& entry = m_Positions.emplace_back();
    entry.node = match;
    entry.searchNode = FirstChild(match);
    entry.position = position;
    entry.furthestNode = kNoNode;
    entry.searchPosition = position;
    entry.knownEnd = kUnknownEnd;
    entry.typeName = typeName;
    entry.expectedVersion = 1;

    if ((compoundMarker & 1) != 0 || SameName(tree, node.m_TypeStrOffset, typeName, typeHint))
    {
        if (node.m_ByteSize < 0)
            return 1;
        return (node.m_MetaFlag & kNotOneBlock) == 0 ? 2 : 1;
    }
    if (converter != nullptr)
        *converter = FindConverter(tree.GetString(node.m_TypeStrOffset), typeName);
    return -1;
}

void TypeTreeReadTransfer::EndTransferSlow()
{
    m_DidReadLastProperty = true;
    if (m_Positions.empty())
        return;
    // Where the closed field's data ends, when that is known without walking it: a fixed size,
    // an array whose elements were all reached, or a field whose children were read in order.
    const PositionEntry& closed = m_Positions.back();
    const uint32_t closedNode = closed.node;
    const TypeTreeNode& node = Node(closedNode);
    size_t end = kUnknownEnd;
    if (!IsVariable(node))
        end = closed.position + static_cast<size_t>(node.m_ByteSize);
    else if (closed.knownEnd != kUnknownEnd)
        end = closed.knownEnd;
    else if (closed.searchNode == kNoNode && !node.m_IsArray)
        end = closed.searchPosition;
    if (end != kUnknownEnd && (node.m_MetaFlag & kAlignBytesFlag) != 0)
        end = AlignTo4(end);
    // A field whose span reads no count ends where its extent says, however much of it was read.
    if (end == kUnknownEnd && !m_Extents[closedNode].readsCounts)
        end = Advance(closed.position, m_Extents[closedNode].span[closed.position & 3]);
    m_Positions.pop_back();
    if (end == kUnknownEnd || m_Positions.empty())
        return;

    // The next search starts after it (the stored order is usually the running order).
    const size_t parentIndex = m_Positions.size() - 1;
    PositionEntry& parent = m_Positions[parentIndex];
    if (!m_Arrays.empty() && m_Arrays.back().owner == parentIndex)
    {
        if (closedNode != parent.node + 1)
        {
            // The next element starts where this one ended.
            ArrayEntry& array = m_Arrays.back();
            array.cachedElementIndex = array.elementIndex;
            array.cachedPosition = end;
        }
    }
    else if (parent.searchNode == closedNode)
    {
        parent.searchNode = NextSibling(closedNode);
        parent.searchPosition = end;
    }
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

int32_t TypeTreeReadTransfer::CheckArrayCount(int32_t count, uint32_t element, size_t dataPosition)
{
    if (count == 0 || m_Cache.IsOutOfBounds())
        return 0;
    const uint64_t left = dataPosition < RangeEnd() ? RangeEnd() - dataPosition : 0;
    // Elements of no stored bytes still take one each here, so a count never exceeds the bytes left.
    const uint64_t minimum = element != kNoNode ? std::max<uint64_t>(m_Extents[element].minimumSize, 1) : 0;
    if (count < 0 || minimum == 0 || static_cast<uint64_t>(count) > left / minimum)
    {
        // Reported through the bounds check (once per run); nothing is allocated for it.
        const uint64_t needed = count < 0 || minimum == 0 ? UINT64_MAX : static_cast<uint64_t>(count) * minimum;
        m_Cache.CheckBounds(dataPosition, needed > SIZE_MAX / 2 ? SIZE_MAX / 2 : static_cast<size_t>(needed));
        return 0;
    }
    return count;
}

int32_t TypeTreeReadTransfer::CheckRunningArrayCount(int32_t count, size_t runningMinimum, size_t runningSize)
{
    if (count <= 0 || m_Arrays.empty())
        return count;
    ArrayEntry& array = m_Arrays.back();
    const size_t dataPosition = array.dataPosition;
    const uint64_t left = dataPosition < RangeEnd() ? RangeEnd() - dataPosition : 0;
    const uint64_t needed = static_cast<uint64_t>(count) * std::max<uint64_t>(runningMinimum, 1);
    const uint64_t memory = static_cast<uint64_t>(count) * runningSize;
    if (needed <= left || memory / kReadAllocationFactor <= left)
        return count;
    m_Cache.CheckBounds(dataPosition, needed > SIZE_MAX / 2 ? SIZE_MAX / 2 : static_cast<size_t>(needed));
    array.count = 0;
    return 0;
}

size_t TypeTreeReadTransfer::SkipStoredField(uint32_t field, size_t position)
{
    ++m_SkippedFields;
    const TypeTreeNodeExtent& extent = m_Extents[field];
    if (!extent.readsCounts)
        return Advance(position, extent.span[position & 3]);
    const TypeTreeNode& node = Node(field);
    if (node.m_IsArray)
    {
        const uint32_t element = ArrayElement(field);
        const int32_t count = CheckArrayCount(ReadInt32At(position), element, position + 4);
        position = SkipStoredElements(element, position + 4, count);
    }
    else
    {
        // Runs of children that read no count are one step each.
        uint32_t child = FirstChild(field);
        while (child != kNoNode && !m_Cache.IsOutOfBounds())
        {
            const TypeTreeNodeExtent& c = m_Extents[child];
            if (c.readsCounts)
            {
                position = SkipStoredField(child, position);
                child = c.nextSibling;
            }
            else
            {
                position = Advance(position, c.runSpan[position & 3]);
                child = c.runEnd;
            }
        }
    }
    if (node.m_MetaFlag & kAlignBytesFlag)
        position = AlignTo4(position);
    return position;
}

size_t TypeTreeReadTransfer::SkipStoredElements(uint32_t element, size_t position, int64_t count)
{
    if (count <= 0 || element == kNoNode)
        return position;
    const TypeTreeNodeExtent& extent = m_Extents[element];
    if (!extent.readsCounts)
    {
        ++m_SkippedFields;
        return EndOfElements(extent, position, count);
    }
    for (int64_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        position = SkipStoredField(element, position);
    return position;
}

// ---- Arrays, raw bytes, streaming info ----------------------------------------------------------

bool TypeTreeReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    count = 0;
    if (FindField(name, typeName, typeName[0] == 'A' && std::strcmp(typeName, "Array") == 0 ? s_ArrayHint : 0, nullptr,
                  0) == 0)
        return false;
    const size_t arrayIndex = m_Positions.size() - 1;
    int32_t stored = 0;
    size_t dataPosition = m_Positions[arrayIndex].position + 4;
    PositionEntry& arrayEntry = m_Positions[arrayIndex];
    const uint32_t first = arrayEntry.searchNode;
    if (first != kNoNode && Node(first).m_NameStrOffset == s_SizeHint && Node(first).m_TypeStrOffset == s_IntHint &&
        Node(first).m_ByteSize == 4 && (Node(first).m_MetaFlag & kAlignBytesFlag) == 0)
    {
        // The usual layout, "size" ("int") first: what finding, reading and closing it would do.
        stored = ReadInt32At(arrayEntry.position);
        arrayEntry.searchNode = NextSibling(first);
        arrayEntry.searchPosition = dataPosition;
        m_DidReadLastProperty = true;
    }
    else
    {
        ConversionFunction* converter;
        const int sizeResult = Find("size", s_SizeHint, "int", s_IntHint, &converter, 0);
        if (sizeResult != 0)
        {
            dataPosition = m_Positions.back().position + 4;
            if (sizeResult > 0)
                TransferBasicData(stored);
            else if (converter != nullptr)
                converter(&stored, *this);
            EndTransfer();
        }
    }
    count = CheckArrayCount(stored, ArrayElement(m_Positions[arrayIndex].node), dataPosition);
    m_TypelessDataPosition = dataPosition;

    ArrayEntry& array = m_Arrays.emplace_back();
    array.elementIndex = 0;
    array.cachedElementIndex = INT32_MAX;
    array.cachedPosition = 0;
    array.owner = arrayIndex;
    array.count = count;
    array.dataPosition = dataPosition;
    return true;
}

void TypeTreeReadTransfer::EndArrayTransfer()
{
    if (!m_Arrays.empty())
    {
        // The array's end, when its elements tell it: none, all of one fixed size, or all reached.
        const ArrayEntry& array = m_Arrays.back();
        PositionEntry& entry = m_Positions[array.owner];
        const uint32_t element = ArrayElement(entry.node);
        if (array.count == 0)
        {
            entry.knownEnd = array.dataPosition;
        }
        else if (element != kNoNode)
        {
            if (!m_Extents[element].readsCounts)
                entry.knownEnd = EndOfElements(m_Extents[element], array.dataPosition, array.count);
            else if (array.cachedElementIndex == array.count && array.elementIndex == array.count)
                entry.knownEnd = array.cachedPosition;
        }
        m_Arrays.pop_back();
    }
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
    const int result = Find(name, 0, "StreamingInfo", 0, &converter, 1);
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

uint32_t TypeTreeReadTransfer::NextLayoutTypeId()
{
    static std::atomic<uint32_t> s_Next{1};
    return s_Next.fetch_add(1, std::memory_order_relaxed);
}

bool TypeTreeReadTransfer::IsSameLayout(const TypeTreeIterator& stored, const TypeTreeIterator& running)
{
    const TypeTreeNode& a = stored.GetNode();
    const TypeTreeNode& b = running.GetNode();
    if (a.m_ByteSize != b.m_ByteSize || a.m_Version != b.m_Version ||
        !TypeTreeReadTransfer::TextEquals(stored.TypeName(), running.TypeName()))
        return false;
    TypeTreeIterator ca = stored.Children();
    TypeTreeIterator cb = running.Children();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!IsEqual(ca, cb))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    return ca.IsNull() && cb.IsNull();
}
