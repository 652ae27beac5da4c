#include "Runtime/Core/Containers/MemoryPool.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace
{
constexpr int kMinElementSize = sizeof(void*);
constexpr int kBubbleGranularity = 4096;

inline void* NextOf(void* element)
{
    void* next;
    std::memcpy(&next, element, sizeof(next));
    return next;
}

inline void SetNext(void* element, void* next)
{
    std::memcpy(element, &next, sizeof(next));
}

// ---------------------------------------------------------------------------------------
// The process-wide list of registered pools
// ---------------------------------------------------------------------------------------

typedef dynamic_array<MemoryPool*> PoolList;
PoolList* s_Pools = nullptr;

void CreatePoolList(void*)
{
    if (s_Pools)
        return;
    void* memory = LabeledNew(sizeof(PoolList), kMemPoolAlloc, 16, "", __LINE__);
    s_Pools = new (memory) PoolList(kMemPoolAlloc);
}

void DestroyPoolList(void*)
{
    if (!s_Pools)
        return;
    for (MemoryPool* pool : *s_Pools)
    {
        pool->~MemoryPool();
        LabeledDelete(pool, kMemPoolAlloc);
    }
    s_Pools->~PoolList();
    LabeledDelete(s_Pools, kMemPoolAlloc);
    s_Pools = nullptr;
}

StaticInitCleanupRegistrar s_PoolListRegistrar(CreatePoolList, DestroyPoolList, 0, nullptr);
}

MemoryPool::MemoryPool(bool, const char*, int elementSize, int bubbleSize, MemLabelIdentifier label, int alignment)
    : m_ElementSize(elementSize < kMinElementSize ? kMinElementSize : elementSize)
    , m_Bubbles(label)
    , m_FreeList(nullptr)
    , m_MayGrow(true)
    , m_Alignment(alignment)
    , m_Label(label)
{
    m_BubbleSize =
        ((bubbleSize < 1 ? 1 : bubbleSize) + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity;
    if (m_BubbleSize < m_ElementSize)
        m_BubbleSize = (m_ElementSize + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity;
    m_ElementsPerBubble = m_BubbleSize / m_ElementSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
    m_Bubbles.clear_dealloc();
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_ElementSize))
    {
        char message[160];
        std::snprintf(message, sizeof(message), "requested larger amount than block size! requested: %d, blocksize: %d",
                      static_cast<int>(size), m_ElementSize);
        LogMessage(message, 0, "", __LINE__, kLogModeError, 0);
        return nullptr;
    }
    if (!m_FreeList)
    {
        AddBubble();
        if (!m_FreeList)
            return nullptr;
    }
    void* element = m_FreeList;
    m_FreeList = NextOf(element);
    return element;
}

void MemoryPool::Deallocate(void* element)
{
    if (!element)
        return;
    SetNext(element, m_FreeList);
    m_FreeList = element;
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        LabeledFree(bubble, m_Label);
    m_Bubbles.clear();
    m_FreeList = nullptr;
}

void MemoryPool::AddBubble()
{
    if (!m_MayGrow)
        return;
    char* bubble =
        static_cast<char*>(LabeledMalloc(m_BubbleSize, m_Alignment, m_Label, kAllocateOptionNone, "", __LINE__));
    if (!bubble)
    {
        LogMessage("out of memory!", 0, "", __LINE__, kLogModeError, 0);
        return;
    }
    m_Bubbles.push_back(bubble);
    // Link the elements in address order; the last one leads to the old free list.
    char* last = bubble + (m_ElementsPerBubble - 1) * m_ElementSize;
    for (char* element = bubble; element < last; element += m_ElementSize)
        SetNext(element, element + m_ElementSize);
    SetNext(last, m_FreeList);
    m_FreeList = bubble;
}

void RegisterMemoryPool(MemoryPool* pool)
{
    // Normally the list exists already; a pool registered before the registry ran still
    // needs a home.
    if (!s_Pools)
        CreatePoolList(nullptr);
    s_Pools->push_back(pool);
}

size_t GetRegisteredMemoryPoolCount()
{
    return s_Pools ? s_Pools->size() : 0;
}
