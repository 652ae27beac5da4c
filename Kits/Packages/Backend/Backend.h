#pragma once
// Backend: the script facade of the engine's game-backend service (an in-process service over
// SQLite, shared by every program on the same database file). Players sign in by device or
// e-mail and keep JSON objects by collection and key that other players can search.
//
//     Client::SetApiKey("the game's key"_s);
//     Client::SignInWithDevice(deviceId, scriptrt::Lambda([](Ref<SessionClient> s) { ... }), onError);
//     session->WriteObjectA("cards"_s, "card"_s, json, onDone, onError);
//     Ref<Query> q = Query::New()->WhereBool("Open"_s, true)->NotOwnedBy(gamerId);
//     session->SearchObjects("entries"_s, q, scriptrt::Lambda([](Ref<Response> r) { r->ToList(); }), onError);
//
// Every call is asynchronous: the request goes to the service's worker and exactly one of its two
// actions runs later, in a frame after the call, from the hidden persistent BackendDispatcher
// (made on first use); never inside the call. A null action is skipped. Errors carry the status
// code (400 bad request or credentials, 401 wrong API key or session, 404 absent, 409 e-mail
// taken, 500 database failure) and the reason. The service opens on the first request with the
// key set by SetApiKey: its file is the -backend-db switch's, or <persistent data>/Backend/
// backend.sqlite. Session tokens are never logged. Main thread only.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/String.h"

namespace Backend
{
using scriptrt::Ref;
using StringArray = scriptrt::Array<Ref<System::String>>;

class SessionClient;
class Gamer;
class Response;

SCRIPT_DELEGATE(ErrorAction, "Backend", void(int32_t, Ref<System::String>));
SCRIPT_DELEGATE(DoneAction, "Backend", void());
SCRIPT_DELEGATE(BoolAction, "Backend", void(bool));
SCRIPT_DELEGATE(SessionAction, "Backend", void(Ref<SessionClient>));
SCRIPT_DELEGATE(GamerAction, "Backend", void(Ref<Gamer>));
SCRIPT_DELEGATE(ResponseAction, "Backend", void(Ref<Response>));

// One identity of a gamer: kind 1 a device identifier, kind 2 an e-mail address.
class GamerIdentity : public System::Object
{
    SCRIPT_CLASS(GamerIdentity, System::Object);

public:
    int32_t Kind;
    Ref<System::String> Value;
};

// The signed-in gamer's record.
class Gamer : public System::Object
{
    SCRIPT_CLASS(Gamer, System::Object);

public:
    Ref<System::String> GamerId;
    Ref<System::String> Nickname;
    Ref<System::String> Email; // empty without an e-mail identity
    Ref<System::Collections::Generic::List<Ref<GamerIdentity>>> Identities;
    int64_t CreatedAt;    // Unix time in ms
    int64_t LastSignInAt; // equal to CreatedAt for the sign-in that created the gamer
};

// One found object of a search.
class ResponseItem : public System::Object
{
    SCRIPT_CLASS(ResponseItem, System::Object);

public:
    Ref<System::String> Key;
    int64_t Timestamp;
    Ref<System::String> Text; // the stored JSON value
    Ref<System::String> OwnerGamerId;
};

// One row of a leaderboard.
class LeaderboardEntry : public System::Object
{
    SCRIPT_CLASS(LeaderboardEntry, System::Object);

public:
    int64_t Rank;
    Ref<System::String> GamerId;
    Ref<System::String> Nickname;
    int64_t Score;
    int64_t Timestamp;
};

// The answer of a read, search, score or leaderboard request.
class Response : public System::Object
{
    SCRIPT_CLASS(Response, System::Object);

public:
    // Reads: the value as JSON text (empty for other answers).
    Ref<System::String> get_Text() { return text; }
    int64_t get_Timestamp() { return timestamp; }
    // Searches: the items answered (at most 10) and every matching object.
    int64_t get_Count() { return count; }
    int64_t get_Total() { return total; }
    Ref<System::Collections::Generic::List<Ref<ResponseItem>>> ToList();
    // Score submissions: the kept (best) score, its rank, whether this one became the kept one.
    int64_t get_Score() { return score; }
    int64_t get_Rank() { return rank; }
    bool get_Improved() { return improved; }
    // Leaderboards: the rows asked for.
    Ref<System::Collections::Generic::List<Ref<LeaderboardEntry>>> get_Entries() { return entries; }

    Ref<System::String> text;
    int64_t timestamp;
    int64_t count;
    int64_t total;
    Ref<System::Collections::Generic::List<Ref<ResponseItem>>> items;
    int64_t score;
    int64_t rank;
    bool improved;
    Ref<System::Collections::Generic::List<Ref<LeaderboardEntry>>> entries;
};

// A search's clauses; all must hold. Each adder answers the query itself for chaining.
class Query : public System::Object
{
    SCRIPT_CLASS(Query, System::Object);

public:
    void ctor();
    // The member is the text.
    Ref<Query> WhereText(Ref<System::String> member, Ref<System::String> value);
    // The member is true or false.
    Ref<Query> WhereBool(Ref<System::String> member, bool value);
    // The member is an integer from low to high, both included.
    Ref<Query> WhereRange(Ref<System::String> member, int64_t low, int64_t high);
    Ref<Query> OwnedBy(Ref<System::String> gamerId);
    Ref<Query> NotOwnedBy(Ref<System::String> gamerId);
    int32_t get_Count() { return kinds->get_Count(); }

    Ref<System::Collections::Generic::List<int32_t>> kinds;
    Ref<System::Collections::Generic::List<Ref<System::String>>> members;
    Ref<System::Collections::Generic::List<Ref<System::String>>> texts;
    Ref<System::Collections::Generic::List<int64_t>> lows;
    Ref<System::Collections::Generic::List<int64_t>> highs;

private:
    Ref<Query> Add(int32_t kind, Ref<System::String> member, Ref<System::String> text, int64_t low, int64_t high);
};

// Calls without a session.
class Client : public System::Object
{
    SCRIPT_CLASS(Client, System::Object);

public:
    static void SetApiKey(Ref<System::String> apiKey);
    static Ref<System::String> GetApiKey();
    // Opens the service on `path` (null: the switch or the default file) with `passwordRounds`
    // (0: the default) instead of on the first request; the error text, or null when open.
    static Ref<System::String> Open(Ref<System::String> path, int32_t passwordRounds);
    static void Close();
    static Ref<System::String> get_DatabasePath();
    // The -backend-test-device switch's name (empty without it): a device identifier of a run's own.
    static Ref<System::String> get_TestDeviceSwitch();

    static void Ping(Ref<DoneAction> onAnswer, Ref<ErrorAction> onError);
    // A new identifier gets a new gamer.
    static void SignInWithDevice(Ref<System::String> deviceId, Ref<SessionAction> onSession, Ref<ErrorAction> onError);
    static void SignInWithEmail(Ref<System::String> email, Ref<System::String> password, Ref<SessionAction> onSession,
                                Ref<ErrorAction> onError);
    static void CreateEmailAccount(Ref<System::String> email, Ref<System::String> password,
                                   Ref<System::String> confirmation, Ref<System::String> extra,
                                   Ref<System::String> nickname, Ref<SessionAction> onSession,
                                   Ref<ErrorAction> onError);
    // The same, the account going to the session's gamer.
    static void CreateEmailAccountForGamer(Ref<System::String> email, Ref<System::String> password,
                                           Ref<System::String> confirmation, Ref<System::String> extra,
                                           Ref<System::String> nickname, Ref<SessionClient> session,
                                           Ref<SessionAction> onSession, Ref<ErrorAction> onError);
    // No mail leaves the machine: the service keeps the request in its outbox.
    static void SendEmailRequest(Ref<System::String> email, Ref<DoneAction> onDone, Ref<ErrorAction> onError);
    static void AttachDevice(Ref<SessionClient> session, Ref<System::String> deviceId, Ref<BoolAction> onAnswer,
                             Ref<ErrorAction> onError);
    static void AttachEmail(Ref<SessionClient> session, Ref<System::String> email, Ref<BoolAction> onAnswer,
                            Ref<ErrorAction> onError);

    // Runs the actions of the answers that arrived (the dispatcher calls it once a frame).
    static void Dispatch();
    // Requests sent and not answered yet.
    static int32_t get_PendingCount();
    static void EnsureDispatcher();
};

// Calls on a session of a signed-in gamer.
class SessionClient : public System::Object
{
    SCRIPT_CLASS(SessionClient, System::Object);

public:
    // The session as text (secret: keep it in the credential store, never log it) and back; an
    // empty or null text gives null.
    Ref<System::String> get_Token() { return token; }
    static Ref<SessionClient> Deserialize(Ref<System::String> token);

    void CheckSession(Ref<DoneAction> onDone, Ref<ErrorAction> onError);
    void GetGamer(Ref<GamerAction> onGamer, Ref<ErrorAction> onError);
    void SetNickname(Ref<System::String> nickname, Ref<DoneAction> onDone, Ref<ErrorAction> onError);
    void SubmitScore(Ref<System::String> leaderboardId, int64_t score, Ref<ResponseAction> onResult,
                     Ref<ErrorAction> onError);
    void GetLeaderboard(Ref<System::String> leaderboardId, int32_t count, int32_t offset, Ref<ResponseAction> onResult,
                        Ref<ErrorAction> onError);
    // The whole object, or one member of it; 404 when absent.
    void ReadObject(Ref<System::String> collection, Ref<System::String> key, Ref<ResponseAction> onResult,
                    Ref<ErrorAction> onError);
    void ReadObjectPart(Ref<System::String> collection, Ref<System::String> key, Ref<System::String> part,
                        Ref<ResponseAction> onResult, Ref<ErrorAction> onError);
    // Replaces the object.
    void WriteObjectA(Ref<System::String> collection, Ref<System::String> key, Ref<System::String> json,
                      Ref<DoneAction> onDone, Ref<ErrorAction> onError);
    // Merges the object's members into the stored one (creating it).
    void WriteObjectB(Ref<System::String> collection, Ref<System::String> key, Ref<System::String> json,
                      Ref<DoneAction> onDone, Ref<ErrorAction> onError);
    void DeleteObject(Ref<System::String> collection, Ref<System::String> key, Ref<DoneAction> onDone,
                      Ref<ErrorAction> onError);
    // The collection's objects of every gamer matching the query, newest first.
    void SearchObjects(Ref<System::String> collection, Ref<Query> query, Ref<ResponseAction> onResult,
                       Ref<ErrorAction> onError);
    void RegisterPush(Ref<System::String> pushToken, Ref<StringArray> segments, Ref<DoneAction> onDone,
                      Ref<ErrorAction> onError);

    Ref<System::String> token;
};

// The session's secure credential store (the system's Secret Service): texts under keys, never
// logged. Without a service nothing is stored: Set answers false and Get "".
class CredentialStore : public System::Object
{
    SCRIPT_CLASS(CredentialStore, System::Object);

public:
    static bool get_Available();
    static Ref<System::String> Get(Ref<System::String> key);
    static bool Set(Ref<System::String> key, Ref<System::String> value);
    static bool Delete(Ref<System::String> key);
};

// Services the backend's answers once a frame.
class BackendDispatcher : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BackendDispatcher, QuellinEngine::CodeBehaviour);

public:
    void Update() { Client::Dispatch(); }
    void OnDestroy();
};

// A request waiting for its answer: its kind and its two actions.
class PendingRequest : public System::Object
{
    SCRIPT_CLASS(PendingRequest, System::Object);

public:
    int32_t kind;
    Ref<DoneAction> onDone;
    Ref<BoolAction> onBool;
    Ref<SessionAction> onSession;
    Ref<GamerAction> onGamer;
    Ref<ResponseAction> onResponse;
    Ref<ErrorAction> onError;
};
} // namespace Backend
