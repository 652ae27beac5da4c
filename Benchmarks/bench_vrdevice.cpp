// The VR device's frame and controller input against the same work done directly.
//
//   StereoFrame200Cubes/real_time   one stereo frame of 200 lit cubes with the test headset: the
//                           device's before-render step, the camera culled once for both eyes and
//                           drawn into two 256 x 256 eye textures (multi-pass), the mirror of both
//                           eyes onto a 320 x 160 screen, the submission and the present steps
//   TwoCameraRenders200Cubes/real_time  the same camera rendered twice with Camera.Render into two
//                           256 x 256 render textures of the eye textures' sample count, each
//                           eye's view and projection set directly
//   ControllerInput12Records  the device's controller input of a frame: 12 records of 28 axes and
//                           20 buttons from the headset, their joystick rows found by name, the
//                           axes and key states set, the any-joystick keys and connected marks
//   PlainControllerInput12Records  the same axes and key states set on the input manager with the
//                           joystick rows known
//
// Both frame rows draw on the OpenGL ES device (Mesa, surfaceless) and wait for it to finish.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/JoystickNames.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/VR/VRDevice.h"
#include "Runtime/Player/VR/VRDeviceRegistry.h"
#include "Runtime/Player/VR/VREyeTextures.h"
#include "Runtime/Player/VR/VRModule.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/TestHeadset/TestHeadset.h"

namespace
{
constexpr int32_t kScreenWidth = 320;
constexpr int32_t kScreenHeight = 160;
constexpr uint32_t kEyeSize = 256;
constexpr int kCubes = 200;
constexpr int kControllers = InputManager::kJoystickRowCount;

// 200 lit cubes (20 x 10) before a camera, a sun; built from the project's engine data with a
// build that enables the test headset, loaded as the player loads it, the headset then made and
// rendering.
struct HeadsetScene
{
    bool Start()
    {
        namespace fs = std::filesystem;
        if (!gles.StartForScenes(kScreenWidth, kScreenHeight))
            return false;
        const fs::path folder = fs::temp_directory_path() / ("quellin-bench-vr-" + std::to_string(getpid()));
        fs::remove_all(folder);
        const fs::path content = folder / "Content";
        CopyBenchEngineContent(content);
        const auto write = [](const fs::path& path, const std::string& text) {
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        };
        write(content / "engine" / "BuildSettings.json",
              R"({"scenes": ["Assets/Scenes/Boot.quellin"], "enabledVRDevices": ["TestHeadset"],
                  "usesOnMouseEvents": false, "m_Version": "5.5.0p2", "m_GraphicsAPIs": [11, 8]})");
        std::ifstream cube(QUELLIN_VR_CUBE_MESH, std::ios::binary);
        write(content / "meshes" / "Cube.json",
              std::string(std::istreambuf_iterator<char>(cube), std::istreambuf_iterator<char>()));
        write(
            content / "materials" / "Lit.json",
            R"({"m_Shader": "@asset:shaders/Lit", "m_SavedProperties": {"m_Colors": {"_Color": [0.9, 0.9, 0.9, 1]}}})");
        std::ostringstream scene;
        scene << R"({"managers": {"RenderSettings": {"m_AmbientMode": 3}}, "objects": [
 {"name": "Head", "position": [0, 6, -12], "rotation": [25, 0, 0],
  "components": [{"class": "Camera", "m_ClearFlags": 2, "field of view": 60}]},
 {"name": "Sun", "rotation": [40, 200, 0], "components": [{"class": "Light", "m_Type": 1}]})";
        for (int c = 0; c < kCubes; ++c)
            scene
                << R"(, {"name": "C)" << c << R"(", "position": [)" << (c % 20) - 9.5f << ",0," << (c / 20) * 1.5f
                << R"(], "scale": [0.6, 0.6, 0.6], "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/Cube"}, {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Lit"]}]})";
        scene << "]}";
        write(content / "scenes" / "Boot.json", scene.str());
        const bool loaded = BuildAndLoadBenchScene(content, folder / "Data", "bench_vr");
        fs::remove_all(folder);
        if (!loaded)
            return false;
        dynamic_array<Object*> cameras(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Camera>(), cameras, true);
        camera = cameras.size() == 1 ? static_cast<Camera*>(cameras[0]) : nullptr;
        if (camera == nullptr)
            return false;

        // The player's entry points give the VR layer its pause and joystick rows, as in the
        // player; calling one (running, so unchanged) links them into this program.
        PlayerSetPause(0, false);
        TestHeadset::Reset();
        TestHeadset::GetSettings().eyeSize = kEyeSize;
        TestHeadset::GetSettings().controllerCount = kControllers;
        GetVRDeviceRegistry().ApplyHeldRegistrations();
        VRModule* module = GetVRModule();
        if (module == nullptr)
            return false;
        module->deviceList = {EngineString(TestHeadset::kName)};
        module->CreateFromList(true);
        device = GetVRDevice();
        if (device == nullptr)
        {
            std::fprintf(stderr, "bench_vr: the test headset was not made\n");
            return false;
        }
        device->StartRendering();
        return true;
    }

    void StereoFrame()
    {
        device->BeforeRender();
        GetRenderManager().RenderCameras(0, nullptr);
        device->EndFrame();
        device->Present();
        gles.device->GetApi().gl.glFinish();
    }

    BenchGlesDevice gles;
    Camera* camera = nullptr;
    VRDevice* device = nullptr;
};

HeadsetScene* Headset()
{
    return StartBenchSceneOnce<HeadsetScene>();
}

void StereoFrame200Cubes(benchmark::State& state)
{
    HeadsetScene* scene = Headset();
    if (scene == nullptr)
        return state.SkipWithError("no surfaceless Mesa context, the scene did not build or no headset");
    scene->StereoFrame(); // the eye textures are made on the first frame
    const size_t before = TestHeadset::GetRecord().submissions.size();
    for (auto _ : state)
        scene->StereoFrame();
    const size_t submitted = TestHeadset::GetRecord().submissions.size() - before;
    if (submitted != 2 * size_t(state.iterations()))
        state.SkipWithError("the headset did not get both eyes of every frame");
}
BENCHMARK(StereoFrame200Cubes)->Unit(benchmark::kMillisecond)->UseRealTime();

void TwoCameraRenders200Cubes(benchmark::State& state)
{
    HeadsetScene* scene = Headset();
    if (scene == nullptr)
        return state.SkipWithError("no surfaceless Mesa context, the scene did not build or no headset");
    Camera& camera = *scene->camera;
    Matrix4x4f views[2], projections[2];
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        views[eye] = scene->device->GetEyeViewMatrix(camera, eye);
        projections[eye] = scene->device->GetEyeProjection(camera, eye);
    }
    RenderTexture* targets[2] = {};
    for (RenderTexture*& target : targets)
    {
        target = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        target->ResetToDefaults();
        target->SetWidth(int32_t(kEyeSize));
        target->SetHeight(int32_t(kEyeSize));
        target->SetDepthFormat(kDepthFormat24);
        // As many samples as the eye textures take (the quality level's anti-aliasing).
        target->SetAntiAliasing(scene->device->GetEyeTextures()->GetConfig().samples);
        target->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
        target->Create();
    }
    // A camera that targets no eye renders as any other: no stereo, no device.
    const int32_t targetEye = camera.GetTargetEye();
    camera.SetTargetEye(0);
    for (auto _ : state)
    {
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            camera.SetTargetTexture(targets[eye]->GetInstanceID());
            camera.SetWorldToCameraMatrix(views[eye]);
            camera.SetProjectionMatrix(projections[eye]);
            Camera::StandaloneRender(camera, Camera::kRenderFlagSetRenderTarget);
        }
        scene->gles.device->GetApi().gl.glFinish();
    }
    camera.SetTargetTexture(0);
    camera.ResetWorldToCameraMatrix();
    camera.ResetProjectionMatrix();
    camera.SetTargetEye(targetEye);
    for (RenderTexture* target : targets)
        Object::Destroy(target);
}
BENCHMARK(TwoCameraRenders200Cubes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The controllers' values: every axis and button set, the buttons alternating.
void FillControllerValues()
{
    TestHeadset::Settings& settings = TestHeadset::GetSettings();
    for (int32_t axis = 0; axis < VRControllerRecord::kAxisCount; ++axis)
        settings.axes[axis] = 0.01f * float(axis) - 0.1f;
    for (int32_t button = 0; button < VRControllerRecord::kButtonCount; ++button)
        settings.buttons[button] = int8_t(button & 1);
}

void ControllerInput12Records(benchmark::State& state)
{
    HeadsetScene* scene = Headset();
    if (scene == nullptr || GetInputManager() == nullptr)
        return state.SkipWithError("no headset or no input manager");
    FillControllerValues();
    for (auto _ : state)
        scene->device->FeedControllerInput();
    InputManager& input = *GetInputManager();
    const int32_t row = GetJoystickNames().Find(TestHeadset::GetSettings().controllerName.c_str()) + 1;
    if (row < 1 || input.GetJoystickAxis(row, 3) != TestHeadset::GetSettings().axes[3])
        state.SkipWithError("the controllers did not reach the input manager");
}
BENCHMARK(ControllerInput12Records);

void PlainControllerInput12Records(benchmark::State& state)
{
    HeadsetScene* scene = Headset();
    if (scene == nullptr || GetInputManager() == nullptr)
        return state.SkipWithError("no headset or no input manager");
    FillControllerValues();
    scene->device->FeedControllerInput(); // the rows exist, as the device's input found them
    InputManager& input = *GetInputManager();
    const TestHeadset::Settings& settings = TestHeadset::GetSettings();
    // Every record but those past the last joystick row has a row, found once here.
    std::vector<int32_t> rows;
    for (int32_t c = 0; c < kControllers; ++c)
    {
        const std::string name =
            c == 0 ? settings.controllerName : settings.controllerName + " " + std::to_string(c + 1);
        const int32_t row = GetJoystickNames().Find(name.c_str()) + 1;
        if (row >= 1 && row < InputManager::kJoystickRowCount)
            rows.push_back(row);
    }
    for (auto _ : state)
    {
        for (int32_t row : rows)
        {
            for (int32_t button = 0; button < VRControllerRecord::kButtonCount; ++button)
                input.SetKeyState(JoystickButtonToKey(row, button), settings.buttons[button] != 0);
            for (int32_t axis = 0; axis < VRControllerRecord::kAxisCount; ++axis)
                input.SetJoystickAxis(row, axis, settings.axes[axis]);
        }
        for (int32_t button = 0; button < VRControllerRecord::kButtonCount; ++button)
            input.SetKeyState(JoystickButtonToKey(0, button), settings.buttons[button] != 0);
    }
}
BENCHMARK(PlainControllerInput12Records);
} // namespace

BENCHMARK_MAIN();
