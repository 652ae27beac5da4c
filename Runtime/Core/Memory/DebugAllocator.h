#pragma once
// DebugAllocator ("ALLOC_DEBUG"): every block gets mappings of its own, placed so that it ends
// right before a guard page, and addresses are never reused, so overruns and late uses hit
// protected or unmapped memory. Selected with the "debugallocator" command-line switch.
// Ownership comes from an exact index of live blocks (LiveBlockIndex.h); the header in front
// of a block is read only once the index knows the block.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LiveBlockIndex.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>

class DebugAllocator : public BaseAllocator
{
public:
    enum GuardMode
    {
        kGuardNone = 0,
        kGuardReadOnly = 1,
        kGuardInaccessible = 2,
    };

    explicit DebugAllocator(const char* name, GuardMode mode = kGuardInaccessible);
    ~DebugAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    GuardMode GetGuardMode() const { return m_GuardMode; }

private:
    size_t m_PageSize;
    size_t m_Granularity;
    GuardMode m_GuardMode;
    Mutex m_Mutex;
    std::atomic<uintptr_t> m_NextAddress;
    LiveBlockIndex m_Blocks;
};
