// Internal calls of QuellinEngine.Networking.BackendService: the backend package's door to the
// engine's one backend service (Kits/BackendStore) on its worker. Each request call answers the
// request's number at once and never its outcome; Dispatch moves the answers that have arrived
// since the last Dispatch into view, where they are read one field at a time by index until the
// next Dispatch. An answer is its request number, status, reason, and two arrays whose layout
// depends on the operation:
//   sign-in and account creation   texts: session token
//   gamer                          texts: gamer id, nickname, e-mail, identity values...;
//                                  numbers: creation ms, last sign-in ms, identity kinds...
//   attach calls                   numbers: 1 yes, 0 no
//   object reads                   texts: JSON; numbers: time stamp ms
//   search                         texts: key, JSON, owner gamer id per item; numbers: count,
//                                  total, time stamp ms per item
//   score                          numbers: kept score, rank, 1 when improved
//   leaderboard                    texts: gamer id, nickname per entry; numbers: rank, score,
//                                  time ms per entry
// Session tokens and passwords pass through here and are never logged. Main thread only.
#include <filesystem>
#include <string>
#include <vector>

#include "Kits/BackendStore/Service.h"
#include "Kits/SystemShell/Foundation/SecureStore.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "scriptrt/Array.h"
#include "scriptrt/ICall.h"
#include "scriptrt/String.h"

namespace
{
using scriptrt::Array;
using scriptrt::Ref;
using StringArray = Array<Ref<System::String>>;
using LongArray = Array<int64_t>;

struct Ready
{
    int32_t request = 0;
    int32_t status = 0;
    std::string reason;
    std::vector<std::string> texts;
    std::vector<int64_t> numbers;
};

struct BackendState
{
    backend::Service service;
    std::string path;
    int32_t nextRequest = 1;
    std::vector<Ready> arrived; // answered since the last Dispatch (main thread only)
    std::vector<Ready> visible; // the last Dispatch's
};

BackendState& State()
{
    // Lives as long as the process, so the worker never outlives the state it answers into.
    static BackendState* state = new BackendState();
    return *state;
}

std::string Utf8(System::String* text)
{
    return text ? text->ToUTF8() : std::string();
}

System::String* NewText(const std::string& text)
{
    return System::String::FromUTF8(text).get();
}

std::vector<std::string> Texts(StringArray* array)
{
    std::vector<std::string> out;
    if (array)
        for (int64_t i = 0; i < array->get_Length(); ++i)
            out.push_back(Utf8((*array)[i].get()));
    return out;
}

Ready Flatten(int32_t request, backend::Answer&& a)
{
    Ready r;
    r.request = request;
    r.status = a.status;
    r.reason = std::move(a.reason);
    if (!a.session.empty())
        r.texts.push_back(std::move(a.session));
    return r;
}

// Sends `operation` to the worker; its answer, laid out by `layout`, arrives at a later Dispatch.
template<class Layout>
int32_t Send(std::function<backend::Answer(backend::Store&)> operation, Layout layout)
{
    BackendState& state = State();
    const int32_t request = state.nextRequest++;
    if (state.nextRequest <= 0)
        state.nextRequest = 1;
    state.service.Submit(std::move(operation), [request, layout](backend::Answer a) {
        Ready r = Flatten(request, std::move(a));
        if (r.status == backend::kOk)
            layout(a, r);
        State().arrived.push_back(std::move(r));
    });
    return request;
}

int32_t Send(std::function<backend::Answer(backend::Store&)> operation)
{
    return Send(std::move(operation), [](const backend::Answer&, Ready&) {});
}

void GamerLayout(const backend::Answer& a, Ready& r)
{
    r.texts = {a.gamer.gamerId, a.gamer.nickname, a.gamer.email};
    r.numbers = {a.gamer.createdMs, a.gamer.lastSignInMs};
    for (const backend::Identity& id : a.gamer.identities)
    {
        r.texts.push_back(id.value);
        r.numbers.push_back(id.kind);
    }
}

void YesLayout(const backend::Answer& a, Ready& r)
{
    r.numbers = {a.yes ? 1 : 0};
}

void ObjectLayout(const backend::Answer& a, Ready& r)
{
    r.texts = {a.json};
    r.numbers = {a.timeMs};
}

void SearchLayout(const backend::Answer& a, Ready& r)
{
    r.numbers = {a.search.count, a.search.total};
    for (const backend::Item& item : a.search.items)
    {
        r.texts.insert(r.texts.end(), {item.key, item.json, item.ownerGamerId});
        r.numbers.push_back(item.timeMs);
    }
}

void ScoreLayout(const backend::Answer& a, Ready& r)
{
    r.numbers = {a.score.score, a.score.rank, a.score.improved ? 1 : 0};
}

void BoardLayout(const backend::Answer& a, Ready& r)
{
    for (const backend::LeaderboardEntry& e : a.board)
    {
        r.texts.insert(r.texts.end(), {e.gamerId, e.nickname});
        r.numbers.insert(r.numbers.end(), {e.rank, e.score, e.timeMs});
    }
}

// ---- The service ----
// The path given, else the -backend-db switch, else <persistent data>/Backend/backend.sqlite.
System::String* BackendService_Open(System::String* path, System::String* apiKey, int32_t iterations)
{
    BackendState& state = State();
    std::string file = Utf8(path);
    if (file.empty())
        file = GetFirstValueForCommandLineArgument("backend-db");
    if (file.empty())
        file = (std::filesystem::path(Application::GetPersistentDataPath()) / "Backend" / "backend.sqlite").string();
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    backend::StoreOptions options;
    options.path = file;
    options.apiKey = Utf8(apiKey);
    if (iterations > 0)
        options.passwordIterations = uint32_t(iterations);
    std::string error;
    if (!state.service.Open(options, &error))
    {
        state.path.clear();
        return NewText(error);
    }
    state.path = file;
    return nullptr;
}

void BackendService_Close()
{
    BackendState& state = State();
    state.service.Close();
    state.path.clear();
    state.arrived.clear();
    state.visible.clear();
}

bool BackendService_get_isOpen()
{
    return State().service.IsOpen();
}

System::String* BackendService_get_databasePath()
{
    return NewText(State().path);
}

System::String* BackendService_get_testDeviceSwitch()
{
    return NewText(GetFirstValueForCommandLineArgument("backend-test-device"));
}

// ---- The session's secure store (texts never logged) ----
bool BackendService_SecureAvailable()
{
    return plat::SecureStore::available();
}

System::String* BackendService_SecureGet(System::String* key)
{
    return NewText(plat::SecureStore::get(Utf8(key)));
}

bool BackendService_SecureSet(System::String* key, System::String* value)
{
    return plat::SecureStore::set(Utf8(key), Utf8(value));
}

bool BackendService_SecureDelete(System::String* key)
{
    return plat::SecureStore::remove(Utf8(key));
}

// ---- Requests ----
int32_t BackendService_Ping(System::String* key)
{
    return Send([k = Utf8(key)](backend::Store& s) { return s.Ping(k); });
}

int32_t BackendService_SignInWithDevice(System::String* key, System::String* deviceId)
{
    return Send([k = Utf8(key), d = Utf8(deviceId)](backend::Store& s) { return s.SignInWithDevice(k, d); });
}

int32_t BackendService_SignInWithEmail(System::String* key, System::String* email, System::String* password)
{
    return Send(
        [k = Utf8(key), e = Utf8(email), p = Utf8(password)](backend::Store& s) { return s.SignInWithEmail(k, e, p); });
}

int32_t BackendService_CreateEmailAccount(System::String* key, System::String* email, System::String* password,
                                          System::String* confirmation, System::String* extra, System::String* nickname,
                                          System::String* session)
{
    return Send([k = Utf8(key), e = Utf8(email), p = Utf8(password), c = Utf8(confirmation), x = Utf8(extra),
                 n = Utf8(nickname), t = Utf8(session)](backend::Store& s) {
        return t.empty() ? s.CreateEmailAccount(k, e, p, c, x, n) : s.CreateEmailAccountForGamer(k, e, p, c, x, n, t);
    });
}

int32_t BackendService_SendEmailRequest(System::String* key, System::String* email)
{
    return Send([k = Utf8(key), e = Utf8(email)](backend::Store& s) { return s.SendEmailRequest(k, e); });
}

int32_t BackendService_AttachDevice(System::String* key, System::String* session, System::String* deviceId)
{
    return Send(
        [k = Utf8(key), t = Utf8(session), d = Utf8(deviceId)](backend::Store& s) { return s.AttachDevice(k, t, d); },
        YesLayout);
}

int32_t BackendService_AttachEmail(System::String* key, System::String* session, System::String* email)
{
    return Send(
        [k = Utf8(key), t = Utf8(session), e = Utf8(email)](backend::Store& s) { return s.AttachEmail(k, t, e); },
        YesLayout);
}

int32_t BackendService_CheckSession(System::String* key, System::String* session)
{
    return Send([k = Utf8(key), t = Utf8(session)](backend::Store& s) { return s.CheckSession(k, t); });
}

int32_t BackendService_GetGamer(System::String* key, System::String* session)
{
    return Send([k = Utf8(key), t = Utf8(session)](backend::Store& s) { return s.GetGamer(k, t); }, GamerLayout);
}

int32_t BackendService_SetNickname(System::String* key, System::String* session, System::String* nickname)
{
    return Send(
        [k = Utf8(key), t = Utf8(session), n = Utf8(nickname)](backend::Store& s) { return s.SetNickname(k, t, n); });
}

int32_t BackendService_SubmitScore(System::String* key, System::String* session, System::String* board, int64_t score)
{
    return Send([k = Utf8(key), t = Utf8(session), b = Utf8(board),
                 score](backend::Store& s) { return s.SubmitScore(k, t, b, score); },
                ScoreLayout);
}

int32_t BackendService_GetLeaderboard(System::String* key, System::String* session, System::String* board,
                                      int32_t count, int32_t offset)
{
    return Send([k = Utf8(key), t = Utf8(session), b = Utf8(board), count,
                 offset](backend::Store& s) { return s.GetLeaderboard(k, t, b, count, offset); },
                BoardLayout);
}

int32_t BackendService_ReadObject(System::String* key, System::String* session, System::String* collection,
                                  System::String* objectKey, System::String* part)
{
    return Send([k = Utf8(key), t = Utf8(session), c = Utf8(collection), o = Utf8(objectKey), p = Utf8(part),
                 whole = part == nullptr](
                    backend::Store& s) { return whole ? s.ReadObject(k, t, c, o) : s.ReadObjectPart(k, t, c, o, p); },
                ObjectLayout);
}

int32_t BackendService_WriteObject(System::String* key, System::String* session, System::String* collection,
                                   System::String* objectKey, System::String* json, bool merge)
{
    return Send(
        [k = Utf8(key), t = Utf8(session), c = Utf8(collection), o = Utf8(objectKey), j = Utf8(json),
         merge](backend::Store& s) { return merge ? s.WriteObjectB(k, t, c, o, j) : s.WriteObjectA(k, t, c, o, j); });
}

int32_t BackendService_DeleteObject(System::String* key, System::String* session, System::String* collection,
                                    System::String* objectKey)
{
    return Send([k = Utf8(key), t = Utf8(session), c = Utf8(collection), o = Utf8(objectKey)](backend::Store& s) {
        return s.DeleteObject(k, t, c, o);
    });
}

// Clause i: kinds[i] (0 text, 1 bool, 2 range, 3 owner is, 4 owner is not), members[i], texts[i],
// lows[i] (the bool as 0 or 1), highs[i]. Arrays of different lengths are answered 400.
int32_t BackendService_SearchObjects(System::String* key, System::String* session, System::String* collection,
                                     Array<int32_t>* kinds, StringArray* members, StringArray* texts, LongArray* lows,
                                     LongArray* highs)
{
    const int64_t n = kinds ? kinds->get_Length() : 0;
    const bool shaped = (!members || members->get_Length() == n) && (!texts || texts->get_Length() == n) &&
                        (!lows || lows->get_Length() == n) && (!highs || highs->get_Length() == n);
    backend::Query query;
    bool valid = shaped;
    const std::vector<std::string> memberTexts = Texts(members), valueTexts = Texts(texts);
    for (int64_t i = 0; valid && i < n; ++i)
    {
        backend::Clause c;
        const int32_t kind = (*kinds)[i];
        if (kind < 0 || kind > 4)
        {
            valid = false;
            break;
        }
        c.kind = backend::Clause::Kind(kind);
        c.member = size_t(i) < memberTexts.size() ? memberTexts[size_t(i)] : std::string();
        c.text = size_t(i) < valueTexts.size() ? valueTexts[size_t(i)] : std::string();
        c.low = lows ? (*lows)[i] : 0;
        c.high = highs ? (*highs)[i] : 0;
        c.flag = c.low != 0;
        query.clauses.push_back(std::move(c));
    }
    return Send(
        [k = Utf8(key), t = Utf8(session), c = Utf8(collection), query = std::move(query), valid](backend::Store& s) {
            if (!valid)
            {
                backend::Answer a;
                a.status = backend::kBadRequest;
                a.reason = "malformed query";
                return a;
            }
            return s.SearchObjects(k, t, c, query);
        },
        SearchLayout);
}

int32_t BackendService_RegisterPush(System::String* key, System::String* session, System::String* token,
                                    StringArray* segments)
{
    return Send([k = Utf8(key), t = Utf8(session), p = Utf8(token), g = Texts(segments)](backend::Store& s) {
        return s.RegisterPush(k, t, p, g);
    });
}

// ---- Answers ----
int32_t BackendService_Dispatch()
{
    BackendState& state = State();
    state.service.Dispatch();
    state.visible = std::move(state.arrived);
    state.arrived.clear();
    return int32_t(state.visible.size());
}

const Ready* AnswerAt(int32_t index)
{
    const std::vector<Ready>& visible = State().visible;
    return index >= 0 && size_t(index) < visible.size() ? &visible[size_t(index)] : nullptr;
}

int32_t BackendService_GetAnswerRequest(int32_t index)
{
    const Ready* r = AnswerAt(index);
    return r ? r->request : 0;
}

int32_t BackendService_GetAnswerStatus(int32_t index)
{
    const Ready* r = AnswerAt(index);
    return r ? r->status : 0;
}

System::String* BackendService_GetAnswerReason(int32_t index)
{
    const Ready* r = AnswerAt(index);
    return NewText(r ? r->reason : std::string());
}

StringArray* BackendService_GetAnswerTexts(int32_t index)
{
    const Ready* r = AnswerAt(index);
    const size_t n = r ? r->texts.size() : 0;
    Ref<StringArray> out = StringArray::New(int64_t(n));
    for (size_t i = 0; i < n; ++i)
        (*out)[int64_t(i)] = System::String::FromUTF8(r->texts[i]);
    return out.get();
}

LongArray* BackendService_GetAnswerNumbers(int32_t index)
{
    const Ready* r = AnswerAt(index);
    const size_t n = r ? r->numbers.size() : 0;
    Ref<LongArray> out = LongArray::New(int64_t(n));
    for (size_t i = 0; i < n; ++i)
        (*out)[int64_t(i)] = r->numbers[i];
    return out.get();
}

#define BACKEND_CALL(name) \
    scriptrt::RegisterInternalCall("QuellinEngine.Networking.BackendService::" #name, &BackendService_##name)
} // namespace

void RegisterBackendInternalCalls()
{
    BACKEND_CALL(Open);
    BACKEND_CALL(Close);
    BACKEND_CALL(get_isOpen);
    BACKEND_CALL(get_databasePath);
    BACKEND_CALL(get_testDeviceSwitch);
    BACKEND_CALL(SecureAvailable);
    BACKEND_CALL(SecureGet);
    BACKEND_CALL(SecureSet);
    BACKEND_CALL(SecureDelete);
    BACKEND_CALL(Ping);
    BACKEND_CALL(SignInWithDevice);
    BACKEND_CALL(SignInWithEmail);
    BACKEND_CALL(CreateEmailAccount);
    BACKEND_CALL(SendEmailRequest);
    BACKEND_CALL(AttachDevice);
    BACKEND_CALL(AttachEmail);
    BACKEND_CALL(CheckSession);
    BACKEND_CALL(GetGamer);
    BACKEND_CALL(SetNickname);
    BACKEND_CALL(SubmitScore);
    BACKEND_CALL(GetLeaderboard);
    BACKEND_CALL(ReadObject);
    BACKEND_CALL(WriteObject);
    BACKEND_CALL(DeleteObject);
    BACKEND_CALL(SearchObjects);
    BACKEND_CALL(RegisterPush);
    BACKEND_CALL(Dispatch);
    BACKEND_CALL(GetAnswerRequest);
    BACKEND_CALL(GetAnswerStatus);
    BACKEND_CALL(GetAnswerReason);
    BACKEND_CALL(GetAnswerTexts);
    BACKEND_CALL(GetAnswerNumbers);
}
