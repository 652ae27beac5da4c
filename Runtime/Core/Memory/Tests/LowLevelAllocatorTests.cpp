#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

TEST(LowLevelAllocator, CallocZeroFillsAndGuardsTheProduct)
{
    unsigned char* p = static_cast<unsigned char*>(LowLevelCalloc(10, 30));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(p[i], 0);
    LowLevelAllocator::Free(p);
    testing::internal::CaptureStdout();
    EXPECT_EQ(LowLevelCalloc(SIZE_MAX / 2, 3), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Overflow in memory allocator."), std::string::npos);
}

TEST(LowLevelAllocator, SystemBlocksAreRecognisedAndOtherMemoryIsNot)
{
    // Small blocks of the main arena, one above the mapping threshold, one mapped alone.
    for (size_t size : {size_t(1), size_t(24), size_t(1000), size_t(200000), size_t(64) << 20})
    {
        unsigned char* p = static_cast<unsigned char*>(LowLevelAllocator::Malloc(size));
        std::memset(p, 0, size < 64 ? size : 64);
        EXPECT_TRUE(IsSystemHeapBlock(p)) << size;
        EXPECT_GE(SystemHeapBlockSize(p), size);
        if (size >= 64)
        {
            EXPECT_FALSE(IsSystemHeapBlock(p + 32)) << size; // inside a block, over zeroed bytes
        }
        LowLevelAllocator::Free(p);
    }
    // A block of another thread's arena.
    void* fromThread = nullptr;
    std::thread([&] { fromThread = LowLevelAllocator::Malloc(100); }).join();
    EXPECT_TRUE(IsSystemHeapBlock(fromThread));
    LowLevelAllocator::Free(fromThread);

    alignas(16) static unsigned char staticBuffer[128];
    alignas(16) unsigned char stackBuffer[64] = {};
    EXPECT_FALSE(IsSystemHeapBlock(staticBuffer + 32));
    EXPECT_FALSE(IsSystemHeapBlock(stackBuffer + 32));
    EXPECT_FALSE(IsSystemHeapBlock(nullptr));
}

// Reading a header in front of this pointer faults: the answer must come without it.
TEST(LowLevelAllocator, APointerRightAfterUnreadableMemoryIsNoSystemBlock)
{
    for (bool unmapped : {true, false})
    {
        MemoryTest::PointerAfterUnreadablePage fixture(unmapped);
        ASSERT_NE(fixture.Get(), nullptr);
        EXPECT_FALSE(IsSystemHeapBlock(fixture.Get())) << (unmapped ? "unmapped" : "inaccessible") << " page before it";
    }
}

// Bytes in front of the pointer that look like a chunk header of glibc's heap but break its
// rules: a chunk of the main arena outside the brk heap, a chunk "mapped alone" whose mapping
// would not start on a page. (A forgery that keeps every rule cannot be told apart on glibc.)
TEST(LowLevelAllocator, ChunkHeadersThatBreakTheHeapsRulesAreRefused)
{
    const size_t page = static_cast<size_t>(getpagesize());
    char* mapping =
        static_cast<char*>(mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mapping, MAP_FAILED);
    alignas(16) static unsigned char staticBuffer[1024];
    for (char* base : {mapping + page + 512, reinterpret_cast<char*>(staticBuffer) + 256})
    {
        uint64_t* header = reinterpret_cast<uint64_t*>(base);
        header[0] = 0;
        header[1] = 64 | 1;     // a 64-byte chunk of the main arena
        header[8 + 1] = 32 | 1; // whose successor says it is in use
        EXPECT_FALSE(IsSystemHeapBlock(base + 16));
    }
    uint64_t* header = reinterpret_cast<uint64_t*>(mapping + page + 512);
    header[0] = 0;
    header[1] = page | 2; // mapped alone, from 512 bytes into a page
    EXPECT_FALSE(IsSystemHeapBlock(mapping + page + 512 + 16));
    munmap(mapping, 4 * page);
}
