// The online menu on the real backend client over one backend database file: a second player (a
// copy of this program, run first) signs in and publishes its card; this player signs in by
// device, remembers the second as a recent player and adds it by name through the menu's
// add-friend panel. The rows come from the client's own lists. About 1 s; each wait is bounded at 10 s.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/BackendNames.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Online/Screens/OnlineMenu.h"
#include "Game/Online/Screens/OnlineScreenServices.h"
#include "Kits/Packages/Backend/Backend.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/ChildProcess.h"

namespace
{
using namespace MenuTest;
using Game::BackendClient;
using Game::FriendEntryView;
using Game::OnlineMenu;
using QuellinEngine::GameObject;
using System::String;
namespace fs = std::filesystem;

const char* const kDatabaseVariable = "QUELLIN_ONLINESCREENS_LOOPBACK_DB";

Ref<GameObject> Child(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    return object;
}

class OnlineScreensLoopback : public MenuScene
{
protected:
    void SignIn(const std::string& file, const char* device, const char* playerId)
    {
        Backend::Client::SetApiKey(Game::BackendNames::ApiKey());
        Ref<String> error = Backend::Client::Open(String::FromUTF8(file), 1000);
        ASSERT_TRUE(error == nullptr) << error->ToUTF8();
        state->version = 2.0f;
        Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kMenu);
        Game::ProfileStore::get_Instance()->set_PlayerId(String::FromUTF8(playerId));
        Game::OnlineServices::S().noSystemCredentials = true; // never the machine's keyring
        client = BackendClient::get_Instance();
        client->UseTestDeviceId = true;
        client->TestDeviceId = String::FromUTF8(device);
        static bool ready;
        ready = false;
        client->Initialize(scriptrt::Lambda([]() { ready = true; }));
        ASSERT_TRUE(FramesUntil([] { return ready; })) << "signed in";
        ASSERT_TRUE(client->get_IsSignedIn());
    }
    void TearDown() override
    {
        Game::OnlineServices::Clear();
        Game::OnlineScreenServices::S().backend = nullptr;
        Backend::Client::Close();
        client = nullptr;
        menu = nullptr;
        for (const Ref<BackendClient>& c : *QuellinEngine::Object::FindObjectsOfType<BackendClient>())
            QuellinEngine::Object::DestroyImmediate(c->get_gameObject());
        MenuScene::TearDown();
    }
    // Frames of 0.05 s until `done`; false after 10 s.
    bool FramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame(0.05);
        }
        return true;
    }
    void MakeMenu()
    {
        Ref<GameObject> object = GameObject::New("OnlineMenu"_s);
        menu = object->AddComponent<OnlineMenu>();
        menu->root = Child("Root", object);
        menu->statusLabel = NewText("Status", menu->root);
        menu->recentPanel = Child("RecentPanel", menu->root);
        menu->friendsPanel = Child("FriendsPanel", menu->root);
        menu->recentContent = Child("RecentContent", menu->recentPanel)->get_transform();
        menu->friendsContent = Child("FriendsContent", menu->friendsPanel)->get_transform();
        menu->recentLoading = Child("RecentLoading", menu->root);
        menu->friendsLoading = Child("FriendsLoading", menu->root);
        menu->addFriendPanel = Child("AddPanel", menu->root);
        menu->addNameField = Child("NameField", menu->addFriendPanel)->AddComponent<QuellinEngine::UI::InputField>();
        menu->addNameButton = Child("AddButton", menu->addFriendPanel)->AddComponent<QuellinEngine::UI::Button>();
        Ref<GameObject> row = GameObject::New("Row"_s);
        Ref<FriendEntryView> view = row->AddComponent<FriendEntryView>();
        view->nameLabel = NewText("Name", row);
        view->levelLabel = NewText("Level", row);
        view->statusLabel = NewText("Online", row);
        view->addButton = Child("Add", row);
        view->removeButton = Child("Remove", row);
        row->SetActive(false);
        menu->rowTemplate = row;
    }
    static std::string RowText(const Ref<QuellinEngine::Transform>& content, int32_t i, bool status)
    {
        Ref<FriendEntryView> view = content->GetChild(i)->get_gameObject()->GetComponent<FriendEntryView>();
        return TextOf(status ? view->statusLabel : view->nameLabel);
    }

    static inline Ref<BackendClient> client;
    static inline Ref<OnlineMenu> menu;
};

// The second player, run by the next test in a process of its own.
TEST_F(OnlineScreensLoopback, SecondPlayerPublishesItsCard)
{
    const char* file = std::getenv(kDatabaseVariable);
    if (!file || std::getenv("QUELLIN_ONLINESCREENS_PREPARE"))
        GTEST_SKIP() << "run by OnlineScreensLoopback.TheMenuListsARecentPlayerAndAddsItAsFriendByName";
    SignIn(file, "device-of-the-second-mate", "Second Mate");
    static int published;
    published = 0;
    client->PublishPlayerCard(scriptrt::Lambda([]() { published = 1; }), scriptrt::Lambda([]() { published = -1; }));
    ASSERT_TRUE(FramesUntil([] { return published != 0; }));
    ASSERT_EQ(published, 1);
    std::printf("second gamer id: %s\n", client->GamerId->ToUTF8().c_str());
}

// One player of the online screens' end-to-end run (Tests/EndToEnd), run by that test in a process
// of its own on the run's database: QUELLIN_ONLINESCREENS_PREPARE is "DEVICE NAME [entry]" (the
// player signs in, publishes its card and, with "entry", a fresh match entry: it shows online), or
// "DEVICE NAME recent ID,ID,... friends NAME,NAME,..." (the captain of the run: the recent players
// stored one at a time, oldest first, then the friends added by name).
TEST_F(OnlineScreensLoopback, PreparesAPlayerOfTheEndToEndRun)
{
    const char* file = std::getenv(kDatabaseVariable);
    const char* request = std::getenv("QUELLIN_ONLINESCREENS_PREPARE");
    if (!file || !request)
        GTEST_SKIP() << "run by the online screens' end-to-end test";
    std::istringstream words(request);
    std::string device, name, word;
    words >> device >> name;
    std::replace(name.begin(), name.end(), '_', ' ');
    SignIn(file, device.c_str(), name.c_str());
    static int answered;
    auto wait = [this](const char* what) {
        ASSERT_TRUE(FramesUntil([] { return answered != 0; })) << what;
        ASSERT_EQ(answered, 1) << what;
    };
    answered = 0;
    client->PublishPlayerCard(scriptrt::Lambda([]() { answered = 1; }), scriptrt::Lambda([]() { answered = -1; }));
    wait("the card");
    while (words >> word)
    {
        std::string list;
        if (word == "entry")
        {
            // An entry counts for players of its own version: the player's (the state's default).
            state->version = 1.41f;
            client->PublishOwnEntry();
        }
        else if (word == "recent" && words >> list)
        {
            std::istringstream ids(list);
            for (std::string id; std::getline(ids, id, ',');)
            {
                client->StoreRecentPlayer(String::FromUTF8(id));
                ASSERT_TRUE(FramesUntil([] { return Backend::Client::get_PendingCount() == 0; }));
                // Recent players are listed newest first by the time they were stored.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        else if (word == "friends" && words >> list)
        {
            std::istringstream names(list);
            for (std::string friendName; std::getline(names, friendName, ',');)
            {
                answered = 0;
                client->AddFriendByName(String::FromUTF8(friendName), scriptrt::Lambda([]() { answered = 1; }),
                                        scriptrt::Lambda([]() { answered = -1; }));
                wait(friendName.c_str());
            }
        }
    }
    ASSERT_TRUE(FramesUntil([] { return Backend::Client::get_PendingCount() == 0; }));
    std::printf("gamer id: %s\n", client->GamerId->ToUTF8().c_str());
}

TEST_F(OnlineScreensLoopback, TheMenuListsARecentPlayerAndAddsItAsFriendByName)
{
    if (std::getenv(kDatabaseVariable))
        GTEST_SKIP() << "a prepared player's process";
    const fs::path folder = fs::temp_directory_path() / ("quellin-onlinescreens-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string file = (folder / "backend.sqlite").string();
    const int status =
        RunChildProgram({fs::read_symlink("/proc/self/exe").string(),
                         "--gtest_filter=OnlineScreensLoopback.SecondPlayerPublishesItsCard"},
                        folder / "second-player.txt", folder, [&] { setenv(kDatabaseVariable, file.c_str(), 1); });
    const std::string output = ReadWholeFile(folder / "second-player.txt");
    ASSERT_EQ(status, 0) << output;
    const size_t idAt = output.find("second gamer id: ");
    ASSERT_NE(idAt, std::string::npos) << output;
    const std::string secondId = output.substr(idAt + 17, output.find('\n', idAt) - idAt - 17);

    SignIn(file, "device-of-the-first-mate", "First Mate");
    loading->Show(false, false);
    MakeMenu();
    OnlineMenu::RememberPlayer(String::FromUTF8(secondId));
    ASSERT_TRUE(FramesUntil([] { return Backend::Client::get_PendingCount() == 0; }));

    menu->Show(true);
    ASSERT_TRUE(
        FramesUntil([] { return !menu->recentLoading->get_activeSelf() && !menu->friendsLoading->get_activeSelf(); }));
    ASSERT_EQ(menu->recentContent->get_childCount(), 1);
    EXPECT_EQ(RowText(menu->recentContent, 0, false), "SecondxMate");
    EXPECT_EQ(menu->friendsContent->get_childCount(), 0);
    ASSERT_TRUE(FramesUntil([&] { return RowText(menu->recentContent, 0, true) != ""; })) << "the online mark";
    EXPECT_EQ(RowText(menu->recentContent, 0, true), "Online/StatusOffline") << "the second player left no entry";

    menu->OpenAddFriend();
    menu->addNameField->set_text("Second Mate"_s);
    menu->AddFriendFromField();
    ASSERT_TRUE(FramesUntil([] { return menu->friendsContent->get_childCount() == 1; })) << "the friend row";
    EXPECT_EQ(RowText(menu->friendsContent, 0, false), "SecondxMate");
    EXPECT_FALSE(menu->addFriendPanel->get_activeSelf());
    EXPECT_FALSE(loading->IsShown());

    menu->RefreshLists();
    ASSERT_TRUE(FramesUntil([] { return !menu->recentLoading->get_activeSelf(); }));
    Frame();
    Ref<FriendEntryView> recent = menu->recentContent->GetChild(menu->recentContent->get_childCount() - 1)
                                      ->get_gameObject()
                                      ->GetComponent<FriendEntryView>();
    EXPECT_TRUE(recent->IsFriend) << "the recent row shows the new friend's remove button";
    fs::remove_all(folder);
}
} // namespace
