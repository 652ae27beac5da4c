// Game Center's script-side costs. Converting 1,000 score records into script scores, against
// filling 1,000 plain C++ structs from the same data. Delivering 1,000 queued callbacks through
// the player loop's Game Center phase, against calling the same static script method directly.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Player/GameCenterBindings.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "ScriptAPI/SocialPlatforms/GameCenter/GameCenterPlatform.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/String.h"

namespace
{
namespace GC = QuellinEngine::SocialPlatforms::GameCenter;
namespace SP = QuellinEngine::SocialPlatforms;
using scriptrt::Ref;

constexpr int kRecords = 1000;

void Start()
{
    StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
}

struct Records
{
    static inline Ref<scriptrt::Array<GC::GcScoreData>> scores;
    static inline Ref<SP::ScoresCallback> sink;
    static inline Ref<SP::SuccessCallback> flag;
};
int64_t s_Seen = 0;

void MakeRecords()
{
    if (Records::scores)
        return;
    Records::scores = scriptrt::Array<GC::GcScoreData>::New(kRecords);
    for (int i = 0; i < kRecords; ++i)
    {
        GC::GcScoreData& d = (*Records::scores)[i];
        d.m_Category = "hi"_s;
        d.m_ValueLow = i * 7;
        d.m_ValueHigh = 0;
        d.m_Date = 86400 + i;
        d.m_FormattedValue = System::String::FromUTF8(std::to_string(i * 7));
        d.m_PlayerID = "G:1"_s;
        d.m_Rank = i + 1;
    }
    Records::sink =
        scriptrt::Lambda([](Ref<scriptrt::Array<Ref<SP::SocialScore>>> list) { s_Seen += list->get_Length(); });
    Records::flag = scriptrt::Lambda([](bool ok) { s_Seen += ok ? 1 : 0; });
}

void BM_ConvertScoresThroughScoreLoader(benchmark::State& state)
{
    Start();
    MakeRecords();
    for (auto _ : state)
        GC::GameCenterPlatform::ScoreLoaderCallbackWrapper(Ref<System::Object>(Records::sink), Records::scores);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ConvertScoresThroughScoreLoader);

// The same data into plain structs: the floor any conversion pays.
struct PlainScore
{
    std::string leaderboardID;
    int64_t value;
    int64_t dateTicks;
    std::string formattedValue;
    std::string userID;
    int32_t rank;
};

void BM_FillPlainScoreStructs(benchmark::State& state)
{
    Start();
    MakeRecords();
    for (auto _ : state)
    {
        std::vector<PlainScore> out;
        out.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i)
        {
            const GC::GcScoreData& d = (*Records::scores)[i];
            out.push_back(PlainScore{d.m_Category->ToUTF8(),
                                     int64_t(uint64_t(uint32_t(d.m_ValueHigh)) << 32 | uint32_t(d.m_ValueLow)),
                                     621355968000000000 + int64_t(d.m_Date) * 10000000, d.m_FormattedValue->ToUTF8(),
                                     d.m_PlayerID->ToUTF8(), d.m_Rank});
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FillPlainScoreStructs);

// Both rows time their 1,000 calls by hand with the same clock: pausing the library's timer around
// the queuing would add its clock reads (the process CPU clock is a system call) to every measured
// round of the delivery, and to none of the direct calls.
using BenchClock = std::chrono::steady_clock;

void BM_Deliver1000QueuedCallbacks(benchmark::State& state)
{
    Start();
    MakeRecords();
    GameCenterDelivery& delivery = GetGameCenterScriptDelivery();
    for (auto _ : state)
    {
        for (int i = 0; i < kRecords; ++i)
        {
            // Each record holds its callback, as the internal calls do.
            const auto handle = static_cast<GameCenterCallbackHandle>(ScriptingGCHandleNew(
                                    reinterpret_cast<ScriptingObjectPtr>(Records::flag.object()))) +
                                1;
            delivery.QueueCallback(GameCenterCall{"ProgressCallbackWrapper", handle, 0, {1}});
        }
        const BenchClock::time_point start = BenchClock::now();
        for (int i = 0; i < kRecords; ++i)
            DeliverQueuedGameCenterCallback();
        state.SetIterationTime(std::chrono::duration<double>(BenchClock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Deliver1000QueuedCallbacks)->UseManualTime();

void BM_Call1000StaticsDirectly(benchmark::State& state)
{
    Start();
    MakeRecords();
    ScriptingCall lookup =
        ScriptingCall::ScriptingCallByNames("QuellinEngine.dll", "QuellinEngine.SocialPlatforms.GameCenter",
                                            "GameCenterPlatform", "ProgressCallbackWrapper");
    ScriptingMethodPtr method = lookup.GetMethod();
    for (auto _ : state)
    {
        const BenchClock::time_point start = BenchClock::now();
        for (int i = 0; i < kRecords; ++i)
        {
            ScriptingCall call(method);
            call.Arguments().AddObject(reinterpret_cast<ScriptingObjectPtr>(Records::flag.object()));
            call.Arguments().AddInt(1);
            ScriptingExceptionPtr exception = nullptr;
            call.Invoke(&exception, false);
        }
        state.SetIterationTime(std::chrono::duration<double>(BenchClock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Call1000StaticsDirectly)->UseManualTime();
} // namespace

BENCHMARK_MAIN();
