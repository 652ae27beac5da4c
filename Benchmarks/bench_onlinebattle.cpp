// The battle side of online matches, each against the plain work it stands for:
// - OnlineBattle::ApplyPickupLayout of a host's layout of 20 pickups (every record checked, the
//   guest's previous crates destroyed, each crate spawned from the prefab, its power-up given the
//   host's kind and owner, registered with the battle manager and its owner's list), against
//   destroying the previous 20 and spawning the same 20 with Object.Instantiate and adding them to
//   the same lists plainly.
// - PlayerSummaryPanel.Populate of 50 player summaries (the previous rows cleared, one row per
//   entry made from the row prefab and bound: name, number, level text, rank icon, caption, flag),
//   against clearing the previous rows and instantiating the row prefab 50 times, setting the same
//   texts, icon and flag plainly.
// Each iteration runs a frame first (the destroyed objects of the last one go) and times only the
// work; a check before the first measurement compares both sides' results.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Online/OnlineBattle.h"
#include "Game/BattleFlow/Online/OnlineRecords.h"
#include "Game/BattleUnits/Online/Menus/PlayerSummaryPanel.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::BattleManager;
using Game::PickupLayoutRecord;
using Game::PlayerSummary;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

constexpr int32_t kPickups = 20;
constexpr int32_t kSummaries = 50;

struct Scene
{
    static inline VirtualFrameWorld* world = nullptr;
    static inline Ref<BattleManager> manager;
    static inline Ref<GameObject> crate;
    static inline Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> layout;
    static inline Ref<GameObject> rowPrefab;
    static inline Ref<Game::PlayerSummaryPanel> panel;
    static inline Ref<GameObject> plainParent;
    static inline Ref<List<Ref<PlayerSummary>>> summaries;
};

Ref<GameObject> Child(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> o = GameObject::New(String::FromUTF8(name));
    o->AddComponent<QuellinEngine::RectTransform>();
    o->get_transform()->SetParent(parent->get_transform(), false);
    return o;
}

Ref<QuellinEngine::UI::Text> TextChild(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> o = Child(name, parent);
    o->AddComponent<QuellinEngine::CanvasRenderer>();
    return o->AddComponent<QuellinEngine::UI::Text>();
}

// The row of the menus' player summary screen: four texts, the rank icon and the two flag marks.
Ref<GameObject> RowPrefab()
{
    Ref<GameObject> row = GameObject::New("PlayerSummaryRow"_s);
    row->AddComponent<QuellinEngine::RectTransform>();
    row->SetActive(false);
    Ref<Game::PlayerSummaryRow> binding = row->AddComponent<Game::PlayerSummaryRow>();
    binding->nameText = TextChild("Name", row);
    binding->numberText = TextChild("Number", row);
    binding->levelText = TextChild("Level", row);
    binding->captionText = TextChild("Caption", row);
    Ref<GameObject> icon = Child("Rank", row);
    icon->AddComponent<QuellinEngine::CanvasRenderer>();
    binding->rankIcon = icon->AddComponent<QuellinEngine::UI::RawImage>();
    binding->flagOnObject = Child("FlagOn", row);
    binding->flagOffObject = Child("FlagOff", row);
    return row;
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-onlinebattle");
        QuellinEngine::Debug::get_logger()->set_filterLogType(QuellinEngine::LogType::Warning);
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(true);
        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        state->gameMode = 3;
        Scene::manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
        Scene::manager->crates = List<Ref<GameObject>>::New();
        for (int32_t p = 0; p < state->players->get_Count(); ++p)
            state->players->get_Item(p)->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();

        Scene::crate = GameObject::New("Crate"_s);
        Scene::crate->SetActive(false);
        Scene::crate->AddComponent<Game::PowerUp>()->randomKind = true;
        // Every fourth pickup already carried by one of the two players, the rest afloat.
        Scene::layout = scriptrt::Array<Ref<PickupLayoutRecord>>::New(kPickups);
        for (int32_t i = 0; i < kPickups; ++i)
        {
            Ref<PickupLayoutRecord> r = PickupLayoutRecord::New();
            r->kind = i % 7;
            r->position = Vector3{float(i * 150 - 1500), 0, float((i % 5) * 300 - 600)};
            r->owner = i % 4 == 0 ? (i / 4) % 2 : -1;
            (*Scene::layout)[i] = r;
        }

        Scene::rowPrefab = RowPrefab();
        Ref<GameObject> screen = GameObject::New("PlayerSummaries"_s);
        screen->AddComponent<QuellinEngine::RectTransform>();
        Scene::panel = screen->AddComponent<Game::PlayerSummaryPanel>();
        Scene::panel->rowPrefab = Scene::rowPrefab;
        Scene::panel->rowsParent = Child("Rows", screen)->get_transform();
        Scene::plainParent = GameObject::New("PlainRows"_s);
        Scene::plainParent->AddComponent<QuellinEngine::RectTransform>();
        Scene::summaries = List<Ref<PlayerSummary>>::New();
        for (int32_t i = 0; i < kSummaries; ++i)
        {
            Ref<PlayerSummary> s = PlayerSummary::New();
            s->name = String::FromUTF8("Captain " + std::to_string(i + 1));
            s->points = 5000 - i * 37;
            s->level = 1 + i % 30;
            s->rankTitle = String::FromUTF8("Rank " + std::to_string(1 + i % 12));
            s->own = i == 7;
            Scene::summaries->Add(s);
        }
        // Twelve ranks, one every two levels, as the achievement table lists them.
        Ref<Game::AchievementManager> ranks = Game::AchievementManager::get_Instance();
        ranks->Achievements = Game::AchievementManager::AchievementList::New();
        for (int32_t i = 0; i < 12; ++i)
        {
            Ref<Game::Achievement> rank = Game::Achievement::New();
            rank->Index = 40 + i;
            rank->Category = Game::AchievementManager::kRankCategory;
            rank->Goal = 1 + 2 * i;
            rank->Title = String::FromUTF8("Rank" + std::to_string(i + 1));
            ranks->Achievements->Add(rank);
        }
        return true;
    }();
    (void)started;
}

Ref<List<Ref<Game::PlayerRecord>>> Players()
{
    return Game::AppBootstrap::get_Instance()->players;
}

// ---- The pickup layout ----

void PlainSpawnLayout()
{
    Ref<BattleManager> manager = Scene::manager;
    for (int32_t i = 0; i < manager->crates->get_Count(); ++i)
    {
        Ref<GameObject> old = manager->crates->get_Item(i);
        old->SetActive(false);
        QuellinEngine::Object::Destroy(old);
    }
    manager->crates->Clear();
    Ref<List<Ref<Game::PlayerRecord>>> players = Players();
    for (int32_t p = 0; p < players->get_Count(); ++p)
        players->get_Item(p)->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
    for (int32_t i = 0; i < kPickups; ++i)
    {
        Ref<PickupLayoutRecord> r = (*Scene::layout)[i];
        Ref<GameObject> object = QuellinEngine::Object::Instantiate<GameObject>(Scene::crate);
        object->get_transform()->set_position(r->position);
        Ref<Game::PowerUp> powerUp = object->GetComponent<Game::PowerUp>();
        powerUp->randomKind = false;
        powerUp->kind = r->kind;
        powerUp->collectedBy = r->owner;
        if (r->owner >= 0)
            players->get_Item(r->owner)->powerUps->Add(Ref<QuellinEngine::CodeBehaviour>(powerUp));
        object->SetActive(r->owner < 0);
        manager->crates->Add(object);
    }
}

std::string CratesDescription()
{
    std::string out;
    for (int32_t i = 0; i < Scene::manager->crates->get_Count(); ++i)
    {
        Ref<GameObject> o = Scene::manager->crates->get_Item(i);
        Ref<Game::PowerUp> p = o->GetComponent<Game::PowerUp>();
        out += std::to_string(p->kind) + "/" + std::to_string(p->collectedBy) + "/" +
               std::to_string(int(o->get_transform()->get_position().x)) + (o->get_activeSelf() ? "+ " : "- ");
    }
    for (int32_t p = 0; p < Players()->get_Count(); ++p)
        out += "held " + std::to_string(Players()->get_Item(p)->powerUps->get_Count()) + " ";
    return out;
}

void CheckLayoutsAgree()
{
    static const bool checked = [] {
        Game::OnlineBattle::ApplyPickupLayout(Scene::layout, Scene::crate);
        const std::string applied = CratesDescription();
        Scene::world->Frame();
        PlainSpawnLayout();
        const std::string plain = CratesDescription();
        Scene::world->Frame();
        if (applied != plain || Scene::manager->crates->get_Count() != kPickups)
        {
            std::fprintf(stderr, "bench_onlinebattle: the layouts differ:\n  %s\n  %s\n", applied.c_str(),
                         plain.c_str());
            std::exit(1);
        }
        return true;
    }();
    (void)checked;
}

template<class Work>
void TimedFrames(benchmark::State& state, Work work, int32_t items)
{
    for (auto _ : state)
    {
        Scene::world->Frame();
        const auto begin = std::chrono::steady_clock::now();
        work();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_ApplyPickupLayout20(benchmark::State& state)
{
    EnsureScene();
    CheckLayoutsAgree();
    TimedFrames(
        state, [] { benchmark::DoNotOptimize(Game::OnlineBattle::ApplyPickupLayout(Scene::layout, Scene::crate)); },
        kPickups);
}
BENCHMARK(BM_ApplyPickupLayout20)->UseManualTime();

void BM_PlainInstantiatePickups20(benchmark::State& state)
{
    EnsureScene();
    CheckLayoutsAgree();
    TimedFrames(state, PlainSpawnLayout, kPickups);
}
BENCHMARK(BM_PlainInstantiatePickups20)->UseManualTime();

// ---- The player summaries ----

struct PlainRows
{
    static inline Ref<List<Ref<GameObject>>> rows;
};

void PlainPopulate()
{
    if (PlainRows::rows == nullptr)
        PlainRows::rows = List<Ref<GameObject>>::New();
    for (int32_t i = 0; i < PlainRows::rows->get_Count(); ++i)
    {
        Ref<GameObject> row = PlainRows::rows->get_Item(i);
        row->SetActive(false);
        QuellinEngine::Object::Destroy(row);
    }
    PlainRows::rows->Clear();
    Ref<Game::AchievementManager> ranks = Game::AchievementManager::get_Instance();
    Ref<QuellinEngine::Transform> parent = Scene::plainParent->get_transform();
    for (int32_t i = 0; i < Scene::summaries->get_Count(); ++i)
    {
        Ref<PlayerSummary> s = Scene::summaries->get_Item(i);
        Ref<GameObject> row = QuellinEngine::Object::Instantiate<GameObject>(Scene::rowPrefab);
        row->get_transform()->SetParent(parent, false);
        row->SetActive(true);
        Ref<Game::PlayerSummaryRow> cells = row->GetComponent<Game::PlayerSummaryRow>();
        cells->nameText->set_text(s->name);
        cells->numberText->set_text(scriptrt::ToStringOf(int64_t(s->points)));
        cells->levelText->set_text(Game::PlayerSummaryRow::LevelText(s->level));
        cells->rankIcon->set_texture(ranks->GetRankIcon(s->level));
        cells->captionText->set_text(s->rankTitle);
        cells->flagOnObject->SetActive(s->own);
        cells->flagOffObject->SetActive(!s->own);
        PlainRows::rows->Add(row);
    }
}

std::string RowsDescription(const Ref<List<Ref<GameObject>>>& rows)
{
    std::string out;
    for (int32_t i = 0; rows != nullptr && i < rows->get_Count(); ++i)
    {
        Ref<Game::PlayerSummaryRow> r = rows->get_Item(i)->GetComponent<Game::PlayerSummaryRow>();
        out += r->nameText->get_text()->ToUTF8() + "|" + r->numberText->get_text()->ToUTF8() + "|" +
               r->levelText->get_text()->ToUTF8() + "|" + r->captionText->get_text()->ToUTF8() +
               (r->flagOnObject->get_activeSelf() ? "|on" : "|off") +
               (r->rankIcon->get_texture() != nullptr ? "|icon " : "| ");
    }
    return out;
}

void CheckRowsAgree()
{
    static const bool checked = [] {
        Scene::panel->Populate(Scene::summaries);
        PlainPopulate();
        const std::string bound = RowsDescription(Scene::panel->rows), plain = RowsDescription(PlainRows::rows);
        if (bound != plain || Scene::panel->rows->get_Count() != kSummaries)
        {
            std::fprintf(stderr, "bench_onlinebattle: the rows differ:\n  %s\n  %s\n", bound.c_str(), plain.c_str());
            std::exit(1);
        }
        return true;
    }();
    (void)checked;
}

void BM_PlayerSummaryPopulate50(benchmark::State& state)
{
    EnsureScene();
    CheckRowsAgree();
    TimedFrames(
        state, [] { Scene::panel->Populate(Scene::summaries); }, kSummaries);
}
BENCHMARK(BM_PlayerSummaryPopulate50)->UseManualTime();

void BM_PlainRowInstantiate50(benchmark::State& state)
{
    EnsureScene();
    CheckRowsAgree();
    TimedFrames(state, PlainPopulate, kSummaries);
}
BENCHMARK(BM_PlainRowInstantiate50)->UseManualTime();
} // namespace
