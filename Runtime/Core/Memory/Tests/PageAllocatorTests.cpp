#include "Runtime/Core/Memory/PageAllocator.h"

#include "Runtime/Core/Memory/PageAllocatorCursor.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(PageAllocator, RefusesPagesBeyondTheLimitWithItsMessage)
{
    PageAllocator pages(kMemRenderer, "RenderNodeQueue");
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
    {
        void* page = pages.Allocate(16);
        ASSERT_NE(page, nullptr) << i;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(page) % 128, 0u);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(pages.Allocate(16), nullptr);
    EXPECT_EQ(pages.Allocate(16), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(
        MemoryTest::Contains(log, "RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"))
        << log;
    EXPECT_EQ(pages.GetPageCount(), PageAllocator::kMaxPages);
}

TEST(PageAllocatorCursor, HandsOutEightByteRecordsAndTakesPagesAsNeeded)
{
    PageAllocator pages(kMemRenderer, "RenderNodeQueue");
    PageAllocatorCursor cursor(pages);
    EXPECT_EQ(pages.GetPageCount(), 1);
    EXPECT_EQ(cursor.GetCapacity(), 32768u);
    char* a = static_cast<char*>(cursor.Allocate(5));
    char* b = static_cast<char*>(cursor.Allocate(12));
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(cursor.GetUsed(), 24u);
    void* c = cursor.Allocate(32768); // does not fit: a page of its own size
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(pages.GetPageCount(), 2);
    EXPECT_EQ(cursor.GetCapacity(), 32768u);
    void* d = cursor.Allocate(100000);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(cursor.GetCapacity(), 100000u);
    cursor.Allocate(8);
    EXPECT_EQ(pages.GetPageCount(), 4); // a full page always asks for at least 32 KiB

    PageAllocator other(kMemDefault, "Other");
    cursor.Reset(other);
    EXPECT_EQ(other.GetPageCount(), 1);
    EXPECT_EQ(cursor.GetUsed(), 0u);
}
