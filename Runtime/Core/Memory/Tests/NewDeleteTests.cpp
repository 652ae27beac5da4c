// The replaced global operator new and delete, on the process-wide manager.
#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
struct alignas(64) Wide
{
    char bytes[64];
};

std::string OwnerName(const void* p)
{
    BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(p);
    return owner ? owner->GetName() : "(none)";
}

const char* Label8Owner()
{
    return GetMemoryManager().IsReady() ? "IOS new_delete" : "ALLOC_FALLBACK";
}
}

TEST(NewDelete, EveryFormAllocatesThroughLabel8)
{
    int* single = new int(5);
    int* array = new int[10];
    Wide* wide = new Wide;
    Wide* wideArray = new Wide[3];
    int* noThrow = new (std::nothrow) int;
    Wide* wideNoThrow = new (std::nothrow) Wide[2];
    void* raw = ::operator new(0);
    void* raw2 = ::operator new(0);
    void* alignedRaw = ::operator new(40, std::align_val_t(256));

    EXPECT_NE(raw, raw2); // size 0 still gives distinct blocks
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wideArray) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(alignedRaw) % 256, 0u);
    for (const void* p : {static_cast<const void*>(single), static_cast<const void*>(array),
                          static_cast<const void*>(noThrow), static_cast<const void*>(raw)})
        EXPECT_EQ(OwnerName(p), Label8Owner());

    delete single;
    delete[] array;
    delete wide;
    delete[] wideArray;
    delete noThrow;
    delete[] wideNoThrow;
    ::operator delete(raw, size_t(0));
    ::operator delete(raw2);
    ::operator delete(alignedRaw, std::align_val_t(256));
    ::operator delete(nullptr);
}

TEST(NewDelete, BlocksFromBeforeStartUpAreFreedAfterIt)
{
    std::vector<std::string>* early = new std::vector<std::string>(50, std::string(100, 'x'));
    const bool wasReady = GetMemoryManager().IsReady();
    // Start the process-wide manager the way the player does (a second call changes nothing).
    Thread::SetMainThreadID();
    GetMemoryManager().InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
    ASSERT_TRUE(GetMemoryManager().IsReady());
    if (!wasReady)
    {
        EXPECT_EQ(OwnerName(early->data()), "ALLOC_FALLBACK");
    }

    std::string* late = new std::string(200, 'y');
    EXPECT_EQ(OwnerName(late), "IOS new_delete");
    early->push_back(*late); // grows: a new block after start-up, the old one freed
    delete late;
    delete early;
}

TEST(NewDelete, FailureThrowsOrReturnsNull)
{
    volatile size_t huge = SIZE_MAX - 1024;
    testing::internal::CaptureStdout();
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    EXPECT_THROW((void)::operator new[](huge, std::align_val_t(64)), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, std::align_val_t(64), std::nothrow), nullptr);
    testing::internal::GetCapturedStdout();
}

namespace
{
struct Counted
{
    ~Counted() { ++destroyed; }
    char value = 0;
    static int destroyed;
};
int Counted::destroyed = 0;

struct alignas(64) WideCounted
{
    ~WideCounted() { ++Counted::destroyed; }
    char bytes[64] = {};
};
}

// new[] of a type with a destructor keeps the element count ahead of the array (and under
// AddressSanitizer that count is poisoned). A freed array block must be whole again for the
// allocator and for its next owner: writing all of a recycled block is fine.
TEST(NewDelete, ArrayBlocksAreFullyReusableAfterDelete)
{
    Counted::destroyed = 0;
    for (int round = 0; round < 64; ++round)
    {
        Counted* array = new Counted[24 + round];
        WideCounted* wide = new WideCounted[3];
        const size_t bytes = 24 + round + sizeof(size_t);
        delete[] array;
        delete[] wide;
        // The same sizes again: a pooled allocator hands back the blocks just freed.
        char* reuse = static_cast<char*>(::operator new(bytes));
        char* wideReuse = static_cast<char*>(::operator new[](3 * sizeof(WideCounted) + 64, std::align_val_t(64)));
        std::memset(reuse, 0x5A, bytes);
        std::memset(wideReuse, 0x5A, 3 * sizeof(WideCounted) + 64);
        ::operator delete(reuse);
        ::operator delete[](wideReuse, std::align_val_t(64));
    }
    EXPECT_EQ(Counted::destroyed, 64 * 24 + 63 * 64 / 2 + 64 * 3);
}
