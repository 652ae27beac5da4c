#pragma once
// BinaryReadTransfer<kSwap>: reads each field's bytes, in transfer order, through a
// BlockCacheReader. BinaryReadTransfer<false> reads data of the running byte order,
// BinaryReadTransfer<true> data of the other one (every scalar wider than a byte is reversed;
// byte arrays and raw blocks never are).
//
//     MemoryCacheReader source(buffer);
//     BinaryReadTransfer<false> transfer;
//     transfer.SetupRead(source, 0, buffer.size(), flags, object.GetMemoryLabel());
//     object.VirtualRedirectTransfer(transfer);
//     size_t end = transfer.End();        // bytes consumed; compare with what was expected
//
// Counts come from untrusted data: an array count that cannot fit in the bytes left in the range
// is refused (reported as a corrupted file, read as 0) before anything is allocated.

#include <cstdint>
#include <type_traits>

#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamingInfo.h"

class CacheReaderBase;

template<bool kSwap>
class BinaryReadTransfer : public TransferBase
{
public:
    // Returns false (and reads zeros) when the start position is misaligned.
    bool SetupRead(CacheReaderBase& cache, size_t position, size_t size, uint32_t flags, MemLabelIdentifier label)
    {
        m_Flags = flags;
        m_MemLabel = label;
        return m_Cache.InitRead(cache, position, size);
    }
    // Final position of the run.
    size_t End() { return m_Cache.End(); }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsReadingPPtr() { return true; }
    static constexpr bool ConvertEndianess() { return kSwap; }
    bool DidReadLastProperty() const { return true; }
    BlockCacheReader& GetCachedReader() { return m_Cache; }

    void Align() { m_Cache.Align4(); }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        // A structure whose memory is its serialized form moves as one value in native order.
        if constexpr (!kSwap && !SerializeTraits<T>::IsBasicType() && SerializeTraits<T>::AllowTransferOptimization() &&
                      std::is_trivially_copyable_v<T>)
            m_Cache.Read(data);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Read(data);
        if constexpr (kSwap && sizeof(T) > 1)
            SwapEndianBytes(data);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags = kNoTransferFlags);
    template<class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags = kNoTransferFlags);

    // Raw byte blocks: reads the count (refused as 0 when larger than the bytes left), so the
    // owner can allocate; then ReadArrayData reads the bytes (or skips them for a null
    // destination) and aligns.
    void TransferTypelessData(uint32_t& byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void ReadArrayData(uint32_t byteCount, void* destination);
    void TransferTypelessDataBytes(uint32_t byteCount, void* data) { ReadArrayData(byteCount, data); }
    // Bytes moved as one block, without alignment.
    void ReadDirect(void* destination, size_t byteCount) { m_Cache.ReadLarge(destination, byteCount); }

    void TransferStreamingInfo(StreamingInfo& info, const char* name)
    {
        Transfer(info.offset, "offset");
        Transfer(info.size, "size");
        Transfer(info.path, "path");
        m_Cache.Align4();
    }

    // Reads an element count and checks that count elements of at least minimumElementSize bytes
    // each fit in what is left of the range; refused counts read as 0.
    int32_t ReadArrayCount(size_t minimumElementSize)
    {
        int32_t count = 0;
        TransferBasicData(count);
        return BoundArrayCount(count, minimumElementSize);
    }
    // The same check for a count the data gave in a field of its own (an animation record's count
    // ahead of its offset-pointer array): count itself when it fits, else 0 after the report.
    int32_t BoundArrayCount(int32_t count, size_t minimumElementSize)
    {
        // The locked block never passes the range end: a count that fits in it fits in the range.
        if (count >= 0 &&
            static_cast<size_t>(count) <= m_Cache.GetBytesLeftInBlock() / (minimumElementSize ? minimumElementSize : 1))
            return count;
        if (count >= 0 &&
            static_cast<uint64_t>(count) * (minimumElementSize ? minimumElementSize : 1) <= m_Cache.GetRemainingBytes())
            return count;
        return RefuseArrayCount(count, minimumElementSize);
    }

private:
    int32_t RefuseArrayCount(int32_t count, size_t minimumElementSize);

    BlockCacheReader m_Cache;
};

extern template class BinaryReadTransfer<false>;
extern template class BinaryReadTransfer<true>;

template<bool kSwap>
template<class Container>
void BinaryReadTransfer<kSwap>::TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
{
    typedef SerializeContainerTraits<Container> ContainerTraits;
    typedef typename ContainerTraits::value_type Element;
    const int32_t count = ReadArrayCount(SerializeTraits<Element>::MinimumSerializedSize());
    if constexpr (ContainerTraits::kContiguous)
    {
        if constexpr (requires { ContainerTraits::CanAssignStored(data, size_t(0)); })
        {
            if (ContainerTraits::CanAssignStored(data, static_cast<size_t>(count)))
            {
                if (const uint8_t* bytes = m_Cache.TakeInBlock(static_cast<size_t>(count)))
                {
                    ContainerTraits::AssignStored(data, bytes, static_cast<size_t>(count));
                    return;
                }
            }
        }
        ContainerTraits::ResizeForRead(data, static_cast<size_t>(count), m_MemLabel);
        if (count == 0)
            return;
        Element* elements = &data[0];
        if constexpr (SerializeTraits<Element>::AllowTransferOptimization() &&
                      (!kSwap || SerializeTraits<Element>::IsBasicType()))
        {
            m_Cache.ReadLarge(elements, static_cast<size_t>(count) * sizeof(Element));
            if constexpr (std::is_same_v<Element, bool>)
                NormalizeStoredBools(elements, static_cast<size_t>(count));
            if constexpr (kSwap && sizeof(Element) > 1)
                for (int32_t i = 0; i < count; ++i)
                    SwapEndianBytes(elements[i]);
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
                SerializeTraits<Element>::Transfer(elements[i], *this);
        }
    }
    else
    {
        data.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            Element element{};
            SerializeTraits<Element>::Transfer(element, *this);
            data.insert(data.end(), std::move(element));
        }
    }
}

template<bool kSwap>
template<class Map>
void BinaryReadTransfer<kSwap>::TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags)
{
    typedef typename Map::key_type Key;
    typedef typename Map::mapped_type Value;
    const int32_t count =
        ReadArrayCount(SerializeTraits<Key>::MinimumSerializedSize() + SerializeTraits<Value>::MinimumSerializedSize());
    data.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        std::pair<Key, Value> entry{};
        SerializeTraits<Key>::Transfer(entry.first, *this);
        SerializeTraits<Value>::Transfer(entry.second, *this);
        data.insert(data.end(), std::move(entry));
    }
}
