// The game's data tables: the first access to all seven (every cell parsed into its typed field),
// against parsing the same cell texts into plain structs with std::from_chars; and a row found by
// its key name, against a std::unordered_map lookup of the same text.
#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Generated/GameTables.h"
#include "scriptrt/GC.h"

namespace Game::GameCells
{
extern const std::u16string_view AircraftTableCells[];
extern const std::u16string_view PlayerLevelTableCells[];
extern const std::u16string_view MapTableCells[];
extern const std::u16string_view ShipTableCells[];
extern const std::u16string_view MissionTableCells[];
extern const std::u16string_view WeaponTableCells[];
extern const std::u16string_view AchievementTableCells[];
} // namespace Game::GameCells

namespace
{
using namespace Game;
using scriptrt::Ref;

void EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    StartBenchEngine(options);
}

struct TableCells
{
    const std::u16string_view* cells;
    const DataRowSchema* schema;
    int32_t rows;
};

std::vector<TableCells> AllTables()
{
    return {{GameCells::AircraftTableCells, &AircraftRow::Schema(), 4},
            {GameCells::PlayerLevelTableCells, &PlayerLevelRow::Schema(), 100},
            {GameCells::MapTableCells, &MapRow::Schema(), 29},
            {GameCells::ShipTableCells, &ShipRow::Schema(), 7},
            {GameCells::MissionTableCells, &MissionRow::Schema(), 53},
            {GameCells::WeaponTableCells, &WeaponRow::Schema(), 15},
            {GameCells::AchievementTableCells, &AchievementRow::Schema(), 76}};
}

int64_t CellCount()
{
    int64_t n = 0;
    for (const TableCells& t : AllTables())
        n += int64_t(t.rows) * t.schema->columnCount;
    return n;
}

void BM_FirstAccessAllTables(benchmark::State& state)
{
    EnsureEngine();
    for (auto _ : state)
    {
        AircraftTable::S().instance = nullptr;
        PlayerLevelTable::S().instance = nullptr;
        MapTable::S().instance = nullptr;
        ShipTable::S().instance = nullptr;
        MissionTable::S().instance = nullptr;
        WeaponTable::S().instance = nullptr;
        AchievementTable::S().instance = nullptr;
        benchmark::DoNotOptimize(AircraftTable::get_Instance().object());
        benchmark::DoNotOptimize(PlayerLevelTable::get_Instance().object());
        benchmark::DoNotOptimize(MapTable::get_Instance().object());
        benchmark::DoNotOptimize(ShipTable::get_Instance().object());
        benchmark::DoNotOptimize(MissionTable::get_Instance().object());
        benchmark::DoNotOptimize(WeaponTable::get_Instance().object());
        benchmark::DoNotOptimize(AchievementTable::get_Instance().object());
    }
    state.SetItemsProcessed(state.iterations() * CellCount());
    state.counters["cells"] = double(CellCount());
}
BENCHMARK(BM_FirstAccessAllTables)->Unit(benchmark::kMicrosecond);

// The reference: the same texts into plain structs, one value per cell, with std::from_chars.
struct PlainCell
{
    int32_t i = 0;
    float f = 0;
    bool b = false;
    std::string text;
    std::vector<int32_t> ints;
    std::vector<float> reals;
};

std::string_view Narrow(std::u16string_view s, char* buffer, size_t size)
{
    size_t n = 0;
    for (char16_t c : s)
        if (n < size)
            buffer[n++] = char(c);
    return {buffer, n};
}

std::string_view TrimAscii(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

void BM_PlainStructsFromChars(benchmark::State& state)
{
    const std::vector<TableCells> tables = AllTables();
    std::vector<PlainCell> out(static_cast<size_t>(CellCount()));
    char buffer[256];
    for (auto _ : state)
    {
        size_t k = 0;
        for (const TableCells& t : tables)
            for (int32_t r = 0; r < t.rows; ++r)
                for (int32_t c = 0; c < t.schema->columnCount; ++c)
                {
                    PlainCell& cell = out[k++];
                    cell = PlainCell();
                    const std::string_view s =
                        TrimAscii(Narrow(t.cells[r * t.schema->columnCount + c], buffer, sizeof buffer));
                    switch (t.schema->columns[c].type)
                    {
                        case DataColumnType::Text: cell.text.assign(s); break;
                        case DataColumnType::Integer: std::from_chars(s.data(), s.data() + s.size(), cell.i); break;
                        case DataColumnType::Real: std::from_chars(s.data(), s.data() + s.size(), cell.f); break;
                        case DataColumnType::Boolean: cell.b = s == "True" || s == "true"; break;
                        case DataColumnType::IntegerList:
                        case DataColumnType::RealList:
                            for (size_t start = 0; start <= s.size();)
                            {
                                size_t comma = s.find(',', start);
                                if (comma == std::string_view::npos)
                                    comma = s.size();
                                if (comma > start)
                                {
                                    if (t.schema->columns[c].type == DataColumnType::IntegerList)
                                    {
                                        int32_t v = 0;
                                        std::from_chars(s.data() + start, s.data() + comma, v);
                                        cell.ints.push_back(v);
                                    }
                                    else
                                    {
                                        float v = 0;
                                        std::from_chars(s.data() + start, s.data() + comma, v);
                                        cell.reals.push_back(v);
                                    }
                                }
                                start = comma + 1;
                            }
                            break;
                    }
                }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CellCount());
}
BENCHMARK(BM_PlainStructsFromChars)->Unit(benchmark::kMicrosecond);

// Row lookups by key name: every weapon key in turn.
void BM_GetTypedRowByName(benchmark::State& state)
{
    EnsureEngine();
    Ref<WeaponTable> table = WeaponTable::get_Instance();
    auto names = table->keys; // the key texts, in a managed array the collector sees
    int32_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(table->GetTypedRow((*names)[i]).object());
        i = i + 1 == names->get_Length() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTypedRowByName);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    EnsureEngine();
    Ref<WeaponTable> table = WeaponTable::get_Instance();
    std::unordered_map<std::u16string_view, int32_t> map;
    auto names = table->keys;
    for (int32_t i = 0; i < names->get_Length(); ++i)
        map.emplace((*names)[i]->View(), i);
    int32_t i = 0;
    for (auto _ : state)
    {
        // The text arrives as a script string, as a lookup's name does.
        auto it = map.find((*names)[i]->View());
        benchmark::DoNotOptimize(it->second);
        i = i + 1 == names->get_Length() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapLookup);
} // namespace
