// The game's JSON front end on its records: a roster of 1,000 captains (ShipExtraData: faction,
// name, a cost held as an int game value, the available flag and a list of power-up kinds)
// written with JsonHelper.ToJson and read back with JsonHelper.FromJson, against the engine's
// JsonUtility doing the same with the same records in the same run. Items are records; the goal
// is at most three times JsonUtility's time per record.
//
//   BM_JsonHelperRoundTrip   roster -> text -> new roster through the mapper (converters applied)
//   BM_JsonUtilityRoundTrip  the same through the engine's JsonUtility
//   BM_JsonHelperToJson, BM_JsonHelperFromJson   the two halves of the mapper's round trip

#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Records/ShipExtraData.h"
#include "ScriptAPI/JsonUtility.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BenchGameJson
{
using scriptrt::Array;
using scriptrt::Ref;
using System::String;

class Roster : public System::Object
{
    SCRIPT_CLASS(Roster, System::Object);

public:
    Ref<Array<Ref<Game::ShipExtraData>>> captains;
};
} // namespace BenchGameJson

SCRIPT_REFLECT(BenchGameJson::Roster, "BenchGameJson", SCRIPT_FIELD(captains), SCRIPT_SERIALIZABLE);

namespace
{
using namespace BenchGameJson;

constexpr int32_t kRecords = 1000;

bool EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.memoryManager = true;
    StartBenchEngine(options);
    return true;
}

Ref<Roster> MakeRoster()
{
    static const char* const kNames[] = {"Hale", "Marlowe", "Okonkwo", "Sato", "Vasquez \"Iron\""};
    Ref<Roster> roster = Roster::New();
    roster->captains = Array<Ref<Game::ShipExtraData>>::New(kRecords);
    for (int32_t i = 0; i < kRecords; ++i)
    {
        Ref<Game::ShipExtraData> c = Game::ShipExtraData::New();
        c->nation = Game::Faction(1 + i % 3);
        c->name = String::FromUTF8(kNames[i % 5]);
        c->cost = 40 + i % 60;
        c->available = (i % 4) != 0;
        c->items = System::Collections::Generic::List<int32_t>::New();
        for (int32_t k = 0; k < i % 4; ++k)
            c->items->Add(1 + k);
        (*roster->captains)[i] = c;
    }
    return roster;
}

void Collect(benchmark::State& state)
{
    state.PauseTiming();
    scriptrt::GCCollect();
    state.ResumeTiming();
}

void BM_JsonHelperRoundTrip(benchmark::State& state)
{
    if (!EnsureEngine())
        return state.SkipWithError("the script runtime did not start");
    Ref<Roster> roster = MakeRoster();
    for (auto _ : state)
    {
        Ref<String> text = Game::JsonHelper::ToJson(roster);
        Ref<Roster> back = Game::JsonHelper::FromJson<Roster>(text);
        benchmark::DoNotOptimize(back.get());
        Collect(state);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_JsonHelperRoundTrip)->Unit(benchmark::kMillisecond);

void BM_JsonUtilityRoundTrip(benchmark::State& state)
{
    if (!EnsureEngine())
        return state.SkipWithError("the script runtime did not start");
    Ref<Roster> roster = MakeRoster();
    for (auto _ : state)
    {
        Ref<String> text = QuellinEngine::JsonUtility::ToJson(roster);
        Ref<Roster> back = QuellinEngine::JsonUtility::FromJson<Roster>(text);
        benchmark::DoNotOptimize(back.get());
        Collect(state);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_JsonUtilityRoundTrip)->Unit(benchmark::kMillisecond);

void BM_JsonHelperToJson(benchmark::State& state)
{
    if (!EnsureEngine())
        return state.SkipWithError("the script runtime did not start");
    Ref<Roster> roster = MakeRoster();
    int64_t length = 0;
    for (auto _ : state)
    {
        Ref<String> text = Game::JsonHelper::ToJson(roster);
        length = text->get_Length();
        benchmark::DoNotOptimize(text.get());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["chars"] = static_cast<double>(length);
}
BENCHMARK(BM_JsonHelperToJson)->Unit(benchmark::kMillisecond);

void BM_JsonHelperFromJson(benchmark::State& state)
{
    if (!EnsureEngine())
        return state.SkipWithError("the script runtime did not start");
    Ref<String> text = Game::JsonHelper::ToJson(MakeRoster());
    for (auto _ : state)
    {
        Ref<Roster> back = Game::JsonHelper::FromJson<Roster>(text);
        benchmark::DoNotOptimize(back.get());
        Collect(state);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_JsonHelperFromJson)->Unit(benchmark::kMillisecond);
} // namespace
