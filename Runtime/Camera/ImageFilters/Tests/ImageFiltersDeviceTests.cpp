// Image filters and blits on the OpenGL ES device (Mesa, surfaceless): the blit shaders built from
// the project's sources, blits read back from their targets, and filter chains whose filters
// record what they read and wrote.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"

namespace
{
namespace fs = std::filesystem;

constexpr int32_t kSize = 16;

// Two additive passes of a quarter grey each: pass -1 gives half grey, one pass a quarter.
const char* const kTwoPasses = R"(Shader "Test/TwoPasses" {
    SubShader {
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            Blend One One
            GLSL
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
#ifdef VERTEX
in highp vec4 _glesVertex;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 fragColor;
void main() { fragColor = vec4(0.25, 0.25, 0.25, 0.25); }
#endif
ENDGLSL
        }
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            Blend One One
            GLSL
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
#ifdef VERTEX
in highp vec4 _glesVertex;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 fragColor;
void main() { fragColor = vec4(0.25, 0.25, 0.25, 0.25); }
#endif
ENDGLSL
        }
    }
}
)";

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The shader as the player has it after a load.
Shader* LoadShader(const std::string& source, const char* where)
{
    CompiledShader compiled;
    EXPECT_EQ(CompileVelmar(source, where, compiled), "");
    Shader* built = MakeShaderAsset(compiled);
    const std::vector<uint8_t> bytes = WriteBytes(*built);
    Object::Destroy(built);
    Shader* shader = NewObject<Shader>();
    EXPECT_TRUE(ReadBytes(*shader, bytes, false));
    shader->AfterDataRead();
    shader->AwakeAfterLoad(0);
    return shader;
}

// What one filter call saw.
struct FilterCall
{
    Object* component;
    Object* source;
    Object* destination;
};
std::vector<FilterCall> s_Calls;

void RecordAndCopy(Object* component, Object* source, Object* destination)
{
    s_Calls.push_back({component, source, destination});
    Graphics::Blit(*GetGlobalShaderState(), static_cast<RenderTexture*>(source),
                   static_cast<RenderTexture*>(destination));
}

void RecordOther(Object* component, Object* source, Object* destination)
{
    RecordAndCopy(component, source, destination);
}

class ImageFiltersOnDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
        context = plat::GLContext::create(3);
        if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
            GTEST_SKIP() << "no surfaceless Mesa context";
        previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        previousReal = GetRealGfxDevicePointer() != previous ? GetRealGfxDevicePointer() : nullptr;
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(kGlesLevelES3));
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        RegisterGpuProgramCreatorsGLES();
        InstallGpuProgramFactoryHooks(true);
        ownsGlobalState = GetGlobalShaderState() == nullptr;
        if (ownsGlobalState)
            GlobalShaderState::Create();
        GlesApi& api = device->GetApi();
        colorBuffer = api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), kSize, kSize);
        depthBuffer = api.CreateRenderbuffer(1, api.translate.GetDepthFormatRow(2), kSize, kSize);
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        device->SetBackBufferWithFramebuffer(framebuffer, kSize, kSize);
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) { w = h = kSize; };
        SetCameraHooks(hooks);

        mapper = NewObject<ScriptMapper>();
        previousMapper = GetGlobalManager(ManagerContext::kScriptMapper);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        const fs::path builtin = fs::path(QUELLIN_CONTENT_SOURCES) / "shaders" / "builtin";
        copyShader = LoadShader(ReadFile(builtin / "BlitCopy.velmar"), "BlitCopy.velmar");
        mapper->AddShader(copyShader, "Hidden/BlitCopy");
        ImageFilters::ForgetBlitMaterials();
        s_Calls.clear();
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(nullptr);
        for (Object* object : owned)
            if (auto* go = dynamic_cast<GameObject*>(object))
                DestroyObject(go);
            else
                Object::Destroy(object);
        ImageFilters::ForgetBlitMaterials();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, previousMapper);
        Object::Destroy(mapper);
        Object::Destroy(copyShader);
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(nullptr);
        GetRenderTextureTempManager().ReleaseAll();
        SetCameraHooks(CameraHooks());
        if (ownsGlobalState)
            GlobalShaderState::Destroy();
        InstallGpuProgramFactoryHooks(false);
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        api.DeleteRenderbuffer(depthBuffer);
        SetGfxDevice(previous);
        SetRealGfxDevice(previousReal);
        device.reset();
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
    }

    RenderTexture* Target(int32_t colorFormat = 0, int32_t depthFormat = 0)
    {
        RenderTexture* texture = NewObject<RenderTexture>();
        texture->SetWidth(kSize);
        texture->SetHeight(kSize);
        texture->SetColorFormat(colorFormat);
        texture->SetDepthFormat(depthFormat);
        texture->AwakeAfterLoad(0);
        EXPECT_TRUE(texture->Create());
        owned.push_back(texture);
        return texture;
    }
    // Fills the texture: the lower half `lower`, the upper half `upper`.
    void Fill(RenderTexture* texture, const float lower[4], const float upper[4])
    {
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        device->SetViewport({0, 0, kSize, kSize});
        device->Clear(1, upper, 1.0f, 0);
        device->SetScissorRect({0, 0, kSize, kSize / 2});
        device->Clear(1, lower, 1.0f, 0);
        device->DisableScissor();
    }
    std::vector<uint8_t> Read(RenderTexture* texture)
    {
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t((y * kSize + x) * 4)];
    }
    // A camera without a game object as the current one: temporaries take its pixel size. One for
    // the program: a destroyed camera leaves the camera list from the deletion thread.
    Camera* CurrentCamera()
    {
        static Camera* s_Camera = NewObject<Camera>();
        GetRenderManagerPtr()->SetCurrentCamera(s_Camera);
        return s_Camera;
    }

    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    GfxDevice* previous = nullptr;
    GfxDevice* previousReal = nullptr;
    GlesFramebuffer framebuffer = {};
    uint32_t colorBuffer = 0, depthBuffer = 0;
    bool ownsGlobalState = false;
    ScriptMapper* mapper = nullptr;
    Object* previousMapper = nullptr;
    Shader* copyShader = nullptr;
    std::vector<Object*> owned;
};

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlack[4] = {0, 0, 0, 0};

TEST_F(ImageFiltersOnDevice, BlitCopiesAndFlipsSourcesRenderedUpsideDown)
{
    RenderTexture* source = Target();
    RenderTexture* destination = Target();
    Fill(source, kRed, kGreen);
    Fill(destination, kBlack, kBlack);
    LogRecorder log;
    Graphics::Blit(*GetGlobalShaderState(), source, destination);
    std::vector<uint8_t> pixels = Read(destination);
    EXPECT_EQ(At(pixels, 3, 2)[0], 255); // red below
    EXPECT_EQ(At(pixels, 3, kSize - 2)[1], 255);
    EXPECT_EQ(At(pixels, 3, kSize - 2)[0], 0);

    // A source whose vertical texel size is negative is read with v running the other way.
    source->SetTexelSize(source->GetTexelSizeX(), -source->GetTexelSizeY());
    Graphics::Blit(*GetGlobalShaderState(), source, destination);
    pixels = Read(destination);
    EXPECT_EQ(At(pixels, 3, 2)[1], 255); // green below now
    EXPECT_EQ(At(pixels, 3, kSize - 2)[0], 255);
    EXPECT_EQ(log.Count(kLogTypeError, "Unable to use Blit. Shader is not yet initialized!"), 0u);
}

TEST_F(ImageFiltersOnDevice, BlitSourcesChooseTheirShader)
{
    LogRecorder log;
    // A depth source wants the depth copy shader, which this mapper lacks: the blit says so on
    // every call and draws nothing; a colour source still copies.
    RenderTexture* depthSource = Target(1, 2);
    RenderTexture* destination = Target();
    Fill(destination, kGreen, kGreen);
    Graphics::Blit(*GetGlobalShaderState(), depthSource, destination);
    Graphics::Blit(*GetGlobalShaderState(), depthSource, destination);
    EXPECT_EQ(log.Count(kLogTypeError, "Unable to use Blit. Shader is not yet initialized!"), 2u);
    EXPECT_EQ(At(Read(destination), 1, 1)[1], 255);

    // A null source grabs the active target's pixels into the destination.
    RenderTexture* grabbed = Target();
    Fill(destination, kRed, kRed);
    RenderTexture::SetActive(destination, 0, -1, 0, 0);
    Graphics::Blit(*GetGlobalShaderState(), nullptr, grabbed);
    EXPECT_EQ(At(Read(grabbed), 5, 5)[0], 255);
    // Neither source nor destination: refused, nothing touched.
    Graphics::Blit(*GetGlobalShaderState(), nullptr, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Graphics.Blit needs a source or a destination texture"), 1u);
}

TEST_F(ImageFiltersOnDevice, MaterialBlitPasses)
{
    Shader* shader = LoadShader(kTwoPasses, "two.velmar");
    owned.push_back(shader);
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetName("Twice");
    owned.insert(owned.begin(), material);
    RenderTexture* destination = Target();
    struct Case
    {
        int32_t pass;
        int expected; // grey level read back
        size_t errors;
    };
    const Case cases[] = {{-1, 128, 0}, {0, 64, 0}, {1, 64, 0}, {2, 0, 1}, {-2, 0, 1}};
    for (const Case& c : cases)
    {
        LogRecorder log;
        Fill(destination, kBlack, kBlack);
        ImageFilters::Blit(*GetGlobalShaderState(), nullptr, destination, material, c.pass, kBlitSetRenderTarget,
                           -1, Vector2f(1, 1), Vector2f(0, 0));
        EXPECT_NEAR(At(Read(destination), 8, 8)[0], c.expected, 2) << c.pass;
        const std::string message = "Invalid pass number (" + std::to_string(c.pass) +
                                    ") for Graphics.Blit (Material \"Twice\" with 2 passes)";
        EXPECT_EQ(log.Count(kLogTypeError, message.c_str()), c.errors) << c.pass;
    }
}

TEST_F(ImageFiltersOnDevice, FiltersRunInComponentOrderOnePerPair)
{
    GameObject* go = CreateGameObjectWithTransform("Filters");
    owned.insert(owned.begin(), go);
    Skybox* components[3];
    for (Skybox*& component : components)
    {
        component = NewObject<Skybox>();
        go->AddComponentInternal(component); // indices 1, 2, 3
    }
    ImageFilters filters;
    filters.AddImageFilter({components[2], &RecordAndCopy, false, false});
    filters.AddImageFilter({components[0], &RecordAndCopy, false, false});
    filters.AddImageFilter({components[0], &RecordOther, false, false}); // after the first on index 1
    filters.AddImageFilter({components[1], &RecordAndCopy, false, true});
    ASSERT_EQ(filters.GetFinalFilters().size(), 3u);
    EXPECT_EQ(filters.GetFinalFilters()[0].component, components[0]);
    EXPECT_EQ(filters.GetFinalFilters()[0].render, &RecordAndCopy);
    EXPECT_EQ(filters.GetFinalFilters()[1].render, &RecordOther);
    EXPECT_EQ(filters.GetFinalFilters()[2].component, components[2]);
    ASSERT_EQ(filters.GetOpaqueFilters().size(), 1u);
    // The same pair again keeps one entry, moved to the list its opaque flag names.
    filters.AddImageFilter({components[1], &RecordAndCopy, false, false});
    EXPECT_TRUE(filters.GetOpaqueFilters().empty());
    ASSERT_EQ(filters.GetFinalFilters().size(), 4u);
    EXPECT_EQ(filters.GetFinalFilters()[2].component, components[1]);
    filters.RemoveImageFilter({components[0], &RecordOther, false, false});
    filters.RemoveImageFilter({components[1], &RecordAndCopy, false, false});
    ASSERT_EQ(filters.GetFinalFilters().size(), 2u);
    EXPECT_EQ(filters.GetFinalFilters()[1].component, components[2]);
}

TEST_F(ImageFiltersOnDevice, AFinalChainOfThreePingPongsThroughOneExtraTexture)
{
    CurrentCamera();
    GameObject* go = CreateGameObjectWithTransform("Filters");
    owned.insert(owned.begin(), go);
    Skybox* components[3];
    ImageFilters filters;
    for (Skybox*& component : components)
    {
        component = NewObject<Skybox>();
        go->AddComponentInternal(component);
        filters.AddImageFilter({component, &RecordAndCopy, false, false});
    }
    filters.PrepareTemporaries(false, false, 1);
    RenderTexture* first = filters.GetFirstTemporary();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(filters.GetSecondTemporary(), nullptr);
    EXPECT_STREQ(first->GetName(), "ImageEffects Temp");
    EXPECT_NE(first->GetDepthFormat(), 0);
    EXPECT_EQ(filters.GetSecondTemporary()->GetDepthFormat(), 0);
    Fill(first, kRed, kGreen);

    RenderTexture* destination = Target();
    Fill(destination, kBlack, kBlack);
    const int32_t takenBefore = GetRenderTextureTempManager().GetTakenCount();
    filters.RenderImageFilters(*GetGlobalShaderState(), destination, false, false, false, false);
    ASSERT_EQ(s_Calls.size(), 3u);
    Object* extra = s_Calls[0].destination;
    EXPECT_EQ(s_Calls[0].source, first);
    EXPECT_NE(extra, first);
    EXPECT_NE(extra, destination);
    EXPECT_EQ(s_Calls[1].source, extra);
    EXPECT_EQ(s_Calls[1].destination, first);
    EXPECT_EQ(s_Calls[2].source, first);
    EXPECT_EQ(s_Calls[2].destination, destination);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s_Calls[size_t(i)].component, components[i]);
    // The picture went through all three copies; every temporary is back in the pool.
    const std::vector<uint8_t> pixels = Read(destination);
    EXPECT_EQ(At(pixels, 2, 2)[0], 255);
    EXPECT_EQ(At(pixels, 2, kSize - 2)[1], 255);
    EXPECT_EQ(GetRenderTextureTempManager().GetTakenCount(), takenBefore - 2);
    EXPECT_EQ(filters.GetFirstTemporary(), nullptr);
    EXPECT_EQ(filters.GetCurrentTarget(), destination);
}

TEST_F(ImageFiltersOnDevice, AnIntermediateTargetWithoutFinalFiltersEndsWithOneCopy)
{
    CurrentCamera();
    ImageFilters filters;
    filters.PrepareTemporaries(true, false, 1);
    RenderTexture* first = filters.GetFirstTemporary();
    ASSERT_NE(first, nullptr);
    Fill(first, kGreen, kRed);
    RenderTexture* destination = Target();
    Fill(destination, kBlack, kBlack);
    filters.RenderImageFilters(*GetGlobalShaderState(), destination, true, false, false, false);
    EXPECT_TRUE(s_Calls.empty());
    const std::vector<uint8_t> pixels = Read(destination);
    EXPECT_EQ(At(pixels, 2, 2)[1], 255);
    EXPECT_EQ(At(pixels, 2, kSize - 2)[0], 255);
    EXPECT_EQ(filters.GetCurrentTarget(), destination);
}

TEST_F(ImageFiltersOnDevice, AnLdrStepReleasesItsHdrSourceRightAfter)
{
    if (!GetGraphicsCaps().supportsRenderTextureFormat[device->GetDefaultHDRRTFormat()])
        GTEST_SKIP() << "no HDR render textures";
    CurrentCamera();
    GameObject* go = CreateGameObjectWithTransform("Filters");
    owned.insert(owned.begin(), go);
    Skybox* components[2];
    ImageFilters filters;
    for (int i = 0; i < 2; ++i)
    {
        components[i] = NewObject<Skybox>();
        go->AddComponentInternal(components[i]);
        filters.AddImageFilter({components[i], &RecordAndCopy, i == 0, false});
    }
    filters.PrepareTemporaries(false, true, 1);
    RenderTexture* first = filters.GetFirstTemporary();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetColorFormat(), device->GetDefaultHDRRTFormat());
    RenderTexture* destination = Target();
    filters.RenderImageFilters(*GetGlobalShaderState(), destination, false, false, false, true);
    ASSERT_EQ(s_Calls.size(), 2u);
    auto* ldr = static_cast<RenderTexture*>(s_Calls[0].destination);
    EXPECT_EQ(ldr->GetColorFormat(), device->GetDefaultRTFormat());
    EXPECT_EQ(s_Calls[1].source, ldr);
    EXPECT_EQ(s_Calls[1].destination, destination);
}
} // namespace
