// Lights and scene managers in scene sources: Light and Skybox components and the "managers" block
// written by the builder, loaded by the player, and one headless frame on the OpenGL ES device
// (Mesa, surfaceless) with the camera's active lights, fog, ambient and drawn sky checked; and the
// refusals.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Probes/SkyboxReflection.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// A camera looking along +z, a sun, one point light ahead and one behind the camera, exponential
// fog, flat ambient and a gradient sky. The camera's own Skybox is disabled, so the scene's sky
// draws.
const char* const kLitScene = R"({
 "managers": {
  "RenderSettings": {"m_Fog": true, "m_FogMode": 2, "m_FogDensity": 0.05,
                     "m_FogColor": {"r": 0.25, "g": 0.5, "b": 0.75, "a": 1},
                     "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.2, "g": 0.3, "b": 0.4, "a": 1},
                     "m_SkyboxMaterial": "@asset:materials/Sky"},
  "LightmapSettings": {"m_RuntimeCPUUsage": 50}
 },
 "objects": [
  {"name": "Eye", "position": [0, 1, -10],
   "components": [{"class": "Camera", "m_ClearFlags": 1},
                  {"class": "Skybox", "m_Enabled": 0, "m_CustomSkybox": "@asset:materials/Night"}]},
  {"name": "Sun", "rotation": [50, 30, 0],
   "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 1.2,
                   "m_Color": {"r": 1, "g": 0.95, "b": 0.9, "a": 1}}]},
  {"name": "Lamp", "position": [0, 1, 5],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": 4}]},
  {"name": "Behind", "position": [0, 1, -40],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": 4}]}
]})";

constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 32;

// The sky materials: a sharp gradient, so the camera's top rows see only the top colour and its
// bottom rows only the bottom colour; and a black sky that must not draw.
const float kSkyTop[4] = {0.2f, 0.4f, 0.8f, 1.0f};
const float kSkyBottom[4] = {0.9f, 0.6f, 0.3f, 1.0f};
const char* const kSkyMaterial = R"({
  "m_Shader": "@asset:shaders/Skybox-Gradient",
  "m_SavedProperties": {
    "m_Colors": {"_TopColor": [0.2, 0.4, 0.8, 1], "_BottomColor": [0.9, 0.6, 0.3, 1]},
    "m_Floats": {"_Sharpness": 8}}})";
const char* const kNightMaterial = R"({
  "m_Shader": "@asset:shaders/Skybox-Gradient",
  "m_SavedProperties": {"m_Colors": {"_TopColor": [0, 0, 0, 1], "_BottomColor": [0, 0, 0, 1]}}})";

// What the test's render loop saw of the camera's culling results.
struct SeenLights
{
    bool hasMainLight = false;
    std::vector<int32_t> owners; // the lights' instance identifiers, in order
    int64_t directional = 0, visiblePoint = 0, offScreenPoint = 0;
};
SeenLights s_Seen;

// The render loop's place: it records the active lights and sets the ambient built-ins up, as the
// forward loop does before drawing a camera.
void RecordLights(Camera& camera, CullResults& results)
{
    Camera::Clear(camera, false);
    Camera::DrawSkybox(camera);
    s_Seen = SeenLights();
    const ActiveLights& active = results.activeLights;
    s_Seen.hasMainLight = active.hasMainLight;
    for (const ActiveLight& light : active.lights)
        s_Seen.owners.push_back(light.light->ownerInstanceID);
    s_Seen.directional = active.directionalCount;
    s_Seen.visiblePoint = active.visiblePointCount;
    s_Seen.offScreenPoint = active.offScreenPointCount;
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient(GetGfxDevice());
}

class LightSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-light-sources-" + std::to_string(getpid()) + "-" +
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
        SetRenderLoopHooks(RenderLoopHooks());
        SetCameraHooks(CameraHooks());
        if (device != nullptr)
        {
            // What the frame made on this device goes while it is current: the sky's reflection
            // cube (kept from frame to frame, it would outlive the device and keep its surfaces)
            // and the sky meshes.
            ReleaseSkyReflection();
            ReleaseSkyboxMeshes();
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
        fs::remove_all(folder);
    }
    // The OpenGL ES device with a framebuffer of our own for the back buffer; false: no Mesa context.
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
        // Shaders loaded with the scene build their programs for this device.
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
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = kWidth;
            h = kHeight;
        };
        SetCameraHooks(hooks);
        RenderLoopHooks loop;
        loop.runRenderLoop = &RecordLights;
        SetRenderLoopHooks(loop);
        return true;
    }
    fs::path Sources(const std::string& scene)
    {
        const fs::path copy = folder / "Content";
        // The built-in shaders (which every build with shaders takes), the sky shader the
        // materials name and the default spot cookie of the default resources.
        WriteMinimalContent(copy, {"shaders/builtin", "shaders/quellin/Skybox-Gradient.velmar", "art/builtin/Soft.png",
                                   "art/builtin/Soft.json"});
        WriteText(copy / "scenes" / "Boot.json", scene);
        WriteText(copy / "materials" / "Sky.json", kSkyMaterial);
        WriteText(copy / "materials" / "Night.json", kNightMaterial);
        return copy;
    }
    void LoadData(const fs::path& data)
    {
        const std::string file = (data / "globalgamemanagers").string();
        // The default resources, where the render settings find their spot cookie.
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
    static GameObject* ObjectNamed(const char* name)
    {
        dynamic_array<Object*> all(kMemTempAlloc);
        FindObjectsOfType(TypeOf<GameObject>(), all, true);
        for (Object* object : all)
            if (std::string(object->GetName()) == name)
                return static_cast<GameObject*>(object);
        return nullptr;
    }
    static Light* LightOf(const char* name)
    {
        GameObject* go = ObjectNamed(name);
        return go != nullptr ? go->QueryComponent<Light>() : nullptr;
    }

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

TEST_F(LightSources, LitSceneBuildsLoadsAndLightsOneFrame)
{
    const fs::path sources = Sources(kLitScene);
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (const char* line :
         {": Light (class 108", ": Skybox (class 45", ": RenderSettings (class 104", ": LightmapSettings (class 157",
          "    m_FogDensity = 0.05", "    m_RuntimeCPUUsage = 50", "texture Soft.psd: format 1 64x64"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;

    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    LoadData(data);
    RenderSettings* settings = GetRenderSettings();
    ASSERT_NE(nullptr, settings);
    EXPECT_TRUE(settings->GetUseFog());
    // Applying the settings resolved the default spot cookie from the default resources.
    ASSERT_NE(nullptr, settings->GetSpotCookie());
    EXPECT_STREQ("Soft.psd", settings->GetSpotCookie()->GetName());
    EXPECT_EQ(64, settings->GetSpotCookie()->GetDataWidth());
    Light* sun = LightOf("Sun");
    Light* lamp = LightOf("Lamp");
    Light* behind = LightOf("Behind");
    ASSERT_TRUE(sun != nullptr && lamp != nullptr && behind != nullptr);
    EXPECT_FLOAT_EQ(1.2f, sun->GetIntensity());

    RenderFrame(false);
    device->EndFrame();
    EXPECT_TRUE(s_Seen.hasMainLight);
    ASSERT_EQ(2u, s_Seen.owners.size());
    EXPECT_EQ(sun->GetInstanceID(), s_Seen.owners[0]);
    EXPECT_EQ(lamp->GetInstanceID(), s_Seen.owners[1]);
    EXPECT_EQ(1, s_Seen.directional);
    EXPECT_EQ(1, s_Seen.visiblePoint);
    EXPECT_EQ(0, s_Seen.offScreenPoint);

    // Fog and ambient as computed by hand (gamma colour space).
    const float density = 0.05f;
    auto expectBuiltin = [&](const char* name, const Vector4f& expected) {
        const Vector4f& v = GetBuiltinVector(*device, name);
        EXPECT_NEAR(expected.x, v.x, 1e-6f) << name;
        EXPECT_NEAR(expected.y, v.y, 1e-6f) << name;
        EXPECT_NEAR(expected.z, v.z, 1e-6f) << name;
        EXPECT_NEAR(expected.w, v.w, 1e-6f) << name;
    };
    expectBuiltin("quellin_FogParams", Vector4f(density * 1.2011224f, density * 1.4426950f, 0, 0));
    expectBuiltin("quellin_FogDensity", Vector4f(density, density, density, density));
    expectBuiltin("quellin_FogStart", Vector4f(0, 0, 0, 0));
    expectBuiltin("quellin_FogEnd", Vector4f(300, 300, 300, 300));
    expectBuiltin("quellin_FogColor", Vector4f(0.25f, 0.5f, 0.75f, 1));
    expectBuiltin("glstate_lightmodel_ambient", Vector4f(0.1f, 0.15f, 0.2f, 0.5f));
    expectBuiltin("quellin_AmbientSky", Vector4f(0.2f, 0.3f, 0.4f, 1));

    // The sky: the camera's Skybox is disabled, so the scene's gradient drew. The camera sees 30
    // degrees above and below the horizon, where the sharp gradient is all top or all bottom.
    GameObject* eyeObject = ObjectNamed("Eye");
    ASSERT_NE(nullptr, eyeObject);
    Camera* eye = eyeObject->QueryComponent<Camera>();
    ASSERT_NE(nullptr, eye);
    Skybox* own = eyeObject->QueryComponent<Skybox>();
    ASSERT_NE(nullptr, own);
    EXPECT_FALSE(own->GetEnabled());
    ASSERT_NE(nullptr, own->GetMaterial());
    ASSERT_NE(nullptr, settings->GetSkyboxMaterial());
    EXPECT_STREQ("Sky", settings->GetSkyboxMaterial()->GetName());
    EXPECT_EQ(settings->GetSkyboxMaterial(), eye->GetSkyboxMaterial());
    // The sky shader saw the sun (the main directional light): its backward axis and its final
    // colour.
    const Quaternionf sunRotation = sun->GetGameObjectPtr()->QueryComponent<Transform>()->GetRotation();
    const Vector3f towardsSun = RotateVectorByQuat(sunRotation, Vector3f(0, 0, -1));
    expectBuiltin("_WorldSpaceLightPos0", Vector4f(towardsSun.x, towardsSun.y, towardsSun.z, 0));
    const ColorRGBAf& sunColour = sun->GetLightData().finalColor;
    EXPECT_GT(sunColour.r, 1.0f);
    expectBuiltin("_LightColor0", Vector4f(sunColour.r, sunColour.g, sunColour.b, sunColour.a));
    std::vector<uint8_t> pixels(size_t(kWidth * kHeight * 4));
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
    auto expectRow = [&](int32_t row, const float colour[4], const char* which) {
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(int(std::lround(colour[c] * 255.0f)), pixels[size_t((row * kWidth + x) * 4 + c)], 2)
                    << which << " row, x " << x << ", channel " << c;
    };
    expectRow(kHeight - 1, kSkyTop, "top");
    expectRow(0, kSkyBottom, "bottom");
    // Between them the gradient blends: the middle rows are neither colour.
    const uint8_t* middle = &pixels[size_t((kHeight / 2 * kWidth) * 4)];
    EXPECT_GT(middle[0], int(std::lround(kSkyTop[0] * 255.0f)) + 2);
    EXPECT_LT(middle[0], int(std::lround(kSkyBottom[0] * 255.0f)) - 2);
}

// A six-sided sky: a shader of six unlit passes, pass k painting a colour of its own, draws face
// k of the sky cube. One camera looks along +z (face 0) on the left half, one along +x (face 2)
// on the right half; each half reads back only its face's colour.
float FaceColour(int face, int channel)
{
    const float colours[6][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    return colours[face][channel];
}

std::string SixSidedShader()
{
    std::string text = "Shader \"Test/Six Sided\" {\n    SubShader {\n";
    for (int face = 0; face < 6; ++face)
    {
        text += "        Pass {\n            Cull Off\n            ZWrite Off\n            GLSL\n"
                "#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n#ifdef VERTEX\n"
                "in highp vec4 _glesVertex;\nvoid main()\n{\n    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                "}\n#endif\n#ifdef FRAGMENT\nprecision mediump float;\nout lowp vec4 fragColor;\nvoid main()\n{\n"
                "    fragColor = vec4(";
        for (int c = 0; c < 4; ++c)
            text += std::to_string(int(FaceColour(face, c))) + (c < 3 ? ".0, " : ".0);\n");
        text += "}\n#endif\nENDGLSL\n        }\n";
    }
    return text + "    }\n}\n";
}

TEST_F(LightSources, ASixSidedSkyDrawsOneCubeFacePerPass)
{
    const fs::path sources = Sources(R"({
 "managers": {"RenderSettings": {"m_SkyboxMaterial": "@asset:materials/Box"}},
 "objects": [
  {"name": "Ahead", "components": [{"class": "Camera", "m_ClearFlags": 1,
     "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 0.5, "height": 1}}]},
  {"name": "Right", "rotation": [0, 90, 0], "components": [{"class": "Camera", "m_ClearFlags": 1,
     "m_NormalizedViewPortRect": {"x": 0.5, "y": 0, "width": 0.5, "height": 1}}]}
]})");
    WriteText(sources / "shaders" / "SixSided.velmar", SixSidedShader());
    WriteText(sources / "materials" / "Box.json", R"({"m_Shader": "@asset:shaders/SixSided"})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    LoadData(data);
    RenderFrame(false);
    device->EndFrame();
    std::vector<uint8_t> pixels(size_t(kWidth * kHeight * 4));
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const int face = x < kWidth / 2 ? 0 : 2;
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(int(FaceColour(face, c) * 255.0f), pixels[size_t((y * kWidth + x) * 4 + c)])
                    << "pixel (" << x << ", " << y << ") channel " << c;
        }
}

// The lightmap settings' real-time lighting mapping as stored data: renderers named by their scene
// path, hashes as 32 hex digits in stored byte order.
TEST_F(LightSources, LightmapSettingsCarryTheRealtimeLightingMapping)
{
    const fs::path sources = Sources(R"({
 "managers": {"LightmapSettings": {"m_LightProbes": "@asset:lightprobes/Room", "m_EnlightenSceneMapping": {
   "m_Renderers": [{"renderer": "@scene:/Wall#MeshRenderer", "dynamicLightmapSTInSystem": {"x": 0.5, "y": 1, "z": 0.25, "w": 0},
                    "systemId": 0, "instanceHash": "0f000000000000000000000000000001"}],
   "m_Systems": [{"rendererIndex": 0, "rendererSize": 1, "atlasIndex": 0, "atlasOffsetX": 8, "atlasOffsetY": 0,
                  "inputSystemHash": "00112233445566778899aabbccddeeff",
                  "radiositySystemHash": "ffeeddccbbaa99887766554433221100"}],
   "m_Probesets": ["a0000000000000000000000000000000"],
   "m_SystemAtlases": [{"atlasSize": 16, "atlasHash": "b0000000000000000000000000000000", "firstSystemId": 0}]}}},
 "objects": [
  {"name": "Eye", "components": [{"class": "Camera", "m_ClearFlags": 1}]},
  {"name": "Wall", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/Quad"},
                                  {"class": "MeshRenderer", "m_LightmapIndexDynamic": 0}]}
]})");
    WriteText(sources / "lightprobes" / "Room.json", R"({
      "m_Positions": [{"x": 0, "y": 0, "z": 0}, {"x": 1, "y": 2, "z": 3}],
      "m_BakedCoefficients": [{"sh[ 0]": 0.5}, {}],
      "m_HullRays": [{"x": 0, "y": 1, "z": 0}, {"x": 0, "y": 1, "z": 0}],
      "m_ProbeSets": [{"id": "a0000000000000000000000000000000", "first": 0, "count": 2}]})");
    WriteText(
        sources / "meshes" / "Quad.json",
        R"({"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "subMeshes": [{"topology": "triangles", "indices": [0, 1, 2]}]})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    LoadData(data);
    LightmapSettings* settings = GetLightmapSettings();
    ASSERT_NE(nullptr, settings);
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    GameObject* wall = ObjectNamed("Wall");
    ASSERT_NE(nullptr, wall);
    Renderer* renderer = wall->QueryComponent<Renderer>();
    ASSERT_NE(nullptr, renderer);
    ASSERT_EQ(1u, mapping.m_Renderers.size());
    EXPECT_EQ(renderer->GetInstanceID(), mapping.m_Renderers[0].renderer.GetInstanceID());
    EXPECT_EQ(Vector4f(0.5f, 1, 0.25f, 0), mapping.m_Renderers[0].dynamicLightmapSTInSystem);
    ASSERT_NE(nullptr, mapping.FindRendererInfo(renderer->GetInstanceID())); // the index was rebuilt
    ASSERT_EQ(1u, mapping.m_Systems.size());
    EXPECT_EQ(8, mapping.m_Systems[0].atlasOffsetX);
    const uint8_t* input = reinterpret_cast<const uint8_t*>(mapping.m_Systems[0].inputSystemHash.u64);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0x11 * i, input[i]) << i;
    EXPECT_EQ(0x0Fu, mapping.m_Renderers[0].instanceHash.u64[0]);
    EXPECT_EQ(0x0100000000000000ull, mapping.m_Renderers[0].instanceHash.u64[1]);
    ASSERT_EQ(1u, mapping.m_Probesets.size());
    EXPECT_EQ(0xA0u, mapping.m_Probesets[0].u64[0]);
    ASSERT_EQ(1u, mapping.m_SystemAtlases.size());
    EXPECT_EQ(16, mapping.m_SystemAtlases[0].atlasSize);
    // The light probe set the settings name, with its real-time probe set.
    LightProbes* probes = settings->GetLightProbes();
    ASSERT_NE(nullptr, probes);
    EXPECT_STREQ("Room", probes->GetName());
    ASSERT_EQ(2, probes->GetProbeCount());
    EXPECT_EQ(3.0f, probes->GetPositions()[1].z);
    EXPECT_EQ(0.5f, probes->GetCoefficients()[0].sh[0]);
    int32_t value[2] = {0, 0};
    probes->FindProbeSetValue(mapping.m_Probesets[0], value);
    EXPECT_EQ(0, value[0]);
    EXPECT_EQ(2, value[1]);
}

TEST_F(LightSources, BrokenManagersNameTheFileAndMember)
{
    struct Case
    {
        const char* fault;
        const char* managers;
        const char* expected;
    };
    const Case cases[] = {
        {"an unknown manager", R"({"NavMeshSettings": {}})", "Boot.json: managers.NavMeshSettings: no scene manager"},
        {"an unknown field", R"({"RenderSettings": {"m_Fogg": true}})",
         "Boot.json: managers.RenderSettings: m_Fogg: no field reads this member"},
        {"a field of the wrong kind", R"({"RenderSettings": {"m_FogDensity": "thick"}})",
         "Boot.json: managers.RenderSettings: m_FogDensity: expected a number"},
        {"not an object", R"([])", "Boot.json: managers: must be an object"},
        {"a hash of the wrong length",
         R"({"LightmapSettings": {"m_EnlightenSceneMapping": {"m_Probesets": ["0011"]}}})",
         "Boot.json: managers.LightmapSettings: m_EnlightenSceneMapping.m_Probesets[0]: a hash is written as 32 hex"},
        {"a hash that is not hex",
         R"({"LightmapSettings": {"m_EnlightenSceneMapping": {"m_Probesets": ["zz112233445566778899aabbccddeeff"]}}})",
         "Boot.json: managers.LightmapSettings: m_EnlightenSceneMapping.m_Probesets[0]: a hash is written as 32 hex"},
        {"a light probe set that does not exist",
         R"({"LightmapSettings": {"m_LightProbes": "@asset:lightprobes/Nowhere"}})",
         "Boot.json: managers.LightmapSettings: m_LightProbes: "},
        {"a renderer the scene does not hold",
         R"({"LightmapSettings": {"m_EnlightenSceneMapping": {"m_Renderers": [{"renderer": "@scene:/Nowhere"}]}}})",
         "Boot.json: managers.LightmapSettings: m_EnlightenSceneMapping.m_Renderers[0].renderer: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const std::string scene = std::string(R"({"managers": )") + c.managers + R"(, "objects": []})";
        const std::string error = BuildSceneSource(scene, "Boot.json");
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
}
} // namespace
