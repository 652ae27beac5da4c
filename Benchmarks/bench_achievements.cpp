// The achievements' and the toolkit's hot paths: ReportProgress of a type that 3 of the 76
// achievements have, against a plain loop over a std::vector of 76 structs doing the same compare
// and add; and a JsonCodec decode of a 100 KB text, against RapidJSON's DOM parse of the same text.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Toolkit/JsonCodec.h"
#include "scriptrt/String.h"

namespace
{
using scriptrt::Ref;
using System::String;

constexpr int32_t kAchievements = 76;
constexpr int32_t kReportedType = 13;

void EnsureEngine()
{
    StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
}

// 76 achievements, types 0..27 in turn, so type 13 has three; goals out of reach, no platform ids.
Ref<Game::AchievementManager> LoadedManager()
{
    static Ref<Game::AchievementManager> manager = [] {
        auto rows = Game::AchievementManager::AchievementRows::New();
        for (int32_t i = 0; i < kAchievements; ++i)
        {
            const std::string cells[14] = {std::to_string(i),
                                           std::to_string(i % 28),
                                           "2000000000",
                                           "1",
                                           "TITLE_" + std::to_string(i),
                                           std::to_string(5000 + i),
                                           "",
                                           "",
                                           "",
                                           "0",
                                           "",
                                           "",
                                           "",
                                           "True"};
            auto array = scriptrt::Array<Ref<String>>::New(14);
            for (int c = 0; c < 14; ++c)
                (*array)[c] = String::FromUTF8(cells[c]);
            rows->Add(Game::AchievementRow::New(array));
        }
        Ref<Game::AchievementManager> m = Game::AchievementManager::get_Instance();
        m->LoadDefinitionsFrom(rows);
        return m;
    }();
    return manager;
}

void BM_ReportProgressThreeOfSeventySix(benchmark::State& state)
{
    EnsureEngine();
    Ref<Game::AchievementManager> manager = LoadedManager();
    for (auto _ : state)
        manager->ReportProgress(kReportedType, 1, true);
    benchmark::DoNotOptimize(manager->Achievements->get_Item(kReportedType)->Progress);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportProgressThreeOfSeventySix);

struct PlainAchievement
{
    int32_t type;
    int32_t goal;
    int32_t progress;
    bool enabled;
    bool unlocked;
};

void BM_PlainLoopOverSeventySixStructs(benchmark::State& state)
{
    std::vector<PlainAchievement> all;
    for (int32_t i = 0; i < kAchievements; ++i)
        all.push_back({i % 28, 2000000000, 0, true, false});
    int32_t type = kReportedType;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(type);
        for (PlainAchievement& a : all)
        {
            if (a.type != type)
                continue;
            if (!a.enabled)
                break;
            a.progress += 1;
            if (!a.unlocked && a.progress >= a.goal)
                a.unlocked = true;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoopOverSeventySixStructs);

// About 100 KB of typical save-game JSON: records with names, numbers, flags and small lists.
const std::string& HundredKilobytes()
{
    static const std::string text = [] {
        std::string s = "{\"version\":3,\"units\":[";
        for (int i = 0; s.size() < 100 * 1024; ++i)
        {
            if (i)
                s += ",";
            s += "{\"id\":" + std::to_string(i) + ",\"name\":\"Unit " + std::to_string(i) +
                 " \\u00e9\",\"health\":" + std::to_string(i % 100) + ".5,\"alive\":" + (i % 3 ? "true" : "false") +
                 ",\"position\":[" + std::to_string(i * 3) + "," + std::to_string(-i) +
                 ",0.25],\"tags\":[\"a\",\"b\"],\"captain\":null}";
        }
        return s + "]}";
    }();
    return text;
}

void BM_JsonCodecDecode100KB(benchmark::State& state)
{
    EnsureEngine();
    Ref<String> text = String::FromUTF8(HundredKilobytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(Game::JsonCodec::Decode(text).object());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(HundredKilobytes().size()));
}
BENCHMARK(BM_JsonCodecDecode100KB);

void BM_RapidJsonDomParse100KB(benchmark::State& state)
{
    const std::string& text = HundredKilobytes();
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RapidJsonDomParse100KB);
} // namespace
