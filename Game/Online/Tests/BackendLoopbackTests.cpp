// Two players on one database file, each in a process of its own: player A (this test) signs in by
// device, publishes its card and an open game and runs a copy of this program as player B, which
// adds A by name, sees A online and gets A's game offered by its poll through a recording dialog.
// A's online count then counts B.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Game/Foundation/Tests/ProfileFakes.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/BackendNames.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Backend/Backend.h"
#include "Tests/Support/ChildProcess.h"
#include "scriptrt/Reflect.h"

namespace BackendLoopbackTesting
{
using namespace Game;
using scriptrt::Ref;
using System::String;
namespace fs = std::filesystem;

const char* const kSharedVariable = "QUELLIN_BACKEND_LOOPBACK_DB";

std::string& Offered()
{
    static std::string offered;
    return offered;
}

class RecordingDialog : public System::Object, public IChallengeDialog
{
    SCRIPT_CLASS(RecordingDialog, System::Object);

public:
    void Show(Ref<String> ownerId, Ref<String> room, bool direct, float) override
    {
        Offered() = ownerId->ToUTF8() + " " + room->ToUTF8() + (direct ? " direct" : "");
    }
    void RunNoMatchRoutine() override {}
};

// One player: a client of its own on the shared file, with the test device `device`.
class Player : public FoundationTest::FrameWorld
{
protected:
    void Start(const std::string& file, const char* device, const char* playerId)
    {
        prefs.Create();
        ProfileFakes::RegisterFakes(false);
        Backend::Client::SetApiKey(BackendNames::ApiKey());
        Ref<String> error = Backend::Client::Open(String::FromUTF8(file), 1000);
        ASSERT_TRUE(error == nullptr) << error->ToUTF8();
        AppBootstrap::get_Instance()->version = 2.0f;
        PlatformModeHolder::get_Instance()->set_Mode(PlatformMode::kMenu);
        ProfileStore::get_Instance()->set_PlayerId(String::FromUTF8(playerId));
        OnlineServices::S().noSystemCredentials = true; // never the machine's keyring
        client = BackendClient::get_Instance();
        client->UseTestDeviceId = true;
        client->TestDeviceId = String::FromUTF8(device);
        client->PollInterval = 0.1f;
        OnlineServices::S().challenge = Ref<IChallengeDialog>(RecordingDialog::New());
        static bool ready;
        ready = false;
        client->Initialize(scriptrt::Lambda([]() { ready = true; }));
        ASSERT_TRUE(FramesUntil([] { return ready; })) << "signed in";
    }
    void TearDown() override
    {
        OnlineServices::Clear();
        Backend::Client::Close();
        client = nullptr;
        for (const Ref<ProfileStore>& s : *QuellinEngine::Object::FindObjectsOfType<ProfileStore>())
            QuellinEngine::Object::DestroyImmediate(s->get_gameObject());
        for (const Ref<BackendClient>& c : *QuellinEngine::Object::FindObjectsOfType<BackendClient>())
            QuellinEngine::Object::DestroyImmediate(c->get_gameObject());
        for (const Ref<AppBootstrap>& a : *QuellinEngine::Object::FindObjectsOfType<AppBootstrap>())
            QuellinEngine::Object::DestroyImmediate(a->get_gameObject());
        ProfileFakes::UnregisterFakes();
        if (!prefs.root.empty())
            prefs.Remove();
        FrameWorld::TearDown();
    }
    // Frames of 0.05 s until `done`; false after 8 s.
    bool FramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame(0.05);
        }
        return true;
    }
    bool Settle()
    {
        return FramesUntil([] { return Backend::Client::get_PendingCount() == 0; });
    }

    ProfileFakes::PreferencesFolder prefs;
    static inline Ref<BackendClient> client;
};

using BackendLoopback = Player;
} // namespace BackendLoopbackTesting

SCRIPT_REFLECT(BackendLoopbackTesting::RecordingDialog, "Game", SCRIPT_IMPLEMENTS(Game::IChallengeDialog));

using namespace BackendLoopbackTesting;

// Player B, run by the next test in a process of its own.
TEST_F(BackendLoopback, SecondPlayerFindsTheFirst)
{
    const char* file = std::getenv(kSharedVariable);
    if (!file)
        GTEST_SKIP() << "run by BackendLoopback.TwoPlayersOnOneFileFindEachOther";
    Start(file, "device-of-player-b", "Second Mate");
    static int found;
    found = 0;
    client->AddFriendByName("First Mate"_s, scriptrt::Lambda([]() { found = 1; }),
                            scriptrt::Lambda([]() { found = -1; }));
    ASSERT_TRUE(FramesUntil([] { return found != 0; }));
    ASSERT_EQ(found, 1) << "A's card is found by name";
    client->LoadFriends(scriptrt::Lambda([]() { found = 2; }), nullptr);
    ASSERT_TRUE(FramesUntil([] { return found == 2; }));
    ASSERT_EQ(client->Friends->get_Count(), 1);
    Ref<String> friendId = client->Friends->get_Item(0)->GamerId;
    EXPECT_EQ(client->Friends->get_Item(0)->SafePlayerId->ToUTF8(), "FirstxMate");
    client->CheckPlayerOnline(friendId, scriptrt::Lambda([]() { found = 3; }), scriptrt::Lambda([]() { found = -3; }));
    ASSERT_TRUE(FramesUntil([] { return found == 3 || found == -3; }));
    EXPECT_EQ(found, 3) << "A is online";

    client->EnableChallenges();
    ASSERT_TRUE(FramesUntil([] { return !Offered().empty(); })) << "the poll offers A's game";
    EXPECT_EQ(Offered(), "FirstxMate harbour-room");
    ASSERT_TRUE(Settle()) << "B's own entry is stored";
}

TEST_F(BackendLoopback, TwoPlayersOnOneFileFindEachOther)
{
    if (std::getenv(kSharedVariable))
        GTEST_SKIP() << "the second player's process";
    const fs::path folder = fs::temp_directory_path() / ("quellin-backendloopback-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string file = (folder / "backend.sqlite").string();
    Start(file, "device-of-player-a", "First Mate");
    client->PublishPlayerCard(nullptr, nullptr);
    client->PublishOpenGame("harbour-room"_s);
    ASSERT_TRUE(Settle());

    const int status = RunChildProgram(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=BackendLoopback.SecondPlayerFindsTheFirst"},
        folder / "second-player.txt", folder, [&] { setenv(kSharedVariable, file.c_str(), 1); });
    const std::string output = ReadWholeFile(folder / "second-player.txt");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;

    client->CountOnlinePlayers();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(client->OnlineCount, 1) << "B's entry is fresh";
    fs::remove_all(folder);
}
