#pragma once
// The game backend's store: gamers with their identities (kind 1 device, kind 2 e-mail), sessions,
// per-gamer JSON objects by collection and key, leaderboard scores, push registrations and an
// outbox of the mail the service would send. One SQLite file; several connections, in this
// process or others, share it (WAL journal, busy time-out).
//
//     backend::Store store;
//     std::string error;
//     if (!store.Open({"/path/backend.sqlite", "the game's key"}, &error)) ...
//     backend::Answer a = store.SignInWithDevice(key, deviceId);   // a.session: the token text
//     store.WriteObjectA(a.session, "cards", "card", R"({"Level":3})");
//
// Every operation answers a status: 200 done, 400 bad request or credentials, 401 wrong API key
// or session, 404 absent, 409 e-mail taken, 500 database failure (the reason names it). Outside
// input never changes a statement: values are bound, and collection and member names outside
// [A-Za-z_][A-Za-z0-9_]* are refused with 400. Passwords are kept only as salted PBKDF2-SHA256
// hashes and session tokens only as SHA-256 hashes; neither is ever logged or answered back except
// the token to the one who signed in. Not thread-safe: one thread per Store (Service runs one on
// its worker).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace backend
{
enum Status : int32_t
{
    kOk = 200,
    kBadRequest = 400,
    kUnauthorized = 401,
    kNotFound = 404,
    kConflict = 409,
    kServerError = 500,
};

enum IdentityKind : int32_t
{
    kDeviceIdentity = 1,
    kEmailIdentity = 2,
};

struct Identity
{
    int32_t kind = 0;
    std::string value; // the device identifier or the e-mail address
};

struct Gamer
{
    std::string gamerId;
    std::string nickname;
    std::string email; // empty without an e-mail identity
    std::vector<Identity> identities;
    int64_t createdMs = 0;
    int64_t lastSignInMs = 0;
};

struct Item
{
    std::string key;
    int64_t timeMs = 0;
    std::string json;
    std::string ownerGamerId;
};

struct SearchResult
{
    int64_t count = 0; // items answered, at most kMaxSearchItems
    int64_t total = 0; // every matching object
    std::vector<Item> items;
};

struct ScoreResult
{
    int64_t score = 0;     // the board's kept (best) score of the gamer
    int64_t rank = 0;      // 1-based
    bool improved = false; // the submitted score became the kept one
};

struct LeaderboardEntry
{
    int64_t rank = 0;
    std::string gamerId;
    std::string nickname;
    int64_t score = 0;
    int64_t timeMs = 0;
};

// The outcome of one operation; only the members of that operation's answer are filled.
struct Answer
{
    int32_t status = kOk;
    std::string reason;
    std::string session; // sign-in and account creation: the new session's token text
    Gamer gamer;
    bool yes = false;   // attach calls
    std::string json;   // object reads
    int64_t timeMs = 0; // object reads: the stored time stamp
    SearchResult search;
    ScoreResult score;
    std::vector<LeaderboardEntry> board;

    bool Ok() const { return status == kOk; }
};

// One clause of a search; all clauses of a query must hold.
struct Clause
{
    enum class Kind
    {
        kEqualsText, // member is the text `text`
        kEqualsBool, // member is true or false
        kInRange,    // member is an integer from `low` to `high`, both included
        kOwnerIs,    // the object belongs to gamer `text`
        kOwnerIsNot, // the object belongs to another gamer than `text`
    };
    Kind kind = Kind::kEqualsText;
    std::string member;
    std::string text;
    bool flag = false;
    int64_t low = 0;
    int64_t high = 0;

    static Clause Text(std::string member, std::string text);
    static Clause Bool(std::string member, bool flag);
    static Clause Range(std::string member, int64_t low, int64_t high);
    static Clause OwnerIs(std::string gamerId);
    static Clause OwnerIsNot(std::string gamerId);
};

struct Query
{
    std::vector<Clause> clauses;
};

struct StoreOptions
{
    std::string path;
    // The game's key; requests with another key are answered 401.
    std::string apiKey;
    // PBKDF2 rounds for new passwords (the count is kept with each hash, so it can change).
    uint32_t passwordIterations = 100000;
    // How long a connection waits for another one's write lock before answering 500.
    int32_t busyTimeoutMs = 5000;
};

constexpr int64_t kMaxSearchItems = 10;
// The schema this build writes; a file of a newer one is refused at open.
constexpr int32_t kSchemaVersion = 1;

// True for names usable as collections and JSON members: [A-Za-z_][A-Za-z0-9_]*.
bool IsSafeName(const std::string& name);
// Unix time in milliseconds.
int64_t NowMs();

class Store
{
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (creating when absent) the file and its schema. False with the reason when it cannot
    // be opened, or when it holds a newer schema than kSchemaVersion (nothing is written then).
    bool Open(const StoreOptions& options, std::string* error);
    void Close();
    bool IsOpen() const { return m_Db != nullptr; }

    // ---- Without a session (key: the caller's API key) ----
    Answer Ping(const std::string& key);
    Answer SignInWithDevice(const std::string& key, const std::string& deviceId);
    Answer SignInWithEmail(const std::string& key, const std::string& email, const std::string& password);
    Answer CreateEmailAccount(const std::string& key, const std::string& email, const std::string& password,
                              const std::string& confirmation, const std::string& extra, const std::string& nickname);
    // The same, the account going to the session's gamer (who keeps his id and data).
    Answer CreateEmailAccountForGamer(const std::string& key, const std::string& email, const std::string& password,
                                      const std::string& confirmation, const std::string& extra,
                                      const std::string& nickname, const std::string& session);
    // No mail leaves the machine: the address and purpose go to the outbox.
    Answer SendEmailRequest(const std::string& key, const std::string& email);
    // yes: the identifier now belongs to the session's gamer; no: another gamer has it.
    Answer AttachDevice(const std::string& key, const std::string& session, const std::string& deviceId);
    Answer AttachEmail(const std::string& key, const std::string& session, const std::string& email);

    // ---- Session calls ----
    Answer CheckSession(const std::string& key, const std::string& session);
    Answer GetGamer(const std::string& key, const std::string& session);
    Answer SetNickname(const std::string& key, const std::string& session, const std::string& nickname);
    // Keeps the gamer's best score on the board.
    Answer SubmitScore(const std::string& key, const std::string& session, const std::string& board, int64_t score);
    Answer GetLeaderboard(const std::string& key, const std::string& session, const std::string& board, int32_t count,
                          int32_t offset);
    Answer ReadObject(const std::string& key, const std::string& session, const std::string& collection,
                      const std::string& objectKey);
    // One member of the stored object (404 when the object or the member is absent).
    Answer ReadObjectPart(const std::string& key, const std::string& session, const std::string& collection,
                          const std::string& objectKey, const std::string& part);
    // Replaces the object (json: any JSON value).
    Answer WriteObjectA(const std::string& key, const std::string& session, const std::string& collection,
                        const std::string& objectKey, const std::string& json);
    // Merges the members of the given object into the stored one, creating it when absent.
    Answer WriteObjectB(const std::string& key, const std::string& session, const std::string& collection,
                        const std::string& objectKey, const std::string& json);
    Answer DeleteObject(const std::string& key, const std::string& session, const std::string& collection,
                        const std::string& objectKey);
    // The collection's objects of every gamer that match, newest first.
    Answer SearchObjects(const std::string& key, const std::string& session, const std::string& collection,
                         const Query& query);
    Answer RegisterPush(const std::string& key, const std::string& session, const std::string& token,
                        const std::vector<std::string>& segments);

    // What the outbox holds, oldest first (address, purpose); for tests and tools.
    std::vector<std::pair<std::string, std::string>> Outbox();

private:
    sqlite3_stmt* Prepare(const std::string& sql, std::string* error);
    Answer Check(const std::string& key);
    // The session's gamer row, or 0 with the answer set to 401 (or 500).
    int64_t SessionGamer(const std::string& key, const std::string& session, Answer& answer);
    Answer NewSession(int64_t gamerRow);
    bool ReadGamer(int64_t gamerRow, Gamer& gamer, std::string* error);
    Answer Fail(int32_t status, std::string reason);
    Answer DbFail(const char* what);
    bool Exec(const char* sql, std::string* error);
    bool EmailGamer(const std::string& email, int64_t& row, std::string& hash, std::string& salt, int64_t& rounds,
                    std::string* error);
    Answer CreateAccount(const std::string& key, const std::string& email, const std::string& password,
                         const std::string& confirmation, const std::string& nickname, int64_t gamerRow);
    Answer WriteObject(const std::string& key, const std::string& session, const std::string& collection,
                       const std::string& objectKey, const std::string& json, bool merge);

    sqlite3* m_Db = nullptr;
    StoreOptions m_Options;
    std::vector<std::pair<std::string, sqlite3_stmt*>> m_Statements; // prepared once, by text
    std::unordered_map<std::string, int64_t> m_KnownSessions;        // token hash to gamer row
};
} // namespace backend
