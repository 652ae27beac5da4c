#include "Runtime/Serialize/Json/JsonTempAllocator.h"

#include "Runtime/Core/Memory/MemoryLabels.h"

void* JsonTempAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return LabeledMalloc(size, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void* JsonTempAllocator::Realloc(void* block, size_t oldSize, size_t newSize)
{
    if (newSize == 0)
    {
        Free(block);
        return nullptr;
    }
    return LabeledRealloc(block, newSize, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void JsonTempAllocator::Free(void* block)
{
    if (block)
        LabeledFree(block, kMemTempAlloc);
}
