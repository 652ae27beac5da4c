#pragma once
// An OpenGL ES 3 device on a surfaceless Mesa context for benchmark programs that draw, made once
// after the engine start-up (BenchEngine.h) and kept for the program's life:
//
//     BenchGlesDevice gles;
//     if (!gles.Start()) state.SkipWithError("no surfaceless Mesa context");
//     gles.UseOffscreenBackBuffer(320, 240);   // draws land in a colour + depth pair of that size
//
// Programs that build a scene with the content builder copy the project's engine data first
// (CopyBenchEngineContent), add their own sources, then build and load them as the player does
// (BuildAndLoadBenchScene); StartForScenes does the engine and device part of that in one call,
// and Frame/CountFrame draw the loaded scene's frame as the player does.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

struct BenchGlesDevice
{
    // The context and the device, installed as the main device with the GLSL program creators and
    // the global shader state; false when Mesa gives no context or the device does not start.
    bool Start()
    {
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
        context = plat::GLContext::create(3);
        if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
            return false;
        device = std::make_unique<GfxDeviceGLES>();
        if (!device->Init(kGlesLevelES3))
            return false;
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        RegisterGpuProgramCreatorsGLES();
        InstallGpuProgramFactoryHooks(true);
        if (GetGlobalShaderState() == nullptr)
            GlobalShaderState::Create();
        return true;
    }

    // A colour and depth renderbuffer pair of that size as the device's back buffer.
    void UseOffscreenBackBuffer(int32_t width, int32_t height)
    {
        GlesApi& api = device->GetApi();
        const uint32_t color =
            api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), width, height);
        const uint32_t depth = api.CreateRenderbuffer(1, api.translate.GetDepthFormatRow(2), width, height);
        const GlesFramebuffer framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        device->SetBackBufferWithFramebuffer(framebuffer, width, height);
    }

    // The engine (no script runtime, no preferences), then the device drawing into a back buffer of
    // that size, the built-in textures and the cameras' screen size; false without a device.
    bool StartForScenes(int32_t width, int32_t height)
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        StartBenchEngine(options);
        if (!Start())
            return false;
        UseOffscreenBackBuffer(width, height);
        CreateBuiltinTextures();
        ScreenSize() = {width, height};
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = ScreenSize().first;
            h = ScreenSize().second;
        };
        SetCameraHooks(hooks);
        return true;
    }
    // One frame of the loaded scenes as the player draws it, finished on the device.
    void Frame()
    {
        RenderFrame(false);
        device->EndFrame();
        device->GetApi().gl.glFinish();
    }
    // One more frame, counting its draw calls and pass set-ups into the run's counters.
    void CountFrame(benchmark::State& state)
    {
        GfxDeviceStats& stats = device->GetFrameStats();
        stats.ResetFrame();
        Frame();
        state.counters["draws"] = double(stats.GetDrawStats().calls);
        state.counters["passes"] = double(stats.GetDrawStats().setPassCalls);
    }
    static std::pair<int32_t, int32_t>& ScreenSize()
    {
        static std::pair<int32_t, int32_t> size;
        return size;
    }

    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
};

// The parts of the project's Content (QUELLIN_CONTENT_SOURCES) every built benchmark scene needs:
// engine settings, shaders, the names contract and lists, tables and the built-in art. The
// immediate-mode GUI's skin is left out: it is a script object, which programs without the GUI's
// script classes cannot build.
inline void CopyBenchEngineContent(const std::filesystem::path& content)
{
    namespace fs = std::filesystem;
    fs::create_directories(content);
    for (const char* part : {"engine", "shaders", "contract", "lists", "tables", "art/builtin"})
    {
        fs::create_directories((content / part).parent_path());
        fs::copy(fs::path(QUELLIN_CONTENT_SOURCES) / part, content / part, fs::copy_options::recursive);
    }
    fs::remove_all(content / "art" / "builtin" / "GameSkin");
}

// Builds the content folder into data and loads it as the player does: the default resources, the
// global managers without then with graphics (the tag and resource managers, plus the ones
// `extraManagers` names by bit, e.g. the script mapper for scenes whose passes look up built-in
// shaders by name), the first scene. False (with a line naming the program when the build fails)
// when any step fails.
inline bool BuildAndLoadBenchScene(const std::filesystem::path& content, const std::filesystem::path& data,
                                   const char* program, uint32_t extraManagers = 0)
{
    if (const std::string error = BuildContentFolder(content.string(), data.string()); !error.empty())
    {
        std::fprintf(stderr, "%s: the scene did not build: %s\n", program, error.c_str());
        return false;
    }
    const std::string file = (data / "globalgamemanagers").string();
    GetPathNamePersistentManager()->SetPathRemap(BuiltinResourceManager::kResourcePath,
                                                 (data / "quellin default resources").string());
    if (!(LoadGlobalManagersWithoutGraphics(file.c_str()) == ""))
        return false;
    GetRuntimeSceneManager()->ActivateFirstScene();
    for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets"})
        GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
    return LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                          (1u << ManagerContext::kTagManager) |
                                              (1u << ManagerContext::kResourceManager) | extraManagers) == "" &&
           LoadFirstScene() != nullptr;
}

// A benchmark program's scene, made and started (its Start()) on first use and kept for the
// program's life; null when it could not start.
template<class Scene>
Scene* StartBenchSceneOnce()
{
    static Scene* scene = [] {
        auto* made = new Scene();
        if (!made->Start())
        {
            delete made;
            return static_cast<Scene*>(nullptr);
        }
        return made;
    }();
    return scene;
}
