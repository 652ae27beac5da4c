// The immediate-mode GUI on the OpenGL ES device (Mesa llvmpipe, surfaceless, 320 x 240): a repaint
// of 200 buttons at fixed rectangles in the built-in skin through the script API's GUI.Button,
// against the same 200 buttons drawn by the native control (the same style record, the same GUI
// state and clip stack) called straight from C++; and a frame (layout event, then repaint) of 200
// GUILayout controls (labels, buttons and toggles in one column) against a C++ loop doing the same
// work plainly: each content measured by the native style, the rectangles stacked with the
// styles' margins, each drawn by the native style. And a frame of five layout windows of 20
// controls each (the windows' passes: declared in the layout event, laid out, drawn over the
// main GUI in the repaint), against the same 100 controls in five GUILayout areas at the windows'
// rectangles, each behind a box in the window style. Beside them, for comparison only, the same 200
// buttons as one frame of Dear ImGui (libimgui-dev): its IDs, hover tests, text layout and draw
// lists filled on the CPU, with no device to draw them.
// And the text editor's navigation over a 10,000-character text (CaretWordForward from the start
// to the end, then CaretBoundaryBack back to the start) against the same two scans written as
// plain loops over a std::u16string with the same character classes (the class library's letter,
// digit and white-space tests). Goal: the editor within 3 times the plain loops.
#include <algorithm>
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
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Player/IMGUIHooks.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "ScriptUI/IMGUI/TextEditor.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"
#include "scriptrt/String.h"
#include "scriptrt/StringLibrary.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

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
        // The window functions run through the start-up's script call, as in the player.
        InstallIMGUIHooks();
        skin = QuellinEngine::GUISkin::GetBuiltinSkin();
        return GetGUIBlendMaterial() != nullptr;
    }

    // One repaint pass of display 0 around `draw`.
    template<class F>
    void Repaint(F draw)
    {
        Pass(InputEvent::kRepaint, draw);
    }

    // One pass of an event type on display 0 around `draw`.
    template<class F>
    void Pass(int32_t type, F draw)
    {
        GUIState& state = GetGUIStateForDisplay(0);
        QuellinEngine::Event::Internal_MakeMasterEventCurrent(0);
        state.GetEvent().type = type;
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
        if (type == InputEvent::kRepaint)
        {
            uint8_t pixel[4];
            device.CaptureScreenshot(0, 0, 1, 1, pixel);
        }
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

// Dear ImGui's own frame of the same 200 buttons at the same rectangles on a 320 x 240 display:
// a borderless full-screen window, each button at its place by its own ID, the draw data made by
// Render. Its font atlas is built once, outside the loop; nothing is uploaded or drawn.
void DearImGuiButtons200(benchmark::State& state)
{
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(320, 240);
    io.IniFilename = nullptr;
    io.DeltaTime = 1.0f / 60.0f;
    io.MousePos = ImVec2(-100, -100);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t(1)));
    int64_t vertices = 0;
    for (auto _ : state)
    {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("Buttons", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBackground);
        for (int i = 0; i < kButtons; ++i)
        {
            const Rectf r = ButtonRect(i);
            ImGui::SetCursorPos(ImVec2(r.x, r.y));
            ImGui::PushID(i);
            ImGui::Button("Fire", ImVec2(r.width, r.height));
            ImGui::PopID();
        }
        ImGui::End();
        ImGui::Render();
        vertices = ImGui::GetDrawData()->TotalVtxCount;
    }
    benchmark::DoNotOptimize(vertices);
    state.counters["vertices"] = double(vertices);
    state.SetItemsProcessed(state.iterations() * kButtons);
    ImGui::DestroyContext(context);
}
BENCHMARK(DearImGuiButtons200)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Control i of the column: a label, a button or a toggle in turn.
int ControlKind(int i)
{
    return i % 3;
}

// `count` GUILayout controls: labels, buttons and toggles in turn.
void LayoutColumn(int count, scriptrt::Ref<System::String> label, scriptrt::Ref<System::String> fire,
                  scriptrt::Ref<System::String> sonar)
{
    for (int i = 0; i < count; ++i)
    {
        if (ControlKind(i) == 0)
            QuellinEngine::GUILayout::Label(label);
        else if (ControlKind(i) == 1)
            QuellinEngine::GUILayout::Button(fire);
        else
            QuellinEngine::GUILayout::Toggle(false, sonar);
    }
}

void LayoutControls200(benchmark::State& state)
{
    GUIScene& scene = Scene(state);
    auto label = "Depth 40"_s;
    auto fire = "Fire"_s;
    auto sonar = "Sonar"_s;
    constexpr int32_t kOwner = 4242;
    auto controls = [&](GUIState&) {
        QuellinEngine::GUIUtility::BeginGUI(0, kOwner, 1);
        LayoutColumn(kButtons, label, fire, sonar);
        QuellinEngine::GUIUtility::EndGUI(1);
    };
    for (auto _ : state)
    {
        scene.Pass(InputEvent::kLayout, controls);
        scene.Repaint(controls);
    }
    state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(LayoutControls200)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PlainLayoutControls200(benchmark::State& state)
{
    GUIScene& scene = Scene(state);
    const GUIStyle* styles[3] = {static_cast<const GUIStyle*>(scene.skin->get_label()->GetNativePointer()),
                                 static_cast<const GUIStyle*>(scene.skin->get_button()->GetNativePointer()),
                                 static_cast<const GUIStyle*>(scene.skin->get_toggle()->GetNativePointer())};
    const GUIContent contents[3] = {GUIContent(u"Depth 40"), GUIContent(u"Fire"), GUIContent(u"Sonar")};
    std::vector<Rectf> rects(kButtons);
    for (auto _ : state)
    {
        // The layout event measures and stacks; the repaint draws what it stacked.
        scene.Pass(InputEvent::kLayout, [&](GUIState&) {
            float y = 0.0f;
            int previousBottom = 0;
            for (int i = 0; i < kButtons; ++i)
            {
                const GUIStyle& style = *styles[ControlKind(i)];
                const Vector2f size = style.CalcSize(contents[ControlKind(i)]);
                y += float(i == 0 ? style.m_Offsets[GUIStyle::kMargin].m_Top
                                  : std::max(previousBottom, style.m_Offsets[GUIStyle::kMargin].m_Top));
                rects[i] = Rectf(float(style.m_Offsets[GUIStyle::kMargin].m_Left), y, size.x, size.y);
                y += size.y;
                previousBottom = style.m_Offsets[GUIStyle::kMargin].m_Bottom;
            }
        });
        scene.Repaint([&](GUIState& gui) {
            for (int i = 0; i < kButtons; ++i)
                styles[ControlKind(i)]->Draw(gui, rects[i], contents[ControlKind(i)], false, false, false, false);
        });
    }
    state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(PlainLayoutControls200)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr int kWindows = 5;
constexpr int kWindowControls = 20;
// Window functions run in the measured frames (checked: five per pass).
int64_t s_WindowCalls = 0;

QuellinEngine::Rect WindowStart(int k)
{
    return QuellinEngine::Rect(4 + float(k % 3) * 106, 4 + float(k / 3) * 118, 100, 110);
}

// One OnGUI call of the owner around `body`, on the clip stack and state as the pass gives them.
template<class F>
void OwnerCall(GUIState& state, IDList& list, int32_t owner, F body)
{
    GUIClipState::BeginOnGUI(state.m_Clip, state.GetEvent());
    state.BeginOnGUI(list);
    QuellinEngine::GUIUtility::BeginGUI(0, owner, 1);
    body();
    QuellinEngine::GUIUtility::EndGUI(1);
    state.EndOnGUI();
    GUIClipState::EndOnGUI(state.m_Clip, state.GetEvent());
}

template<class F>
void WithClip(GUIState& state, F work)
{
    GUIClipState::BeginOnGUI(state.m_Clip, state.GetEvent());
    work();
    GUIClipState::EndOnGUI(state.m_Clip, state.GetEvent());
}

// One pass of the GUI manager for one layout owner with windows: the windows begun before the
// owner, ended after it (laid out in the layout event, drawn in the repaint).
template<class F>
void WindowPass(GUIScene& scene, int32_t type, F declare)
{
    GUIState& state = GetGUIStateForDisplay(0);
    QuellinEngine::Event::Internal_MakeMasterEventCurrent(0);
    state.GetEvent().type = type;
    state.GetEvent().mousePosition = Vector2f(-100, -100);
    AdvanceDynamicVBOFrame();
    IMGUI::BeginWindows(state, true, true);
    OwnerCall(state, scene.list, 4343, declare);
    WithClip(state, [&]() { IMGUI::EndWindows(state, true); });
    IMGUI::ReleaseWindowHandles(state);
    if (type == InputEvent::kRepaint)
    {
        uint8_t pixel[4];
        GetGfxDevice().CaptureScreenshot(0, 0, 1, 1, pixel);
    }
}

struct WindowTexts
{
    scriptrt::Ref<System::String> label = "Depth 40"_s;
    scriptrt::Ref<System::String> fire = "Fire"_s;
    scriptrt::Ref<System::String> sonar = "Sonar"_s;
    scriptrt::Ref<System::String> title = "Station"_s;
};

// The windows' rectangles after a layout (the contents decide their height).
QuellinEngine::Rect s_WindowRects[kWindows];

void FiveLayoutWindows(benchmark::State& state)
{
    GUIScene& scene = Scene(state);
    WindowTexts texts;
    auto label = texts.label, fire = texts.fire, sonar = texts.sonar;
    scriptrt::Ref<QuellinEngine::GUI::WindowFunction> body = scriptrt::Lambda([label, fire, sonar](int32_t) {
        ++s_WindowCalls;
        LayoutColumn(kWindowControls, label, fire, sonar);
    });
    QuellinEngine::Rect rects[kWindows];
    for (int k = 0; k < kWindows; ++k)
        rects[k] = WindowStart(k);
    auto declare = [&]() {
        for (int k = 0; k < kWindows; ++k)
            rects[k] = QuellinEngine::GUILayout::Window(
                k + 1, rects[k], body, texts.title,
                QuellinEngine::GUILayout::Options({QuellinEngine::GUILayout::Width(100)}));
    };
    s_WindowCalls = 0;
    for (auto _ : state)
    {
        WindowPass(scene, InputEvent::kLayout, declare);
        WindowPass(scene, InputEvent::kRepaint, declare);
    }
    for (int k = 0; k < kWindows; ++k)
        s_WindowRects[k] = rects[k];
    if (s_WindowCalls != int64_t(state.iterations()) * 2 * kWindows)
        state.SkipWithError("the windows' functions did not run once per window and pass");
    state.counters["height"] = rects[0].get_height();
    state.SetItemsProcessed(state.iterations() * kWindows * kWindowControls);
}
BENCHMARK(FiveLayoutWindows)->Unit(benchmark::kMicrosecond)->UseRealTime();

void FiveLayoutAreas(benchmark::State& state)
{
    GUIScene& scene = Scene(state);
    WindowTexts texts;
    if (s_WindowRects[0].get_width() == 0)
    {
        state.SkipWithError("runs after FiveLayoutWindows, whose rectangles it takes");
        return;
    }
    scriptrt::Ref<QuellinEngine::GUIStyle> window = scene.skin->get_window();
    auto frame = [&]() {
        for (int k = 0; k < kWindows; ++k)
        {
            const QuellinEngine::Rect r = s_WindowRects[k];
            QuellinEngine::GUI::Box(r, texts.title, window);
            // The window's client area: inside its style's padding.
            const auto padding = window->get_padding();
            QuellinEngine::GUILayout::BeginArea(QuellinEngine::Rect(
                r.get_x() + float(padding->get_left()), r.get_y() + float(padding->get_top()),
                r.get_width() - float(padding->get_horizontal()), r.get_height() - float(padding->get_vertical())));
            LayoutColumn(kWindowControls, texts.label, texts.fire, texts.sonar);
            QuellinEngine::GUILayout::EndArea();
        }
    };
    for (auto _ : state)
    {
        WindowPass(scene, InputEvent::kLayout, frame);
        WindowPass(scene, InputEvent::kRepaint, frame);
    }
    state.SetItemsProcessed(state.iterations() * kWindows * kWindowControls);
}
BENCHMARK(FiveLayoutAreas)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Text editor navigation --------------------------------------------------------------------

// 10,000 characters of words of 1 to 9 letters and digits, with apostrophes, commas, runs of
// spaces and line feeds between them.
std::u16string NavigationText()
{
    std::u16string text;
    uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    while (text.size() < 10000)
    {
        const uint32_t length = 1 + next() % 9;
        for (uint32_t i = 0; i < length; ++i)
            text.push_back(i == 3 && next() % 5 == 0 ? u'\'' : char16_t(u'a' + next() % 26));
        switch (next() % 8)
        {
            case 0: text += u", "; break;
            case 1: text += u"\n"; break;
            case 2: text += u"  "; break;
            default: text += u' '; break;
        }
    }
    text.resize(10000);
    return text;
}

void TextEditorNavigation(benchmark::State& state)
{
    Scene(state);
    const std::u16string text = NavigationText();
    const int32_t n = static_cast<int32_t>(text.size());
    scriptrt::Ref<QuellinEngine::TextEditor> editor = QuellinEngine::TextEditor::New();
    editor->set_text(System::String::FromUTF16(text));
    int64_t steps = 0;
    for (auto _ : state)
    {
        editor->set_caret(0);
        editor->set_anchor(0);
        while (editor->get_caret() < n)
        {
            editor->Execute(QuellinEngine::TextEditOp::CaretWordForward);
            ++steps;
        }
        while (editor->get_caret() > 0)
        {
            editor->Execute(QuellinEngine::TextEditOp::CaretBoundaryBack);
            ++steps;
        }
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(TextEditorNavigation)->Unit(benchmark::kMicrosecond)->UseRealTime();

bool PlainWordChar(char16_t c)
{
    return scriptrt::IsLetterChar(c) || scriptrt::IsDigitChar(c) || c == u'\'';
}

int PlainClass(char16_t c)
{
    return scriptrt::IsWhiteSpaceChar(c) ? 3 : PlainWordChar(c) ? 0 : 1;
}

void PlainNavigation(benchmark::State& state)
{
    const std::u16string text = NavigationText();
    const int32_t n = static_cast<int32_t>(text.size());
    int64_t steps = 0;
    for (auto _ : state)
    {
        int32_t caret = 0;
        while (caret < n)
        {
            while (caret < n && !PlainWordChar(text[size_t(caret)]))
                ++caret;
            while (caret < n && PlainWordChar(text[size_t(caret)]))
                ++caret;
            ++steps;
        }
        while (caret > 0)
        {
            int32_t j = caret - 1;
            while (j > 0 && text[size_t(j)] == u' ')
                --j;
            const int c = PlainClass(text[size_t(j)]);
            if (c != 3)
                while (j > 0 && PlainClass(text[size_t(j - 1)]) == c)
                    --j;
            caret = j;
            ++steps;
        }
        benchmark::DoNotOptimize(caret);
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(PlainNavigation)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
