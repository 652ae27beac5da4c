#include "Kits/Packages/Backend/Backend.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/DefaultExecutionOrder.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

// The internal calls of the engine's backend service (Runtime/Bindings/BackendBindings.cpp).
#define BACKEND_ICALL(signature, Sig) SCRIPT_ICALL("QuellinEngine.Networking.BackendService::" signature, Sig)

namespace Backend
{
using QuellinEngine::GameObject;
using System::String;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;
using LongArray = scriptrt::Array<int64_t>;
using IntArray = scriptrt::Array<int32_t>;

namespace
{
// What a request's answer is turned into, and which action gets it.
enum Kind : int32_t
{
    kDone,
    kBool,
    kSession,
    kGamer,
    kObject,
    kSearch,
    kScore,
    kBoard,
};

struct Statics
{
    Ref<String> apiKey;
    Ref<Dictionary<int32_t, Ref<PendingRequest>>> pending;
    Ref<BackendDispatcher> dispatcher;
};
Statics& Shared()
{
    static Statics s;
    return s;
}

Ref<String> Text(const Ref<String>& s)
{
    return s != nullptr ? s : String::Empty();
}

Ref<String> Key()
{
    return Text(Shared().apiKey);
}

Ref<String> TokenOf(const Ref<SessionClient>& session)
{
    return session != nullptr ? Text(session->token) : String::Empty();
}

bool EnsureOpen()
{
    if (BACKEND_ICALL("get_isOpen()", bool())())
        return true;
    // A failed open is answered per request: the service answers 500 with "not open". Its reason
    // (a locked or unreadable file, a newer schema) is said here, or the log only shows the 500.
    Ref<String> why = Client::Open(nullptr, 0);
    if (why == nullptr)
        return true;
    QuellinEngine::Debug::LogWarning(String::Concat(String::FromUTF8("Backend: the service cannot open: "), why));
    return false;
}

// Keeps the request's actions until Dispatch hands them its answer.
void Track(int32_t request, int32_t kind, Ref<PendingRequest> p, Ref<ErrorAction> onError)
{
    Statics& s = Shared();
    if (s.pending == nullptr)
        s.pending = Dictionary<int32_t, Ref<PendingRequest>>::New();
    p->kind = kind;
    p->onError = onError;
    s.pending->set_Item(request, p);
    Client::EnsureDispatcher();
}

Ref<PendingRequest> Done(Ref<DoneAction> a)
{
    Ref<PendingRequest> p = PendingRequest::New();
    p->onDone = a;
    return p;
}

Ref<PendingRequest> Yes(Ref<BoolAction> a)
{
    Ref<PendingRequest> p = PendingRequest::New();
    p->onBool = a;
    return p;
}

Ref<PendingRequest> Sessions(Ref<SessionAction> a)
{
    Ref<PendingRequest> p = PendingRequest::New();
    p->onSession = a;
    return p;
}

Ref<PendingRequest> Gamers(Ref<GamerAction> a)
{
    Ref<PendingRequest> p = PendingRequest::New();
    p->onGamer = a;
    return p;
}

Ref<PendingRequest> Responses(Ref<ResponseAction> a)
{
    Ref<PendingRequest> p = PendingRequest::New();
    p->onResponse = a;
    return p;
}

Ref<String> TextAt(const Ref<StringArray>& texts, int64_t i)
{
    return texts != nullptr && i >= 0 && i < texts->get_Length() ? Text((*texts)[i]) : String::Empty();
}

int64_t NumberAt(const Ref<LongArray>& numbers, int64_t i)
{
    return numbers != nullptr && i >= 0 && i < numbers->get_Length() ? (*numbers)[i] : 0;
}

Ref<Gamer> GamerFrom(const Ref<StringArray>& texts, const Ref<LongArray>& numbers)
{
    Ref<Gamer> g = Gamer::New();
    g->GamerId = TextAt(texts, 0);
    g->Nickname = TextAt(texts, 1);
    g->Email = TextAt(texts, 2);
    g->CreatedAt = NumberAt(numbers, 0);
    g->LastSignInAt = NumberAt(numbers, 1);
    g->Identities = List<Ref<GamerIdentity>>::New();
    for (int64_t i = 3; texts != nullptr && i < texts->get_Length(); ++i)
    {
        Ref<GamerIdentity> id = GamerIdentity::New();
        id->Value = TextAt(texts, i);
        id->Kind = int32_t(NumberAt(numbers, i - 1));
        g->Identities->Add(id);
    }
    return g;
}

Ref<Response> ResponseFrom(int32_t kind, const Ref<StringArray>& texts, const Ref<LongArray>& numbers)
{
    Ref<Response> r = Response::New();
    r->text = String::Empty();
    r->items = List<Ref<ResponseItem>>::New();
    r->entries = List<Ref<LeaderboardEntry>>::New();
    const int64_t nTexts = texts != nullptr ? texts->get_Length() : 0;
    switch (kind)
    {
        case kObject:
            r->text = TextAt(texts, 0);
            r->timestamp = NumberAt(numbers, 0);
            break;
        case kSearch:
            r->count = NumberAt(numbers, 0);
            r->total = NumberAt(numbers, 1);
            for (int64_t i = 0; i * 3 + 2 < nTexts; ++i)
            {
                Ref<ResponseItem> item = ResponseItem::New();
                item->Key = TextAt(texts, i * 3);
                item->Text = TextAt(texts, i * 3 + 1);
                item->OwnerGamerId = TextAt(texts, i * 3 + 2);
                item->Timestamp = NumberAt(numbers, 2 + i);
                r->items->Add(item);
            }
            break;
        case kScore:
            r->score = NumberAt(numbers, 0);
            r->rank = NumberAt(numbers, 1);
            r->improved = NumberAt(numbers, 2) != 0;
            break;
        case kBoard:
            for (int64_t i = 0; i * 2 + 1 < nTexts; ++i)
            {
                Ref<LeaderboardEntry> e = LeaderboardEntry::New();
                e->GamerId = TextAt(texts, i * 2);
                e->Nickname = TextAt(texts, i * 2 + 1);
                e->Rank = NumberAt(numbers, i * 3);
                e->Score = NumberAt(numbers, i * 3 + 1);
                e->Timestamp = NumberAt(numbers, i * 3 + 2);
                r->entries->Add(e);
            }
            break;
        default: break;
    }
    return r;
}

void Answer(Ref<PendingRequest> p, int32_t index)
{
    const int32_t status = BACKEND_ICALL("GetAnswerStatus(System.Int32)", int32_t(int32_t))(index);
    if (status != 200)
    {
        Ref<String> reason(BACKEND_ICALL("GetAnswerReason(System.Int32)", String * (int32_t))(index));
        if (p->onError != nullptr)
            p->onError->Invoke(status, reason);
        return;
    }
    Ref<StringArray> texts(BACKEND_ICALL("GetAnswerTexts(System.Int32)", StringArray * (int32_t))(index));
    Ref<LongArray> numbers(BACKEND_ICALL("GetAnswerNumbers(System.Int32)", LongArray * (int32_t))(index));
    switch (p->kind)
    {
        case kDone:
            if (p->onDone != nullptr)
                p->onDone->Invoke();
            break;
        case kBool:
            if (p->onBool != nullptr)
                p->onBool->Invoke(NumberAt(numbers, 0) != 0);
            break;
        case kSession:
            if (p->onSession != nullptr)
                p->onSession->Invoke(SessionClient::Deserialize(TextAt(texts, 0)));
            break;
        case kGamer:
            if (p->onGamer != nullptr)
                p->onGamer->Invoke(GamerFrom(texts, numbers));
            break;
        default:
            if (p->onResponse != nullptr)
                p->onResponse->Invoke(ResponseFrom(p->kind, texts, numbers));
            break;
    }
}
} // namespace

// ---- Response ----
Ref<List<Ref<ResponseItem>>> Response::ToList()
{
    return items != nullptr ? items : List<Ref<ResponseItem>>::New();
}

// ---- Query ----
void Query::ctor()
{
    kinds = List<int32_t>::New();
    members = List<Ref<String>>::New();
    texts = List<Ref<String>>::New();
    lows = List<int64_t>::New();
    highs = List<int64_t>::New();
}

Ref<Query> Query::Add(int32_t kind, Ref<String> member, Ref<String> text, int64_t low, int64_t high)
{
    kinds->Add(kind);
    members->Add(Text(member));
    texts->Add(Text(text));
    lows->Add(low);
    highs->Add(high);
    return Ref<Query>(this);
}

Ref<Query> Query::WhereText(Ref<String> member, Ref<String> value)
{
    return Add(0, member, value, 0, 0);
}

Ref<Query> Query::WhereBool(Ref<String> member, bool value)
{
    return Add(1, member, nullptr, value ? 1 : 0, 0);
}

Ref<Query> Query::WhereRange(Ref<String> member, int64_t low, int64_t high)
{
    return Add(2, member, nullptr, low, high);
}

Ref<Query> Query::OwnedBy(Ref<String> gamerId)
{
    return Add(3, nullptr, gamerId, 0, 0);
}

Ref<Query> Query::NotOwnedBy(Ref<String> gamerId)
{
    return Add(4, nullptr, gamerId, 0, 0);
}

// ---- Client ----
void Client::SetApiKey(Ref<String> apiKey)
{
    Shared().apiKey = apiKey;
}

Ref<String> Client::GetApiKey()
{
    return Shared().apiKey;
}

Ref<String> Client::Open(Ref<String> path, int32_t passwordRounds)
{
    if (BACKEND_ICALL("get_isOpen()", bool())())
        BACKEND_ICALL("Close()", void())();
    return Ref<String>(BACKEND_ICALL("Open(System.String,System.String,System.Int32)",
                                     String * (String*, String*, int32_t))(path.get(), Key().get(), passwordRounds));
}

void Client::Close()
{
    BACKEND_ICALL("Close()", void())();
    // Requests that were waiting are answered by nobody now; their actions are dropped.
    if (Shared().pending != nullptr)
        Shared().pending->Clear();
}

Ref<String> Client::get_DatabasePath()
{
    return Ref<String>(BACKEND_ICALL("get_databasePath()", String * ())());
}

Ref<String> Client::get_TestDeviceSwitch()
{
    return Ref<String>(BACKEND_ICALL("get_testDeviceSwitch()", String * ())());
}

void Client::Ping(Ref<DoneAction> onAnswer, Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("Ping(System.String)", int32_t(String*))(Key().get()), kDone, Done(onAnswer), onError);
}

void Client::SignInWithDevice(Ref<String> deviceId, Ref<SessionAction> onSession, Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("SignInWithDevice(System.String,System.String)",
                        int32_t(String*, String*))(Key().get(), Text(deviceId).get()),
          kSession, Sessions(onSession), onError);
}

void Client::SignInWithEmail(Ref<String> email, Ref<String> password, Ref<SessionAction> onSession,
                             Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("SignInWithEmail(System.String,System.String,System.String)",
                        int32_t(String*, String*, String*))(Key().get(), Text(email).get(), Text(password).get()),
          kSession, Sessions(onSession), onError);
}

void Client::CreateEmailAccount(Ref<String> email, Ref<String> password, Ref<String> confirmation, Ref<String> extra,
                                Ref<String> nickname, Ref<SessionAction> onSession, Ref<ErrorAction> onError)
{
    CreateEmailAccountForGamer(email, password, confirmation, extra, nickname, nullptr, onSession, onError);
}

void Client::CreateEmailAccountForGamer(Ref<String> email, Ref<String> password, Ref<String> confirmation,
                                        Ref<String> extra, Ref<String> nickname, Ref<SessionClient> session,
                                        Ref<SessionAction> onSession, Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("CreateEmailAccount(System.String,System.String,System.String,System.String,System.String,"
                        "System.String,System.String)",
                        int32_t(String*, String*, String*, String*, String*, String*, String*))(
              Key().get(), Text(email).get(), Text(password).get(), Text(confirmation).get(), Text(extra).get(),
              Text(nickname).get(), TokenOf(session).get()),
          kSession, Sessions(onSession), onError);
}

void Client::SendEmailRequest(Ref<String> email, Ref<DoneAction> onDone, Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("SendEmailRequest(System.String,System.String)", int32_t(String*, String*))(Key().get(),
                                                                                                    Text(email).get()),
          kDone, Done(onDone), onError);
}

void Client::AttachDevice(Ref<SessionClient> session, Ref<String> deviceId, Ref<BoolAction> onAnswer,
                          Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("AttachDevice(System.String,System.String,System.String)",
                        int32_t(String*, String*, String*))(Key().get(), TokenOf(session).get(), Text(deviceId).get()),
          kBool, Yes(onAnswer), onError);
}

void Client::AttachEmail(Ref<SessionClient> session, Ref<String> email, Ref<BoolAction> onAnswer,
                         Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("AttachEmail(System.String,System.String,System.String)",
                        int32_t(String*, String*, String*))(Key().get(), TokenOf(session).get(), Text(email).get()),
          kBool, Yes(onAnswer), onError);
}

void Client::Dispatch()
{
    const int32_t count = BACKEND_ICALL("Dispatch()", int32_t())();
    Statics& s = Shared();
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t request = BACKEND_ICALL("GetAnswerRequest(System.Int32)", int32_t(int32_t))(i);
        Ref<PendingRequest> p;
        if (s.pending == nullptr || !s.pending->TryGetValue(request, p))
            continue;
        s.pending->Remove(request);
        Answer(p, i);
    }
}

int32_t Client::get_PendingCount()
{
    return Shared().pending != nullptr ? Shared().pending->get_Count() : 0;
}

void Client::EnsureDispatcher()
{
    // A dispatcher destroyed with its object compares equal to null and is made again.
    if (Shared().dispatcher != nullptr)
        return;
    Ref<GameObject> holder = GameObject::New("[BackendDispatcher]"_s);
    QuellinEngine::Object::DontDestroyOnLoad(holder);
    Shared().dispatcher = holder->AddComponent<BackendDispatcher>();
}

void BackendDispatcher::OnDestroy()
{
    if (Shared().dispatcher.object() == this)
        Shared().dispatcher = nullptr;
}

// ---- CredentialStore ----
bool CredentialStore::get_Available()
{
    return BACKEND_ICALL("SecureAvailable()", bool())();
}

Ref<String> CredentialStore::Get(Ref<String> key)
{
    return Ref<String>(BACKEND_ICALL("SecureGet(System.String)", String * (String*))(Text(key).get()));
}

bool CredentialStore::Set(Ref<String> key, Ref<String> value)
{
    return BACKEND_ICALL("SecureSet(System.String,System.String)", bool(String*, String*))(Text(key).get(),
                                                                                           Text(value).get());
}

bool CredentialStore::Delete(Ref<String> key)
{
    return BACKEND_ICALL("SecureDelete(System.String)", bool(String*))(Text(key).get());
}

// ---- SessionClient ----
Ref<SessionClient> SessionClient::Deserialize(Ref<String> token)
{
    if (String::IsNullOrEmpty(token))
        return nullptr;
    Ref<SessionClient> s = SessionClient::New();
    s->token = token;
    return s;
}

void SessionClient::CheckSession(Ref<DoneAction> onDone, Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("CheckSession(System.String,System.String)", int32_t(String*, String*))(Key().get(),
                                                                                                Text(token).get()),
          kDone, Done(onDone), onError);
}

void SessionClient::GetGamer(Ref<GamerAction> onGamer, Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("GetGamer(System.String,System.String)", int32_t(String*, String*))(Key().get(),
                                                                                            Text(token).get()),
          kGamer, Gamers(onGamer), onError);
}

void SessionClient::SetNickname(Ref<String> nickname, Ref<DoneAction> onDone, Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("SetNickname(System.String,System.String,System.String)",
                        int32_t(String*, String*, String*))(Key().get(), Text(token).get(), Text(nickname).get()),
          kDone, Done(onDone), onError);
}

void SessionClient::SubmitScore(Ref<String> leaderboardId, int64_t score, Ref<ResponseAction> onResult,
                                Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("SubmitScore(System.String,System.String,System.String,System.Int64)",
                        int32_t(String*, String*, String*, int64_t))(Key().get(), Text(token).get(),
                                                                     Text(leaderboardId).get(), score),
          kScore, Responses(onResult), onError);
}

void SessionClient::GetLeaderboard(Ref<String> leaderboardId, int32_t count, int32_t offset,
                                   Ref<ResponseAction> onResult, Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("GetLeaderboard(System.String,System.String,System.String,System.Int32,System.Int32)",
                        int32_t(String*, String*, String*, int32_t, int32_t))(Key().get(), Text(token).get(),
                                                                              Text(leaderboardId).get(), count, offset),
          kBoard, Responses(onResult), onError);
}

void SessionClient::ReadObject(Ref<String> collection, Ref<String> key, Ref<ResponseAction> onResult,
                               Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("ReadObject(System.String,System.String,System.String,System.String,System.String)",
                        int32_t(String*, String*, String*, String*, String*))(
              Key().get(), Text(token).get(), Text(collection).get(), Text(key).get(), nullptr),
          kObject, Responses(onResult), onError);
}

void SessionClient::ReadObjectPart(Ref<String> collection, Ref<String> key, Ref<String> part,
                                   Ref<ResponseAction> onResult, Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("ReadObject(System.String,System.String,System.String,System.String,System.String)",
                        int32_t(String*, String*, String*, String*, String*))(
              Key().get(), Text(token).get(), Text(collection).get(), Text(key).get(), Text(part).get()),
          kObject, Responses(onResult), onError);
}

void SessionClient::WriteObjectA(Ref<String> collection, Ref<String> key, Ref<String> json, Ref<DoneAction> onDone,
                                 Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("WriteObject(System.String,System.String,System.String,System.String,System.String,"
                        "System.Boolean)",
                        int32_t(String*, String*, String*, String*, String*, bool))(
              Key().get(), Text(token).get(), Text(collection).get(), Text(key).get(), Text(json).get(), false),
          kDone, Done(onDone), onError);
}

void SessionClient::WriteObjectB(Ref<String> collection, Ref<String> key, Ref<String> json, Ref<DoneAction> onDone,
                                 Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("WriteObject(System.String,System.String,System.String,System.String,System.String,"
                        "System.Boolean)",
                        int32_t(String*, String*, String*, String*, String*, bool))(
              Key().get(), Text(token).get(), Text(collection).get(), Text(key).get(), Text(json).get(), true),
          kDone, Done(onDone), onError);
}

void SessionClient::DeleteObject(Ref<String> collection, Ref<String> key, Ref<DoneAction> onDone,
                                 Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("DeleteObject(System.String,System.String,System.String,System.String)",
                        int32_t(String*, String*, String*, String*))(Key().get(), Text(token).get(),
                                                                     Text(collection).get(), Text(key).get()),
          kDone, Done(onDone), onError);
}

void SessionClient::SearchObjects(Ref<String> collection, Ref<Query> query, Ref<ResponseAction> onResult,
                                  Ref<ErrorAction> onError)
{
    EnsureOpen();
    if (query == nullptr)
        query = Query::New();
    Ref<IntArray> kinds = query->kinds->ToArray();
    Ref<StringArray> members = query->members->ToArray();
    Ref<StringArray> texts = query->texts->ToArray();
    Ref<LongArray> lows = query->lows->ToArray();
    Ref<LongArray> highs = query->highs->ToArray();
    Track(BACKEND_ICALL("SearchObjects(System.String,System.String,System.String,System.Int32[],System.String[],"
                        "System.String[],System.Int64[],System.Int64[])",
                        int32_t(String*, String*, String*, IntArray*, StringArray*, StringArray*, LongArray*,
                                LongArray*))(Key().get(), Text(token).get(), Text(collection).get(), kinds.get(),
                                             members.get(), texts.get(), lows.get(), highs.get()),
          kSearch, Responses(onResult), onError);
}

void SessionClient::RegisterPush(Ref<String> pushToken, Ref<StringArray> segments, Ref<DoneAction> onDone,
                                 Ref<ErrorAction> onError)
{
    EnsureOpen();
    Track(BACKEND_ICALL("RegisterPush(System.String,System.String,System.String,System.String[])",
                        int32_t(String*, String*, String*, StringArray*))(Key().get(), Text(token).get(),
                                                                          Text(pushToken).get(), segments.get()),
          kDone, Done(onDone), onError);
}
} // namespace Backend

SCRIPT_REFLECT(Backend::GamerIdentity, "Backend", SCRIPT_FIELD(Kind), SCRIPT_FIELD(Value));
SCRIPT_REFLECT(Backend::Gamer, "Backend", SCRIPT_FIELD(GamerId), SCRIPT_FIELD(Nickname), SCRIPT_FIELD(Email),
               SCRIPT_FIELD(Identities), SCRIPT_FIELD(CreatedAt), SCRIPT_FIELD(LastSignInAt));
SCRIPT_REFLECT(Backend::ResponseItem, "Backend", SCRIPT_FIELD(Key), SCRIPT_FIELD(Timestamp), SCRIPT_FIELD(Text),
               SCRIPT_FIELD(OwnerGamerId));
SCRIPT_REFLECT(Backend::LeaderboardEntry, "Backend", SCRIPT_FIELD(Rank), SCRIPT_FIELD(GamerId), SCRIPT_FIELD(Nickname),
               SCRIPT_FIELD(Score), SCRIPT_FIELD(Timestamp));
SCRIPT_REFLECT(Backend::Response, "Backend", SCRIPT_FIELD(text), SCRIPT_FIELD(timestamp), SCRIPT_FIELD(count),
               SCRIPT_FIELD(total), SCRIPT_FIELD(items), SCRIPT_FIELD(score), SCRIPT_FIELD(rank),
               SCRIPT_FIELD(improved), SCRIPT_FIELD(entries), SCRIPT_METHOD(get_Text), SCRIPT_METHOD(get_Timestamp),
               SCRIPT_METHOD(get_Count), SCRIPT_METHOD(get_Total), SCRIPT_METHOD(ToList), SCRIPT_METHOD(get_Score),
               SCRIPT_METHOD(get_Rank), SCRIPT_METHOD(get_Improved), SCRIPT_METHOD(get_Entries));
SCRIPT_REFLECT(Backend::Query, "Backend", SCRIPT_FIELD(kinds), SCRIPT_FIELD(members), SCRIPT_FIELD(texts),
               SCRIPT_FIELD(lows), SCRIPT_FIELD(highs), SCRIPT_METHOD(WhereText), SCRIPT_METHOD(WhereBool),
               SCRIPT_METHOD(WhereRange), SCRIPT_METHOD(OwnedBy), SCRIPT_METHOD(NotOwnedBy), SCRIPT_METHOD(get_Count));
SCRIPT_REFLECT(Backend::Client, "Backend", SCRIPT_METHOD(SetApiKey), SCRIPT_METHOD(GetApiKey), SCRIPT_METHOD(Open),
               SCRIPT_METHOD(Close), SCRIPT_METHOD(get_DatabasePath), SCRIPT_METHOD(get_TestDeviceSwitch),
               SCRIPT_METHOD(Ping), SCRIPT_METHOD(SignInWithDevice), SCRIPT_METHOD(SignInWithEmail),
               SCRIPT_METHOD(CreateEmailAccount), SCRIPT_METHOD(CreateEmailAccountForGamer),
               SCRIPT_METHOD(SendEmailRequest), SCRIPT_METHOD(AttachDevice), SCRIPT_METHOD(AttachEmail),
               SCRIPT_METHOD(Dispatch), SCRIPT_METHOD(get_PendingCount));
SCRIPT_REFLECT(Backend::SessionClient, "Backend", SCRIPT_FIELD(token), SCRIPT_METHOD(get_Token),
               SCRIPT_METHOD(Deserialize), SCRIPT_METHOD(CheckSession), SCRIPT_METHOD(GetGamer),
               SCRIPT_METHOD(SetNickname), SCRIPT_METHOD(SubmitScore), SCRIPT_METHOD(GetLeaderboard),
               SCRIPT_METHOD(ReadObject), SCRIPT_METHOD(ReadObjectPart), SCRIPT_METHOD(WriteObjectA),
               SCRIPT_METHOD(WriteObjectB), SCRIPT_METHOD(DeleteObject), SCRIPT_METHOD(SearchObjects),
               SCRIPT_METHOD(RegisterPush));
SCRIPT_REFLECT(Backend::CredentialStore, "Backend", SCRIPT_METHOD(get_Available), SCRIPT_METHOD(Get),
               SCRIPT_METHOD(Set), SCRIPT_METHOD(Delete));
SCRIPT_REFLECT(Backend::BackendDispatcher, "Backend", SCRIPT_ATTR(QuellinEngine::DefaultExecutionOrder, -31000));
SCRIPT_REFLECT(Backend::PendingRequest, "Backend", SCRIPT_FIELD(kind), SCRIPT_FIELD(onDone), SCRIPT_FIELD(onBool),
               SCRIPT_FIELD(onSession), SCRIPT_FIELD(onGamer), SCRIPT_FIELD(onResponse), SCRIPT_FIELD(onError));
