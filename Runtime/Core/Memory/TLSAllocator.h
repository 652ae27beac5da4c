#pragma once
// TLSAllocator<StackAllocator> ("ALLOC_TEMP_THREAD"): the front of the per-thread temporary
// stacks. Each thread's stack sits in a thread-local slot; requests are forwarded to the
// calling thread's stack, so no lock is taken. A thread without a stack is served nothing
// (Allocate returns null, Contains says no) and the memory manager moves on to label 3.
//
// Every instance gets a thread-local slot of its own (up to kMaxInstances at once), so a
// second memory manager, as tests build, does not share stacks with the first.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class MemoryManager;

template<class T>
class TLSAllocator : public BaseAllocator
{
public:
    enum { kMaxInstances = 8, kMaxRegisteredStacks = 128 };

    // Stack records are freed through `manager` with label 12.
    TLSAllocator(const char* name, MemoryManager& manager);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool IsAssigned() const override;
    bool CheckIntegrity() override { return true; }
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetAllocatorOverhead() const override;
    void ThreadInitialize(BaseAllocator* allocator) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // The calling thread's stack, or null.
    T* GetCurrentAllocator() const;

private:
    int m_Slot;
    unsigned m_Generation;
    MemoryManager& m_Manager;
    mutable Mutex m_TableMutex;
    T* m_Stacks[kMaxRegisteredStacks] = {};
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
