#include "Kits/BackendStore/Store.h"

#include <nettle/pbkdf2.h>
#include <nettle/sha2.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>
#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace backend
{
namespace
{
constexpr size_t kStatementCacheSize = 64;
constexpr size_t kMaxTextLength = 4096;

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS gamers(
    id INTEGER PRIMARY KEY,
    gamer_id TEXT NOT NULL UNIQUE,
    nickname TEXT NOT NULL DEFAULT '',
    created_ms INTEGER NOT NULL,
    last_signin_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS identities(
    kind INTEGER NOT NULL,
    value TEXT NOT NULL,
    gamer INTEGER NOT NULL REFERENCES gamers(id),
    password_hash TEXT,
    salt TEXT,
    iterations INTEGER,
    PRIMARY KEY(kind, value));
CREATE INDEX IF NOT EXISTS identities_by_gamer ON identities(gamer);
CREATE TABLE IF NOT EXISTS sessions(
    token_hash TEXT PRIMARY KEY,
    gamer INTEGER NOT NULL REFERENCES gamers(id),
    created_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS objects(
    gamer INTEGER NOT NULL REFERENCES gamers(id),
    collection TEXT NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    time_ms INTEGER NOT NULL,
    PRIMARY KEY(gamer, collection, key));
CREATE INDEX IF NOT EXISTS objects_by_collection ON objects(collection, time_ms);
CREATE TABLE IF NOT EXISTS scores(
    board TEXT NOT NULL,
    gamer INTEGER NOT NULL REFERENCES gamers(id),
    score INTEGER NOT NULL,
    time_ms INTEGER NOT NULL,
    PRIMARY KEY(board, gamer));
CREATE INDEX IF NOT EXISTS scores_by_board ON scores(board, score);
CREATE TABLE IF NOT EXISTS push_registrations(
    gamer INTEGER PRIMARY KEY REFERENCES gamers(id),
    token TEXT NOT NULL,
    segments TEXT NOT NULL,
    time_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS outbox(
    id INTEGER PRIMARY KEY,
    address TEXT NOT NULL,
    purpose TEXT NOT NULL,
    time_ms INTEGER NOT NULL);
)sql";

std::string Hex(const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i)
    {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

bool RandomBytes(uint8_t* out, size_t n)
{
    size_t done = 0;
    while (done < n)
    {
        const ssize_t got = getrandom(out + done, n - done, 0);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

std::string RandomHex128()
{
    uint8_t bytes[16];
    if (!RandomBytes(bytes, sizeof bytes))
        return {};
    return Hex(bytes, sizeof bytes);
}

std::string Sha256Hex(const std::string& text)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    return Hex(digest, sizeof digest);
}

std::string PasswordHash(const std::string& password, const std::string& salt, uint32_t rounds)
{
    uint8_t out[32];
    pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const uint8_t*>(password.data()), rounds, salt.size(),
                       reinterpret_cast<const uint8_t*>(salt.data()), sizeof out, out);
    return Hex(out, sizeof out);
}

bool SameText(const std::string& a, const std::string& b)
{
    // Compares every byte of the longer text so the time tells nothing of where they differ.
    const size_t n = std::max(a.size(), b.size());
    unsigned diff = unsigned(a.size() != b.size());
    for (size_t i = 0; i < n; ++i)
        diff |= unsigned(uint8_t(i < a.size() ? a[i] : 0) ^ uint8_t(i < b.size() ? b[i] : 0));
    return diff == 0;
}

bool IsEmailAddress(const std::string& email)
{
    if (email.empty() || email.size() > 254)
        return false;
    const size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == email.size() || email.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : email)
        if (c <= ' ' || c == 0x7f)
            return false;
    return true;
}

std::string ToJson(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Binds and steps one statement; resets it when it goes out of scope.
class Bound
{
public:
    explicit Bound(sqlite3_stmt* s) : m_S(s) {}
    ~Bound()
    {
        if (m_S)
        {
            sqlite3_reset(m_S);
            sqlite3_clear_bindings(m_S);
        }
    }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
    explicit operator bool() const { return m_S != nullptr; }
    Bound& Text(int i, const std::string& v)
    {
        sqlite3_bind_text(m_S, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Bound& Int(int i, int64_t v)
    {
        sqlite3_bind_int64(m_S, i, v);
        return *this;
    }
    Bound& Null(int i)
    {
        sqlite3_bind_null(m_S, i);
        return *this;
    }
    int Step() { return sqlite3_step(m_S); }
    int64_t ColInt(int c) { return sqlite3_column_int64(m_S, c); }
    bool ColIsNull(int c) { return sqlite3_column_type(m_S, c) == SQLITE_NULL; }
    std::string ColText(int c)
    {
        const unsigned char* t = sqlite3_column_text(m_S, c);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(m_S, c))) : std::string();
    }

private:
    sqlite3_stmt* m_S;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back unless committed.
class Transaction
{
public:
    explicit Transaction(sqlite3* db) : m_Db(db)
    {
        m_Began = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction()
    {
        if (m_Began && !m_Done)
            sqlite3_exec(m_Db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool Began() const { return m_Began; }
    bool Commit()
    {
        m_Done = sqlite3_exec(m_Db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        return m_Done;
    }

private:
    sqlite3* m_Db;
    bool m_Began = false;
    bool m_Done = false;
};
} // namespace

Clause Clause::Text(std::string member, std::string text)
{
    Clause c;
    c.kind = Kind::kEqualsText;
    c.member = std::move(member);
    c.text = std::move(text);
    return c;
}

Clause Clause::Bool(std::string member, bool flag)
{
    Clause c;
    c.kind = Kind::kEqualsBool;
    c.member = std::move(member);
    c.flag = flag;
    return c;
}

Clause Clause::Range(std::string member, int64_t low, int64_t high)
{
    Clause c;
    c.kind = Kind::kInRange;
    c.member = std::move(member);
    c.low = low;
    c.high = high;
    return c;
}

Clause Clause::OwnerIs(std::string gamerId)
{
    Clause c;
    c.kind = Kind::kOwnerIs;
    c.text = std::move(gamerId);
    return c;
}

Clause Clause::OwnerIsNot(std::string gamerId)
{
    Clause c;
    c.kind = Kind::kOwnerIsNot;
    c.text = std::move(gamerId);
    return c;
}

bool IsSafeName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// An object's address: a safe collection name and a key of bounded, non-zero length.
bool IsObjectAddress(const std::string& collection, const std::string& objectKey)
{
    return IsSafeName(collection) && !objectKey.empty() && objectKey.size() <= kMaxTextLength;
}

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Store::Store() = default;

Store::~Store()
{
    Close();
}

void Store::Close()
{
    m_KnownSessions.clear();
    for (auto& [text, stmt] : m_Statements)
        sqlite3_finalize(stmt);
    m_Statements.clear();
    if (m_Db)
        sqlite3_close(m_Db);
    m_Db = nullptr;
}

bool Store::Exec(const char* sql, std::string* error)
{
    char* message = nullptr;
    if (sqlite3_exec(m_Db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = message ? message : sqlite3_errmsg(m_Db);
    sqlite3_free(message);
    return false;
}

bool Store::Open(const StoreOptions& options, std::string* error)
{
    Close();
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        Close();
        return false;
    };
    if (options.apiKey.empty())
        return fail("the backend store needs the game's API key");
    if (options.passwordIterations == 0)
        return fail("the password hash needs at least one round");
    m_Options = options;
    if (sqlite3_open_v2(options.path.c_str(), &m_Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return fail("cannot open " + options.path + ": " + (m_Db ? sqlite3_errmsg(m_Db) : "out of memory"));
    sqlite3_busy_timeout(m_Db, options.busyTimeoutMs);
    sqlite3_extended_result_codes(m_Db, 1);

    // The version is read before anything is written, so a newer file stays exactly as it was.
    auto readVersion = [&](int32_t& version) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_Db, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK)
            return false;
        const bool ok = sqlite3_step(s) == SQLITE_ROW;
        version = ok ? sqlite3_column_int(s, 0) : 0;
        sqlite3_finalize(s);
        return ok;
    };
    int32_t version = 0;
    if (!readVersion(version))
        return fail(options.path + " is not a readable database: " + sqlite3_errmsg(m_Db));
    if (version > kSchemaVersion)
        return fail(options.path + " holds schema version " + std::to_string(version) + ", newer than " +
                    std::to_string(kSchemaVersion) + "; it is left untouched");

    std::string why;
    // In WAL mode a commit that skips its sync can be lost to a power cut, never corrupt the file.
    if (!Exec("PRAGMA journal_mode=WAL", &why) || !Exec("PRAGMA synchronous=NORMAL", &why) ||
        !Exec("PRAGMA foreign_keys=ON", &why))
        return fail("cannot set up " + options.path + ": " + why);
    Transaction t(m_Db);
    if (!t.Began())
        return fail(std::string("cannot lock ") + options.path + ": " + sqlite3_errmsg(m_Db));
    // Another process may have created it meanwhile.
    if (!readVersion(version))
        return fail(std::string("cannot read the schema version: ") + sqlite3_errmsg(m_Db));
    if (version > kSchemaVersion)
        return fail(options.path + " holds schema version " + std::to_string(version) + ", newer than " +
                    std::to_string(kSchemaVersion) + "; it is left untouched");
    if (version < kSchemaVersion)
    {
        if (!Exec(kSchema, &why) || !Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), &why))
            return fail("cannot create the schema: " + why);
    }
    if (!t.Commit())
        return fail(std::string("cannot create the schema: ") + sqlite3_errmsg(m_Db));
    return true;
}

sqlite3_stmt* Store::Prepare(const std::string& sql, std::string* error)
{
    if (!m_Db)
    {
        if (error)
            *error = "the store is not open";
        return nullptr;
    }
    for (size_t i = 0; i < m_Statements.size(); ++i)
        if (m_Statements[i].first == sql)
            return m_Statements[i].second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_Db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
    {
        if (error)
            *error = sqlite3_errmsg(m_Db);
        return nullptr;
    }
    if (m_Statements.size() >= kStatementCacheSize)
    {
        sqlite3_finalize(m_Statements.front().second);
        m_Statements.erase(m_Statements.begin());
    }
    m_Statements.emplace_back(sql, stmt);
    return stmt;
}

Answer Store::Fail(int32_t status, std::string reason)
{
    Answer a;
    a.status = status;
    a.reason = std::move(reason);
    return a;
}

Answer Store::DbFail(const char* what)
{
    return Fail(kServerError, std::string(what) + ": " + (m_Db ? sqlite3_errmsg(m_Db) : "the store is not open"));
}

Answer Store::Check(const std::string& key)
{
    if (!m_Db)
        return Fail(kServerError, "the store is not open");
    if (!SameText(key, m_Options.apiKey))
        return Fail(kUnauthorized, "wrong API key");
    return {};
}

int64_t Store::SessionGamer(const std::string& key, const std::string& session, Answer& answer)
{
    answer = Check(key);
    if (!answer.Ok())
        return 0;
    if (session.empty() || session.size() > 64)
    {
        answer = Fail(kUnauthorized, "no session");
        return 0;
    }
    // Sessions are never taken back, so a token once found keeps its gamer.
    const std::string hash = Sha256Hex(session);
    if (auto it = m_KnownSessions.find(hash); it != m_KnownSessions.end())
        return it->second;
    std::string why;
    Bound q(Prepare("SELECT gamer FROM sessions WHERE token_hash=?", &why));
    if (!q)
    {
        answer = Fail(kServerError, "session lookup: " + why);
        return 0;
    }
    q.Text(1, hash);
    const int rc = q.Step();
    if (rc == SQLITE_ROW)
    {
        if (m_KnownSessions.size() >= 256)
            m_KnownSessions.clear();
        m_KnownSessions.emplace(hash, q.ColInt(0));
        return q.ColInt(0);
    }
    answer = rc == SQLITE_DONE ? Fail(kUnauthorized, "unknown session") : DbFail("session lookup");
    return 0;
}

Answer Store::NewSession(int64_t gamerRow)
{
    const std::string token = RandomHex128();
    if (token.empty())
        return Fail(kServerError, "no random bytes for a session");
    std::string why;
    Bound q(Prepare("INSERT INTO sessions(token_hash, gamer, created_ms) VALUES(?,?,?)", &why));
    if (!q)
        return Fail(kServerError, "session: " + why);
    q.Text(1, Sha256Hex(token)).Int(2, gamerRow).Int(3, NowMs());
    if (q.Step() != SQLITE_DONE)
        return DbFail("session");
    Answer a;
    a.session = token;
    return a;
}

bool Store::ReadGamer(int64_t gamerRow, Gamer& gamer, std::string* error)
{
    {
        Bound q(Prepare("SELECT gamer_id, nickname, created_ms, last_signin_ms FROM gamers WHERE id=?", error));
        if (!q)
            return false;
        q.Int(1, gamerRow);
        if (q.Step() != SQLITE_ROW)
        {
            if (error)
                *error = sqlite3_errmsg(m_Db);
            return false;
        }
        gamer.gamerId = q.ColText(0);
        gamer.nickname = q.ColText(1);
        gamer.createdMs = q.ColInt(2);
        gamer.lastSignInMs = q.ColInt(3);
    }
    Bound q(Prepare("SELECT kind, value FROM identities WHERE gamer=? ORDER BY kind, value", error));
    if (!q)
        return false;
    q.Int(1, gamerRow);
    gamer.identities.clear();
    gamer.email.clear();
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW)
    {
        Identity id{int32_t(q.ColInt(0)), q.ColText(1)};
        if (id.kind == kEmailIdentity && gamer.email.empty())
            gamer.email = id.value;
        gamer.identities.push_back(std::move(id));
    }
    if (rc != SQLITE_DONE && error)
        *error = sqlite3_errmsg(m_Db);
    return rc == SQLITE_DONE;
}

Answer Store::Ping(const std::string& key)
{
    return Check(key);
}

Answer Store::SignInWithDevice(const std::string& key, const std::string& deviceId)
{
    Answer a = Check(key);
    if (!a.Ok())
        return a;
    if (deviceId.empty() || deviceId.size() > kMaxTextLength)
        return Fail(kBadRequest, "bad device identifier");
    Transaction t(m_Db);
    if (!t.Began())
        return DbFail("device sign-in");
    std::string why;
    int64_t row = 0;
    const int64_t now = NowMs();
    {
        Bound q(Prepare("SELECT gamer FROM identities WHERE kind=1 AND value=?", &why));
        if (!q)
            return Fail(kServerError, "device sign-in: " + why);
        q.Text(1, deviceId);
        const int rc = q.Step();
        if (rc == SQLITE_ROW)
            row = q.ColInt(0);
        else if (rc != SQLITE_DONE)
            return DbFail("device sign-in");
    }
    if (row == 0)
    {
        const std::string gamerId = RandomHex128();
        if (gamerId.empty())
            return Fail(kServerError, "no random bytes for a gamer");
        {
            Bound q(Prepare("INSERT INTO gamers(gamer_id, created_ms, last_signin_ms) VALUES(?,?,?)", &why));
            if (!q)
                return Fail(kServerError, "new gamer: " + why);
            q.Text(1, gamerId).Int(2, now).Int(3, now);
            if (q.Step() != SQLITE_DONE)
                return DbFail("new gamer");
        }
        row = sqlite3_last_insert_rowid(m_Db);
        Bound q(Prepare("INSERT INTO identities(kind, value, gamer) VALUES(1,?,?)", &why));
        if (!q)
            return Fail(kServerError, "new gamer: " + why);
        q.Text(1, deviceId).Int(2, row);
        if (q.Step() != SQLITE_DONE)
            return DbFail("new gamer");
    }
    else
    {
        // A later sign-in never carries the creation time, so "created by this sign-in" stays exact.
        Bound q(Prepare("UPDATE gamers SET last_signin_ms=max(?, created_ms+1) WHERE id=?", &why));
        if (!q)
            return Fail(kServerError, "device sign-in: " + why);
        q.Int(1, now).Int(2, row);
        if (q.Step() != SQLITE_DONE)
            return DbFail("device sign-in");
    }
    a = NewSession(row);
    if (a.Ok() && !t.Commit())
        return DbFail("device sign-in");
    return a;
}

bool Store::EmailGamer(const std::string& email, int64_t& row, std::string& hash, std::string& salt, int64_t& rounds,
                       std::string* error)
{
    row = 0;
    Bound q(Prepare("SELECT gamer, password_hash, salt, iterations FROM identities WHERE kind=2 AND value=?", error));
    if (!q)
        return false;
    q.Text(1, email);
    const int rc = q.Step();
    if (rc == SQLITE_ROW)
    {
        row = q.ColInt(0);
        hash = q.ColText(1);
        salt = q.ColText(2);
        rounds = q.ColInt(3);
    }
    else if (rc != SQLITE_DONE)
    {
        if (error)
            *error = sqlite3_errmsg(m_Db);
        return false;
    }
    return true;
}

Answer Store::SignInWithEmail(const std::string& key, const std::string& email, const std::string& password)
{
    Answer a = Check(key);
    if (!a.Ok())
        return a;
    if (!IsEmailAddress(email) || password.empty() || password.size() > kMaxTextLength)
        return Fail(kBadRequest, "bad credentials");
    Transaction t(m_Db);
    if (!t.Began())
        return DbFail("e-mail sign-in");
    std::string why, hash, salt;
    int64_t row = 0, rounds = 0;
    if (!EmailGamer(email, row, hash, salt, rounds, &why))
        return Fail(kServerError, "e-mail sign-in: " + why);
    // An unknown address and a wrong password answer alike.
    if (row == 0 || hash.empty() || rounds <= 0 || !SameText(PasswordHash(password, salt, uint32_t(rounds)), hash))
        return Fail(kBadRequest, "bad credentials");
    {
        Bound q(Prepare("UPDATE gamers SET last_signin_ms=max(?, created_ms+1) WHERE id=?", &why));
        if (!q)
            return Fail(kServerError, "e-mail sign-in: " + why);
        q.Int(1, NowMs()).Int(2, row);
        if (q.Step() != SQLITE_DONE)
            return DbFail("e-mail sign-in");
    }
    a = NewSession(row);
    if (a.Ok() && !t.Commit())
        return DbFail("e-mail sign-in");
    return a;
}

Answer Store::CreateAccount(const std::string& key, const std::string& email, const std::string& password,
                            const std::string& confirmation, const std::string& nickname, int64_t gamerRow)
{
    if (!IsEmailAddress(email))
        return Fail(kBadRequest, "bad e-mail address");
    if (password.empty() || password.size() > kMaxTextLength)
        return Fail(kBadRequest, "bad password");
    if (password != confirmation)
        return Fail(kBadRequest, "the confirmation differs from the password");
    if (nickname.size() > kMaxTextLength)
        return Fail(kBadRequest, "bad nickname");
    (void)key;
    Transaction t(m_Db);
    if (!t.Began())
        return DbFail("account");
    std::string why, hash, salt;
    int64_t owner = 0, rounds = 0;
    if (!EmailGamer(email, owner, hash, salt, rounds, &why))
        return Fail(kServerError, "account: " + why);
    // An address attached without a password may still get its password from its own gamer.
    if (owner != 0 && (owner != gamerRow || !hash.empty()))
        return Fail(kConflict, "the e-mail address is taken");
    const int64_t now = NowMs();
    if (gamerRow == 0)
    {
        const std::string gamerId = RandomHex128();
        if (gamerId.empty())
            return Fail(kServerError, "no random bytes for a gamer");
        Bound q(Prepare("INSERT INTO gamers(gamer_id, nickname, created_ms, last_signin_ms) VALUES(?,?,?,?)", &why));
        if (!q)
            return Fail(kServerError, "account: " + why);
        q.Text(1, gamerId).Text(2, nickname).Int(3, now).Int(4, now);
        if (q.Step() != SQLITE_DONE)
            return DbFail("account");
        gamerRow = sqlite3_last_insert_rowid(m_Db);
    }
    else
    {
        {
            Bound q(Prepare("SELECT count(*) FROM identities WHERE kind=2 AND gamer=? AND value<>?", &why));
            if (!q)
                return Fail(kServerError, "account: " + why);
            q.Int(1, gamerRow).Text(2, email);
            if (q.Step() != SQLITE_ROW)
                return DbFail("account");
            if (q.ColInt(0) > 0)
                return Fail(kConflict, "the gamer has another e-mail account");
        }
        if (!nickname.empty())
        {
            Bound q(Prepare("UPDATE gamers SET nickname=? WHERE id=?", &why));
            if (!q)
                return Fail(kServerError, "account: " + why);
            q.Text(1, nickname).Int(2, gamerRow);
            if (q.Step() != SQLITE_DONE)
                return DbFail("account");
        }
    }
    uint8_t saltBytes[16];
    if (!RandomBytes(saltBytes, sizeof saltBytes))
        return Fail(kServerError, "no random bytes for a salt");
    const std::string newSalt = Hex(saltBytes, sizeof saltBytes);
    {
        Bound q(Prepare("INSERT OR REPLACE INTO identities(kind, value, gamer, password_hash, salt, iterations) "
                        "VALUES(2,?,?,?,?,?)",
                        &why));
        if (!q)
            return Fail(kServerError, "account: " + why);
        q.Text(1, email)
            .Int(2, gamerRow)
            .Text(3, PasswordHash(password, newSalt, m_Options.passwordIterations))
            .Text(4, newSalt)
            .Int(5, m_Options.passwordIterations);
        if (q.Step() != SQLITE_DONE)
            return DbFail("account");
    }
    Answer a = NewSession(gamerRow);
    if (a.Ok() && !t.Commit())
        return DbFail("account");
    return a;
}

Answer Store::CreateEmailAccount(const std::string& key, const std::string& email, const std::string& password,
                                 const std::string& confirmation, const std::string& extra, const std::string& nickname)
{
    (void)extra;
    Answer a = Check(key);
    if (!a.Ok())
        return a;
    return CreateAccount(key, email, password, confirmation, nickname, 0);
}

Answer Store::CreateEmailAccountForGamer(const std::string& key, const std::string& email, const std::string& password,
                                         const std::string& confirmation, const std::string& extra,
                                         const std::string& nickname, const std::string& session)
{
    (void)extra;
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    return CreateAccount(key, email, password, confirmation, nickname, row);
}

Answer Store::SendEmailRequest(const std::string& key, const std::string& email)
{
    Answer a = Check(key);
    if (!a.Ok())
        return a;
    if (!IsEmailAddress(email))
        return Fail(kBadRequest, "bad e-mail address");
    std::string why;
    Bound q(Prepare("INSERT INTO outbox(address, purpose, time_ms) VALUES(?, 'e-mail confirmation', ?)", &why));
    if (!q)
        return Fail(kServerError, "outbox: " + why);
    q.Text(1, email).Int(2, NowMs());
    if (q.Step() != SQLITE_DONE)
        return DbFail("outbox");
    return a;
}

Answer Store::AttachDevice(const std::string& key, const std::string& session, const std::string& deviceId)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    if (deviceId.empty() || deviceId.size() > kMaxTextLength)
        return Fail(kBadRequest, "bad device identifier");
    std::string why;
    Bound q(Prepare("INSERT INTO identities(kind, value, gamer) VALUES(1,?,?) "
                    "ON CONFLICT(kind, value) DO NOTHING RETURNING gamer",
                    &why));
    if (!q)
        return Fail(kServerError, "attach: " + why);
    q.Text(1, deviceId).Int(2, row);
    int rc = q.Step();
    if (rc == SQLITE_ROW)
    {
        a.yes = true;
        while ((rc = q.Step()) == SQLITE_ROW)
        {
        }
        return rc == SQLITE_DONE ? a : DbFail("attach");
    }
    if (rc != SQLITE_DONE)
        return DbFail("attach");
    // Already there: yes when it is this gamer's own.
    Bound owner(Prepare("SELECT gamer FROM identities WHERE kind=1 AND value=?", &why));
    if (!owner)
        return Fail(kServerError, "attach: " + why);
    owner.Text(1, deviceId);
    if (owner.Step() != SQLITE_ROW)
        return DbFail("attach");
    a.yes = owner.ColInt(0) == row;
    return a;
}

Answer Store::AttachEmail(const std::string& key, const std::string& session, const std::string& email)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    if (!IsEmailAddress(email))
        return Fail(kBadRequest, "bad e-mail address");
    Transaction t(m_Db);
    if (!t.Began())
        return DbFail("attach");
    std::string why;
    {
        Bound q(Prepare("SELECT gamer, value FROM identities WHERE kind=2 AND (value=? OR gamer=?)", &why));
        if (!q)
            return Fail(kServerError, "attach: " + why);
        q.Text(1, email).Int(2, row);
        int rc;
        bool own = false;
        while ((rc = q.Step()) == SQLITE_ROW)
        {
            if (q.ColInt(0) != row || q.ColText(1) != email)
                return a; // taken by another gamer, or the gamer has another address: no
            own = true;
        }
        if (rc != SQLITE_DONE)
            return DbFail("attach");
        if (own)
        {
            a.yes = true;
            return a;
        }
    }
    Bound q(Prepare("INSERT INTO identities(kind, value, gamer) VALUES(2,?,?)", &why));
    if (!q)
        return Fail(kServerError, "attach: " + why);
    q.Text(1, email).Int(2, row);
    if (q.Step() != SQLITE_DONE || !t.Commit())
        return DbFail("attach");
    a.yes = true;
    return a;
}

Answer Store::CheckSession(const std::string& key, const std::string& session)
{
    Answer a;
    SessionGamer(key, session, a);
    return a;
}

Answer Store::GetGamer(const std::string& key, const std::string& session)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    std::string why;
    if (!ReadGamer(row, a.gamer, &why))
        return Fail(kServerError, "gamer: " + why);
    return a;
}

Answer Store::SetNickname(const std::string& key, const std::string& session, const std::string& nickname)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    if (nickname.size() > kMaxTextLength)
        return Fail(kBadRequest, "bad nickname");
    std::string why;
    Bound q(Prepare("UPDATE gamers SET nickname=? WHERE id=?", &why));
    if (!q)
        return Fail(kServerError, "nickname: " + why);
    q.Text(1, nickname).Int(2, row);
    if (q.Step() != SQLITE_DONE)
        return DbFail("nickname");
    return a;
}

Answer Store::SubmitScore(const std::string& key, const std::string& session, const std::string& board, int64_t score)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    if (!IsSafeName(board))
        return Fail(kBadRequest, "bad leaderboard name");
    Transaction t(m_Db);
    if (!t.Began())
        return DbFail("score");
    std::string why;
    {
        Bound q(Prepare("INSERT INTO scores(board, gamer, score, time_ms) VALUES(?,?,?,?) "
                        "ON CONFLICT(board, gamer) DO UPDATE SET score=excluded.score, time_ms=excluded.time_ms "
                        "WHERE excluded.score > scores.score",
                        &why));
        if (!q)
            return Fail(kServerError, "score: " + why);
        q.Text(1, board).Int(2, row).Int(3, score).Int(4, NowMs());
        if (q.Step() != SQLITE_DONE)
            return DbFail("score");
        a.score.improved = sqlite3_changes(m_Db) > 0;
    }
    Bound q(Prepare("SELECT s.score, (SELECT count(*) FROM scores o WHERE o.board=s.board AND o.score>s.score) "
                    "FROM scores s WHERE s.board=? AND s.gamer=?",
                    &why));
    if (!q)
        return Fail(kServerError, "score: " + why);
    q.Text(1, board).Int(2, row);
    if (q.Step() != SQLITE_ROW)
        return DbFail("score");
    a.score.score = q.ColInt(0);
    a.score.rank = q.ColInt(1) + 1;
    if (!t.Commit())
        return DbFail("score");
    return a;
}

Answer Store::GetLeaderboard(const std::string& key, const std::string& session, const std::string& board,
                             int32_t count, int32_t offset)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    if (!IsSafeName(board) || count < 0 || offset < 0)
        return Fail(kBadRequest, "bad leaderboard request");
    std::string why;
    Bound q(Prepare("SELECT rank() OVER (ORDER BY s.score DESC), g.gamer_id, g.nickname, s.score, s.time_ms "
                    "FROM scores s JOIN gamers g ON g.id=s.gamer WHERE s.board=? "
                    "ORDER BY s.score DESC, s.time_ms, g.id LIMIT ? OFFSET ?",
                    &why));
    if (!q)
        return Fail(kServerError, "leaderboard: " + why);
    q.Text(1, board).Int(2, std::min(count, 100)).Int(3, offset);
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW)
        a.board.push_back({q.ColInt(0), q.ColText(1), q.ColText(2), q.ColInt(3), q.ColInt(4)});
    if (rc != SQLITE_DONE)
        return DbFail("leaderboard");
    return a;
}

Answer Store::ReadObject(const std::string& key, const std::string& session, const std::string& collection,
                         const std::string& objectKey)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    if (!IsObjectAddress(collection, objectKey))
        return Fail(kBadRequest, "bad collection or key");
    std::string why;
    Bound q(Prepare("SELECT value, time_ms FROM objects WHERE gamer=? AND collection=? AND key=?", &why));
    if (!q)
        return Fail(kServerError, "read: " + why);
    q.Int(1, row).Text(2, collection).Text(3, objectKey);
    const int rc = q.Step();
    if (rc == SQLITE_DONE)
        return Fail(kNotFound, "no such object");
    if (rc != SQLITE_ROW)
        return DbFail("read");
    a.json = q.ColText(0);
    a.timeMs = q.ColInt(1);
    return a;
}

Answer Store::ReadObjectPart(const std::string& key, const std::string& session, const std::string& collection,
                             const std::string& objectKey, const std::string& part)
{
    if (!IsSafeName(part))
    {
        Answer a = Check(key);
        return a.Ok() ? Fail(kBadRequest, "bad member name") : a;
    }
    Answer a = ReadObject(key, session, collection, objectKey);
    if (!a.Ok())
        return a;
    rapidjson::Document doc;
    doc.Parse(a.json.data(), a.json.size());
    if (doc.HasParseError() || !doc.IsObject())
        return Fail(kNotFound, "the object has no members");
    auto it = doc.FindMember(part.c_str());
    if (it == doc.MemberEnd())
        return Fail(kNotFound, "no such member");
    a.json = ToJson(it->value);
    return a;
}

Answer Store::WriteObject(const std::string& key, const std::string& session, const std::string& collection,
                          const std::string& objectKey, const std::string& json, bool merge)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    if (!IsObjectAddress(collection, objectKey))
        return Fail(kBadRequest, "bad collection or key");
    rapidjson::Document given;
    given.Parse(json.data(), json.size());
    if (given.HasParseError())
        return Fail(kBadRequest, "the value is not JSON");
    if (merge && !given.IsObject())
        return Fail(kBadRequest, "a merge needs an object");
    std::string stored = merge ? std::string() : json;
    std::string why;
    // The read and the write of a merge are one transaction; a replacement is one statement.
    std::optional<Transaction> t;
    if (merge)
    {
        t.emplace(m_Db);
        if (!t->Began())
            return DbFail("write");
        Bound q(Prepare("SELECT value FROM objects WHERE gamer=? AND collection=? AND key=?", &why));
        if (!q)
            return Fail(kServerError, "write: " + why);
        q.Int(1, row).Text(2, collection).Text(3, objectKey);
        const int rc = q.Step();
        if (rc == SQLITE_ROW)
        {
            rapidjson::Document old;
            const std::string text = q.ColText(0);
            old.Parse(text.data(), text.size());
            if (!old.HasParseError() && old.IsObject())
            {
                for (auto& m : given.GetObject())
                {
                    auto it = old.FindMember(m.name);
                    if (it != old.MemberEnd())
                        it->value.CopyFrom(m.value, old.GetAllocator());
                    else
                        old.AddMember(rapidjson::Value(m.name, old.GetAllocator()),
                                      rapidjson::Value(m.value, old.GetAllocator()), old.GetAllocator());
                }
                stored = ToJson(old);
            }
        }
        else if (rc != SQLITE_DONE)
            return DbFail("write");
        if (stored.empty())
            stored = ToJson(given);
    }
    Bound q(Prepare("INSERT OR REPLACE INTO objects(gamer, collection, key, value, time_ms) VALUES(?,?,?,?,?)", &why));
    if (!q)
        return Fail(kServerError, "write: " + why);
    q.Int(1, row).Text(2, collection).Text(3, objectKey).Text(4, stored).Int(5, NowMs());
    if (q.Step() != SQLITE_DONE)
        return DbFail("write");
    if (t && !t->Commit())
        return DbFail("write");
    return a;
}

Answer Store::WriteObjectA(const std::string& key, const std::string& session, const std::string& collection,
                           const std::string& objectKey, const std::string& json)
{
    return WriteObject(key, session, collection, objectKey, json, false);
}

Answer Store::WriteObjectB(const std::string& key, const std::string& session, const std::string& collection,
                           const std::string& objectKey, const std::string& json)
{
    return WriteObject(key, session, collection, objectKey, json, true);
}

Answer Store::DeleteObject(const std::string& key, const std::string& session, const std::string& collection,
                           const std::string& objectKey)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    if (!IsObjectAddress(collection, objectKey))
        return Fail(kBadRequest, "bad collection or key");
    std::string why;
    Bound q(Prepare("DELETE FROM objects WHERE gamer=? AND collection=? AND key=?", &why));
    if (!q)
        return Fail(kServerError, "delete: " + why);
    q.Int(1, row).Text(2, collection).Text(3, objectKey);
    if (q.Step() != SQLITE_DONE)
        return DbFail("delete");
    if (sqlite3_changes(m_Db) == 0)
        return Fail(kNotFound, "no such object");
    return a;
}

Answer Store::SearchObjects(const std::string& key, const std::string& session, const std::string& collection,
                            const Query& query)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    if (!IsSafeName(collection))
        return Fail(kBadRequest, "bad collection name");
    // The statement's text depends only on the clauses' kinds; every value is bound.
    std::string sql = "SELECT o.key, o.time_ms, o.value, g.gamer_id, count(*) OVER () FROM objects o "
                      "JOIN gamers g ON g.id=o.gamer WHERE o.collection=?";
    for (const Clause& c : query.clauses)
    {
        const bool onOwner = c.kind == Clause::Kind::kOwnerIs || c.kind == Clause::Kind::kOwnerIsNot;
        if (!onOwner && !IsSafeName(c.member))
            return Fail(kBadRequest, "bad member name");
        switch (c.kind)
        {
            case Clause::Kind::kEqualsText: sql += " AND json_extract(o.value, ?) = ?"; break;
            case Clause::Kind::kEqualsBool: sql += " AND json_type(o.value, ?) = ?"; break;
            case Clause::Kind::kInRange:
                sql += " AND json_type(o.value, ?) = 'integer' AND json_extract(o.value, ?) BETWEEN ? AND ?";
                break;
            case Clause::Kind::kOwnerIs: sql += " AND g.gamer_id = ?"; break;
            case Clause::Kind::kOwnerIsNot: sql += " AND g.gamer_id <> ?"; break;
        }
    }
    sql += " ORDER BY o.time_ms DESC, o.rowid LIMIT " + std::to_string(kMaxSearchItems);
    std::string why;
    Bound q(Prepare(sql, &why));
    if (!q)
        return Fail(kServerError, "search: " + why);
    int i = 1;
    q.Text(i++, collection);
    for (const Clause& c : query.clauses)
    {
        const std::string path = "$." + c.member;
        switch (c.kind)
        {
            case Clause::Kind::kEqualsText:
                q.Text(i, path).Text(i + 1, c.text);
                i += 2;
                break;
            case Clause::Kind::kEqualsBool:
                q.Text(i, path).Text(i + 1, c.flag ? "true" : "false");
                i += 2;
                break;
            case Clause::Kind::kInRange:
                q.Text(i, path).Text(i + 1, path).Int(i + 2, c.low).Int(i + 3, c.high);
                i += 4;
                break;
            case Clause::Kind::kOwnerIs:
            case Clause::Kind::kOwnerIsNot: q.Text(i++, c.text); break;
        }
    }
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW)
    {
        a.search.items.push_back({q.ColText(0), q.ColInt(1), q.ColText(2), q.ColText(3)});
        a.search.total = q.ColInt(4);
    }
    if (rc != SQLITE_DONE)
        return DbFail("search");
    a.search.count = int64_t(a.search.items.size());
    return a;
}

Answer Store::RegisterPush(const std::string& key, const std::string& session, const std::string& token,
                           const std::vector<std::string>& segments)
{
    Answer a;
    const int64_t row = SessionGamer(key, session, a);
    if (row == 0)
        return a;
    if (token.empty() || token.size() > kMaxTextLength)
        return Fail(kBadRequest, "bad push token");
    rapidjson::Document list(rapidjson::kArrayType);
    for (const std::string& s : segments)
        list.PushBack(rapidjson::Value(s.data(), rapidjson::SizeType(s.size()), list.GetAllocator()),
                      list.GetAllocator());
    std::string why;
    Bound q(
        Prepare("INSERT OR REPLACE INTO push_registrations(gamer, token, segments, time_ms) VALUES(?,?,?,?)", &why));
    if (!q)
        return Fail(kServerError, "push: " + why);
    q.Int(1, row).Text(2, token).Text(3, ToJson(list)).Int(4, NowMs());
    if (q.Step() != SQLITE_DONE)
        return DbFail("push");
    return a;
}

std::vector<std::pair<std::string, std::string>> Store::Outbox()
{
    std::vector<std::pair<std::string, std::string>> out;
    Bound q(Prepare("SELECT address, purpose FROM outbox ORDER BY id", nullptr));
    if (!q)
        return out;
    while (q.Step() == SQLITE_ROW)
        out.emplace_back(q.ColText(0), q.ColText(1));
    return out;
}
} // namespace backend
