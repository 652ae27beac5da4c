// The menus' two screen changes, each against the plain work it stands for:
// - ShowScreen(7): the level list (the map table's kind-2 rows with their translated titles, the
//   lock checks against the achievements, the entries under the list, the chosen level's
//   details) and its hide, against instantiating the same entries, translating the same terms,
//   checking the same achievements and setting the texts and the picture directly;
// - a ShowScreen and Back round trip between two plain panels, against activating and
//   deactivating their roots directly and writing the same two log lines.
// Plain log lines are filtered out on both sides (composed, not printed).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/AppFlow/LevelSetupPanel.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/Online/AchievementManager.h"
#include "Generated/GameNames.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::LevelEntry;
using Game::LevelSetupPanel;
using Game::MenuNavigator;
using QuellinEngine::GameObject;
using QuellinEngine::UI::Text;
using scriptrt::Ref;
using System::String;

struct Menu
{
    static inline Ref<MenuNavigator> navigator;
    static inline Ref<LevelSetupPanel> levels;
    static inline Ref<Game::MenuScreenPanel> plainA;
    static inline Ref<Game::MenuScreenPanel> plainB;
    static inline Ref<Game::OnlineFlowController> flow;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<GameObject> Hidden(const char* name)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    object->SetActive(false);
    return object;
}

Ref<Text> TextUnder(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    object->get_transform()->SetParent(parent->get_transform(), false);
    return object->AddComponent<Text>();
}

template<class T>
Ref<T> Panel(const char* name, int32_t code)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    Ref<T> panel = object->AddComponent<T>();
    panel->screenCode = code;
    panel->root = Hidden("Root");
    panel->root->get_transform()->SetParent(object->get_transform(), false);
    return panel;
}

void SetUpMenu()
{
    if (Menu::world != nullptr)
        return;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "QuellinEngine.UI.dll",
                                "Assembly-CSharp.dll"};
    StartBenchEngine(options);
    UseBenchPreferencesFolder("quellin-bench-menus");
    Menu::world = new VirtualFrameWorld();
    Menu::world->Start(false);
    QuellinEngine::Debug::get_logger()->set_filterLogType(QuellinEngine::LogType::Warning);
    Game::AchievementManager::get_Instance()->LoadDefinitions();

    Menu::navigator = GameObject::New("Navigator"_s)->AddComponent<MenuNavigator>();
    Menu::levels = Panel<LevelSetupPanel>("Levels", 7);
    Ref<GameObject> prefab = Hidden("LevelEntry");
    Ref<LevelEntry> entry = prefab->AddComponent<LevelEntry>();
    entry->titleText = prefab->AddComponent<Text>();
    entry->lockMark = Hidden("Lock");
    entry->lockMark->get_transform()->SetParent(prefab->get_transform(), false);
    Menu::levels->entryPrefab = prefab;
    Menu::levels->listContent = GameObject::New("List"_s)->get_transform();
    Menu::levels->detailTitle = TextUnder("DetailTitle", Menu::levels->root);
    Menu::levels->detailText = TextUnder("DetailText", Menu::levels->root);
    Menu::levels->detailPicture = GameObject::New("Picture"_s)->AddComponent<QuellinEngine::UI::RawImage>();
    Menu::plainA = Panel<Game::MenuScreenPanel>("PlainA", 1);
    Menu::plainB = Panel<Game::MenuScreenPanel>("PlainB", 12);
    Menu::navigator->panels = scriptrt::Array<Ref<Game::MenuScreenPanel>>::New(3);
    (*Menu::navigator->panels)[0] = Menu::levels;
    (*Menu::navigator->panels)[1] = Menu::plainA;
    (*Menu::navigator->panels)[2] = Menu::plainB;
    // Woken with its options object set: the benchmark has no tags to find it by.
    Ref<GameObject> flowObject = Hidden("Flow");
    Menu::flow = flowObject->AddComponent<Game::OnlineFlowController>();
    Menu::flow->optionsObject = GameObject::New("Options"_s);
    flowObject->SetActive(true);
    Menu::world->Frame(); // the start messages: the chosen level
}

void BM_ShowTheLevelList(benchmark::State& state)
{
    SetUpMenu();
    for (auto _ : state)
    {
        Menu::navigator->ShowScreen(7, false);
        benchmark::DoNotOptimize(Menu::levels->entries->get_Count());
        Menu::navigator->HideCurrent();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowTheLevelList);

bool Locked(int32_t id)
{
    Ref<Game::AchievementManager> manager = Game::AchievementManager::get_Instance();
    for (int32_t i = 0; i < manager->Achievements->get_Count(); ++i)
        if (int32_t(manager->Achievements->get_Item(i)->Id) == id)
            return !manager->Achievements->get_Item(i)->Unlocked;
    return false;
}

void BM_PlainLevelList(benchmark::State& state)
{
    SetUpMenu();
    namespace Names = Game::GameNames::State::Menu;
    const Ref<String> separator = String::FromUTF16(Names::TermSeparator);
    const Ref<String> detailSeparator = String::FromUTF16(Names::DetailSeparator);
    const Ref<String> prefix = String::FromUTF16(Names::PicturePrefix);
    const Ref<String> suffix = String::FromUTF16(Names::PictureSuffix);
    Ref<LevelSetupPanel> panel = Menu::levels;
    Ref<System::Collections::Generic::List<Ref<Game::MapRow>>> rows = Game::MapTable::get_Instance()->rows;
    Ref<System::Collections::Generic::List<Ref<GameObject>>> made =
        System::Collections::Generic::List<Ref<GameObject>>::New();
    for (auto _ : state)
    {
        panel->root->SetActive(true);
        for (int32_t i = 0; i < rows->get_Count(); ++i)
        {
            Ref<Game::MapRow> row = rows->get_Item(i);
            if (row->Kind != 2)
                continue;
            Ref<GameObject> object = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(panel->entryPrefab));
            object->SetActive(true);
            Ref<LevelEntry> entry = object->GetComponent<LevelEntry>();
            entry->titleText->set_text(Game::MenuTerms::Translate(LevelEntry::Term(row, separator)));
            if (row->AchievementId != -1 && Locked(row->AchievementId))
                entry->lockMark->SetActive(true);
            object->get_transform()->SetParent(panel->listContent, false);
            made->Add(object);
        }
        Ref<Game::MapRow> chosen = Menu::flow->chosenLevel;
        Ref<QuellinEngine::Object> picture =
            QuellinEngine::Resources::Load(String::Concat(prefix, chosen->Label, suffix));
        panel->detailPicture->set_texture(scriptrt::Cast<QuellinEngine::Texture>(picture));
        panel->detailTitle->set_text(Game::MenuTerms::Translate(LevelEntry::Term(chosen, separator)));
        panel->detailText->set_text(Game::MenuTerms::Translate(LevelEntry::Term(chosen, detailSeparator)));
        benchmark::DoNotOptimize(made->get_Count());
        for (int32_t i = 0; i < made->get_Count(); ++i)
            QuellinEngine::Object::DestroyImmediate(made->get_Item(i));
        made->Clear();
        panel->root->SetActive(false);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLevelList);

void BM_ShowScreenAndBackBetweenTwoPlainPanels(benchmark::State& state)
{
    SetUpMenu();
    Menu::navigator->ShowScreen(1, false);
    for (auto _ : state)
    {
        Menu::navigator->ShowScreen(12, true);
        Menu::navigator->Back();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowScreenAndBackBetweenTwoPlainPanels);

void BM_PlainRootSwitchesAndTwoLogLines(benchmark::State& state)
{
    SetUpMenu();
    Ref<GameObject> a = Menu::plainA->root;
    Ref<GameObject> b = Menu::plainB->root;
    std::vector<int32_t> history;
    for (auto _ : state)
    {
        a->SetActive(false);
        history.push_back(1);
        b->SetActive(true);
        Game::MenuLine("screen 12 (info panel)");
        b->SetActive(false);
        history.pop_back();
        a->SetActive(true);
        Game::MenuLine("screen 1 (plain panel)");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainRootSwitchesAndTwoLogLines);
} // namespace
