#include "Runtime/BaseClasses/EventManager.h"

#include <new>

#include "Runtime/BaseClasses/Object.h"

namespace
{
EventManager* s_EventManager = nullptr;
constexpr size_t kInlineSnapshot = 16;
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

EventManager::EventManager() : m_Blocks(kMemPoolAlloc)
{
}

EventManager::~EventManager()
{
    for (void* block : m_Blocks)
        LabeledFree(block, kMemPoolAlloc);
}

EventNode* EventManager::AllocateNode()
{
    if (m_FreeList == nullptr)
    {
        void* block = LabeledMalloc(kPoolBlockSize, alignof(EventNode), kMemPoolAlloc, 0, __FILE__, __LINE__);
        if (block == nullptr)
            return nullptr;
        m_Blocks.push_back(block);
        char* bytes = static_cast<char*>(block);
        for (size_t offset = 0; offset + sizeof(EventNode) <= kPoolBlockSize; offset += sizeof(EventNode))
        {
            FreeNode* free = reinterpret_cast<FreeNode*>(bytes + offset);
            free->next = m_FreeList;
            m_FreeList = free;
        }
    }
    FreeNode* free = m_FreeList;
    m_FreeList = free->next;
    ++m_LiveNodes;
    return new (free) EventNode{nullptr, nullptr, nullptr, {0}};
}

void EventManager::ReleaseReference(EventNode* node)
{
    if (node->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    node->~EventNode();
    FreeNode* free = reinterpret_cast<FreeNode*>(node);
    free->next = m_FreeList;
    m_FreeList = free;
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
