#include "Runtime/BaseClasses/EventManager.h"

#include <new>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace
{
EventManager* s_EventManager = nullptr;
MemoryPool* s_NodePool = nullptr; // "EventManager": nodes from 4096-byte blocks, main thread only
constexpr size_t kInlineSnapshot = 16;

void CreateNodePool(void*)
{
    if (s_NodePool != nullptr)
        return;
    void* memory = LabeledNew(sizeof(MemoryPool), kMemPoolAlloc, alignof(MemoryPool), __FILE__, __LINE__);
    s_NodePool = new (memory) MemoryPool(false, "EventManager", sizeof(EventNode), 4096, kMemPoolAlloc);
}

void DestroyNodePool(void*)
{
    if (s_NodePool == nullptr)
        return;
    s_NodePool->~MemoryPool();
    LabeledDelete(s_NodePool, kMemPoolAlloc);
    s_NodePool = nullptr;
}

StaticInitCleanupRegistrar s_NodePoolRegistrar(&CreateNodePool, &DestroyNodePool);
}

EventManager& GetEventManager()
{
    return *s_EventManager;
}

void EventManager::InitializeGlobal()
{
    if (s_EventManager != nullptr)
        return;
    void* memory = LabeledNew(sizeof(EventManager), kMemManager, 16, __FILE__, __LINE__);
    s_EventManager = new (memory) EventManager();
}

void EventManager::CleanupGlobal()
{
    if (s_EventManager == nullptr)
        return;
    s_EventManager->~EventManager();
    LabeledDelete(s_EventManager, kMemManager);
    s_EventManager = nullptr;
}

EventManager::EventManager()
{
}

EventManager::~EventManager()
{
}

EventNode* EventManager::AllocateNode()
{
    void* memory = s_NodePool ? s_NodePool->AllocateDefault() : nullptr;
    if (memory == nullptr)
        return nullptr;
    ++m_LiveNodes;
    return new (memory) EventNode{nullptr, nullptr, nullptr, {0}};
}

void EventManager::ReleaseReference(EventNode* node)
{
    if (node->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    node->~EventNode();
    s_NodePool->Deallocate(node);
    --m_LiveNodes;
}

void EventManager::AddEvent(Object& object, EventCallback* callback, void* userData)
{
    EventNode* node = AllocateNode();
    if (node == nullptr)
        return;
    node->refCount.store(1, std::memory_order_relaxed);
    node->callback = callback;
    node->userData = userData;
    node->next = object.m_EventIndex;
    object.m_EventIndex = node;
}

void EventManager::RemoveEvent(Object& object, EventCallback* callback, void* userData)
{
    for (EventNode** link = &object.m_EventIndex; *link != nullptr; link = &(*link)->next)
    {
        EventNode* node = *link;
        if (node->callback == callback && node->userData == userData)
        {
            *link = node->next;
            node->callback = nullptr; // a walk holding it must not call it any more
            ReleaseReference(node);
            return;
        }
    }
}

bool EventManager::HasEvent(Object& object, EventCallback* callback, void* userData) const
{
    for (EventNode* node = object.m_EventIndex; node != nullptr; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

void EventManager::InvokeEvent(Object& object, int32_t eventKind)
{
    EventNode* head = object.m_EventIndex;
    if (head == nullptr)
        return;

    // Walk a snapshot of the list as it is now, holding a reference on each node, so that
    // nodes unlinked by callbacks stay valid and are returned to the pool by this walk.
    EventNode* inlineNodes[kInlineSnapshot];
    dynamic_array<EventNode*> heapNodes(kMemTempAlloc);
    EventNode** snapshot = inlineNodes;
    size_t count = 0;
    for (EventNode* node = head; node != nullptr; node = node->next)
        ++count;
    if (count > kInlineSnapshot)
    {
        heapNodes.resize_uninitialized(count);
        snapshot = heapNodes.data();
    }
    size_t index = 0;
    for (EventNode* node = head; node != nullptr; node = node->next)
    {
        node->refCount.fetch_add(1, std::memory_order_relaxed);
        snapshot[index++] = node;
    }

    for (size_t i = 0; i < count; ++i)
    {
        EventNode* node = snapshot[i];
        EventCallback* callback = node->callback;
        if (callback != nullptr)
            callback(node->userData, &object, eventKind);
        ReleaseReference(node);
    }
}

void EventManager::RemoveAllEvents(Object& object)
{
    EventNode* node = object.m_EventIndex;
    object.m_EventIndex = nullptr;
    while (node != nullptr)
    {
        EventNode* next = node->next;
        node->callback = nullptr;
        ReleaseReference(node);
        node = next;
    }
}
