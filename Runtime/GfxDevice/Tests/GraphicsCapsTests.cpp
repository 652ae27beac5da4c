#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
TEST(GraphicsCaps, DefaultsBeforeAnyDevice)
{
    const GraphicsCaps caps;
    EXPECT_EQ(caps.shaderLevel, 20);
    EXPECT_EQ(caps.activeTier, 2);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxMRTs, 1);
    EXPECT_EQ(caps.alwaysPresentVertexChannels, 4u);
    for (int format = 0; format < kRTFormatCount; ++format)
        EXPECT_EQ(caps.supportsRenderTextureFormat[format], format == 7 || format == 9) << format;
    EXPECT_TRUE(caps.supportsRandomWriteFormat[0]);
    EXPECT_EQ(caps.sampleCountMaskDepth[2], 0xFFFFFFFFu);
    EXPECT_TRUE(caps.isDesktopClassGPU);
    EXPECT_TRUE(caps.rendererName.empty());
    // The global record reads the same before a device fills it.
    EXPECT_EQ(GetGraphicsCaps().shaderLevel, 20);
    EXPECT_EQ(GetGraphicsCaps().activeTier, 2);
}

TEST(GraphicsCaps, DeferredSupportNeedsMemoryUnlessReportedAsZero)
{
    GraphicsCaps caps;
    caps.shaderLevel = 30;
    caps.supportsRenderTextureFormat[1] = true;
    caps.DeriveDeferredSupport(256);
    EXPECT_FALSE(caps.supportsDeferredLighting);
    caps.DeriveDeferredSupport(0);
    EXPECT_TRUE(caps.supportsDeferredLighting);
    caps.DeriveDeferredSupport(450);
    EXPECT_TRUE(caps.supportsDeferredLighting);
    caps.supportsRenderTextureFormat[1] = false;
    caps.DeriveDeferredSupport(1024);
    EXPECT_FALSE(caps.supportsDeferredLighting);
}

namespace
{
int s_DeferredChecks = 0;
void NeedsFourTargets(GraphicsCaps& caps)
{
    ++s_DeferredChecks;
    if (caps.maxMRTs < 4)
        caps.supportsDeferredLighting = false;
}
} // namespace

// The callbacks run after the rule and may only take support away; unregistered, they no
// longer run.
TEST(GraphicsCaps, DeferredSupportCallbacksRunAfterTheRule)
{
    GraphicsCaps caps;
    caps.shaderLevel = 30;
    caps.supportsRenderTextureFormat[1] = true;
    GraphicsCaps::GetDeferredSupportCallbacks().Register(&NeedsFourTargets);
    s_DeferredChecks = 0;
    struct Case
    {
        int32_t targets;
        int32_t memory;
        bool supported;
    };
    for (const Case& c : {Case{1, 0, false}, Case{4, 0, true}, Case{8, 256, false}})
    {
        caps.maxMRTs = c.targets;
        caps.DeriveDeferredSupport(c.memory);
        EXPECT_EQ(c.supported, caps.supportsDeferredLighting) << c.targets << " " << c.memory;
    }
    EXPECT_EQ(3, s_DeferredChecks);
    GraphicsCaps::GetDeferredSupportCallbacks().Unregister(&NeedsFourTargets);
    caps.maxMRTs = 1;
    caps.DeriveDeferredSupport(0);
    EXPECT_TRUE(caps.supportsDeferredLighting);
    EXPECT_EQ(3, s_DeferredChecks);
}

TEST(GraphicsCaps, LinearRenderingCheck)
{
    struct Case
    {
        int32_t renderer;
        int32_t level;
        int32_t major, minor;
        bool sRGB;
        bool linear;
        const char* expected;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, 3, 0, true, false, ""},
        {kGfxRendererOpenGLES3x, 2, 2, 0, true, false,
         "OpenGL ES 3.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxRendererOpenGLES3x, 2, 0, 0, true, false, "Your GPU (TestGPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 3, 3, 0, true, false,
         "OpenGL ES 3.1 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES20, 1, 2, 0, false, false, ""},
        {kGfxRendererOpenGLES20, 1, 2, 0, false, true, "Your GPU (TestGPU) or driver doesn't support linear rendering"},
        {kGfxRendererOpenGLCore, 5, 3, 1, true, false,
         "OpenGL 3.2 is required. Your GPU (TestGPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererMetal, 0, 0, 0, true, true, ""},
        // The null device passes even in linear space without sRGB.
        {kGfxRendererNull, 0, 0, 0, false, true, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.rendererName = "TestGPU";
        caps.gles.featureLevel = c.level;
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        caps.hasSRGBReadWrite = c.sRGB;
        EXPECT_EQ(std::string(CheckLinearRenderingSupport(caps, c.renderer, c.linear).c_str()), c.expected)
            << "renderer " << c.renderer << " level " << c.level;
    }
}

TEST(GraphicsCaps, ReleaseStringsEmptiesThem)
{
    GraphicsCaps caps;
    caps.rendererName = "A very long renderer name that does not fit inline";
    caps.vendorName = "Vendor";
    caps.ReleaseStrings();
    EXPECT_TRUE(caps.rendererName.empty());
    EXPECT_TRUE(caps.vendorName.empty());
}
} // namespace
