// The battle controls' two paths a player's input takes.
//
// BM_GesturePinchFrame: one frame of the touch-gesture package with a two-finger pinch under way
// (the fingers spread and close on alternate frames) and six handlers subscribed to the pinch
// events, against BM_PlainPinchHandlers: the same two touches read through the same input source,
// the distance change worked out and the same six handlers called directly with it.
//
// BM_ConsoleHeadingLine: the console line "heading 45" (split, the command found by name, the
// argument read as a number, BattleControls' command, its answer logged with console output off),
// against BM_DirectHeading: the same command of BattleControls called directly (its local-turn
// check, BattleManager.SetHeading and its answer text).
// Items are frames and lines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "Kits/Packages/TouchControls/TouchGestures.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Time.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace BenchControls
{
// Two touches the benchmark moves itself.
class TwoFingers : public QuellinEngine::EventSystems::InputSource
{
    SCRIPT_CLASS(TwoFingers, QuellinEngine::EventSystems::InputSource);

public:
    bool get_touchSupported() override { return true; }
    int32_t get_touchCount() override { return 2; }
    QuellinEngine::Touch GetTouch(int32_t i) override { return i == 0 ? first : second; }

    QuellinEngine::Touch first;
    QuellinEngine::Touch second;
};
} // namespace BenchControls

SCRIPT_REFLECT(BenchControls::TwoFingers, "BenchControls", SCRIPT_FIELD(first), SCRIPT_FIELD(second));

namespace
{
using BenchControls::TwoFingers;
using QuellinEngine::GameObject;
using QuellinEngine::Touch;
using QuellinEngine::TouchPhase;
using QuellinEngine::Vector2;
using scriptrt::Ref;

constexpr int kHandlers = 6;

bool NoConsole(::LogType, const char*, va_list)
{
    return false;
}

// The record's layout is fixed (the native side copies it byte for byte).
Touch MakeTouch(int32_t finger, TouchPhase phase, float x, float y)
{
    Touch t{};
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&t);
    const Vector2 position{x, y};
    std::memcpy(bytes + 0, &finger, 4);
    std::memcpy(bytes + 4, &position, 8);
    std::memcpy(bytes + 12, &position, 8);
    std::memcpy(bytes + 36, &phase, 4);
    return t;
}

struct Scene
{
    static inline Ref<TwoFingers> fingers;
    static inline Ref<TouchControls::TouchGestures> driver;
    static inline Ref<Game::BattleManager> manager;
    static inline Ref<Game::BattleControls> controls;
    static inline VirtualFrameWorld* world = nullptr;
    static inline float sink = 0;
    static inline int64_t calls = 0;
};

void EnsureScene()
{
    static const bool started = [] {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
        options.scriptAssemblies = {"QuellinEngine.dll", "QuellinEngine.UI.dll", "Assembly-CSharp-firstpass.dll",
                                    "Assembly-CSharp.dll", "BattleControlsBench.dll"};
        StartBenchEngine(options);
        SetPrintfRedirect(&NoConsole);
        SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
        UseBenchPreferencesFolder("quellin-bench-battlecontrols");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Game::AppBootstrap::get_Instance()->gameMode = 1;
        Scene::manager = GameObject::New("Battle"_s)->AddComponent<Game::BattleManager>();
        Scene::manager->interactive = true;
        Scene::controls = GameObject::New("Controls"_s)->AddComponent<Game::BattleControls>();
        // The controls subscribed their own handlers; the measured frame has the six below alone.
        Scene::controls->set_enabled(false);
        Scene::fingers = GameObject::New("Touches"_s)->AddComponent<TwoFingers>();
        if (Scene::fingers == nullptr || Scene::controls == nullptr)
        {
            std::fprintf(stderr, "The benchmark's scene could not be made.\n");
            std::abort();
        }
        for (int i = 0; i < kHandlers; ++i)
        {
            auto handler = scriptrt::Lambda([](Ref<TouchControls::Gesture> g) {
                Scene::sink += g->pinchDelta;
                ++Scene::calls;
            });
            TouchControls::TouchGestures::add_OnPinchIn(handler);
            TouchControls::TouchGestures::add_OnPinchOut(handler);
        }
        Scene::driver = TouchControls::TouchGestures::Ensure();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

// The fingers' x on frame `frame`: 100 and 300 apart, then 10 pixels wider, alternately.
void PlaceFingers(int64_t frame, TouchPhase phase)
{
    const float spread = frame % 2 == 0 ? 0.0f : 10.0f;
    Scene::fingers->first = MakeTouch(0, phase, 100 - spread / 2, 200);
    Scene::fingers->second = MakeTouch(1, phase, 300 + spread / 2, 200);
}

void BM_GesturePinchFrame(benchmark::State& state)
{
    EnsureScene();
    TouchControls::TouchGestures::ResetState();
    TouchControls::TouchGestures::S().inputOverride = Scene::fingers;
    // The first finger is taken on the first frame and the pinch begins on the next.
    int64_t frame = 0;
    for (; frame < 3; ++frame)
    {
        PlaceFingers(frame, frame == 0 ? TouchPhase::Began : TouchPhase::Moved);
        TouchControls::TouchGestures::S().lastFrame = QuellinEngine::Time::get_frameCount() - 1;
        Scene::driver->Update();
    }
    if (!TouchControls::TouchGestures::S().pinching)
        state.SkipWithError("no pinch began");
    Scene::calls = 0;
    for (auto _ : state)
    {
        PlaceFingers(frame++, TouchPhase::Moved);
        // A new frame for the driver, which reads the touches once a frame.
        TouchControls::TouchGestures::S().lastFrame = QuellinEngine::Time::get_frameCount() - 1;
        Scene::driver->Update();
    }
    if (Scene::calls != int64_t(state.iterations()) * kHandlers)
        state.SkipWithError("the pinch was not told to every handler every frame");
    benchmark::DoNotOptimize(Scene::sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GesturePinchFrame);

// The six handlers of the reference, real calls each.
[[gnu::noinline]] void Handler(float delta)
{
    Scene::sink += delta;
}

void BM_PlainPinchHandlers(benchmark::State& state)
{
    EnsureScene();
    Ref<QuellinEngine::EventSystems::InputSource> source = Scene::fingers;
    float last = 200;
    int64_t frame = 1;
    for (auto _ : state)
    {
        PlaceFingers(frame++, TouchPhase::Moved);
        const Vector2 a = source->GetTouch(0).get_position();
        const Vector2 b = source->GetTouch(1).get_position();
        const float distance = std::hypot(b.x - a.x, b.y - a.y);
        const float delta = std::fabs(distance - last);
        last = distance;
        for (int i = 0; i < kHandlers; ++i)
            Handler(delta);
    }
    benchmark::DoNotOptimize(Scene::sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainPinchHandlers);

void BM_ConsoleHeadingLine(benchmark::State& state)
{
    EnsureScene();
    Ref<System::String> line = "heading 45"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(CommandConsole::Console::Execute(line).object());
    if (Scene::manager->order.heading != 45.0f)
        state.SkipWithError("the line did not set the heading");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleHeadingLine);

void BM_DirectHeading(benchmark::State& state)
{
    EnsureScene();
    Ref<Game::BattleControls> controls = Scene::controls;
    for (auto _ : state)
        benchmark::DoNotOptimize(controls->CommandHeading(45.0f).object());
    benchmark::DoNotOptimize(Scene::manager->order.heading);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectHeading);
} // namespace
