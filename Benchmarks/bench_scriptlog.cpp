// The script log's cost, against what it is built on, in the same run:
//
//   BM_ScriptLogFiltered      Debug.Log of a message the logger's filter drops (filter Warning)
//   BM_ScriptEmptyStaticCall  an empty static method of a script class, called from script code
//   BM_ScriptLogThreaded      Debug.Log that passes, with one threaded log handler subscribed and
//                             no stack traces: the logger, the format, the native log, the
//                             listener and the handler, through the script runtime
//   BM_NativeLogOneCallback   LogMessage of the same text from C++ with one C++ log callback
//
// Console output is switched off for all of them. Items are log calls. Goals: the filtered log
// within 2x of the empty call and without allocating (the counter
// "collections_per_1000_dropped" counts collections when every allocation collects, so any
// allocation shows); the passing log within 5x of the C++ one.

#include <cstdarg>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Core/Callbacks/LogCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptLogging.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BenchLog
{
// A script class with an empty static method, the reference call.
class Quiet : public System::Object
{
    SCRIPT_CLASS(Quiet, System::Object);

public:
    __attribute__((noinline)) static void Nothing(scriptrt::Ref<System::Object> message)
    {
        benchmark::DoNotOptimize(message.object());
    }
};
} // namespace BenchLog

SCRIPT_REFLECT(BenchLog::Quiet, "BenchLog", SCRIPT_METHOD(Nothing));

namespace
{
using QuellinEngine::Debug;
using QuellinEngine::LogType;
using scriptrt::Ref;

const char kText[] = "Wave 12 spawned 40 enemies";

bool NoConsole(::LogType, const char*, va_list)
{
    return false;
}

void EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithoutData();
    options.memoryManager = true;
    StartBenchEngine(options);
    SetPrintfRedirect(&NoConsole);
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
}

int s_Heard = 0;
void CountLog(const char*, const char*, ::LogType, bool)
{
    ++s_Heard;
}

void BM_ScriptLogFiltered(benchmark::State& state)
{
    EnsureEngine();
    Ref<System::String> message = System::String::FromUTF8(kText);
    Debug::get_logger()->set_filterLogType(LogType::Warning);
    // Allocation check first, outside the timed loop: a collection on every allocation.
    const uint32_t interval = scriptrt::GCStressInterval();
    scriptrt::SetGCStressInterval(1);
    const int64_t before = scriptrt::GCCollectionCount();
    for (int i = 0; i < 1000; ++i)
        Debug::Log(message);
    const int64_t collections = scriptrt::GCCollectionCount() - before;
    scriptrt::SetGCStressInterval(interval);

    for (auto _ : state)
        Debug::Log(message);
    Debug::get_logger()->set_filterLogType(LogType::Log);
    state.counters["collections_per_1000_dropped"] = double(collections);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptLogFiltered);

void BM_ScriptEmptyStaticCall(benchmark::State& state)
{
    EnsureEngine();
    Ref<System::String> message = System::String::FromUTF8(kText);
    for (auto _ : state)
        BenchLog::Quiet::Nothing(message);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptEmptyStaticCall);

void BM_ScriptLogThreaded(benchmark::State& state)
{
    EnsureEngine();
    Ref<System::String> message = System::String::FromUTF8(kText);
    Ref<QuellinEngine::LogCallback> handler =
        scriptrt::Lambda([](Ref<System::String> condition, Ref<System::String>, LogType) {
            benchmark::DoNotOptimize(condition.object());
        });
    QuellinEngine::Application::add_logMessageReceivedThreaded(handler);
    for (auto _ : state)
        Debug::Log(message);
    QuellinEngine::Application::remove_logMessageReceivedThreaded(handler);
    SetScriptLogListenerDefined(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptLogThreaded);

void BM_NativeLogOneCallback(benchmark::State& state)
{
    EnsureEngine();
    SetScriptLogListenerDefined(false);
    LogCallbacks::Register(&CountLog);
    for (auto _ : state)
        LogMessage(kText, 0, "", 0, 0x4400, 0);
    LogCallbacks::Unregister(&CountLog);
    benchmark::DoNotOptimize(s_Heard);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeLogOneCallback);
} // namespace
