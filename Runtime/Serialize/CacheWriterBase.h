#pragma once
// CacheWriterBase: a sink of bytes written in fixed-size blocks by BlockCacheWriter. The sink
// grows to hold every block that is locked; CompleteWriting fixes the final size.
//
//     uint8_t* start; uint8_t* end;
//     cache.LockCacheBlock(0, &start, &end);
//     ... write ...
//     cache.UnlockCacheBlock(0);
//     cache.CompleteWriting(bytesWritten);

#include <cstddef>
#include <cstdint>

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase();

    // Fixes the final size; false when the sink could not keep the data.
    virtual bool CompleteWriting(size_t size) = 0;
    // A query no writer in the engine answers with anything but 0.
    virtual int32_t ReservedQuery() const { return 0; }
    // Locks one block (the sink grows to hold it); its bytes are [*outStart, *outEnd).
    virtual void LockCacheBlock(int32_t block, uint8_t** outStart, uint8_t** outEnd) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    // All data as one pointer; writers that cannot give one log and answer null.
    virtual void* GetAddressOfMemory();
};
