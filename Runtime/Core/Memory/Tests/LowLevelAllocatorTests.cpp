#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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
    alignas(16) static unsigned char staticBuffer[128];
    alignas(16) unsigned char stackBuffer[64] = {};
    EXPECT_FALSE(IsSystemHeapBlock(staticBuffer + 32));
    EXPECT_FALSE(IsSystemHeapBlock(stackBuffer + 32));
    EXPECT_FALSE(IsSystemHeapBlock(nullptr));
}
