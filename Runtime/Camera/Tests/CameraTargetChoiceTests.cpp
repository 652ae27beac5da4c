// Where a camera draws: the intermediate texture chosen for HDR, anti-aliasing and image filters,
// its samples and format, the back buffer when the camera draws straight into it, and the
// target's pixels carried into the intermediate for cameras that keep them.
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters/Tests/BlitDeviceTest.h"
#include "Runtime/Camera/QualitySettings.h"

namespace
{
using namespace blittests;

void CopyImage(Object*, Object* source, Object* destination)
{
    if (GlobalShaderState* state = GetGlobalShaderState())
        Graphics::Blit(*state, static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination));
}

class CameraTargetChoice : public BlitDeviceTest
{
protected:
    void SetUp() override
    {
        BlitDeviceTest::SetUp();
        if (device == nullptr)
            return;
        go = MakeCameraObject("Eye", &camera, 0);
        owned.insert(owned.begin(), go);
        camera->SetRenderingPath(1);
        previousQuality = GetGlobalManager(ManagerContext::kQualitySettings);
        quality = NewObject<QualitySettings>();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        ASSERT_FALSE(quality->m_QualitySettings.empty());
        setting = &const_cast<QualitySetting&>(quality->GetCurrent());
    }
    void TearDown() override
    {
        if (device != nullptr)
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        if (camera != nullptr)
            ForgetImageFilters(*camera);
        if (quality != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kQualitySettings, previousQuality);
            Object::Destroy(quality);
        }
        BlitDeviceTest::TearDown();
    }
    void SetUpRender(uint32_t flags)
    {
        // Intermediates take the current camera's pixel size (a new target moves the camera
        // between the render manager's lists, which resets the current one).
        GetRenderManagerPtr()->SetCurrentCamera(camera);
        CameraRenderMatrices matrices;
        camera->GetRenderMatrices(matrices);
        Camera::SetupRender(*camera, matrices, flags);
    }
    const ImageFilter filter() const { return {camera, &CopyImage, false, true}; }

    ScreenScope screen{kSize, kSize};
    GameObject* go = nullptr;
    Camera* camera = nullptr;
    Object* previousQuality = nullptr;
    QualitySettings* quality = nullptr;
    QualitySetting* setting = nullptr;
};

enum Chosen
{
    kBackBuffer,
    kTargetTexture,
    kIntermediate,
};

TEST_F(CameraTargetChoice, HdrAntiAliasingFiltersTargetAndClearFlagsChooseTheTexture)
{
    if (device == nullptr)
        return;
    // This device resolves multisampled render textures and takes them as filter intermediates.
    ASSERT_TRUE(GetGraphicsCaps().hasMsaaRenderTextures);
    ASSERT_TRUE(GetGraphicsCaps().msaaIntermediateForImageFilters);
    ASSERT_FALSE(GetGraphicsCaps().msaaDisabledForCameras);
    RenderTexture* target = NewObject<RenderTexture>();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetAntiAliasing(2);
    target->AwakeAfterLoad(0);
    ASSERT_TRUE(target->Create());
    owned.push_back(target);
    struct Case
    {
        bool hdr;
        int32_t antiAliasing;
        bool filter;
        bool target;
        uint32_t clearFlags;
        bool needsIntermediate;
        int32_t samples;
        bool direct;
        Chosen chosen;
        bool usingHdr;
    };
    const Case cases[] = {
        // No filters: the camera draws into its target or the back buffer.
        {false, 0, false, false, 1, false, 1, false, kBackBuffer, false},
        {false, 0, false, false, 3, false, 1, true, kBackBuffer, false},
        {false, 0, false, true, 1, false, 2, false, kTargetTexture, false},
        {false, 0, false, true, 3, false, 2, false, kTargetTexture, false},
        {false, 4, false, false, 1, false, 4, true, kBackBuffer, false}, // the multisampled back buffer
        {false, 4, false, false, 3, false, 4, true, kBackBuffer, false},
        {false, 4, false, true, 1, false, 2, false, kTargetTexture, false},
        {false, 4, false, true, 3, false, 2, false, kTargetTexture, false},
        {true, 0, false, false, 1, false, 1, false, kBackBuffer, true},
        {true, 0, false, false, 3, false, 1, true, kBackBuffer, true},
        {true, 0, false, true, 1, false, 2, false, kTargetTexture, true},
        {true, 0, false, true, 3, false, 2, false, kTargetTexture, true},
        {true, 4, false, false, 1, false, 4, true, kBackBuffer, false}, // anti-aliasing wins over HDR
        {true, 4, false, false, 3, false, 4, true, kBackBuffer, false},
        {true, 4, false, true, 1, false, 2, false, kTargetTexture, false},
        {true, 4, false, true, 3, false, 2, false, kTargetTexture, false},
        // One opaque filter: an intermediate of the camera's samples and range.
        {false, 0, true, false, 1, true, 1, false, kIntermediate, false},
        {false, 0, true, false, 3, true, 1, false, kIntermediate, false},
        {false, 0, true, true, 1, true, 2, false, kIntermediate, false},
        {false, 0, true, true, 3, true, 2, false, kIntermediate, false},
        {false, 4, true, false, 1, true, 4, false, kIntermediate, false},
        {false, 4, true, false, 3, true, 4, false, kIntermediate, false},
        {false, 4, true, true, 1, true, 2, false, kIntermediate, false},
        {false, 4, true, true, 3, true, 2, false, kIntermediate, false},
        {true, 0, true, false, 1, true, 1, false, kIntermediate, true},
        {true, 0, true, false, 3, true, 1, false, kIntermediate, true},
        {true, 0, true, true, 1, true, 2, false, kIntermediate, true},
        {true, 0, true, true, 3, true, 2, false, kIntermediate, true},
        {true, 4, true, false, 1, true, 4, false, kIntermediate, false},
        {true, 4, true, false, 3, true, 4, false, kIntermediate, false},
        {true, 4, true, true, 1, true, 2, false, kIntermediate, false},
        {true, 4, true, true, 3, true, 2, false, kIntermediate, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "hdr " << k.hdr << " aa " << k.antiAliasing << " filter " << k.filter
                                        << " target " << k.target << " clear " << k.clearFlags);
        setting->antiAliasing = k.antiAliasing;
        camera->SetHDR(k.hdr);
        camera->SetClearFlags(k.clearFlags);
        camera->SetTargetTexture(k.target ? target->GetInstanceID() : 0);
        if (k.filter)
            GetOrCreateImageFilters(*camera).AddImageFilter(filter());
        else if (FindImageFilters(*camera) != nullptr)
            GetOrCreateImageFilters(*camera).RemoveImageFilter(filter());

        EXPECT_EQ(k.needsIntermediate, camera->NeedsIntermediateTarget());
        EXPECT_EQ(k.samples, camera->GetAntiAliasingSamples());
        EXPECT_EQ(k.direct, camera->RendersDirectToTarget(camera->NeedsIntermediateTarget()));
        SetUpRender(Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagPrepareImageFilters);
        EXPECT_EQ(k.usingHdr, camera->GetUsingHDR());
        const int32_t current = camera->GetCurrentTargetTexture();
        switch (k.chosen)
        {
            case kBackBuffer:
                EXPECT_EQ(0, current);
                EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
                break;
            case kTargetTexture:
                EXPECT_EQ(target->GetInstanceID(), current);
                EXPECT_EQ(target->GetColorSurface(), device->GetActiveRenderColorSurface(0));
                break;
            case kIntermediate:
            {
                RenderTexture* intermediate = FindImageFilters(*camera)->GetFirstTemporary();
                ASSERT_NE(nullptr, intermediate);
                EXPECT_EQ(intermediate->GetInstanceID(), current);
                EXPECT_EQ(intermediate->GetColorSurface(), device->GetActiveRenderColorSurface(0));
                EXPECT_EQ(k.samples, intermediate->GetAntiAliasing());
                EXPECT_EQ(k.usingHdr ? device->GetDefaultHDRRTFormat() : device->GetDefaultRTFormat(),
                          intermediate->GetColorFormat());
                break;
            }
        }
        EXPECT_EQ(RenderTexture::GetActive(0), camera->GetRenderTarget(2));
        if (ImageFilters* filters = FindImageFilters(*camera))
            filters->ReleaseTemporaries();
    }
    camera->SetTargetTexture(0);
}

// A camera that keeps its target's pixels (depth only, or no clear) must find them in its
// intermediate, or its filters run over an empty picture; one that clears must not pay the copy.
TEST_F(CameraTargetChoice, OnlyDepthOnlyAndNoClearCamerasCarryTheTargetIntoTheIntermediate)
{
    if (device == nullptr)
        return;
    setting->antiAliasing = 0;
    RenderTexture* target = Target(0, 2);
    camera->SetTargetTexture(target->GetInstanceID());
    GetOrCreateImageFilters(*camera).AddImageFilter(filter());
    struct Case
    {
        uint32_t clearFlags;
        uint32_t extraFlags;
        bool copied;
    };
    const Case cases[] = {
        {Camera::kClearSkybox, 0, false},
        {Camera::kClearSolidColor, 0, false},
        {Camera::kClearDepthOnly, 0, true},
        {Camera::kClearNothing, 0, true},
        {Camera::kClearNothing, Camera::kRenderFlagNoTargetCopy, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "clear " << k.clearFlags << " flags " << k.extraFlags);
        Fill(target, kRed, kRed);
        camera->SetClearFlags(k.clearFlags);
        // What a pooled intermediate held before must not pass for the copy.
        GetRenderManagerPtr()->SetCurrentCamera(camera);
        RenderTexture* stale = ImageFilters::GetTemporary(true, false, 1, false, false);
        ASSERT_NE(nullptr, stale);
        ASSERT_TRUE(stale->Create());
        Fill(stale, kGreen, kGreen);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        GetRenderTextureTempManager().ReleaseTemporary(stale);
        SetUpRender(Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagPrepareImageFilters | k.extraFlags);
        RenderTexture* intermediate = FindImageFilters(*camera)->GetFirstTemporary();
        ASSERT_NE(nullptr, intermediate);
        ASSERT_EQ(intermediate->GetInstanceID(), camera->GetCurrentTargetTexture());
        const std::vector<uint8_t> pixels = Read(intermediate);
        EXPECT_EQ(k.copied, At(pixels, 3, 3)[0] > 200 && At(pixels, 3, 3)[1] < 50);
        EXPECT_EQ(k.copied, At(pixels, 12, 12)[0] > 200 && At(pixels, 12, 12)[1] < 50);
        FindImageFilters(*camera)->ReleaseTemporaries();
    }
    camera->SetTargetTexture(0);
}

// The same choice on a device whose cameras never draw multisampled: filters take a plain
// intermediate, and the back buffer is never taken as multisampled.
TEST_F(CameraTargetChoice, ADeviceThatDisablesCameraAntiAliasingTakesOneSample)
{
    if (device == nullptr)
        return;
    setting->antiAliasing = 4;
    GetGraphicsCaps().msaaDisabledForCameras = true;
    camera->SetClearFlags(Camera::kClearSolidColor);
    EXPECT_FALSE(camera->NeedsIntermediateTarget());
    EXPECT_EQ(1, camera->GetAntiAliasingSamples());
    EXPECT_FALSE(camera->RendersDirectToTarget(false));
    GetOrCreateImageFilters(*camera).AddImageFilter(filter());
    EXPECT_TRUE(camera->NeedsIntermediateTarget());
    EXPECT_EQ(1, camera->GetAntiAliasingSamples());
    // Final-stage filters alone ask for no intermediate of the opaque stage.
    GetOrCreateImageFilters(*camera).RemoveImageFilter(filter());
    GetOrCreateImageFilters(*camera).AddImageFilter({camera, &CopyImage, false, false});
    EXPECT_FALSE(camera->NeedsIntermediateTarget());
    GetGraphicsCaps().msaaDisabledForCameras = false;
    EXPECT_TRUE(camera->NeedsIntermediateTarget()) << "a multisampled camera keeps its samples through them";
}
} // namespace
