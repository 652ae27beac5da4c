#pragma once
// The fixture of the blit and command-buffer tests on the OpenGL ES device (Mesa, surfaceless): a
// framebuffer of our own as the back buffer, the copy blit shader built from the project's source
// and registered under its name, render textures the test owns, and pixel read-back.
#include <algorithm>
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
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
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
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"

namespace blittests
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

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The shader as the player has it after a load.
inline Shader* LoadShader(const std::string& source, const char* where)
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

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlack[4] = {0, 0, 0, 0};

class BlitDeviceTest : public testing::Test
{
protected:
    // Fixtures that need more of the API (indirect draws) ask for a higher level before SetUp.
    int32_t deviceLevel = kGlesLevelES3;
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
        ASSERT_TRUE(device->Init(deviceLevel));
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
    }
    // The materials the engine made on one of the fixture's shaders (the cached blit and GUI-texture
    // materials; the test's own are in `owned`): destroyed before the shader goes. Only forgotten,
    // they would live on to the end of the program, one more for every test.
    void DestroyMaterialsOf(const Shader* shader)
    {
        dynamic_array<Object*> materials(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Material>(), materials, false);
        for (Object* material : materials)
            if (static_cast<Material*>(material)->GetShader() == shader &&
                std::find(owned.begin(), owned.end(), material) == owned.end())
                Object::Destroy(material);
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
        DestroyMaterialsOf(copyShader);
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
        // What holds objects of this device (the meshes' vertex declarations) forgets them, as
        // at a device's destruction in the player: the next test's device makes its own.
        InvokeGfxDeviceCleanupCallbacks(*device);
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
    // A 4 x 4 texture of one colour, destroyed with the fixture.
    Texture2D* Solid(const ColorRGBAf& color)
    {
        Texture2D* texture = CreateTexture2D(4, 4, kTexFormatRGBA32, false);
        std::vector<ColorRGBAf> colors(16, color);
        texture->SetPixels(0, 0, 4, 4, 16, colors.data(), 0, 0);
        texture->Apply(false, false);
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
} // namespace blittests
