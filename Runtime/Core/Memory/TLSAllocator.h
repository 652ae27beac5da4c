#pragma once
// TLSAllocator<StackAllocator> ("ALLOC_TEMP_THREAD"): the front of the per-thread temporary
// stacks. Each thread's stack sits in a thread-local slot; requests are forwarded to the
// calling thread's stack, so no lock is taken. A thread without a stack is served nothing
// (Allocate returns null, Contains says no) and the memory manager moves on to kMemTempOverflow.
//
// Every instance gets a thread-local slot of its own (up to kMaxInstances at once), so a
// second memory manager, as tests build, does not share stacks with the first. Slot 0 belongs
// to the process-wide manager's instance, whose inline paths use the first entry without
// asking for the slot; every other instance takes one of the rest.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class MemoryManager;

// The calling thread's stack of each live TLSAllocator instance, by the instance's slot. A
// slot is valid only while its generation matches the instance's: a thread that never
// cleaned up cannot hand a dead stack to a later instance on the same slot. (__thread, not
// thread_local: plain data needs no per-access initialisation check.)
struct TLSAllocatorThreadSlot
{
    void* stack;
    unsigned generation;
};
// The engine links into executables only, so the slots sit at a fixed offset from the thread
// pointer: reaching one costs no register.
extern __thread TLSAllocatorThreadSlot g_TLSAllocatorThreadSlots[8] __attribute__((tls_model("local-exec")));

template<class T>
class TLSAllocator : public BaseAllocator
{
public:
    enum
    {
        kMaxInstances = 8,
        kMaxRegisteredStacks = 128
    };

    // Stack records are freed through `manager` with kMemManager. `firstSlot`: the process-wide
    // manager's own instance, which takes slot 0 (no other instance does).
    TLSAllocator(const char* name, MemoryManager& manager, bool firstSlot = false);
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
    // The calling thread ends without ThreadCleanup: its stack takes back the state it kept in
    // the thread's storage and stays registered (its figures still count). Called at thread exit.
    void ThreadExiting();

    // The calling thread's stack, or null. Inline: every temporary request reads it.
    T* GetCurrentAllocator() const { return StackInSlot(m_Slot, m_Generation); }

    // The same lookup by an instance's slot and generation, which a caller may keep at hand.
    int GetThreadSlot() const { return m_Slot; }
    unsigned GetGeneration() const { return m_Generation; }
    static T* StackInSlot(int slot, unsigned generation)
    {
        const TLSAllocatorThreadSlot& entry = g_TLSAllocatorThreadSlots[slot];
        return entry.generation == generation ? static_cast<T*>(entry.stack) : nullptr;
    }

private:
    // The query summed over the registered stacks, under the table lock.
    size_t SumOverStacks(size_t (T::*query)() const) const;

    // An instance without a slot of its own reads slot 0 with generation 0, which matches
    // only an empty slot: it never sees a stack.
    int m_Slot = 0;
    unsigned m_Generation = 0;
    bool m_HasSlot = false;
    MemoryManager& m_Manager;
    mutable Mutex m_TableMutex;
    T* m_Stacks[kMaxRegisteredStacks] = {};
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
