#pragma once
// MemoryCacheReader: a CacheReaderBase over bytes in memory (the caller's), in 256-byte blocks.
//
//     MemoryCacheReader source(bytes);               // a dynamic_array<uint8_t>, or (data, size)
//     BinaryReadTransfer<false> transfer;
//     transfer.SetupRead(source, 0, source.GetFileLength(), 0, kMemDefault);

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class MemoryCacheReader : public CacheReaderBase
{
public:
    enum
    {
        kCacheSize = 256
    };

    explicit MemoryCacheReader(const dynamic_array<uint8_t>& buffer)
        : m_Data(buffer.data()), m_Size(buffer.size()), m_LockCount(0)
    {
    }
    MemoryCacheReader(const void* data, size_t size)
        : m_Data(static_cast<const uint8_t*>(data)), m_Size(size), m_LockCount(0)
    {
    }

    void DirectRead(void* destination, size_t position, size_t size) override;
    // Past the end of the data: an empty block.
    void LockCacheBlock(int32_t block, const uint8_t** outStart, const uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kCacheSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Size; }
    const void* GetAddressOfMemory() const override { return m_Data; }
    const uint8_t* GetContiguousData() const override { return m_Data; }

    int32_t GetLockCount() const { return m_LockCount; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    int32_t m_LockCount;
};
