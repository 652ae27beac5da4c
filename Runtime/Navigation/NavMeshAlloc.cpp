#include "Runtime/Navigation/NavMeshAlloc.h"

#include <cstdlib>

#include "Runtime/Core/Memory/MemoryLabels.h"

namespace
{
dtAllocFunc g_Allocate = nullptr;
dtFreeFunc g_Free = nullptr;
dtAllocFunc g_AllocateTemp = nullptr;
dtFreeFunc g_FreeTemp = nullptr;
dtReallocFunc g_Reallocate = nullptr;

void* EngineAllocate(size_t size)
{
    return LabeledMalloc(size, 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
void EngineFree(void* ptr)
{
    LabeledFree(ptr, kMemAI);
}
void* EngineAllocateTemp(size_t size)
{
    return LabeledMalloc(size, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
void EngineFreeTemp(void* ptr)
{
    LabeledFree(ptr, kMemTempAlloc);
}
void* EngineReallocate(void* ptr, size_t size)
{
    return LabeledRealloc(ptr, size, 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
} // namespace

void dtSetAllocHooks(dtAllocFunc allocate, dtFreeFunc free, dtAllocFunc allocateTemp, dtFreeFunc freeTemp,
                     dtReallocFunc reallocate)
{
    g_Allocate = allocate;
    g_Free = free;
    g_AllocateTemp = allocateTemp;
    g_FreeTemp = freeTemp;
    g_Reallocate = reallocate;
}

void* dtAllocate(size_t size)
{
    return g_Allocate ? g_Allocate(size) : std::malloc(size);
}
void dtDeallocate(void* ptr)
{
    if (g_Free)
        g_Free(ptr);
    else
        std::free(ptr);
}
void* dtAllocateTemp(size_t size)
{
    return g_AllocateTemp ? g_AllocateTemp(size) : std::malloc(size);
}
void dtDeallocateTemp(void* ptr)
{
    if (g_FreeTemp)
        g_FreeTemp(ptr);
    else
        std::free(ptr);
}
void* dtReallocate(void* ptr, size_t size)
{
    return g_Reallocate ? g_Reallocate(ptr, size) : std::realloc(ptr, size);
}

void dtInstallEngineAllocHooks()
{
    dtSetAllocHooks(EngineAllocate, EngineFree, EngineAllocateTemp, EngineFreeTemp, EngineReallocate);
}
