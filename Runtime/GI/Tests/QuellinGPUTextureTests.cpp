#include "Runtime/GI/QuellinGPUTexture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Counts the kit allocator's frees, so a release shows what it freed.
struct CountingAllocator : Geo::AnsiAllocator
{
    int frees = 0;
    void AlignedFree(void* block) override
    {
        ++frees;
        Geo::AnsiAllocator::AlignedFree(block);
    }
};

struct KitAllocatorScope
{
    CountingAllocator allocator;
    KitAllocatorScope() { Geo::SetMemoryAllocator(&allocator); }
    ~KitAllocatorScope() { Geo::SetMemoryAllocator(nullptr); }
};
} // namespace

TEST(QuellinGPUTextureUpdater, AcceptsFormatThreeOnlyAndDescribesItsRegion)
{
    uint8_t pixels[64] = {};
    QuellinGPUTextureUpdater* updater = QuellinGPUTextureUpdater::Create(16, pixels + 20);
    ASSERT_NE(updater, nullptr);
    for (int32_t format : {-1, 0, 1, 2, 4, 5, 6})
        EXPECT_FALSE(updater->IsFormatCompatible(format)) << format;
    EXPECT_TRUE(updater->IsFormatCompatible(3));
    EXPECT_EQ(updater->GetTextureData(), pixels + 20);
    EXPECT_EQ(updater->GetRowPitch(), 16);
    EXPECT_EQ(updater->GetSlicePitch(), 0);
    EXPECT_TRUE(updater->IsCpuMemory());
    updater->Release();
}

TEST(QuellinGPUTexture, ReleaseFreesItsUpdaterOrOnlyItself)
{
    KitAllocatorScope scope;
    EXPECT_EQ(CreateGpuTexture(nullptr), nullptr);

    uint8_t pixel[4];
    Enlighten::IGpuTexture* texture = CreateGpuTexture(QuellinGPUTextureUpdater::Create(4, pixel));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureUpdater()->GetTextureData(), pixel);
    texture->Release();
    EXPECT_EQ(scope.allocator.frees, 2);

    void* memory = Geo::AlignedMalloc(sizeof(QuellinGPUTexture), 8);
    (new (memory) QuellinGPUTexture(nullptr))->Release();
    EXPECT_EQ(scope.allocator.frees, 3);
}
