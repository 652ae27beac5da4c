// The bound views against the plain work they stand for:
// - a screen change: a menu view with 5 bound labels and a list binding of 20 entries (each a
//   child context and 3 text bindings) made, shown and filled, against instantiating the same 20
//   entry prefabs and setting the same 65 texts by hand. Goal: time <= 2x (instantiation
//   dominates both);
// - LocalizationService.Localize of a view with 10 marked fields, against 10 GetText calls and
//   field writes by hand. Goal: time <= 2x.
// Bindings find their contexts when they start; here each new binding is started at once, as the
// next frame would.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/DataBinding/BindingContext.h"
#include "Game/DataBinding/Bindings.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/DataBinding/MenuViewBase.h"
#include "Game/DataBinding/ObservableList.h"
#include "Game/DataBinding/ObservableObject.h"
#include "Game/DataBinding/ViewBindings.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Bench
{
using scriptrt::Ref;
using System::String;
constexpr int kLabels = 5;
constexpr int kEntries = 20;
constexpr int kEntryTexts = 3;
constexpr int kMarked = 10;

// A list entry's model: three texts.
class EntryModel : public Game::ObservableObject
{
    SCRIPT_CLASS(EntryModel, Game::ObservableObject);

public:
    Ref<String> get_A() { return a; }
    Ref<String> get_B() { return b; }
    Ref<String> get_C() { return c; }
    void Set(Ref<String> va, Ref<String> vb, Ref<String> vc)
    {
        a = va;
        b = vb;
        c = vc;
    }
    Ref<String> a, b, c;
};

// The screen: five labels and the entries.
class ScreenView : public Game::MenuViewBase
{
    SCRIPT_CLASS(ScreenView, Game::MenuViewBase);

public:
    using Entries = Game::ObservableList<Ref<EntryModel>>;
    Ref<String> get_L0() { return l0; }
    Ref<String> get_L1() { return l1; }
    Ref<String> get_L2() { return l2; }
    Ref<String> get_L3() { return l3; }
    Ref<String> get_L4() { return l4; }
    Ref<Entries> get_Items() { return items; }
    Ref<String> l0, l1, l2, l3, l4;
    Ref<Entries> items;
};

// Ten marked members for Localize.
class MarkedView : public System::Object
{
    SCRIPT_CLASS(MarkedView, System::Object);

public:
    Ref<String> f0, f1, f2, f3, f4, f5, f6, f7, f8, f9;
};
} // namespace Bench

SCRIPT_REFLECT(Bench::EntryModel, "Bench", SCRIPT_FIELD(a), SCRIPT_FIELD(b), SCRIPT_FIELD(c), SCRIPT_PROPERTY(A),
               SCRIPT_PROPERTY(B), SCRIPT_PROPERTY(C));
SCRIPT_REFLECT(Bench::ScreenView, "Bench", SCRIPT_FIELD(l0), SCRIPT_FIELD(l1), SCRIPT_FIELD(l2), SCRIPT_FIELD(l3),
               SCRIPT_FIELD(l4), SCRIPT_FIELD(items), SCRIPT_PROPERTY(L0), SCRIPT_PROPERTY(L1), SCRIPT_PROPERTY(L2),
               SCRIPT_PROPERTY(L3), SCRIPT_PROPERTY(L4), SCRIPT_PROPERTY(Items));
SCRIPT_REFLECT(Bench::MarkedView, "Bench", SCRIPT_FIELD(f0, SCRIPT_ATTR(Game::LocalizedAttribute, "k0"_s)),
               SCRIPT_FIELD(f1, SCRIPT_ATTR(Game::LocalizedAttribute, "k1"_s)),
               SCRIPT_FIELD(f2, SCRIPT_ATTR(Game::LocalizedAttribute, "k2"_s)),
               SCRIPT_FIELD(f3, SCRIPT_ATTR(Game::LocalizedAttribute, "k3"_s)),
               SCRIPT_FIELD(f4, SCRIPT_ATTR(Game::LocalizedAttribute, "k4"_s)),
               SCRIPT_FIELD(f5, SCRIPT_ATTR(Game::LocalizedAttribute, "k5"_s)),
               SCRIPT_FIELD(f6, SCRIPT_ATTR(Game::LocalizedAttribute, "k6"_s)),
               SCRIPT_FIELD(f7, SCRIPT_ATTR(Game::LocalizedAttribute, "k7"_s)),
               SCRIPT_FIELD(f8, SCRIPT_ATTR(Game::LocalizedAttribute, "k8"_s)),
               SCRIPT_FIELD(f9, SCRIPT_ATTR(Game::LocalizedAttribute, "k9"_s)));

namespace
{
using namespace Bench;
using QuellinEngine::GameObject;
using QuellinEngine::UI::Text;

void EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies.insert(options.scriptAssemblies.begin() + 1, "QuellinEngine.UI.dll");
    StartBenchEngine(options);
}

Ref<String> Numbered(const char* lead, int i)
{
    return String::FromUTF8(lead + std::to_string(i));
}

// The entry template: a context and three text children (bound, or plain).
Ref<GameObject> EntryPrefab(bool bound)
{
    Ref<GameObject> prefab = GameObject::New("entry"_s);
    if (bound)
        prefab->AddComponent<Game::BindingContext>();
    for (int t = 0; t < kEntryTexts; ++t)
    {
        Ref<GameObject> label = GameObject::New(Numbered("text", t));
        label->get_transform()->SetParent(prefab->get_transform(), false);
        label->AddComponent<Text>();
        if (bound)
            label->AddComponent<Game::TextBinding>()->set_PropertyName(t == 0 ? "A"_s : t == 1 ? "B"_s : "C"_s);
    }
    prefab->SetActive(false);
    return prefab;
}

// Starts every binding below `root` as its first frame would.
void StartBindings(const Ref<GameObject>& root)
{
    for (const Ref<Game::BindingBase>& binding : *root->GetComponentsInChildren<Game::BindingBase>(true))
        if (binding->get_Context() == nullptr)
            binding->FindContext();
}

void BM_ScreenChangeBound(benchmark::State& state)
{
    EnsureEngine();
    if (!QuellinEngine::Application::get_isPlaying())
    {
        state.SkipWithError("the world is not playing: contexts would not bind");
        return;
    }
    static Ref<GameObject> prefab = EntryPrefab(true);
    static scriptrt::vector<Ref<EntryModel>> models;
    if (models.empty())
        for (int e = 0; e < kEntries; ++e)
        {
            Ref<EntryModel> model = EntryModel::New();
            model->Set(Numbered("a", e), Numbered("b", e), Numbered("c", e));
            models.push_back(model);
        }
    std::string last;
    for (auto _ : state)
    {
        Ref<GameObject> screen = GameObject::New("screen"_s);
        Ref<Game::BindingContext> context = screen->AddComponent<Game::BindingContext>();
        Ref<ScreenView> view = screen->AddComponent<ScreenView>();
        context->Mode = Game::BindingContextMode::Instance;
        context->InstanceSource = view;
        for (int l = 0; l < kLabels; ++l)
        {
            Ref<GameObject> label = GameObject::New(Numbered("label", l));
            label->get_transform()->SetParent(screen->get_transform(), false);
            label->AddComponent<Text>();
            label->AddComponent<Game::TextBinding>()->set_PropertyName(Numbered("L", l));
        }
        Ref<Game::ListBinding> list = screen->AddComponent<Game::ListBinding>();
        list->EntryPrefab = prefab;
        list->set_PropertyName("Items"_s);
        view->l0 = "Fleet"_s;
        view->l1 = "Ships"_s;
        view->l2 = "Captains"_s;
        view->l3 = "Budget"_s;
        view->l4 = "Ready"_s;
        auto items = ScreenView::Entries::Make();
        for (const Ref<EntryModel>& model : models)
            items->Add(model);
        view->items = items;
        StartBindings(screen);
        context->Refresh();
        StartBindings(screen); // the entries' own bindings
        view->set_IsVisible(true);
        auto texts = list->get_Entries()->get_Item(kEntries - 1)->GetComponentsInChildren<Text>();
        last = (*texts)[kEntryTexts - 1]->get_text()->ToUTF8();
        QuellinEngine::Object::DestroyImmediate(screen);
    }
    if (last != "c19")
        state.SkipWithError(("the last entry shows " + last).c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenChangeBound);

void BM_ScreenChangeByHand(benchmark::State& state)
{
    EnsureEngine();
    static Ref<GameObject> prefab = EntryPrefab(false);
    static scriptrt::vector<Ref<EntryModel>> models;
    if (models.empty())
        for (int e = 0; e < kEntries; ++e)
        {
            Ref<EntryModel> model = EntryModel::New();
            model->Set(Numbered("a", e), Numbered("b", e), Numbered("c", e));
            models.push_back(model);
        }
    const Ref<String> labels[kLabels] = {"Fleet"_s, "Ships"_s, "Captains"_s, "Budget"_s, "Ready"_s};
    std::string last;
    for (auto _ : state)
    {
        Ref<GameObject> screen = GameObject::New("screen"_s);
        for (int l = 0; l < kLabels; ++l)
        {
            Ref<GameObject> label = GameObject::New(Numbered("label", l));
            label->get_transform()->SetParent(screen->get_transform(), false);
            label->AddComponent<Text>()->set_text(labels[l]);
        }
        Ref<Text> lastText;
        for (const Ref<EntryModel>& model : models)
        {
            auto entry =
                scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(prefab, screen->get_transform()));
            entry->SetActive(true);
            auto texts = entry->GetComponentsInChildren<Text>();
            (*texts)[0]->set_text(model->a);
            (*texts)[1]->set_text(model->b);
            (*texts)[2]->set_text(model->c);
            lastText = (*texts)[2];
        }
        last = lastText->get_text()->ToUTF8();
        QuellinEngine::Object::DestroyImmediate(screen);
    }
    if (last != "c19")
        state.SkipWithError(("the last entry shows " + last).c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenChangeByHand);

Ref<Game::LocalizationService> TenKeyService()
{
    static Ref<Game::LocalizationService> service = [] {
        Ref<Game::LocalizationService> s = QuellinEngine::ScriptableObject::CreateInstance<Game::LocalizationService>();
        std::string rows;
        for (int k = 0; k < kMarked; ++k)
            rows += "k" + std::to_string(k) + ",Text number " + std::to_string(k) + "\n";
        s->LoadCsvText("bench"_s, String::FromUTF8(rows));
        return s;
    }();
    return service;
}

void BM_LocalizeTenMarkedFields(benchmark::State& state)
{
    EnsureEngine();
    Ref<Game::LocalizationService> service = TenKeyService();
    Ref<MarkedView> view = MarkedView::New();
    for (auto _ : state)
        service->Localize(Ref<System::Object>(view));
    if (view->f9 == nullptr || view->f9->ToUTF8() != "Text number 9")
        state.SkipWithError("a field was not filled");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalizeTenMarkedFields);

void BM_TenGetTextsByHand(benchmark::State& state)
{
    EnsureEngine();
    Ref<Game::LocalizationService> service = TenKeyService();
    Ref<MarkedView> view = MarkedView::New();
    const Ref<String> keys[kMarked] = {"k0"_s, "k1"_s, "k2"_s, "k3"_s, "k4"_s, "k5"_s, "k6"_s, "k7"_s, "k8"_s, "k9"_s};
    Ref<String>* const fields[kMarked] = {&view->f0, &view->f1, &view->f2, &view->f3, &view->f4,
                                          &view->f5, &view->f6, &view->f7, &view->f8, &view->f9};
    for (auto _ : state)
        for (int k = 0; k < kMarked; ++k)
            *fields[k] = service->GetText(keys[k], *fields[k]);
    if (view->f9 == nullptr || view->f9->ToUTF8() != "Text number 9")
        state.SkipWithError("a field was not filled");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TenGetTextsByHand);
} // namespace
