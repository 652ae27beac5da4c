// Built sprites drawn on the OpenGL ES device (Mesa's llvmpipe): an atlas of two colours cut into
// two sprites by the builder, loaded as the player loads it, each drawn through its renderer's
// render node (the dynamic vertex buffer, UVs computed on load) with the project's unlit material
// into a 64 x 64 surface, which each sprite covers with its own half of the atlas.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;
constexpr int32_t kSize = 64;
const uint8_t kLeft[4] = {200, 100, 50, 255};
const uint8_t kRight[4] = {20, 220, 120, 255};

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// 4 x 2: the left half one colour, the right half the other.
std::string AtlasPng()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* c = x < 2 ? kLeft : kRight;
            pixels.insert(pixels.end(), c, c + 4);
        }
    std::string file;
    WritePNG(pixels.data(), 4, 2, 16, kTexFormatRGBA32, &file, [](void* out, const void* bytes, size_t size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    });
    return file;
}

void ResetCaps()
{
    GetGraphicsCaps().ResetToDefaults();
    ResetGraphicsCapsGLES(GetGlesCaps());
}

class SpriteDraw : public testing::Test
{
protected:
    void SetUp() override
    {
        context = plat::GLContext::create(3);
        if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
            GTEST_SKIP() << "no OpenGL ES context on Mesa";
        ResetCaps();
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
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), api.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
        device->SetBackBufferWithFramebuffer(framebuffer, kSize, kSize);
        device->BeginFrame();
        device->SetViewport({0, 0, kSize, kSize});

        folder = fs::temp_directory_path() / ("quellin-sprite-draw-" + std::to_string(getpid()));
        fs::remove_all(folder);
        const fs::path sources = folder / "Content";
        fs::create_directories(folder);
        // The built-in shaders (which every build with shaders takes) and the Unlit shader the
        // material names.
        WriteMinimalContent(sources, {"shaders/builtin", "shaders/quellin/Unlit.velmar"});
        WriteText(sources / "art" / "atlas.png", AtlasPng());
        // Each half is 2 x 2 pixels at 1 pixel per unit about its centre: a quad from -1 to 1.
        WriteText(sources / "art" / "atlas.json", R"({"mipMaps": false, "filter": "Point", "sprites": [
            {"name": "left", "rect": [0, 0, 2, 2], "pixelsPerUnit": 1, "meshType": "FullRect"},
            {"name": "right", "rect": [2, 0, 2, 2], "pixelsPerUnit": 1, "meshType": "FullRect"}]})");
        WriteText(sources / "materials" / "Sprite.json", R"({"m_Shader": "@asset:shaders/Unlit",
            "m_SavedProperties": {"m_Colors": {"_Color": [1, 1, 1, 1]}}})");
        WriteText(sources / "scenes" / "Boot.json", R"({"objects": [
  {"name": "Left", "components": [{"class": "SpriteRenderer", "m_Sprite": "@asset:art/atlas#left",
                                   "m_Materials": ["@asset:materials/Sprite"]}]},
  {"name": "Right", "components": [{"class": "SpriteRenderer", "m_Sprite": "@asset:art/atlas#right",
                                    "m_Materials": ["@asset:materials/Sprite"]}]}]})");
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        UnloadBuiltData(mapped);
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        device->EndFrame();
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        if (ownsGlobalState)
            GlobalShaderState::Destroy();
        InstallGpuProgramFactoryHooks(false);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        ResetCaps();
        fs::remove_all(folder);
    }
    void LoadData(const fs::path& data)
    {
        const std::string file = (data / "globalgamemanagers").string();
        ASSERT_EQ(LoadGlobalManagersWithoutGraphics(file.c_str()), "");
        GetRuntimeSceneManager()->ActivateFirstScene();
        for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets"})
        {
            GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
            mapped.push_back(name);
        }
        ASSERT_EQ(
            LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                           (1u << ManagerContext::kTagManager) | (1u << ManagerContext::kScriptMapper)),
            "");
        ASSERT_NE(LoadFirstScene(), nullptr);
    }
    static SpriteRenderer* Renderer(const char* name)
    {
        dynamic_array<Object*> all(kMemTempAlloc);
        FindObjectsOfType(TypeOf<GameObject>(), all, true);
        for (Object* object : all)
            if (std::string(object->GetName()) == name)
                if (SpriteRenderer* found = static_cast<GameObject*>(object)->QueryComponent<SpriteRenderer>())
                    return found;
        return nullptr;
    }
    // The renderer's node drawn with its material's first pass; every pixel read back.
    std::vector<uint8_t> Draw(SpriteRenderer& renderer)
    {
        const float clear[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearColor, clear, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->UpdateViewProjectionMatrix();
        Material* material = renderer.GetSharedMaterial(0);
        EXPECT_NE(material, nullptr);
        RenderNodeQueue queue(kMemRenderer);
        PageAllocatorCursor cursor(queue.GetPageAllocator());
        queue.GetNodeStorage().resize_uninitialized(1);
        const RenderNodeRequest request = {&renderer, 0.0f, 0, &cursor};
        EXPECT_EQ(0, renderer.AddAsRenderNode(queue, request));
        queue.SetNodeCount(1);
        if (material != nullptr)
        {
            EXPECT_NE(material->SetPass(0, *GetGlobalShaderState(), 0), nullptr);
        }
        const MeshDrawPassState pass = {(1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0)};
        device->SetWorldMatrix(identity);
        DrawSpriteRenderNode(queue, 0, const_cast<MeshDrawPassState*>(&pass), 0);
        ReleaseSpriteRenderNode(queue, 0);
        std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    uint32_t colorBuffer = 0;
    GlesFramebuffer framebuffer = kGlesNullFramebuffer;
    bool ownsGlobalState = false;
    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
};

TEST_F(SpriteDraw, EachBuiltSpriteFillsTheSurfaceWithItsHalfOfTheAtlas)
{
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder((folder / "Content").string(), data.string()), "");
    LoadData(data);
    for (const auto& [name, colour] : {std::pair<const char*, const uint8_t*>{"Left", kLeft}, {"Right", kRight}})
    {
        SCOPED_TRACE(name);
        SpriteRenderer* renderer = Renderer(name);
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->GetCachedSprite(), nullptr);
        const std::vector<uint8_t> pixels = Draw(*renderer);
        // The quad spans the whole clip space: the centre and the corners all show the sprite's
        // own half of the atlas.
        for (int32_t at : {0, kSize / 2 * kSize + kSize / 2, kSize * kSize - 1})
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(pixels[size_t(at) * 4 + size_t(c)], colour[c], 1) << "pixel " << at << " channel " << c;
    }
}
} // namespace
