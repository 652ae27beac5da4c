// Input and system information read from script, against the native queries they wrap, in the
// same run:
//
//   BM_ScriptGetKeyCode      Input.GetKey(KeyCode.Space) from script code
//   BM_NativeGetKey          InputManager::GetKey of the same code on the manager
//   BM_ScriptGetAxis         Input.GetAxis("Horizontal") from script code, the same string
//                            object every call (as a script's constant is)
//   BM_NativeGetAxis         InputManager::GetAxis("Horizontal")
//   BM_ScriptDeviceModel     SystemInfo.deviceModel from script code
//   BM_NativeDeviceModel     the native getter and one managed string made from its answer
//
// Items are queries. Goals: the two input queries within 1.5x of the manager's own, the device
// model within 1.3x of the native getter with its string.

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/SystemInfo.h"
#include "scriptrt/String.h"

namespace
{
using QuellinEngine::Input;
using QuellinEngine::KeyCode;
using QuellinEngine::SystemInfo;
using scriptrt::Ref;

InputManager* s_Input = nullptr;

// The script runtime and the engine's classes, with an input manager (its default axes, the
// space key and "right" held) in its slot.
InputManager& EnsureEngine()
{
    if (s_Input != nullptr)
        return *s_Input;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithoutData();
    options.memoryManager = true;
    StartBenchEngine(options);
    s_Input =
        static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    s_Input->ResetToDefaults();
    SetManagerPtrInContext(ManagerContext::kInputManager, s_Input);
    s_Input->SetKeyState(StringToKey("space"), true);
    s_Input->SetKeyState(StringToKey("right"), true);
    s_Input->ProcessInput();
    // The collector's heap grown to its working size first, so that no benchmark pays for the
    // growth the first allocating one would cause.
    for (int i = 0; i < 2000000; ++i)
        benchmark::DoNotOptimize(ScriptingStringNewLength("warm", 4));
    return *s_Input;
}

void BM_ScriptGetKeyCode(benchmark::State& state)
{
    EnsureEngine();
    for (auto _ : state)
        benchmark::DoNotOptimize(Input::GetKey(KeyCode::Space));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptGetKeyCode);

void BM_NativeGetKey(benchmark::State& state)
{
    InputManager& input = EnsureEngine();
    int32_t code = int32_t(KeyCode::Space);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(input.GetKey(code));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeGetKey);

void BM_ScriptGetAxis(benchmark::State& state)
{
    EnsureEngine();
    Ref<System::String> name = System::String::FromUTF8("Horizontal");
    for (auto _ : state)
        benchmark::DoNotOptimize(Input::GetAxis(name));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptGetAxis);

void BM_NativeGetAxis(benchmark::State& state)
{
    InputManager& input = EnsureEngine();
    const char* name = "Horizontal";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(input.GetAxis(name));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeGetAxis);

void BM_ScriptDeviceModel(benchmark::State& state)
{
    EnsureEngine();
    for (auto _ : state)
        benchmark::DoNotOptimize(SystemInfo::get_deviceModel().object());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptDeviceModel);

void BM_NativeDeviceModel(benchmark::State& state)
{
    EnsureEngine();
    for (auto _ : state)
    {
        const std::string model = GetPlatformDeviceModel();
        benchmark::DoNotOptimize(ScriptingStringNewLength(model.data(), model.size()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeDeviceModel);
} // namespace
