// The active render target: binding textures and the back buffer, mip clamping and viewports,
// resolves of multisampled targets, load actions and setup flags, grabs and texel-size signs.
#include "Runtime/Textures/RenderTargetSetup.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Tests/RenderTargetTestDevice.h"

namespace
{
bool s_Rendering = false;
bool CameraAt(CurrentCameraInfo& info)
{
    info.screenViewport = Rectf(10.2f, 20.0f, 300.0f, 200.6f);
    info.currentlyRendering = s_Rendering;
    return true;
}
} // namespace

TEST_F(RenderTextureTest, TheBackBufferBindsAtMipZeroWithTheScreenViewport)
{
    RenderTexture::SetActive(nullptr, 3, -1, 0, 0);
    ASSERT_FALSE(device.setups.empty());
    EXPECT_EQ(device.active.color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(device.active.depth, device.GetBackBufferDepthSurface());
    EXPECT_EQ(device.active.mipLevel, 0);
    EXPECT_EQ(device.active.cubemapFace, -1);
    EXPECT_EQ(device.viewport, (RectInt{0, 0, 640, 480}));
    EXPECT_FALSE(device.IsInverted());

    // A camera inside its render gives its viewport, rounded; one outside it does not.
    SetRenderTextureCameraHooks({&CameraAt, nullptr, nullptr, nullptr});
    s_Rendering = true;
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(device.viewport, (RectInt{10, 20, 300, 201}));
    s_Rendering = false;
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(device.viewport, (RectInt{0, 0, 640, 480}));
    // Caller flag 0x01 leaves the viewport alone.
    device.viewport = {1, 2, 3, 4};
    RenderTexture::SetActive(nullptr, 0, -1, 0, kRTBindNoViewport);
    EXPECT_EQ(device.viewport, (RectInt{1, 2, 3, 4}));
}

TEST_F(RenderTextureTest, MipLevelsClampAndSetTheViewport)
{
    RenderTexture* texture = Make(64, 64);
    texture->SetMipMap(true);
    struct Case
    {
        int32_t mip, bound, side;
    };
    for (const Case& c : {Case{5, 5, 2}, Case{9, 6, 1}, Case{-3, 0, 64}})
    {
        SCOPED_TRACE(c.mip);
        RenderTexture::SetActive(texture, c.mip, -1, 0, 0);
        EXPECT_EQ(device.active.color[0], texture->GetColorSurface());
        EXPECT_EQ(device.active.mipLevel, c.bound);
        EXPECT_EQ(device.viewport, (RectInt{0, 0, c.side, c.side}));
    }
    RenderTexture* flat = Make(64, 64);
    RenderTexture::SetActive(flat, 5, -1, 0, 0);
    EXPECT_EQ(device.active.mipLevel, 0);
    EXPECT_EQ(device.viewport, (RectInt{0, 0, 64, 64}));
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    Object::Destroy(texture);
    Object::Destroy(flat);
}

TEST_F(RenderTextureTest, AMultisampledTargetResolvesWhenItStopsBeingATarget)
{
    RenderTexture* msaa = Make(64, 64);
    msaa->SetAntiAliasing(4);
    RenderTexture* other = Make(64, 64);
    RenderTexture::SetActive(msaa, 0, -1, 0, 0);
    EXPECT_TRUE(device.resolves.empty());
    // Bound again: no resolve without 0x02, one with it.
    RenderTexture::SetActive(msaa, 0, -1, 0, 0);
    EXPECT_TRUE(device.resolves.empty());
    RenderTexture::SetActive(msaa, 0, -1, 0, kRTBindResolveAlways);
    ASSERT_EQ(device.resolves.size(), 1u);
    EXPECT_EQ(device.active.flags & 0x08u, 0x08u);
    // Switching away resolves the colour surface into the resolve surface ...
    RenderTexture::SetActive(other, 0, -1, 0, 0);
    ASSERT_EQ(device.resolves.size(), 2u);
    EXPECT_EQ(device.resolves[1].first, msaa->GetColorSurface());
    EXPECT_EQ(device.resolves[1].second, msaa->GetResolveSurface());
    // ... but not with 0x20.
    RenderTexture::SetActive(msaa, 0, -1, 0, 0);
    RenderTexture::SetActive(nullptr, 0, -1, 0, kRTBindNoResolve);
    EXPECT_EQ(device.resolves.size(), 2u);
    EXPECT_EQ(device.active.flags, uint32_t(kRTBindNoResolve));
    Object::Destroy(msaa);
    Object::Destroy(other);
}

TEST_F(RenderTextureTest, BindingFlagsBecomeLoadActionsAndSetupFlags)
{
    RenderTexture* texture = Make(32, 32);
    RenderTexture::SetActive(texture, 0, -1, 0, kRTBindClearDepthLoad | kRTBindPassThrough);
    EXPECT_EQ(device.active.colorLoadAction[0], 0);
    EXPECT_EQ(device.active.depthLoadAction, 2);
    EXPECT_EQ(device.active.flags, 0x02u | 0x10u);
    RenderTexture::SetActive(texture, 0, -1, 0, kRTBindClearColorLoad);
    EXPECT_EQ(device.active.colorLoadAction[0], 2);
    EXPECT_EQ(device.active.depthLoadAction, 0);
    EXPECT_EQ(device.active.flags, 0x01u);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    Object::Destroy(texture);
}

TEST_F(RenderTextureTest, GetActiveFindsColourOwnersAndDepthOnlyTextures)
{
    RenderTexture* depth = Make(64, 64, 1, 2);
    RenderTexture::SetActive(depth, 0, -1, 0, 0);
    EXPECT_EQ(RenderTexture::GetActive(0), depth);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    // Two colour targets, one depth.
    RenderTexture* a = Make(16, 16);
    RenderTexture* b = Make(16, 16);
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(b->Create());
    RenderSurfaceBase* colors[2] = {a->GetColorSurface(), b->GetColorSurface()};
    RenderTexture* textures[2] = {a, b};
    RenderTexture::SetActiveSurfaces(2, colors, a->GetDepthSurface(), textures, 0, -1, 0, 0);
    EXPECT_EQ(RenderTexture::GetActive(1), b);
    EXPECT_EQ(RenderTexture::GetActive(2), a); // no colour target 2: the depth surface's owner
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    for (RenderTexture* t : {depth, a, b})
        Object::Destroy(t);
}

TEST_F(RenderTextureTest, GrabsClipToTheTextureAndCreateItFirst)
{
    RenderTexture* texture = Make(64, 64);
    struct Case
    {
        int32_t x, width;
        RenderTargetDevice::Grab grabbed;
    };
    const Case cases[] = {
        {-10, 100, {nullptr, 0, 0, 64, 64}}, {-100, 100, {nullptr, 0, 0, 0, 64}}, {8, 16, {nullptr, 8, 0, 16, 64}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        device.grabs.clear();
        RenderTexture::GrabPixels(texture, c.x, -10, c.width, 100);
        ASSERT_EQ(device.grabs.size(), 1u);
        EXPECT_EQ(device.grabs[0].surface, texture->GetColorSurface());
        EXPECT_EQ(device.grabs[0].x, c.grabbed.x);
        EXPECT_EQ(device.grabs[0].y, 0);
        EXPECT_EQ(device.grabs[0].width, c.grabbed.width);
        EXPECT_EQ(device.grabs[0].height, 64);
    }
    // A multisampled texture grabs into its resolve surface.
    RenderTexture* msaa = Make(64, 64);
    msaa->SetAntiAliasing(2);
    RenderTexture::GrabPixels(msaa, 0, 0, 8, 8);
    EXPECT_EQ(device.grabs.back().surface, msaa->GetResolveSurface());
    Object::Destroy(texture);
    Object::Destroy(msaa);
}

TEST_F(RenderTextureTest, VerticalTexelSizeFollowsATopLeftOriginDevice)
{
    RenderTexture* texture = Make(256, 256);
    RenderTexture::CorrectVerticalTexelSize(texture, false); // OpenGL-style: unchanged
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 256);
    EXPECT_FALSE(RenderTexture::RendersFlipped(texture));

    GetGraphicsCaps().usesOpenGLTextureCoords = false;
    RenderTexture::CorrectVerticalTexelSize(texture, false);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), -1.0f / 256);
    RenderTexture::CorrectVerticalTexelSize(texture, false);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), -1.0f / 256);
    RenderTexture::CorrectVerticalTexelSize(texture, true);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 256);
    // Rendering into it flips the projection; the back buffer does not.
    EXPECT_TRUE(RenderTexture::RendersFlipped(texture));
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    EXPECT_TRUE(device.IsInverted());
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_FALSE(device.IsInverted());
    Object::Destroy(texture);
}

TEST_F(RenderTextureTest, DiscardingReachesEverySurfaceOfTheTextureOrTheBackBuffer)
{
    RenderTexture* msaa = Make(32, 32);
    msaa->SetAntiAliasing(4);
    msaa->DiscardContents(); // not created: nothing
    EXPECT_TRUE(device.discards.empty());
    ASSERT_TRUE(msaa->Create());
    msaa->DiscardContents();
    EXPECT_EQ(device.discards, (std::vector<RenderSurfaceBase*>{msaa->GetColorSurface(), msaa->GetResolveSurface(),
                                                                msaa->GetDepthSurface()}));
    device.discards.clear();
    RenderTexture::DiscardSurfaceContents(nullptr, false, true);
    EXPECT_EQ(device.discards, (std::vector<RenderSurfaceBase*>{device.GetBackBufferDepthSurface()}));
    Object::Destroy(msaa);
}
