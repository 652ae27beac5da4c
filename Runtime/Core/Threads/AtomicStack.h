#pragma once
// AtomicStack: a lock-free last-in-first-out list of intrusive nodes, safe for any number
// of pushing and popping threads. The head is an AtomicTaggedPair {top, tag}; every push
// and pop adds one to the tag, so a stale compare-and-swap never succeeds.
//
//     AtomicStack* pool = CreateAtomicStack();
//     pool->Push(node);
//     if (AtomicNode* n = pool->Pop()) ...
//     DestroyAtomicStack(pool);   // nodes stay the caller's
//
// Nodes must stay allocated while any thread may still pop them: recycle them, free them
// only when the stack is gone.

#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/AtomicTaggedPair.h"

class alignas(16) AtomicStack
{
public:
    AtomicStack() = default;

    void Push(AtomicNode* node);
    // first .. last must already be linked first to last; first becomes the top.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // The top node, or null when empty.
    AtomicNode* Pop();
    // The whole chain, top first, or null when empty.
    AtomicNode* PopAll();
    bool IsEmpty() const;

    // The head's tag: the number of successful pushes and pops so far.
    uint64_t GetTag() const { return m_Top.LoadTag(); }

private:
    AtomicTaggedPair m_Top;
};

// Allocates an empty stack (kMemThread "Thread", alignment 16); null if that fails.
AtomicStack* CreateAtomicStack();
// Frees the stack; it must no longer be in use. The nodes are not touched.
void DestroyAtomicStack(AtomicStack* stack);
