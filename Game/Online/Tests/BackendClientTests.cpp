// The backend client over a backend store of the test's own: its safe texts and records, device
// and e-mail sign-in with what is remembered where, accounts, the cloud profile and remote lists,
// friends and recent players, and match entries with the poll loop. A second gamer is driven
// through the backend package directly. Actions are checked never to run inside their calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Foundation/Tests/ProfileFakes.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/BackendNames.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Backend/Backend.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace BackendClientTesting
{
using namespace Game;
using QuellinEngine::PlayerPrefs;
using scriptrt::Ref;
using System::String;
namespace fs = std::filesystem;

std::string Utf8(const Ref<String>& s)
{
    return s == nullptr ? std::string("null") : s->ToUTF8();
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every call the fakes and actions saw, in order.
std::vector<std::string>& Seen()
{
    static std::vector<std::string> seen;
    return seen;
}
void Note(const std::string& line)
{
    Seen().push_back(line);
}
size_t Saw(const std::string& line)
{
    size_t n = 0;
    for (const std::string& l : Seen())
        n += l == line;
    return n;
}

Ref<BackendAction> Noting(const char* what)
{
    return scriptrt::Lambda([what]() { Note(what); });
}

class FakeCredentials : public System::Object, public ICredentialStore
{
    SCRIPT_CLASS(FakeCredentials, System::Object);

public:
    void ctor() { entries = System::Collections::Generic::Dictionary<Ref<String>, Ref<String>>::New(); }
    Ref<String> Get(Ref<String> key) override
    {
        Ref<String> value;
        return entries->TryGetValue(key, value) ? value : String::Empty();
    }
    bool Set(Ref<String> key, Ref<String> value) override
    {
        entries->set_Item(key, value);
        return true;
    }
    void Delete(Ref<String> key) override { entries->Remove(key); }
    Ref<System::Collections::Generic::Dictionary<Ref<String>, Ref<String>>> entries;
};

class FakeDialog : public System::Object, public IChallengeDialog, public IOnlinePopup, public ILoginForm
{
    SCRIPT_CLASS(FakeDialog, System::Object);

public:
    void Show(Ref<String> ownerId, Ref<String> room, bool direct, float) override
    {
        Note("offer " + Utf8(ownerId) + " " + Utf8(room) + (direct ? " direct" : ""));
    }
    void RunNoMatchRoutine() override { Note("no match"); }
    void Show(Ref<String> text) override { Note("popup " + Utf8(text)); }
    void ShowLogin(Ref<String> email, Ref<String> password, bool signOutOnClose) override
    {
        Note("login " + Utf8(email) + " [" + Utf8(password) + "]" + (signOutOnClose ? " sign-out on close" : ""));
    }
};

class FakeList : public System::Object, public IRemoteListView
{
    SCRIPT_CLASS(FakeList, System::Object);

public:
    void SetItems(Ref<scriptrt::Array<Ref<String>>> items) override
    {
        std::string line = "items";
        for (int64_t i = 0; i < items->get_Length(); ++i)
            line += " [" + Utf8((*items)[i]) + "]";
        Note(line);
    }
};

class BackendClientTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        prefs.Create();
        ProfileFakes::RegisterFakes(false);
        Seen().clear();
        folder = fs::temp_directory_path() / ("quellin-backendclient-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        Backend::Client::SetApiKey(BackendNames::ApiKey());
        Ref<String> error = Backend::Client::Open(String::FromUTF8((folder / "backend.sqlite").string()), 1000);
        ASSERT_TRUE(error == nullptr) << Utf8(error);
        AppBootstrap::get_Instance()->version = 1.5f;
        ProfileStore::get_Instance()->set_PlayerId("Ab c_d-e!"_s);
        OnlineServices::S().noSystemCredentials = true; // never the machine's keyring
        client = BackendClient::get_Instance();
        client->UseTestDeviceId = true;
        client->TestDeviceId = "device-a"_s;
        dialog = FakeDialog::New();
        OnlineServices::S().challenge = Ref<IChallengeDialog>(dialog);
        OnlineServices::S().popup = Ref<IOnlinePopup>(dialog);
        OnlineServices::S().login = Ref<ILoginForm>(dialog);
        OnlineServices::S().remoteList = Ref<IRemoteListView>(FakeList::New());
    }
    void TearDown() override
    {
        OnlineServices::Clear();
        Backend::Client::Close();
        client = nullptr;
        dialog = nullptr;
        other = nullptr;
        otherGamer = nullptr;
        for (const Ref<ProfileStore>& store : *QuellinEngine::Object::FindObjectsOfType<ProfileStore>())
            QuellinEngine::Object::DestroyImmediate(store->get_gameObject());
        for (const Ref<BackendClient>& c : *QuellinEngine::Object::FindObjectsOfType<BackendClient>())
            QuellinEngine::Object::DestroyImmediate(c->get_gameObject());
        for (const Ref<AppBootstrap>& a : *QuellinEngine::Object::FindObjectsOfType<AppBootstrap>())
            QuellinEngine::Object::DestroyImmediate(a->get_gameObject());
        ProfileFakes::UnregisterFakes();
        prefs.Remove();
        fs::remove_all(folder);
        FrameWorld::TearDown();
    }

    // Frames (each dispatching the backend's answers) until `done`; false after 10 s.
    bool FramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        return true;
    }
    // Frames until every request sent has been answered.
    bool Settle()
    {
        return FramesUntil([] { return Backend::Client::get_PendingCount() == 0; });
    }
    void WithCredentialStore()
    {
        credentials = FakeCredentials::New();
        OnlineServices::S().credentials = Ref<ICredentialStore>(credentials);
    }
    void SignInByDevice()
    {
        client->Initialize(Noting("ready"));
        ASSERT_TRUE(FramesUntil([] { return Saw("ready") > 0; }));
        ASSERT_TRUE(Settle());
        Seen().clear();
    }
    // A second gamer, signed in by device through the package, with its card published.
    void SignInOther(const char* device, const char* playerId)
    {
        static Ref<Backend::SessionClient> got;
        got = nullptr;
        Backend::Client::SignInWithDevice(String::FromUTF8(device),
                                          scriptrt::Lambda([](Ref<Backend::SessionClient> s) { got = s; }), nullptr);
        ASSERT_TRUE(FramesUntil([] { return got != nullptr; }));
        other = got;
        got = nullptr;
        static Ref<Backend::Gamer> gamer;
        other->GetGamer(scriptrt::Lambda([](Ref<Backend::Gamer> g) { gamer = g; }), nullptr);
        ASSERT_TRUE(FramesUntil([] { return gamer != nullptr; }));
        otherGamer = gamer->GamerId;
        gamer = nullptr;
        Ref<PlayerCard> card = PlayerCard::New();
        card->SafePlayerId = BackendClient::MakeKeySafe(String::FromUTF8(playerId));
        card->GamerId = otherGamer;
        card->Level = 4;
        card->Points = 90;
        other->WriteObjectA(BackendNames::CardCollection(), BackendNames::CardKey(),
                            QuellinEngine::JsonUtility::ToJson(card), nullptr, nullptr);
        ASSERT_TRUE(Settle());
    }
    // Writes the other gamer's match entry as JSON.
    void OtherEntry(int64_t ageMs, bool open, bool direct, const std::string& owner, const std::string& target)
    {
        Ref<MatchEntry> e = MatchEntry::New();
        e->Time = BackendClient::UnixTimeMs() - ageMs;
        e->Open = open;
        e->Direct = direct;
        e->OwnerPlayerId = String::FromUTF8(owner);
        e->OwnerGamerId = otherGamer;
        e->Room = String::FromUTF8("room-of-" + owner);
        e->Target = String::FromUTF8(target);
        e->Version = BackendClient::get_GameVersion();
        other->WriteObjectA(BackendNames::EntryCollection(), BackendNames::EntryKey(),
                            QuellinEngine::JsonUtility::ToJson(e), nullptr, nullptr);
        ASSERT_TRUE(Settle());
    }

    ProfileFakes::PreferencesFolder prefs;
    fs::path folder;
    static inline Ref<BackendClient> client;
    static inline Ref<FakeDialog> dialog;
    static inline Ref<FakeCredentials> credentials;
    static inline Ref<Backend::SessionClient> other;
    static inline Ref<String> otherGamer;
};
} // namespace BackendClientTesting

SCRIPT_REFLECT(BackendClientTesting::FakeCredentials, "Game", SCRIPT_IMPLEMENTS(Game::ICredentialStore),
               SCRIPT_FIELD(entries));
SCRIPT_REFLECT(BackendClientTesting::FakeDialog, "Game", SCRIPT_IMPLEMENTS(Game::IChallengeDialog),
               SCRIPT_IMPLEMENTS(Game::IOnlinePopup), SCRIPT_IMPLEMENTS(Game::ILoginForm));
SCRIPT_REFLECT(BackendClientTesting::FakeList, "Game", SCRIPT_IMPLEMENTS(Game::IRemoteListView));

using namespace BackendClientTesting;

TEST(BackendClientTexts, SafeTextsKeepLettersAndDigitsAndLookAtMost34Characters)
{
    struct Row
    {
        const char* in; // nullptr: null
        const char* keySafe;
        const char* nameSafe;
    };
    const std::vector<Row> rows = {
        {"Ab c_d-e!", "Abxcde", "Abxcxde"},
        {"", "", ""},
        {"\xC3\x85sa\xE2\x80\x83"
         "9",
         "\xC3\x85sax9", "\xC3\x85sax9"}, // a letter beyond ASCII, an em space
        {"a\tb\nc", "axbxc", "axbxc"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890123",
         "0123456789012345678901234567890123"},
        {"_________________________________________z", "", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    };
    for (const Row& row : rows)
    {
        Ref<String> in = String::FromUTF8(row.in);
        EXPECT_EQ(Utf8(BackendClient::MakeKeySafe(in)), row.keySafe) << row.in;
        EXPECT_EQ(Utf8(BackendClient::MakeNameSafe(in)), row.nameSafe) << row.in;
    }
    EXPECT_EQ(Utf8(BackendClient::MakeNameSafe(nullptr)), "");
}

TEST(BackendClientTexts, GeneratedPlayerIdsStayInTheirRangeAndTimesCountBack)
{
    for (int i = 0; i < 3000; ++i)
    {
        const std::string id = Utf8(BackendClient::GeneratePlayerId());
        ASSERT_EQ(id.rfind("Captain", 0), 0u) << id;
        const long n = std::stol(id.substr(7));
        ASSERT_GE(n, 1000000);
        ASSERT_LE(n, 9999998) << "never 9999999";
    }
    const int64_t now = BackendClient::UnixTimeMs();
    EXPECT_NEAR(double(BackendClient::UnixTimeMsSecondsAgo(31)), double(now - 31000), 1000.0);
    EXPECT_NEAR(double(BackendClient::UnixTimeMsMinutesAgo(2)), double(now - 120000), 1000.0);
}

TEST(OnlinePlayerInfo, CopyRemoteDataKeepsTheLocalIdentity)
{
    Ref<OnlinePlayerInfo> mine = OnlinePlayerInfo::New();
    EXPECT_FALSE(mine->get_HasActor()) << "-1 is none";
    mine->ActorNumber = 0;
    EXPECT_TRUE(mine->get_HasActor());
    mine->Nickname = "me"_s;
    mine->IsLocal = true;
    mine->Index = 1;
    Ref<OnlinePlayerInfo> remote = OnlinePlayerInfo::New();
    remote->Nickname = "them"_s;
    remote->ActorNumber = 7;
    remote->GamerId = "g"_s;
    remote->Side = 2;
    remote->Points = 30;
    remote->RemoteValue = int64_t(1) << 40;
    remote->Level = 3;
    mine->CopyRemoteData(remote);
    EXPECT_EQ(Utf8(mine->Nickname), "me");
    EXPECT_EQ(mine->ActorNumber, 0);
    EXPECT_TRUE(mine->IsLocal);
    EXPECT_EQ(mine->Index, 1);
    EXPECT_EQ(Utf8(mine->GamerId), "g");
    EXPECT_EQ(mine->Side, 2);
    EXPECT_EQ(mine->Points, 30);
    EXPECT_EQ(mine->RemoteValue, int64_t(1) << 40);
    EXPECT_EQ(mine->Level, 3);
}

TEST_F(BackendClientTest, ATestDeviceIdIsPaddedAndOverwritesTheStoredOne)
{
    PlayerPrefs::SetString(BackendNames::DeviceIdKey(), "machine-id"_s);
    client->TestDeviceId = "0123456789"_s;
    const std::string id = Utf8(client->GetDeviceId());
    EXPECT_GE(id.size(), 32u);
    EXPECT_EQ(id.rfind("0123456789", 0), 0u);
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(BackendNames::DeviceIdKey())), id);
    client->UseTestDeviceId = false;
    EXPECT_EQ(Utf8(client->GetDeviceId()), id) << "the stored one stays";
    client->ResetDeviceId = true;
    EXPECT_NE(Utf8(client->GetDeviceId()), id) << "forgotten on every read: the machine's identifier";

    // The player switch gives a client made in its run a test device of its own.
    QuellinEngine::Object::DestroyImmediate(client->get_gameObject());
    const char* const arguments[] = {"quellin_game_online_tests", "-backend-test-device", "deck-b"};
    SetupCommandLine(3, arguments);
    client = BackendClient::get_Instance();
    const char* const none[] = {"quellin_game_online_tests"};
    SetupCommandLine(1, none);
    EXPECT_TRUE(client->UseTestDeviceId);
    EXPECT_EQ(Utf8(client->GetDeviceId()).rfind("deck-b", 0), 0u);
}

TEST_F(BackendClientTest, DeviceSignInNamesANewGamerOnceAndNeverRunsInsideTheCall)
{
    client->Initialize(Noting("ready"));
    EXPECT_EQ(Saw("ready"), 0u) << "not inside the call";
    Frame();
    EXPECT_EQ(Saw("ready"), 0u) << "nor in the next frame: the gamer is read first";
    ASSERT_TRUE(FramesUntil([] { return Saw("ready") > 0; }));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(client->get_IsSignedIn());
    EXPECT_EQ(Utf8(client->GamerId).size(), 32u);
    EXPECT_EQ(client->IdentityFlags, 2);
    EXPECT_EQ(Utf8(ProfileStore::get_Instance()->get_PlayerId()), "Ab c_d-e!") << "the gamer's nickname";
    EXPECT_EQ(Saw("ready"), 1u);

    // The same device again: an existing gamer keeps its nickname.
    const std::string gamer = Utf8(client->GamerId);
    ProfileStore::get_Instance()->set_PlayerId("Renamed"_s);
    client->SignInWithDevice(Noting("again"), Noting("failed"));
    ASSERT_TRUE(FramesUntil([] { return Saw("again") > 0; }));
    EXPECT_EQ(Utf8(client->GamerId), gamer);
    EXPECT_EQ(Utf8(ProfileStore::get_Instance()->get_PlayerId()), "Ab c_d-e!");
}

TEST_F(BackendClientTest, OfflineTheStartUpSendsNothingAndRunsNoAction)
{
    const char* const offline[] = {"quellin_game_online_tests", "-reachability", "none"};
    SetupCommandLine(3, offline);
    LogRecorder log;
    client->Initialize(Noting("ready"));
    client->SignIn(Noting("email"), Noting("device"), Noting("failed"));
    EXPECT_EQ(Seen(), (std::vector<std::string>{"failed"})) << "only the failure action, at once";
    EXPECT_EQ(Backend::Client::get_PendingCount(), 0) << "nothing sent";
    for (int i = 0; i < 20; ++i)
        Frame();
    const char* const online[] = {"quellin_game_online_tests", "-reachability", "wifi"};
    SetupCommandLine(3, online);
    EXPECT_EQ(Saw("ready"), 0u);
    EXPECT_FALSE(client->get_IsSignedIn());
    EXPECT_EQ(log.Count("offline"), 2u);
    client->Initialize(Noting("ready"));
    EXPECT_TRUE(FramesUntil([] { return Saw("ready") > 0; })) << "-reachability wifi answers for the interfaces";
    const char* const none[] = {"quellin_game_online_tests"};
    SetupCommandLine(1, none);
}

TEST_F(BackendClientTest, WithoutACredentialStoreNothingIsRememberedAndOneWarningSaysSo)
{
    LogRecorder log;
    PlayerPrefs::SetString(BackendNames::RememberedEmailKey(), "a@example.org"_s);
    SignInByDevice(); // a remembered e-mail without a password signs in by device
    EXPECT_EQ(client->IdentityFlags, 2);
    EXPECT_EQ(log.Count(kLogTypeWarning, "no credential store"), 1u);
    EXPECT_TRUE(client->LoadStoredSession() == nullptr);
    const std::string prefsText = Utf8(PlayerPrefs::GetString(BackendNames::RememberedEmailKey()));
    EXPECT_EQ(prefsText, "") << "the gamer has no e-mail: the remembered one follows the gamer";
}

TEST_F(BackendClientTest, EmailSignInRemembersSecretsOnlyInTheCredentialStore)
{
    WithCredentialStore();
    Backend::Client::CreateEmailAccount("mail@example.org"_s, "pw-secret-1"_s, "pw-secret-1"_s, ""_s, "Mailer"_s,
                                        nullptr, nullptr);
    ASSERT_TRUE(Settle());
    SignInByDevice();
    ProfileStore::get_Instance()->set_Points(33);
    LogRecorder log;
    client->SignInWithEmail("mail@example.org"_s, "pw-secret-1"_s, Noting("signed in"), Noting("failed"), nullptr);
    ASSERT_TRUE(FramesUntil([] { return Saw("signed in") > 0; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(log.Count("signing out"), 1u) << "no remembered e-mail: the device profile is signed out first";
    EXPECT_EQ(ProfileStore::get_Instance()->get_Points(), 0) << "and reset";
    EXPECT_EQ(Utf8(client->AccountEmail), "mail@example.org");
    EXPECT_EQ(client->IdentityFlags, 2 | 4) << "bits only added";
    EXPECT_EQ(Utf8(client->get_RememberedEmail()), "mail@example.org");
    EXPECT_EQ(Utf8(client->get_RememberedPassword()), "pw-secret-1");
    const std::string token = Utf8(client->Session->get_Token());
    EXPECT_EQ(Utf8(credentials->Get(BackendNames::SessionTokenEntry())), token);
    EXPECT_EQ(Utf8(client->LoadStoredSession()->get_Token()), token);
    EXPECT_EQ(log.Count("pw-secret-1"), 0u);
    EXPECT_EQ(log.Count(token), 0u);
    PlayerPrefs::Save();
    for (const auto& entry : fs::recursive_directory_iterator(prefs.root))
        if (entry.is_regular_file())
        {
            const std::string bytes = ReadAll(entry.path());
            EXPECT_EQ(bytes.find("pw-secret-1"), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.find("mail@example.org"), std::string::npos) << entry.path();
        }

    // Refused at the next start: the password is forgotten and the login form opens.
    credentials->Set(BackendNames::PasswordEntry(), "wrong"_s);
    Seen().clear();
    client->SignIn(Noting("email"), Noting("device"), Noting("failed"));
    ASSERT_TRUE(FramesUntil([] { return Saw("failed") > 0; }));
    EXPECT_EQ(Utf8(client->get_RememberedPassword()), "");
    EXPECT_EQ(Saw("login mail@example.org [] sign-out on close"), 1u);
    EXPECT_EQ(Saw("popup Online/AutoSignInFailed"), 1u) << "the term shows without a localizer";

    client->ClearStoredCredentials();
    EXPECT_EQ(credentials->entries->get_Count(), 0);
    EXPECT_EQ(Utf8(client->get_RememberedEmail()), "");
}

// An address an earlier version left in the preferences moves to the credential store the first
// time it is read: the preference is gone (also from the file), the store holds it, and later
// reads and writes never touch the preferences again. Without a store it is forgotten, not kept
// in the clear.
TEST_F(BackendClientTest, TheRememberedEmailMovesFromThePreferencesToTheCredentialStoreOnce)
{
    WithCredentialStore();
    PlayerPrefs::SetString(BackendNames::RememberedEmailKey(), "old@example.org"_s);
    PlayerPrefs::Save();
    EXPECT_EQ(Utf8(client->get_RememberedEmail()), "old@example.org");
    EXPECT_FALSE(PlayerPrefs::HasKey(BackendNames::RememberedEmailKey()));
    EXPECT_EQ(Utf8(credentials->Get(BackendNames::EmailEntry())), "old@example.org");
    for (const auto& entry : fs::recursive_directory_iterator(prefs.root))
        if (entry.is_regular_file())
        {
            EXPECT_EQ(ReadAll(entry.path()).find("old@example.org"), std::string::npos) << entry.path();
        }
    EXPECT_EQ(Utf8(client->get_RememberedEmail()), "old@example.org") << "read again, from the store";

    client->set_RememberedEmail("new@example.org"_s);
    EXPECT_FALSE(PlayerPrefs::HasKey(BackendNames::RememberedEmailKey()));
    EXPECT_EQ(Utf8(credentials->Get(BackendNames::EmailEntry())), "new@example.org");
    EXPECT_EQ(Utf8(client->get_RememberedEmail()), "new@example.org");
    client->set_RememberedEmail(""_s);
    EXPECT_EQ(credentials->entries->get_Count(), 0) << "an empty address removes the entry";

    // An empty preference moves nothing and still goes.
    PlayerPrefs::SetString(BackendNames::RememberedEmailKey(), ""_s);
    EXPECT_EQ(Utf8(client->get_RememberedEmail()), "");
    EXPECT_FALSE(PlayerPrefs::HasKey(BackendNames::RememberedEmailKey()));
    EXPECT_EQ(credentials->entries->get_Count(), 0);

    // No store: the old address serves this once and is not written anywhere.
    OnlineServices::S().credentials = nullptr;
    PlayerPrefs::SetString(BackendNames::RememberedEmailKey(), "old@example.org"_s);
    EXPECT_EQ(Utf8(client->get_RememberedEmail()), "old@example.org");
    EXPECT_FALSE(PlayerPrefs::HasKey(BackendNames::RememberedEmailKey()));
    EXPECT_EQ(Utf8(client->get_RememberedEmail()), "");
    client->set_RememberedEmail("new@example.org"_s);
    EXPECT_FALSE(PlayerPrefs::HasKey(BackendNames::RememberedEmailKey()));
}

TEST_F(BackendClientTest, AccountsAndNamesTakeTheirSafeAndNullForms)
{
    // Signed out, a name change sends nothing.
    client->ChangeName("x"_s, Noting("renamed"), Noting("name failed"), Noting("session failed"));
    EXPECT_EQ(Seen(), (std::vector<std::string>{"session failed"}));
    EXPECT_EQ(Backend::Client::get_PendingCount(), 0);
    SignInByDevice();

    struct Row
    {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> seen;
    };
    const std::vector<Row> rows = {
        {"a null address only reports it",
         [] { client->LinkEmail(nullptr, Noting("ok"), Noting("no"), Noting("none")); },
         {"none"}},
        {"an empty address is sent and refused",
         [] { client->LinkEmail(""_s, Noting("ok"), Noting("no"), Noting("none")); },
         {"no"}},
        {"an address is linked",
         [] { client->LinkEmail("link@example.org"_s, Noting("ok"), Noting("no"), Noting("none")); },
         {"ok"}},
        {"the name is sent key-safe",
         [] {
             client->ChangeName("Sea Wolf_1-x"_s, Noting("renamed"), Noting("name failed"), Noting("session failed"));
         },
         {"renamed"}},
    };
    for (const Row& row : rows)
    {
        Seen().clear();
        row.call();
        if (row.seen == std::vector<std::string>{"none"})
        {
            EXPECT_EQ(Seen(), row.seen) << row.what << ": refused at once, nothing sent";
            EXPECT_EQ(Backend::Client::get_PendingCount(), 0);
            continue;
        }
        EXPECT_TRUE(Seen().empty()) << row.what << ": nothing runs inside the call";
        ASSERT_TRUE(Settle()) << row.what;
        Frame();
        EXPECT_EQ(Seen(), row.seen) << row.what;
    }
    EXPECT_EQ(Utf8(client->AccountEmail), "link@example.org");
    EXPECT_EQ(Utf8(ProfileStore::get_Instance()->get_PlayerId()), "SeaxWolf1x");
}

TEST_F(BackendClientTest, TheCloudProfileIsUploadedWhenAbsentAndReadBack)
{
    SignInByDevice(); // the sign-in's download found no cloud profile and uploaded the local one
    client->Session->DeleteObject(BackendNames::ProfileCollection(), BackendNames::ProfileKey(), nullptr, nullptr);
    ASSERT_TRUE(Settle());
    static bool stored;
    stored = false;
    client->LoadProfile(Noting("first load"), Noting("failed"));
    ASSERT_TRUE(FramesUntil([] { return Saw("first load") > 0; }));
    client->Session->ReadObject(BackendNames::ProfileCollection(), BackendNames::ProfileKey(),
                                scriptrt::Lambda([](Ref<Backend::Response>) { stored = true; }), nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(stored) << "a 404 uploads the local profile before the load is done";
    EXPECT_EQ(Saw("failed"), 0u);

    ProfileStore::get_Instance()->get_Statistics()->Total3 = 12;
    client->SaveProfile(Noting("saved"), Noting("failed"));
    ASSERT_TRUE(FramesUntil([] { return Saw("saved") > 0; }));
    ProfileStore::get_Instance()->get_Statistics()->Total3 = 2;
    client->LoadProfile(Noting("loaded"), Noting("failed"));
    ASSERT_TRUE(FramesUntil([] { return Saw("loaded") > 0; }));
    EXPECT_EQ(ProfileStore::get_Instance()->get_Statistics()->Total3, 12) << "merged upwards";

    // A card of an earlier life raises level and points; an unreadable one is republished.
    ProfileStore::get_Instance()->set_Level(2);
    client->Session->WriteObjectA(BackendNames::CardCollection(), BackendNames::CardKey(),
                                  R"({"SafePlayerId":"Abcde","Level":6,"Points":300})"_s, nullptr, nullptr);
    ASSERT_TRUE(Settle());
    client->LoadPlayerCard(Noting("card"), Noting("card failed"));
    ASSERT_TRUE(FramesUntil([] { return Saw("card") > 0; }));
    EXPECT_EQ(ProfileStore::get_Instance()->get_Level(), 6);
    EXPECT_EQ(ProfileStore::get_Instance()->get_Points(), 300);
}

TEST_F(BackendClientTest, RemoteListsSplitAtTildesOnlyInTheMenusAndPollIntervalsMustBePositive)
{
    SignInByDevice();
    PlatformModeHolder::get_Instance()->set_Mode(PlatformMode::kMenu);
    struct Row
    {
        const char* lines; // the stored list object
        const char* seen;  // nullptr: nothing shown
    };
    const std::vector<Row> rows = {
        {R"({"Lines":"a~b~~c"})", "items [a] [b] [] [c]"},
        {R"({"Lines":"one"})", "items [one]"},
        {R"({"Lines":""})", nullptr},
        {R"({})", nullptr},
        {R"([1,2])", nullptr},
    };
    for (const Row& row : rows)
    {
        client->Session->WriteObjectA(BackendNames::SettingsCollection(), BackendNames::ListKey(),
                                      String::FromUTF8(row.lines), nullptr, nullptr);
        ASSERT_TRUE(Settle());
        Seen().clear();
        client->LoadRemoteTextList();
        ASSERT_TRUE(Settle());
        if (row.seen)
            EXPECT_EQ(Seen(), std::vector<std::string>{row.seen}) << row.lines;
        else
            EXPECT_TRUE(Seen().empty()) << row.lines;
    }
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(BackendNames::RemoteTextListKey())), "one");
    PlatformModeHolder::get_Instance()->set_Mode(PlatformMode::kBattleScene);
    client->LoadRemoteTextList();
    EXPECT_EQ(Backend::Client::get_PendingCount(), 0) << "not requested outside the menus";

    const std::vector<std::pair<const char*, float>> intervals = {{R"({"PollInterval":2.5})", 2.5f},
                                                                  {R"({"PollInterval":0})", 2.5f},
                                                                  {R"({"PollInterval":-3})", 2.5f},
                                                                  {R"({"Other":1})", 2.5f},
                                                                  {R"({"PollInterval":7})", 7.0f}};
    for (const auto& [json, expected] : intervals)
    {
        client->Session->WriteObjectA(BackendNames::SettingsCollection(), BackendNames::SettingsKey(),
                                      String::FromUTF8(json), nullptr, nullptr);
        ASSERT_TRUE(Settle());
        client->LoadRemoteSettings();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(client->PollInterval, expected) << json;
    }
}

TEST_F(BackendClientTest, FriendsAreAddedByNameAndCompletedFromTheirCards)
{
    SignInByDevice();
    // Oneself (the key-safe form of the player id): a popup and not found, without a request.
    client->AddFriendByName("Ab c_d-e!"_s, Noting("added"), Noting("not found"));
    EXPECT_EQ(Backend::Client::get_PendingCount(), 0);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"popup Online/CannotAddYourself", "not found"}));
    client->AddFriendByName(""_s, Noting("added"), Noting("not found"));
    EXPECT_EQ(Backend::Client::get_PendingCount(), 0);
    ASSERT_TRUE(Settle());
    Seen().clear();

    // An empty list: done, then failed.
    client->LoadFriends(Noting("loaded"), Noting("load failed"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Seen(), (std::vector<std::string>{"loaded", "load failed"}));
    client->LoadRecentPlayers(Noting("recent"), Noting("recent failed"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Seen().back(), "recent") << "an empty recent list is only done";

    SignInOther("device-b", "Bo Sun");
    const std::string bGamer = Utf8(otherGamer);
    Seen().clear();
    client->AddFriendByName("Bo Sun"_s, Noting("added"), Noting("not found"));
    client->AddFriendByName("Nobody"_s, Noting("added"), Noting("not found"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Seen(), (std::vector<std::string>{"not found", "added"}));
    SignInOther("device-c", "Cy");
    client->AddFriend(otherGamer, nullptr, nullptr);
    SignInOther("device-d", "Di");
    client->AddFriend(otherGamer, nullptr, nullptr);
    ASSERT_TRUE(Settle());

    // Three friends: done once, after the third card; an earlier load's answers change nothing.
    Seen().clear();
    client->LoadFriends(Noting("first load"), nullptr);
    client->LoadFriends(Noting("loaded"), Noting("load failed"));
    ASSERT_TRUE(Settle());
    Frame();
    EXPECT_EQ(Saw("loaded"), 1u);
    EXPECT_EQ(Saw("first load"), 1u) << "a stale load still completes";
    ASSERT_EQ(client->Friends->get_Count(), 3);
    int found = 0;
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<FriendEntry> f = client->Friends->get_Item(i);
        if (Utf8(f->GamerId) == bGamer)
        {
            ++found;
            EXPECT_EQ(Utf8(f->SafePlayerId), "BoxSun");
            EXPECT_EQ(f->Level, 4);
            EXPECT_EQ(f->Points, 90);
        }
    }
    EXPECT_EQ(found, 1);

    client->RemoveFriend(String::FromUTF8(bGamer), Noting("removed"), Noting("remove failed"));
    client->RemoveFriend(String::FromUTF8(bGamer), Noting("removed"), Noting("remove failed"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Saw("removed"), 1u);
    EXPECT_EQ(Saw("remove failed"), 1u);
}

TEST_F(BackendClientTest, TrimmingKeepsTheTwentyNewestRecentPlayers)
{
    SignInByDevice();
    for (int i = 0; i < 25; ++i)
        client->StoreRecentPlayer(String::FromUTF8("gamer" + std::to_string(i)));
    ASSERT_TRUE(Settle());
    // The search answers at most ten, so trimming it deletes nothing.
    client->TrimRecentPlayers();
    ASSERT_TRUE(Settle());
    Ref<Backend::Response> all = Backend::Response::New();
    all->items = System::Collections::Generic::List<Ref<Backend::ResponseItem>>::New();
    for (int i = 0; i < 25; ++i)
    {
        Ref<Backend::ResponseItem> item = Backend::ResponseItem::New();
        item->Key = String::FromUTF8("gamer" + std::to_string(i));
        item->Timestamp = 1000 + (i % 5 == 0 ? 0 : i); // gamer0, 5, 10, 15, 20 share the oldest time
        all->items->Add(item);
    }
    client->DeleteOldRecentPlayers(all);
    ASSERT_TRUE(Settle());
    static int64_t total;
    total = -1;
    client->Session->SearchObjects(BackendNames::RecentCollection(), Backend::Query::New(),
                                   scriptrt::Lambda([](Ref<Backend::Response> r) { total = r->get_Total(); }), nullptr);
    ASSERT_TRUE(FramesUntil([] { return total >= 0; }));
    EXPECT_EQ(total, 20);
    static std::vector<std::string> gone;
    gone.clear();
    for (const char* key : {"gamer0", "gamer5", "gamer10", "gamer15", "gamer20", "gamer1"})
        client->Session->ReadObject(BackendNames::RecentCollection(), String::FromUTF8(key), nullptr,
                                    scriptrt::Lambda([key](int32_t, Ref<String>) { gone.push_back(key); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(gone, (std::vector<std::string>{"gamer0", "gamer5", "gamer10", "gamer15", "gamer20"}))
        << "the oldest five, equal times in their order";
}

TEST_F(BackendClientTest, SearchesOfferFreshEntriesOfOthersOnlyOnce)
{
    SignInByDevice();
    SignInOther("device-b", "Bo");
    struct Row
    {
        const char* what;
        int64_t ageMs;
        bool open;
        bool direct;
        std::string owner;
        bool targetMe;
        std::string seen; // empty: nothing offered
    };
    const std::string me = Utf8(client->GamerId);
    const std::vector<Row> rows = {
        {"open, 29 s old", 29000, true, false, "Bo", false, "offer Bo room-of-Bo"},
        {"open, 31 s old", 31000, true, false, "Bo", false, ""},
        {"a challenge to me", 1000, true, true, "Bo", true, "offer Bo room-of-Bo direct"},
        {"a challenge to another", 1000, true, true, "Bo", false, ""},
        {"closed", 1000, false, false, "Bo", false, ""},
        {"my own owner id", 1000, true, false, "Abxcxde", false, ""},
        {"no owner id", 1000, true, false, "", false, "offer Somebody room-of-"},
    };
    for (const Row& row : rows)
    {
        OtherEntry(row.ageMs, row.open, row.direct, row.owner, row.targetMe ? me : "");
        Seen().clear();
        client->SearchChallenges();
        ASSERT_TRUE(Settle()) << row.what;
        Frame();
        if (row.seen.empty())
            EXPECT_TRUE(Seen().empty()) << row.what << ": " << (Seen().empty() ? "" : Seen()[0]);
        else
            EXPECT_EQ(Seen(), std::vector<std::string>{row.seen}) << row.what;
    }
    // A handled owner's challenge is skipped and the open-game search runs (which skips it too).
    OtherEntry(1000, true, true, "Bo", me);
    client->MarkEntryHandled("Bo"_s);
    client->MarkEntryHandled("Bo"_s);
    EXPECT_EQ(client->HandledOwners->get_Count(), 1);
    Seen().clear();
    client->SearchChallenges();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Seen().empty()) << "the open-game search finds no undirected game";
    client->ResetHandledEntries();
    EXPECT_EQ(client->HandledOwners->get_Count(), 0);

    // The own entry is never found: searches leave out this gamer's entries.
    client->OwnEntry->Open = true;
    client->OwnEntry->Room = "mine"_s;
    client->PublishOwnEntry();
    ASSERT_TRUE(Settle());
    client->CountOnlinePlayers();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(client->OnlineCount, 1) << "B's entry only";
    client->CheckPlayerOnline(otherGamer, Noting("online"), Noting("offline"));
    client->CheckPlayerOnline(nullptr, Noting("online"), Noting("offline"));
    EXPECT_EQ(Seen().back(), "offline") << "a null gamer is offline at once";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Seen().back(), "online");
}

TEST_F(BackendClientTest, PublishingAGameIsRefusedWhileAChallengeIsOut)
{
    SignInByDevice();
    client->OwnEntry->Direct = true;
    client->PublishOpenGame("room"_s);
    EXPECT_EQ(Backend::Client::get_PendingCount(), 0);
    client->OwnEntry->Direct = false;
    client->PublishOpenGame(""_s);
    EXPECT_EQ(Backend::Client::get_PendingCount(), 0);
    client->PublishOpenGame("room"_s);
    ASSERT_TRUE(Settle());
    Frame();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"popup Online/GamePublished"}));
    EXPECT_TRUE(client->OwnEntry->Open);
    EXPECT_EQ(Utf8(client->OwnEntry->OwnerGamerId), Utf8(client->GamerId));
    EXPECT_EQ(Utf8(client->OwnEntry->Version), "1.5");
}

TEST_F(BackendClientTest, ThePollLoopStopsByItsRules)
{
    client->PollInterval = 0.05f;
    PlatformModeHolder::get_Instance()->set_Mode(PlatformMode::kMenu);
    // Signed out with challenges on: the 21st poll ends the loop. (Disabled, the client counts as
    // signed out even when the profile store's start-up signs it in meanwhile.)
    client->OnlineDisabled = true;
    LogRecorder log;
    client->EnableChallenges();
    EXPECT_TRUE(client->Polling);
    for (int i = 0; i < 200 && client->Polling; ++i)
        Frame(0.05);
    EXPECT_FALSE(client->Polling);
    EXPECT_EQ(client->FailedPolls, 21);
    size_t polls = 0;
    for (const LogRecorder::Line& line : log.lines)
        polls += line.message == "Backend: poll";
    EXPECT_EQ(polls, 21u);

    // Signed in with the option off: the loop ends at its next step.
    client->OnlineDisabled = false;
    SignInByDevice();
    client->EnableChallenges();
    Frame(0.01);
    client->DisableChallenges();
    Frame(0.05);
    Frame(0.05);
    EXPECT_FALSE(client->Polling);
    EXPECT_FALSE(client->Searching);

    // On and searching: every interval publishes the own entry and searches.
    client->EnableChallenges();
    for (int i = 0; i < 10; ++i)
    {
        Frame(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(client->Searching);
    EXPECT_EQ(Utf8(client->OwnEntry->OwnerGamerId), Utf8(client->GamerId)) << "published";
    client->StopPolling();
    Frame(0.05);
    Frame(0.05);
    EXPECT_FALSE(client->Searching);
}
