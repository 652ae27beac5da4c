// The light pre-pass: its decisions as tables, then whole frames on the OpenGL ES device.
#include <gtest/gtest.h>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/RenderLoops/Tests/DrawnScene.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// ---- Decisions ---------------------------------------------------------------------------------

TEST(DeferredLightingRenderLoop, OrderBreaksDistanceTiesByTheNodesTieBreaker)
{
    RenderNode low = {}, high = {};
    low.sortTieBreaker = 1;
    high.sortTieBreaker = 9;
    RenderObjectData near = {}, far = {};
    near.queue = far.queue = 2000;
    near.distanceKey = -4.0f;
    far.distanceKey = -81.0f;
    EXPECT_TRUE(CompareDeferredLighting(near, far, low, high, false)) << "nearer first";
    EXPECT_FALSE(CompareDeferredLighting(far, near, high, low, false));
    RenderObjectData same = near;
    EXPECT_TRUE(CompareDeferredLighting(near, same, high, low, false)) << "higher tie breaker first";
    EXPECT_FALSE(CompareDeferredLighting(near, same, low, high, false));
    EXPECT_FALSE(CompareDeferredLighting(near, same, low, low, false)) << "equal: neither first";
    same.queue = 1000;
    EXPECT_TRUE(CompareDeferredLighting(same, far, low, low, false)) << "queue before distance";
}

TEST(DeferredLightingRenderLoop, DepthSourceAndLightBufferChoices)
{
    struct Renderer
    {
        int32_t code;
        bool basePassDepth;
    };
    const Renderer renderers[] = {{kGfxRendererOpenGLES20, true},
                                  {kGfxRendererOpenGLES3x, false},
                                  {kGfxRendererMetal, false},
                                  {kGfxRendererOpenGLCore, false},
                                  {kGfxRendererNull, false}};
    for (const Renderer& r : renderers)
        EXPECT_EQ(r.basePassDepth, PrePassDrawsBasePassDepth(r.code)) << r.code;

    struct Buffer
    {
        bool have, hdr;
        FinalPassLightBuffer want;
    };
    const Buffer buffers[] = {{true, false, kFinalPassReadsLightBuffer},
                              {true, true, kFinalPassReadsLightBuffer},
                              {false, false, kFinalPassReadsWhite},
                              {false, true, kFinalPassReadsBlack}};
    for (const Buffer& b : buffers)
        EXPECT_EQ(b.want, ChooseFinalPassLightBuffer(b.have, b.hdr)) << b.have << b.hdr;

    // Lights multiply into white without HDR and add to black with it.
    EXPECT_EQ(1.0f, LegacyLightBufferClearValue(false));
    EXPECT_EQ(0.0f, LegacyLightBufferClearValue(true));
    EXPECT_EQ(kRTFormatARGB32, LegacyLightBufferFormat(false, kRTFormatARGBHalf));
    EXPECT_EQ(kRTFormatARGBHalf, LegacyLightBufferFormat(true, kRTFormatARGBHalf));
}

// ---- Whole frames ---------------------------------------------------------------------------

using namespace DrawnSceneSupport;

std::string PrePassScene(bool hdr, bool lights, const char* target = "")
{
    return LitCubesScene(2, hdr, lights, target);
}

// Switches the device's renderer code, as a device of another kind would report it.
struct RendererSwitch : GfxDeviceGLES
{
    static void Set(GfxDeviceGLES& device, int32_t renderer)
    {
        static_cast<RendererSwitch&>(device).m_Renderer = renderer;
    }
};

class PrePassDrawn : public DrawnScene
{
protected:
    bool Load(const std::string& scene) { return LoadOnPath(scene, 2); }
    void TearDown() override
    {
        if (device != nullptr)
            RendererSwitch::Set(*device, kGfxRendererOpenGLES3x);
        ReleaseDeferredShadingMaterials();
        DrawnScene::TearDown();
    }
};

// A camera on part of the screen: its normals and light buffers cover its rectangle from their
// own corner, and the final pass reads the light buffer under the camera's pixels.
TEST_F(PrePassDrawn, APartialViewportDrawsItsObjectsIntoItsRectangle)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectLitCubesInPartialViewports(2, [] {
        const DeferredLightingStats& stats = GetLastDeferredLightingStats();
        return stats.ran && stats.ownDepth && stats.finalObjects == 1;
    });
}

TEST_F(PrePassDrawn, APartialViewportReadsItsDepthTextureUnderEachFragment)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectCameraTexturesUnderPartialViewports(2, false);
}

// The light buffer starts at the viewport's corner, as the sun's screen-space mask does: the
// lights read the mask under their own pixels, not the camera target's.
TEST_F(PrePassDrawn, APartialViewportReadsItsSunsScreenSpaceShadowsUnderEachFragment)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectCascadedShadowsUnderPartialViewports(2, [] { return GetLastDeferredLightingStats().ran; });
}

TEST_F(PrePassDrawn, LightsGatherInTheLightBufferAndUnlitObjectsDrawForward)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!Load(PrePassScene(false, true)))
        GTEST_SKIP() << "the device keeps no deferred path";
    const std::vector<uint8_t> lit = Frame();
    const DeferredLightingStats& stats = GetLastDeferredLightingStats();
    ASSERT_TRUE(stats.ran);
    EXPECT_TRUE(stats.lightingMaterial);
    EXPECT_EQ(1u, stats.baseObjects) << "the unlit cube has no pre-pass passes";
    EXPECT_EQ(1u, stats.finalObjects);
    EXPECT_GT(stats.baseStencilWrites, 0u);
    EXPECT_EQ(0u, stats.finalStencilWrites) << "the final pass sets no stencil";
    EXPECT_EQ(0x3F0u, stats.events & 0x3F0u) << "events 4-9";
    EXPECT_EQ(2, stats.lights.lights);
    EXPECT_TRUE(stats.lights.lightBufferMade);
    EXPECT_FALSE(stats.lights.fakeLightBuffer);
    EXPECT_EQ(kFinalPassReadsLightBuffer, stats.finalReads);
    EXPECT_FALSE(stats.basePassDepth);
    EXPECT_TRUE(stats.depthResolved);

    ExpectLitCubes(lit);

    EXPECT_FALSE(stats.stencilCleared);

    // Clearing the stencil after the lights changes nothing the objects show.
    Named("Eye")->QueryComponent<Camera>()->SetClearStencilAfterLightingPass(true);
    const std::vector<uint8_t> cleared = Frame();
    EXPECT_TRUE(GetLastDeferredLightingStats().stencilCleared);
    EXPECT_EQ(lit, cleared);
    Named("Eye")->QueryComponent<Camera>()->SetClearStencilAfterLightingPass(false);

    // A device that draws the base pass's depth once more hands that depth back and resolves none;
    // the picture stays the same.
    RendererSwitch::Set(*device, kGfxRendererOpenGLES20);
    const std::vector<uint8_t> again = Frame();
    EXPECT_TRUE(GetLastDeferredLightingStats().basePassDepth);
    EXPECT_FALSE(GetLastDeferredLightingStats().depthResolved);
    for (const int x : {kWidth / 2 - 6, kWidth / 2 + 8, 4})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(At(lit, x, kHeight / 2)[c], At(again, x, kHeight / 2)[c], 3) << x << " channel " << c;
}

// The light pre-pass shares the light pass's fast ways: the same pixels as the plain ways.
TEST_F(PrePassDrawn, FastLightPassDrawsThePlainLightPassPixels)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!Load(ManyLightsScene(2)))
        GTEST_SKIP() << "the device keeps no deferred lighting path";
    const std::vector<uint8_t> drawn = Frame();
    const DeferredLightPassStats lights = GetLastDeferredLightingStats().lights;
    EXPECT_EQ(9, lights.lights);
    EXPECT_GE(lights.marked, 5);
    EXPECT_EQ(0, lights.skipped);
    ExpectPlainLightPassPixels(drawn, [] { return GetLastDeferredLightingStats().lights.marked; });
}

TEST_F(PrePassDrawn, AnHDRTargetGathersTheLightsInAnHDRBuffer)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const fs::path art = folder / "Content" / "art";
    WriteText(art / "View.rendertexture.json",
              R"({"m_Width": 64, "m_Height": 64, "m_ColorFormat": 2, "m_DepthFormat": 2})");
    if (!Load(PrePassScene(true, true, R"(, "m_TargetTexture": "@asset:art/View")")))
        GTEST_SKIP() << "the device keeps no deferred path";
    Frame();
    const DeferredLightingStats& stats = GetLastDeferredLightingStats();
    ASSERT_TRUE(stats.ran);
    EXPECT_TRUE(stats.hdr);
    EXPECT_FALSE(stats.ownDepth) << "the target's own depth and stencil take the base pass";
    EXPECT_EQ(uint32_t(kGfxClearAll), stats.clearFlags);
    EXPECT_EQ(2, stats.lights.lights);
    EXPECT_TRUE(stats.lights.lightBufferMade);
    EXPECT_EQ(1u, stats.finalObjects);

    // Clearing nothing keeps the target's depth and stencil: only the normals clear.
    Named("Eye")->QueryComponent<Camera>()->SetClearFlags(Camera::kClearNothing);
    Frame();
    EXPECT_EQ(uint32_t(kGfxClearColor), GetLastDeferredLightingStats().clearFlags);
}

class PrePassWithoutLights : public PrePassDrawn, public ::testing::WithParamInterface<bool>
{
};

TEST_P(PrePassWithoutLights, TheFakeBufferHoldsNoLight)
{
    const bool hdr = GetParam();
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const fs::path art = folder / "Content" / "art";
    WriteText(art / "View.rendertexture.json",
              R"({"m_Width": 64, "m_Height": 64, "m_ColorFormat": 2, "m_DepthFormat": 2})");
    if (!Load(PrePassScene(hdr, false, hdr ? R"(, "m_TargetTexture": "@asset:art/View")" : "")))
        GTEST_SKIP() << "the device keeps no deferred path";
    const std::vector<uint8_t> pixels = Frame();
    const DeferredLightingStats& stats = GetLastDeferredLightingStats();
    ASSERT_TRUE(stats.ran);
    EXPECT_EQ(hdr, stats.hdr);
    EXPECT_TRUE(stats.lights.fakeLightBuffer);
    EXPECT_FALSE(stats.lights.lightBufferMade);
    EXPECT_EQ(kFinalPassReadsLightBuffer, stats.finalReads);
    if (!hdr)
    {
        // Ambient only, the sky's 0.1 as authored (26 of 255): a buffer holding any light (or an
        // unencoded black) would brighten it.
        const uint8_t* center = At(pixels, kWidth / 2, kHeight / 2);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(26, center[c], 3) << int(center[0]) << " " << int(center[1]) << " " << int(center[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(EightBitAndHDR, PrePassWithoutLights, ::testing::Bool());

TEST_F(PrePassDrawn, WithoutTheLightingShaderObjectsDrawUnlitWithOneLogLine)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!Load(PrePassScene(false, true)))
        GTEST_SKIP() << "the device keeps no deferred path";
    GetGraphicsSettings().GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferredLighting).m_Shader = ShaderPPtr();
    ReleaseDeferredShadingMaterials();
    ClearLogOnceSet();
    LogRecorder log;
    Frame();
    const std::vector<uint8_t> second = Frame();
    const DeferredLightingStats& stats = GetLastDeferredLightingStats();
    ASSERT_TRUE(stats.ran);
    EXPECT_FALSE(stats.lightingMaterial);
    EXPECT_EQ(0, stats.lights.lights);
    EXPECT_EQ(0u, stats.events & 0xC0u) << "no lighting events";
    EXPECT_EQ(kFinalPassReadsWhite, stats.finalReads);
    EXPECT_EQ(1u, log.Count(kLogTypeError, "no legacy deferred lighting shader")) << "one line, not one per frame";
    const uint8_t* center = At(second, kWidth / 2, kHeight / 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(26, center[c], 3) << "drawn with the ambient light (the sky's 0.1) and nothing else: "
                                      << int(center[0]) << " " << int(center[1]) << " " << int(center[2]);
}
} // namespace

// The pre-pass adds the objects it leaves for forward rendering to the depth it draws itself, as
// the deferred shading path does (DrawnScene::ExpectForwardObjectsInTheLoopsDepth).
TEST_F(PrePassDrawn, ForwardObjectsJoinTheDepthTheLoopDrawsItself)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectForwardObjectsInTheLoopsDepth(2, [] {
        EXPECT_TRUE(GetLastDeferredLightingStats().ran);
        return GetLastDeferredLightingStats().fallbackDepthDraws;
    });
}
