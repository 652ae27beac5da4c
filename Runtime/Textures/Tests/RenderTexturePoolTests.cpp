// The temporary render-texture pool: reuse by exact description, naming, ageing, camera-relative
// sizes, refusals, and contents discarded for scripts only.
#include "Runtime/Textures/RenderTexturePool.h"

#include <gtest/gtest.h>

#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Tests/RenderTargetTestDevice.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
bool Linear()
{
    return true;
}

bool Camera640x480(CurrentCameraInfo& info)
{
    info.screenViewport = Rectf(0, 0, 640, 480);
    return true;
}

class RenderTexturePoolTest : public RenderTextureTest
{
protected:
    // The pool's textures go while the device that made their surfaces is still installed.
    void TearDown() override
    {
        pool.ReleaseAll();
        RenderTextureTest::TearDown();
    }
    RenderTexture* Get(int32_t width, int32_t height, uint32_t flags = 0, int32_t antiAliasing = 1,
                       int32_t readWrite = 0)
    {
        return pool.GetTemporary(width, height, 0, 7, flags, readWrite, 0, antiAliasing);
    }
    RenderTexturePool pool;
};
} // namespace

TEST_F(RenderTexturePoolTest, SameDescriptionsAreNamedInOrderAndReusedAfterRelease)
{
    RenderTexture* first = Get(256, 256);
    RenderTexture* second = Get(256, 256);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_STREQ(second->GetName(), "TempBuffer 2 256x256");
    EXPECT_EQ(first->GetHideFlags(), 61u);
    EXPECT_TRUE(first->IsCreated()); // engine requests get their surfaces at once
    EXPECT_EQ(pool.GetTakenCount(), 2);

    pool.ReleaseTemporary(first);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    EXPECT_EQ(Get(256, 256), first);
    EXPECT_EQ(pool.GetFreeCount(), 0);

    pool.ReleaseTemporary(first);
    RenderTexture* multisampled = Get(256, 256, 0, 4);
    EXPECT_NE(multisampled, first);
    SetActiveColorSpaceIsLinearFunction(&Linear);
    RenderTexture* srgb = Get(256, 256);
    EXPECT_NE(srgb, first);
    EXPECT_TRUE(srgb->GetSRGBReadWrite());
    EXPECT_EQ(Get(256, 256, 0, 1, 1), first); // read-write 1 (linear) never converts
    EXPECT_EQ(pool.GetCreatedCount(), 4);
}

TEST_F(RenderTexturePoolTest, FreeTexturesDieAfterFifteenCollectionsOrAtOnceWithZero)
{
    RenderTexture* texture = Get(64, 64);
    const int32_t id = texture->GetInstanceID();
    pool.ReleaseTemporary(texture);
    for (int frame = 1; frame <= 15; ++frame)
        pool.GarbageCollect(15);
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    pool.GarbageCollect(15);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_EQ(device.LiveSurfaces(), 0);

    RenderTexture* again = Get(64, 64);
    const int32_t againID = again->GetInstanceID();
    pool.ReleaseTemporary(again);
    pool.GarbageCollect(0);
    EXPECT_EQ(Object::IDToPointer(againID), nullptr);

    // A free texture destroyed by someone else is skipped and its entry dropped.
    RenderTexture* lost = Get(64, 64);
    pool.ReleaseTemporary(lost);
    Object::Destroy(lost);
    RenderTexture* fresh = Get(64, 64);
    EXPECT_NE(fresh, nullptr);
    pool.GarbageCollect(15);
    EXPECT_EQ(pool.GetFreeCount(), 0);
}

TEST_F(RenderTexturePoolTest, CameraRelativeSizesNeedACamera)
{
    EXPECT_EQ(Get(0, -2), nullptr);
    SetRenderTextureCameraHooks({&Camera640x480, nullptr, nullptr, nullptr});
    RenderTexture* half = Get(0, -2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 640);
    EXPECT_EQ(half->GetHeight(), 240);
    RenderTexture* quarter = Get(-4, 100); // a positive side follows the camera too
    EXPECT_EQ(quarter->GetWidth(), 160);
    EXPECT_EQ(quarter->GetHeight(), 480);
    EXPECT_EQ(Get(0, 0, kRTPoolCube), nullptr);
}

TEST_F(RenderTexturePoolTest, InvalidRequestsGiveNullSilently)
{
    LogRecorder log;
    EXPECT_EQ(Get(64, 64, 0, 3), nullptr);
    EXPECT_EQ(Get(64, 64, 0, 0), nullptr);
    EXPECT_EQ(Get(64, 32, kRTPoolCube), nullptr);
    EXPECT_EQ(Get(48, 48, kRTPoolCube), nullptr);
    EXPECT_TRUE(log.lines.empty());
    RenderTexture* cube = Get(64, 64, kRTPoolCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), 4);
    EXPECT_EQ(pool.GetCreatedCount(), 1);
}

TEST_F(RenderTexturePoolTest, ReleasingWhatThePoolDidNotHandOutLogsAndChangesNothing)
{
    RenderTexture* own = Make(32, 32);
    LogRecorder log;
    pool.ReleaseTemporary(own);
    pool.ReleaseTemporary(nullptr);
    RenderTexture* temp = Get(32, 32);
    pool.ReleaseTemporary(temp);
    pool.ReleaseTemporary(temp); // twice
    EXPECT_EQ(log.Count(kLogTypeError, "Attempting to release RenderTexture that were not gotten as a temp buffer"),
              2u);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    Object::Destroy(own);
}

TEST_F(RenderTexturePoolTest, ScriptTemporariesAreDiscardedOnReuseEngineOnesKept)
{
    RenderTexture* script = Get(32, 32, kRTPoolFromScript);
    EXPECT_FALSE(script->IsCreated()); // surfaces on first use
    EXPECT_TRUE(script->IsCreatedFromScript());
    ASSERT_TRUE(script->Create());
    pool.ReleaseTemporary(script);
    EXPECT_EQ(Get(32, 32, kRTPoolFromScript), script);
    EXPECT_EQ(device.discards.size(), 2u); // colour and depth

    RenderTexture* engine = Get(16, 16);
    pool.ReleaseTemporary(engine);
    device.discards.clear();
    EXPECT_EQ(Get(16, 16), engine);
    EXPECT_TRUE(device.discards.empty());
    EXPECT_FALSE(engine->IsCreatedFromScript());
}

TEST_F(RenderTexturePoolTest, AThousandFramesOfUseKeepTheCountBounded)
{
    for (int frame = 0; frame < 1000; ++frame)
    {
        RenderTexture* a = Get(128, 128);
        RenderTexture* b = Get(64 << (frame % 3), 64);
        pool.ReleaseTemporary(a);
        pool.ReleaseTemporary(b);
        pool.GarbageCollect(15);
    }
    EXPECT_LE(pool.GetCreatedCount(), 5);
    EXPECT_LE(pool.GetFreeCount(), 4);
    pool.ReleaseAll();
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_EQ(device.LiveSurfaces(), 0);
}

TEST_F(RenderTexturePoolTest, DepthBitsMapToFormats)
{
    EXPECT_EQ(DepthFormatFromBits(-1), 0);
    EXPECT_EQ(DepthFormatFromBits(0), 0);
    EXPECT_EQ(DepthFormatFromBits(16), 1);
    EXPECT_EQ(DepthFormatFromBits(24), 2);
}
