// UI controls: the navigation search over 300 active selectables against a plain loop that
// transforms the same 300 rect centres with Transform.TransformPoint and keeps the best score;
// a colour-tint state change (ApplyStateTransition to pressed and back) on 100 buttons against
// Graphic.FadeToColor called directly on their graphics with the same colours.
#include <limits>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchRects.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/RawImage.h"

namespace
{
namespace QE = QuellinEngine;
using scriptrt::Ref;

constexpr int kSelectables = 300, kButtons = 100, kColumns = 20;

struct NavigationScene
{
    Ref<QE::UI::Selectable> origin;
    Ref<scriptrt::Array<Ref<QE::Transform>>> transforms;
    Ref<scriptrt::Array<QE::Vector3>> centres;
};

// The scenes live in static storage, which the collector scans; a struct on the C++ heap would
// hide their arrays from it.
NavigationScene& Navigation()
{
    static NavigationScene storage;
    static NavigationScene* scene = [] {
        StartUIBenchEngine();
        NavigationScene* s = &storage;
        Ref<QE::RectTransform> root = NewBenchRect("root", nullptr);
        s->transforms = scriptrt::Array<Ref<QE::Transform>>::New(kSelectables);
        s->centres = scriptrt::Array<QE::Vector3>::New(kSelectables);
        for (int i = 0; i < kSelectables; ++i)
        {
            Ref<QE::RectTransform> rect = NewBenchRect("selectable", root);
            rect->set_sizeDelta(QE::Vector2{30, 20});
            rect->set_anchoredPosition(QE::Vector2{float(i % kColumns) * 40 - 300, float(i / kColumns) * 30 - 200});
            rect->get_gameObject()->AddComponent<QE::UI::Selectable>();
            (*s->transforms)[i] = rect;
            const QE::Vector2 c = rect->get_rect().get_center();
            (*s->centres)[i] = QE::Vector3(c.x, c.y, 0);
        }
        Ref<QE::RectTransform> origin = NewBenchRect("origin", root);
        origin->set_sizeDelta(QE::Vector2{30, 20});
        s->origin = origin->get_gameObject()->AddComponent<QE::UI::Selectable>();
        return s;
    }();
    return *scene;
}

void BM_FindNearestInDirection(benchmark::State& state)
{
    NavigationScene& scene = Navigation();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.origin->FindNearestInDirection(QE::Vector3(1, 0, 0)).get());
    if (scene.origin->FindNearestInDirection(QE::Vector3(1, 0, 0)).object() == nullptr)
        state.SkipWithError("the search found nothing");
    state.SetItemsProcessed(state.iterations() * kSelectables);
}
BENCHMARK(BM_FindNearestInDirection)->UseRealTime();

void BM_PlainTransformedCentres(benchmark::State& state)
{
    NavigationScene& scene = Navigation();
    const QE::Vector3 direction(1, 0, 0);
    const QE::Vector3 origin(15, 0, 0);
    for (auto _ : state)
    {
        float best = -std::numeric_limits<float>::infinity();
        int pick = -1;
        for (int i = 0; i < kSelectables; ++i)
        {
            const QE::Vector3 v = (*scene.transforms)[i]->TransformPoint((*scene.centres)[i]) - origin;
            const float dot = QE::Vector3::Dot(direction, v);
            if (dot <= 0)
                continue;
            const float score = dot / v.get_sqrMagnitude();
            if (score > best)
            {
                best = score;
                pick = i;
            }
        }
        benchmark::DoNotOptimize(pick);
    }
    state.SetItemsProcessed(state.iterations() * kSelectables);
}
BENCHMARK(BM_PlainTransformedCentres)->UseRealTime();

struct TintScene
{
    Ref<scriptrt::Array<Ref<QE::UI::Button>>> buttons;
    Ref<scriptrt::Array<Ref<QE::UI::Graphic>>> graphics;
};

TintScene& Tints()
{
    static TintScene storage;
    static TintScene* scene = [] {
        StartUIBenchEngine();
        TintScene* s = &storage;
        Ref<QE::RectTransform> root = NewBenchRect("buttons", nullptr);
        s->buttons = scriptrt::Array<Ref<QE::UI::Button>>::New(kButtons);
        s->graphics = scriptrt::Array<Ref<QE::UI::Graphic>>::New(kButtons);
        for (int i = 0; i < kButtons; ++i)
        {
            Ref<QE::RectTransform> rect = NewBenchRect("button", root);
            rect->get_gameObject()->AddComponent<QE::CanvasRenderer>();
            (*s->graphics)[i] = rect->get_gameObject()->AddComponent<QE::UI::RawImage>();
            (*s->buttons)[i] = rect->get_gameObject()->AddComponent<QE::UI::Button>();
        }
        return s;
    }();
    return *scene;
}

void BM_TintStateChange(benchmark::State& state)
{
    TintScene& scene = Tints();
    for (auto _ : state)
        for (int i = 0; i < kButtons; ++i)
        {
            (*scene.buttons)[i]->ApplyStateTransition(QE::UI::InteractionState::Pressed, false);
            (*scene.buttons)[i]->ApplyStateTransition(QE::UI::InteractionState::Normal, false);
        }
    state.SetItemsProcessed(state.iterations() * kButtons * 2);
}
BENCHMARK(BM_TintStateChange)->UseRealTime();

void BM_FadeToColorDirect(benchmark::State& state)
{
    TintScene& scene = Tints();
    const QE::Color pressed = QE::Color32(200, 200, 200, 255);
    const QE::Color normal(1, 1, 1, 1);
    for (auto _ : state)
        for (int i = 0; i < kButtons; ++i)
        {
            (*scene.graphics)[i]->FadeToColor(pressed, 0.1f, true, true);
            (*scene.graphics)[i]->FadeToColor(normal, 0.1f, true, true);
        }
    state.SetItemsProcessed(state.iterations() * kButtons * 2);
}
BENCHMARK(BM_FadeToColorDirect)->UseRealTime();
} // namespace
