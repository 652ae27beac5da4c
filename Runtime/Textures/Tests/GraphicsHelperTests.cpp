#include "Runtime/Textures/GraphicsHelper.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
class CopyRecordingDevice : public RecordingTextureDevice
{
public:
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t, int32_t, int32_t,
                           int32_t, TextureID destination, int32_t destinationElement, int32_t destinationMip, int32_t,
                           int32_t) override
    {
        copies.push_back({source, sourceElement, sourceMip, destination, destinationElement, destinationMip});
    }
    struct Copy
    {
        TextureID source;
        int32_t sourceElement, sourceMip;
        TextureID destination;
        int32_t destinationElement, destinationMip;
    };
    std::vector<Copy> copies;
};

class GraphicsHelperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        GetGraphicsCaps().npotSupport = 2;
        ClearLogOnceSet();
    }
    void TearDown() override
    {
        for (Texture2D* texture : made)
            Object::Destroy(texture);
        GetGraphicsCaps().ResetToDefaults();
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
    }
    Texture2D* Made(int32_t width, int32_t height, int32_t format, bool mipMaps)
    {
        Texture2D* texture = CreateTexture2D(width, height, format, mipMaps);
        made.push_back(texture);
        return texture;
    }
    CopyRecordingDevice device;
    std::vector<Texture2D*> made;
};

TEST_F(GraphicsHelperTest, CopyTextureChecksRegionsAgainstLevelSizes)
{
    Texture2D* source = Made(4, 1, kTexFormatRGBA32, true); // mips 4x1, 2x1, 1x1
    Texture2D* target = Made(4, 1, kTexFormatRGBA32, true);
    struct Case
    {
        int32_t sourceMip, x, y, width, height, destinationMip;
        const char* error; // null: accepted
    };
    const Case cases[] = {
        {2, 0, 0, 1, 1, 2, nullptr},
        {2, 0, 0, 2, 1, 2, "region not fitting in source element"},
        {0, 0, 0, 4, 1, 2, "region not fitting in destination element"},
        {3, 0, 0, 1, 1, 0, "invalid source mip level (got 3, have 3 mips)"},
        {0, -1, 0, 1, 1, 0, "negative region coordinate or size"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        const bool ok = Graphics::CopyTexture(source, 0, c.sourceMip, c.x, c.y, c.width, c.height, target, 0,
                                              c.destinationMip, 0, 0);
        EXPECT_EQ(ok, c.error == nullptr) << (c.error ? c.error : "accepted");
        if (c.error != nullptr)
        {
            EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u) << c.error;
        }
    }
    // One texture: another mip is allowed, the same element and mip is refused.
    LogRecorder log;
    EXPECT_TRUE(Graphics::CopyTexture(source, 0, 0, 0, 0, 2, 1, source, 0, 1, 0, 0));
    EXPECT_FALSE(Graphics::CopyTexture(source, 0, 1, 0, 0, 1, 1, source, 0, 1, 0, 0));
    EXPECT_EQ(log.Count(kLogTypeError, "identical source and destination element"), 1u);
    EXPECT_FALSE(Graphics::CopyTexture(nullptr, 0, 0, 0, 0, 1, 1, target, 0, 0, 0, 0));
    EXPECT_EQ(log.Count(kLogTypeError, "Graphics.CopyTexture called with null source texture"), 1u);
}

TEST_F(GraphicsHelperTest, ReadableCopiesFollowOnTheCpuExceptCompressedOnes)
{
    Texture2D* source = Made(4, 4, kTexFormatRGBA32, false);
    Texture2D* target = Made(4, 4, kTexFormatRGBA32, false);
    source->SetPixel(0, 1, 1, ColorRGBAf(1, 0, 0, 1));
    const float untouched = target->GetPixel(0, 1, 1).r;
    ASSERT_TRUE(Graphics::CopyTexture(source, 0, 0, 1, 1, 1, 1, target, 0, 0, 2, 3));
    EXPECT_EQ(target->GetPixel(0, 2, 3).r, 1.0f);
    EXPECT_EQ(target->GetPixel(0, 1, 1).r, untouched);
    ASSERT_EQ(device.copies.size(), 1u);

    Texture2D* dxtSource = Made(8, 8, kTexFormatDXT1, false);
    Texture2D* dxtTarget = Made(8, 8, kTexFormatDXT1, false);
    LogRecorder log;
    EXPECT_TRUE(Graphics::CopyTexture(dxtSource, 0, 0, 0, 0, 4, 4, dxtTarget, 0, 0, 4, 4));
    EXPECT_EQ(log.Count(kLogTypeWarning, "will not copy readable texture data for compressed formats (source texture "
                                         "format 10)"),
              1u);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(device.copies.size(), 2u); // still copied on the GPU
}

TEST_F(GraphicsHelperTest, BuiltInVectorsGoToTheDeviceNotTheGlobalSheet)
{
    GlobalShaderState::Create();
    FastPropertyName builtin;
    builtin.index = int32_t(kBuiltinVectorNameTag | 5);
    GlobalShaders::SetVector(builtin, Vector4f(1, 2, 3, 4));
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[5].z, 3.0f);
    EXPECT_EQ(GetGlobalShaderState()->properties.GetPropertyCount(), 0);
    GlobalShaders::SetVector(FastPropertyName("_Plain"), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(GetGlobalShaderState()->properties.GetPropertyCount(), 1);
    GlobalShaderState::Destroy();
}

TEST_F(GraphicsHelperTest, ProceduralDrawsAreCountedOrRefused)
{
    GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    stats = {};
    GetGraphicsCaps().supportsInstancing = false;
    LogRecorder log;
    Graphics::DrawProceduralInstanced(kPrimitiveTriangles, 6, 3);
    EXPECT_EQ(log.Count(kLogTypeError, "Can't do instanced Graphics.DrawProcedural"), 1u);
    EXPECT_EQ(stats.calls, 0);
    Graphics::DrawProceduralInstanced(kPrimitiveTriangles, 6, 1);
    EXPECT_EQ(stats.calls, 1);
    EXPECT_EQ(stats.vertices, 6);
    GetGraphicsCaps().supportsInstancing = true;
    GetGraphicsCaps().supportsComputeShaders = true;
    Graphics::DrawProceduralInstanced(kPrimitiveTriangles, 6, 3);
    EXPECT_EQ(stats.draws, 2);
    EXPECT_EQ(stats.triangles, 24);
    Graphics::DrawProceduralIndirect(kPrimitiveTriangles, 0, 0);
    EXPECT_EQ(log.Count(kLogTypeError, "Graphics.DrawProcedural with invalid buffer"), 1u);
    Graphics::DrawProceduralIndirect(kPrimitiveTriangles, 7, 16);
    EXPECT_EQ(stats.calls, 3);
    EXPECT_EQ(stats.vertices, 25);
}

uint32_t s_QuadFlags = 99;
TEST_F(GraphicsHelperTest, APartialClearOnADeviceThatCannotClearViewportsDrawsAQuad)
{
    GraphicsHelper::SetClearQuadFunction([](uint32_t flags, const float*) { s_QuadFlags = flags; });
    GraphicsHelper::ClearCapabilities caps;
    caps.clearsRespectViewport = false;
    GraphicsHelper::SetClearCapabilities(caps);
    device.SetViewport({0, 0, 8, 8});
    const float color[4] = {0, 0, 0, 1};
    device.calls.clear();
    GraphicsHelper::Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    EXPECT_EQ(s_QuadFlags, uint32_t(kGfxClearColor | kGfxClearDepth));
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "Clear"), 0);
    GraphicsHelper::SetClearCapabilities(GraphicsHelper::ClearCapabilities());
    GraphicsHelper::SetClearQuadFunction(nullptr);
}
} // namespace
