// The backend store over a file of the test's own: every operation's answers and codes, device
// and e-mail identities, what is kept of secrets, the merge write, search clauses over a fixture of
// thirty entries, hostile names, a second process on the same file, and a newer schema.
#include "Kits/BackendStore/Store.h"
#include "Tests/Support/ChildProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;
using namespace backend;

namespace
{
const std::string kKey = "test-game-key";

fs::path FreshFolder(const char* name)
{
    const fs::path folder =
        fs::temp_directory_path() / ("quellin-backendstore-" + std::string(name) + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Every row of every table, as text: what "the database is unchanged" compares.
std::string DumpDatabase(const fs::path& file)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        sqlite3_close(db);
        return "<unreadable>";
    }
    for (const char* table : {"gamers", "identities", "sessions", "objects", "scores", "push_registrations", "outbox"})
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM " + std::string(table) + " ORDER BY rowid").c_str(), -1, &s, nullptr);
        out += std::string(table) + ":\n";
        while (s && sqlite3_step(s) == SQLITE_ROW)
        {
            for (int c = 0; c < sqlite3_column_count(s); ++c)
            {
                const unsigned char* t = sqlite3_column_text(s, c);
                out += t ? reinterpret_cast<const char*>(t) : "NULL";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = FreshFolder("store");
        file = folder / "backend.sqlite";
        std::string error;
        ASSERT_TRUE(store.Open(Options(), &error)) << error;
        const Answer a = store.SignInWithDevice(kKey, "device-of-gamer-a-0000000000000000");
        ASSERT_TRUE(a.Ok()) << a.reason;
        sessionA = a.session;
        gamerA = store.GetGamer(kKey, sessionA).gamer.gamerId;
    }
    void TearDown() override
    {
        store.Close();
        fs::remove_all(folder);
    }
    StoreOptions Options() const
    {
        StoreOptions o;
        o.path = file.string();
        o.apiKey = kKey;
        o.passwordIterations = 1000;
        return o;
    }
    std::string NewDeviceGamer(const std::string& device) { return store.SignInWithDevice(kKey, device).session; }

    fs::path folder;
    fs::path file;
    Store store;
    std::string sessionA;
    std::string gamerA;
};
} // namespace

TEST_F(StoreTest, EachOperationAnswersItsCode)
{
    const Answer account = store.CreateEmailAccount(kKey, "taken@example.org", "secret-1", "secret-1", "", "Taker");
    ASSERT_TRUE(account.Ok()) << account.reason;
    ASSERT_TRUE(store.WriteObjectA(kKey, sessionA, "cards", "card", R"({"Level":2})").Ok());

    struct Row
    {
        const char* what;
        std::function<Answer()> call;
        int32_t status;
    };
    const std::string s = sessionA;
    const std::vector<Row> rows = {
        {"ping", [&] { return store.Ping(kKey); }, kOk},
        {"ping, wrong key", [&] { return store.Ping("other-game"); }, kUnauthorized},
        {"ping, empty key", [&] { return store.Ping(""); }, kUnauthorized},
        {"device sign-in, wrong key", [&] { return store.SignInWithDevice("x", "device"); }, kUnauthorized},
        {"device sign-in, empty identifier", [&] { return store.SignInWithDevice(kKey, ""); }, kBadRequest},
        {"e-mail sign-in", [&] { return store.SignInWithEmail(kKey, "taken@example.org", "secret-1"); }, kOk},
        {"e-mail sign-in, wrong password", [&] { return store.SignInWithEmail(kKey, "taken@example.org", "secret-2"); },
         kBadRequest},
        {"e-mail sign-in, unknown address",
         [&] { return store.SignInWithEmail(kKey, "nobody@example.org", "secret-1"); }, kBadRequest},
        {"e-mail sign-in, empty password", [&] { return store.SignInWithEmail(kKey, "taken@example.org", ""); },
         kBadRequest},
        {"account, address taken",
         [&] { return store.CreateEmailAccount(kKey, "taken@example.org", "pw", "pw", "", "Two"); }, kConflict},
        {"account, confirmation differs",
         [&] { return store.CreateEmailAccount(kKey, "new@example.org", "pw", "pW", "", "Two"); }, kBadRequest},
        {"account, not an address",
         [&] { return store.CreateEmailAccount(kKey, "new.example.org", "pw", "pw", "", ""); }, kBadRequest},
        {"account, wrong key", [&] { return store.CreateEmailAccount("x", "new@example.org", "pw", "pw", "", ""); },
         kUnauthorized},
        {"account for a gamer, bad session",
         [&] { return store.CreateEmailAccountForGamer(kKey, "new@example.org", "pw", "pw", "", "", "0123"); },
         kUnauthorized},
        {"mail request", [&] { return store.SendEmailRequest(kKey, "taken@example.org"); }, kOk},
        {"mail request, empty address", [&] { return store.SendEmailRequest(kKey, ""); }, kBadRequest},
        {"attach device, no session", [&] { return store.AttachDevice(kKey, "", "device"); }, kUnauthorized},
        {"attach e-mail, not an address", [&] { return store.AttachEmail(kKey, s, "no-at-sign"); }, kBadRequest},
        {"session check", [&] { return store.CheckSession(kKey, s); }, kOk},
        {"session check, unknown token", [&] { return store.CheckSession(kKey, "00000000000000000000000000000000"); },
         kUnauthorized},
        {"session check, wrong key", [&] { return store.CheckSession("x", s); }, kUnauthorized},
        {"gamer", [&] { return store.GetGamer(kKey, s); }, kOk},
        {"nickname", [&] { return store.SetNickname(kKey, s, "Captain"); }, kOk},
        {"read", [&] { return store.ReadObject(kKey, s, "cards", "card"); }, kOk},
        {"read, absent key", [&] { return store.ReadObject(kKey, s, "cards", "other"); }, kNotFound},
        {"read, absent collection", [&] { return store.ReadObject(kKey, s, "profiles", "card"); }, kNotFound},
        {"read part", [&] { return store.ReadObjectPart(kKey, s, "cards", "card", "Level"); }, kOk},
        {"read part, absent member", [&] { return store.ReadObjectPart(kKey, s, "cards", "card", "Points"); },
         kNotFound},
        {"read part, hostile member", [&] { return store.ReadObjectPart(kKey, s, "cards", "card", "a'b"); },
         kBadRequest},
        {"write, not JSON", [&] { return store.WriteObjectA(kKey, s, "cards", "card", "{Level:"); }, kBadRequest},
        {"write, empty key", [&] { return store.WriteObjectA(kKey, s, "cards", "", "{}"); }, kBadRequest},
        {"merge, not an object", [&] { return store.WriteObjectB(kKey, s, "cards", "card", "[1]"); }, kBadRequest},
        {"write, wrong session", [&] { return store.WriteObjectA(kKey, "ab", "cards", "card", "{}"); }, kUnauthorized},
        {"delete, absent", [&] { return store.DeleteObject(kKey, s, "cards", "other"); }, kNotFound},
        {"search, hostile collection", [&] { return store.SearchObjects(kKey, s, "cards;--", {}); }, kBadRequest},
        {"score", [&] { return store.SubmitScore(kKey, s, "points", 10); }, kOk},
        {"score, hostile board", [&] { return store.SubmitScore(kKey, s, "points x", 10); }, kBadRequest},
        {"leaderboard", [&] { return store.GetLeaderboard(kKey, s, "points", 10, 0); }, kOk},
        {"leaderboard, negative count", [&] { return store.GetLeaderboard(kKey, s, "points", -1, 0); }, kBadRequest},
        {"push",
         [&] {
             return store.RegisterPush(kKey, s, "push-token", {"a", "b"});
         },
         kOk},
        {"push, empty token", [&] { return store.RegisterPush(kKey, s, "", {}); }, kBadRequest},
        {"delete", [&] { return store.DeleteObject(kKey, s, "cards", "card"); }, kOk},
    };
    for (const Row& row : rows)
    {
        const Answer a = row.call();
        EXPECT_EQ(a.status, row.status) << row.what << ": " << a.reason;
        EXPECT_EQ(a.reason.empty(), a.status == kOk) << row.what << ": a failure names its reason";
    }
    EXPECT_EQ(store.Outbox(),
              (std::vector<std::pair<std::string, std::string>>{{"taken@example.org", "e-mail confirmation"}}));
}

TEST_F(StoreTest, ADatabaseFailureAnswers500WithItsReason)
{
    StoreOptions o = Options();
    o.busyTimeoutMs = 20;
    ASSERT_TRUE(store.Open(o, nullptr));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Answer a = store.WriteObjectA(kKey, sessionA, "cards", "card", "{}");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(a.status, kServerError);
    EXPECT_NE(a.reason.find("locked"), std::string::npos) << a.reason;
    EXPECT_TRUE(store.WriteObjectA(kKey, sessionA, "cards", "card", "{}").Ok()) << "the lock's end ends the failure";
}

TEST_F(StoreTest, DeviceSignInFindsItsGamerAndOnlyANewGamerHasEqualTimes)
{
    const Gamer first = store.GetGamer(kKey, sessionA).gamer;
    EXPECT_EQ(first.createdMs, first.lastSignInMs) << "created by this sign-in";
    EXPECT_EQ(first.gamerId.size(), 32u);
    ASSERT_EQ(first.identities.size(), 1u);
    EXPECT_EQ(first.identities[0].kind, kDeviceIdentity);

    const std::string again = NewDeviceGamer("device-of-gamer-a-0000000000000000");
    ASSERT_FALSE(again.empty());
    EXPECT_NE(again, sessionA) << "each sign-in is a session of its own";
    const Gamer second = store.GetGamer(kKey, again).gamer;
    EXPECT_EQ(second.gamerId, first.gamerId);
    EXPECT_GT(second.lastSignInMs, second.createdMs) << "even within the same millisecond";
    EXPECT_TRUE(store.CheckSession(kKey, sessionA).Ok()) << "the earlier session stays valid";

    const std::string other = NewDeviceGamer("another-device");
    EXPECT_NE(store.GetGamer(kKey, other).gamer.gamerId, first.gamerId);
}

TEST_F(StoreTest, AnAccountGivenToTheSignedInGamerKeepsItsIdAndData)
{
    ASSERT_TRUE(store.WriteObjectA(kKey, sessionA, "profile", "p", R"({"Points":7})").Ok());
    EXPECT_TRUE(store.AttachDevice(kKey, sessionA, "device-of-gamer-a-0000000000000000").yes) << "its own";
    const std::string other = NewDeviceGamer("another-device");
    EXPECT_FALSE(store.AttachDevice(kKey, sessionA, "another-device").yes) << "another gamer's";

    const Answer account =
        store.CreateEmailAccountForGamer(kKey, "a@example.org", "pw-a", "pw-a", "", "Alpha", sessionA);
    ASSERT_TRUE(account.Ok()) << account.reason;
    const Gamer g = store.GetGamer(kKey, account.session).gamer;
    EXPECT_EQ(g.gamerId, gamerA);
    EXPECT_EQ(g.email, "a@example.org");
    EXPECT_EQ(g.nickname, "Alpha");
    ASSERT_EQ(g.identities.size(), 2u);
    EXPECT_EQ(g.identities[1].kind, kEmailIdentity);

    const Answer byMail = store.SignInWithEmail(kKey, "a@example.org", "pw-a");
    ASSERT_TRUE(byMail.Ok()) << byMail.reason;
    EXPECT_EQ(store.ReadObjectPart(kKey, byMail.session, "profile", "p", "Points").json, "7");

    EXPECT_FALSE(store.AttachEmail(kKey, other, "a@example.org").yes) << "the address is taken";
    EXPECT_TRUE(store.AttachEmail(kKey, other, "b@example.org").yes);
    EXPECT_EQ(store.SignInWithEmail(kKey, "b@example.org", "anything").status, kBadRequest)
        << "an address attached without a password signs nobody in";
    EXPECT_TRUE(store.CreateEmailAccountForGamer(kKey, "b@example.org", "pw-b", "pw-b", "", "", other).Ok())
        << "its own gamer gives it a password";
    EXPECT_EQ(store.CreateEmailAccountForGamer(kKey, "c@example.org", "pw", "pw", "", "", other).status, kConflict)
        << "one address per gamer";
}

TEST_F(StoreTest, PasswordsAndTokensAreKeptOnlyAsSaltedHashes)
{
    const Answer one = store.CreateEmailAccount(kKey, "one@example.org", "hunter2-hunter2", "hunter2-hunter2", "", "");
    const Answer two = store.CreateEmailAccount(kKey, "two@example.org", "hunter2-hunter2", "hunter2-hunter2", "", "");
    ASSERT_TRUE(one.Ok() && two.Ok());
    EXPECT_EQ(one.session.size(), 32u) << "128 random bits as hex";
    store.Close();
    std::string raw;
    {
        std::ifstream in(file, std::ios::binary);
        raw.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (fs::exists(file.string() + "-wal"))
    {
        std::ifstream in(file.string() + "-wal", std::ios::binary);
        raw.append(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(raw.find("hunter2"), std::string::npos) << "no password in the file";
    EXPECT_EQ(raw.find(one.session), std::string::npos) << "no session token in the file";
    EXPECT_EQ(raw.find(sessionA), std::string::npos);

    std::set<std::string> hashes;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT password_hash, salt, iterations FROM identities WHERE kind=2", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
    {
        hashes.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        EXPECT_EQ(sqlite3_column_int(s, 2), 1000) << "the round count is kept with the hash";
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_EQ(hashes.size(), 2u) << "the same password under two salts";
}

TEST_F(StoreTest, MergeWriteSetsTheGivenMembersAndKeepsTheOthers)
{
    struct Row
    {
        const char* stored; // nullptr: no object yet
        const char* given;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {nullptr, R"({"GamerId":"g1"})", R"({"GamerId":"g1"})"},
        {R"({"a":1,"b":2})", R"({"b":3,"c":4})", R"({"a":1,"b":3,"c":4})"},
        {R"({"a":{"x":1,"y":2}})", R"({"a":{"x":5}})", R"({"a":{"x":5}})"},
        {R"({"a":1})", R"({})", R"({"a":1})"},
        {R"({"a":1})", R"({"a":null})", R"({"a":null})"},
        {R"([1,2])", R"({"a":1})", R"({"a":1})"},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        const std::string key = "k" + std::to_string(n++);
        if (row.stored)
        {
            ASSERT_TRUE(store.WriteObjectA(kKey, sessionA, "recent", key, row.stored).Ok());
        }
        const int64_t before = NowMs();
        const Answer w = store.WriteObjectB(kKey, sessionA, "recent", key, row.given);
        ASSERT_TRUE(w.Ok()) << w.reason;
        const Answer r = store.ReadObject(kKey, sessionA, "recent", key);
        EXPECT_EQ(r.json, row.expected) << row.given;
        EXPECT_GE(r.timeMs, before) << "the merge stamps the time";
    }
    ASSERT_TRUE(store.WriteObjectA(kKey, sessionA, "recent", "k1", R"({"z":0})").Ok());
    EXPECT_EQ(store.ReadObject(kKey, sessionA, "recent", "k1").json, R"({"z":0})") << "the first form replaces";
}

TEST_F(StoreTest, SearchClausesAllHoldOverThirtyEntries)
{
    // Three gamers with ten entries each: entry i has Time 1000 + i, Open when i is even, Direct
    // when i % 3 == 0, Version "v1" but "v2" for i == 9, Room "room<i>" and a Target for direct ones.
    std::vector<std::string> sessions = {sessionA, NewDeviceGamer("device-b"), NewDeviceGamer("device-c")};
    std::vector<std::string> gamers;
    for (const std::string& s : sessions)
        gamers.push_back(store.GetGamer(kKey, s).gamer.gamerId);
    for (size_t g = 0; g < 3; ++g)
        for (int i = 0; i < 10; ++i)
        {
            const std::string json = "{\"Time\":" + std::to_string(1000 + i) +
                                     ",\"Open\":" + (i % 2 == 0 ? "true" : "false") +
                                     ",\"Direct\":" + (i % 3 == 0 ? "true" : "false") + ",\"Version\":\"" +
                                     (i == 9 ? "v2" : "v1") + "\",\"Room\":\"room" + std::to_string(i) +
                                     "\",\"Target\":" + (i % 3 == 0 ? "\"" + gamers[(g + 1) % 3] + "\"" : "null") +
                                     ",\"Count\":" + std::to_string(i) + ".5}";
            ASSERT_TRUE(store.WriteObjectA(kKey, sessions[g], "entries", "e" + std::to_string(i), json).Ok());
        }
    ASSERT_TRUE(store.WriteObjectA(kKey, sessionA, "cards", "e0", R"({"Open":true})").Ok()) << "another collection";

    struct Row
    {
        const char* what;
        std::vector<Clause> clauses;
        int64_t total;
    };
    const std::vector<Row> rows = {
        {"everything", {}, 30},
        {"open", {Clause::Bool("Open", true)}, 15},
        {"closed", {Clause::Bool("Open", false)}, 15},
        {"open and not direct", {Clause::Bool("Open", true), Clause::Bool("Direct", false)}, 9},
        {"version", {Clause::Text("Version", "v2")}, 3},
        {"a text is not a bool", {Clause::Text("Open", "true")}, 0},
        {"a bool is not a text", {Clause::Bool("Version", true)}, 0},
        {"range, both ends included", {Clause::Range("Time", 1002, 1004)}, 9},
        {"range, empty", {Clause::Range("Time", 1004, 1002)}, 0},
        {"range over a fraction", {Clause::Range("Count", 0, 100)}, 0},
        {"range over an absent member", {Clause::Range("Missing", 0, 5000)}, 0},
        {"owner is", {Clause::OwnerIs(gamers[1])}, 10},
        {"owner is not", {Clause::OwnerIsNot(gamers[1])}, 20},
        {"owner is, unknown", {Clause::OwnerIs("nobody")}, 0},
        {"challenges to gamer b",
         {Clause::Text("Target", gamers[1]), Clause::Bool("Direct", true), Clause::OwnerIsNot(gamers[1])},
         4},
        {"a null member equals no text", {Clause::Text("Target", "null")}, 0},
        {"five clauses",
         {Clause::Range("Time", 1000, 1008), Clause::Bool("Open", true), Clause::Bool("Direct", false),
          Clause::Text("Version", "v1"), Clause::OwnerIsNot(gamers[0])},
         6},
    };
    for (const Row& row : rows)
    {
        const Answer a = store.SearchObjects(kKey, sessions[1], "entries", Query{row.clauses});
        ASSERT_TRUE(a.Ok()) << row.what << ": " << a.reason;
        EXPECT_EQ(a.search.total, row.total) << row.what;
        EXPECT_EQ(a.search.count, std::min<int64_t>(row.total, kMaxSearchItems)) << row.what;
        EXPECT_EQ(int64_t(a.search.items.size()), a.search.count) << row.what;
        for (size_t i = 1; i < a.search.items.size(); ++i)
            EXPECT_GE(a.search.items[i - 1].timeMs, a.search.items[i].timeMs) << row.what << ": newest first";
    }
    const Answer mine = store.SearchObjects(kKey, sessionA, "entries",
                                            Query{{Clause::OwnerIs(gamers[2]), Clause::Range("Time", 1003, 1003)}});
    ASSERT_EQ(mine.search.items.size(), 1u);
    EXPECT_EQ(mine.search.items[0].key, "e3");
    EXPECT_EQ(mine.search.items[0].ownerGamerId, gamers[2]);
    EXPECT_NE(mine.search.items[0].json.find("\"Room\":\"room3\""), std::string::npos);
}

TEST_F(StoreTest, AHostileNameIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(store.WriteObjectA(kKey, sessionA, "entries", "e", R"({"Open":true})").Ok());
    store.Close();
    const std::string before = DumpDatabase(file);
    ASSERT_TRUE(store.Open(Options(), nullptr));
    const std::vector<std::string> names = {
        "Open') OR 1=1 --",     "Open\" OR \"1\"=\"1", "a.b", "$", "1st", "", "Room]", "x y", "é",
        std::string("a\0b", 3), std::string(65, 'a')};
    for (const std::string& name : names)
    {
        EXPECT_EQ(store.SearchObjects(kKey, sessionA, "entries", Query{{Clause::Bool(name, true)}}).status, kBadRequest)
            << name;
        EXPECT_EQ(store.SearchObjects(kKey, sessionA, "entries", Query{{Clause::Range(name, 0, 1)}}).status,
                  kBadRequest)
            << name;
        EXPECT_EQ(store.WriteObjectA(kKey, sessionA, name, "k", "{}").status, kBadRequest) << name;
        EXPECT_EQ(store.DeleteObject(kKey, sessionA, name, "e").status, kBadRequest) << name;
    }
    // Values are bound, so hostile values are only texts that match nothing.
    EXPECT_EQ(
        store.SearchObjects(kKey, sessionA, "entries", Query{{Clause::Text("Open", "') OR 1=1 --")}}).search.total, 0);
    EXPECT_EQ(store.SearchObjects(kKey, sessionA, "entries", Query{{Clause::OwnerIs("' OR ''='")}}).search.total, 0);
    store.Close();
    EXPECT_EQ(DumpDatabase(file), before);
}

TEST_F(StoreTest, TheBoardKeepsEachGamersBestScoreAndRanksThem)
{
    const std::string b = NewDeviceGamer("device-b");
    const std::string c = NewDeviceGamer("device-c");
    ASSERT_TRUE(store.SetNickname(kKey, b, "Bravo").Ok());
    struct Row
    {
        std::string session;
        int64_t score;
        int64_t kept;
        int64_t rank;
        bool improved;
    };
    const std::vector<Row> rows = {
        {sessionA, 50, 50, 1, true}, {b, 70, 70, 1, true},        {sessionA, 40, 50, 2, false},
        {c, 50, 50, 2, true},        {sessionA, 90, 90, 1, true},
    };
    for (const Row& row : rows)
    {
        const Answer a = store.SubmitScore(kKey, row.session, "points", row.score);
        ASSERT_TRUE(a.Ok()) << a.reason;
        EXPECT_EQ(a.score.score, row.kept) << row.score;
        EXPECT_EQ(a.score.rank, row.rank) << row.score;
        EXPECT_EQ(a.score.improved, row.improved) << row.score;
    }
    const Answer board = store.GetLeaderboard(kKey, c, "points", 2, 1);
    ASSERT_EQ(board.board.size(), 2u);
    EXPECT_EQ(board.board[0].nickname, "Bravo");
    EXPECT_EQ(board.board[0].rank, 2);
    EXPECT_EQ(board.board[0].score, 70);
    EXPECT_EQ(board.board[1].rank, 3);
    EXPECT_TRUE(store.GetLeaderboard(kKey, c, "other", 10, 0).board.empty());
}

TEST_F(StoreTest, ANewerSchemaIsRefusedAndTheFileLeftAsItWas)
{
    store.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA user_version=2", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string before = DumpDatabase(file);
    const auto size = fs::file_size(file);
    const auto stamp = fs::last_write_time(file);

    std::string error;
    Store again;
    EXPECT_FALSE(again.Open(Options(), &error));
    EXPECT_NE(error.find("schema version 2"), std::string::npos) << error;
    EXPECT_FALSE(again.IsOpen());
    EXPECT_EQ(again.Ping(kKey).status, kServerError) << "a refused store answers nothing but failures";
    EXPECT_EQ(fs::file_size(file), size);
    EXPECT_EQ(fs::last_write_time(file), stamp);
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    EXPECT_EQ(DumpDatabase(file), before);
}

TEST_F(StoreTest, OpenRefusesWhatCannotBeAStore)
{
    std::string error;
    Store other;
    StoreOptions o = Options();
    o.apiKey.clear();
    EXPECT_FALSE(other.Open(o, &error));
    o = Options();
    o.path = (folder / "missing" / "backend.sqlite").string();
    EXPECT_FALSE(other.Open(o, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    const fs::path junk = folder / "junk.sqlite";
    std::ofstream(junk) << "this is not a database, just some text that is long enough to be a header, really";
    o.path = junk.string();
    EXPECT_FALSE(other.Open(o, &error));
}

// Run by the next test in a process of its own: signs in on the file the environment names and
// publishes one entry.
TEST(StoreSecondProcess, PublishesAnEntry)
{
    const char* path = std::getenv("QUELLIN_BACKENDSTORE_SHARED");
    if (!path)
        GTEST_SKIP() << "run by StoreTest.ASecondProcessOnTheFileSeesTheFirstsWrites";
    Store store;
    StoreOptions o;
    o.path = path;
    o.apiKey = kKey;
    o.passwordIterations = 1000;
    std::string error;
    ASSERT_TRUE(store.Open(o, &error)) << error;
    const Answer a = store.SignInWithDevice(kKey, "device-of-the-second-process");
    ASSERT_TRUE(a.Ok()) << a.reason;
    ASSERT_TRUE(store.WriteObjectA(kKey, a.session, "entries", "entry", R"({"Open":true,"Room":"theirs"})").Ok());
    const Answer seen = store.SearchObjects(kKey, a.session, "entries", Query{{Clause::Text("Room", "mine")}});
    ASSERT_EQ(seen.search.total, 1) << "it sees the first process's entry";
}

TEST_F(StoreTest, ASecondProcessOnTheFileSeesTheFirstsWrites)
{
    ASSERT_TRUE(store.WriteObjectA(kKey, sessionA, "entries", "entry", R"({"Open":true,"Room":"mine"})").Ok());
    const std::string path = file.string();
    const int status = RunChildProgram(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=StoreSecondProcess.PublishesAnEntry"},
        folder / "child.txt", folder, [&] { setenv("QUELLIN_BACKENDSTORE_SHARED", path.c_str(), 1); });
    ASSERT_EQ(status, 0) << ReadWholeFile(folder / "child.txt");
    const Answer a = store.SearchObjects(kKey, sessionA, "entries", Query{{Clause::Bool("Open", true)}});
    ASSERT_EQ(a.search.total, 2);
    EXPECT_EQ(a.search.items[0].json, R"({"Open":true,"Room":"theirs"})") << "the newer entry first";
    EXPECT_NE(a.search.items[0].ownerGamerId, gamerA);
}
