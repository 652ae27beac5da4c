// The view-model menus against the plain work they stand for:
// - the custom battle's set-up without its views (the match information, the human player with the
//   fleet the fleet menu gave, the computer player with a random fleet without transports), against
//   GameSetupFlows::PrepareQuickBattle with the same budget (two random fleets). Goal: time <= 1.2;
// - MnLevelMenu.RefreshLevels over 29 level descriptions, its Levels notification rebuilding a
//   bound list of entries (a context and a text binding each), against the same filter and stable
//   sort into an array and instantiating the same entry prefabs and setting their texts directly.
//   Goal: time <= 2.
// The ship factory draws from the engine's generator; both sides of a pair start from one seed.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/AppFlow/ViewMenus/MnLevelMenu.h"
#include "Game/AppFlow/ViewMenus/MnMainMenu.h"
#include "Game/BattleFlow/GameSetupFlows.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/DataBinding/BindingContext.h"
#include "Game/DataBinding/ViewBindings.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using QuellinEngine::GameObject;
using QuellinEngine::UI::Text;
using scriptrt::Ref;
using System::String;

constexpr int32_t kBudget = 400;
constexpr int32_t kLevels = 29;

struct Scene
{
    static inline Ref<Game::MnMainMenu> menu;
    static inline Ref<Game::LevelService> levels;
    static inline Ref<Game::MnLevelMenu> levelMenu;
    static inline Ref<Game::ListBinding> list;
    static inline Ref<GameObject> boundEntry;
    static inline Ref<GameObject> plainEntry;
    static inline Ref<System::Collections::Generic::List<Ref<Game::ShipData>>> humanFleet;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<GameObject> Hidden(const char* name)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    object->SetActive(false);
    return object;
}

void SetUp()
{
    if (Scene::world != nullptr)
        return;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "QuellinEngine.UI.dll",
                                "Assembly-CSharp.dll"};
    StartBenchEngine(options);
    UseBenchPreferencesFolder("quellin-bench-viewmenus");
    Scene::world = new VirtualFrameWorld();
    Scene::world->Start(false);
    QuellinEngine::Debug::get_logger()->set_filterLogType(QuellinEngine::LogType::Warning);
    Game::AchievementManager::get_Instance()->LoadDefinitions();
    Game::ShipFactory::get_Instance();
    Game::AppBootstrap::get_Instance()->fleetSizeDivisor = 8;

    // 29 levels: two menu levels, two without the flag, and numbers that repeat.
    for (int32_t i = 0; i < kLevels; ++i)
    {
        Ref<GameObject> holder = Hidden("Level");
        Ref<Game::LevelInfoBase> level = holder->AddComponent<Game::LevelInfoBase>();
        level->levelName = String::FromUTF8("level" + std::to_string(i));
        level->sceneName = String::FromUTF8("Scene" + std::to_string(i));
        level->levelNumber = (i * 7) % 11;
        level->isMenuLevel = i == 0 || i == 15;
        level->flag = i != 3 && i != 20;
        holder->SetActive(true);
    }
    Scene::levels = GameObject::New("Levels"_s)->AddComponent<Game::LevelService>();

    // The level menu with a bound list on Levels; the entries show each level's name.
    Ref<GameObject> menuObject = GameObject::New("LevelMenu"_s);
    Ref<Game::BindingContext> context = menuObject->AddComponent<Game::BindingContext>();
    Scene::levelMenu = menuObject->AddComponent<Game::MnLevelMenu>();
    context->Mode = Game::BindingContextMode::Instance;
    context->InstanceSource = Scene::levelMenu;
    Scene::boundEntry = Hidden("BoundEntry");
    Scene::boundEntry->AddComponent<Game::BindingContext>();
    Scene::boundEntry->AddComponent<Text>();
    Scene::boundEntry->AddComponent<Game::TextBinding>()->set_PropertyName("LevelName"_s);
    Scene::list = menuObject->AddComponent<Game::ListBinding>();
    Scene::list->EntryPrefab = Scene::boundEntry;
    Scene::list->set_PropertyName("Levels"_s);
    Scene::plainEntry = Hidden("PlainEntry");
    Scene::plainEntry->AddComponent<Text>();

    Ref<GameObject> mainObject = Hidden("MainMenu");
    Scene::menu = mainObject->AddComponent<Game::MnMainMenu>();
    mainObject->SetActive(true);
    Scene::world->Frame(); // the level service starts
    Scene::world->Frame(); // and collects the levels
    Scene::list->FindContext();
    context->Refresh();

    // The fleet the fleet menu would give the human player: two ships.
    Scene::humanFleet = System::Collections::Generic::List<Ref<Game::ShipData>>::New();
    Scene::humanFleet->Add(Game::ShipFactory::get_Instance()->CreateShipData(1, false, 1));
    Scene::humanFleet->Add(Game::ShipFactory::get_Instance()->CreateShipData(2, false, 1));
}

void BM_CustomBattleSetup(benchmark::State& state)
{
    SetUp();
    Ref<Game::MnMainMenu> menu = Scene::menu;
    menu->set_fleetBudget(kBudget);
    QuellinEngine::Random::set_seed(7);
    for (auto _ : state)
    {
        menu->PrepareCustomBattle(1);
        Game::AppBootstrap::get_Instance()->players->get_Item(0)->battleShips = Scene::humanFleet;
        Ref<Game::PlayerRecord> enemy = menu->AddSecondPlayer(Game::PlayerRecord::kComputer);
        Game::MnMainMenu::GiveRandomFleet(enemy, kBudget);
        benchmark::DoNotOptimize(enemy->battleShips->get_Count());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CustomBattleSetup);

void BM_PrepareQuickBattle(benchmark::State& state)
{
    SetUp();
    QuellinEngine::Random::set_seed(7);
    for (auto _ : state)
    {
        Game::GameSetupFlows::PrepareQuickBattle(1, 1, kBudget);
        benchmark::DoNotOptimize(Game::AppBootstrap::get_Instance()->players->get_Count());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrepareQuickBattle);

void BM_RefreshLevelsIntoABoundList(benchmark::State& state)
{
    SetUp();
    int32_t entries = 0;
    for (auto _ : state)
    {
        Scene::levelMenu->RefreshLevels();
        // The entries' own bindings start as their first frame would.
        for (int32_t i = 0; i < Scene::list->get_Entries()->get_Count(); ++i)
        {
            Ref<GameObject> entry = Scene::list->get_Entries()->get_Item(i);
            Ref<Game::TextBinding> binding = entry->GetComponent<Game::TextBinding>();
            if (binding->get_Context() == nullptr)
                binding->FindContext();
        }
        entries = Scene::list->get_Entries()->get_Count();
    }
    if (entries != kLevels - 4)
        state.SkipWithError(("the list holds " + std::to_string(entries) + " entries").c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefreshLevelsIntoABoundList);

void BM_PlainSortedLevelEntries(benchmark::State& state)
{
    SetUp();
    using Levels = System::Collections::Generic::List<Ref<Game::ILevelInfo>>;
    Ref<Levels> all = Scene::levels->get_Levels();
    Ref<System::Collections::Generic::List<Ref<GameObject>>> made =
        System::Collections::Generic::List<Ref<GameObject>>::New();
    Ref<GameObject> container = GameObject::New("Plain"_s);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < made->get_Count(); ++i)
            QuellinEngine::Object::DestroyImmediate(made->get_Item(i));
        made->Clear();
        Ref<Levels> offered = Levels::New();
        for (int32_t i = 0; i < all->get_Count(); ++i)
        {
            Ref<Game::ILevelInfo> level = all->get_Item(i);
            if (!level->get_Flag() || level->get_IsMenuLevel())
                continue;
            int32_t at = offered->get_Count();
            while (at > 0 && offered->get_Item(at - 1)->get_LevelNumber() > level->get_LevelNumber())
                --at;
            offered->Insert(at, level);
        }
        Ref<scriptrt::Array<Ref<Game::ILevelInfo>>> sorted = offered->ToArray();
        for (int32_t i = 0; i < sorted->get_Length(); ++i)
        {
            Ref<GameObject> entry = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(Scene::plainEntry));
            entry->get_transform()->SetParent(container->get_transform(), false);
            entry->SetActive(true);
            entry->GetComponent<Text>()->set_text((*sorted)[i]->get_LevelName());
            made->Add(entry);
        }
        benchmark::DoNotOptimize(made->get_Count());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSortedLevelEntries);
} // namespace
