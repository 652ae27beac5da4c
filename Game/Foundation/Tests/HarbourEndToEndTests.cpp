// The foundation end to end in a small harbour scene: three scripts reach a scene manager and the
// profile store through their singletons, a won battle is counted and synchronised, the battle's
// notice reaches its listeners in order, a shell pool rotates, a scene load brings a new harbour
// master while the store persists, and a fresh process of this program reads the profile back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Game/Foundation/EventMessenger.h"
#include "Game/Foundation/ObjectPool.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Foundation/Tests/ProfileFakes.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace Game
{
// The harbour scene's manager.
class HarbourMaster : public SceneSingleton<HarbourMaster>
{
    SCRIPT_CLASS(HarbourMaster, SceneSingleton<HarbourMaster>);

public:
    int32_t berthsFree;
    void Awake() { berthsFree = 3; }
};
} // namespace Game

namespace HarbourTest
{
using namespace Game;

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// Each script notes which harbour master and store it reached at its start.
class HarbourScript : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HarbourScript, QuellinEngine::CodeBehaviour);

public:
    Ref<HarbourMaster> master;
    Ref<ProfileStore> store;
    void Start()
    {
        master = HarbourMaster::get_Instance();
        store = ProfileStore::get_Instance();
    }
};

// Counts a won battle for the local player and synchronises it.
class Quartermaster : public HarbourScript
{
    SCRIPT_CLASS(Quartermaster, HarbourScript);

public:
    int32_t faction;
    void OnEnable() { EventMessenger::AddListener("BattleWon"_s, scriptrt::Bind<&Quartermaster::OnBattleWon>(this)); }
    void OnDisable()
    {
        EventMessenger::RemoveListener("BattleWon"_s, scriptrt::Bind<&Quartermaster::OnBattleWon>(this));
    }
    void OnBattleWon()
    {
        Trace().push_back("quartermaster");
        Ref<ProfileStatistics> statistics = ProfileStore::get_Instance()->get_Statistics();
        (*statistics->CountsC)[faction] += 1;
        statistics->Total3 += 1;
        statistics->Total6 += 1;
        ProfileStore::get_Instance()->set_Points(ProfileStore::get_Instance()->get_Points() + 150);
        ProfileStore::get_Instance()->set_Level(2);
        ProfileStore::get_Instance()->SaveAndSync();
    }
};

class Lookout : public HarbourScript
{
    SCRIPT_CLASS(Lookout, HarbourScript);

public:
    void OnEnable() { EventMessenger::AddListener("BattleWon"_s, scriptrt::Bind<&Lookout::OnBattleWon>(this)); }
    void OnDisable() { EventMessenger::RemoveListener("BattleWon"_s, scriptrt::Bind<&Lookout::OnBattleWon>(this)); }
    void OnBattleWon() { Trace().push_back("lookout"); }
};

// Fires from the pool the scene configured.
class Gunner : public HarbourScript
{
    SCRIPT_CLASS(Gunner, HarbourScript);

public:
    Ref<QuellinEngine::GameObject> shellPrefab;
    Ref<QuellinEngine::GameObject> Fire() { return ObjectPool::GetNext(shellPrefab, true); }
};
} // namespace HarbourTest

SCRIPT_REFLECT(Game::HarbourMaster, "Game", SCRIPT_FIELD(berthsFree));
SCRIPT_REFLECT(HarbourTest::HarbourScript, "Game", SCRIPT_FIELD(master), SCRIPT_FIELD(store));
SCRIPT_REFLECT(HarbourTest::Quartermaster, "Game", SCRIPT_FIELD(faction), SCRIPT_METHOD(OnBattleWon));
SCRIPT_REFLECT(HarbourTest::Lookout, "Game", SCRIPT_METHOD(OnBattleWon));
SCRIPT_REFLECT(HarbourTest::Gunner, "Game", SCRIPT_FIELD(shellPrefab), SCRIPT_METHOD(Fire));

namespace
{
using namespace HarbourTest;
using namespace ProfileFakes;
using QuellinEngine::GameObject;

constexpr const char* kSecondRunVariable = "QUELLIN_HARBOUR_PREFERENCES";

class HarbourEndToEnd : public FoundationTest::FrameWorld
{
protected:
    void TearDown() override
    {
        for (const Ref<ProfileStore>& store : *QuellinEngine::Object::FindObjectsOfType<ProfileStore>())
            QuellinEngine::Object::DestroyImmediate(store->get_gameObject());
        UnregisterFakes();
        FrameWorld::TearDown();
    }

    // The harbour scene: its manager, the profile store, the pool with a shell prefab, and the scripts.
    void LoadHarbour()
    {
        GameObject::New("Harbour Master"_s)->AddComponent<HarbourMaster>();
        GameObject::New("Mode"_s)->AddComponent<PlatformModeHolder>()->set_Mode(PlatformMode::kBattleRunning);
        if (ProfileStore::get_Instance() == nullptr)
            ADD_FAILURE() << "no profile store";
        shell = GameObject::New("Shell"_s);
        shell->SetActive(false);
        Ref<ObjectPool> pool = GameObject::New("Pool"_s)->AddComponent<ObjectPool>();
        pool->prefabs = scriptrt::Array<Ref<GameObject>>::New(1);
        (*pool->prefabs)[0] = shell;
        pool->counts = scriptrt::Array<int32_t>::New(1);
        (*pool->counts)[0] = 3;
        quartermaster = GameObject::New("Quartermaster"_s)->AddComponent<Quartermaster>();
        quartermaster->faction = 2;
        lookout = GameObject::New("Lookout"_s)->AddComponent<Lookout>();
        gunner = GameObject::New("Gunner"_s)->AddComponent<Gunner>();
        gunner->shellPrefab = shell;
        Frame(); // the scripts start
    }

    Ref<GameObject> shell;
    Ref<Quartermaster> quartermaster;
    Ref<Lookout> lookout;
    Ref<Gunner> gunner;
};
} // namespace

TEST_F(HarbourEndToEnd, ABattleInTheHarbourIsCountedSynchronisedAndReadBackByAFreshProcess)
{
    if (std::getenv(kSecondRunVariable) != nullptr)
        GTEST_SKIP() << "the second run only reads the profile back";
    PreferencesFolder prefs;
    prefs.Create();
    RegisterFakes(true);
    // The profile store is placed in the boot scene and kept; the harbour follows.
    GameObject::New("Profile"_s)->AddComponent<ProfileStore>();
    Frame();
    LoadHarbour();

    Ref<HarbourMaster> master = HarbourMaster::get_Instance();
    ASSERT_TRUE(master != nullptr);
    for (const Ref<HarbourScript>& script : scriptrt::vector<Ref<HarbourScript>>{quartermaster, lookout, gunner})
    {
        EXPECT_EQ(script->master.object(), master.object());
        EXPECT_EQ(script->store.object(), ProfileStore::get_Instance().object());
    }
    EXPECT_EQ(master->berthsFree, 3);

    // The battle is won: the notice reaches both listeners in the order they were added.
    TakeCalls();
    Trace().clear();
    EventMessenger::Broadcast("BattleWon"_s, ListenerRequirement::Optional);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"quartermaster", "lookout"}));
    Ref<ProfileStore> store = ProfileStore::get_Instance();
    EXPECT_EQ((*store->get_Statistics()->CountsC)[2], 1);
    EXPECT_EQ(store->get_Statistics()->Total6, 1);
    const std::string id = store->get_PlayerId()->ToUTF8();
    const std::vector<std::string> calls = TakeCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "Backend.UploadPlayerRecord(" + id + ",2,150)");
    EXPECT_EQ(calls.back(), "Backend.UploadStatistics()");

    // The shell pool the scene configured rotates through its three copies.
    scriptrt::vector<Ref<GameObject>> shots;
    for (int i = 0; i < 4; ++i)
        shots.push_back(gunner->Fire());
    EXPECT_NE(shots[0].object(), shots[1].object());
    EXPECT_NE(shots[1].object(), shots[2].object());
    EXPECT_EQ(shots[3].object(), shots[0].object());
    EXPECT_TRUE(shots[0]->get_activeSelf());

    // A scene load: the harbour and its master go, the store stays; the next harbour has its own.
    FoundationTest::ReplaceScene();
    EXPECT_TRUE(master == nullptr);
    EXPECT_TRUE(store != nullptr);
    EXPECT_FALSE(EventMessengerTable::S().table->ContainsKey("BattleWon"_s)); // the listeners removed themselves
    LoadHarbour();
    Ref<HarbourMaster> next = HarbourMaster::get_Instance();
    ASSERT_TRUE(next != nullptr);
    EXPECT_NE(next.object(), master.object());
    EXPECT_EQ(ProfileStore::get_Instance().object(), store.object());
    EXPECT_EQ(quartermaster->store.object(), store.object());

    // A fresh process of this program reads level, points and counts back.
    prefs.Restart();
    const int status = prefs.RunInFreshProcess(kSecondRunVariable, "quellin_game_foundation_tests",
                                               "HarbourEndToEnd.AFreshProcessReadsTheProfileBack");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second run failed (status " << status << ")";
    EXPECT_TRUE(std::filesystem::exists(prefs.root + "/read-back")) << "the second run did not read the profile";
    prefs.Remove();
}

TEST_F(HarbourEndToEnd, AFreshProcessReadsTheProfileBack)
{
    const char* folder = std::getenv(kSecondRunVariable);
    if (folder == nullptr)
        GTEST_SKIP() << "run by the harbour battle test in a process of its own";
    PreferencesFolder prefs;
    prefs.Attach(folder);
    RegisterFakes(false);
    Ref<ProfileStore> store = ProfileStore::get_Instance(); // created: nothing was placed
    ASSERT_TRUE(store != nullptr);
    Frame();
    EXPECT_EQ(store->get_Level(), 2);
    EXPECT_EQ(store->get_Points(), 150);
    EXPECT_EQ((*store->get_Statistics()->CountsC)[2], 1);
    EXPECT_EQ(store->get_Statistics()->Total3, 1);
    EXPECT_EQ(store->get_Statistics()->Total6, 1);
    EXPECT_EQ(store->get_PlayerId()->ToUTF8().rfind("Captain", 0), 0u);
    if (!HasFailure())
        std::ofstream(std::string(folder) + "/read-back") << "ok\n";
}
