#pragma once
// BaseAllocator: the interface every allocator behind the memory manager implements.
// Alignment arrives already rounded up to a multiple of 16; larger powers of two are
// honoured. Statistics are kept by each allocator under its own lock.
//
//     BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(p);
//     if (owner) printf("%s holds %zu bytes\n", owner->GetName(), owner->GetPtrSize(p));

#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* p, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* p) = 0;
    // Frees the block when this allocator owns it; false otherwise.
    virtual bool TryDeallocate(void* p);
    // Whether p is a live block of this allocator. Any pointer may be asked about: the
    // answer comes from the allocator's own records, never from reading memory in front of
    // a pointer it does not know to be its own.
    virtual bool Contains(const void* p) const = 0;
    // The requested size of a live block.
    virtual size_t GetPtrSize(const void* p) const = 0;
    // Whether the allocator can serve the calling thread.
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_TotalRequestedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakRequestedBytes; }
    virtual size_t GetAllocatorOverhead() const { return m_BookKeepingMemoryUsage; }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations; }

    virtual void ThreadInitialize(BaseAllocator* allocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}

    const char* GetName() const { return m_Name; }
    int32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Statistics helpers; callers hold whatever lock guards them.
    void AddAllocation(size_t requested, size_t overhead, size_t reserved)
    {
        m_TotalRequestedBytes += requested;
        m_BookKeepingMemoryUsage += overhead;
        m_TotalReservedBytes += reserved;
        ++m_NumAllocations;
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
    }
    void RemoveAllocation(size_t requested, size_t overhead, size_t reserved)
    {
        m_TotalRequestedBytes -= requested;
        m_BookKeepingMemoryUsage -= overhead;
        m_TotalReservedBytes -= reserved;
        --m_NumAllocations;
    }

    const char* m_Name;
    int32_t m_AllocatorIdentifier;
    int32_t m_NumAllocations = 0;
    uint64_t m_TotalRequestedBytes = 0;
    uint64_t m_TotalReservedBytes = 0;
    uint64_t m_PeakRequestedBytes = 0;
    uint64_t m_BookKeepingMemoryUsage = 0;
};
