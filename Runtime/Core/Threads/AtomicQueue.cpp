#include "Runtime/Core/Threads/AtomicQueue.h"

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <new>

AtomicQueue::AtomicQueue(AtomicNode* dummy) : m_Tail(dummy)
{
    dummy->SetNext(nullptr);
    m_Head.Store(dummy, 0);
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->SetNext(nullptr);
    // Acquire as well as release: the previous producer's null link must be ordered
    // before the link written here.
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Until this store, consumers see the queue ending at previous.
    __atomic_store_n(&previous->_next, first, __ATOMIC_RELEASE);
}

// Until its exchange succeeds, a consumer cannot know that the node it read as the dummy
// still is: another consumer may have taken it and its user recycled it, so its link may point
// into a pool or at a fresh node being set up (AtomicNode.h says why reading those is safe).
// The exchange checks everything read before it: the tag counts dequeues, so it succeeds only
// if none happened since {dummy, tag} was read. Then dummy was the dummy throughout, next was
// the first element all along, and the payload copied from it was that element's. A null
// link read from a recycled node gives an early "empty", as an enqueue that has exchanged the
// tail but not yet linked its node does: callers poll again.
AtomicNode* AtomicQueue::Dequeue()
{
    uint64_t tag;
    void* dummy = m_Head.Load(tag);
    for (;;)
    {
        AtomicNode* head = static_cast<AtomicNode*>(dummy);
        AtomicNode* next = __atomic_load_n(&head->_next, __ATOMIC_ACQUIRE);
        if (next == nullptr)
            return nullptr;
        // Copied before the exchange: once it succeeds, next is the dummy, and another
        // consumer may already be moving the following payload into it.
        void* payload[3];
        for (int i = 0; i < 3; ++i)
            payload[i] = next->GetData(i);
        if (m_Head.CompareExchange(dummy, tag, next, tag + 1))
        {
            for (int i = 0; i < 3; ++i)
                head->SetData(i, payload[i]);
            return head;
        }
    }
}

bool AtomicQueue::IsEmpty() const
{
    const AtomicNode* dummy = static_cast<const AtomicNode*>(m_Head.LoadPointer());
    return __atomic_load_n(&dummy->_next, __ATOMIC_ACQUIRE) == nullptr;
}

AtomicQueue* CreateAtomicQueue()
{
    void* dummy = LabeledMalloc(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    if (dummy == nullptr)
        return nullptr;
    void* memory =
        LabeledMalloc(sizeof(AtomicQueue), alignof(AtomicQueue), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        LabeledFree(dummy, kMemThread);
        return nullptr;
    }
    return new (memory) AtomicQueue(AtomicNode::Create(dummy));
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    LabeledFree(__atomic_load_n(&queue->m_Tail, __ATOMIC_ACQUIRE), kMemThread);
    queue->~AtomicQueue();
    LabeledFree(queue, kMemThread);
}
