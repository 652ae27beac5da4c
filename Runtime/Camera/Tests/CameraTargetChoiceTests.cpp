// Where a camera draws: the intermediate texture chosen for HDR, anti-aliasing and image filters,
// its samples and format, the back buffer when the camera draws straight into it, and the
// target's pixels carried into the intermediate for cameras that keep them.
#include <algorithm>
#include <iterator>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters/Tests/BlitDeviceTest.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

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

namespace
{
// One opaque white triangle in clip space, its long edge across the picture.
const char* const kWhite = R"(Shader "Test/White" {
    SubShader {
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            GLSL
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 fragColor;
void main() { fragColor = vec4(1.0, 1.0, 1.0, 1.0); }
#endif
ENDGLSL
        }
    }
}
)";

Material* s_TriangleMaterial = nullptr;

// The render loop of the picture tests: the camera's clear, the triangle, the opaque filters.
void DrawTriangle();
void ClearAndDrawTriangle(Camera& camera, CullResults&)
{
    Camera::Clear(camera, false);
    DrawTriangle();
    Camera::RenderOpaqueImageFilters(camera);
}

void DrawTriangle()
{
    if (s_TriangleMaterial == nullptr)
        return;
    Shader* shader = s_TriangleMaterial->GetShader();
    Velmar::Shader* runtime = shader->GetRuntimeShader();
    GfxDevice& device = GetGfxDevice();
    if (s_TriangleMaterial->ApplyPass(*runtime->subShaders[0]->passes[0], *GetGlobalShaderState(), shader) == nullptr)
        return;
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    device.ImmediateVertex(-1.0f, -1.0f, 0.0f);
    device.ImmediateVertex(1.0f, -1.0f, 0.0f);
    device.ImmediateVertex(-1.0f, 0.7f, 0.0f);
    device.ImmediateEnd();
}

// What the filter found in its source: the first pixel as floats, and the source's samples.
float s_SourcePixel[4];
int32_t s_SourceSamples = 0;

void ReadSourceAndCopy(Object*, Object* source, Object* destination)
{
    auto* from = static_cast<RenderTexture*>(source);
    s_SourceSamples = from != nullptr ? from->GetAntiAliasing() : 0;
    if (from != nullptr && from->GetAntiAliasing() < 2)
    {
        RenderTexture::SetActive(from, 0, -1, 0, 0);
        // A corner the triangle leaves to the background.
        auto& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
        if (from->GetColorFormat() == device.GetDefaultHDRRTFormat())
            device.GetApi().gl.glReadPixels(kSize - 1, kSize - 1, 1, 1, GL_RGBA, GL_FLOAT, s_SourcePixel);
        else
        {
            uint8_t bytes[4] = {};
            device.GetApi().gl.glReadPixels(kSize - 1, kSize - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
            for (int i = 0; i < 4; ++i)
                s_SourcePixel[i] = bytes[i] / 255.0f;
        }
    }
    CopyImage(nullptr, source, destination);
}

class CameraIntermediatePictures : public CameraTargetChoice
{
protected:
    void SetUp() override
    {
        CameraTargetChoice::SetUp();
        if (device == nullptr)
            return;
        triangleShader = LoadShader(kWhite, "White.velmar");
        s_TriangleMaterial = Material::CreateMaterial(triangleShader, 0);
        RenderLoopHooks loop;
        loop.runRenderLoop = &ClearAndDrawTriangle;
        SetRenderLoopHooks(loop);
        camera->SetClearFlags(Camera::kClearSolidColor);
        GetOrCreateImageFilters(*camera).AddImageFilter({camera, &ReadSourceAndCopy, false, true});
    }
    void TearDown() override
    {
        SetRenderLoopHooks(RenderLoopHooks());
        if (s_TriangleMaterial != nullptr)
            Object::Destroy(s_TriangleMaterial);
        s_TriangleMaterial = nullptr;
        CameraTargetChoice::TearDown();
        if (triangleShader != nullptr)
            Object::Destroy(triangleShader);
    }
    // The back buffer after one render of the camera.
    std::vector<uint8_t> Render()
    {
        GetRenderManagerPtr()->SetCurrentCamera(camera);
        Camera::StandaloneRender(*camera, Camera::kRenderFlagSetRenderTarget);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    // Pixels neither background nor triangle: the smoothed edge.
    static int PartlyCovered(const std::vector<uint8_t>& pixels)
    {
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] > 20 && pixels[i] < 235)
                ++count;
        return count;
    }
    Shader* triangleShader = nullptr;
};

// An HDR camera's filters read its picture with the range it was drawn with: a sky of 4 stays 4
// in the float intermediate, where an 8-bit one would cut it to 1.
TEST_F(CameraIntermediatePictures, AnHdrCameraKeepsValuesAboveOneThroughItsFilter)
{
    if (device == nullptr)
        return;
    setting->antiAliasing = 0;
    camera->SetBackgroundColor(ColorRGBAf(4.0f, 2.0f, 0.5f, 1.0f));
    struct Case
    {
        bool hdr;
        float red;
        float green;
    };
    for (const Case& k : {Case{true, 4.0f, 2.0f}, Case{false, 1.0f, 1.0f}})
    {
        SCOPED_TRACE(k.hdr ? "hdr" : "ldr");
        camera->SetHDR(k.hdr);
        std::fill(std::begin(s_SourcePixel), std::end(s_SourcePixel), -1.0f);
        Render();
        EXPECT_NEAR(k.red, s_SourcePixel[0], 0.01f);
        EXPECT_NEAR(k.green, s_SourcePixel[1], 0.01f);
        EXPECT_NEAR(0.5f, s_SourcePixel[2], 0.01f);
    }
}

// A 4x anti-aliased camera's filters read a multisampled picture, resolved: the triangle's edge
// keeps its partly covered pixels through the filter. Without the multisampled intermediate the
// filter reads a single-sampled picture and the edge is hard.
TEST_F(CameraIntermediatePictures, AMultisampledCameraKeepsSmoothEdgesThroughItsFilter)
{
    if (device == nullptr)
        return;
    setting->antiAliasing = 4;
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    const std::vector<uint8_t> smooth = Render();
    EXPECT_EQ(4, s_SourceSamples);
    EXPECT_GT(PartlyCovered(smooth), kSize / 2);
    EXPECT_GT(At(smooth, 2, 2)[0], 235) << "inside the triangle";
    EXPECT_LT(At(smooth, kSize - 2, kSize - 2)[0], 20) << "outside";

    GetGraphicsCaps().msaaIntermediateForImageFilters = false;
    const std::vector<uint8_t> hard = Render();
    GetGraphicsCaps().msaaIntermediateForImageFilters = true;
    EXPECT_EQ(1, s_SourceSamples);
    EXPECT_EQ(0, PartlyCovered(hard));
}
} // namespace

namespace
{
using ImageFiltersBlitMaterial = blittests::BlitDeviceTest;

// The cached copy material follows the shader its name finds: one kept on a shader since replaced
// (another data set loaded, another device) would copy nothing.
TEST_F(ImageFiltersBlitMaterial, TheCopyMaterialFollowsTheShaderOfItsName)
{
    if (device == nullptr)
        return;
    Material* first = ImageFilters::GetBlitCopyMaterial();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(copyShader, first->GetShader());
    EXPECT_EQ(first, ImageFilters::GetBlitCopyMaterial()) << "kept while its shader stays";
    Shader* replaced = LoadShader(
        ReadFile(fs::path(QUELLIN_CONTENT_SOURCES) / "shaders" / "builtin" / "BlitCopy.velmar"), "BlitCopy.velmar");
    // Another data set's mapper names another shader.
    ScriptMapper* other = NewObject<ScriptMapper>();
    other->AddShader(replaced, "Hidden/BlitCopy");
    SetManagerPtrInContext(ManagerContext::kScriptMapper, other);
    Material* second = ImageFilters::GetBlitCopyMaterial();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(replaced, second->GetShader());
    // The copy still draws.
    RenderTexture* source = Target();
    RenderTexture* destination = Target();
    Fill(source, kRed, kGreen);
    Graphics::Blit(*GetGlobalShaderState(), source, destination);
    const std::vector<uint8_t> pixels = Read(destination);
    EXPECT_GT(At(pixels, 2, 2)[0], 250);
    EXPECT_GT(At(pixels, 2, kSize - 2)[1], 250);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    Object::Destroy(other);
    DestroyMaterialsOf(replaced);
    ImageFilters::ForgetBlitMaterials();
    Object::Destroy(replaced);
}
} // namespace
