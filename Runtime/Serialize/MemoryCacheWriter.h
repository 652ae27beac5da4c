#pragma once
// MemoryCacheWriter: a CacheWriterBase over one growable byte buffer the caller owns, in 256-byte
// blocks so the block cursor's inline paths work unchanged over memory.
//
//     dynamic_array<uint8_t> bytes(kMemSerialization);
//     MemoryCacheWriter sink(bytes);
//     BlockCacheWriter writer;
//     writer.InitWrite(sink);
//     ...
//     writer.CompleteWriting();           // bytes.size() == bytes written, capacity trimmed

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheWriterBase.h"

class MemoryCacheWriter : public CacheWriterBase
{
public:
    enum
    {
        kCacheSize = 256
    };

    explicit MemoryCacheWriter(dynamic_array<uint8_t>& buffer) : m_Buffer(buffer), m_LockCount(0) {}

    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** outStart, uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kCacheSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    void* GetAddressOfMemory() override { return m_Buffer.data(); }

    int32_t GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<uint8_t>& m_Buffer;
    int32_t m_LockCount;
};
