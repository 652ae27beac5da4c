#include "Runtime/Core/Memory/TLSAllocator.h"

#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <new>
#include <thread>

namespace
{
StackAllocator* NewStack(MemoryManager& manager, size_t size)
{
    void* record = manager.Allocate(sizeof(StackAllocator), 16, kMemManager);
    return new (record) StackAllocator(size, kMemTempOverflow, "ALLOC_TEMP_THREAD", manager);
}
}

TEST(TLSAllocator, ServesOnlyThreadsThatHaveAStack)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager(false);
    TLSAllocator<StackAllocator> tls("ALLOC_TEMP_THREAD", *manager);
    EXPECT_FALSE(tls.IsAssigned());
    EXPECT_EQ(tls.Allocate(16, 16), nullptr);
    EXPECT_EQ(tls.Reallocate(nullptr, 16, 16), nullptr);
    int local;
    EXPECT_FALSE(tls.Contains(&local));
    EXPECT_FALSE(tls.TryDeallocate(&local));

    tls.ThreadInitialize(NewStack(*manager, 8192));
    EXPECT_TRUE(tls.IsAssigned());
    void* p = tls.Allocate(100, 16);
    EXPECT_TRUE(tls.Contains(p));
    EXPECT_EQ(tls.GetPtrSize(p), 100u);
    EXPECT_EQ(tls.GetAllocatedMemorySize(), 100u);

    // Another thread sees nothing of this thread's stack, and its own is counted alongside.
    std::promise<void> ready, release;
    std::future<void> released = release.get_future();
    bool otherAssigned = true, otherSees = true;
    std::thread other([&] {
        otherAssigned = tls.IsAssigned();
        otherSees = tls.Contains(p);
        tls.ThreadInitialize(NewStack(*manager, 4096));
        void* q = tls.Allocate(50, 16);
        ready.set_value();
        released.wait();
        tls.Deallocate(q);
        tls.ThreadCleanup();
    });
    ready.get_future().wait();
    EXPECT_EQ(tls.GetAllocatedMemorySize(), 150u);
    EXPECT_EQ(tls.GetReservedMemorySize(), 8192u + 4096u);
    release.set_value();
    other.join();
    EXPECT_FALSE(otherAssigned);
    EXPECT_FALSE(otherSees);
    EXPECT_EQ(tls.GetReservedMemorySize(), 8192u);

    tls.Deallocate(p);
    tls.ThreadCleanup();
    EXPECT_FALSE(tls.IsAssigned());
    EXPECT_EQ(manager->GetFallbackAllocator()->GetNumberOfAllocations(), 0); // records and buffers freed
}

TEST(TLSAllocator, InstancesKeepSeparateThreadSlots)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager(false);
    TLSAllocator<StackAllocator> first("FIRST", *manager);
    TLSAllocator<StackAllocator> second("SECOND", *manager);
    first.ThreadInitialize(NewStack(*manager, 4096));
    EXPECT_TRUE(first.IsAssigned());
    EXPECT_FALSE(second.IsAssigned());
    first.ThreadCleanup();

    // A thread that never cleaned up must not hand its dead stack to a later instance that
    // happens to get the same slot.
    std::promise<void> initialised, replaced;
    std::future<void> replacedFuture = replaced.get_future();
    bool seesOldStack = true;
    auto* shortLived = new TLSAllocator<StackAllocator>("SHORT", *manager);
    TLSAllocator<StackAllocator>* next = nullptr;
    std::thread worker([&] {
        shortLived->ThreadInitialize(NewStack(*manager, 4096));
        StackAllocator* stack = shortLived->GetCurrentAllocator();
        initialised.set_value();
        replacedFuture.wait();
        seesOldStack = next->IsAssigned();
        stack->~StackAllocator();
        manager->Deallocate(stack, kMemManager);
    });
    initialised.get_future().wait();
    delete shortLived;
    next = new TLSAllocator<StackAllocator>("NEXT", *manager);
    replaced.set_value();
    worker.join();
    EXPECT_FALSE(seesOldStack);
    delete next;
    EXPECT_EQ(manager->GetFallbackAllocator()->GetNumberOfAllocations(), 0);
}
