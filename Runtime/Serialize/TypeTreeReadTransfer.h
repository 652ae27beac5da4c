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
// Cost: fields read in stored order are found by the first comparison (each search starts at the
// previous match); elements of variable size are reached from the previous element, not from the
// first; arrays of fixed-size elements are read without a name search per element, arrays of
// plain values as one block.
//
// Stored data is untrusted: positions are 64-bit, array counts are checked against the bytes
// left in the object before anything is allocated, and reads outside the object's range yield
// zeros with one corrupted-file message per run (BlockCacheReader).

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

class CacheReaderBase;
class Object;

class TypeTreeReadTransfer : public TransferBase
{
public:
    TypeTreeReadTransfer();

    // Reads the object stored at [byteStart, byteStart + byteSize) of the cache with the layout
    // `oldBaseType` (the stored root; its tree must outlive the read). False, and zeros read, when
    // the start is not 8-byte aligned.
    bool SetupRead(CacheReaderBase& cache, const TypeTreeIterator& oldBaseType, size_t byteStart, size_t byteSize,
                   uint32_t flags, MemLabelIdentifier label);
    // The final cursor position (checked against the range); the transfer may be set up again.
    size_t End();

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
        const int result = BeginTransfer(name, typeName, &converter, SerializeTraits<T>::IsBasicType() ? 0 : 1);
        if (result == 0)
            return;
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
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter, int compoundMarker);
    void EndTransfer();
    // Opens an array field and reads its element count; false when the field is absent.
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count);
    void EndArrayTransfer();

    // Number of stored fields skipped over so far (searches and element walks).
    uint64_t GetSkippedFieldCount() const { return m_SkippedFields; }

private:
    struct PositionEntry
    {
        TypeTreeIterator node;
        const char* typeName;
        size_t position;
        int32_t expectedVersion;
        size_t searchPosition;
        TypeTreeIterator searchNode;
    };
    struct ArrayEntry
    {
        int32_t elementIndex;
        int32_t cachedElementIndex;
        size_t cachedPosition;
        size_t owner; // index of the "Array" entry in the position stack
    };

    int BeginRoot(const char* name, const char* typeName);
    // Position after a stored field that starts at `position`.
    size_t SkipStoredField(const TypeTreeIterator& node, size_t position);
    int32_t ReadInt32At(size_t position);
    // The count checked against the bytes left after it; refused counts read as 0.
    int32_t CheckArrayCount(int32_t count, const TypeTreeIterator& element, size_t dataPosition);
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

    BlockCacheReader m_Cache;
    size_t m_ByteStart;
    size_t m_ByteSize;
    TypeTreeIterator m_OldBaseType;
    dynamic_array<PositionEntry> m_Positions;
    dynamic_array<ArrayEntry> m_Arrays;
    bool m_DidReadLastProperty;
    size_t m_TypelessDataPosition;
    uint64_t m_SkippedFields;
};

// Reads `object` from bytes in memory through a stored layout ([0, size) is the object).
// False when the data was out of bounds or the read ended past it.
bool ReadObjectWithTypeTree(Object& object, const TypeTree& storedTree, const void* data, size_t size, uint32_t flags);

// ---- Arrays ------------------------------------------------------------------------------------

template<class Element>
void TypeTreeReadTransfer::TransferContiguousElements(Element* elements, int32_t count)
{
    ConversionFunction* converter;
    const int result = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), &converter,
                                     SerializeTraits<Element>::IsBasicType() ? 0 : 1);
    if (result == 0)
        return;
    if (result == 2)
    {
        // Fixed-size elements: one entry, moved to each element in turn.
        const size_t top = m_Positions.size() - 1;
        const size_t base = m_Positions[top].position;
        const size_t stride = static_cast<size_t>(m_Positions[top].node.GetNode().m_ByteSize);
        if constexpr (SerializeTraits<Element>::IsBasicType())
        {
            if (stride == sizeof(Element))
            {
                m_Cache.ReadAt(elements, base, static_cast<size_t>(count) * sizeof(Element));
                if constexpr (sizeof(Element) > 1)
                    if (m_Flags & kSwapEndianess)
                        for (int32_t i = 0; i < count; ++i)
                            SwapEndianBytes(elements[i]);
                EndTransfer();
                return;
            }
        }
        const TypeTreeIterator firstChild = m_Positions[top].node.Children();
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            PositionEntry& entry = m_Positions[top];
            entry.position = entry.searchPosition = base + static_cast<size_t>(i) * stride;
            entry.searchNode = firstChild;
            SerializeTraits<Element>::Transfer(elements[i], *this);
        }
        EndTransfer();
        return;
    }
    TransferElement(elements[0], result, converter);
    for (int32_t i = 1; i < count; ++i)
    {
        const int r = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), &converter,
                                    SerializeTraits<Element>::IsBasicType() ? 0 : 1);
        if (r == 0)
            return;
        TransferElement(elements[i], r, converter);
    }
}

template<class Element, class Insert>
void TypeTreeReadTransfer::TransferElementsOneByOne(int32_t count, Insert insert)
{
    for (int32_t i = 0; i < count; ++i)
    {
        ConversionFunction* converter;
        const int r = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), &converter,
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
    data.clear();
    TransferElementsOneByOne<Element>(count, [&data](Element&& e) { data.insert(data.end(), std::move(e)); });
    EndArrayTransfer();
}
