// The immediate-mode GUI on the OpenGL ES device (Mesa llvmpipe, surfaceless, 320 x 240): a repaint
// of 200 buttons at fixed rectangles in the built-in skin through the script API's GUI.Button,
// against the same 200 buttons drawn by the native control (the same style record, the same GUI
// state and clip stack) called straight from C++.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUI.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"
#include "scriptrt/String.h"

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kButtons = 200;

Shader* LoadShader(const char* name)
{
    std::ifstream file(fs::path(QUELLIN_CONTENT_SOURCES) / "shaders" / "builtin" / (std::string(name) + ".velmar"));
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CompiledShader compiled;
    if (!CompileVelmar(text, name, compiled).empty())
        return nullptr;
    Shader* built = MakeShaderAsset(compiled);
    const std::vector<uint8_t> bytes = WriteBytes(*built);
    Object::Destroy(built);
    Shader* shader = NewObject<Shader>();
    if (!ReadBytes(*shader, bytes, false))
        return nullptr;
    shader->AfterDataRead();
    shader->AwakeAfterLoad(0);
    return shader;
}

// Button i of a grid of 10 x 20 over the screen.
Rectf ButtonRect(int i)
{
    return Rectf(float(i % 10) * 32.0f, float(i / 10) * 12.0f, 30.0f, 11.0f);
}

struct GUIScene
{
    bool Start()
    {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
        options.graphicsDevice = false;
        StartBenchEngine(options);
        if (!gles.Start())
            return false;
        gles.UseOffscreenBackBuffer(320, 240);
        auto* mapper = NewObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        for (const char* name : {"Internal-GUITextureClip", "Internal-GUITextureClipText", "Internal-GUITextureBlit"})
        {
            Shader* shader = LoadShader(name);
            if (shader == nullptr)
                return false;
            mapper->AddShader(shader, (std::string("Hidden/") + name).c_str());
        }
        CreateGUIStates();
        skin = QuellinEngine::GUISkin::GetBuiltinSkin();
        return GetGUIBlendMaterial() != nullptr;
    }

    // One repaint pass of display 0 around `draw`.
    template<class F>
    void Repaint(F draw)
    {
        GUIState& state = GetGUIStateForDisplay(0);
        QuellinEngine::Event::Internal_MakeMasterEventCurrent(0);
        state.GetEvent().type = InputEvent::kRepaint;
        state.GetEvent().mousePosition = Vector2f(-100, -100);
        GfxDevice& device = GetGfxDevice();
        // One frame each, as the player draws its GUI: the per-frame vertex chunks start over.
        AdvanceDynamicVBOFrame();
        GUIClipState::BeginOnGUI(state.m_Clip, state.GetEvent());
        state.BeginOnGUI(list);
        draw(state);
        state.EndOnGUI();
        GUIClipState::EndOnGUI(state.m_Clip, state.GetEvent());
        // One pixel read back: the rasteriser has finished every draw of the pass.
        uint8_t pixel[4];
        device.CaptureScreenshot(0, 0, 1, 1, pixel);
    }

    BenchGlesDevice gles;
    scriptrt::Ref<QuellinEngine::GUISkin> skin;
    IDList list;
};

GUIScene& Scene(benchmark::State& state)
{
    static GUIScene scene;
    static const bool started = scene.Start();
    if (!started)
        state.SkipWithError("no surfaceless Mesa context or GUI shaders");
    return scene;
}

void ScriptButtons200(benchmark::State& state)
{
    GUIScene& scene = Scene(state);
    auto label = "Fire"_s;
    for (auto _ : state)
        scene.Repaint([&](GUIState&) {
            for (int i = 0; i < kButtons; ++i)
            {
                const Rectf r = ButtonRect(i);
                QuellinEngine::GUI::Button(QuellinEngine::Rect(r.x, r.y, r.width, r.height), label);
            }
        });
    state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(ScriptButtons200)->Unit(benchmark::kMicrosecond)->UseRealTime();

void NativeButtons200(benchmark::State& state)
{
    GUIScene& scene = Scene(state);
    const GUIStyle& style = *static_cast<const GUIStyle*>(scene.skin->get_button()->GetNativePointer());
    const GUIContent content(u"Fire");
    for (auto _ : state)
        scene.Repaint([&](GUIState& gui) {
            for (int i = 0; i < kButtons; ++i)
                GUI::DoButton(gui, ButtonRect(i), content, style);
        });
    state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(NativeButtons200)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
