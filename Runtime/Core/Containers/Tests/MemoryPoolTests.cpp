#include "Runtime/Core/Containers/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

TEST(MemoryPool, SizesAreRoundedUp)
{
    MemoryPool pool(false, "tiny", 3, 100, kMemPoolAlloc);
    EXPECT_EQ(pool.GetElementSize(), 8);
    EXPECT_EQ(pool.GetBubbleSize(), 4096);
    EXPECT_EQ(pool.GetElementsPerBubble(), 512);
    EXPECT_EQ(pool.GetBubbleCount(), 0u) << "no bubble before the first allocation";

    MemoryPool exact(false, "exact", 24, 8192, kMemPoolAlloc);
    EXPECT_EQ(exact.GetBubbleSize(), 8192);
    EXPECT_EQ(exact.GetElementsPerBubble(), 341);
}

TEST(MemoryPool, ElementsComeInAddressOrderAndFreedOnesFirst)
{
    MemoryPool pool(false, "order", 40, 4096, kMemPoolAlloc);
    std::vector<char*> elements;
    for (int i = 0; i < pool.GetElementsPerBubble(); ++i)
        elements.push_back(static_cast<char*>(pool.AllocateDefault()));
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    for (size_t i = 1; i < elements.size(); ++i)
        ASSERT_EQ(elements[i], elements[i - 1] + 40);

    // Every element is usable over its whole size without touching its neighbours.
    for (size_t i = 0; i < elements.size(); ++i)
        std::memset(elements[i], static_cast<int>(i & 0xFF), 40);
    for (size_t i = 0; i < elements.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(elements[i][39]), i & 0xFF);

    char* a = elements[10];
    char* b = elements[20];
    pool.Deallocate(a);
    pool.Deallocate(b);
    EXPECT_EQ(pool.AllocateDefault(), b) << "the last freed element comes back first";
    EXPECT_EQ(pool.AllocateDefault(), a);

    char* fromNewBubble = static_cast<char*>(pool.Allocate(1));
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    EXPECT_EQ(std::set<char*>(elements.begin(), elements.end()).count(fromNewBubble), 0u);
    pool.Deallocate(nullptr); // ignored
}

TEST(MemoryPool, RefusesOversizeRequestsAndGrowthWhenBarred)
{
    MemoryPool pool(false, "strict", 16, 4096, kMemPoolAlloc);
    testing::internal::CaptureStdout();
    EXPECT_EQ(pool.Allocate(17), nullptr);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("requested larger amount than block size! requested: 17, blocksize: 16"), std::string::npos)
        << output;
    EXPECT_EQ(pool.GetBubbleCount(), 0u);

    pool.SetMayGrow(false);
    EXPECT_EQ(pool.AllocateDefault(), nullptr);
    pool.SetMayGrow(true);
    void* element = pool.AllocateDefault();
    EXPECT_NE(element, nullptr);

    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    pool.SetMayGrow(false);
    EXPECT_EQ(pool.AllocateDefault(), nullptr) << "the free list went with the bubbles";
}
