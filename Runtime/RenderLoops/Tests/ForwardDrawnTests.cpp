// The forward loop end to end on the OpenGL ES device (Mesa, surfaceless): scenes written as
// sources, built by the content builder with the project's shaders, loaded and drawn by the
// player's frame with the render loops the engine start-up installed, and read back.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
namespace fs = std::filesystem;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 64;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// A unit cube with a normal and texture coordinates per face corner.
std::string CubeSource()
{
    struct Face
    {
        float n[3], u[3], v[3];
    };
    const Face faces[6] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                           {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    std::ostringstream positions, normals, uvs, indices;
    const int corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int f = 0; f < 6; ++f)
    {
        const Face& face = faces[f];
        for (int c = 0; c < 4; ++c)
        {
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = 0.5f * (face.n[k] + corners[c][0] * face.u[k] + corners[c][1] * face.v[k]);
            positions << (f + c ? "," : "") << "[" << p[0] << "," << p[1] << "," << p[2] << "]";
            normals << (f + c ? "," : "") << "[" << face.n[0] << "," << face.n[1] << "," << face.n[2] << "]";
            uvs << (f + c ? "," : "") << "[" << (corners[c][0] + 1) / 2 << "," << (corners[c][1] + 1) / 2 << "]";
        }
        // Clockwise seen from outside (the engine's front faces).
        const int b = f * 4;
        indices << (f ? "," : "") << b << "," << b + 2 << "," << b + 1 << "," << b + 1 << "," << b + 2 << "," << b + 3;
    }
    return "{\"positions\": [" + positions.str() + "], \"normals\": [" + normals.str() + "], \"uv\": [" + uvs.str() +
           "], \"subMeshes\": [{\"topology\": \"triangles\", \"indices\": [" + indices.str() + "]}]}";
}

// A unit quad in the xy plane facing -z.
const char* const kQuad = R"({
  "positions": [[-0.5, -0.5, 0], [0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, 0.5, 0]],
  "normals": [[0, 0, -1], [0, 0, -1], [0, 0, -1], [0, 0, -1]],
  "uv": [[0, 0], [1, 0], [0, 1], [1, 1]],
  "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 1, 2, 3]}]
})";

// Paints the camera's depth texture over the screen, as grey levels (white: nothing drawn).
const char* const kShowDepthShader = R"(Shader "Test/Show Depth" {
    SubShader {
        Tags { "Queue" = "Transparent" }
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            GLSL
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
#ifdef VERTEX
in highp vec4 _glesVertex;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 fragColor;
void main()
{
    float depth = texture(_CameraDepthTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    fragColor = vec4(depth, depth, depth, 1.0);
}
#endif
ENDGLSL
        }
    }
}
)";

// Paints the camera's motion vectors over the screen: 0.5 + 4 x the motion in texture
// coordinates in red (x) and green (y).
const char* const kShowMotionShader = R"(Shader "Test/Show Motion" {
    SubShader {
        Tags { "Queue" = "Transparent" }
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            GLSL
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
uniform highp sampler2D _CameraMotionVectorsTexture;
uniform highp vec4 _ScreenParams;
#ifdef VERTEX
in highp vec4 _glesVertex;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out highp vec4 fragColor;
void main()
{
    vec2 motion = texture(_CameraMotionVectorsTexture, gl_FragCoord.xy / _ScreenParams.xy).rg;
    fragColor = vec4(clamp(vec2(0.5) + motion * 4.0, 0.0, 1.0), 0.0, 1.0);
}
#endif
ENDGLSL
        }
    }
}
)";

std::string Material(const char* shader, float r, float g, float b, float a)
{
    std::ostringstream text;
    text << R"({"m_Shader": "@asset:shaders/)" << shader << R"(", "m_SavedProperties": {"m_Colors": {"_Color": [)" << r
         << "," << g << "," << b << "," << a << "]}}}";
    return text.str();
}

class ForwardDrawn : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-forward-drawn-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        UnloadBuiltData(mapped);
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        SetCameraHooks(CameraHooks());
        StopDevice();
        fs::remove_all(folder);
    }
    // Destroys the device the way the player does: still the main device while it goes, so that
    // what was made for it is released with it.
    void StopDevice()
    {
        if (device == nullptr)
            return;
        DestroyBuiltinTextures();
        if (ownsGlobalState)
            GlobalShaderState::Destroy();
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        api.DeleteRenderbuffer(depthBuffer);
        device.reset();
        InstallGpuProgramFactoryHooks(false);
        SetGfxDevice(previous);
        SetRealGfxDevice(previousReal);
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
    }
    bool StartDevice()
    {
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
        context = plat::GLContext::create(3);
        if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
            return false;
        previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        previousReal = GetRealGfxDevicePointer() != previous ? GetRealGfxDevicePointer() : nullptr;
        device = std::make_unique<GfxDeviceGLES>();
        if (!device->Init(kGlesLevelES3))
            return false;
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        RegisterGpuProgramCreatorsGLES();
        InstallGpuProgramFactoryHooks(true);
        ownsGlobalState = GetGlobalShaderState() == nullptr;
        if (ownsGlobalState)
            GlobalShaderState::Create();
        GlesApi& api = device->GetApi();
        colorBuffer = api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), kWidth, kHeight);
        depthBuffer = api.CreateRenderbuffer(1, api.translate.GetDepthFormatRow(2), kWidth, kHeight);
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        device->SetBackBufferWithFramebuffer(framebuffer, kWidth, kHeight);
        // The default textures ("white" behind every untextured material), as the graphics start-up makes them.
        CreateBuiltinTextures();
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = kWidth;
            h = kHeight;
        };
        SetCameraHooks(hooks);
        return true;
    }
    fs::path Sources(const std::string& scene)
    {
        // The engine's data and the shaders; one scene of our own instead of the game's.
        const fs::path copy = folder / "Content";
        fs::create_directories(copy);
        for (const char* part : {"engine", "shaders", "contract", "lists", "tables", "art/builtin"})
        {
            fs::create_directories((copy / part).parent_path());
            fs::copy(fs::path(QUELLIN_CONTENT_SOURCES) / part, copy / part, fs::copy_options::recursive);
        }
        WriteText(copy / "engine" / "BuildSettings.json",
                  R"({"scenes": ["Assets/Scenes/Boot.quellin"], "usesOnMouseEvents": false, "m_Version": "5.5.0p2",
                      "m_GraphicsAPIs": [11, 8]})");
        WriteText(copy / "scenes" / "Boot.json", scene);
        WriteText(copy / "meshes" / "TestCube.json", CubeSource());
        WriteText(copy / "meshes" / "TestQuad.json", kQuad);
        WriteText(copy / "materials" / "White.json", Material("Lit", 1, 1, 1, 1));
        WriteText(copy / "materials" / "Plane.json", Material("Unlit", 1, 1, 1, 1));
        WriteText(copy / "materials" / "RedGlass.json", Material("Unlit-Transparent", 1, 0, 0, 0.5f));
        WriteText(copy / "materials" / "BlueGlass.json", Material("Unlit-Transparent", 0, 0, 1, 0.5f));
        WriteText(copy / "shaders" / "ShowDepth.velmar", kShowDepthShader);
        WriteText(copy / "materials" / "Background.json",
                  R"({"m_Shader": "@asset:shaders/Unlit", "m_CustomRenderQueue": 1000})");
        WriteText(copy / "materials" / "ShowDepth.json", R"({"m_Shader": "@asset:shaders/ShowDepth"})");
        WriteText(copy / "shaders" / "ShowMotion.velmar", kShowMotionShader);
        WriteText(copy / "materials" / "ShowMotion.json", R"({"m_Shader": "@asset:shaders/ShowMotion"})");
        return copy;
    }
    void BuildAndLoad(const std::string& scene)
    {
        const fs::path sources = Sources(scene);
        const fs::path data = folder / "Data";
        ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
        const std::string file = (data / "globalgamemanagers").string();
        GetPathNamePersistentManager()->SetPathRemap(BuiltinResourceManager::kResourcePath,
                                                     (data / "quellin default resources").string());
        mapped.push_back(BuiltinResourceManager::kResourcePath);
        ASSERT_EQ(LoadGlobalManagersWithoutGraphics(file.c_str()), "");
        GetRuntimeSceneManager()->ActivateFirstScene();
        for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets"})
        {
            GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
            mapped.push_back(name);
        }
        ASSERT_EQ(LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                                 (1u << ManagerContext::kTagManager) |
                                                     (1u << ManagerContext::kResourceManager)),
                  "");
        ASSERT_NE(LoadFirstScene(), nullptr);
    }
    std::vector<uint8_t> Frame()
    {
        RenderFrame(false);
        device->EndFrame();
        std::vector<uint8_t> pixels(size_t(kWidth * kHeight * 4));
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t((y * kWidth + x) * 4)];
    }
    static GameObject* Named(const char* name) { return FindGameObjectNamed(name); }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    GfxDevice* previous = nullptr;
    GfxDevice* previousReal = nullptr;
    GlesFramebuffer framebuffer = {};
    uint32_t colorBuffer = 0, depthBuffer = 0;
    bool ownsGlobalState = false;
};

// A white lit cube facing the camera, a sun shining along +z (straight onto the face the camera
// sees) and a red point light close to the face's right half.
TEST_F(ForwardDrawn, LitCubeTakesTheSunAndAPointLightThroughTheAdditivePass)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}},
 "objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Sun", "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 0.6,
                                   "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}}]},
  {"name": "Lamp", "position": [0.45, 0, -0.8],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": 1.5, "m_Intensity": 1,
                   "m_Color": {"r": 1, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Cube", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]}
]})");
    if (HasFatalFailure())
        return;
    const std::vector<uint8_t> lit = Frame();
    const uint8_t* corner = At(lit, 1, 1);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 6) << "the background is the camera's black";
    // The face's left part: sun and ambient, grey (no red light reaches it much).
    const uint8_t* left = At(lit, kWidth / 2 - 8, kHeight / 2);
    EXPECT_GT(left[1], 80);
    // The face's right part, near the lamp: the additive pass added red.
    const uint8_t* right = At(lit, kWidth / 2 + 8, kHeight / 2);
    EXPECT_GT(int(right[0]), int(right[1]) + 30) << "red " << int(right[0]) << " green " << int(right[1]);
    EXPECT_NEAR(left[1], right[1], 6) << "the sun lights the whole face alike";

    // Without the lamp the face is grey throughout.
    GameObject* lamp = Named("Lamp");
    ASSERT_NE(nullptr, lamp);
    lamp->QueryComponent<Light>()->SetEnabled(false);
    const std::vector<uint8_t> sunOnly = Frame();
    const uint8_t* plain = At(sunOnly, kWidth / 2 + 8, kHeight / 2);
    EXPECT_NEAR(plain[0], plain[1], 3);
    EXPECT_NEAR(plain[1], right[1], 6);
}

// The device goes and a new one (on a new context) takes its place while the scene stays loaded:
// the meshes, materials and shaders made for the first device draw the same lit frame on the
// second.
TEST_F(ForwardDrawn, ASecondDeviceDrawsTheLoadedSceneLikeTheFirst)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}},
 "objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Sun", "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 0.6,
                                   "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}}]},
  {"name": "Lamp", "position": [0.45, 0, -0.8],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": 1.5, "m_Intensity": 1,
                   "m_Color": {"r": 1, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Cube", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Screen", "position": [-1.2, 0, 0], "scale": [0.5, 0.5, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Plane"]}]}
]})");
    if (HasFatalFailure())
        return;
    const std::vector<uint8_t> first = Frame();
    const uint8_t* face = At(first, kWidth / 2 - 8, kHeight / 2);
    ASSERT_GT(face[1], 80) << "the first device lights the cube";

    StopDevice();
    ASSERT_TRUE(StartDevice());
    const std::vector<uint8_t> second = Frame();
    int differing = 0;
    for (size_t i = 0; i < first.size(); ++i)
        differing += std::abs(int(first[i]) - int(second[i])) > 2 ? 1 : 0;
    EXPECT_EQ(0, differing) << "centre " << int(At(second, kWidth / 2, kHeight / 2)[1]) << " was "
                            << int(At(first, kWidth / 2, kHeight / 2)[1]);
}

// Two half-transparent quads over an opaque white plane: red farther, blue nearer. Drawn back to
// front, the overlap is blue over (red over white).
TEST_F(ForwardDrawn, TransparentQuadsBlendBackToFront)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Blue", "position": [0.15, 0, 0.5], "scale": [1, 1, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/BlueGlass"]}]},
  {"name": "Red", "position": [-0.15, 0, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/RedGlass"]}]},
  {"name": "Plane", "position": [0, 0, 2], "scale": [8, 8, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Plane"]}]}
]})");
    if (HasFatalFailure())
        return;
    const std::vector<uint8_t> pixels = Frame();
    const uint8_t* overlap = At(pixels, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(128, overlap[0], 3);
    EXPECT_NEAR(64, overlap[1], 3);
    EXPECT_NEAR(191, overlap[2], 3);
    const uint8_t* plane = At(pixels, 2, 2);
    EXPECT_NEAR(255, plane[0], 2);
    EXPECT_NEAR(255, plane[1], 2);
    EXPECT_NEAR(255, plane[2], 2);
}
// A camera that asks for a depth texture: a lit cube fills it, a full-screen quad shows it. The
// depth pass takes opaque slots with a shadow-caster pass only, one item per such slot.
TEST_F(ForwardDrawn, CameraDepthTextureHoldsTheOpaqueObjects)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Cube", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
     {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White", "@asset:materials/Plane",
                                               "@asset:materials/RedGlass", "@asset:materials/White"]}]},
  {"name": "Screen", "position": [0, 0, -2.5], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/ShowDepth"]}]}
]})");
    if (HasFatalFailure())
        return;
    GameObject* eye = Named("Eye");
    ASSERT_NE(nullptr, eye);
    Camera* camera = eye->QueryComponent<Camera>();
    camera->SetDepthTextureMode(Camera::kDepthTexture);
    {
        // The items: the two lit slots of the cube; the unlit slot has no shadow caster, the glass
        // is transparent, the screen quad's shader neither.
        CullResults results;
        Camera::CullStandalone(*camera, results);
        RenderNodeQueue& queue = results.GetOrCreateRenderNodes();
        dynamic_array<DepthItem> items(kMemTempAlloc);
        BuildDepthItems(queue, camera->GetWorldToCameraMatrix(), ReplacementShader(), items);
        ASSERT_EQ(2u, items.size());
        EXPECT_EQ(0, items[0].materialSlot);
        EXPECT_EQ(3, items[1].materialSlot);
        EXPECT_EQ(items[0].nodeIndex, items[1].nodeIndex);
    }
    const std::vector<uint8_t> pixels = Frame();
    const uint8_t* centre = At(pixels, kWidth / 2, kHeight / 2);
    const uint8_t* corner = At(pixels, 2, 2);
    EXPECT_GT(corner[0], 250) << "nothing drawn there: the far depth";
    EXPECT_LT(centre[0], 250) << "the cube's depth";
    EXPECT_GT(centre[0], 100);
}
std::vector<std::string> s_Drawn;
void RecordNodeDraw(const RenderNodeQueue& queue, uint32_t nodeIndex, void*, int32_t)
{
    s_Drawn.push_back(queue.GetNode(nodeIndex).renderer != nullptr ? "node" : "?");
    const int32_t id = queue.GetNode(nodeIndex).instanceID;
    if (Object* renderer = Object::IDToPointer(id))
        if (GameObject* go = static_cast<Component*>(renderer)->GetGameObjectPtr())
            s_Drawn.back() = go->GetName();
}
void RecordCustomDraw(const RenderNodeQueue&, uint32_t, void*)
{
    s_Drawn.push_back("custom");
}

// A node that draws itself at queue 2000 comes between the objects of queues 1000 and 3000; the
// transparent list draws no shadows and leftovers of a deferred loop never batch dynamically.
TEST_F(ForwardDrawn, CustomDrawNodesTakeTheirPlaceByQueue)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -3], "components": [{"class": "Camera", "m_ClearFlags": 2}]},
  {"name": "Glass", "position": [0, 0, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/RedGlass"]}]},
  {"name": "Back", "position": [0, 0, 2],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Background"]}]}
]})");
    if (HasFatalFailure())
        return;
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    CullResults results;
    Camera::CullStandalone(*camera, results);
    RenderNodeQueue& queue = results.GetOrCreateRenderNodes();
    ASSERT_EQ(2u, queue.GetNodeCount());
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        queue.GetNode(i).drawOne = &RecordNodeDraw;
    RenderLoopContext context;
    context.camera = camera;
    context.nodeQueue = &queue;
    context.worldToCamera = camera->GetWorldToCameraMatrix();
    context.cameraPosition = camera->GetPosition();
    BuildRenderObjectLists(context, ReplacementShader());
    ASSERT_EQ(1u, context.opaqueObjects.size());
    EXPECT_EQ(1000, context.opaqueObjects[0].queue);
    ASSERT_EQ(1u, context.transparentObjects.size());
    dynamic_array<CustomDrawNode> custom(kMemTempAlloc);
    custom.push_back({0, 2000, &RecordCustomDraw});
    s_Drawn.clear();
    const ForwardLoopStats opaque =
        RenderCameraForward(context, context.opaqueObjects, results, true, false, false, 0, &custom);
    const ForwardLoopStats transparent =
        RenderCameraForward(context, context.transparentObjects, results, false, false, false, 0, &custom);
    EXPECT_EQ((std::vector<std::string>{"Back", "custom", "Glass"}), s_Drawn);
    EXPECT_TRUE(opaque.dynamicBatching);
    EXPECT_FALSE(transparent.shadows);
    const ForwardLoopStats leftovers =
        RenderCameraForward(context, context.opaqueObjects, results, true, true, false, 128, nullptr);
    EXPECT_FALSE(leftovers.dynamicBatching);
    context.nodeQueue = nullptr;
    device->EndFrame();
}
// A lit floor behind a cube, the sun shining past the cube onto the floor at 30 degrees.
const char* const kSunCubeAndFloor = R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}},
 "objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Sun", "rotation": [0, -30, 0],
   "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 0.8, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1},
                   "m_Shadows": {"m_Type": 1, "m_Strength": 1}}]},
  {"name": "Cube", "position": [0.8, 0, 0],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Floor", "position": [0, 0, 2], "scale": [8, 8, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]}
]})";

// The sun's command buffers run around its shadow map: before it, one sets a global value and
// takes a temporary (back in the pool after the camera's render); after it, one clears the active
// target, which is the finished shadow map, to depth 0 (nearer than every receiver): the whole
// floor falls in shadow.
TEST_F(ForwardDrawn, LightCommandBuffersRunBeforeAndAfterTheShadowMap)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    GetQualitySettingsPtr()->SetShadowDistance(10.0f);
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const int32_t sun = Named("Sun")->QueryComponent<Light>()->GetInstanceID();
    RenderingCommandBuffer* before = RenderingCommandBuffer::Create("Before shadows");
    before->SetGlobalFloat(FastPropertyName("_BeforeShadowsProbe"), 2.0f);
    before->AcquireTemporaryTexture(FastPropertyName("_Scratch"), 16, 16, 0, 0, 0, 0, 1);
    RenderingCommandBuffer* after = RenderingCommandBuffer::Create("After shadows");
    after->ClearTarget(kGfxClearDepth, Vector4f(0, 0, 0, 0), 0.0f, 0);
    RenderingCommandBufferEvents& events = GetOrCreateLightEvents(sun);
    events.Add(kLightEventBeforeShadowMap, before);

    const Vector3f shadowPoint = camera->WorldToScreenPoint(Vector3f(0.8f - 2.0f * 0.57735f, 0, 2));
    const Vector3f litPoint = camera->WorldToScreenPoint(Vector3f(-1.8f, 1.2f, 2));
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();
    const std::vector<uint8_t> first = Frame();
    EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount()) << "light temporaries are released";
    const int lit = At(first, int(litPoint.x), int(litPoint.y))[1];
    EXPECT_GT(lit, 120);
    EXPECT_LT(int(At(first, int(shadowPoint.x), int(shadowPoint.y))[1]), lit / 3);
    const ShaderPropertySheet& globals = GetGlobalShaderState()->properties;
    const int32_t probe =
        globals.FindProperty(FastPropertyName("_BeforeShadowsProbe"), ShaderPropertySheet::kFloatType);
    ASSERT_GE(probe, 0);
    EXPECT_FLOAT_EQ(2.0f, globals.GetFloat(probe));

    events.Add(kLightEventAfterShadowMap, after);
    const std::vector<uint8_t> second = Frame();
    EXPECT_LT(int(At(second, int(litPoint.x), int(litPoint.y))[1]), lit / 3);
    before->Release(kMemRenderer);
    after->Release(kMemRenderer);

    // The light gone, its buffers go with it.
    DestroyObjectChecked(Named("Sun"), true);
    EXPECT_EQ(nullptr, FindLightEvents(sun));
}

// The cube's shadow darkens the floor to one side of it; every shadow map goes back to the pool after
// the frame; with the light's shadows off the same spot is lit.
TEST_F(ForwardDrawn, SunCastsTheCubeShadowOntoTheFloor)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    QualitySettings* quality = GetQualitySettingsPtr();
    ASSERT_NE(nullptr, quality);
    quality->SetShadowDistance(10.0f);
    ASSERT_GT(quality->GetCurrent().shadows, 0);
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    // The cube's middle seen along the sun lands on the floor 2 x tan(30) to the left.
    const Vector3f shadowPoint = camera->WorldToScreenPoint(Vector3f(0.8f - 2.0f * 0.57735f, 0, 2));
    const Vector3f litPoint = camera->WorldToScreenPoint(Vector3f(-1.8f, 1.2f, 2));
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();
    int lit = 0;
    // Stable fit, then close fit (the map fitted to the cube).
    for (int32_t projection : {1, 0})
    {
        quality->m_QualitySettings[size_t(quality->GetCurrentIndex())].shadowProjection = projection;
        const std::vector<uint8_t> shadowed = Frame();
        EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount()) << "shadow maps are released";
        const int dark = At(shadowed, int(shadowPoint.x), int(shadowPoint.y))[1];
        lit = At(shadowed, int(litPoint.x), int(litPoint.y))[1];
        EXPECT_GT(lit, 120);
        EXPECT_LT(dark, lit / 3) << "projection " << projection << " shadow " << dark << " lit " << lit;
    }

    Named("Sun")->QueryComponent<Light>()->SetShadowType(0);
    const std::vector<uint8_t> unshadowed = Frame();
    EXPECT_NEAR(int(At(unshadowed, int(shadowPoint.x), int(shadowPoint.y))[1]), lit, 6);
}
// With cascades on the graphics tier the sun's shadow reaches the floor through the screen-space
// mask (drawn from the camera's depth texture, both returned to the pool after the frame). Without
// a screen-space shader in the graphics settings the light renders unshadowed and the message
// comes once, however many frames ask.
TEST_F(ForwardDrawn, CascadedSunShadowsGoThroughTheScreenSpaceMask)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    ReleaseScreenSpaceShadowMaterial();
    GetQualitySettingsPtr()->SetShadowDistance(10.0f);
    GraphicsSettings& graphics = GetGraphicsSettings();
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        graphics.GetTierSettings(tier).useCascadedShadowMaps = true;
    ASSERT_FALSE(graphics.GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader.IsNull());
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const Vector3f shadowPoint = camera->WorldToScreenPoint(Vector3f(0.8f - 2.0f * 0.57735f, 0, 2));
    const Vector3f litPoint = camera->WorldToScreenPoint(Vector3f(-1.8f, 1.2f, 2));
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();
    const char* kMessage = "Screenspace cascaded shadow map support is disabled in graphics settings";
    {
        LogRecorder log;
        const std::vector<uint8_t> masked = Frame();
        EXPECT_EQ(0u, log.Count(kMessage));
        EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount()) << "map, mask and depth are released";
        const uint8_t* lit = At(masked, int(litPoint.x), int(litPoint.y));
        EXPECT_GT(int(lit[1]), 120);
        EXPECT_LT(int(At(masked, int(shadowPoint.x), int(shadowPoint.y))[1]), int(lit[1]) / 3);
    }

    graphics.GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader = ShaderPPtr();
    LogRecorder log;
    Frame();
    const std::vector<uint8_t> second = Frame();
    EXPECT_EQ(1u, log.Count(kLogTypeWarning, kMessage));
    EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount());
    EXPECT_NEAR(int(At(second, int(shadowPoint.x), int(shadowPoint.y))[1]),
                int(At(second, int(litPoint.x), int(litPoint.y))[1]), 12)
        << "unshadowed";
    ReleaseScreenSpaceShadowMaterial();
}
} // namespace

// Motion vectors of a camera that asks for them: between two frames one cube moves right, one
// stays, one moves but asks for no motion; a full-screen quad shows the vectors.
TEST_F(ForwardDrawn, MotionVectorsShowWhatMovedSinceTheLastFrame)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Moved", "position": [-0.8, 0.5, 0], "scale": [0.6, 0.6, 0.6],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Still", "position": [0.8, 0.5, 0], "scale": [0.6, 0.6, 0.6],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "NoMotion", "position": [0, -0.7, 0], "scale": [0.6, 0.6, 0.6],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"], "m_MotionVectors": 2}]},
  {"name": "Screen", "position": [0, 0, -2.5], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/ShowMotion"]}]}
]})");
    if (HasFatalFailure())
        return;
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    camera->SetDepthTextureMode(Camera::kDepthTexture | Camera::kMotionVectors);
    Frame();
    for (const char* name : {"Moved", "NoMotion"})
    {
        Transform* transform = Named(name)->QueryComponent<Transform>();
        transform->SetPosition(transform->GetPosition() + Vector3f(0.2f, 0, 0));
    }
    const std::vector<uint8_t> pixels = Frame();
    // The moved cube's front face (2.7 units away, 60-degree view): 0.2 units are 0.064 of the
    // screen's width, shown as 0.5 + 4 x 0.064 = 0.757 (193) in red; no vertical motion.
    const int32_t movedX = int32_t(kWidth * (0.5f + (-0.6f / 2.7f) / (2.0f * 0.57735f)));
    const int32_t upperY = int32_t(kHeight * (0.5f + (0.5f / 2.7f) / (2.0f * 0.57735f)));
    const uint8_t* moved = At(pixels, movedX, upperY);
    EXPECT_NEAR(193, moved[0], 8) << "x " << movedX << " y " << upperY;
    EXPECT_NEAR(128, moved[1], 3);
    const int32_t stillX = int32_t(kWidth * (0.5f + (0.8f / 2.7f) / (2.0f * 0.57735f)));
    const uint8_t* still = At(pixels, stillX, upperY);
    EXPECT_NEAR(128, still[0], 3) << "a still object and a still camera: no motion";
    const int32_t lowerY = int32_t(kHeight * (0.5f + (-0.7f / 2.7f) / (2.0f * 0.57735f)));
    const uint8_t* noMotion = At(pixels, kWidth / 2 + 2, lowerY);
    EXPECT_NEAR(128, noMotion[0], 3) << "moved, but asked for no motion";
    EXPECT_NEAR(128, At(pixels, 2, 2)[0], 3) << "the background";
}
