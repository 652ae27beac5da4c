// The online screens' two busiest steps, each against the plain work it stands for:
// - AchievementsScreen.Populate of 60 achievements, against instantiating the item prefab 60
//   times and setting the same texts, fill and icons (the same Resources.Load calls) plainly;
// - 100 ChatInputPanel.AddLine calls (the oldest line destroyed past five), against instantiating
//   the line prefab, setting the same text and destroying the oldest line plainly.
// Removing what an iteration made is outside the timing on both sides.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Online/Screens/AchievementsScreen.h"
#include "Game/Online/Screens/ChatInputPanel.h"
#include "Game/Online/Screens/PlatformAchievementReporter.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::Achievement;
using Game::AchievementListItem;
using QuellinEngine::GameObject;
using QuellinEngine::Object;
using QuellinEngine::Transform;
using QuellinEngine::UI::Text;
using scriptrt::Ref;
using System::String;

struct Scene
{
    static inline Ref<Game::AchievementsScreen> screen;
    static inline Ref<Game::AchievementsScreen::Achievements> achievements;
    static inline Ref<Game::ChatInputPanel> chat;
    static inline Ref<Game::ChatEntry> entry;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<GameObject> Named(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    return object;
}

void SetUpScene()
{
    if (Scene::world != nullptr)
        return;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "QuellinEngine.UI.dll",
                                "Assembly-CSharp.dll"};
    StartBenchEngine(options);
    UseBenchPreferencesFolder("quellin-bench-onlinescreens");
    Scene::world = new VirtualFrameWorld();
    Scene::world->Start(true);
    QuellinEngine::Debug::get_logger()->set_filterLogType(QuellinEngine::LogType::Warning);
    Game::AchievementManager::get_Instance()->LoadDefinitions();
    Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kMenu);

    // Sixty achievements of one category, every third unlocked, every fifth of the named-icon kind.
    Scene::achievements = Game::AchievementsScreen::Achievements::New();
    for (int32_t i = 0; i < 60; ++i)
    {
        Ref<Achievement> a = Achievement::New();
        a->Index = i;
        a->Enabled = true;
        a->Category = i % 5 == 0 ? AchievementListItem::kNamedIconCategory : 1;
        a->Goal = 8;
        a->Progress = i % 9;
        a->Unlocked = i % 3 == 0;
        a->ProgressType = 1;
        a->Title = String::FromUTF8("Achievement " + std::to_string(i));
        a->Description = "Sink eight ships in one battle"_s;
        a->Detail = "Any battle counts"_s;
        a->IconName = "anchor"_s;
        Scene::achievements->Add(a);
    }
    Ref<GameObject> screenObject = Named("Achievements", nullptr);
    Scene::screen = screenObject->AddComponent<Game::AchievementsScreen>();
    Scene::screen->root = Named("Panel", screenObject);
    Scene::screen->itemContainer = Named("Items", Scene::screen->root)->get_transform();
    Ref<GameObject> item = Named("Item", nullptr);
    Ref<AchievementListItem> view = item->AddComponent<AchievementListItem>();
    view->titleText = Named("Title", item)->AddComponent<Text>();
    view->descriptionText = Named("Description", item)->AddComponent<Text>();
    view->detailText = Named("Detail", item)->AddComponent<Text>();
    view->percentText = Named("Percent", item)->AddComponent<Text>();
    view->icon = Named("Icon", item)->AddComponent<QuellinEngine::UI::RawImage>();
    view->fillBar = Named("Fill", item)->AddComponent<QuellinEngine::UI::Image>();
    item->SetActive(false);
    Scene::screen->itemPrefab = item;

    Ref<GameObject> chatObject = Named("Chat", nullptr);
    chatObject->SetActive(false);
    Scene::chat = chatObject->AddComponent<Game::ChatInputPanel>();
    Ref<GameObject> line = Named("Line", nullptr);
    line->AddComponent<Text>();
    line->SetActive(false);
    Scene::chat->linePrefab = line;
    Scene::chat->typingIndicators = Game::ChatInputPanel::Objects::New(2);
    for (int32_t i = 0; i < 2; ++i)
        (*Scene::chat->typingIndicators)[i] = Named("Typing", nullptr);
    for (Ref<Game::ChatLayout>* layout : {&Scene::chat->menuLayout, &Scene::chat->battleLayout})
    {
        *layout = Game::ChatLayout::New();
        (*layout)->panelRoot = Named("ChatRoot", nullptr);
        (*layout)->messageArea = Named("Messages", (*layout)->panelRoot);
        (*layout)->lineContainer = Named("Lines", (*layout)->messageArea)->get_transform();
        (*layout)->inputField = Named("Input", (*layout)->panelRoot)->AddComponent<QuellinEngine::UI::InputField>();
        (*layout)->toggleGraphic = Named("Toggle", (*layout)->panelRoot)->AddComponent<QuellinEngine::UI::Image>();
    }
    chatObject->SetActive(true);
    Scene::chat->Show(true);
    Scene::chat->SetVisible(true);
    Scene::entry = Game::ChatEntry::New();
    Scene::entry->sender = Game::OnlinePlayerInfo::New();
    Scene::entry->sender->Nickname = "Captain Ann"_s;
    Scene::entry->sender->Index = 0;
    Scene::entry->text = "Ready when you are"_s;
    Scene::world->Frame();
}

void Clear(std::vector<Ref<GameObject>>& made)
{
    for (Ref<GameObject>& object : made)
        Object::DestroyImmediate(object);
    made.clear();
}

void BM_Populate(benchmark::State& state)
{
    SetUpScene();
    Ref<Game::AchievementsScreen> screen = Scene::screen;
    std::vector<Ref<GameObject>> made;
    for (auto _ : state)
    {
        screen->Populate(Scene::achievements, 1);
        state.PauseTiming();
        for (int32_t i = 0; i < screen->items->get_Count(); ++i)
            made.push_back(screen->items->get_Item(i));
        screen->items->Clear();
        Clear(made);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Scene::achievements->get_Count());
}
BENCHMARK(BM_Populate);

void BM_PlainItems(benchmark::State& state)
{
    SetUpScene();
    Ref<Transform> container = Scene::screen->itemContainer->get_transform();
    std::vector<Ref<GameObject>> made;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < Scene::achievements->get_Count(); ++i)
        {
            Ref<Achievement> a = Scene::achievements->get_Item(i);
            if (a->Category != 1)
                continue;
            Ref<GameObject> object = Object::Instantiate(Scene::screen->itemPrefab);
            object->get_transform()->SetParent(container, false);
            object->SetActive(true);
            Ref<AchievementListItem> item = object->GetComponent<AchievementListItem>();
            item->titleText->set_text(a->Title);
            item->descriptionText->set_text(a->Description);
            item->detailText->set_text(a->Detail);
            const int32_t shown = a->Unlocked ? a->Goal : a->Progress;
            const int32_t percent = AchievementListItem::Percentage(shown, a->Goal, a->Unlocked);
            item->percentText->set_text(String::Concat(scriptrt::ToStringOf(int64_t(percent)), "%"_s));
            item->fillBar->set_fillAmount(float(percent) / 100.0f);
            item->icon->set_texture(
                QuellinEngine::Resources::Load<QuellinEngine::Texture>(AchievementListItem::IconPath(a)));
            if (item->icon->get_texture() == nullptr)
                item->icon->set_texture(
                    QuellinEngine::Resources::Load<QuellinEngine::Texture>(AchievementListItem::FallbackIconPath()));
            made.push_back(object);
        }
        state.PauseTiming();
        Clear(made);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Scene::achievements->get_Count());
}
BENCHMARK(BM_PlainItems);

void BM_AddLine(benchmark::State& state)
{
    SetUpScene();
    Ref<Game::ChatInputPanel> chat = Scene::chat;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < 100; ++i)
            chat->AddLine(Scene::entry);
        state.PauseTiming();
        chat->ClearLines();
        Scene::world->Frame(0.0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_AddLine);

void BM_PlainLines(benchmark::State& state)
{
    SetUpScene();
    Ref<Transform> container = Scene::chat->menuLayout->lineContainer->get_transform();
    std::deque<Ref<GameObject>> lines;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < 100; ++i)
        {
            Ref<GameObject> line = Object::Instantiate(Scene::chat->linePrefab, container, false);
            line->get_transform()->SetAsFirstSibling();
            line->SetActive(true);
            Ref<String> open = String::Concat("<color=#"_s, "FFFFFF"_s, ">"_s);
            line->GetComponent<Text>()->set_text(
                String::Concat(open, Scene::entry->sender->Nickname, "</color>: "_s, Scene::entry->text));
            lines.push_back(line);
            if (lines.size() >= 6)
            {
                Object::Destroy(lines.front());
                lines.pop_front();
            }
        }
        state.PauseTiming();
        for (Ref<GameObject>& line : lines)
            Object::Destroy(line);
        lines.clear();
        Scene::world->Frame(0.0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PlainLines);
} // namespace
