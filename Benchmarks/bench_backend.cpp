// Backend store benchmarks, on a file in the temporary folder.
//
// Row 1: the open-game search (fresh, open, not direct, same version, not mine) over 10,000
// stored match entries of 10,000 gamers through Store::SearchObjects, against the same query as
// one hand-written prepared statement whose rows are copied into plain structs. Items are
// searches.
//
// Row 2: 1,000 WriteObjectA calls of 200-byte records (each its own commit), against one
// hand-written prepared insert-or-replace of the same rows. Items are writes.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Kits/BackendStore/Store.h"

namespace
{
namespace fs = std::filesystem;
using namespace backend;

const std::string kKey = "bench-key";
constexpr int kEntries = 10000;
constexpr int kWrites = 1000;

struct Fixture
{
    fs::path folder;
    Store store;
    std::string session;
    std::string gamerId;
    int64_t now = 0;
    sqlite3* raw = nullptr;
    sqlite3_stmt* search = nullptr;
    sqlite3_stmt* insert = nullptr;
    int64_t gamerRow = 0;

    Fixture()
    {
        folder = fs::temp_directory_path() / ("quellin-bench-backend-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string file = (folder / "backend.sqlite").string();
        StoreOptions o;
        o.path = file;
        o.apiKey = kKey;
        o.passwordIterations = 1000;
        std::string error;
        if (!store.Open(o, &error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        session = store.SignInWithDevice(kKey, "bench-device").session;
        gamerId = store.GetGamer(kKey, session).gamer.gamerId;
        now = NowMs();
        // The other gamers and their entries, written in one transaction straight into the file.
        sqlite3_open(file.c_str(), &raw);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* g = nullptr;
        sqlite3_stmt* e = nullptr;
        sqlite3_prepare_v2(raw, "INSERT INTO gamers(gamer_id, created_ms, last_signin_ms) VALUES(?,0,0)", -1, &g,
                           nullptr);
        sqlite3_prepare_v2(
            raw, "INSERT INTO objects(gamer, collection, key, value, time_ms) VALUES(?,'entries','entry',?,?)", -1, &e,
            nullptr);
        for (int i = 0; i < kEntries; ++i)
        {
            const std::string id = "gamer" + std::to_string(i);
            sqlite3_bind_text(g, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(g);
            sqlite3_reset(g);
            const int64_t row = sqlite3_last_insert_rowid(raw);
            // A fifth fresh, half of those open and not direct, nearly all of the same version.
            const int64_t time = i % 5 == 0 ? now - (i % 20) * 1000 : now - 600000 - i;
            const std::string json =
                "{\"Time\":" + std::to_string(time) + ",\"Open\":" + (i % 2 == 0 ? "true" : "false") +
                ",\"OwnerInRoom\":false,\"OwnerPlayerId\":\"P" + std::to_string(i) + "\",\"OwnerGamerId\":\"" + id +
                "\",\"Room\":\"room" + std::to_string(i) + "\",\"Direct\":" + (i % 3 == 0 ? "true" : "false") +
                ",\"Target\":\"\",\"Version\":\"" + (i % 50 == 0 ? "1.4" : "1.5") + "\"}";
            sqlite3_bind_int64(e, 1, row);
            sqlite3_bind_text(e, 2, json.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(e, 3, time);
            sqlite3_step(e);
            sqlite3_reset(e);
        }
        sqlite3_finalize(g);
        sqlite3_finalize(e);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(raw, 5000);
        sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(
            raw,
            "SELECT o.key, o.time_ms, o.value, g.gamer_id, count(*) OVER () FROM objects o "
            "JOIN gamers g ON g.id=o.gamer WHERE o.collection='entries' "
            "AND json_type(o.value, '$.Time')='integer' AND json_extract(o.value, '$.Time') BETWEEN ? AND ? "
            "AND json_type(o.value, '$.Open')='true' AND json_type(o.value, '$.Direct')='false' "
            "AND json_extract(o.value, '$.Version')=? AND g.gamer_id<>? "
            "ORDER BY o.time_ms DESC, o.rowid LIMIT 10",
            -1, &search, nullptr);
        sqlite3_prepare_v2(raw,
                           "INSERT OR REPLACE INTO objects(gamer, collection, key, value, time_ms) VALUES(?,?,?,?,?)",
                           -1, &insert, nullptr);
        sqlite3_stmt* me = nullptr;
        sqlite3_prepare_v2(raw, "SELECT id FROM gamers WHERE gamer_id=?", -1, &me, nullptr);
        sqlite3_bind_text(me, 1, gamerId.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(me) == SQLITE_ROW)
            gamerRow = sqlite3_column_int64(me, 0);
        sqlite3_finalize(me);
    }
    ~Fixture()
    {
        sqlite3_finalize(search);
        sqlite3_finalize(insert);
        sqlite3_close(raw);
        store.Close();
        fs::remove_all(folder);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

Query OpenGames(const Fixture& f)
{
    return Query{{Clause::Range("Time", f.now - 30000, f.now), Clause::Bool("Open", true),
                  Clause::Bool("Direct", false), Clause::Text("Version", "1.5"), Clause::OwnerIsNot(f.gamerId)}};
}

void BM_StoreSearchOpenGames(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const Query query = OpenGames(f);
    int64_t total = 0;
    for (auto _ : state)
    {
        Answer a = f.store.SearchObjects(kKey, f.session, "entries", query);
        total = a.search.total;
        benchmark::DoNotOptimize(a);
    }
    state.counters["found"] = double(total);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSearchOpenGames)->Unit(benchmark::kMicrosecond);

struct PlainItem
{
    std::string key;
    int64_t time;
    std::string json;
    std::string owner;
};

void BM_PreparedSearchOpenGames(benchmark::State& state)
{
    Fixture& f = TheFixture();
    int64_t total = 0;
    for (auto _ : state)
    {
        std::vector<PlainItem> items;
        sqlite3_bind_int64(f.search, 1, f.now - 30000);
        sqlite3_bind_int64(f.search, 2, f.now);
        sqlite3_bind_text(f.search, 3, "1.5", -1, SQLITE_STATIC);
        sqlite3_bind_text(f.search, 4, f.gamerId.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(f.search) == SQLITE_ROW)
        {
            items.push_back({reinterpret_cast<const char*>(sqlite3_column_text(f.search, 0)),
                             sqlite3_column_int64(f.search, 1),
                             reinterpret_cast<const char*>(sqlite3_column_text(f.search, 2)),
                             reinterpret_cast<const char*>(sqlite3_column_text(f.search, 3))});
            total = sqlite3_column_int64(f.search, 4);
        }
        sqlite3_reset(f.search);
        benchmark::DoNotOptimize(items);
    }
    state.counters["found"] = double(total);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreparedSearchOpenGames)->Unit(benchmark::kMicrosecond);

std::string Record(int i)
{
    std::string json = "{\"Key\":\"r" + std::to_string(i) + "\",\"Payload\":\"";
    json.append(200 - json.size() - 2, 'x');
    return json + "\"}";
}

void BM_StoreWriteObjectA(benchmark::State& state)
{
    Fixture& f = TheFixture();
    std::vector<std::string> records;
    for (int i = 0; i < kWrites; ++i)
        records.push_back(Record(i));
    for (auto _ : state)
        for (int i = 0; i < kWrites; ++i)
            benchmark::DoNotOptimize(
                f.store.WriteObjectA(kKey, f.session, "results", "r" + std::to_string(i), records[size_t(i)]));
    state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_StoreWriteObjectA)->Unit(benchmark::kMillisecond);

void BM_PreparedInsertOrReplace(benchmark::State& state)
{
    Fixture& f = TheFixture();
    std::vector<std::string> records;
    for (int i = 0; i < kWrites; ++i)
        records.push_back(Record(i));
    for (auto _ : state)
        for (int i = 0; i < kWrites; ++i)
        {
            const std::string key = "r" + std::to_string(i);
            sqlite3_bind_int64(f.insert, 1, f.gamerRow);
            sqlite3_bind_text(f.insert, 2, "results", -1, SQLITE_STATIC);
            sqlite3_bind_text(f.insert, 3, key.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(f.insert, 4, records[size_t(i)].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(f.insert, 5, NowMs());
            benchmark::DoNotOptimize(sqlite3_step(f.insert));
            sqlite3_reset(f.insert);
        }
    state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_PreparedInsertOrReplace)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
