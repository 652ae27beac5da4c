// The game's data lists: CsvReader.Parse of a 1 MB captain-style list (rows of four cells, one in
// eight with a quoted cell holding a comma and an escaped quote), against a plain scan of the same
// text that only counts commas and line feeds.
#include <algorithm>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/Lists/CsvReader.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
using scriptrt::Ref;

void EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    StartBenchEngine(options);
}

constexpr size_t kListBytes = 1 << 20;

// About 1 MB of list text, built once (a static: the collector sees it).
Ref<System::String>& ListText()
{
    static Ref<System::String> text;
    if (text == nullptr)
    {
        std::string csv = "Faction,Rating,Name,Available\n";
        const char* factions[] = {"Aldren", "Brevik", "Calmora", "Dustan"};
        for (int row = 0; csv.size() < kListBytes; ++row)
        {
            csv += factions[row % 4];
            csv += ',' + std::to_string(row % 101) + ',';
            csv += row % 8 == 0 ? "\"Harcourt, \"\"Ned\"\" " + std::to_string(row) + "\""
                                : "Captain " + std::to_string(row);
            csv += row % 3 == 0 ? ",FALSE\r\n" : ",TRUE\n";
        }
        text = System::String::FromUTF8(csv);
    }
    return text;
}

void BM_CsvReaderParse(benchmark::State& state)
{
    EnsureEngine();
    Ref<System::String> text = ListText();
    int64_t rows = 0;
    const int64_t collectionsBefore = scriptrt::GCCollectionCount();
    for (auto _ : state)
    {
        Ref<Game::CsvReader::Rows> parsed = Game::CsvReader::Parse(text);
        rows = parsed->get_Count();
        benchmark::DoNotOptimize(parsed.object());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text->get_Length()));
    state.counters["rows"] = double(rows);
    // How often the collector ran per parse: its marking and sweeping are part of the time measured.
    state.counters["collections"] =
        double(scriptrt::GCCollectionCount() - collectionsBefore) / double(std::max<int64_t>(state.iterations(), 1));
}
// The warm-up lets the collector's heap reach its working size first, so page faults of its growth
// are not measured as parsing.
BENCHMARK(BM_CsvReaderParse)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);

void BM_PlainScanCommasAndLineFeeds(benchmark::State& state)
{
    EnsureEngine();
    Ref<System::String> text = ListText();
    for (auto _ : state)
    {
        const char16_t* chars = text->Chars();
        const int32_t length = text->get_Length();
        int64_t commas = 0, lineFeeds = 0;
        for (int32_t i = 0; i < length; ++i)
        {
            commas += chars[i] == u',';
            lineFeeds += chars[i] == u'\n';
        }
        benchmark::DoNotOptimize(commas);
        benchmark::DoNotOptimize(lineFeeds);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text->get_Length()));
}
BENCHMARK(BM_PlainScanCommasAndLineFeeds)->Unit(benchmark::kMillisecond);
} // namespace
