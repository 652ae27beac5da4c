#include "Game/Online/BackendClient.h"

#include "scriptrt/Guid.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "Game/Foundation/GameTexts.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Foundation/SmallUtilities.h"
#include "Game/Online/BackendNames.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Box.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/StringLibrary.h"

namespace Game
{
using Backend::Response;
using Backend::SessionClient;
using QuellinEngine::Debug;
using QuellinEngine::JsonUtility;
using QuellinEngine::PlayerPrefs;
using QuellinEngine::WaitForSeconds;
using System::String;
namespace Names = BackendNames;

namespace
{
constexpr int32_t kAccountScreen = 9;
constexpr int32_t kOnlineMenuScreen = 10;

const char16_t kFiller[] = u"0000000000000000000000000000000000";
const char16_t kReplacement[] = u"x";
const char16_t kPlayerIdPrefix[] = u"Captain";
const char16_t kPlaceholderOwner[] = u"Somebody";
const char16_t kHandledMarker[] = u"offered";

Ref<String> Text(const char* utf8)
{
    return String::FromUTF8(utf8);
}

void Log(const char* line)
{
    Debug::Log(Text(line));
}

void Log(const char* lead, const Ref<String>& detail)
{
    Debug::Log(String::Concat(Text(lead), detail != nullptr ? detail : "null"_s));
}

void LogError(const char* what, int32_t status, const Ref<String>& reason)
{
    Debug::LogError(String::Concat(Text(what), String::Concat(Text(" failed: "), scriptrt::FormatInt(status)), " "_s,
                                   reason != nullptr ? reason : String::Empty()));
}

void Run(const Ref<BackendAction>& action)
{
    if (action != nullptr)
        action->Invoke();
}

bool Empty(const Ref<String>& s)
{
    return String::IsNullOrEmpty(s);
}

bool Same(const Ref<String>& a, const Ref<String>& b)
{
    return String::op_Equality(a, b);
}

Ref<ProfileStore> Profile()
{
    return ProfileStore::get_Instance();
}

int32_t PlatformModeNow()
{
    Ref<PlatformModeHolder> holder = PlatformModeHolder::get_Instance();
    return holder != nullptr ? holder->get_Mode() : 0;
}

// A text read from the credential store; empty without one (the missing store is logged once).
Ref<String> SecureGet(const Ref<String>& key)
{
    Ref<ICredentialStore> store = OnlineServices::Credentials();
    Ref<String> value = store != nullptr ? store->Get(key) : nullptr;
    return value != nullptr ? value : String::Empty();
}

void SecureSet(const Ref<String>& key, const Ref<String>& value)
{
    if (Ref<ICredentialStore> store = OnlineServices::Credentials())
    {
        if (Empty(value))
            store->Delete(key);
        else if (!store->Set(key, value))
            Debug::LogWarning(String::Concat("The credential store kept nothing under "_s, key));
    }
}

void SecureDelete(const Ref<String>& key)
{
    if (Ref<ICredentialStore> store = OnlineServices::Credentials())
        store->Delete(key);
}

// Letters and digits are kept, white space becomes the replacement, everything else goes; at
// most the first 34 characters are looked at.
Ref<String> SafeText(const Ref<String>& text, bool underscoreToReplacement)
{
    if (text == nullptr)
        return String::Empty();
    std::u16string out;
    const std::u16string_view in = text->View();
    const size_t n = std::min<size_t>(in.size(), size_t(BackendClient::kSafeTextLimit));
    for (size_t i = 0; i < n; ++i)
    {
        const char16_t c = in[i];
        if (scriptrt::IsLetterChar(c) || scriptrt::IsDigitChar(c))
            out += c;
        else if (scriptrt::IsWhiteSpaceChar(c) || (underscoreToReplacement && c == u'_'))
            out += kReplacement;
    }
    return String::FromUTF16(out);
}

Ref<String> ToJson(const Ref<System::Object>& record)
{
    return JsonUtility::ToJson(record);
}

// The record of `text`, or null (with one warning naming `what`) when it does not parse as one.
template<class T>
Ref<T> FromJson(const Ref<String>& text, const char* what)
{
    if (Empty(text))
        return nullptr;
    try
    {
        return JsonUtility::FromJson<T>(text);
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        Debug::LogWarning(String::Concat(Text(what), " skipped: it is not a stored record: "_s, e->get_Message()));
        return nullptr;
    }
}

Ref<Backend::Query> NewQuery()
{
    return Backend::Query::New();
}
} // namespace

// ---- Records ----
Ref<FriendEntry> FriendEntry::For(Ref<String> gamerId)
{
    Ref<FriendEntry> e = FriendEntry::New();
    e->GamerId = gamerId;
    return e;
}

void MatchEntry::ctor()
{
    OwnerPlayerId = String::Empty();
    OwnerGamerId = String::Empty();
    Room = String::Empty();
    Version = String::Empty();
}

void OnlinePlayerInfo::ctor()
{
    Nickname = "Player"_s;
    ActorNumber = -1;
}

void OnlinePlayerInfo::CopyRemoteData(Ref<OnlinePlayerInfo> other)
{
    if (other == nullptr)
        return;
    GamerId = other->GamerId;
    Side = other->Side;
    Points = other->Points;
    RemoteValue = other->RemoteValue;
    Level = other->Level;
}

// ---- Fields ----
void BackendClient::ctor()
{
    Friends = List<Ref<FriendEntry>>::New();
    TestDeviceId = "test-device"_s;
    ReplacementPassword = String::Empty();
    ApiKey = Names::ApiKey();
    AccountEmail = String::Empty();
    DefaultErrorHandler =
        scriptrt::Lambda([](int32_t status, Ref<String> reason) { LogError("A backend request", status, reason); });
    ChallengeTimeout = 15.0f;
    OwnEntry = MatchEntry::New();
    HandledOwners = System::Collections::Generic::Dictionary<Ref<String>, Ref<String>>::New();
    IgnoredSenders = System::Collections::Generic::Dictionary<Ref<String>, Ref<String>>::New();
    LocalPlayerInfo = OnlinePlayerInfo::New();
    MatchPlayers = List<Ref<OnlinePlayerInfo>>::New();
    PollInterval = 5.0f;
    MaxFailedPolls = 20;
    RecentPlayers = List<Ref<FriendEntry>>::New();
    MaxRecentPlayers = 20;
}

Ref<Backend::ErrorAction> BackendClient::Logged(const char* what)
{
    return scriptrt::Lambda([what](int32_t status, Ref<String> reason) { LogError(what, status, reason); });
}

// ---- Life cycle and sign-in ----
void BackendClient::Awake()
{
    QuellinEngine::Object::DontDestroyOnLoad(Ref<QuellinEngine::Object>(this));
    ProfileServices::S().backend = Ref<IProfileBackend>(this);
    // The account is remembered in the system's credential store when the session has one.
    OnlineServices::Statics& services = OnlineServices::S();
    if (services.credentials == nullptr && !services.noSystemCredentials && Backend::CredentialStore::get_Available())
        services.credentials = Ref<ICredentialStore>(SystemCredentialStore::New());
    // Players sharing a machine share its device identifier: the switch gives each its own.
    Ref<String> testDevice = Backend::Client::get_TestDeviceSwitch();
    if (!Empty(testDevice))
    {
        UseTestDeviceId = true;
        TestDeviceId = testDevice;
    }
    if (SignOutAtStart)
        ResetSignIn();
}

void BackendClient::Initialize(Action onReady)
{
    if (ResetRememberedPassword)
        set_RememberedPassword(ReplacementPassword);
    Backend::Client::SetApiKey(ApiKey);
    SignIn(onReady, onReady, nullptr);
}

void BackendClient::SignIn(Action onEmailSignedIn, Action onDeviceSignedIn, Action onFailed)
{
    if (QuellinEngine::Application::get_internetReachability() == QuellinEngine::NetworkReachability::NotReachable)
    {
        Log("Backend: the device is offline; not signing in");
        Run(onFailed);
        return;
    }
    Log("Backend: signing in");
    Ref<String> email = get_RememberedEmail();
    Ref<String> password = get_RememberedPassword();
    if (!Empty(email) && !Empty(password))
    {
        Ref<BackendClient> self(this);
        Action showLogin = scriptrt::Lambda([self, email]() {
            if (Ref<IOnlineLoading> loading = OnlineServices::Loading())
                loading->Show(false, true);
            self->Polling = false;
            if (Ref<IMenuScreens> menus = OnlineServices::Menus())
                menus->ShowScreen(kAccountScreen, true, true);
            if (Ref<ILoginForm> login = OnlineServices::Login())
                login->ShowLogin(email, String::Empty(), true);
            if (Ref<IOnlinePopup> popup = OnlineServices::Popup())
                popup->Show(OnlineServices::Translate("Online/AutoSignInFailed"_s));
        });
        SignInWithEmail(email, password, onEmailSignedIn, onFailed, showLogin);
        return;
    }
    SignInWithDevice(onDeviceSignedIn, onFailed);
}

void BackendClient::SignInWithEmail(Ref<String> email, Ref<String> password, Action onSignedIn, Action onFailed,
                                    Action onBadCredentials)
{
    Ref<BackendClient> self(this);
    Backend::Client::SignInWithEmail(
        email, password, scriptrt::Lambda([self, email, password, onSignedIn, onFailed](Ref<SessionClient> session) {
            if (!Same(email, self->get_RememberedEmail()))
            {
                Log("Backend: another account signs in: ", email);
                self->SignOut();
            }
            self->AccountEmail = email;
            self->set_RememberedEmail(email);
            self->set_RememberedPassword(password);
            self->SetSession(session);
            self->FetchGamer(onSignedIn, onFailed);
        }),
        scriptrt::Lambda([self, onFailed, onBadCredentials](int32_t status, Ref<String> reason) {
            Run(onFailed);
            if (status == 500)
                self->HandleServerError();
            if (status == 400)
            {
                self->set_RememberedPassword(String::Empty());
                if (onBadCredentials != nullptr)
                {
                    Debug::LogError("Backend: the remembered e-mail sign-in was refused"_s);
                    onBadCredentials->Invoke();
                }
            }
            LogError("E-mail sign-in", status, reason);
        }));
}

void BackendClient::SignInWithDevice(Action onSignedIn, Action onFailed)
{
    Ref<BackendClient> self(this);
    Ref<Backend::ErrorAction> failed = scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
        Run(onFailed);
        LogError("Device sign-in", status, reason);
    });
    Backend::Client::SignInWithDevice(
        GetDeviceId(), scriptrt::Lambda([self, onSignedIn, onFailed, failed](Ref<SessionClient> session) {
            session->GetGamer(scriptrt::Lambda([self, session, onSignedIn, onFailed](Ref<Backend::Gamer> gamer) {
                                  Action complete = scriptrt::Lambda([self, session, onSignedIn, onFailed]() {
                                      self->StartCoroutine(self->CompleteSignIn(session, onSignedIn, onFailed));
                                  });
                                  if (gamer->CreatedAt != gamer->LastSignInAt)
                                  {
                                      complete->Invoke();
                                      return;
                                  }
                                  // A gamer made by this sign-in takes the profile's player id as nickname.
                                  session->SetNickname(Profile()->get_PlayerId(),
                                                       scriptrt::Lambda([complete]() { complete->Invoke(); }),
                                                       scriptrt::Lambda([complete](int32_t status, Ref<String> reason) {
                                                           LogError("Setting the nickname", status, reason);
                                                           complete->Invoke();
                                                       }));
                              }),
                              failed);
        }),
        failed);
}

Ref<System::Collections::IEnumerator> BackendClient::CompleteSignIn(Ref<SessionClient> session, Action onSignedIn,
                                                                    Action onFailed)
{
    SetSession(session);
    FetchGamer(onSignedIn, onFailed);
    co_return;
}

Ref<String> BackendClient::GetDeviceId()
{
    if (ResetDeviceId)
        PlayerPrefs::DeleteKey(Names::DeviceIdKey());
    Ref<String> id = PlayerPrefs::GetString(Names::DeviceIdKey(), String::Empty());
    if (Empty(id))
    {
        id = QuellinEngine::SystemInfo::get_deviceUniqueIdentifier();
        PlayerPrefs::SetString(Names::DeviceIdKey(), id);
    }
    if (!UseTestDeviceId)
        return id;
    std::u16string padded(TestDeviceId != nullptr ? TestDeviceId->View() : std::u16string_view());
    while (padded.size() < size_t(kDeviceIdMinLength))
        padded += kFiller;
    Ref<String> test = String::FromUTF16(padded);
    PlayerPrefs::SetString(Names::DeviceIdKey(), test);
    return test;
}

void BackendClient::SetSession(Ref<SessionClient> session)
{
    Session = session;
    SecureSet(Names::SessionTokenEntry(), session != nullptr ? session->get_Token() : nullptr);
}

Ref<SessionClient> BackendClient::LoadStoredSession()
{
    return SessionClient::Deserialize(SecureGet(Names::SessionTokenEntry()));
}

bool BackendClient::FetchGamer(Action onSuccess, Action onFailed)
{
    if (!get_IsSignedIn())
    {
        Run(onFailed);
        return false;
    }
    Ref<BackendClient> self(this);
    Session->GetGamer(scriptrt::Lambda([self, onSuccess](Ref<Backend::Gamer> gamer) {
                          // A gamer whose nickname is not set yet (a sign-in racing the one that
                          // names it) leaves the player id alone rather than clearing it.
                          if (!Empty(gamer->Nickname))
                              Profile()->set_PlayerId(gamer->Nickname);
                          self->AccountEmail = gamer->Email;
                          self->ApplyIdentityFlags(gamer->Identities);
                          self->GamerId = gamer->GamerId;
                          self->set_RememberedEmail(self->AccountEmail);
                          Profile()->RequestStatisticsDownload();
                          Run(onSuccess);
                      }),
                      scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
                          Run(onFailed);
                          LogError("Reading the gamer", status, reason);
                      }));
    return true;
}

void BackendClient::ApplyIdentityFlags(Ref<List<Ref<Backend::GamerIdentity>>> identities)
{
    if (identities == nullptr)
        return;
    for (int32_t i = 0; i < identities->get_Count(); ++i)
    {
        const int32_t kind = identities->get_Item(i)->Kind;
        if (kind == 2)
            IdentityFlags |= 4;
        else if (kind == 1)
            IdentityFlags |= 2;
    }
}

Ref<String> BackendClient::get_GameVersion()
{
    Ref<AppBootstrap> app = AppBootstrap::get_Instance();
    return app != nullptr ? scriptrt::Box(app->version)->ToString() : String::Empty();
}

void BackendClient::SignOut()
{
    Log("Backend: signing out");
    Polling = false;
    WithdrawEntry();
    ClearStoredCredentials();
    Profile()->ResetProfile();
    if (Ref<IProfileAchievements> achievements = ProfileServices::S().achievements)
        achievements->LoadDefinitions();
}

void BackendClient::ResetSignIn()
{
    WithdrawEntry();
    ClearStoredCredentials();
    Session = nullptr;
    IdentityFlags = 0;
}

void BackendClient::ClearStoredCredentials()
{
    SecureDelete(Names::SessionTokenEntry());
    SecureDelete(Names::EmailEntry());
    PlayerPrefs::DeleteKey(Names::RememberedEmailKey());
    PlayerPrefs::DeleteKey(GameTexts::PlayerIdKey());
    SecureDelete(Names::PasswordEntry());
}

void BackendClient::HandleServerError()
{
    Session = nullptr;
    Polling = false;
    if (!Reconnecting)
    {
        Reconnecting = true;
        stopReconnect = false;
        StartCoroutine(ReconnectLoop());
    }
    Debug::LogError("Backend: the service failed; reconnecting"_s);
}

Ref<System::Collections::IEnumerator> BackendClient::ReconnectLoop()
{
    Log("Backend: the reconnect loop starts");
    Ref<BackendClient> self(this);
    while (!get_IsSignedIn() && !stopReconnect && Reconnecting)
    {
        Log("Backend: waiting to reconnect");
        co_yield WaitForSeconds::New(15.0f);
        if (stopReconnect)
            break;
        Backend::Client::Ping(scriptrt::Lambda([self]() {
                                  self->Initialize(nullptr);
                                  self->FailedPolls = 0;
                                  self->Reconnecting = false;
                                  self->stopReconnect = true;
                              }),
                              scriptrt::Lambda([self](int32_t status, Ref<String> reason) {
                                  LogError("Reconnect ping", status, reason);
                                  self->FailedPolls += 1;
                              }));
    }
    Reconnecting = false;
}

Ref<String> BackendClient::get_RememberedEmail()
{
    // Earlier versions kept the address in the preferences, in the clear: it is read from there
    // once, moved to the credential store and removed (without a store it is forgotten rather
    // than kept in the clear).
    if (PlayerPrefs::HasKey(Names::RememberedEmailKey()))
    {
        Ref<String> old = PlayerPrefs::GetString(Names::RememberedEmailKey(), String::Empty());
        PlayerPrefs::DeleteKey(Names::RememberedEmailKey());
        PlayerPrefs::Save();
        if (!Empty(old))
        {
            SecureSet(Names::EmailEntry(), old);
            return old;
        }
    }
    return SecureGet(Names::EmailEntry());
}

void BackendClient::set_RememberedEmail(Ref<String> value)
{
    PlayerPrefs::DeleteKey(Names::RememberedEmailKey());
    SecureSet(Names::EmailEntry(), value);
}

Ref<String> BackendClient::get_RememberedPassword()
{
    return SecureGet(Names::PasswordEntry());
}

void BackendClient::set_RememberedPassword(Ref<String> value)
{
    SecureSet(Names::PasswordEntry(), value);
}

Ref<String> BackendClient::get_StoredPlayerId()
{
    return PlayerPrefs::GetString(GameTexts::PlayerIdKey(), String::Empty());
}

void BackendClient::set_StoredPlayerId(Ref<String> value)
{
    PlayerPrefs::SetString(GameTexts::PlayerIdKey(), value != nullptr ? value : String::Empty());
}

bool BackendClient::get_PreferenceFlag()
{
    return PlayerPrefs::GetInt(Names::PreferenceFlagKey(), 0) != 0;
}

void BackendClient::set_PreferenceFlag(bool value)
{
    PlayerPrefs::SetInt(Names::PreferenceFlagKey(), value ? 1 : 0);
}

int64_t BackendClient::UnixTimeMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Ref<String> BackendClient::MakeKeySafe(Ref<String> text)
{
    return SafeText(text, false);
}

Ref<String> BackendClient::MakeNameSafe(Ref<String> text)
{
    return SafeText(text, true);
}

Ref<String> BackendClient::GetSafePlayerId()
{
    return MakeKeySafe(Profile()->get_PlayerId());
}

Ref<String> BackendClient::GetOwnerId()
{
    Ref<ProfileStore> profile = Profile();
    return profile != nullptr ? MakeNameSafe(profile->get_PlayerId()) : nullptr;
}

Ref<String> BackendClient::GeneratePlayerId()
{
    return PlayerIdentity::GeneratePlayerId();
}

// ---- Accounts and push registration ----
void BackendClient::CreateAccount(Ref<String> extra, Ref<String> nickname, Ref<String> email, Ref<String> password,
                                  Ref<String> confirmation, Action onSuccess, Action onFailed)
{
    // Signed out there is no gamer to attach this device to: the account makes a new one (asking
    // to attach first was refused for want of a session, and so was every sign-up signed out).
    if (Session == nullptr)
    {
        RegisterAccount(false, extra, nickname, email, password, confirmation, onSuccess, onFailed);
        return;
    }
    Ref<BackendClient> self(this);
    Backend::Client::AttachDevice(
        Session, GetDeviceId(),
        scriptrt::Lambda([self, extra, nickname, email, password, confirmation, onSuccess, onFailed](bool yes) {
            Ref<SessionClient> session = self->Session;
            if (session == nullptr)
            {
                self->RegisterAccount(false, extra, nickname, email, password, confirmation, onSuccess, onFailed);
                return;
            }
            session->GetGamer(scriptrt::Lambda([=](Ref<Backend::Gamer> gamer) {
                                  bool hasEmail = false;
                                  for (int32_t i = 0; i < gamer->Identities->get_Count(); ++i)
                                      hasEmail = hasEmail || gamer->Identities->get_Item(i)->Kind == 2;
                                  self->RegisterAccount(hasEmail ? false : yes, extra, nickname, email, password,
                                                        confirmation, onSuccess, onFailed);
                              }),
                              scriptrt::Lambda([=](int32_t, Ref<String>) {
                                  self->RegisterAccount(false, extra, nickname, email, password, confirmation,
                                                        onSuccess, onFailed);
                              }));
        }),
        scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
            Run(onFailed);
            LogError("Attaching the device", status, reason);
        }));
}

void BackendClient::RegisterAccount(bool link, Ref<String> extra, Ref<String> nickname, Ref<String> email,
                                    Ref<String> password, Ref<String> confirmation, Action onSuccess, Action onFailed)
{
    Ref<String> remembered = get_RememberedEmail();
    if (!Empty(remembered) && !Same(remembered, email))
    {
        // The address is the player's sign-up input: it is not written to the log.
        Log("Backend: another account is created than the remembered one");
        SignOut();
    }
    Ref<BackendClient> self(this);
    Ref<Backend::SessionAction> done = scriptrt::Lambda([self, link, password, onSuccess](Ref<SessionClient> s) {
        if (link)
            Log("Backend: the account was attached to the signed-in gamer");
        self->SetSession(s);
        self->FetchGamer(onSuccess, nullptr);
        self->set_RememberedPassword(password);
    });
    Ref<Backend::ErrorAction> failed = scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
        Run(onFailed);
        LogError("Creating the account", status, reason);
    });
    if (link)
        Backend::Client::CreateEmailAccountForGamer(email, password, confirmation, extra, nickname, Session, done,
                                                    failed);
    else
        Backend::Client::CreateEmailAccount(email, password, confirmation, extra, nickname, done, failed);
}

void BackendClient::LinkEmail(Ref<String> email, Action onSuccess, Action onFailed, Action onNoEmail)
{
    LinkEmailCore(email, false, onSuccess, onFailed, onNoEmail);
}

void BackendClient::LinkEmailCore(Ref<String> email, bool force, Action onSuccess, Action onFailed, Action onNoEmail)
{
    if (email == nullptr && !force)
    {
        Run(onNoEmail);
        return;
    }
    Ref<BackendClient> self(this);
    Backend::Client::SendEmailRequest(email, scriptrt::Lambda([self, email, onSuccess, onFailed]() {
                                          Backend::Client::AttachEmail(
                                              self->Session, email,
                                              scriptrt::Lambda([self, email, onSuccess, onFailed](bool yes) {
                                                  if (!yes)
                                                  {
                                                      Run(onFailed);
                                                      return;
                                                  }
                                                  self->AccountEmail = email;
                                                  self->set_RememberedEmail(email);
                                                  Run(onSuccess);
                                              }),
                                              scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
                                                  Run(onFailed);
                                                  LogError("Attaching the e-mail", status, reason);
                                              }));
                                      }),
                                      scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
                                          Run(onFailed);
                                          LogError("The e-mail request", status, reason);
                                      }));
}

void BackendClient::ChangeName(Ref<String> name, Action onSuccess, Action onNameFailed, Action onSessionFailed)
{
    if (!get_IsSignedIn())
    {
        Run(onSessionFailed);
        return;
    }
    Ref<String> safe = MakeKeySafe(name);
    Ref<BackendClient> self(this);
    Ref<SessionClient> session = Session;
    Ref<Backend::ErrorAction> sessionFailed = scriptrt::Lambda([onSessionFailed](int32_t status, Ref<String> reason) {
        Run(onSessionFailed);
        LogError("The session check", status, reason);
    });
    session->CheckSession(scriptrt::Lambda([=]() {
                              session->GetGamer(
                                  scriptrt::Lambda([=](Ref<Backend::Gamer>) {
                                      session->SetNickname(
                                          safe, scriptrt::Lambda([=]() { self->FetchGamer(onSuccess, nullptr); }),
                                          scriptrt::Lambda([onNameFailed](int32_t status, Ref<String> reason) {
                                              Run(onNameFailed);
                                              LogError("Changing the name", status, reason);
                                          }));
                                  }),
                                  sessionFailed);
                          }),
                          sessionFailed);
}

void BackendClient::ResumeSession(Ref<SessionClient> session, Action onSuccess, Action onFailed)
{
    if (session == nullptr)
    {
        Run(onFailed);
        return;
    }
    Ref<BackendClient> self(this);
    session->CheckSession(scriptrt::Lambda([self, session, onSuccess, onFailed]() {
                              session->GetGamer(
                                  scriptrt::Lambda([self, session, onSuccess, onFailed](Ref<Backend::Gamer>) {
                                      self->Session = session;
                                      self->FetchGamer(onSuccess, onFailed);
                                  }),
                                  self->Logged("Resuming the session"));
                          }),
                          Logged("Resuming the session"));
}

void BackendClient::RegisterPushToken(Ref<String> tokenText, Ref<StringArray> segmentNames, Action onSuccess,
                                      Ref<BackendErrorAction> onError)
{
    if (!get_IsSignedIn())
    {
        if (onError != nullptr)
            onError->Invoke(401, "signed out"_s);
        return;
    }
    Session->RegisterPush(tokenText, segmentNames != nullptr ? segmentNames : StringArray::New(0),
                          scriptrt::Lambda([onSuccess]() {
                              Log("Backend: the push token is registered");
                              Run(onSuccess);
                          }),
                          scriptrt::Lambda([onError](int32_t status, Ref<String> reason) {
                              LogError("Registering the push token", status, reason);
                              if (onError != nullptr)
                                  onError->Invoke(status, reason);
                          }));
}

// ---- Profile storage, player card and scores ----
void BackendClient::LoadProfile(Action onDone, Action onFailed)
{
    if (!get_IsSignedIn())
    {
        Run(onFailed);
        return;
    }
    Ref<BackendClient> self(this);
    Session->ReadObjectPart(
        Names::ProfileCollection(), Names::ProfileKey(), Names::ProfilePart(),
        scriptrt::Lambda([onDone](Ref<Response> r) {
            Ref<String> text = r->get_Text();
            if (!Empty(text))
            {
                try
                {
                    Profile()->MergeStatisticsJson(text);
                }
                catch (scriptrt::Catch<System::Exception> e)
                {
                    Debug::LogWarning(String::Concat("The cloud profile is not a stored profile and is skipped: "_s,
                                                     e->get_Message()));
                }
            }
            Run(onDone);
        }),
        scriptrt::Lambda([self, onDone, onFailed](int32_t status, Ref<String> reason) {
            if (status == 404)
            {
                Log("Backend: no cloud profile yet; the local one is uploaded");
                if (Profile()->get_HasNoStatistics())
                    Debug::LogError("Backend: no cloud profile and no local statistics"_s);
                self->SaveProfile(onDone, onFailed);
                return;
            }
            Run(onFailed);
            LogError("Loading the cloud profile", status, reason);
        }));
}

void BackendClient::SaveProfile(Action onDone, Action onFailed)
{
    if (!get_IsSignedIn())
    {
        Run(onFailed);
        return;
    }
    // The stored text is a JSON object; it is kept as the one member the load reads back.
    Ref<String> json =
        String::Concat("{\""_s, Names::ProfilePart(), "\":"_s, String::Concat(Profile()->StoredText(), "}"_s));
    Session->WriteObjectA(Names::ProfileCollection(), Names::ProfileKey(), json,
                          scriptrt::Lambda([onDone]() { Run(onDone); }),
                          scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
                              Run(onFailed);
                              LogError("Saving the cloud profile", status, reason);
                          }));
}

void BackendClient::PublishPlayerCard(Action onDone, Action onFailed)
{
    if (!get_IsSignedIn())
    {
        Run(onFailed);
        return;
    }
    Ref<PlayerCard> card = PlayerCard::New();
    card->SafePlayerId = GetSafePlayerId();
    card->GamerId = GamerId;
    card->Level = Profile()->get_Level();
    card->Points = Profile()->get_Points();
    Session->WriteObjectA(Names::CardCollection(), Names::CardKey(), ToJson(card),
                          scriptrt::Lambda([onDone]() { Run(onDone); }),
                          scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
                              Run(onFailed);
                              LogError("Publishing the player card", status, reason);
                          }));
}

void BackendClient::LoadPlayerCard(Action onDone, Action onFailed)
{
    if (!get_IsSignedIn())
        return;
    Ref<BackendClient> self(this);
    Session->ReadObject(Names::CardCollection(), Names::CardKey(), scriptrt::Lambda([onDone](Ref<Response> r) {
                            if (Ref<PlayerCard> card = FromJson<PlayerCard>(r->get_Text(), "The stored player card"))
                            {
                                Ref<ProfilePlayerRecord> record = ProfilePlayerRecord::New();
                                record->Level = card->Level;
                                record->Points = card->Points;
                                Profile()->MergeLevelAndPoints(record);
                            }
                            Run(onDone);
                        }),
                        scriptrt::Lambda([self, onDone, onFailed](int32_t, Ref<String>) {
                            self->PublishPlayerCard(onDone, onFailed);
                        }));
}

void BackendClient::SubmitScore()
{
    if (!get_IsSignedIn())
        return;
    Session->SubmitScore(Names::Leaderboard(), Profile()->get_Points(), nullptr, Logged("Submitting the score"));
}

void BackendClient::StoreMatchResult(Ref<System::Object> record, Action onDone, Action onFailed)
{
    if (!get_IsSignedIn() || record == nullptr)
    {
        Run(onFailed);
        return;
    }
    // The record's key is its first text member.
    Ref<String> key;
    auto fields = record->GetType()->GetFields();
    for (int64_t i = 0; fields != nullptr && i < fields->get_Length(); ++i)
    {
        Ref<System::Reflection::FieldInfo> f = (*fields)[i];
        if (Same(f->get_FieldType()->get_FullName(), "System.String"_s))
        {
            key = scriptrt::Cast<String>(f->GetValue(record));
            break;
        }
    }
    if (Empty(key))
    {
        Debug::LogError("Backend: the match result has no key"_s);
        Run(onFailed);
        return;
    }
    Session->WriteObjectA(Names::MatchResultCollection(), key, ToJson(record),
                          scriptrt::Lambda([onDone]() { Run(onDone); }),
                          scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
                              LogError("Storing the match result", status, reason);
                              Run(onFailed);
                          }));
}

void BackendClient::LoadRemoteSettings()
{
    if (!get_IsSignedIn())
    {
        Debug::LogError("Backend: signed out; no remote settings"_s);
        return;
    }
    Ref<BackendClient> self(this);
    Session->ReadObject(Names::SettingsCollection(), Names::SettingsKey(), scriptrt::Lambda([self](Ref<Response> r) {
                            Ref<String> text = r->get_Text();
                            Ref<RemoteSettingsRecord> settings =
                                FromJson<RemoteSettingsRecord>(text, "The remote settings");
                            if (settings == nullptr || text->get_Length() <= 2)
                            {
                                Debug::LogWarning("Backend: the remote settings are empty"_s);
                                return;
                            }
                            if (text->Contains(String::Concat("\""_s, Names::PollIntervalMember(), "\""_s)))
                                self->set_PollInterval(settings->PollInterval);
                        }),
                        scriptrt::Lambda([](int32_t status, Ref<String> reason) {
                            if (status == 404)
                                Log("Backend: there are no remote settings");
                            else
                                LogError("Loading the remote settings", status, reason);
                        }));
}

void BackendClient::LoadRemoteTextList()
{
    if (PlatformModeNow() != PlatformMode::kMenu)
        return;
    if (!get_IsSignedIn())
    {
        Debug::LogError("Backend: signed out; no remote lines"_s);
        return;
    }
    Session->ReadObject(Names::SettingsCollection(), Names::ListKey(), scriptrt::Lambda([](Ref<Response> r) {
                            Ref<RemoteListRecord> list = FromJson<RemoteListRecord>(r->get_Text(), "The remote lines");
                            if (list == nullptr || Empty(list->Lines))
                            {
                                Debug::LogWarning("Backend: the remote lines are empty"_s);
                                return;
                            }
                            Ref<StringArray> items = list->Lines->Split(u'~');
                            PlayerPrefs::SetString(Names::RemoteTextListKey(), list->Lines);
                            PlayerPrefs::Save();
                            if (Ref<IRemoteListView> view = OnlineServices::RemoteList())
                                view->SetItems(items);
                        }),
                        scriptrt::Lambda([](int32_t status, Ref<String> reason) {
                            if (status == 404)
                                Log("Backend: there are no remote lines");
                            else
                                LogError("Loading the remote lines", status, reason);
                        }));
}

// ---- Friends and recent players ----
void BackendClient::AddFriendByName(Ref<String> name, Action onDone, Action onNotFound)
{
    if (!get_IsSignedIn() || Empty(name))
    {
        Run(onNotFound);
        return;
    }
    Ref<String> safe = MakeKeySafe(name);
    if (Same(safe, GetSafePlayerId()))
    {
        if (Ref<IOnlinePopup> popup = OnlineServices::Popup())
            popup->Show(OnlineServices::Translate("Online/CannotAddYourself"_s));
        Run(onNotFound);
        return;
    }
    Ref<BackendClient> self(this);
    Session->SearchObjects(
        Names::CardCollection(), NewQuery()->WhereText("SafePlayerId"_s, safe),
        scriptrt::Lambda([self, onDone, onNotFound](Ref<Response> r) {
            if (r->get_Total() > 1)
                Debug::LogError("Backend: several players have that name; the last found is added"_s);
            Ref<String> found;
            Ref<List<Ref<Backend::ResponseItem>>> items = r->ToList();
            for (int32_t i = 0; i < items->get_Count(); ++i)
                if (Ref<PlayerCard> card = FromJson<PlayerCard>(items->get_Item(i)->Text, "A stored player card"))
                    found = card->GamerId;
            if (Empty(found))
            {
                Run(onNotFound);
                return;
            }
            self->AddFriend(found, onDone, onNotFound);
        }),
        scriptrt::Lambda([onNotFound](int32_t, Ref<String>) { Run(onNotFound); }));
}

void BackendClient::AddFriend(Ref<String> gamerId, Action onDone, Action onFailed)
{
    if (!get_IsSignedIn() || Empty(gamerId))
    {
        Run(onFailed);
        return;
    }
    Ref<IdRecord> record = IdRecord::New();
    record->GamerId = gamerId;
    Session->WriteObjectA(Names::FriendCollection(), gamerId, ToJson(record),
                          scriptrt::Lambda([onDone]() { Run(onDone); }),
                          scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
                              Run(onFailed);
                              LogError("Adding the friend", status, reason);
                          }));
}

void BackendClient::RemoveFriend(Ref<String> gamerId, Action onDone, Action onFailed)
{
    if (!get_IsSignedIn() || Empty(gamerId))
    {
        Run(onFailed);
        return;
    }
    Session->DeleteObject(Names::FriendCollection(), gamerId, scriptrt::Lambda([onDone]() { Run(onDone); }),
                          scriptrt::Lambda([onFailed](int32_t, Ref<String>) { Run(onFailed); }));
}

void BackendClient::RefreshFriends(bool delayed, Action onDone, Action onFailed)
{
    if (delayed)
        StartCoroutine(RefreshFriendsLater(onDone, onFailed));
    else
        LoadFriends(onDone, onFailed);
}

Ref<System::Collections::IEnumerator> BackendClient::RefreshFriendsLater(Action onDone, Action onFailed)
{
    co_yield WaitForSeconds::New(1.0f);
    LoadFriends(onDone, onFailed);
}

void BackendClient::CompleteCards(Ref<List<Ref<FriendEntry>>> list, bool recent, int32_t generation, Action onDone)
{
    const int32_t expected = list->get_Count();
    Ref<BackendClient> self(this);
    // The answered count lives in a one-element array the actions share.
    Ref<scriptrt::Array<int32_t>> answered = scriptrt::Array<int32_t>::New(1);
    for (int32_t k = 0; k < expected; ++k)
    {
        Ref<FriendEntry> entry = list->get_Item(k);
        auto current = [self, recent, generation]() {
            return (recent ? self->RecentLoads : self->FriendLoads) == generation;
        };
        auto finish = [answered, expected, onDone]() {
            (*answered)[0] += 1;
            if ((*answered)[0] == expected)
                Run(onDone);
        };
        Session->SearchObjects(Names::CardCollection(), NewQuery()->WhereText("GamerId"_s, entry->GamerId),
                               scriptrt::Lambda([entry, current, finish](Ref<Response> r) {
                                   // A newer load rebuilt the list: this answer completes its own
                                   // load but changes nothing.
                                   if (!current())
                                   {
                                       finish();
                                       return;
                                   }
                                   Ref<List<Ref<Backend::ResponseItem>>> items = r->ToList();
                                   for (int32_t i = 0; i < items->get_Count(); ++i)
                                       if (Ref<PlayerCard> card =
                                               FromJson<PlayerCard>(items->get_Item(i)->Text, "A stored player card"))
                                       {
                                           entry->SafePlayerId = card->SafePlayerId;
                                           entry->Level = card->Level;
                                           entry->Points = card->Points;
                                       }
                                   finish();
                               }),
                               scriptrt::Lambda([finish](int32_t, Ref<String>) { finish(); }));
    }
}

void BackendClient::LoadFriends(Action onDone, Action onFailed)
{
    if (!get_IsSignedIn())
    {
        Run(onFailed);
        return;
    }
    Ref<BackendClient> self(this);
    Session->SearchObjects(Names::FriendCollection(), NewQuery()->OwnedBy(GamerId),
                           scriptrt::Lambda([self, onDone, onFailed](Ref<Response> r) {
                               if (self->Friends == nullptr)
                                   self->Friends = List<Ref<FriendEntry>>::New();
                               self->Friends->Clear();
                               const int32_t generation = ++self->FriendLoads;
                               Ref<List<Ref<Backend::ResponseItem>>> items = r->ToList();
                               for (int32_t i = 0; i < items->get_Count(); ++i)
                                   self->Friends->Add(FriendEntry::For(items->get_Item(i)->Key));
                               if (self->Friends->get_Count() == 0)
                               {
                                   Run(onDone);
                                   if (onDone != nullptr)
                                       Run(onFailed);
                                   return;
                               }
                               self->CompleteCards(self->Friends, false, generation, onDone);
                           }),
                           scriptrt::Lambda([onFailed](int32_t status, Ref<String> reason) {
                               LogError("Loading the friends", status, reason);
                               if (PlatformModeNow() == PlatformMode::kMenu)
                                   Run(onFailed);
                           }));
}

void BackendClient::RememberRecentPlayers(Ref<List<Ref<OnlinePlayerInfo>>> players)
{
    if (players == nullptr)
        return;
    Ref<List<Ref<String>>> ids = List<Ref<String>>::New();
    for (int32_t i = 0; i < players->get_Count(); ++i)
    {
        Ref<OnlinePlayerInfo> p = players->get_Item(i);
        if (p != nullptr && p.object() != LocalPlayerInfo.object())
            ids->Add(p->GamerId);
    }
    StoreRecentPlayers(ids);
}

void BackendClient::StoreRecentPlayers(Ref<List<Ref<String>>> gamerIds)
{
    if (!get_IsSignedIn() || gamerIds == nullptr)
        return;
    for (int32_t i = 0; i < gamerIds->get_Count(); ++i)
        StoreRecentPlayer(gamerIds->get_Item(i));
}

void BackendClient::StoreRecentPlayer(Ref<String> gamerId)
{
    if (!get_IsSignedIn() || Empty(gamerId))
        return;
    Ref<IdRecord> record = IdRecord::New();
    record->GamerId = gamerId;
    Session->WriteObjectB(Names::RecentCollection(), gamerId, ToJson(record), nullptr,
                          Logged("Storing a recent player"));
}

void BackendClient::TrimRecentPlayers()
{
    if (!get_IsSignedIn())
        return;
    Ref<BackendClient> self(this);
    Session->SearchObjects(Names::RecentCollection(), NewQuery()->OwnedBy(GamerId),
                           scriptrt::Lambda([self](Ref<Response> r) { self->DeleteOldRecentPlayers(r); }),
                           Logged("Finding old recent players"));
}

void BackendClient::DeleteOldRecentPlayers(Ref<Response> result)
{
    if (result == nullptr || !get_IsSignedIn())
        return;
    Ref<List<Ref<Backend::ResponseItem>>> items = result->ToList();
    Ref<List<Ref<KeyTimePair>>> pairs = List<Ref<KeyTimePair>>::New();
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        Ref<KeyTimePair> pair = KeyTimePair::New();
        pair->Key = items->get_Item(i)->Key;
        pair->Time = items->get_Item(i)->Timestamp;
        pairs->Add(pair);
    }
    // Newest first; equal times keep their order.
    scriptrt::vector<Ref<KeyTimePair>> sorted;
    for (int32_t i = 0; i < pairs->get_Count(); ++i)
        sorted.push_back(pairs->get_Item(i));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Ref<KeyTimePair>& a, const Ref<KeyTimePair>& b) { return a->Time > b->Time; });
    for (size_t i = size_t(std::max(MaxRecentPlayers, 0)); i < sorted.size(); ++i)
        Session->DeleteObject(Names::RecentCollection(), sorted[i]->Key, nullptr, Logged("Deleting a recent player"));
}

void BackendClient::LoadRecentPlayers(Action onDone, Action onFailed)
{
    if (!get_IsSignedIn())
    {
        Run(onFailed);
        return;
    }
    Ref<BackendClient> self(this);
    Session->SearchObjects(Names::RecentCollection(), NewQuery()->OwnedBy(GamerId),
                           scriptrt::Lambda([self, onDone](Ref<Response> r) {
                               if (self->RecentPlayers == nullptr)
                                   self->RecentPlayers = List<Ref<FriendEntry>>::New();
                               self->RecentPlayers->Clear();
                               const int32_t generation = ++self->RecentLoads;
                               Ref<List<Ref<Backend::ResponseItem>>> items = r->ToList();
                               for (int32_t i = 0; i < items->get_Count(); ++i)
                               {
                                   Ref<FriendEntry> e = FriendEntry::For(items->get_Item(i)->Key);
                                   e->Time = items->get_Item(i)->Timestamp;
                                   self->RecentPlayers->Add(e);
                               }
                               if (self->RecentPlayers->get_Count() == 0)
                               {
                                   Run(onDone);
                                   return;
                               }
                               self->CompleteCards(self->RecentPlayers, true, generation, onDone);
                           }),
                           scriptrt::Lambda([onFailed](int32_t, Ref<String>) {
                               if (PlatformModeNow() == PlatformMode::kMenu)
                                   Run(onFailed);
                           }));
}

// ---- Match entries and challenge polling ----
void BackendClient::StoreEntry(Ref<MatchEntry> entry, Action onDone)
{
    if (!get_IsSignedIn() || entry == nullptr)
        return;
    Ref<BackendClient> self(this);
    Session->WriteObjectA(Names::EntryCollection(), Names::EntryKey(), ToJson(entry),
                          scriptrt::Lambda([self, onDone]() {
                              self->FailedPolls = 0;
                              Run(onDone);
                          }),
                          scriptrt::Lambda([self](int32_t status, Ref<String> reason) {
                              LogError("Storing the match entry", status, reason);
                              if (status == 500)
                              {
                                  Debug::LogError("Backend: the service failed while storing the match entry"_s);
                                  self->HandleServerError();
                              }
                          }));
}

void BackendClient::PublishOwnEntry()
{
    if (Empty(GamerId))
        return;
    OwnEntry->Time = UnixTimeMs();
    OwnEntry->OwnerGamerId = GamerId;
    OwnEntry->OwnerPlayerId = GetOwnerId();
    OwnEntry->Version = get_GameVersion();
    if (Multiplayer::MultiplayerNetwork::get_inRoom())
    {
        OwnEntry->OwnerInRoom = true;
        if (Multiplayer::MultiplayerNetwork::get_playerList()->get_Length() == 1)
            OwnEntry->Open = true;
    }
    else
    {
        OwnEntry->Open = false;
        OwnEntry->OwnerInRoom = false;
    }
    StoreEntry(OwnEntry, nullptr);
}

void BackendClient::WithdrawEntry()
{
    OwnEntry->Room = nullptr;
    OwnEntry->Open = false;
    OwnEntry->OwnerInRoom = false;
    PendingRoomName = nullptr;
    StoreEntry(OwnEntry, nullptr);
}

void BackendClient::CloseEntry()
{
    OwnEntry->Room = nullptr;
    OwnEntry->Open = false;
    StoreEntry(OwnEntry, nullptr);
}

void BackendClient::MarkEntryInGame()
{
    Polling = false;
    OwnEntry->Open = false;
    OwnEntry->OwnerInRoom = true;
    OwnEntry->Direct = false;
    StoreEntry(OwnEntry, nullptr);
}

void BackendClient::PublishStored(Ref<MatchEntry> entry, Ref<String> term, Ref<Backend::Gamer> gamer)
{
    entry->Time = UnixTimeMs();
    entry->Open = true;
    entry->OwnerGamerId = gamer->GamerId;
    entry->OwnerPlayerId = GetOwnerId();
    entry->Version = get_GameVersion();
    StoreEntry(entry, scriptrt::Lambda([term]() {
                   if (Ref<IOnlinePopup> popup = OnlineServices::Popup())
                       popup->Show(OnlineServices::Translate(term));
               }));
}

void BackendClient::PublishOpenGame(Ref<String> room)
{
    if (!get_IsSignedIn() || Empty(room) || OwnEntry->Direct)
        return;
    Ref<BackendClient> self(this);
    Session->GetGamer(scriptrt::Lambda([self, room](Ref<Backend::Gamer> gamer) {
                          Ref<MatchEntry> e = self->OwnEntry;
                          e->Room = room;
                          e->Direct = false;
                          e->Target = nullptr;
                          self->PublishStored(e, Names::PublishedTerm(), gamer);
                      }),
                      Logged("Reading the gamer for the open game"));
}

void BackendClient::PublishChallenge(Ref<String> targetGamerId, Ref<String> room)
{
    if (!get_IsSignedIn() || Empty(room))
        return;
    Polling = false;
    Ref<BackendClient> self(this);
    Session->GetGamer(scriptrt::Lambda([self, room, targetGamerId](Ref<Backend::Gamer> gamer) {
                          Ref<MatchEntry> e = self->OwnEntry;
                          e->Target = targetGamerId;
                          e->Direct = true;
                          e->Room = room;
                          self->PublishStored(e, Names::ChallengeSentTerm(), gamer);
                      }),
                      Logged("Reading the gamer for the challenge"));
}

Ref<Backend::Query> BackendClient::FreshSameVersionQuery()
{
    const int64_t now = UnixTimeMs();
    return NewQuery()->WhereRange("Time"_s, now - kFreshMs, now)->WhereText("Version"_s, get_GameVersion());
}

void BackendClient::SearchChallenges()
{
    if (!get_IsSignedIn())
        return;
    Ref<BackendClient> self(this);
    Session->SearchObjects(Names::EntryCollection(),
                           FreshSameVersionQuery()
                               ->WhereText("Target"_s, GamerId != nullptr ? GamerId : String::Empty())
                               ->WhereBool("Direct"_s, true)
                               ->NotOwnedBy(GamerId != nullptr ? GamerId : String::Empty()),
                           scriptrt::Lambda([self](Ref<Response> r) { self->OfferFromSearch(r); }),
                           scriptrt::Lambda([self](int32_t, Ref<String>) { self->SearchOpenGames(); }));
}

void BackendClient::OfferFromSearch(Ref<Response> response)
{
    Ref<List<Ref<Backend::ResponseItem>>> items = response->ToList();
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        Ref<MatchEntry> entry = FromJson<MatchEntry>(items->get_Item(i)->Text, "A stored match entry");
        if (entry == nullptr || (entry->OwnerPlayerId != nullptr && HandledOwners->ContainsKey(entry->OwnerPlayerId)))
            continue;
        if (!Empty(entry->Room))
        {
            AcceptEntry(entry);
            return;
        }
    }
    SearchOpenGames();
}

void BackendClient::SearchOpenGames()
{
    if (!get_IsSignedIn())
        return;
    Ref<BackendClient> self(this);
    Session->SearchObjects(Names::EntryCollection(),
                           FreshSameVersionQuery()
                               ->WhereBool("Open"_s, true)
                               ->WhereBool("Direct"_s, false)
                               ->NotOwnedBy(GamerId != nullptr ? GamerId : String::Empty()),
                           scriptrt::Lambda([self](Ref<Response> r) { self->OfferOpenGame(r); }),
                           Logged("Searching open games"));
}

void BackendClient::OfferOpenGame(Ref<Response> response)
{
    Ref<List<Ref<Backend::ResponseItem>>> items = response->ToList();
    if (items->get_Count() == 0)
        return;
    Ref<MatchEntry> working;
    const int32_t n = std::min(items->get_Count(), 10);
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<MatchEntry> entry = FromJson<MatchEntry>(items->get_Item(i)->Text, "A stored match entry");
        if (entry == nullptr)
            continue;
        working = entry;
        if (!entry->Direct && entry->Open)
        {
            AcceptEntry(entry);
            return;
        }
    }
    if (working != nullptr && working->Open)
        AcceptEntry(working);
    else if (Ref<IChallengeDialog> dialog = OnlineServices::Challenge())
        dialog->RunNoMatchRoutine();
}

void BackendClient::AcceptEntry(Ref<MatchEntry> entry)
{
    if (entry == nullptr)
        return;
    if (Empty(entry->Room))
    {
        Log("Backend: an entry without a room is not offered: ", entry->OwnerPlayerId);
        return;
    }
    if (Same(entry->OwnerPlayerId, GetOwnerId()))
    {
        Log("Backend: the player's own entry is not offered");
        return;
    }
    if (entry->OwnerPlayerId != nullptr && HandledOwners->ContainsKey(entry->OwnerPlayerId))
        return;
    if (IsIgnored(entry->OwnerPlayerId))
    {
        Log("Backend: an ignored challenger's game is not offered: ", entry->OwnerPlayerId);
        return;
    }
    if (Empty(entry->OwnerPlayerId))
        entry->OwnerPlayerId = String::FromUTF16(kPlaceholderOwner);
    Log("Backend: offering the game of ", entry->OwnerPlayerId);
    if (Ref<IChallengeDialog> dialog = OnlineServices::Challenge())
        dialog->Show(entry->OwnerPlayerId, entry->Room, entry->Direct, ChallengeTimeout);
}

void BackendClient::Login(Ref<String> account, Ref<String> password, Action onSignedIn, Action onFailed)
{
    SignInWithEmail(account, password, onSignedIn, onFailed, nullptr);
}

void BackendClient::Refresh()
{
    CountOnlinePlayers();
}

Ref<String> BackendClient::DisplayNameFor(Ref<String> playerId)
{
    if (!get_IsSignedIn() || Empty(playerId))
        return nullptr;
    return MakeNameSafe(playerId);
}

void BackendClient::CountOnlinePlayers()
{
    if (!get_IsSignedIn())
        return;
    Ref<BackendClient> self(this);
    Session->SearchObjects(Names::EntryCollection(),
                           FreshSameVersionQuery()->NotOwnedBy(GamerId != nullptr ? GamerId : String::Empty()),
                           scriptrt::Lambda([self](Ref<Response> r) { self->OnlineCount = r->get_Total(); }),
                           Logged("Counting the players online"));
}

void BackendClient::CheckPlayerOnline(Ref<String> gamerId, Action onOnline, Action onOffline)
{
    if (!get_IsSignedIn() || Empty(gamerId))
    {
        Run(onOffline);
        return;
    }
    const int64_t now = UnixTimeMs();
    Session->SearchObjects(
        Names::EntryCollection(),
        NewQuery()
            ->WhereText("OwnerGamerId"_s, gamerId)
            ->WhereBool("OwnerInRoom"_s, false)
            ->WhereRange("Time"_s, now - kFreshMs, now)
            ->WhereText("Version"_s, get_GameVersion()),
        scriptrt::Lambda([onOnline, onOffline](Ref<Response> r) { Run(r->get_Count() > 0 ? onOnline : onOffline); }),
        Logged("Checking a player online"));
}

void BackendClient::MarkEntryHandled(Ref<String> ownerId)
{
    if (ownerId != nullptr && !HandledOwners->ContainsKey(ownerId))
        HandledOwners->Add(ownerId, String::FromUTF16(kHandledMarker));
}

void BackendClient::ResetHandledEntries()
{
    if (!(Polling && Searching))
        Log("Backend: the offered owners are forgotten");
    HandledOwners->Clear();
    OwnEntry->OwnerInRoom = false;
}

void BackendClient::StartPolling()
{
    if (Searching)
        return;
    Log("Backend: polling starts");
    if (PollRoutine != nullptr)
        StopCoroutine(PollRoutine);
    Searching = false;
    FailedPolls = 0;
    PollRoutine = StartCoroutine(PollLoop(PollInterval));
}

Ref<System::Collections::IEnumerator> BackendClient::PollLoop(float interval)
{
    Polling = true;
    if (PollWait == nullptr)
        PollWait = WaitForSeconds::New(interval);
    for (;;)
    {
        if (!Polling)
        {
            Searching = false;
            co_return;
        }
        Log("Backend: poll");
        if (ShouldStopPolling())
        {
            Polling = false;
            Searching = false;
            co_return;
        }
        if (!CanSearchNow())
            co_yield PollWait;
        PublishAndSearch();
        Searching = true;
        co_yield PollWait;
    }
}

void BackendClient::EnableChallenges()
{
    SetChallengeOption(true);
    StartPolling();
}

void BackendClient::DisableChallenges()
{
    SetChallengeOption(false);
    Polling = false;
}

void BackendClient::IgnoreSender(Ref<String> sender)
{
    if (Empty(sender))
        return;
    if (IgnoredSenders == nullptr)
        IgnoredSenders = System::Collections::Generic::Dictionary<Ref<String>, Ref<String>>::New();
    if (!IgnoredSenders->ContainsKey(sender))
        IgnoredSenders->Add(sender, sender);
}

bool BackendClient::IsIgnored(Ref<String> sender)
{
    return !Empty(sender) && IgnoredSenders != nullptr && IgnoredSenders->ContainsKey(sender);
}

void BackendClient::set_PollInterval(float seconds)
{
    if (seconds > 0.0f)
        PollInterval = seconds;
}

bool BackendClient::ShouldStopPolling()
{
    if (!get_IsSignedIn())
        FailedPolls += 1;
    if (FailedPolls > MaxFailedPolls)
    {
        Debug::Log(
            String::Concat("Backend: polling ends after polls signed out: "_s, scriptrt::FormatInt(FailedPolls)));
        return true;
    }
    return Polling ? !ChallengeOption() : true;
}

bool BackendClient::CanSearchNow()
{
    Ref<IProfileAchievements> achievements = ProfileServices::S().achievements;
    const int32_t mode = PlatformModeNow();
    return ChallengeOption() && !(achievements != nullptr && achievements->IsUnlocked(kSearchEndingAchievement)) &&
           !Multiplayer::MultiplayerNetwork::get_inRoom() && !Empty(GamerId) &&
           (mode == PlatformMode::kMenu || mode == PlatformMode::kBattleScene || mode == PlatformMode::kBattleRunning);
}

void BackendClient::PublishAndSearch()
{
    PublishOwnEntry();
    SearchChallenges();
}

bool BackendClient::ChallengeOption()
{
    Ref<AppBootstrap> app = AppBootstrap::get_Instance();
    return app != nullptr && app->optionSwitch;
}

void BackendClient::SetChallengeOption(bool on)
{
    if (Ref<AppBootstrap> app = AppBootstrap::get_Instance())
        app->optionSwitch = on;
}

// ---- The profile store's backend service ----
namespace
{
Ref<BackendAction> Wrap(const Ref<ProfileCallback>& callback)
{
    if (callback == nullptr)
        return nullptr;
    Ref<BackendAction> action = scriptrt::Lambda([callback]() { callback->Invoke(); });
    return action;
}
} // namespace

void BackendClient::Connect(Ref<ProfileCallback> onSuccess, Ref<ProfileCallback> onFailure)
{
    (void)onFailure; // start-up passes no failure action to the sign-in
    Initialize(Wrap(onSuccess));
}

void BackendClient::RequestFollowUps()
{
    LoadRemoteTextList();
    LoadRemoteSettings();
    SubmitScore();
}

void BackendClient::UploadPlayerRecord(Ref<ProfilePlayerRecord>)
{
    PublishPlayerCard(nullptr, nullptr);
}

void BackendClient::UploadStatistics(Ref<String>)
{
    SaveProfile(nullptr, nullptr);
}

void BackendClient::DownloadStatistics(Ref<ProfileCallback> onSuccess, Ref<ProfileCallback> onFailure)
{
    LoadProfile(Wrap(onSuccess), Wrap(onFailure));
}

void BackendClient::DownloadPlayerRecord(Ref<ProfileCallback> onFailure)
{
    LoadPlayerCard(nullptr, Wrap(onFailure));
}

// ---- Online services ----
// ---- Multiplayer room actions ----

Ref<String> BackendClient::LevelPropertyKey()
{
    return "Level"_s;
}

Ref<String> BackendClient::PointsPropertyKey()
{
    return "pts"_s;
}

namespace
{
// The multiplayer client is connected and ready, and the player is on the online menu.
bool MultiplayerReady()
{
    return Multiplayer::MultiplayerNetwork::get_connectedAndReady();
}
bool OnOnlineMenu()
{
    if (PlatformModeHolder::get_Instance()->get_Mode() != PlatformMode::kMenu)
        return false;
    Ref<IMenuScreens> menus = OnlineServices::S().menus;
    return menus != nullptr && menus->get_CurrentScreen() == 10;
}
} // namespace

void BackendClient::RequestRoomAction(int32_t action)
{
    if (MultiplayerReady() && OnOnlineMenu())
    {
        PendingRoomAction = action;
        RunPendingRoomAction();
        return;
    }
    PendingRoomAction = action;
    if (MultiplayerReady())
    {
        // The client is free to connect again only once the server has answered the goodbye:
        // the match manager's disconnected handler connects for the pending action then.
        Multiplayer::MultiplayerNetwork::Disconnect();
        return;
    }
    if (!Multiplayer::MultiplayerNetwork::get_connected() && !Multiplayer::MultiplayerNetwork::get_connecting())
        ConnectMultiplayer();
}

void BackendClient::HostGame()
{
    RequestRoomAction(kHostGame);
}

void BackendClient::JoinRandomGame()
{
    RequestRoomAction(kJoinRandomGame);
}

void BackendClient::JoinGame(Ref<String> roomName)
{
    PendingRoomName = roomName;
    if (!MultiplayerReady())
    {
        ConnectMultiplayer();
        PendingRoomAction = kJoinNamedGame;
    }
    else if (OnOnlineMenu())
    {
        PendingRoomAction = kJoinNamedGame;
        RunPendingRoomAction();
    }
    else if (!Multiplayer::MultiplayerNetwork::get_inRoom())
    {
        // Neither on the online menu nor in a room: the join is dropped.
        LeaveOnline();
    }
    else
    {
        PendingRoomAction = kJoinNamedGame;
        Multiplayer::MultiplayerNetwork::LeaveRoom();
        if (Ref<IMenuScreens> menus = OnlineServices::Menus())
            menus->ShowScreen(10, true, true);
        RunPendingRoomAction();
    }
}

void BackendClient::ChallengeFriend(Ref<String> friendGamerId)
{
    PendingRoomAction = kChallengeFriend;
    PendingChallengeTarget = friendGamerId;
    if (!MultiplayerReady())
        ConnectMultiplayer();
    else if (OnOnlineMenu())
        RunPendingRoomAction();
}

void BackendClient::ConnectMultiplayer()
{
    using Multiplayer::MultiplayerNetwork;
    MultiplayerNetwork::SetHandlerInt(1, 1);
    MultiplayerNetwork::ConnectUsingSettings(get_GameVersion());
    MultiplayerNetwork::set_playerName(Profile()->get_PlayerId());
    Ref<Multiplayer::PropertyTable> properties = Multiplayer::PropertyTable::New();
    properties->set_Item(LevelPropertyKey(), scriptrt::Box(Profile()->get_Level()));
    properties->set_Item(PointsPropertyKey(), scriptrt::Box(Profile()->get_Points()));
    MultiplayerNetwork::SetPlayerCustomProperties(properties);
}

void BackendClient::RunPendingRoomAction()
{
    using Multiplayer::MultiplayerNetwork;
    if (PendingRoomAction == kHostGame || PendingRoomAction == kJoinRandomGame ||
        (PendingRoomAction == kJoinNamedGame && !String::IsNullOrEmpty(PendingRoomName)) ||
        (PendingRoomAction == kChallengeFriend && !String::IsNullOrEmpty(PendingChallengeTarget) &&
         !String::IsNullOrEmpty(GamerId)))
        RoomForMatch = true;
    switch (PendingRoomAction)
    {
        case kHostGame:
        {
            Ref<Multiplayer::RoomOptions> options = Multiplayer::RoomOptions::New();
            options->maxPlayers = 2;
            options->isOpen = true;
            MultiplayerNetwork::CreateRoom(nullptr, options);
            break;
        }
        case kJoinRandomGame: MultiplayerNetwork::JoinRandomRoom(); break;
        case kJoinNamedGame:
            if (!String::IsNullOrEmpty(PendingRoomName))
            {
                MultiplayerNetwork::JoinRoom(PendingRoomName);
                PendingRoomName = nullptr;
            }
            break;
        case kChallengeFriend:
            if (!String::IsNullOrEmpty(PendingChallengeTarget) && !String::IsNullOrEmpty(GamerId))
            {
                Ref<Multiplayer::RoomOptions> options = Multiplayer::RoomOptions::New();
                options->maxPlayers = 2;
                options->isOpen = true;
                options->isVisible = false;
                MultiplayerNetwork::CreateRoom(GamerId, options);
                PublishChallenge(PendingChallengeTarget, GamerId);
            }
            break;
        default: break;
    }
    PendingRoomAction = kNoRoomAction;
}

void BackendClient::LeaveOnline()
{
    if (Multiplayer::MultiplayerNetwork::get_connected())
        Multiplayer::MultiplayerNetwork::Disconnect();
    PendingRoomName = nullptr;
    WithdrawEntry();
}

void BackendClient::LeaveOnlineNow()
{
    get_Instance()->LeaveOnline();
}

void BackendClient::LoadLeaderboardPage(int32_t offset, int32_t count, Ref<LeaderboardPageAction> onPage,
                                        Action onFailed)
{
    if (!get_IsSignedIn())
    {
        Debug::LogWarning("Backend: signed out, the player list is not loaded"_s);
        if (onFailed != nullptr)
            onFailed->Invoke();
        return;
    }
    Session->GetLeaderboard(Names::Leaderboard(), count, offset, scriptrt::Lambda([onPage](Ref<Backend::Response> r) {
                                if (onPage != nullptr)
                                    onPage->Invoke(r->get_Entries());
                            }),
                            scriptrt::Lambda([onFailed](int32_t code, Ref<String> message) {
                                Debug::LogWarning(
                                    String::Concat("Backend: the player list could not be loaded: "_s, message));
                                if (onFailed != nullptr)
                                    onFailed->Invoke();
                            }));
}

Ref<OnlinePlayerInfo> BackendClient::FindPlayerInfo(int32_t actorNumber)
{
    for (int32_t i = 0; MatchPlayers != nullptr && i < MatchPlayers->get_Count(); ++i)
    {
        Ref<OnlinePlayerInfo> r = MatchPlayers->get_Item(i);
        if (r != nullptr && r->ActorNumber == actorNumber)
            return r;
    }
    return nullptr;
}

namespace
{
template<class T>
Ref<T> Service(const Ref<T>& service, int32_t bit, const char* name)
{
    OnlineServices::Statics& s = OnlineServices::S();
    if (service == nullptr && (s.skipsLogged & (1 << bit)) == 0)
    {
        s.skipsLogged |= 1 << bit;
        Debug::Log(String::Concat(Text(name), " is not there yet; its calls are skipped"_s));
    }
    return service;
}
} // namespace

Ref<IMenuScreens> OnlineServices::Menus()
{
    return Service(S().menus, 0, "The menu screens");
}
Ref<ILoginForm> OnlineServices::Login()
{
    return Service(S().login, 1, "The login form");
}
Ref<IChallengeDialog> OnlineServices::Challenge()
{
    return Service(S().challenge, 2, "The challenge dialog");
}
Ref<IOnlinePopup> OnlineServices::Popup()
{
    return Service(S().popup, 3, "The popup panel");
}
Ref<IOnlineLoading> OnlineServices::Loading()
{
    return Service(S().loading, 4, "The loading indicator");
}
Ref<IRemoteListView> OnlineServices::RemoteList()
{
    return Service(S().remoteList, 5, "The home screen's list");
}
Ref<ICredentialStore> OnlineServices::Credentials()
{
    OnlineServices::Statics& s = S();
    if (s.credentials == nullptr && (s.skipsLogged & (1 << 6)) == 0)
    {
        s.skipsLogged |= 1 << 6;
        Debug::LogWarning("There is no credential store: nothing of the account is remembered"_s);
    }
    return s.credentials;
}

Ref<String> OnlineServices::Translate(Ref<String> term)
{
    Ref<String> text = S().localizer != nullptr ? S().localizer->Translate(term) : nullptr;
    return text != nullptr ? text : term;
}

Ref<String> SystemCredentialStore::Get(Ref<String> key)
{
    return Backend::CredentialStore::Get(key);
}

bool SystemCredentialStore::Set(Ref<String> key, Ref<String> value)
{
    return Backend::CredentialStore::Set(key, value);
}

void SystemCredentialStore::Delete(Ref<String> key)
{
    Backend::CredentialStore::Delete(key);
}

Ref<IRoomView> OnlineServices::RoomView()
{
    return Service(S().roomView, 8, "The room view");
}
Ref<IRoomFlow> OnlineServices::RoomFlow()
{
    return Service(S().roomFlow, 9, "The online flow");
}
Ref<IChatPanel> OnlineServices::Chat()
{
    return Service(S().chat, 10, "The chat panel");
}
Ref<IWordFilter> OnlineServices::WordFilter()
{
    return Service(S().wordFilter, 11, "The word filter");
}
Ref<IPlayerSummaryList> OnlineServices::PlayerList()
{
    return Service(S().playerList, 12, "The player list");
}
void OnlineServices::Clear()
{
    S() = Statics();
}
} // namespace Game

SCRIPT_REFLECT(Game::PlayerCard, "Game", SCRIPT_FIELD(SafePlayerId), SCRIPT_FIELD(GamerId), SCRIPT_FIELD(ExtraValue),
               SCRIPT_FIELD(Level), SCRIPT_FIELD(Points), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::IdRecord, "Game", SCRIPT_FIELD(GamerId), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::FriendEntry, "Game", SCRIPT_FIELD(GamerId), SCRIPT_FIELD(SafePlayerId), SCRIPT_FIELD(Time),
               SCRIPT_FIELD(Level), SCRIPT_FIELD(Points), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::KeyTimePair, "Game", SCRIPT_FIELD(Key), SCRIPT_FIELD(Time));
SCRIPT_REFLECT(Game::MatchEntry, "Game", SCRIPT_FIELD(Time), SCRIPT_FIELD(Open), SCRIPT_FIELD(OwnerInRoom),
               SCRIPT_FIELD(OwnerPlayerId), SCRIPT_FIELD(OwnerGamerId), SCRIPT_FIELD(Room), SCRIPT_FIELD(Direct),
               SCRIPT_FIELD(Target), SCRIPT_FIELD(Version), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::OnlinePlayerInfo, "Game", SCRIPT_FIELD(Nickname), SCRIPT_FIELD(ActorNumber), SCRIPT_FIELD(IsLocal),
               SCRIPT_FIELD(IsMaster), SCRIPT_FIELD(Index), SCRIPT_FIELD(GamerId), SCRIPT_FIELD(Side),
               SCRIPT_FIELD(Points), SCRIPT_FIELD(RemoteValue), SCRIPT_FIELD(Level), SCRIPT_METHOD(get_HasActor),
               SCRIPT_METHOD(CopyRemoteData), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::RemoteSettingsRecord, "Game", SCRIPT_FIELD(PollInterval), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::RemoteListRecord, "Game", SCRIPT_FIELD(Lines), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::IMenuScreens, "Game");
SCRIPT_REFLECT(Game::ILoginForm, "Game");
SCRIPT_REFLECT(Game::IChallengeDialog, "Game");
SCRIPT_REFLECT(Game::IOnlinePopup, "Game");
SCRIPT_REFLECT(Game::IOnlineLoading, "Game");
SCRIPT_REFLECT(Game::IRemoteListView, "Game");
SCRIPT_REFLECT(Game::ICredentialStore, "Game");
SCRIPT_REFLECT(Game::IOnlineLocalizer, "Game");
SCRIPT_REFLECT(Game::SystemCredentialStore, "Game", SCRIPT_IMPLEMENTS(Game::ICredentialStore));
SCRIPT_REFLECT(Game::OnlineServices, "Game", SCRIPT_STATIC_FIELD(menus), SCRIPT_STATIC_FIELD(login),
               SCRIPT_STATIC_FIELD(challenge), SCRIPT_STATIC_FIELD(popup), SCRIPT_STATIC_FIELD(loading),
               SCRIPT_STATIC_FIELD(remoteList), SCRIPT_STATIC_FIELD(credentials), SCRIPT_STATIC_FIELD(localizer),
               SCRIPT_STATIC_FIELD(roomView), SCRIPT_STATIC_FIELD(roomFlow), SCRIPT_STATIC_FIELD(chat),
               SCRIPT_STATIC_FIELD(wordFilter), SCRIPT_STATIC_FIELD(playerList));
SCRIPT_REFLECT(Game::PlayerSummary, "Game", SCRIPT_FIELD(name), SCRIPT_FIELD(points), SCRIPT_FIELD(level),
               SCRIPT_FIELD(rankTitle), SCRIPT_FIELD(own));
SCRIPT_REFLECT(Game::IPlayerSummaryList, "Game");
SCRIPT_REFLECT(Game::IRoomView, "Game");
SCRIPT_REFLECT(Game::IRoomFlow, "Game");
SCRIPT_REFLECT(Game::IChatPanel, "Game");
SCRIPT_REFLECT(Game::IWordFilter, "Game");
SCRIPT_REFLECT(Game::BackendClient, "Game", SCRIPT_IMPLEMENTS(Game::IProfileBackend), SCRIPT_FIELD(Friends),
               SCRIPT_FIELD(IdentityFlags), SCRIPT_FIELD(SignOutAtStart), SCRIPT_FIELD(OnlineDisabled),
               SCRIPT_FIELD(UseTestDeviceId), SCRIPT_FIELD(TestDeviceId), SCRIPT_FIELD(ResetDeviceId),
               SCRIPT_FIELD(ResetRememberedPassword), SCRIPT_FIELD(ReplacementPassword), SCRIPT_FIELD(ApiKey),
               SCRIPT_FIELD(Session, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(AccountEmail, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(DefaultErrorHandler, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(Reconnecting, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(OnlineCount, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(ChallengeTimeout), SCRIPT_FIELD(PendingChallengeTarget, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(PendingRoomName, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(GamerId, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(OwnEntry, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(HandledOwners, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(IgnoredSenders, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(PendingRoomAction, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(RoomForMatch, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(LocalPlayerInfo, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(MatchPlayers, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(Searching, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(Polling, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(PollWait, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(PollInterval),
               SCRIPT_FIELD(FailedPolls, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(MaxFailedPolls),
               SCRIPT_FIELD(PollRoutine, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(RecentPlayers, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(MaxRecentPlayers), SCRIPT_FIELD(FriendLoads, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(RecentLoads, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(stopReconnect, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Initialize), SCRIPT_METHOD(ReconnectLoop),
               SCRIPT_METHOD(CompleteSignIn), SCRIPT_METHOD(PollLoop), SCRIPT_METHOD(RefreshFriendsLater),
               SCRIPT_METHOD(HostGame), SCRIPT_METHOD(JoinRandomGame), SCRIPT_METHOD(JoinGame),
               SCRIPT_METHOD(ChallengeFriend), SCRIPT_METHOD(ConnectMultiplayer), SCRIPT_METHOD(RunPendingRoomAction),
               SCRIPT_METHOD(LeaveOnline), SCRIPT_METHOD(LeaveOnlineNow), SCRIPT_METHOD(FindPlayerInfo),
               SCRIPT_METHOD(LoadLeaderboardPage));
