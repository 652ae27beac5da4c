#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Memory/DebugAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/HeapHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <malloc.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The heap is the sanitizer's: glibc's statistics say nothing about it.
#define QUELLIN_TEST_SANITIZER_HEAP 1
#endif

using MemoryTest::Contains;
using MemoryTest::FailingAllocator;
using MemoryTest::MakeManager;

namespace
{
struct RouteCase
{
    MemLabelIdentifier label;
    const char* owner;
};

// Every label family of the routing table, and who serves it once the manager is ready.
const RouteCase kRoutes[] = {
    {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
    {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
    {kMemTempOverflow, "ALLOC_DEFAULT"},
    {kMemDefault, "ALLOC_DEFAULT"},
    {kMemNewDelete, "IOS new_delete"},
    {kMemDynamicGeometry, "ALLOC_GFX"},
    {kMemVertexData, "ALLOC_GFX"},
    {kMemImmediateGeometry, "ALLOC_GFX"},
    {kMemGeometry, "ALLOC_GFX"},
    {kMemBatchedGeometry, "ALLOC_GFX"},
    {kMemTexture, "ALLOC_GFX"},
    {kMemBaseObject, "ALLOC_GAMEOBJECT"},
    {kMemProfiler, "ALLOC_PROFILER"},
    {kMemMemoryProfiler, "ALLOC_PROFILER"},
    {kMemMemoryProfilerString, "ALLOC_PROFILER"},
    {kMemString, "ALLOC_DEFAULT"},
};

std::string OwnerName(MemoryManager& manager, const void* p)
{
    BaseAllocator* owner = manager.GetAllocatorContainingPtr(p);
    return owner ? owner->GetName() : "(none)";
}

// Live block counts of every allocator, to check that a test leaves them as it found them.
std::vector<int> Counts(MemoryManager& manager)
{
    std::vector<int> counts;
    for (int i = 0; i < manager.GetRegisteredAllocatorCount(); ++i)
        counts.push_back(manager.GetRegisteredAllocator(i)->GetNumberOfAllocations());
    counts.push_back(manager.GetFallbackAllocator()->GetNumberOfAllocations());
    return counts;
}

void Fill(void* p, size_t size, unsigned char value)
{
    std::memset(p, value, size);
}

bool Holds(const void* p, size_t size, unsigned char value)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}
}

TEST(MemoryManager, RoutesEveryLabelToTheFallbackBeforeStartUpAndAfterTearDown)
{
    std::unique_ptr<MemoryManager> manager = MakeManager(false);
    EXPECT_FALSE(manager->IsReady());
    for (const RouteCase& route : kRoutes)
    {
        void* p = manager->Allocate(100, 16, route.label);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(OwnerName(*manager, p), "ALLOC_FALLBACK") << route.label;
        manager->Deallocate(p, route.label);
    }
    EXPECT_EQ(manager->GetFallbackAllocator()->GetNumberOfAllocations(), 0);

    manager->InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
    manager->ThreadCleanup(); // main thread: tear-down
    EXPECT_FALSE(manager->IsReady());
    EXPECT_EQ(manager->GetRegisteredAllocatorCount(), 0);
    for (const RouteCase& route : kRoutes)
    {
        void* p = manager->Allocate(100, 16, route.label);
        EXPECT_EQ(OwnerName(*manager, p), "ALLOC_FALLBACK") << route.label;
        EXPECT_EQ(manager->GetAllocator(route.label), manager->GetFallbackAllocator());
        manager->Deallocate(p, route.label);
    }
    EXPECT_EQ(manager->GetFallbackAllocator()->GetNumberOfAllocations(), 0);
}

TEST(MemoryManager, RoutesEveryLabelByTheTableOnceReady)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    ASSERT_TRUE(manager->IsReady());
    const char* registered[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete",   "ALLOC_GAMEOBJECT",
                                "ALLOC_GFX",     "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    ASSERT_EQ(manager->GetRegisteredAllocatorCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(manager->GetRegisteredAllocator(i)->GetName(), registered[i]);

    const std::vector<int> before = Counts(*manager);
    for (const RouteCase& route : kRoutes)
    {
        EXPECT_STREQ(manager->GetAllocator(route.label)->GetName(), route.owner) << route.label;
        void* p = manager->Allocate(100, 16, route.label);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(OwnerName(*manager, p), route.owner) << route.label;
        manager->Deallocate(p, route.label);
    }
    EXPECT_EQ(Counts(*manager), before);
}

TEST(MemoryManager, DebugAllocatorServesEveryLabelAndTheOverviewListsOnlyItAndTheTempStacks)
{
    std::unique_ptr<MemoryManager> manager = MakeManager(true, {"-debugallocator", "0"});
    ASSERT_TRUE(manager->IsDebugAllocatorMode());
    ASSERT_EQ(manager->GetRegisteredAllocatorCount(), 2);
    EXPECT_STREQ(manager->GetRegisteredAllocator(0)->GetName(), "ALLOC_DEBUG");
    EXPECT_STREQ(manager->GetRegisteredAllocator(1)->GetName(), "ALLOC_TEMP_THREAD");
    EXPECT_EQ(static_cast<DebugAllocator*>(manager->GetRegisteredAllocator(0))->GetGuardMode(),
              DebugAllocator::kGuardNone);

    for (const RouteCase& route : kRoutes)
    {
        void* p = manager->Allocate(100, 16, route.label);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(OwnerName(*manager, p), "ALLOC_DEBUG")
            << route.label; // kMemTempAlloc falls through to kMemTempOverflow
        manager->Deallocate(p, route.label);
    }
    EXPECT_EQ(manager->GetRegisteredAllocator(0)->GetNumberOfAllocations(), 0);

    FailingAllocator failing;
    manager->SetLabelAllocator(kMemDefault, &failing);
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager->Allocate(64, 16, kMemDefault), nullptr);
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Contains(report, "Memory overview\n\n[ ALLOC_DEBUG ] used: ")) << report;
    EXPECT_TRUE(Contains(report, "[ ALLOC_TEMP_THREAD ] used: 0B | peak: 0B | reserved: 0B \n")) << report;
    EXPECT_FALSE(Contains(report, "ALLOC_DEFAULT")) << report;
}

TEST(MemoryManager, GuardModeComesFromTheSwitchValue)
{
    struct Case
    {
        std::vector<const char*> switches;
        DebugAllocator::GuardMode mode;
    };
    const Case cases[] = {
        {{"-debugallocator", "1"}, DebugAllocator::kGuardReadOnly},
        {{"-debugallocator", "2"}, DebugAllocator::kGuardInaccessible},
        {{"-debugallocator"}, DebugAllocator::kGuardInaccessible},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<MemoryManager> manager = MakeManager(true, c.switches);
        ASSERT_TRUE(manager->IsDebugAllocatorMode());
        EXPECT_EQ(static_cast<DebugAllocator*>(manager->GetRegisteredAllocator(0))->GetGuardMode(), c.mode);
    }
}

TEST(MemoryManager, FreesWithAnotherLabelReachTheRealOwnerAcrossStartUpAndTearDown)
{
    std::unique_ptr<MemoryManager> manager = MakeManager(false);
    void* earlyFreedWith8 = manager->Allocate(40, 16, kMemNewDelete);
    void* earlyFreedWith5 = manager->Allocate(40, 16, kMemNewDelete);
    void* earlyFreedAfterTearDown = manager->Allocate(40, 16, kMemNewDelete);
    manager->InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
    const std::vector<int> baseline = Counts(*manager);

    manager->Deallocate(earlyFreedWith8, kMemNewDelete); // kMemNewDelete's allocator does not claim a pool block
    manager->Deallocate(earlyFreedWith5, kMemDefault);

    struct Case
    {
        MemLabelIdentifier allocatedWith;
        MemLabelIdentifier freedWith;
    };
    const Case cases[] = {
        {kMemNewDelete, kMemBaseObject}, {kMemBaseObject, kMemNewDelete}, {kMemDefault, kMemTempAlloc},
        {kMemTempJobAlloc, kMemDefault}, {kMemDefault, kMemTempJobAlloc}, {kMemNewDelete, kMemTempOverflow},
        {kMemTempAlloc, kMemTexture},    {kMemTexture, kMemProfiler},     {kMemNewDelete, kMemTempAlloc},
    };
    for (const Case& c : cases)
    {
        void* p = manager->Allocate(200, 16, c.allocatedWith);
        ASSERT_NE(p, nullptr);
        manager->Deallocate(p, c.freedWith);
    }
    std::vector<int> expected = baseline;
    expected.back() -= 2; // the two early blocks left the fallback
    EXPECT_EQ(Counts(*manager), expected);

    void* lateDefault = manager->Allocate(40, 16, kMemDefault);
    manager->ThreadCleanup();
    // The fallback still owns its block; the destroyed allocator's block is left alone.
    manager->Deallocate(earlyFreedAfterTearDown, kMemNewDelete);
    manager->Deallocate(lateDefault, kMemDefault);
    EXPECT_EQ(manager->GetFallbackAllocator()->GetNumberOfAllocations(), 0);
    LowLevelAllocator::Free(HeapHeader::SystemBlock(lateDefault)); // what the dead allocator left
}

TEST(MemoryManager, ReallocateIntoAnotherLabelMovesTheBlockAndKeepsItsBytes)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    const std::vector<int> baseline = Counts(*manager);
    struct Case
    {
        MemLabelIdentifier from;
        MemLabelIdentifier to;
        const char* owner;
    };
    const Case cases[] = {
        {kMemDefault, kMemBaseObject, "ALLOC_GAMEOBJECT"}, {kMemNewDelete, kMemDefault, "ALLOC_DEFAULT"},
        {kMemBaseObject, kMemNewDelete, "IOS new_delete"}, {kMemTempAlloc, kMemDefault, "ALLOC_DEFAULT"},
        {kMemTempJobAlloc, kMemTexture, "ALLOC_GFX"},      {kMemDefault, kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
        {kMemDefault, kMemDefault, "ALLOC_DEFAULT"},       {kMemTempAlloc, kMemTempAlloc, "ALLOC_TEMP_THREAD"},
    };
    for (const Case& c : cases)
    {
        void* p = manager->Allocate(300, 16, c.from);
        Fill(p, 300, 0x3C);
        void* q = manager->Reallocate(p, 1000, 16, c.to);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(OwnerName(*manager, q), c.owner) << c.from << " -> " << c.to;
        EXPECT_TRUE(Holds(q, 300, 0x3C)) << c.from << " -> " << c.to;
        void* r = manager->Reallocate(q, 100, 16, c.to); // shrink keeps the head
        EXPECT_TRUE(Holds(r, 100, 0x3C));
        manager->Deallocate(r, c.to);
    }
    EXPECT_EQ(Counts(*manager), baseline);

    void* p = manager->Reallocate(nullptr, 10, 16, kMemDefault);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(manager->Reallocate(p, 0, 16, kMemDefault), nullptr); // frees
    EXPECT_EQ(Counts(*manager), baseline);
}

TEST(MemoryManager, ZeroSizesAndSmallAlignmentsGiveDistinctSixteenByteAlignedBlocks)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    for (MemLabelIdentifier label : {kMemTempAlloc, kMemTempJobAlloc, kMemDefault, kMemNewDelete, kMemBaseObject})
    {
        void* a = manager->Allocate(0, 1, label);
        void* b = manager->Allocate(0, 1, label);
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a, b);
        for (size_t alignment : {1, 4, 8, 16, 64, 4096})
        {
            void* p = manager->Allocate(24, alignment, label);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (alignment < 16 ? 16 : alignment), 0u)
                << label << " " << alignment;
            manager->Deallocate(p, label);
        }
        manager->Deallocate(b, label);
        manager->Deallocate(a, label);
        manager->Deallocate(nullptr, label);
    }
}

TEST(MemoryManager, TemporaryMemoryOnAThreadWithoutAStackComesFromLabel3)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    BaseAllocator* defaultAllocator = manager->GetAllocator(kMemDefault);
    const int before = defaultAllocator->GetNumberOfAllocations();
    std::string withoutStack, withStack, overflow;
    std::thread worker([&] {
        void* p = manager->Allocate(128, 16, kMemTempAlloc);
        withoutStack = OwnerName(*manager, p);
        manager->Deallocate(p, kMemTempAlloc);

        manager->InitializeThreadTempAllocator(64 * 1024);
        void* q = manager->Allocate(128, 16, kMemTempAlloc);
        withStack = OwnerName(*manager, q);
        void* big = manager->Allocate(100 * 1024, 16, kMemTempAlloc); // beyond the 64 KiB stack
        overflow = OwnerName(*manager, big);
        manager->Deallocate(big, kMemTempAlloc);
        manager->Deallocate(q, kMemTempAlloc);
        manager->ThreadCleanup();
    });
    worker.join();
    EXPECT_EQ(withoutStack, "ALLOC_DEFAULT");
    EXPECT_EQ(withStack, "ALLOC_TEMP_THREAD");
    EXPECT_EQ(overflow, "ALLOC_DEFAULT"); // worker stacks overflow into kMemTempOverflow
    EXPECT_TRUE(manager->IsReady());      // only the main thread tears down
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), before);
}

TEST(MemoryManager, MainThreadTemporaryOverflowGoesToJobMemoryThenLabel3)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    BaseAllocator* defaultAllocator = manager->GetAllocator(kMemDefault);
    const int defaultBlocks = defaultAllocator->GetNumberOfAllocations();
    void* big = manager->Allocate(MemoryManager::kMainThreadTempSize + 16, 16, kMemTempAlloc);
    EXPECT_EQ(OwnerName(*manager, big), "ALLOC_TEMP_JOB"); // too big for a job block: inside a label-3 block
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), defaultBlocks + 1);
    manager->Deallocate(big, kMemTempAlloc);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), defaultBlocks);

    void* p = manager->Allocate(MemoryManager::kMainThreadTempSize - 64, 16, kMemTempAlloc);
    void* q = manager->Allocate(1000, 16, kMemTempAlloc); // the stack is full: job memory
    EXPECT_EQ(OwnerName(*manager, q), "ALLOC_TEMP_JOB");
    manager->Deallocate(q, kMemTempAlloc);
    manager->Deallocate(p, kMemTempAlloc);
    EXPECT_EQ(manager->GetAllocator(kMemTempJobAlloc)->GetAllocatedMemorySize(), 0u);
}

TEST(MemoryManager, JobTemporaryMemoryOverABlockGoesToLabel3)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    auto* jobTemp = static_cast<ThreadsafeLinearAllocator*>(manager->GetAllocator(kMemTempJobAlloc));
    BaseAllocator* defaultAllocator = manager->GetAllocator(kMemTempOverflow);
    const int defaultBlocks = defaultAllocator->GetNumberOfAllocations();
    void* small = manager->Allocate(1024, 16, kMemTempJobAlloc);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), defaultBlocks);
    // The reserved range is size + alignment + 15: one byte short of a block still fits one.
    void* fits = manager->Allocate(MemoryManager::kJobTempBlockSize - 32, 16, kMemTempJobAlloc);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), defaultBlocks);
    void* large = manager->Allocate(MemoryManager::kJobTempBlockSize - 31, 16, kMemTempJobAlloc);
    EXPECT_EQ(OwnerName(*manager, small), "ALLOC_TEMP_JOB");
    EXPECT_EQ(OwnerName(*manager, large), "ALLOC_TEMP_JOB");
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), defaultBlocks + 1); // its range came from kMemTempOverflow
    EXPECT_EQ(jobTemp->GetOverflowCount(), 1);
    manager->Deallocate(large, kMemDefault); // another label still reaches the job allocator
    manager->Deallocate(small, kMemTempJobAlloc);
    manager->Deallocate(fits, kMemTempJobAlloc);
    EXPECT_EQ(jobTemp->GetOverflowCount(), 0);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), defaultBlocks);
}

// The job label's requests, plain and routed alike, go to whatever allocator the label is
// pointed at, and to the job allocator again once it is pointed back.
TEST(MemoryManager, TheJobLabelPointedElsewhereIsServedThereUntilPointedBack)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    BaseAllocator* jobTemp = manager->GetAllocator(kMemTempJobAlloc);
    struct Request
    {
        size_t size;
        size_t alignment;
    };
    const Request requests[] = {{100, 16}, {0, 16}, {1, 4}, {300, 64}, {4096, 16}};
    FailingAllocator failing;
    manager->SetLabelAllocator(kMemTempJobAlloc, &failing);
    for (const Request& r : requests)
    {
        const int before = failing.attempts;
        EXPECT_EQ(manager->Allocate(r.size, r.alignment, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory),
                  nullptr)
            << r.size << " " << r.alignment;
        EXPECT_EQ(failing.attempts, before + 1) << r.size << " " << r.alignment;
    }
    manager->SetLabelAllocator(kMemTempJobAlloc, jobTemp);
    for (const Request& r : requests)
    {
        void* p = manager->Allocate(r.size, r.alignment, kMemTempJobAlloc);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(OwnerName(*manager, p), "ALLOC_TEMP_JOB") << r.size << " " << r.alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % r.alignment, 0u);
        manager->Deallocate(p, kMemTempJobAlloc);
    }
    EXPECT_EQ(jobTemp->GetAllocatedMemorySize(), 0u);
}

TEST(MemoryManager, JobTemporaryMemoryOlderThanFourFramesIsReported)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    const std::string warning = "Internal: JobTempAlloc has allocations that are more than 4 frames old";
    void* p = manager->Allocate(64, 16, kMemTempJobAlloc);
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 3; ++frame)
        manager->FrameMaintenance(false);
    EXPECT_FALSE(Contains(testing::internal::GetCapturedStdout(), warning));
    testing::internal::CaptureStdout();
    manager->FrameMaintenance(false);
    EXPECT_TRUE(Contains(testing::internal::GetCapturedStdout(), warning));

    testing::internal::CaptureStdout();
    manager->FrameMaintenance(true);
    EXPECT_TRUE(
        Contains(testing::internal::GetCapturedStdout(), "There are remaining Allocations on the JobTempAlloc"));
    manager->Deallocate(p, kMemTempJobAlloc);

    // Memory freed in time is never reported.
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 8; ++frame)
    {
        void* q = manager->Allocate(64, 16, kMemTempJobAlloc);
        manager->FrameMaintenance(false);
        manager->Deallocate(q, kMemTempJobAlloc);
    }
    EXPECT_FALSE(Contains(testing::internal::GetCapturedStdout(), warning));
}

TEST(MemoryManager, OutOfMemoryReportHasTheExactTextAndTheMemoryOverview)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    FailingAllocator failing;
    manager->SetLabelAllocator(kMemDefault, &failing);

    testing::internal::CaptureStdout();
    EXPECT_EQ(manager->Allocate(1000, 16, kMemDefault, kAllocateOptionNone, "Spawner.cpp", 42), nullptr);
    const std::string report = testing::internal::GetCapturedStdout();
    const std::string expectedHead = "Could not allocate memory: System out of memory!\n"
                                     "Trying to allocate: 1000B with 16 alignment. MemoryLabel: Default\n"
                                     "Allocation happend at: Line:42 in Spawner.cpp\n"
                                     "Memory overview\n\n"
                                     "[ ALLOC_DEFAULT ] used: ";
    EXPECT_EQ(report.substr(0, expectedHead.size()), expectedHead) << report;
    size_t position = 0;
    for (const char* name : {"[ ALLOC_DEFAULT ]", "[ ALLOC_TEMP_JOB ]", "[ IOS new_delete ]", "[ ALLOC_GAMEOBJECT ]",
                             "[ ALLOC_GFX ]", "[ ALLOC_PROFILER ]", "[ ALLOC_TEMP_THREAD ]"})
    {
        const size_t found = report.find(name, position);
        ASSERT_NE(found, std::string::npos) << name << "\n" << report;
        position = found;
    }
    EXPECT_TRUE(Contains(report, "[ IOS new_delete ] used: 0B | peak: 0B | reserved: 0B \n")) << report;
    // The report's buffer went back to the temporary stack.
    EXPECT_EQ(manager->GetAllocator(kMemTempAlloc)->GetAllocatedMemorySize(), 0u);

    // With the may-fail option: a silent null.
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager->Allocate(1000, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Custom labels are named "Custom"; reallocation failures report too.
    const MemLabelIdentifier custom = manager->AddCustomLabel(&failing);
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager->Allocate(8, 32, custom, kAllocateOptionNone, "", 7), nullptr);
    EXPECT_TRUE(Contains(testing::internal::GetCapturedStdout(),
                         "Trying to allocate: 8B with 32 alignment. MemoryLabel: Custom\n"));
    manager->RemoveCustomLabel(custom);
    EXPECT_GE(failing.attempts, 3);
}

TEST(MemoryManager, OverflowingSizesAreRefusedWithoutCrashing)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    void* existing = manager->Allocate(16, 16, kMemDefault);
    for (MemLabelIdentifier label : {kMemTempAlloc, kMemDefault, kMemNewDelete})
        for (size_t size : {SIZE_MAX, SIZE_MAX - 16, SIZE_MAX - 65536 - 15})
        {
            testing::internal::CaptureStdout();
            EXPECT_EQ(manager->Allocate(size, 16, label), nullptr);
            EXPECT_EQ(manager->Reallocate(existing, size, 16, label), nullptr);
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_TRUE(Contains(log, "Overflow in memory allocator.")) << label << " " << size;
            EXPECT_FALSE(Contains(log, "Could not allocate memory")) << log;
        }
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager->Allocate(SIZE_MAX / 2, SIZE_MAX / 2 + 1, kMemDefault), nullptr); // an absurd alignment
    EXPECT_TRUE(Contains(testing::internal::GetCapturedStdout(), "Overflow in memory allocator."));
    manager->Deallocate(existing, kMemDefault);
}

TEST(MemoryManager, UnownedSystemBlocksAreFreedAndEverythingElseIsLeftAlone)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();

    // A block of the system heap that came from outside the engine.
    const size_t bigSize = 64u << 20; // always its own mapping on glibc
    void* system = LowLevelAllocator::Malloc(bigSize);
    ASSERT_TRUE(IsSystemHeapBlock(system));
#if defined(QUELLIN_TEST_SANITIZER_HEAP)
    manager->Deallocate(system, kMemDefault);
    EXPECT_FALSE(IsSystemHeapBlock(system));
#else
    const size_t mappedBefore = mallinfo2().hblkhd;
    manager->Deallocate(system, kMemDefault);
    EXPECT_LE(mallinfo2().hblkhd + bigSize, mappedBefore);
#endif

    // Static and stack memory are no system blocks: reported, not freed.
    alignas(64) static unsigned char staticBuffer[256];
    alignas(16) unsigned char stackBuffer[64] = {};
    for (void* p : {static_cast<void*>(staticBuffer + 64), static_cast<void*>(stackBuffer + 16)})
    {
        testing::internal::CaptureStdout();
        manager->Deallocate(p, kMemDefault);
        manager->Deallocate(p, kMemNewDelete);
        EXPECT_TRUE(Contains(testing::internal::GetCapturedStdout(), "no allocator owns"));
    }

    // Not ready: nothing unowned is freed at all.
    std::unique_ptr<MemoryManager> early = MakeManager(false);
    void* outside = LowLevelAllocator::Malloc(100);
    early->Deallocate(outside, kMemDefault);
    ASSERT_TRUE(IsSystemHeapBlock(outside));
    LowLevelAllocator::Free(outside);
}

TEST(MemoryManager, ReallocatingUnownedMemoryNeverReadsASizeThatDoesNotExist)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    alignas(64) static unsigned char staticBuffer[256];
    std::memset(staticBuffer, 0x77, sizeof(staticBuffer));
    for (MemoryManager* m : {manager.get()})
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(m->Reallocate(staticBuffer + 64, 4096, 16, kMemDefault), nullptr);
        EXPECT_TRUE(Contains(testing::internal::GetCapturedStdout(), "Reallocating memory that no allocator owns"));
    }
    std::unique_ptr<MemoryManager> early = MakeManager(false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(early->Reallocate(staticBuffer + 64, 4096, 16, kMemDefault), nullptr);
    EXPECT_TRUE(Contains(testing::internal::GetCapturedStdout(), "Reallocating memory that no allocator owns"));
    EXPECT_TRUE(Holds(staticBuffer, sizeof(staticBuffer), 0x77));

    // A system block moves into the label with its bytes.
    unsigned char* system = static_cast<unsigned char*>(LowLevelAllocator::Malloc(100));
    Fill(system, 100, 0x42);
    void* moved = manager->Reallocate(system, 200, 16, kMemBaseObject);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(OwnerName(*manager, moved), "ALLOC_GAMEOBJECT");
    EXPECT_TRUE(Holds(moved, 100, 0x42));
    manager->Deallocate(moved, kMemBaseObject);
}

// Nothing in front of this pointer can be read, and every owner test of the manager meets it:
// each registered allocator (with job overflow memory live), the fallback heap, the temporary
// stacks and the system-heap check. Each must answer from its own records.
TEST(MemoryManager, MemoryNoAllocatorOwnsIsNeverReadInFront)
{
    for (bool debugAllocator : {false, true})
    {
        std::unique_ptr<MemoryManager> manager =
            debugAllocator ? MakeManager(true, {"-debugallocator", "0"}) : MakeManager();
        void* spilled = manager->Allocate(MemoryManager::kJobTempBlockSize * 2, 16, kMemTempJobAlloc);
        MemoryTest::PointerAfterUnreadablePage unreadable;
        void* p = unreadable.Get();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(manager->GetAllocatorContainingPtr(p), nullptr);
        for (MemLabelIdentifier label : {kMemTempAlloc, kMemTempJobAlloc, kMemTempOverflow, kMemDefault, kMemNewDelete,
                                         kMemBaseObject, kMemTexture})
        {
            testing::internal::CaptureStdout();
            manager->Deallocate(p, label);
            EXPECT_EQ(manager->Reallocate(p, 64, 16, label), nullptr);
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_TRUE(Contains(log, "no allocator owns"))
                << "label " << label << (debugAllocator ? ", debug allocator" : "");
        }
        manager->Deallocate(spilled, kMemTempJobAlloc);
    }
}

TEST(MemoryManager, CustomLabelsUseTheirEntryAndFreeEntriesServeNothing)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    DynamicHeapAllocator<LowLevelAllocator> heap(64 * 1024, 0, true, "CUSTOM_HEAP");
    const MemLabelIdentifier label = manager->AddCustomLabel(&heap);
    EXPECT_EQ(label, MemoryManager::kFirstCustomLabel);
    EXPECT_EQ(manager->GetAllocator(label), &heap);
    void* p = manager->Allocate(100, 16, label);
    EXPECT_EQ(OwnerName(*manager, p), "CUSTOM_HEAP");
    manager->Deallocate(p, kMemDefault); // found by the owner search
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    manager->RemoveCustomLabel(label);
    EXPECT_EQ(manager->GetAllocator(label), nullptr);

    testing::internal::CaptureStdout();
    EXPECT_EQ(manager->Allocate(100, 16, label), nullptr);
    EXPECT_EQ(manager->Allocate(100, 16, -3), nullptr);
    EXPECT_TRUE(Contains(testing::internal::GetCapturedStdout(), "which has no allocator"));

    std::vector<MemLabelIdentifier> labels;
    for (int i = 0; i < MemoryManager::kCustomLabelCount; ++i)
        labels.push_back(manager->AddCustomLabel(&heap));
    EXPECT_EQ(labels.back(), MemoryManager::kFirstCustomLabel + MemoryManager::kCustomLabelCount - 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager->AddCustomLabel(&heap), -1);
    testing::internal::GetCapturedStdout();
    manager->RemoveCustomLabel(labels[10]);
    EXPECT_EQ(manager->AddCustomLabel(&heap), labels[10]); // freed entries are reused first
}

TEST(MemoryManager, ProcessWideInstanceIsStableAndServesLabeledCalls)
{
    MemoryManager& manager = GetMemoryManager();
    EXPECT_EQ(&manager, &GetMemoryManager());
    void* p = LabeledMalloc(48, 16, kMemDefault, kAllocateOptionNone, "", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(manager.GetAllocatorContainingPtr(p), nullptr);
    p = LabeledRealloc(p, 4096, 16, kMemDefault, kAllocateOptionNone, "", 0);
    LabeledFree(p, kMemDefault);
    void* q = LabeledNew(24, kMemString, 64, "", 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    LabeledDelete(q, kMemString);
    EXPECT_STREQ(GetMemoryLabelName(kMemNewDelete), "NewDelete");
    EXPECT_STREQ(GetMemoryLabelName(kMemHolographicAnchors), "HolographicAnchors");
    EXPECT_STREQ(GetMemoryLabelName(127), "Custom");
}

TEST(MemoryManager, ThreadsMixLabelsAndFreeWithOtherLabels)
{
    std::unique_ptr<MemoryManager> manager = MakeManager();
    const std::vector<int> baseline = Counts(*manager);
    const MemLabelIdentifier labels[] = {kMemTempAlloc, kMemTempJobAlloc, kMemDefault,
                                         kMemNewDelete, kMemBaseObject,   kMemTexture};
    std::vector<int> corrupted(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            manager->InitializeThreadTempAllocator(64 * 1024);
            std::mt19937 random(t);
            struct Live
            {
                unsigned char* p;
                size_t size;
                MemLabelIdentifier label;
            };
            std::vector<Live> live;
            for (int step = 0; step < 3000; ++step)
            {
                const MemLabelIdentifier label = labels[random() % 6];
                if (live.size() < 24 && (live.empty() || random() % 2))
                {
                    const size_t size = 1 + random() % 3000;
                    auto* p = static_cast<unsigned char*>(manager->Allocate(size, 16, label));
                    std::memset(p, t + 1, size);
                    live.push_back({p, size, label});
                    continue;
                }
                // Temporary stacks want roughly reverse order; the others go in any order.
                const size_t index = live.back().label == kMemTempAlloc ? live.size() - 1 : random() % live.size();
                Live block = live[index];
                corrupted[t] += !Holds(block.p, block.size, static_cast<unsigned char>(t + 1));
                if (random() % 4 == 0 && block.label != kMemTempAlloc && label != kMemTempAlloc)
                {
                    const size_t size = 1 + random() % 3000;
                    auto* q = static_cast<unsigned char*>(manager->Reallocate(block.p, size, 16, label));
                    corrupted[t] += !Holds(q, std::min(size, block.size), static_cast<unsigned char>(t + 1));
                    std::memset(q, t + 1, size);
                    live[index] = {q, size, label};
                    continue;
                }
                // Free with the allocation's label, or now and then with another.
                manager->Deallocate(block.p, block.label == kMemTempAlloc || random() % 3 ? block.label : label);
                live.erase(live.begin() + static_cast<long>(index));
            }
            while (!live.empty())
            {
                manager->Deallocate(live.back().p, live.back().label);
                live.pop_back();
            }
            manager->ThreadCleanup();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted, std::vector<int>(4, 0));
    EXPECT_EQ(Counts(*manager), baseline);
}

// Two managers on one thread, besides the process-wide one: each serves temporary memory from
// its own stack, aligned or not, and one going away leaves the other's stack in place.
TEST(MemoryManager, TemporaryMemoryComesFromTheManagersOwnStack)
{
    std::unique_ptr<MemoryManager> first = MakeManager();
    MemoryManager& process = GetMemoryManager();
    process.InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
    std::unique_ptr<MemoryManager> second = MakeManager();
    BaseAllocator* firstTemp = first->GetThreadTempAllocator();
    BaseAllocator* secondTemp = second->GetThreadTempAllocator();
    BaseAllocator* processTemp = process.GetThreadTempAllocator();
    const size_t processBase = processTemp->GetAllocatedMemorySize();
    for (MemoryManager* manager : {first.get(), second.get()}) // room up to a high peak
        manager->Deallocate(manager->Allocate(4000, 16, kMemTempAlloc), kMemTempAlloc);
    for (size_t alignment : {16, 64})
    {
        char* a = static_cast<char*>(first->Allocate(100, alignment, kMemTempAlloc));
        char* own = static_cast<char*>(process.Allocate(40, alignment, kMemTempAlloc));
        char* b = static_cast<char*>(second->Allocate(100, alignment, kMemTempAlloc));
        EXPECT_TRUE(processTemp->Contains(own));
        EXPECT_FALSE(firstTemp->Contains(own) || secondTemp->Contains(own));
        EXPECT_FALSE(processTemp->Contains(a) || processTemp->Contains(b));
        EXPECT_EQ(processTemp->GetAllocatedMemorySize(), processBase + 40);
        process.Deallocate(own, kMemTempAlloc);
        EXPECT_EQ(processTemp->GetAllocatedMemorySize(), processBase);
        char* c = static_cast<char*>(first->Allocate(100, alignment, kMemTempAlloc));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignment, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % alignment, 0u);
        EXPECT_TRUE(firstTemp->Contains(a) && firstTemp->Contains(c));
        EXPECT_FALSE(secondTemp->Contains(a));
        EXPECT_TRUE(secondTemp->Contains(b));
        EXPECT_EQ(firstTemp->GetAllocatedMemorySize(), 200u);
        first->Deallocate(a, kMemTempAlloc); // out of order: a keeps its room until c goes
        EXPECT_EQ(firstTemp->GetAllocatedMemorySize(), 100u);
        second->Deallocate(b, kMemTempAlloc);
        first->Deallocate(c, kMemTempAlloc);
        EXPECT_EQ(firstTemp->GetAllocatedMemorySize() + secondTemp->GetAllocatedMemorySize(), 0u);
    }
    second.reset();
    void* p = first->Allocate(32, 16, kMemTempAlloc);
    EXPECT_EQ(OwnerName(*first, p), "ALLOC_TEMP_THREAD");
    first->Deallocate(p, kMemTempAlloc);
    EXPECT_EQ(firstTemp->GetAllocatedMemorySize(), 0u);
}
