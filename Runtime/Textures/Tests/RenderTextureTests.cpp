// Render textures: the setters' validation and refusals, creating surfaces against the device's
// limits, memory accounting, release, and the stored form.
#include "Runtime/Textures/RenderTexture.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/RenderSurfaceOwnerMap.h"
#include "Runtime/Textures/Tests/RenderTargetTestDevice.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
bool Linear()
{
    return true;
}

const char kInvalidAA[] = "Invalid antiAliasing value (must be 1, 2, 4 or 8)";
} // namespace

struct SetterCase
{
    const char* name;
    std::function<void(RenderTexture&)> set;
    const char* message; // "" when nothing is logged
    std::function<bool(const RenderTexture&)> holds;
};

TEST_F(RenderTextureTest, SettersValidateAndStoreOnADescribedTexture)
{
    device.defaultFormat = 20;
    const SetterCase cases[] = {
        {"aa 3", [](RenderTexture& t) { t.SetAntiAliasing(3); }, kInvalidAA,
         [](const RenderTexture& t) { return t.GetAntiAliasing() == 1; }},
        {"aa 0", [](RenderTexture& t) { t.SetAntiAliasing(0); }, kInvalidAA,
         [](const RenderTexture& t) { return t.GetAntiAliasing() == 1; }},
        {"aa 8", [](RenderTexture& t) { t.SetAntiAliasing(8); }, "",
         [](const RenderTexture& t) { return t.GetAntiAliasing() == 8; }},
        {"format 7 is the device default", [](RenderTexture& t) { t.SetColorFormat(7); }, "",
         [](const RenderTexture& t) { return t.GetColorFormat() == 20; }},
        {"format 23", [](RenderTexture& t) { t.SetColorFormat(23); }, "Invalid RenderTextureFormat!",
         [](const RenderTexture& t) { return t.GetColorFormat() == 0; }},
        {"format -1", [](RenderTexture& t) { t.SetColorFormat(-1); }, "Invalid RenderTextureFormat!",
         [](const RenderTexture& t) { return t.GetColorFormat() == 0; }},
        {"depth 3", [](RenderTexture& t) { t.SetDepthFormat(3); }, "Invalid DepthBufferFormat!",
         [](const RenderTexture& t) { return t.GetDepthFormat() == 2; }},
        {"dimension 7", [](RenderTexture& t) { t.SetDimension(7); },
         "Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)",
         [](const RenderTexture& t) { return t.GetDimension() == 2; }},
        {"sRGB in gamma space", [](RenderTexture& t) { t.SetSRGBReadWrite(true); }, "",
         [](const RenderTexture& t) { return !t.GetSRGBReadWrite(); }},
        {"width", [](RenderTexture& t) { t.SetWidth(64); }, "",
         [](const RenderTexture& t) { return t.GetWidth() == 64 && t.GetTexelSizeX() == 1.0f / 64; }},
    };
    for (const SetterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* texture = Make(256, 256);
        LogRecorder log;
        c.set(*texture);
        if (c.message[0] != '\0')
            EXPECT_EQ(log.Count(c.message), 1u);
        else
            EXPECT_TRUE(log.lines.empty()) << log.Messages().front();
        EXPECT_TRUE(c.holds(*texture));
        Object::Destroy(texture);
    }
    SetActiveColorSpaceIsLinearFunction(&Linear);
    RenderTexture* linear = Make(16, 16);
    linear->SetSRGBReadWrite(true);
    EXPECT_TRUE(linear->GetSRGBReadWrite());
    Object::Destroy(linear);
}

TEST_F(RenderTextureTest, ACreatedTextureRefusesCreationSettingsNamingThem)
{
    RenderTexture* texture = Make(64, 64);
    ASSERT_TRUE(texture->Create());
    const SetterCase cases[] = {
        {"width", [](RenderTexture& t) { t.SetWidth(32); },
         "Setting width of already created render texture is not supported!",
         [](const RenderTexture& t) { return t.GetWidth() == 64; }},
        {"height", [](RenderTexture& t) { t.SetHeight(32); },
         "Setting height of already created render texture is not supported!",
         [](const RenderTexture& t) { return t.GetHeight() == 64; }},
        {"colour format, even unchanged", [](RenderTexture& t) { t.SetColorFormat(0); },
         "Setting color format of already created render texture is not supported!",
         [](const RenderTexture& t) { return t.GetColorFormat() == 0; }},
        {"depth format unchanged is silent", [](RenderTexture& t) { t.SetDepthFormat(2); }, "",
         [](const RenderTexture& t) { return t.GetDepthFormat() == 2; }},
        {"depth format", [](RenderTexture& t) { t.SetDepthFormat(1); },
         "Setting depth format of already created render texture is not supported!",
         [](const RenderTexture& t) { return t.GetDepthFormat() == 2; }},
        {"anti-aliasing", [](RenderTexture& t) { t.SetAntiAliasing(4); },
         "Setting anti-aliasing of already created render texture is not supported!",
         [](const RenderTexture& t) { return t.GetAntiAliasing() == 1; }},
        {"dimension", [](RenderTexture& t) { t.SetDimension(4); },
         "Setting dimension of already created render texture is not supported!",
         [](const RenderTexture& t) { return t.GetDimension() == 2; }},
        {"mip map", [](RenderTexture& t) { t.SetMipMap(false); },
         "Setting mipmap mode of already created render texture is not supported!",
         [](const RenderTexture& t) { return !t.GetMipMap(); }},
    };
    for (const SetterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        c.set(*texture);
        if (c.message[0] != '\0')
            EXPECT_EQ(log.Count(kLogTypeError, c.message), 1u);
        else
            EXPECT_TRUE(log.lines.empty());
        EXPECT_TRUE(c.holds(*texture));
    }
    // Released, the description can change again.
    texture->Release();
    texture->SetWidth(32);
    EXPECT_EQ(texture->GetWidth(), 32);
    Object::Destroy(texture);
}

TEST_F(RenderTextureTest, SizesShrinkToTheDeviceOrFail)
{
    LogRecorder log;
    RenderTexture* large = Make(4096, 4096);
    EXPECT_TRUE(large->Create());
    EXPECT_EQ(large->GetWidth(), 2048);
    EXPECT_EQ(large->GetHeight(), 2048);
    EXPECT_EQ(device.Find(large->GetColorSurface())->width, 2048);

    RenderTexture* wide = Make(3000, 2000);
    EXPECT_FALSE(wide->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create failed: requested size is too large."), 1u);
    EXPECT_FALSE(wide->IsCreated());

    // Bad sizes from scripts or files: an error and no surfaces.
    for (int32_t size : {0, -5})
    {
        RenderTexture* bad = Make(64, 64);
        bad->SetWidth(size);
        EXPECT_FALSE(bad->Create());
        EXPECT_FALSE(bad->IsCreated());
        Object::Destroy(bad);
    }
    EXPECT_EQ(log.Count("RenderTexture.Create failed: width & height must be larger than 0"), 2u);
    RenderTexture* huge = Make(1 << 30, 1 << 30);
    EXPECT_TRUE(huge->Create()); // powers of two halve down to the limit
    EXPECT_EQ(huge->GetWidth(), 2048);
    GetGraphicsCaps().maxRenderTextureSize = 2;
    RenderTexture* tiny = Make(64, 64);
    EXPECT_FALSE(tiny->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create failed: maxRenderTextureSize(2) is too small"), 1u);
    for (RenderTexture* t : {large, wide, huge, tiny})
        Object::Destroy(t);
    EXPECT_EQ(device.LiveSurfaces(), 0);
}

TEST_F(RenderTextureTest, ACubeMustBeSquareUntilItsAwakeMakesItSo)
{
    RenderTexture* cube = Make(128, 64);
    cube->SetDimension(4);
    LogRecorder log;
    EXPECT_FALSE(cube->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create failed: cube maps must be power of two and width must match height"), 1u);
    cube->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    EXPECT_EQ(cube->GetHeight(), 128);
    EXPECT_TRUE(cube->Create());
    EXPECT_EQ(cube->GetImageCount(), 6);
    Object::Destroy(cube);
}

TEST_F(RenderTextureTest, AShadowMapWithoutDepthGetsSixteenBitsAndAColourSurfaceWithoutIdentifier)
{
    RenderTexture* shadow = Make(256, 256, 3, 0);
    LogRecorder log;
    ASSERT_TRUE(shadow->Create());
    EXPECT_EQ(log.Count(kLogTypeWarning, "Depth|ShadowMap RenderTexture requested without a depth buffer"), 1u);
    EXPECT_EQ(shadow->GetDepthFormat(), 1);
    const RenderTargetDevice::Created* color = device.Find(shadow->GetColorSurface());
    const RenderTargetDevice::Created* depth = device.Find(shadow->GetDepthSurface());
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(color->texture, 0u);
    EXPECT_NE(color->flags & kRTSurfaceNeverUsed, 0u);
    EXPECT_NE(depth->flags & kRTSurfaceShadowMap, 0u);
    EXPECT_EQ(depth->texture, shadow->GetTextureID()); // sampled through the depth surface
    EXPECT_EQ(depth->format, 1);
    EXPECT_EQ(shadow->GetDepthCompareMode(), 0);
    Object::Destroy(shadow);
}

TEST_F(RenderTextureTest, TheDepthCompareModeReachesTheDeviceWithTheSettings)
{
    // A shadow map's settings ask the device to compare once created, to sample the raw depth while
    // a command buffer reads it and to compare again; any other texture leaves the device's choice.
    RenderTexture* shadow = Make(64, 64, 3, 1);
    RenderTexture* plain = Make(64, 64);
    ASSERT_TRUE(shadow->Create());
    ASSERT_TRUE(plain->Create());
    const auto applied = [&](RenderTexture* texture) {
        for (auto it = device.params.rbegin(); it != device.params.rend(); ++it)
            if (it->texture == texture->GetTextureID())
                return it->depthCompareMode;
        return -1;
    };
    EXPECT_EQ(applied(shadow), 0);
    EXPECT_EQ(applied(plain), 2);
    shadow->SetDepthCompareMode(1);
    EXPECT_EQ(applied(shadow), 1);
    shadow->SetDepthCompareMode(0);
    EXPECT_EQ(applied(shadow), 0);
    plain->SetDepthCompareMode(1); // not a shadow map: nothing changes
    EXPECT_EQ(applied(plain), 2);
    Object::Destroy(shadow);
    Object::Destroy(plain);
}

TEST_F(RenderTextureTest, SampleCountsFollowTheDeviceMasksWhileTheStoredValueStays)
{
    struct Case
    {
        uint32_t mask;
        int32_t samples;
    };
    const Case cases[] = {{(1u << 1) | (1u << 4), 4}, {(1u << 1) | (1u << 2), 2}, {1u << 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samples);
        GetGraphicsCaps().sampleCountMaskLinear[0] = c.mask;
        RenderTexture* texture = Make(64, 64);
        texture->SetAntiAliasing(8);
        texture->SetMipMap(true);
        ASSERT_TRUE(texture->Create());
        const RenderTargetDevice::Created* color = device.Find(texture->GetColorSurface());
        EXPECT_EQ(color->samples, c.samples);
        EXPECT_EQ(texture->GetAntiAliasing(), 8);
        // Multisampled surfaces get no mips and resolve into a separate surface holding the texture.
        EXPECT_EQ(c.samples > 1, texture->GetResolveSurface() != nullptr);
        EXPECT_EQ(c.samples > 1, !texture->HasMipMap());
        if (c.samples > 1)
        {
            EXPECT_EQ(color->flags & kRTSurfaceMipmap, 0u);
            EXPECT_EQ(color->texture, 0u);
            EXPECT_EQ(device.Find(texture->GetResolveSurface())->texture, texture->GetTextureID());
        }
        Object::Destroy(texture);
    }
}

TEST_F(RenderTextureTest, MemoryIsAccountedWhileCreated)
{
    EXPECT_EQ(CalculateRenderTextureMemorySize(256, 256, 1, 0, 2, 2, false), 524288);
    EXPECT_EQ(CalculateRenderTextureMemorySize(256, 256, 1, 0, 0, 4, false), 6 * 262144);
    EXPECT_EQ(CalculateRenderTextureMemorySize(256, 256, 1, 3, 1, 2, false), 131072); // native shadow map
    EXPECT_EQ(CalculateRenderTextureMemorySize(1 << 20, 1 << 20, 1, 11, 2, 2, true), INT32_MAX);
    RenderTexture* texture = Make(256, 256);
    texture->SetAntiAliasing(4);
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 2097152);
    const int64_t before = device.GetFrameStats().GetRenderTextureBytes();
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(device.GetFrameStats().GetRenderTextureBytes() - before, 2097152);
    texture->Release();
    EXPECT_EQ(device.GetFrameStats().GetRenderTextureBytes(), before);
    Object::Destroy(texture);
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureRebindsTheBackBuffer)
{
    RenderTexture* texture = Make(64, 64);
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    EXPECT_EQ(RenderSurfaceOwnerMap::Find(texture->GetColorSurface()), texture);
    LogRecorder log;
    texture->Release();
    EXPECT_EQ(log.Count(kLogTypeError, "Releasing render texture that is set to be RenderTexture.active!"), 1u);
    EXPECT_EQ(device.active.color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_FALSE(texture->IsCreated());
    Object::Destroy(texture);
}

TEST_F(RenderTextureTest, AFailedCreationDestroysTheHalfMadeSurfaces)
{
    device.failDepthSurfaces = true;
    RenderTexture* texture = Make(64, 64);
    LogRecorder log;
    EXPECT_FALSE(texture->Create());
    EXPECT_EQ(log.Count(kLogTypeError, "RenderTexture.Create failed"), 1u);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(texture->GetColorSurface(), nullptr);
    EXPECT_EQ(device.LiveSurfaces(), 0);
    EXPECT_EQ(RenderSurfaceOwnerMap::Count(), 0);
    // Binding it binds the back buffer instead.
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    EXPECT_EQ(device.active.color[0], device.GetBackBufferColorSurface());
    device.failDepthSurfaces = false;
    EXPECT_TRUE(texture->Create());
    Object::Destroy(texture);
    EXPECT_EQ(device.LiveSurfaces(), 0);
}

TEST_F(RenderTextureTest, UnsupportedFeaturesFailWithTheirMessages)
{
    struct Case
    {
        const char* message;
        std::function<void(GraphicsCaps&, RenderTexture&)> prepare;
    };
    const Case cases[] = {
        {"RenderTexture.Create failed: format unsupported - 11.",
         [](GraphicsCaps& c, RenderTexture& t) {
             c.supportsRenderTextureFormat[11] = false;
             t.SetColorFormat(11);
         }},
        {"RenderTexture.Create failed: non-power-of-two sizes not supported.",
         [](GraphicsCaps& c, RenderTexture& t) {
             c.npotRenderTextureSupport = 0;
             t.SetWidth(100);
         }},
        {"RenderTexture.Create failed: cubemap not supported.",
         [](GraphicsCaps& c, RenderTexture& t) {
             c.supportsRenderToCubemap = false;
             t.SetDimension(4);
         }},
        {"RenderTexture.Create failed: volume texture not supported.",
         [](GraphicsCaps& c, RenderTexture& t) { t.SetDimension(3); }},
        {"RenderTexture.Create failed: 2DArray textures are not supported.",
         [](GraphicsCaps& c, RenderTexture& t) { t.SetDimension(5); }},
        {"RenderTexture.Create failed: CubeArray textures are not supported.",
         [](GraphicsCaps& c, RenderTexture& t) { t.SetDimension(6); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        RenderTexture* texture = Make(64, 64);
        c.prepare(GetGraphicsCaps(), *texture);
        LogRecorder log;
        EXPECT_FALSE(texture->Create());
        EXPECT_EQ(log.Count(kLogTypeError, c.message), 1u);
        EXPECT_FALSE(texture->IsCreated());
        Object::Destroy(texture);
        SetUp();
    }
}

TEST_F(RenderTextureTest, TheStoredFormIsReadAsIsAndCheckedOnAwake)
{
    RenderTexture* texture = Make(128, 32, 2, 1);
    texture->SetName("Wake");
    texture->SetAntiAliasing(2);
    StoredBytes expected(false);
    expected.Str("Wake").I32(128).I32(32).I32(2).I32(1).I32(2).Bool(false).Bool(true).Bool(false).Align();
    expected.I32(1).I32(1).F32(0.0f).I32(1); // settings: bilinear, aniso 1, no bias, clamp
    EXPECT_EQ(FirstDifference(WriteBytes(*texture), expected.bytes), -1);

    // Out-of-range values from a damaged file: read as they are, then sanitised on awake.
    StoredBytes damaged(false);
    damaged.Str("Bad").I32(-7).I32(0).I32(99).I32(9).I32(40).Bool(false).Bool(true).Bool(false).Align();
    damaged.I32(1).I32(1).F32(0.0f).I32(0);
    RenderTexture* read = NewObject<RenderTexture>();
    ASSERT_TRUE(ReadBytes(*read, damaged.bytes, false));
    EXPECT_EQ(read->GetWidth(), -7);
    read->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    EXPECT_EQ(read->GetWidth(), 1);
    EXPECT_EQ(read->GetHeight(), 1);
    EXPECT_EQ(read->GetAntiAliasing(), 8);
    EXPECT_EQ(read->GetColorFormat(), 0);
    EXPECT_EQ(read->GetDepthFormat(), 2);
    EXPECT_TRUE(read->Create());
    Object::Destroy(read);
    Object::Destroy(texture);
}
