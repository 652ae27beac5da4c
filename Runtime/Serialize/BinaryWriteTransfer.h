#pragma once
// BinaryWriteTransfer: writes each field's bytes, in transfer order and native byte order,
// through a BlockCacheWriter. Arrays are an int32 count and the elements; strings and raw byte
// blocks are followed by alignment to 4.
//
//     MemoryCacheWriter sink(buffer);
//     BinaryWriteTransfer transfer;
//     transfer.SetupWrite(sink, flags, kTargetPlatformInMemory);
//     object.VirtualRedirectTransfer(transfer);
//     transfer.CompleteWriting();
//
// WriteObjectToMemory (Runtime/Persistence/TransferUtility.h) does exactly that for one object.

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "Runtime/Serialize/BlockCacheWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamingInfo.h"

class CacheWriterBase;

class BinaryWriteTransfer : public TransferBase
{
public:
    BinaryWriteTransfer() : m_TargetPlatform(kTargetPlatformInMemory) {}

    void SetupWrite(CacheWriterBase& cache, uint32_t flags, int32_t targetPlatform);
    bool CompleteWriting() { return m_Cache.CompleteWriting(); }

    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsWritingPPtr() { return true; }
    // The write keeps native order whatever the flags say.
    static constexpr bool ConvertEndianess() { return false; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    BlockCacheWriter& GetCachedWriter() { return m_Cache; }

    void Align() { m_Cache.Align4(); }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        // A structure whose memory is its serialized form moves as one value.
        if constexpr (!SerializeTraits<T>::IsBasicType() && SerializeTraits<T>::AllowTransferOptimization() &&
                      std::is_trivially_copyable_v<T>)
            m_Cache.Write(data);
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
        m_Cache.Write(data);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags = kNoTransferFlags);
    template<class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags = kNoTransferFlags);

    // Raw byte blocks: the count, then the bytes (WriteArrayData), then alignment.
    void TransferTypelessData(uint32_t& byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        m_Cache.Write(byteCount);
    }
    void WriteArrayData(uint32_t byteCount, const void* source)
    {
        m_Cache.WriteLarge(source, byteCount);
        m_Cache.Align4();
    }
    // The direction-neutral form of ReadArrayData / WriteArrayData.
    void TransferTypelessDataBytes(uint32_t byteCount, void* data) { WriteArrayData(byteCount, data); }

    void TransferStreamingInfo(StreamingInfo& info, const char* name)
    {
        Transfer(info.offset, "offset");
        Transfer(info.size, "size");
        Transfer(info.path, "path");
        m_Cache.Align4();
    }

private:
    BlockCacheWriter m_Cache;
    int32_t m_TargetPlatform;
};

template<class Container>
void BinaryWriteTransfer::TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
{
    typedef typename SerializeContainerTraits<Container>::value_type Element;
    int32_t count = static_cast<int32_t>(std::size(data));
    m_Cache.Write(count);
    if constexpr (SerializeContainerTraits<Container>::kContiguous &&
                  SerializeTraits<Element>::AllowTransferOptimization())
    {
        if (count > 0)
            m_Cache.WriteLarge(std::data(data), static_cast<size_t>(count) * sizeof(Element));
    }
    else
    {
        for (auto& element : data)
            SerializeTraits<Element>::Transfer(const_cast<Element&>(element), *this);
    }
}

template<class Map>
void BinaryWriteTransfer::TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags)
{
    typedef typename Map::key_type Key;
    typedef typename Map::mapped_type Value;
    int32_t count = static_cast<int32_t>(data.size());
    m_Cache.Write(count);
    for (auto& entry : data)
    {
        SerializeTraits<Key>::Transfer(const_cast<Key&>(entry.first), *this);
        SerializeTraits<Value>::Transfer(entry.second, *this);
    }
}
