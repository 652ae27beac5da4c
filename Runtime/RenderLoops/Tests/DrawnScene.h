#pragma once
// A scene drawn end to end on the OpenGL ES device (Mesa, surfaceless): written as sources, built
// by the content builder with the project's shaders, loaded and drawn by the player's frame with
// the render loops the engine start-up installed, and read back. Tests derive from DrawnScene.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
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
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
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
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tests/Support/LogRecorder.h"

namespace DrawnSceneSupport
{
namespace fs = std::filesystem;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 64;

inline void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// A unit cube with a normal and texture coordinates per face corner.
inline std::string CubeSource()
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
inline const char* const kQuad = R"({
  "positions": [[-0.5, -0.5, 0], [0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, 0.5, 0]],
  "normals": [[0, 0, -1], [0, 0, -1], [0, 0, -1], [0, 0, -1]],
  "uv": [[0, 0], [1, 0], [0, 1], [1, 1]],
  "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 1, 2, 3]}]
})";

// A white lit cube facing the camera "Eye" on rendering path `path`, a sun along +z and a red
// point light near the face's right half (both left out without `lights`); an unlit cube (no
// deferred passes) to the left. `target`: more camera fields, each after a comma.
inline std::string LitCubesScene(int32_t path, bool hdr, bool lights, const char* target = "")
{
    const std::string lightObjects = R"(
  {"name": "Sun", "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 0.6,
                                   "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}}]},
  {"name": "Lamp", "position": [0.45, 0, -0.8],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": 1.5, "m_Intensity": 1,
                   "m_Color": {"r": 1, "g": 0, "b": 0, "a": 1}}]},)";
    return std::string(R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}},
 "objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_RenderingPath": )") +
           std::to_string(path) + R"(, "m_HDR": )" + (hdr ? "true" : "false") +
           R"(, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1})" + target + R"(}]},)" +
           (lights ? lightObjects : std::string()) + R"(
  {"name": "Cube", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Flat", "position": [-1.3, 0, 0], "scale": [0.5, 0.5, 0.5],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Plane"]}]}
]})";
}

// A lit floor behind a cube, the sun shining past the cube onto the floor at 30 degrees.
inline const char* const kSunCubeAndFloor = R"({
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

// Point lights inside both clip planes (marked volumes, overlapping, one excluding the layer of
// the ball), one around the camera (drawn unmarked from inside), a shadowed spot light and the
// sun, over a lit floor and two lit objects.
inline std::string ManyLightsScene(int32_t path)
{
    std::ostringstream scene;
    scene << R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}},
 "objects": [
  {"name": "Eye", "position": [0, 3, -4], "rotation": [35, 0, 0],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_RenderingPath": )"
          << path << R"(,
                   "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Sun", "rotation": [50, 30, 0],
   "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 0.3, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}}]},
  {"name": "Spot", "position": [-1.5, 3, -1], "rotation": [60, 40, 0],
   "components": [{"class": "Light", "m_Type": 0, "m_Range": 8, "m_SpotAngle": 45, "m_Intensity": 1.2,
                   "m_Color": {"r": 1, "g": 1, "b": 0.8, "a": 1}, "m_Shadows": {"m_Type": 1, "m_Strength": 1}}]},
  {"name": "Around", "position": [0, 3, -4],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": 2, "m_Color": {"r": 0.2, "g": 0.2, "b": 0.6, "a": 1}}]},
  {"name": "Ball", "layer": "Water", "position": [0.8, 0.4, 0.5], "scale": [0.8, 0.8, 0.8],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Box", "position": [-0.8, 0.4, 0.2], "rotation": [0, 30, 0], "scale": [0.8, 0.8, 0.8],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Floor", "position": [0, -0.1, 0.5], "scale": [8, 0.2, 8],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]})";
    for (int l = 0; l < 6; ++l)
        scene << R"(,
  {"name": "L)"
              << l << R"(", "position": [)" << (l % 3) * 1.1f - 1.1f << ", 0.5, " << (l / 3) * 1.2f
              << R"(], "components": [{"class": "Light", "m_Type": 2, "m_Range": )" << 1.2f + 0.3f * float(l)
              << R"(, "m_Color": {"r": )" << (l % 3 == 0 ? 1.0f : 0.3f) << R"(, "g": )" << (l % 3 == 1 ? 1.0f : 0.3f)
              << R"(, "b": )" << (l % 3 == 2 ? 1.0f : 0.3f) << R"(, "a": 1})"
              << (l == 4 ? R"(, "m_CullingMask": {"m_Bits": 4294967279})" : "") << "}]}";
    scene << "\n]}";
    return scene.str();
}

// 500 lit cubes under a sun and a point light (two passes each where the lamp reaches) in front
// of 300 transparent quads, seen by a camera on rendering path `path`.
inline std::string ManyObjectsScene(int32_t path = 1)
{
    std::ostringstream scene;
    scene << R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}},
 "objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_RenderingPath": )"
          << path << R"(, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Sun", "rotation": [20, -30, 0], "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 0.6,
                                   "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}}]},
  {"name": "Lamp", "position": [0.5, 0.2, -1],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": 2, "m_Intensity": 1,
                   "m_Color": {"r": 1, "g": 0.2, "b": 0, "a": 1}}]})";
    for (int i = 0; i < 500; ++i)
    {
        const float x = -1.5f + 0.125f * float(i % 25), y = -1.2f + 0.125f * float(i / 25);
        scene << R"(,
  {"name": "Cube)"
              << i << R"(", "position": [)" << x << ", " << y << ", " << 0.05f * float(i % 7) << R"(], "rotation": [)"
              << (i * 37) % 90 << ", " << (i * 53) % 90 << R"(, 0], "scale": [0.09, 0.09, 0.09],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]})";
    }
    for (int i = 0; i < 300; ++i)
    {
        const float x = -1.4f + 0.14f * float(i % 20), y = -1.1f + 0.15f * float(i / 20);
        scene << R"(,
  {"name": "Glass)"
              << i << R"(", "position": [)" << x << ", " << y << ", " << -0.3f - 0.01f * float(i % 11)
              << R"(], "scale": [0.2, 0.2, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/)"
              << (i % 2 != 0 ? "RedGlass" : "BlueGlass") << R"("]}]})";
    }
    scene << "\n]}";
    return scene.str();
}

// A transparent full-screen shader `name` that paints `colour`, a GLSL expression of `value`
// (the camera texture `sampler` read at the fragment's screen position).
inline std::string ShowCameraTextureShader(const char* name, const char* sampler, const char* colour)
{
    return std::string(R"(Shader ")") + name + R"(" {
    SubShader {
        Tags { "Queue" = "Transparent" }
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            GLSL
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
uniform highp sampler2D )" +
           sampler + R"(;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _CameraPixelRect;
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
    vec4 value = texture()" +
           sampler + R"(, (gl_FragCoord.xy - _CameraPixelRect.xy) / _ScreenParams.xy);
    fragColor = )" +
           colour + R"(;
}
#endif
ENDGLSL
        }
    }
}
)";
}

// The camera's depth texture as grey levels (white: nothing drawn).
inline std::string ShowDepthShader()
{
    return ShowCameraTextureShader("Test/Show Depth", "_CameraDepthTexture", "vec4(value.rrr, 1.0)");
}
// The camera's depth-normals texture as it is stored.
inline std::string ShowDepthNormalsShader()
{
    return ShowCameraTextureShader("Test/Show Depth Normals", "_CameraDepthNormalsTexture", "vec4(value.rgb, 1.0)");
}
// The camera's motion vectors: 0.5 + 4 x the motion in texture coordinates in red (x) and
// green (y).
inline std::string ShowMotionShader()
{
    return ShowCameraTextureShader("Test/Show Motion", "_CameraMotionVectorsTexture",
                                   "vec4(clamp(vec2(0.5) + value.rg * 4.0, 0.0, 1.0), 0.0, 1.0)");
}

inline std::string Material(const char* shader, float r, float g, float b, float a)
{
    std::ostringstream text;
    text << R"({"m_Shader": "@asset:shaders/)" << shader << R"(", "m_SavedProperties": {"m_Colors": {"_Color": [)" << r
         << "," << g << "," << b << "," << a << "]}}}";
    return text.str();
}

// A lit shader with no deferred pass: drawn forward after the lights, with a shadow-caster pass.
const char* const kForwardLitShader = R"(Shader "Test/Forward Lit" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
        _MainTex ("Texture", 2D) = "white" {}
    }
    SubShader {
        Tags { "RenderType" = "Opaque" "Queue" = "Geometry" }
        UsePass "Quellin/Lit/FORWARD"
        UsePass "Quellin/Lit/FORWARD_ADD"
        UsePass "Quellin/Lit/SHADOWCASTER"
    }
}
)";

class DrawnScene : public testing::Test
{
protected:
    void SetUp() override
    {
        // Suite and test name: two suites may hold tests of the same name, and the persistent
        // manager keeps what it read of an earlier test's files by path.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder = fs::temp_directory_path() / ("quellin-drawn-scene-" + std::to_string(getpid()) + "-" + name);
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
        // The streams made for meshes that lack a channel a shader reads (tangents) belong to
        // this device: freed by it, not by the next test's.
        ReleaseDefaultVertexBuffers();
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
        colorBuffer =
            api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, srgbBackBuffer), kWidth, kHeight);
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
        // The GUI skin's asset is a script object, and these programs run without the script
        // runtime; nothing here draws a GUI (the skin made in code would stand in).
        fs::remove_all(copy / "art" / "builtin" / "GameSkin");
        // The tiers at the engine's defaults (no cascades), whatever the game's settings choose:
        // the tests say themselves when they want cascades.
        {
            std::ifstream in(copy / "engine" / "GraphicsSettings.json");
            std::string text, line;
            while (std::getline(in, line))
                if (line.find("m_TierSettings_") == std::string::npos)
                    text += line + "\n";
            const size_t end = text.find_last_of('}');
            const size_t last = text.find_last_not_of(" \n", end - 1);
            if (end != std::string::npos && last != std::string::npos && text[last] == ',')
                text.erase(last, 1);
            WriteText(copy / "engine" / "GraphicsSettings.json", text);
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
        WriteText(copy / "shaders" / "ShowDepth.velmar", ShowDepthShader());
        WriteText(copy / "materials" / "Background.json",
                  R"({"m_Shader": "@asset:shaders/Unlit", "m_CustomRenderQueue": 1000})");
        WriteText(copy / "materials" / "ShowDepth.json", R"({"m_Shader": "@asset:shaders/ShowDepth"})");
        WriteText(copy / "shaders" / "ShowDepthNormals.velmar", ShowDepthNormalsShader());
        WriteText(copy / "materials" / "ShowDepthNormals.json", R"({"m_Shader": "@asset:shaders/ShowDepthNormals"})");
        WriteText(copy / "shaders" / "ShowMotion.velmar", ShowMotionShader());
        WriteText(copy / "materials" / "ShowMotion.json", R"({"m_Shader": "@asset:shaders/ShowMotion"})");
        for (const auto& [name, text] : extraSources)
            WriteText(copy / name, text);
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
                                                     (1u << ManagerContext::kResourceManager) |
                                                     (1u << ManagerContext::kScriptMapper)),
                  "");
        ASSERT_NE(LoadFirstScene(), nullptr);
    }
    // Builds and loads the scene; true when its camera "Eye" keeps rendering path `path` (the
    // capabilities completed as the player's device set-up does).
    bool LoadOnPath(const std::string& scene, int32_t path)
    {
        GetGraphicsCaps().DeriveDeferredSupport(0);
        BuildAndLoad(scene);
        if (::testing::Test::HasFatalFailure())
            return false;
        Camera* camera = Named("Eye") != nullptr ? Named("Eye")->QueryComponent<Camera>() : nullptr;
        return camera != nullptr && camera->GetRenderingPath() == path;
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
    // The frame of LitCubesScene with its lights: black background, the sun on the whole face, the
    // red lamp on its right half, and the unlit cube (drawn forward) at full brightness.
    static void ExpectLitCubes(const std::vector<uint8_t>& lit)
    {
        const uint8_t* corner = At(lit, kWidth - 2, kHeight - 2);
        EXPECT_LT(corner[0] + corner[1] + corner[2], 6) << "the background is the camera's black";
        const uint8_t* left = At(lit, kWidth / 2 - 6, kHeight / 2);
        EXPECT_GT(left[1], 80) << "the sun and the ambient light";
        const uint8_t* right = At(lit, kWidth / 2 + 8, kHeight / 2);
        EXPECT_GT(int(right[0]), int(right[1]) + 30) << "red " << int(right[0]) << " green " << int(right[1]);
        EXPECT_NEAR(left[1], right[1], 8) << "the sun lights the whole face alike";
        const uint8_t* flat = At(lit, 4, kHeight / 2);
        EXPECT_GT(flat[1], 200) << "the unlit cube, drawn forward after the deferred objects";
    }

    // The frame drawn with each of the light pass's plain ways (volumes marked from both sides;
    // every light on a shader variant with the shadow lookup) matches `drawn`, the frame of the
    // fast ways, and marks as many volumes; `marked` reads the last frame's marked volumes. Then
    // the point lights L0-L5 of ManyLightsScene are switched off, which must show.
    template<typename Marked>
    void ExpectPlainLightPassPixels(const std::vector<uint8_t>& drawn, Marked marked)
    {
        const DeferredLightPassOptions fast = GetDeferredLightPassOptions();
        EXPECT_TRUE(fast.backFaceMarking);
        EXPECT_TRUE(fast.shadowlessVariants);
        const int32_t fastMarked = marked();
        const struct
        {
            bool backFaces, shadowless;
        } plain[] = {{false, true}, {true, false}, {false, false}};
        for (const auto& p : plain)
        {
            DeferredLightPassOptions options;
            options.backFaceMarking = p.backFaces;
            options.shadowlessVariants = p.shadowless;
            SetDeferredLightPassOptions(options);
            const std::vector<uint8_t> reference = Frame();
            SetDeferredLightPassOptions(fast);
            EXPECT_EQ(fastMarked, marked());
            EXPECT_TRUE(reference == drawn) << "back faces " << p.backFaces << ", shadowless " << p.shadowless;
        }
        for (int l = 0; l < 6; ++l)
            Named(("L" + std::to_string(l)).c_str())->SetActive(false);
        EXPECT_FALSE(Frame() == drawn) << "the point lights show";
    }

    // The screen's camera "Backdrop": full screen, below "Eye", clearing to blue and drawing nothing.
    static void InsertBackdrop(std::string& scene)
    {
        const std::string backdrop = R"(
  {"name": "Backdrop", "components": [{"class": "Camera", "m_ClearFlags": 2, "m_Depth": -5,
                                        "m_CullingMask": {"m_Bits": 0},
                                        "m_BackGroundColor": {"r": 0, "g": 0, "b": 1, "a": 1}}]},)";
        scene.insert(scene.find("\n  {\"name\": \"Eye\""), backdrop);
    }
    // LitCubesScene on `path` seen by "Eye" on part of the screen, over a full-screen camera that
    // clears to blue and draws nothing: in each rectangle the lit face shows the sun on its left
    // and the red lamp on its right, the unlit cube (forward on the deferred paths) is bright, the
    // rectangle's corner has the camera's black, and the screen outside it keeps the blue.
    // `ran` says whether the camera's own loop drew the frame.
    template<typename Ran>
    void ExpectLitCubesInPartialViewports(int32_t path, Ran ran)
    {
        std::string scene = LitCubesScene(path, false, true);
        InsertBackdrop(scene);
        if (!LoadOnPath(scene, path))
        {
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            GTEST_SKIP() << "the device keeps no path " << path;
        }
        Camera* camera = Named("Eye")->QueryComponent<Camera>();
        const struct
        {
            const char* name;
            Rectf rect;
        } rects[] = {{"upper half", Rectf(0, 0.5f, 1, 0.5f)},
                     {"lower half", Rectf(0, 0, 1, 0.5f)},
                     {"right, in the middle", Rectf(0.5f, 0.25f, 0.5f, 0.5f)}};
        for (const auto& r : rects)
        {
            SCOPED_TRACE(r.name);
            camera->SetNormalizedViewportRect(r.rect);
            const std::vector<uint8_t> pixels = Frame();
            EXPECT_TRUE(ran());
            const RectInt box = RectfToRectInt(camera->GetScreenViewportRect());
            const auto inside = [&](const Vector3f& p) {
                return p.x >= float(box.x) && p.x < float(box.x + box.width) && p.y >= float(box.y) &&
                       p.y < float(box.y + box.height);
            };
            const auto pixel = [&](const Vector3f& p) { return At(pixels, int(p.x), int(p.y)); };
            const auto rgb = [](const uint8_t* p) {
                return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
            };
            const Vector3f left = camera->WorldToScreenPoint(Vector3f(-0.25f, 0, -0.5f));
            const Vector3f right = camera->WorldToScreenPoint(Vector3f(0.3f, 0, -0.5f));
            const Vector3f flat = camera->WorldToScreenPoint(Vector3f(-1.3f, 0, -0.25f));
            ASSERT_TRUE(inside(left) && inside(right) && inside(flat));
            EXPECT_GT(pixel(left)[1], 60) << "the sun and the ambient light: " << rgb(pixel(left));
            EXPECT_GT(int(pixel(right)[0]), int(pixel(right)[1]) + 30) << "the red lamp: " << rgb(pixel(right));
            EXPECT_GT(pixel(flat)[1], 200) << "the unlit cube: " << rgb(pixel(flat));
            const uint8_t* corner = At(pixels, box.x + box.width - 2, box.y + box.height - 2);
            EXPECT_LT(corner[0] + corner[1] + corner[2], 6) << "the camera's black: " << rgb(corner);
            // The middle of the screen's part the camera leaves.
            const int outsideX = box.x > 0 ? box.x / 2 : kWidth / 2;
            const int outsideY = box.x > 0 ? kHeight / 2 : (box.y > 0 ? box.y / 2 : (box.height + kHeight) / 2);
            const uint8_t* outside = At(pixels, outsideX, outsideY);
            EXPECT_TRUE(outside[0] < 3 && outside[1] < 3 && outside[2] > 250) << "the backdrop: " << rgb(outside);
        }
    }

    struct PartialRect
    {
        const char* name;
        Rectf rect;
    };

    // LitCubesScene on `path` seen by "Eye" on part of the screen through a screen just before it
    // that shows the camera's own texture read at each fragment's place: "_CameraDepthTexture", or
    // with `depthNormals` the depth-normals texture. Those textures cover the camera's pixels from
    // their own corner, so the read takes the camera's corner off the fragment's position: in each
    // rectangle the lit cube reads near (and, in the depth-normals, facing the camera) and the
    // rectangle's corner reads the far plane.
    void ExpectCameraTexturesUnderPartialViewports(int32_t path, bool depthNormals)
    {
        std::string scene = LitCubesScene(path, false, true);
        InsertBackdrop(scene);
        const std::string screen = std::string(R"(,
  {"name": "Screen", "position": [0, 0, -2.5], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/)") +
                                   (depthNormals ? "ShowDepthNormals" : "ShowDepth") + R"("]}]}
]})";
        scene.replace(scene.rfind("\n]}"), std::string::npos, screen);
        if (!LoadOnPath(scene, path))
        {
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            GTEST_SKIP() << "the device keeps no path " << path;
        }
        Camera* camera = Named("Eye")->QueryComponent<Camera>();
        camera->SetDepthTextureMode(depthNormals ? Camera::kDepthNormalsTexture : Camera::kDepthTexture);
        const auto rgb = [](const uint8_t* p) {
            return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
        };
        const PartialRect rects[] = {{"upper half", Rectf(0, 0.5f, 1, 0.5f)},
                                     {"lower half", Rectf(0, 0, 1, 0.5f)},
                                     {"right, in the middle", Rectf(0.5f, 0.25f, 0.5f, 0.5f)}};
        for (const PartialRect& r : rects)
        {
            SCOPED_TRACE(r.name);
            camera->SetNormalizedViewportRect(r.rect);
            const std::vector<uint8_t> pixels = Frame();
            const RectInt box = RectfToRectInt(camera->GetScreenViewportRect());
            const Vector3f face = camera->WorldToScreenPoint(Vector3f(0.2f, 0.2f, -0.5f));
            ASSERT_TRUE(face.x >= float(box.x) && face.x < float(box.x + box.width) && face.y >= float(box.y) &&
                        face.y < float(box.y + box.height));
            const uint8_t* cube = At(pixels, int(face.x), int(face.y));
            const uint8_t* corner = At(pixels, box.x + box.width - 2, box.y + box.height - 2);
            if (depthNormals)
            {
                EXPECT_NEAR(128, cube[0], 6) << "the face's normal faces the camera: " << rgb(cube);
                EXPECT_NEAR(128, cube[1], 6) << rgb(cube);
                EXPECT_LT(cube[2], 200) << "near: " << rgb(cube);
                EXPECT_GT(corner[2], 250) << "nothing drawn: " << rgb(corner);
            }
            else
            {
                EXPECT_LT(cube[0], 250) << "the cube's depth: " << rgb(cube);
                EXPECT_GT(corner[0], 250) << "the far plane: " << rgb(corner);
            }
        }
    }

    // kSunCubeAndFloor on `path` seen by "Eye" on part of the screen, with cascades on the graphics
    // tier: the sun's map is collected into a screen-space mask that covers the camera's pixels
    // from its own corner. In each rectangle the cube's shadow darkens the floor where it falls and
    // the floor beside it stays lit, whether the receivers read the mask from the camera's target
    // (forward) or from a light buffer that starts at the viewport's corner (the deferred paths).
    // `ran` says whether the camera's own loop drew the frame.
    template<typename Ran>
    void ExpectCascadedShadowsUnderPartialViewports(int32_t path, Ran ran)
    {
        std::string scene = kSunCubeAndFloor;
        const std::string camera = R"({"class": "Camera", "m_ClearFlags": 2,)";
        scene.replace(scene.find(camera), camera.size(),
                      camera + R"( "m_RenderingPath": )" + std::to_string(path) + ",");
        InsertBackdrop(scene);
        if (!LoadOnPath(scene, path))
        {
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            GTEST_SKIP() << "the device keeps no path " << path;
        }
        ReleaseScreenSpaceShadowMaterial();
        GetQualitySettingsPtr()->SetShadowDistance(10.0f);
        GraphicsSettings& graphics = GetGraphicsSettings();
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            graphics.GetTierSettings(tier).useCascadedShadowMaps = true;
        Camera* eye = Named("Eye")->QueryComponent<Camera>();
        const PartialRect rects[] = {{"upper half", Rectf(0, 0.5f, 1, 0.5f)},
                                     {"right, in the middle", Rectf(0.25f, 0.25f, 0.75f, 0.5f)}};
        for (const PartialRect& r : rects)
        {
            SCOPED_TRACE(r.name);
            eye->SetNormalizedViewportRect(r.rect);
            const std::vector<uint8_t> pixels = Frame();
            EXPECT_TRUE(ran());
            const RectInt box = RectfToRectInt(eye->GetScreenViewportRect());
            const auto inside = [&](const Vector3f& p) {
                return p.x >= float(box.x) && p.x < float(box.x + box.width) && p.y >= float(box.y) &&
                       p.y < float(box.y + box.height);
            };
            // The cube's middle seen along the sun lands on the floor 2 x tan(30) to the left.
            const Vector3f shadowPoint = eye->WorldToScreenPoint(Vector3f(0.8f - 2.0f * 0.57735f, 0, 2));
            const Vector3f litPoint = eye->WorldToScreenPoint(Vector3f(-1.8f, 1.2f, 2));
            ASSERT_TRUE(inside(shadowPoint) && inside(litPoint));
            const int lit = At(pixels, int(litPoint.x), int(litPoint.y))[1];
            const int dark = At(pixels, int(shadowPoint.x), int(shadowPoint.y))[1];
            EXPECT_GT(lit, 120) << "the floor beside the shadow";
            EXPECT_LT(dark, lit / 3) << "the cube's shadow " << dark << ", the lit floor " << lit;
        }
        ReleaseScreenSpaceShadowMaterial();
    }

    // The depth a deferred camera draws itself (no depth texture before the loop) takes the objects
    // drawn forward: the shadow receivers when the sun casts shadows, every one when the camera wants
    // its depth (then drawn before the loop, from the whole scene). A screen showing
    // "_CameraDepthTexture" sees the forward-lit cube's depth, or the far plane where it is left out.
    template<typename Draws>
    void ExpectForwardObjectsInTheLoopsDepth(int32_t path, Draws fallbackDraws)
    {
        std::string scene = LitCubesScene(path, false, true);
        const std::string screen = R"(,
      {"name": "Screen", "position": [0, 0, -2.5], "scale": [4, 4, 1],
       "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                      {"class": "MeshRenderer", "m_Materials": ["@asset:materials/ShowDepth"]}]}
    ]})";
        scene.replace(scene.rfind("\n]}"), std::string::npos, screen);
        const std::string plane = "@asset:materials/Plane";
        scene.replace(scene.find(plane), plane.size(), "@asset:materials/ForwardLit");
        extraSources = {{"shaders/ForwardLit.velmar", kForwardLitShader},
                        {"materials/ForwardLit.json", Material("ForwardLit", 1, 1, 1, 1)}};
        if (!LoadOnPath(scene, path))
            GTEST_SKIP() << "the device keeps no deferred path";
        GetQualitySettingsPtr()->SetShadowDistance(10.0f);
        Camera* camera = Named("Eye")->QueryComponent<Camera>();
        Light* sun = Named("Sun")->QueryComponent<Light>();
        MeshRenderer* flat = Named("Flat")->QueryComponent<MeshRenderer>();
        const Vector3f flatPoint = camera->WorldToScreenPoint(Vector3f(-1.3f, 0, 0));
        const Vector3f cubePoint = camera->WorldToScreenPoint(Vector3f(0, 0, 0));
        struct Case
        {
            const char* name;
            int32_t sunShadows;
            bool receives;
            uint32_t depthMode;
            bool flatInDepth;
            uint32_t fallbackDraws;
        };
        const Case cases[] = {
            {"a shadowed sun adds the receiver", 1, true, 0, true, 1},
            {"a shadowed sun leaves out what receives no shadow", 1, false, 0, false, 0},
            {"an unshadowed sun adds nothing", 0, true, 0, false, 0},
            {"the camera's own depth texture holds every object", 0, false, Camera::kDepthTexture, true, 0},
        };
        for (const Case& c : cases)
        {
            sun->SetShadowType(c.sunShadows);
            flat->SetReceiveShadows(c.receives);
            camera->SetDepthTextureMode(c.depthMode);
            const std::vector<uint8_t> pixels = Frame();
            EXPECT_EQ(c.fallbackDraws, fallbackDraws()) << c.name;
            EXPECT_LT(int(At(pixels, int(cubePoint.x), int(cubePoint.y))[0]), 250) << c.name << ": the deferred cube";
            const int flatDepth = At(pixels, int(flatPoint.x), int(flatPoint.y))[0];
            if (c.flatInDepth)
                EXPECT_LT(flatDepth, 250) << c.name;
            else
                EXPECT_GT(flatDepth, 250) << c.name;
        }
        // Without the screen the receiver, whose depth the loop now holds before it is drawn
        // forward, still shows lit (its own colour pass passes the depth it left).
        sun->SetShadowType(1);
        flat->SetReceiveShadows(true);
        camera->SetDepthTextureMode(0);
        const std::vector<uint8_t> dark = [&] {
            flat->SetEnabled(false);
            Named("Screen")->SetActive(false);
            std::vector<uint8_t> pixels = Frame();
            flat->SetEnabled(true);
            return pixels;
        }();
        const std::vector<uint8_t> shown = Frame();
        EXPECT_EQ(1u, fallbackDraws());
        const int without = At(dark, int(flatPoint.x), int(flatPoint.y))[1];
        const int with = At(shown, int(flatPoint.x), int(flatPoint.y))[1];
        EXPECT_GT(with, without + 40) << "the forward-lit cube is drawn over its own depth";
    }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
    // More source files of a test (path below the content folder, text), written before the build.
    std::vector<std::pair<std::string, std::string>> extraSources;
    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    GfxDevice* previous = nullptr;
    GfxDevice* previousReal = nullptr;
    GlesFramebuffer framebuffer = {};
    // The back buffer encodes what is written into it as sRGB (a linear project's screen).
    bool srgbBackBuffer = false;
    uint32_t colorBuffer = 0, depthBuffer = 0;
    bool ownsGlobalState = false;
};
} // namespace DrawnSceneSupport
