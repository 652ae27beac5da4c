#pragma once
// AtomicQueue: a lock-free first-in-first-out queue for any number of producers and
// consumers. Nodes are AtomicNodes carrying three payload words.
//
//     AtomicQueue* q = CreateAtomicQueue();
//     node->SetData(0, job);
//     q->Enqueue(node);
//     ...
//     if (AtomicNode* n = q->Dequeue())   // carries the oldest payload
//         Run(n->data[0]);                // n is now the caller's, to reuse or free
//     DestroyAtomicQueue(q);              // must be empty
//
// The queue always holds one dummy node at its head. Dequeue does not return the node
// that was enqueued: the payload moves into the old dummy, which is returned, and the
// dequeued element's node becomes the new dummy. Whoever kept a pointer to the node it
// enqueued must take the returned node instead. Nodes handed to a queue should therefore
// come from kMemThread "Thread" with alignment 16, as the queue may free one of them.

#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/AtomicTaggedPair.h"

class alignas(16) AtomicQueue
{
public:
    void Enqueue(AtomicNode* node);
    // first .. last must already be linked first to last.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // A node carrying the oldest payload, or null when it finds none: when empty, and also
    // while the oldest element's enqueue has not linked it yet, or when another consumer
    // recycled the dummy under this one. Callers poll again.
    AtomicNode* Dequeue();
    bool IsEmpty() const;

    // The head's tag: the number of successful dequeues so far.
    uint64_t GetTag() const { return m_Head.LoadTag(); }

private:
    friend AtomicQueue* CreateAtomicQueue();
    friend void DestroyAtomicQueue(AtomicQueue* queue);

    explicit AtomicQueue(AtomicNode* dummy);

    AtomicTaggedPair m_Head; // {current dummy, tag}
    AtomicNode* m_Tail;      // the last node; changed only by atomic exchange
};

// Allocates the queue and its dummy node (kMemThread "Thread", alignment 16); null if
// either allocation fails.
AtomicQueue* CreateAtomicQueue();
// Frees the node the tail points to (the current dummy), then the queue. The queue must be
// empty and no longer in use.
void DestroyAtomicQueue(AtomicQueue* queue);
