#pragma once
// JsonTempAllocator: the RapidJSON base allocator of the JSON transfers. Every block comes from
// the calling thread's temporary memory (label TempAlloc): documents, parse stacks and output
// buffers live for one conversion and are freed on the thread that made them.
//
//     JsonTempAllocator base;
//     JsonPoolAllocator pool(kJsonPoolChunkSize, &base);      // (rapidjson/document.h)
//     JsonDocument document(&pool, 1024, &base);
//
// Also names the JSON value types every JSON transfer shares; only rapidjson/fwd.h is included
// here, so headers can pass values by pointer without the library's headers.

#include <cstddef>

#include <rapidjson/fwd.h>

class JsonTempAllocator
{
public:
    static const bool kNeedFree = true;

    // Malloc(0) and Realloc to 0 give null, as the library expects.
    void* Malloc(size_t size);
    void* Realloc(void* block, size_t oldSize, size_t newSize);
    static void Free(void* block);
};

// Documents take their values and strings from chunks of this size.
const size_t kJsonPoolChunkSize = 64 * 1024;

typedef rapidjson::MemoryPoolAllocator<JsonTempAllocator> JsonPoolAllocator;
typedef rapidjson::GenericValue<rapidjson::UTF8<char>, JsonPoolAllocator> JsonValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<char>, JsonPoolAllocator, JsonTempAllocator> JsonDocument;
