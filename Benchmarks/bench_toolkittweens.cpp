// The toolkit's tint tweens and the notice queue's rank-up: one frame of 200 running tint tweens
// on renderers of two materials each, against a plain loop writing the same eased colours through
// Material.SetColor; and ShowCurrent of a rank-up (the thresholds, the points, the bar's tweens
// started), against the same look-ups and one size tween started directly.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/Notices/ProgressNotices.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Toolkit/HashTween.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Box.h"

namespace
{
using Game::HashTween;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Material;
using scriptrt::Ref;

constexpr int kRenderers = 200;

void Start()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-toolkittweens");
        auto* world = new VirtualFrameWorld();
        world->Start(true);
        Game::AchievementManager::get_Instance()->LoadDefinitions();
        return true;
    }();
    (void)started;
}

Ref<scriptrt::Array<Ref<GameObject>>> Renderers()
{
    auto objects = scriptrt::Array<Ref<GameObject>>::New(kRenderers);
    for (int i = 0; i < kRenderers; ++i)
    {
        (*objects)[i] = GameObject::New("Tinted"_s);
        auto materials = scriptrt::Array<Ref<Material>>::New(2);
        for (int m = 0; m < 2; ++m)
        {
            (*materials)[m] = Material::New(""_s);
            (*materials)[m]->SetColor("_Color"_s, Color(0.2f, 0.3f, 0.4f, 1.0f));
        }
        (*objects)[i]->AddComponent<QuellinEngine::MeshRenderer>()->set_sharedMaterials(materials);
    }
    return objects;
}

void Clear(const Ref<scriptrt::Array<Ref<GameObject>>>& objects)
{
    for (int i = 0; i < kRenderers; ++i)
        QuellinEngine::Object::DestroyImmediate((*objects)[i]);
    HashTween::get_Registry()->Clear();
}

void BM_FrameOfTintTweens(benchmark::State& state)
{
    Start();
    auto objects = Renderers();
    auto tweens = scriptrt::Array<Ref<HashTween>>::New(kRenderers);
    for (int i = 0; i < kRenderers; ++i)
    {
        // Long enough never to finish while measured.
        HashTween::TintTo((*objects)[i],
                          HashTween::Hash({"tint"_s, scriptrt::Box(Color(1, 0.5f, 0, 1)), "duration"_s,
                                           scriptrt::Box(1.0e9f), "withchildren"_s, scriptrt::Box(false)}));
        (*tweens)[i] = (*objects)[i]->GetComponent<HashTween>();
        (*tweens)[i]->BeginRun();
    }
    for (auto _ : state)
        for (int i = 0; i < kRenderers; ++i)
            (*tweens)[i]->Update();
    Clear(objects);
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_FrameOfTintTweens);

void BM_PlainMaterialColourLoop(benchmark::State& state)
{
    Start();
    auto objects = Renderers();
    auto renderers = scriptrt::Array<Ref<QuellinEngine::Renderer>>::New(kRenderers);
    for (int i = 0; i < kRenderers; ++i)
        (*renderers)[i] = (*objects)[i]->GetComponent<QuellinEngine::Renderer>();
    const Color from(0.2f, 0.3f, 0.4f, 1.0f), to(1, 0.5f, 0, 1);
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 1e-7f;
        for (int i = 0; i < kRenderers; ++i)
        {
            auto materials = (*renderers)[i]->get_materials();
            const Color c(HashTween::CircOut(from.r, to.r, t), HashTween::CircOut(from.g, to.g, t),
                          HashTween::CircOut(from.b, to.b, t), HashTween::CircOut(from.a, to.a, t));
            for (int m = 0; m < materials->get_Length(); ++m)
                (*materials)[m]->SetColor("_Color"_s, c);
        }
    }
    Clear(objects);
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_PlainMaterialColourLoop);

struct NoticeScene
{
    Ref<Game::ProgressNoticeQueue> queue;
    Ref<Game::RankProgressBar> bar;
};

NoticeScene& Notices()
{
    static NoticeScene scene = [] {
        NoticeScene s;
        Ref<GameObject> root = GameObject::New("Notices"_s);
        s.queue = root->AddComponent<Game::ProgressNoticeQueue>();
        s.queue->rankPanel = GameObject::New("RankPanel"_s);
        s.queue->achievementPanel = GameObject::New("AchievementPanel"_s);
        s.queue->achievementPanel->SetActive(false);
        s.bar = s.queue->rankPanel->AddComponent<Game::RankProgressBar>();
        s.bar->bar = GameObject::New("Bar"_s)->AddComponent<QuellinEngine::RectTransform>();
        s.bar->highlight = GameObject::New("Highlight"_s)->AddComponent<QuellinEngine::UI::Image>();
        s.bar->rankText = GameObject::New("Rank"_s)->AddComponent<QuellinEngine::UI::Text>();
        Game::ProfileStore::get_Instance()->set_Points(Game::AchievementManager::GetPointsForLevel(5) + 10);
        return s;
    }();
    return scene;
}

void BM_ShowCurrentRankUp(benchmark::State& state)
{
    Start();
    NoticeScene& s = Notices();
    for (auto _ : state)
    {
        s.queue->EnqueueRankUp(5);
        s.queue->ShowCurrent();
        // The same clean-up in both loops: the tweens started, the one notice.
        Tweening::Tweens::KillAll();
        s.queue->notices->Clear();
        s.queue->cursor = 0;
    }
}
BENCHMARK(BM_ShowCurrentRankUp);

void BM_ThresholdsAndOneTween(benchmark::State& state)
{
    Start();
    NoticeScene& s = Notices();
    for (auto _ : state)
    {
        const int32_t lo = Game::AchievementManager::GetPointsForLevel(5);
        const int32_t points = Game::ProfileStore::get_Instance()->get_Points();
        const int32_t hi = Game::AchievementManager::GetPointsForLevel(6);
        const float progress = Game::ProgressNoticeQueue::RankProgress(points, lo, hi);
        benchmark::DoNotOptimize(progress);
        s.queue->EnqueueRankUp(5);
        Tweening::Tweens::SizeDelta(s.bar->bar, s.bar->fullSize, 1.0f)->SetDelay(s.bar->fillDelay);
        Tweening::Tweens::KillAll();
        s.queue->notices->Clear();
        s.queue->cursor = 0;
    }
}
BENCHMARK(BM_ThresholdsAndOneTween);
} // namespace
