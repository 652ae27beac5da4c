#pragma once
// MemoryPool: fixed-size elements carved from large blocks ("bubbles") and recycled through
// an intrusive free list, for systems that make and drop many small records of one size.
// The pool takes no lock: callers that share one between threads lock around it.
//
//     MemoryPool pool(true, "Nodes", sizeof(Node), 65536, kMemPoolAlloc);
//     Node* n = new (pool.AllocateDefault()) Node();
//     n->~Node();
//     pool.Deallocate(n);
//
// Memory goes back only through DeallocateAll or the destructor. Pools handed to
// RegisterMemoryPool are owned by the process-wide list, whose clean-up destroys them.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class MemoryPool
{
public:
    // Element size at least 8 (a free element holds the list link); bubble size rounded
    // up to a multiple of 4096. The thread-safety flag and name are not kept.
    MemoryPool(bool threadSafe, const char* name, int elementSize, int bubbleSize, MemLabelIdentifier label,
               int alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Null (with an error) for a size above the element size, or when no bubble can be added.
    void* Allocate(size_t size);
    void* AllocateDefault() { return Allocate(static_cast<size_t>(m_ElementSize)); }
    void Deallocate(void* element);
    // Frees every bubble; every element handed out becomes invalid.
    void DeallocateAll();

    // With false, no bubble is added: allocation fails once the free list is empty.
    void SetMayGrow(bool mayGrow) { m_MayGrow = mayGrow; }
    int GetElementSize() const { return m_ElementSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetElementsPerBubble() const { return m_ElementsPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

private:
    void AddBubble();

    int m_ElementSize;
    int m_BubbleSize;
    int m_ElementsPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList;
    bool m_MayGrow;
    int m_Alignment;
    MemLabelIdentifier m_Label;
};

// Hands a pool (allocated with kMemPoolAlloc, "PoolAlloc") to the process-wide list, which
// destroys and frees it at clean-up.
void RegisterMemoryPool(MemoryPool* pool);
// The number of pools the list holds (0 before it exists).
size_t GetRegisteredMemoryPoolCount();
