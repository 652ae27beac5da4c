// The level service over level descriptions registered in the container: what Start collects,
// look-ups by name, the main level and a level by name loaded locally or handed to a connected
// network service, the refusal away from the menu level, the random draw, IsLoading around the
// scene-loaded message, and descriptions re-localized on a language change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/LevelService.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace LevelServiceTesting
{
using scriptrt::Ref;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A network service that records what the level service asks of it.
class RecordingNetwork : public System::Object, public Game::INetworkService
{
    SCRIPT_CLASS(RecordingNetwork, System::Object);

public:
    bool connected;
    bool get_IsConnected() override { return connected; }
    void SetMessageQueueRunning(bool running) override { Calls().push_back(running ? "run" : "hold"); }
    void PrepareLevelChange() override { Calls().push_back("prepare"); }
    void RequestLevelChange(Ref<Game::LevelChangeRequest> request, bool flag) override
    {
        Calls().push_back("request " + request->LevelName->ToUTF8() + " " + std::to_string(request->Mode) +
                          (flag ? " true" : " false"));
    }
    void PrepareLocalLevelChange() override { Calls().push_back("prepare local"); }
    void LevelLoaded() override { Calls().push_back("loaded"); }
    // The lobby's members: the level service uses none of them.
    bool get_IsHost() override { return true; }
    int32_t get_LocalPlayerNumber() override { return -1; }
    bool get_InRoom() override { return false; }
    bool get_IsRoomOwner() override { return false; }
    int32_t get_PlayerCount() override { return 0; }
    void Send(int32_t, Ref<System::Object>) override { Calls().push_back("send"); }
    void SendTo(int32_t, Ref<System::Object>) override { Calls().push_back("send to"); }
    Ref<Game::ServiceResult> RefreshRoomList() override { return nullptr; }
    Ref<Game::ServiceResult> JoinRoom(Ref<System::Object>) override { return nullptr; }
    Ref<Game::ServiceResult> QuickMatch() override { return nullptr; }
    Ref<Game::ServiceResult> CreateRoom() override { return nullptr; }
    void LeaveRoom() override {}
    void OpenRoomLater() override {}
    void SetRegion(int32_t) override {}
};
} // namespace LevelServiceTesting

SCRIPT_REFLECT(LevelServiceTesting::RecordingNetwork, "Game", SCRIPT_FIELD(connected),
               SCRIPT_IMPLEMENTS(Game::INetworkService));

namespace
{
using Game::EventAggregator;
using Game::ILevelInfo;
using Game::LevelInfoBase;
using Game::LevelLoadedMessage;
using Game::LevelLoadingMessage;
using Game::LevelService;
using Game::ServiceContainer;
using LevelServiceTesting::Calls;
using LevelServiceTesting::RecordingNetwork;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;

std::string Name(const Ref<ILevelInfo>& level)
{
    return level == nullptr ? "<none>" : level->get_LevelName()->ToUTF8();
}

class LevelServiceTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        Calls().clear();
        Published().clear();
        listener = scriptrt::New<System::Object>();
        EventAggregator::Subscribe(
            Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda([](Ref<System::Object> m) {
                Published().push_back("loading " + Name(scriptrt::Cast<LevelLoadingMessage>(m)->Level));
            }))),
            scriptrt::typeof<LevelLoadingMessage>(), listener);
        EventAggregator::Subscribe(
            Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda([](Ref<System::Object> m) {
                Published().push_back("loaded " + Name(scriptrt::Cast<LevelLoadedMessage>(m)->Level));
            }))),
            scriptrt::typeof<LevelLoadedMessage>(), listener);
    }
    void TearDown() override
    {
        if (network != nullptr)
            ServiceContainer::Unregister(Ref<System::Object>(network));
        network = nullptr;
        service = nullptr;
        listener = nullptr;
        FrameWorld::TearDown();
        EventAggregator::ClearSubscriptions();
        EventAggregator::ClearRetained();
    }
    static std::vector<std::string>& Published()
    {
        static std::vector<std::string> published;
        return published;
    }
    static Ref<LevelInfoBase> Level(const char* name, const char* scene, bool menu)
    {
        Ref<GameObject> holder = GameObject::New(String::FromUTF8(name));
        holder->SetActive(false);
        Ref<LevelInfoBase> level = holder->AddComponent<LevelInfoBase>();
        level->levelName = String::FromUTF8(name);
        level->sceneName = String::FromUTF8(scene);
        level->isMenuLevel = menu;
        holder->SetActive(true);
        return level;
    }
    // The menu and two battle levels, the service woken and its Start run.
    void MakeLevels(bool withMenu = true)
    {
        Level("menu", "Menu", withMenu);
        Level("harbour", "Harbour", false);
        Level("narrows", "Narrows", false);
        service = GameObject::New("Levels"_s)->AddComponent<LevelService>();
        Frame();
        Frame();
    }
    void Connect(bool connected)
    {
        network = RecordingNetwork::New();
        network->connected = connected;
        ServiceContainer::Register(Ref<System::Object>(network));
    }

    static inline Ref<LevelService> service;
    static inline Ref<RecordingNetwork> network;
    static inline Ref<System::Object> listener;
};

TEST_F(LevelServiceTest, StartCollectsTheLevelsAndTheMainLevelAndLooksUpByName)
{
    MakeLevels();
    ASSERT_EQ(service->get_Levels()->get_Count(), 3);
    EXPECT_EQ(Name(service->get_MainLevel()), "menu");
    EXPECT_EQ(Name(service->get_CurrentLevel()), "menu") << "no level's scene is loaded: the main level";
    struct Case
    {
        const char* asked;
        const char* found;
    };
    for (const Case& c : {Case{"harbour", "harbour"}, Case{"narrows", "narrows"}, Case{"Harbour", "menu"},
                          Case{"unknown", "menu"}, Case{"", "menu"}})
        EXPECT_EQ(Name(service->GetLevel(String::FromUTF8(c.asked))), c.found) << c.asked;
}

TEST_F(LevelServiceTest, WithoutAMenuLevelThereIsNoMainLevelToLoad)
{
    MakeLevels(false);
    EXPECT_EQ(service->get_MainLevel(), nullptr);
    EXPECT_FALSE(service->get_HasCurrentLevel());
    LogRecorder log;
    service->LoadMain();
    EXPECT_EQ(log.Count(kLogTypeError, "No level is marked as the main level"), 1u);
    EXPECT_FALSE(service->get_IsLoading());
    EXPECT_TRUE(Published().empty());
    service->LoadLevel(nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "No level to load"), 1u);
}

// Loading the main level, directly or by name, holds the network's messages and loads its scene;
// it is never a network request, connected or not.
TEST_F(LevelServiceTest, LoadingTheMainLevelByNameIsLoadMain)
{
    MakeLevels();
    Connect(true);
    for (const char* how : {"LoadMain", "LoadLevel"})
    {
        SCOPED_TRACE(how);
        Calls().clear();
        Published().clear();
        LogRecorder log; // the test data has no scenes to load
        if (std::string(how) == "LoadMain")
            service->LoadMain();
        else
            service->LoadLevel(service->get_MainLevel());
        EXPECT_EQ(Calls(), std::vector<std::string>{"hold"});
        EXPECT_EQ(Published(), std::vector<std::string>{"loading menu"});
        EXPECT_TRUE(service->get_IsLoading());
        EXPECT_EQ(Name(service->get_CurrentLevel()), "menu");
        Frame();
        EXPECT_EQ(Calls(), std::vector<std::string>{"hold"});
    }
}

TEST_F(LevelServiceTest, ALevelByNameIsLoadedHereUnlessConnected)
{
    struct Case
    {
        const char* name;
        bool registered;
        bool connected;
        std::vector<std::string> calls;
        std::vector<std::string> published;
        bool loading;
        const char* current;
    };
    const Case cases[] = {
        {"no network service", false, false, {}, {"loading harbour"}, true, "harbour"},
        {"not connected", true, false, {"hold", "prepare local"}, {"loading harbour"}, true, "harbour"},
        {"connected", true, true, {"prepare", "request harbour 1 false"}, {}, false, "menu"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeLevels();
        if (c.registered)
            Connect(c.connected);
        Calls().clear();
        Published().clear();
        LogRecorder log;
        service->LoadLevel(service->GetLevel("harbour"_s));
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(Published(), c.published);
        EXPECT_EQ(service->get_IsLoading(), c.loading);
        EXPECT_EQ(Name(service->get_CurrentLevel()), c.current);
        if (network != nullptr)
            ServiceContainer::Unregister(Ref<System::Object>(network));
        network = nullptr;
        FoundationTest::ReplaceScene();
    }
}

TEST_F(LevelServiceTest, ALocalChangeStartsOnlyFromTheMenuLevel)
{
    MakeLevels();
    LogRecorder quiet;
    service->LoadLevel(service->GetLevel("harbour"_s));
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(Name(service->get_CurrentLevel()), "harbour");
    Published().clear();
    LogRecorder log;
    service->LoadLevel(service->GetLevel("narrows"_s));
    service->ResetLevel();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(log.Count(kLogTypeWarning, "A level change starts only from the main level"), 2u);
    EXPECT_TRUE(Published().empty());
    EXPECT_EQ(Name(service->get_CurrentLevel()), "harbour");
}

TEST_F(LevelServiceTest, TheRandomLevelIsNeverTheMenuLevel)
{
    MakeLevels();
    Connect(true); // each draw becomes one request, the scene stays
    for (int i = 0; i < 20; ++i)
    {
        service->LoadRandom();
        Frame();
    }
    ASSERT_EQ(Calls().size(), 40u);
    for (size_t i = 1; i < Calls().size(); i += 2)
        // The foundation's draw never gives the last of the two battle levels.
        EXPECT_EQ(Calls()[i], "request harbour 1 false");
}

TEST_F(LevelServiceTest, IsLoadingStaysTrueUntilTwoFramesAfterTheSceneLoadedMessage)
{
    MakeLevels();
    Connect(false);
    static std::vector<bool> changes;
    changes.clear();
    service->add_PropertyChanged(scriptrt::Lambda([](Ref<Game::PropertyChangedArgs> args) {
        if (args->PropertyName->ToUTF8() == "IsLoading")
            changes.push_back(true);
    }));
    LogRecorder log;
    service->LoadLevel(service->GetLevel("narrows"_s));
    Frame();
    Frame();
    ASSERT_TRUE(service->get_IsLoading());
    Calls().clear();
    Published().clear();
    service->OnLevelLoaded(4);
    EXPECT_TRUE(service->get_IsLoading());
    Frame();
    EXPECT_TRUE(service->get_IsLoading());
    EXPECT_EQ(Calls(), std::vector<std::string>{"loaded"});
    Frame();
    EXPECT_FALSE(service->get_IsLoading());
    EXPECT_EQ(Published(), std::vector<std::string>{"loaded narrows"});
    EXPECT_EQ(changes.size(), 2u) << "one notification going true, one going false";
}

TEST_F(LevelServiceTest, TheSceneManagersLoadedEventEndsALoadWithoutTheDeprecationWarning)
{
    // The service hears of a finished load through the scene manager's event: the per-object
    // level-loaded message would make the engine warn of its deprecation for the service's class
    // at every start, and the content builder at every build.
    LogRecorder log;
    MakeLevels();
    Connect(false);
    service->LoadLevel(service->GetLevel("harbour"_s));
    Frame();
    Frame();
    ASSERT_TRUE(service->get_IsLoading());
    Calls().clear();
    Published().clear();
    QuellinEngine::SceneManagement::SceneManager::Internal_SceneLoaded(
        QuellinEngine::SceneManagement::SceneManager::GetActiveScene(),
        QuellinEngine::SceneManagement::LoadSceneMode::Single);
    Frame();
    Frame();
    EXPECT_FALSE(service->get_IsLoading());
    EXPECT_EQ(Calls(), std::vector<std::string>{"loaded"});
    EXPECT_EQ(Published(), std::vector<std::string>{"loaded harbour"});
    EXPECT_EQ(log.Count("deprecated"), 0u);

    // Once destroyed it no longer listens.
    QuellinEngine::Object::DestroyImmediate(service->get_gameObject());
    service = nullptr;
    Calls().clear();
    QuellinEngine::SceneManagement::SceneManager::Internal_SceneLoaded(
        QuellinEngine::SceneManagement::SceneManager::GetActiveScene(),
        QuellinEngine::SceneManagement::LoadSceneMode::Single);
    Frame();
    Frame();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(LevelServiceTest, LocalizedDescriptionsFollowTheLanguage)
{
    using Localization::LocalizationManager;
    Ref<LevelInfoBase> level = Level("harbour", "Harbour", false);
    level->localize = true;
    level->titleTerm = "tHarbour"_s;
    level->descriptionTerm = "dHarbour"_s;
    Ref<LevelInfoBase> fixed = Level("narrows", "Narrows", false);
    fixed->title = "The Narrows"_s;
    fixed->titleTerm = "tNarrows"_s;
    LogRecorder log; // no language files here: each term is its own text
    level->title = "stale"_s;
    level->description = "stale"_s;
    Ref<Game::LocalizationService> language =
        QuellinEngine::ScriptableObject::CreateInstance<Game::LocalizationService>();
    EventAggregator::Publish(language); // what a language change publishes
    EXPECT_EQ(level->get_Title()->ToUTF8(), "tHarbour");
    EXPECT_EQ(level->get_Description()->ToUTF8(), "dHarbour");
    EXPECT_EQ(fixed->get_Title()->ToUTF8(), "The Narrows") << "not localized";
    QuellinEngine::Object::DestroyImmediate(language);
}
} // namespace
