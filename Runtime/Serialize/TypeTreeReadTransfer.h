#pragma once
// TypeTreeReadTransfer: reads an object whose stored layout (a stored TypeTree) differs from the
// running one. Each field the running transfer function asks for is looked up by name among the
// stored node's children (or under an old name, RegisterAllowNameConversion), read from its stored
// position, converted when its stored type differs (RegisterConverter), and left at its current
// value when absent.
//
//     TypeTreeReadTransfer transfer;
//     if (transfer.SetupRead(cache, storedTree.Root(), byteStart, byteSize, flags, object.GetMemoryLabel()))
//         object.VirtualRedirectTransfer(transfer);      // root "Base", then the class's fields
//     size_t end = transfer.End();
//
// In a transfer function (the protocol every kind follows):
//
//     transfer.Transfer(m_Speed, "m_Speed");
//     if (transfer.DidReadLastProperty()) ...             // only when it was stored
//     if (transfer.IsVersionSmallerOrEqual(2)) ...        // the stored node's version
//
// Cost: an object (or value) whose stored layout is exactly the running one is read in sequence by
// the binary read; the comparison runs once per stored tree and flags (remembered in the tree).
// Otherwise fields read in stored order are found by the first comparison (each search starts
// after the previous match); elements of variable size are reached from the previous element, not
// from the first; arrays of fixed-size elements are read without a name search per element, and
// arrays of plain values or of structures stored as laid out in memory as one block.
//
// Stored data is untrusted (the readers' contract, TypeTreeReadTransfer.cpp): positions are
// 64-bit, array counts are checked against the bytes left in the object before anything is
// allocated, and reads outside the object's range yield zeros with one corrupted-file message per
// run (BlockCacheReader).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

class CacheReaderBase;

class TypeTreeReadTransfer : public TransferBase
{
public:
    TypeTreeReadTransfer();
    TypeTreeReadTransfer(const TypeTreeReadTransfer&) = delete;
    TypeTreeReadTransfer& operator=(const TypeTreeReadTransfer&) = delete;

    // Reads the object stored at [byteStart, byteStart + byteSize) of the cache with the layout
    // `oldBaseType` (the stored root; its tree must outlive the read). False, and zeros read, when
    // the start is not 8-byte aligned.
    bool SetupRead(CacheReaderBase& cache, const TypeTreeIterator& oldBaseType, size_t byteStart, size_t byteSize,
                   uint32_t flags, MemLabelIdentifier label);
    // The final position (checked against the range): the furthest the read went.
    // The transfer may be set up again.
    size_t End();
    // Whether a read left the object's range (or the data): the corrupted-file report was logged.
    bool IsOutOfBounds() const { return m_Cache.IsOutOfBounds() || m_SequentialOutOfBounds; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsReadingPPtr() { return true; }
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }
    BlockCacheReader& GetCachedReader() { return m_Cache; }

    // Positions come from the stored tree: nothing to align.
    void Align() {}

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;
    // The running type name of the current field (old-field-name lookups of its children use it);
    // the text must outlive the field's transfer.
    void SetCurrentTypeName(const char* typeName);

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        ConversionFunction* converter;
        const int result =
            FindField(name, typeName, TypeHint<T>(typeName), &converter, SerializeTraits<T>::IsBasicType() ? 0 : 1);
        if (result == 0)
            return;
        if constexpr (!SerializeTraits<T>::IsBasicType())
        {
            // A whole object (or value) stored exactly as the running code writes it: read in sequence.
            if (result > 0 && m_Positions.size() == 1 && IsStoredAsRunningTree<T>([&](TypeTree& running) {
                    T value = T();
                    TypeTreeBuildTransfer build(running, m_Flags);
                    build.TransferWithTypeString(value, name, typeName);
                }))
            {
                ReadSequentially([&](auto& binary) { SerializeTraits<T>::Transfer(data, binary); });
                EndTransfer();
                return;
            }
        }
        if constexpr (IsBlockType<T>())
        {
            // Stored exactly as the running type lays it out in memory: one copy.
            if (result == 2 && IsStoredAsRunningLayout<T>())
            {
                m_Cache.ReadAt(&data, m_Positions.back().position, sizeof(T));
                EndTransfer();
                return;
            }
        }
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }
    // The current stored field's bytes (swapped under kSwapEndianess).
    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any stored byte but 0 is true (see BlockCacheReader::Read).
            uint8_t byte = 0;
            m_Cache.ReadAt(&byte, m_Positions.back().position, 1);
            data = byte != 0;
            return;
        }
        m_Cache.ReadAt(&data, m_Positions.back().position, sizeof(T));
        if constexpr (sizeof(T) > 1)
            if (m_Flags & kSwapEndianess)
                SwapEndianBytes(data);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags = kNoTransferFlags);
    template<class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags = kNoTransferFlags);

    // Raw byte blocks: the stored count (0 when absent or refused), then the bytes.
    void TransferTypelessData(uint32_t& byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void ReadArrayData(uint32_t byteCount, void* destination);
    void TransferTypelessDataBytes(uint32_t byteCount, void* data) { ReadArrayData(byteCount, data); }

    void TransferStreamingInfo(StreamingInfo& info, const char* name);

    // The root of an engine object (IMPLEMENT_OBJECT_SERIALIZE): "Base" of the object's class name.
    template<class T>
    void TransferObject(T& object)
    {
        ConversionFunction* converter;
        const int result = BeginTransfer("Base", object.GetType()->className, &converter, 1);
        if (result == 0)
            return;
        // Stored exactly as the running code writes it: read in sequence. (A layout that depends
        // on the instance, a script behaviour's, is not the class's to remember.)
        if (result > 0 && m_Positions.size() == 1 && !object.HasInstanceSpecificLayout() &&
            IsStoredAsRunningTree<T>([&](TypeTree& running) {
                TypeTreeBuildTransfer build(running, m_Flags);
                build.DescribeObject(object);
            }))
        {
            ReadSequentially([&](auto& binary) { object.Transfer(binary); });
            EndTransfer();
            return;
        }
        if (result > 0)
            object.Transfer(*this);
        else if (converter != nullptr)
            converter(&object, *this);
        EndTransfer();
    }

    // Finds the field among the current stored node's children. 0: absent (nothing pushed);
    // 1: read its fields or bytes; 2: as 1, and the field is one fixed-size block; -1: stored with
    // another type, `converter` (when given) gets the registered conversion or null. Every
    // non-zero result is closed with EndTransfer.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter, int compoundMarker)
    {
        return Find(name, 0, typeName, 0, converter, compoundMarker);
    }
    void EndTransfer()
    {
        // Inline for a fixed-size field that is not an array element: the next search starts after it.
        const size_t count = m_Positions.size();
        if (count >= 2)
        {
            const PositionEntry& closed = m_Positions[count - 1];
            const TypeTreeNode& node = Node(closed.node);
            if (node.m_ByteSize >= 0 && (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0 &&
                (m_Arrays.empty() || m_Arrays.back().owner != count - 2))
            {
                size_t end = closed.position + static_cast<size_t>(node.m_ByteSize);
                if (node.m_MetaFlag & kAlignBytesFlag)
                    end = (end + 3) & ~size_t(3);
                const uint32_t closedNode = closed.node;
                m_Positions.pop_back();
                m_DidReadLastProperty = true;
                PositionEntry& parent = m_Positions[count - 2];
                if (parent.searchNode == closedNode)
                {
                    parent.searchNode = NextSibling(closedNode);
                    parent.searchPosition = end;
                }
                return;
            }
        }
        EndTransferSlow();
    }
    // Opens an array field and reads its element count; false when the field is absent.
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count);
    void EndArrayTransfer();

    // Empties the registry of RegisterConverter.
    static void ClearConverters() { ::ClearConverters(); }

    // The offset | kCommonStringBit of a common string; 0 for any other text.
    static uint32_t CommonTypeOffset(const char* text);

    // Number of stored fields skipped over so far (searches and element walks).
    uint64_t GetSkippedFieldCount() const { return m_SkippedFields; }

private:
    // A stack that starts in the transfer itself and moves to the heap (label Serialization) only
    // beyond its first kInline entries: a read costs no allocation in the common case.
    template<class T, size_t kInline>
    class Stack
    {
    public:
        Stack() : m_Data(m_Inline), m_Size(0), m_Capacity(kInline) {}
        ~Stack()
        {
            if (m_Data != m_Inline)
                LabeledFree(m_Data, kMemSerialization);
        }
        Stack(const Stack&) = delete;
        Stack& operator=(const Stack&) = delete;

        bool empty() const { return m_Size == 0; }
        size_t size() const { return m_Size; }
        void clear() { m_Size = 0; }
        T& operator[](size_t i) { return m_Data[i]; }
        const T& operator[](size_t i) const { return m_Data[i]; }
        T& back() { return m_Data[m_Size - 1]; }
        const T& back() const { return m_Data[m_Size - 1]; }
        void pop_back() { --m_Size; }
        T& emplace_back()
        {
            if (m_Size == m_Capacity)
                Grow();
            return m_Data[m_Size++];
        }

    private:
        void Grow()
        {
            T* fresh = static_cast<T*>(LabeledMalloc(m_Capacity * 2 * sizeof(T), alignof(T) < 16 ? 16 : alignof(T),
                                                     kMemSerialization, 0, __FILE__, __LINE__));
            std::memcpy(static_cast<void*>(fresh), m_Data, m_Size * sizeof(T));
            if (m_Data != m_Inline)
                LabeledFree(m_Data, kMemSerialization);
            m_Data = fresh;
            m_Capacity *= 2;
        }

        T* m_Data;
        size_t m_Size;
        size_t m_Capacity;
        T m_Inline[kInline];
    };

    static constexpr uint64_t kReadAllocationFactor = 8;
    static constexpr size_t kUnknownEnd = SIZE_MAX;
    static constexpr uint32_t kNoNode = UINT32_MAX;

    // Nodes are indices into the stored tree (one tree per read).
    struct PositionEntry
    {
        uint32_t node;
        uint32_t searchNode; // where the next child search starts (kNoNode: after the last)
        size_t position;     // absolute position of the field's stored data
        size_t searchPosition;
        size_t knownEnd;       // where the field's data ends, when the array code knows it
        uint32_t furthestNode; // the furthest child whose position is known (kNoNode: none yet)
        size_t furthestPosition;
        const char* typeName; // the running type name
        int32_t expectedVersion;
    };
    struct ArrayEntry
    {
        int32_t elementIndex;
        int32_t cachedElementIndex;
        size_t cachedPosition;
        size_t owner; // index of the "Array" entry in the position stack
        int32_t count;
        size_t dataPosition;
    };

    const TypeTreeNode& Node(uint32_t index) const { return m_Nodes[index]; }
    uint32_t FirstChild(uint32_t index) const
    {
        const uint32_t next = index + 1;
        return next < m_NodeCount && m_Nodes[next].m_Level == m_Nodes[index].m_Level + 1 ? next : kNoNode;
    }
    uint32_t NextSibling(uint32_t index) const { return m_Extents[index].nextSibling; }
    // The element node of an array node (the child after "size"); kNoNode when missing.
    uint32_t ArrayElement(uint32_t arrayNode) const
    {
        const uint32_t size = FirstChild(arrayNode);
        return size == kNoNode ? kNoNode : NextSibling(size);
    }

    // A name and a type name are compared by their common-string offsets when both have one
    // (`nameHint`, `typeHint`: offset | kCommonStringBit, or 0), else as text.
    int Find(const char* name, uint32_t nameHint, const char* typeName, uint32_t typeHint,
             ConversionFunction** converter, int compoundMarker);
    // Find for a named field, inline when the field is the next one stored (the usual case).
    int FindField(const char* name, const char* typeName, uint32_t typeHint, ConversionFunction** converter,
                  int compoundMarker)
    {
        if (!m_Positions.empty())
        {
            PositionEntry& parent = m_Positions.back();
            const uint32_t child = parent.searchNode;
            if (child != kNoNode && !Node(parent.node).m_IsArray &&
                TextEquals(m_Tree->GetString(Node(child).m_NameStrOffset), name))
            {
                const TypeTreeNode& node = Node(child);
                const bool typeMatches = (compoundMarker & 1) != 0 ||
                                         (typeHint != 0 && (node.m_TypeStrOffset & TypeTree::kCommonStringBit) != 0
                                              ? node.m_TypeStrOffset == typeHint
                                              : TextEquals(m_Tree->GetString(node.m_TypeStrOffset), typeName));
                if (typeMatches)
                {
                    m_DidReadLastProperty = false;
                    if (converter != nullptr)
                        *converter = nullptr;
                    const size_t position = parent.searchPosition;
                    PositionEntry& entry = m_Positions.emplace_back();
                    entry.node = child;
                    entry.searchNode = FirstChild(child);
                    entry.position = position;
                    entry.furthestNode = kNoNode;
                    entry.searchPosition = position;
                    entry.knownEnd = kUnknownEnd;
                    entry.typeName = typeName;
                    entry.expectedVersion = 1;
                    if (node.m_ByteSize < 0)
                        return 1;
                    return (node.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) == 0 ? 2 : 1;
                }
            }
        }
        return Find(name, 0, typeName, typeHint, converter, compoundMarker);
    }

public:
    // Field names are short: a byte loop beats a library call.
    static bool TextEquals(const char* a, const char* b)
    {
        if (a == b)
            return true;
        while (*a == *b)
        {
            if (*a == 0)
                return true;
            ++a;
            ++b;
        }
        return false;
    }

private:
    int BeginRoot(const char* name, const char* typeName);
    void EndTransferSlow();
    // The common-string offset of a basic type's own name (once per type); 0 otherwise.
    template<class T>
    static uint32_t TypeHint(const char* typeName)
    {
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            static const uint32_t hint = CommonTypeOffset(SerializeTraits<T>::GetTypeString());
            return typeName == SerializeTraits<T>::GetTypeString() ? hint : 0;
        }
        else
        {
            return 0;
        }
    }

    // Position after a stored field that starts at `position`. The work is bounded by the bytes
    // stepped over: a field that reads no count is one step whatever it holds, and each field
    // that reads counts takes at least the 4 bytes of a count.
    size_t SkipStoredField(uint32_t node, size_t position);
    // Position after `count` consecutive elements of node `element` from `position`: one step for
    // elements that read no count (each then spans the same as the one before, or all align
    // alike), else one walk per element.
    size_t SkipStoredElements(uint32_t element, size_t position, int64_t count);
    int32_t ReadInt32At(size_t position);
    // The count checked against the bytes left after it, each element taking at least its stored
    // minimum (at least one byte); refused counts read as 0.
    int32_t CheckArrayCount(int32_t count, uint32_t element, size_t dataPosition);
    // The count checked for the running container before it is sized: accepted when the binary
    // read would accept it (`count` elements of at least `runningMinimum` bytes each fit in the
    // bytes left after the count), or when the elements (`runningSize` bytes each) take at most
    // kReadAllocationFactor times those bytes: a stored element may be narrower than the running
    // one (a widened integer, a reference of an older format, fields added since), but never so
    // much that the container outgrows its input. A refused count is reported as a corrupted
    // file and reads as 0.
    int32_t CheckRunningArrayCount(int32_t count, size_t runningMinimum, size_t runningSize);
    size_t RangeEnd() const { return m_ByteStart + m_ByteSize; }

    // One element after BeginTransfer("data", ...) answered `result`.
    template<class T>
    void TransferElement(T& element, int result, ConversionFunction* converter)
    {
        if (result > 0)
            SerializeTraits<T>::Transfer(element, *this);
        else if (converter != nullptr)
            converter(&element, *this);
        EndTransfer();
    }
    template<class Element>
    void TransferContiguousElements(Element* elements, int32_t count);
    template<class Element, class Insert>
    void TransferElementsOneByOne(int32_t count, Insert insert);

    // A structure whose memory bytes are its serialized bytes (DECLARE_SERIALIZE_OPTIMIZE_TRANSFER).
    template<class T>
    static constexpr bool IsBlockType()
    {
        return !SerializeTraits<T>::IsBasicType() && SerializeTraits<T>::AllowTransferOptimization();
    }
    // The layout memo of stored nodes (TypeTree::GetLayoutMemo): a running type's number, whether
    // the node's subtree equals its layout, and the transfer flags the layout was built with.
    static uint32_t NextLayoutTypeId();
    template<class T>
    static uint32_t LayoutTypeId()
    {
        static const uint32_t id = NextLayoutTypeId();
        return id;
    }
    // 1: the current stored node holds the running layout of the type, 0: it does not, -1: unknown.
    int RecallLayout(uint32_t typeId) const
    {
        const uint64_t memo = m_Tree->GetLayoutMemo(m_Positions.back().node);
        if (static_cast<uint32_t>(memo >> 33) != typeId || static_cast<uint32_t>(memo) != m_Flags)
            return -1;
        return static_cast<int>((memo >> 32) & 1);
    }
    void RememberLayout(uint32_t typeId, bool same)
    {
        m_Tree->SetLayoutMemo(m_Positions.back().node,
                              (uint64_t(typeId) << 33) | (uint64_t(same ? 1 : 0) << 32) | m_Flags);
    }
    // Whether the current stored node (of a fixed size, without alignment) holds T exactly as the
    // running code lays T out in memory, in the running byte order.
    template<class T>
    bool IsStoredAsRunningLayout()
    {
        if (m_Flags & kSwapEndianess)
            return false;
        const uint32_t typeId = LayoutTypeId<T>();
        const int known = RecallLayout(typeId);
        if (known >= 0)
            return known == 1;
        T value = T();
        TypeTree running(kMemTempAlloc);
        TypeTreeBuildTransfer build(running, m_Flags);
        build.Transfer(value, "data");
        const bool same = Node(m_Positions.back().node).m_ByteSize == static_cast<int32_t>(sizeof(T)) &&
                          IsSameLayout(TypeTreeIterator(m_Tree, m_Positions.back().node), running.Root());
        RememberLayout(typeId, same);
        return same;
    }
    // Whether the current stored node holds the layout the running code would write for `value`;
    // the running layout is built (by `describe`) once per stored tree.
    template<class T, class Describe>
    bool IsStoredAsRunningTree(Describe describe)
    {
        const uint32_t typeId = LayoutTypeId<T>();
        const int known = RecallLayout(typeId);
        if (known >= 0)
            return known == 1;
        TypeTree running(kMemTempAlloc);
        describe(running);
        const bool same = IsSameLayout(TypeTreeIterator(m_Tree, m_Positions.back().node), running.Root());
        RememberLayout(typeId, same);
        return same;
    }
    // Reads the current field with the binary read from its stored position (`read` gets the
    // binary transfer), when the stored layout is the running one.
    template<class Read>
    void ReadSequentially(Read read)
    {
        PositionEntry& entry = m_Positions.back();
        if (m_Flags & kSwapEndianess)
            entry.knownEnd = ReadSequentiallyWith<true>(entry.position, read);
        else
            entry.knownEnd = ReadSequentiallyWith<false>(entry.position, read);
    }
    template<bool kSwap, class Read>
    size_t ReadSequentiallyWith(size_t position, Read read)
    {
        BinaryReadTransfer<kSwap> binary;
        binary.SetupRead(*m_Cache.GetCacheReader(), m_ByteStart, m_ByteSize, m_Flags, m_MemLabel);
        binary.SetUserData(m_UserData);
        binary.GetCachedReader().LockBlock(position);
        read(binary);
        m_SequentialOutOfBounds |= binary.GetCachedReader().IsOutOfBounds();
        const size_t end = binary.End();
        if (end > m_SequentialEnd)
            m_SequentialEnd = end;
        return end;
    }
    // IsEqual, except for the field names of the two roots.
    static bool IsSameLayout(const TypeTreeIterator& stored, const TypeTreeIterator& running);

    static const uint32_t s_DataHint;

    BlockCacheReader m_Cache;
    size_t m_ByteStart;
    size_t m_ByteSize;
    TypeTreeIterator m_OldBaseType;
    const TypeTree* m_Tree;
    const TypeTreeNode* m_Nodes;
    const TypeTreeNodeExtent* m_Extents;
    uint32_t m_NodeCount;
    Stack<PositionEntry, 64> m_Positions;
    Stack<ArrayEntry, 32> m_Arrays;
    bool m_DidReadLastProperty;
    size_t m_TypelessDataPosition;
    uint64_t m_SkippedFields;
    size_t m_SequentialEnd;
    bool m_SequentialOutOfBounds;
};

// ---- Arrays ------------------------------------------------------------------------------------

template<class Element>
void TypeTreeReadTransfer::TransferContiguousElements(Element* elements, int32_t count)
{
    ConversionFunction* converter;
    const char* elementType = SerializeTraits<Element>::GetTypeString();
    const int compound = SerializeTraits<Element>::IsBasicType() ? 0 : 1;
    const int result = Find("data", s_DataHint, elementType, TypeHint<Element>(elementType), &converter, compound);
    if (result == 0)
        return;
    if (result == 2)
    {
        // Fixed-size elements: one entry, moved to each element in turn.
        const size_t top = m_Positions.size() - 1;
        const size_t base = m_Positions[top].position;
        const size_t stride = static_cast<size_t>(Node(m_Positions[top].node).m_ByteSize);
        // Plain values, or structures stored exactly as laid out in memory: one block.
        bool oneBlock = false;
        if constexpr (SerializeTraits<Element>::IsBasicType())
            oneBlock = stride == sizeof(Element);
        else if constexpr (IsBlockType<Element>())
            oneBlock = IsStoredAsRunningLayout<Element>();
        if (oneBlock)
        {
            m_Cache.ReadAt(elements, base, static_cast<size_t>(count) * sizeof(Element));
            if constexpr (std::is_same_v<Element, bool>)
                NormalizeStoredBools(elements, static_cast<size_t>(count));
            if constexpr (SerializeTraits<Element>::IsBasicType() && sizeof(Element) > 1)
                if (m_Flags & kSwapEndianess)
                    for (int32_t i = 0; i < count; ++i)
                        SwapEndianBytes(elements[i]);
            m_Arrays.back().elementIndex = count;
            EndTransfer();
            return;
        }
        const uint32_t firstChild = FirstChild(m_Positions[top].node);
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            PositionEntry& entry = m_Positions[top];
            entry.position = entry.searchPosition = base + static_cast<size_t>(i) * stride;
            entry.searchNode = firstChild;
            entry.furthestNode = kNoNode;
            SerializeTraits<Element>::Transfer(elements[i], *this);
        }
        m_Arrays.back().elementIndex = count;
        EndTransfer();
        return;
    }
    TransferElement(elements[0], result, converter);
    for (int32_t i = 1; i < count; ++i)
    {
        const int r = Find("data", s_DataHint, elementType, TypeHint<Element>(elementType), &converter, compound);
        if (r == 0)
            return;
        TransferElement(elements[i], r, converter);
    }
}

template<class Element, class Insert>
void TypeTreeReadTransfer::TransferElementsOneByOne(int32_t count, Insert insert)
{
    const char* elementType = SerializeTraits<Element>::GetTypeString();
    for (int32_t i = 0; i < count; ++i)
    {
        ConversionFunction* converter;
        const int r = Find("data", s_DataHint, elementType, TypeHint<Element>(elementType), &converter,
                           SerializeTraits<Element>::IsBasicType() ? 0 : 1);
        if (r == 0)
            return;
        Element element{};
        TransferElement(element, r, converter);
        insert(std::move(element));
    }
}

template<class Container>
void TypeTreeReadTransfer::TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
{
    typedef SerializeContainerTraits<Container> ContainerTraits;
    typedef typename ContainerTraits::value_type Element;
    int32_t count = 0;
    // Absent: the container keeps its value, as every other absent field does.
    if (!BeginArrayTransfer("Array", "Array", count))
        return;
    count = CheckRunningArrayCount(count, SerializeTraits<Element>::MinimumSerializedSize(), sizeof(Element));
    if constexpr (ContainerTraits::kContiguous)
    {
        ContainerTraits::ResizeForRead(data, static_cast<size_t>(count), m_MemLabel);
        if (count > 0)
            TransferContiguousElements(&data[0], count);
    }
    else
    {
        data.clear();
        TransferElementsOneByOne<Element>(count, [&data](Element&& e) { data.insert(data.end(), std::move(e)); });
    }
    EndArrayTransfer();
}

template<class Map>
void TypeTreeReadTransfer::TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags)
{
    typedef std::pair<typename Map::key_type, typename Map::mapped_type> Element;
    int32_t count = 0;
    if (!BeginArrayTransfer("Array", "Array", count))
        return;
    count = CheckRunningArrayCount(count,
                                   SerializeTraits<typename Map::key_type>::MinimumSerializedSize() +
                                       SerializeTraits<typename Map::mapped_type>::MinimumSerializedSize(),
                                   sizeof(Element));
    data.clear();
    TransferElementsOneByOne<Element>(count, [&data](Element&& e) { data.insert(data.end(), std::move(e)); });
    EndArrayTransfer();
}
