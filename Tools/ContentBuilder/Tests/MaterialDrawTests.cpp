// A built material drawn on the OpenGL ES device (Mesa's llvmpipe): the project's unlit shader,
// a texture from the art folder and a colour, built into the data folder, loaded as the player
// loads it, applied through the material and drawn as a quad from a device vertex buffer into a
// 128 x 128 surface. A script toggles the material's keyword, which switches the variant.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/TextureFormat.h"
#include "ScriptAPI/Material.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"
#include "scriptrt/String.h"

namespace
{
namespace fs = std::filesystem;
constexpr int32_t kSize = 128;
const uint8_t kTexel[4] = {200, 100, 50, 255};
const float kTint[4] = {1.0f, 0.5f, 0.25f, 1.0f};

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

std::string SolidPng()
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), kTexel, kTexel + 4);
    std::string file;
    WritePNG(pixels.data(), 4, 4, 16, kTexFormatRGBA32, &file, [](void* out, const void* bytes, size_t size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    });
    return file;
}

// What the shader computes for a channel: texel times tint, inverted with TINT_INVERT.
int Expected(int channel, bool inverted)
{
    const float c = float(kTexel[channel]) / 255.0f * kTint[channel];
    const float out = inverted && channel < 3 ? 1.0f - c : c;
    return int(std::lround(out * 255.0f));
}

void ResetCaps()
{
    GetGraphicsCaps().ResetToDefaults();
    ResetGraphicsCapsGLES(GetGlesCaps());
}

struct Vertex
{
    float x, y, z, u, v;
};

class MaterialDraw : public testing::Test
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

        folder = fs::temp_directory_path() / ("quellin-material-draw-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        const fs::path sources = folder / "Content";
        fs::create_directories(folder);
        // The built-in shaders (which every build with shaders takes) and the Unlit shader the
        // material names.
        WriteMinimalContent(sources, {"shaders/builtin", "shaders/quellin/Unlit.velmar"});
        WriteText(sources / "art" / "hull.png", SolidPng());
        WriteText(sources / "materials" / "Hull.json", R"({
            "m_Shader": "@asset:shaders/Unlit",
            "m_SavedProperties": {
              "m_TexEnvs": {"_MainTex": {"m_Texture": "@asset:art/hull"}},
              "m_Colors": {"_Color": [1, 0.5, 0.25, 1]}}})");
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

    // The built data loaded as the player loads it; the material named "Hull".
    Material* LoadHull(const fs::path& data)
    {
        const std::string file = (data / "globalgamemanagers").string();
        EXPECT_EQ(LoadGlobalManagersWithoutGraphics(file.c_str()), "");
        GetRuntimeSceneManager()->ActivateFirstScene();
        for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets"})
        {
            GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
            mapped.push_back(name);
        }
        EXPECT_EQ(
            LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                           (1u << ManagerContext::kTagManager) | (1u << ManagerContext::kScriptMapper)),
            "");
        std::string listing;
        EXPECT_EQ(DumpContentFolder(data.string(), listing), "");
        const size_t shared = listing.find("sharedassets0.assets:");
        for (size_t at = listing.find(": Material (class 21", shared); at != std::string::npos;
             at = listing.find(": Material (class 21", at + 1))
        {
            const size_t start = listing.rfind("object ", at) + 7;
            const int32_t id = GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(
                "sharedassets0.assets", std::stoll(listing.substr(start, at - start)));
            if (auto* material = dynamic_cast<Material*>(PPtr<Object>(id).Resolve());
                material != nullptr && std::string(material->GetName()) == "Hull")
                return material;
        }
        return nullptr;
    }

    // One full-surface quad drawn with the material's first pass; the centre pixel read back.
    std::array<int, 4> DrawQuad(Material& material)
    {
        const float clear[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearColor, clear, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->UpdateViewProjectionMatrix();
        EXPECT_NE(material.SetPass(0, *GetGlobalShaderState(), 0), nullptr);
        const Vertex quad[6] = {{-1, -1, 0, 0, 0}, {-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1},
                                {-1, -1, 0, 0, 0}, {1, 1, 0, 1, 1},  {1, -1, 0, 1, 0}};
        GfxBuffer* buffer = device->CreateVertexBuffer();
        device->UpdateBuffer(buffer, 0, 0, sizeof(quad), quad, 0);
        VertexChannelsInfo channels = {};
        channels.channels[0] = {0, 0, 0, 3};
        channels.channels[3] = {0, 12, 0, 2};
        const VertexStreamSource stream = {buffer, sizeof(Vertex)};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 6, 1};
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(channels));
        device->DeleteBuffer(buffer);
        std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        const uint8_t* centre = &pixels[size_t((kSize / 2 * kSize + kSize / 2) * 4)];
        const uint8_t* corner = &pixels[0];
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(corner[c], centre[c]) << "the quad covers the surface, channel " << c;
        return {centre[0], centre[1], centre[2], centre[3]};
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

TEST_F(MaterialDraw, ABuiltMaterialDrawsWhatItsShaderComputesAndAScriptSwitchesTheVariant)
{
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder((folder / "Content").string(), data.string()), "");
    Material* hull = LoadHull(data);
    ASSERT_NE(hull, nullptr);
    ASSERT_TRUE(hull->GetShader()->IsSupported());

    const std::array<int, 4> plain = DrawQuad(*hull);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(plain[c], Expected(c, false), 1) << "channel " << c;

    // The script side turns the keyword on: the inverted variant draws.
    scriptrt::Ref<QuellinEngine::Material> script(
        reinterpret_cast<QuellinEngine::Material*>(GetOrCreateScriptingWrapper(hull)));
    script->EnableKeyword("TINT_INVERT"_s);
    const std::array<int, 4> inverted = DrawQuad(*hull);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(inverted[c], Expected(c, true), 1) << "channel " << c;
    script->DisableKeyword("TINT_INVERT"_s);
    const std::array<int, 4> again = DrawQuad(*hull);
    EXPECT_EQ(again, plain);
}
TEST_F(MaterialDraw, TheBuiltCubeDrawsWithTheMaterialInThePlayer)
{
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder((folder / "Content").string(), data.string()), "");
    GetPathNamePersistentManager()->SetPathRemap("library/quellin default resources",
                                                 (data / "quellin default resources").string());
    mapped.push_back("library/quellin default resources");
    Material* hull = LoadHull(data);
    ASSERT_NE(hull, nullptr);
    auto* cube = dynamic_cast<Mesh*>(GetBuiltinResourceManager()->GetResource(TypeOf<Mesh>(), "Cube.fbx"));
    ASSERT_NE(cube, nullptr);

    const float clear[4] = {0, 0, 0, 0};
    device->Clear(kGfxClearColor, clear, 1.0f, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetWorldMatrix(identity);
    device->SetViewMatrix(identity);
    device->SetProjectionMatrix(identity);
    device->UpdateViewProjectionMatrix();
    ASSERT_NE(hull->SetPass(0, *GetGlobalShaderState(), 0), nullptr);
    MeshBuffers buffers;
    ASSERT_TRUE(cube->GetMeshBuffers(buffers, (1u << 0) | (1u << 3), nullptr, false));
    for (int32_t i = 0; i < cube->GetSubMeshCount(); ++i)
    {
        const SubMesh& sub = cube->GetSubMesh(i);
        const DrawBuffersRange range = {
            sub.topology, sub.firstByte, sub.indexCount, 0, sub.firstVertex, sub.vertexCount, 1};
        device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                            buffers.vertexDeclaration);
    }
    // The unit cube covers the middle half of the surface: a 64 x 64 read-back there is all the
    // material's colour, and the surface's corner stays clear.
    std::vector<uint8_t> pixels(64 * 64 * 4);
    ASSERT_TRUE(device->CaptureScreenshot(32, 32, 64, 64, pixels.data()));
    for (size_t p = 0; p < pixels.size(); p += 4)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(pixels[p + size_t(c)], Expected(c, false), 1) << "pixel " << p / 4 << " channel " << c;
    uint8_t corner[4];
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 1, 1, corner));
    EXPECT_EQ(corner[0] + corner[1] + corner[2] + corner[3], 0);
}
} // namespace
