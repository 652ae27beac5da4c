#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Clients are made and destroyed on the main thread, but a test may run several: the global and
// its count change together under this lock.
Mutex s_SharedCacheMutex;
ThreadedVertexDeclarationCache* s_SharedCache = nullptr;
} // namespace

VertexDeclaration* ResolveVertexDeclaration(GfxDevice& device, VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return nullptr;
    auto* client = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (client->realDeclaration == nullptr)
        client->realDeclaration = device.GetVertexDeclaration(client->key);
    return client->realDeclaration;
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::Acquire()
{
    MutexLockGuard guard(s_SharedCacheMutex);
    if (s_SharedCache == nullptr)
    {
        void* memory = LabeledNew(sizeof(ThreadedVertexDeclarationCache), kMemGfxDevice, 16, __FILE__, __LINE__);
        s_SharedCache = new (memory) ThreadedVertexDeclarationCache();
    }
    s_SharedCache->m_ReferenceCount.fetch_add(1, std::memory_order_acq_rel);
    return s_SharedCache;
}

void ThreadedVertexDeclarationCache::Release(ThreadedVertexDeclarationCache* cache)
{
    if (cache == nullptr)
        return;
    // What this client's frames added is committed before it goes; the others keep finding it.
    cache->MergePendingDeclarations();
    MutexLockGuard guard(s_SharedCacheMutex);
    if (cache->m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (s_SharedCache == cache)
        s_SharedCache = nullptr;
    cache->~ThreadedVertexDeclarationCache();
    LabeledDelete(cache, kMemGfxDevice);
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::GetShared()
{
    MutexLockGuard guard(s_SharedCacheMutex);
    return s_SharedCache;
}
