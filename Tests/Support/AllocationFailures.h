#pragma once
// AllocationFailures: makes the N-th allocation from chosen memory labels fail, through the
// engine's memory manager (each label's allocator is wrapped while the object lives), so that the
// failure paths of engine code are run by tests instead of assumed.
//
//     AllocationFailures failures({kMemFile});
//     for (int n = 1;; ++n)                          // every allocation of the call fails once
//     {
//         failures.FailAt(n);
//         const bool done = decompressor.Decompress(...);
//         if (failures.GetFailedCount() == 0)        // the call made fewer than n allocations
//             break;
//         EXPECT_FALSE(done) << "allocation " << n;  // a failure gives a clean false
//     }
//
// A failed allocation answers null, as an exhausted allocator does; the memory manager then
// reports it as usual (an error line, unless the caller allowed the null). Needs the memory
// manager started (EngineStartupOptions::memoryManager): before that the fallback heap serves every
// label. The temporary label (kMemTempAlloc) cannot be wrapped. Install and remove on the main
// thread while no other thread allocates from the labels; counting is safe from any thread.

#include <atomic>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Runtime/Core/Memory/MemoryLabels.h"

class AllocationFailures
{
public:
    explicit AllocationFailures(std::initializer_list<MemLabelIdentifier> labels);
    ~AllocationFailures();
    AllocationFailures(const AllocationFailures&) = delete;
    AllocationFailures& operator=(const AllocationFailures&) = delete;

    // The n-th allocation or reallocation from the labels, counted from this call (1 is the next),
    // fails; the others are served. 0 lets every allocation through. Resets both counts.
    void FailAt(int n);
    // Allocations and reallocations asked for since FailAt, and how many of them failed (0 or 1).
    int GetAllocationCount() const { return m_Count.load(); }
    int GetFailedCount() const { return m_Failed.load(); }

    // Whether the next allocation is to fail (called by the wrapping allocators).
    bool TakeFailure();

private:
    class WrappingAllocator;
    std::vector<std::unique_ptr<WrappingAllocator>> m_Wrappers;
    std::atomic<int> m_FailAt{0};
    std::atomic<int> m_Count{0};
    std::atomic<int> m_Failed{0};
};
