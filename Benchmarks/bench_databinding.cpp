// The data-binding framework's hot paths, each against the plain work it stands for:
// - a binding update of 1,000 bound properties (100 view models of 10 properties, one context and
//   10 bindings each; the bindings store the value, nothing is drawn), every property set once,
//   against setting the same model and view fields in a plain loop, each value boxed once, and
//   against the same work wired by hand: each set hands its name to the ten views of its model
//   from a copy of their list, each view compares the name, and the one it names looks the
//   property up by name and reads it through its getter;
// - ServiceContainer.Inject of a view with 6 marked members among 200 registrations, against
//   filling the same members by a plain loop over the registrations with IsAssignableFrom;
// - EventAggregator.Publish to 20 SubscribeAll handlers, against calling the 20 methods through
//   MethodInfo.Invoke.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/DataBinding/BindingContext.h"
#include "Game/DataBinding/Bindings.h"
#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/ObservableObject.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Bench
{
using scriptrt::Ref;
constexpr int kProperties = 10;

// Ten int properties P0..P9, each notifying with its name and the boxed value.
class TenProperties : public Game::ObservableObject
{
    SCRIPT_CLASS(TenProperties, Game::ObservableObject);

public:
#define BENCH_PROPERTY(N)                                 \
    int32_t get_P##N()                                    \
    {                                                     \
        return p##N;                                      \
    }                                                     \
    void set_P##N(int32_t value)                          \
    {                                                     \
        p##N = value;                                     \
        OnPropertyChanged(Name(N), scriptrt::Box(value)); \
    }
    BENCH_PROPERTY(0)
    BENCH_PROPERTY(1)
    BENCH_PROPERTY(2)
    BENCH_PROPERTY(3)
    BENCH_PROPERTY(4)
    BENCH_PROPERTY(5)
    BENCH_PROPERTY(6)
    BENCH_PROPERTY(7)
    BENCH_PROPERTY(8)
    BENCH_PROPERTY(9)
#undef BENCH_PROPERTY
    void Set(int i, int32_t value)
    {
        switch (i)
        {
            case 0: set_P0(value); break;
            case 1: set_P1(value); break;
            case 2: set_P2(value); break;
            case 3: set_P3(value); break;
            case 4: set_P4(value); break;
            case 5: set_P5(value); break;
            case 6: set_P6(value); break;
            case 7: set_P7(value); break;
            case 8: set_P8(value); break;
            default: set_P9(value); break;
        }
    }
    static Ref<System::String> Name(int i)
    {
        static const Ref<System::String> names[kProperties] = {"P0"_s, "P1"_s, "P2"_s, "P3"_s, "P4"_s,
                                                               "P5"_s, "P6"_s, "P7"_s, "P8"_s, "P9"_s};
        return names[i];
    }
    int32_t p0, p1, p2, p3, p4, p5, p6, p7, p8, p9;
};

// A view that only stores what it is shown.
class StoringBinding : public Game::PropertyBinding
{
    SCRIPT_CLASS(StoringBinding, Game::PropertyBinding);

public:
    void ApplyValue(Ref<System::Object> value) override { shown = value; }
    Ref<System::Object> shown;
};

// The plain counterpart: a model field and a view field per property.
class PlainPair : public System::Object
{
    SCRIPT_CLASS(PlainPair, System::Object);

public:
    int32_t model;
    Ref<System::Object> view;
};

// The hand-wired counterpart of a property binding: a name, the model's properties by name, and
// the value last shown.
class ByHandView : public System::Object
{
    SCRIPT_CLASS(ByHandView, System::Object);

public:
    using Properties =
        System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Reflection::PropertyInfo>>;
    virtual void Changed(const Ref<System::String>& changed, const Ref<System::Object>& model)
    {
        if (!(changed == name))
            return;
        Ref<System::Reflection::PropertyInfo> property;
        if (properties->TryGetValue(changed, property))
            shown = property->GetValue(model, nullptr);
    }
    Ref<System::String> name;
    Ref<Properties> properties;
    Ref<System::Object> shown;
};

#define BENCH_SERVICE(N)                          \
    class Service##N : public System::Object      \
    {                                             \
        SCRIPT_CLASS(Service##N, System::Object); \
    };
BENCH_SERVICE(0)
BENCH_SERVICE(1)
BENCH_SERVICE(2)
BENCH_SERVICE(3)
BENCH_SERVICE(4)
BENCH_SERVICE(5)
#undef BENCH_SERVICE

class Filler : public System::Object
{
    SCRIPT_CLASS(Filler, System::Object);
};

class InjectedView : public System::Object
{
    SCRIPT_CLASS(InjectedView, System::Object);

public:
    Ref<Service0> s0;
    Ref<Service1> s1;
    Ref<Service2> s2;
    Ref<Service3> s3;
    Ref<Service4> s4;
    Ref<Service5> s5;
    int32_t notInjected;
};

class Hearer : public System::Object
{
    SCRIPT_CLASS(Hearer, System::Object);

public:
    void OnPing(Ref<Filler> ping) { ++heard; }
    int64_t heard;
};
} // namespace Bench

SCRIPT_REFLECT(Bench::TenProperties, "Bench", SCRIPT_FIELD(p0), SCRIPT_FIELD(p1), SCRIPT_FIELD(p2), SCRIPT_FIELD(p3),
               SCRIPT_FIELD(p4), SCRIPT_FIELD(p5), SCRIPT_FIELD(p6), SCRIPT_FIELD(p7), SCRIPT_FIELD(p8),
               SCRIPT_FIELD(p9), SCRIPT_PROPERTY(P0), SCRIPT_PROPERTY(P1), SCRIPT_PROPERTY(P2), SCRIPT_PROPERTY(P3),
               SCRIPT_PROPERTY(P4), SCRIPT_PROPERTY(P5), SCRIPT_PROPERTY(P6), SCRIPT_PROPERTY(P7), SCRIPT_PROPERTY(P8),
               SCRIPT_PROPERTY(P9));
SCRIPT_REFLECT(Bench::StoringBinding, "Bench", SCRIPT_FIELD(shown), SCRIPT_METHOD(ApplyValue));
SCRIPT_REFLECT(Bench::PlainPair, "Bench", SCRIPT_FIELD(model), SCRIPT_FIELD(view));
SCRIPT_REFLECT(Bench::ByHandView, "Bench", SCRIPT_FIELD(name), SCRIPT_FIELD(properties), SCRIPT_FIELD(shown));
SCRIPT_REFLECT(Bench::Service0, "Bench");
SCRIPT_REFLECT(Bench::Service1, "Bench");
SCRIPT_REFLECT(Bench::Service2, "Bench");
SCRIPT_REFLECT(Bench::Service3, "Bench");
SCRIPT_REFLECT(Bench::Service4, "Bench");
SCRIPT_REFLECT(Bench::Service5, "Bench");
SCRIPT_REFLECT(Bench::Filler, "Bench");
SCRIPT_REFLECT(Bench::InjectedView, "Bench", SCRIPT_FIELD(s0, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_FIELD(s1, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_FIELD(s2, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_FIELD(s3, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_FIELD(s4, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_FIELD(s5, SCRIPT_ATTR(Game::InjectAttribute)), SCRIPT_FIELD(notInjected));
SCRIPT_REFLECT(Bench::Hearer, "Bench", SCRIPT_FIELD(heard), SCRIPT_METHOD(OnPing, SCRIPT_ATTR(Game::HandlerAttribute)));

namespace
{
using namespace Bench;
using scriptrt::Ref;

constexpr int kModels = 100;
constexpr int kHandlers = 20;
constexpr int kRegistrations = 200;

void EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    StartBenchEngine(options);
}

void BM_BindingUpdateOfAThousandProperties(benchmark::State& state)
{
    EnsureEngine();
    if (!QuellinEngine::Application::get_isPlaying())
    {
        state.SkipWithError("the world is not playing: contexts would not bind");
        return;
    }
    static scriptrt::vector<Ref<TenProperties>> models;
    static scriptrt::vector<Ref<StoringBinding>> views;
    if (models.empty())
        for (int m = 0; m < kModels; ++m)
        {
            auto holder = QuellinEngine::GameObject::New("view"_s);
            auto context = holder->AddComponent<Game::BindingContext>();
            auto model = TenProperties::New();
            context->SetModel(Ref<System::Object>(model));
            models.push_back(model);
            for (int p = 0; p < kProperties; ++p)
            {
                auto binding = holder->AddComponent<StoringBinding>();
                binding->set_PropertyName(TenProperties::Name(p));
                binding->set_Context(context);
                views.push_back(binding);
            }
        }
    int32_t value = 0;
    for (auto _ : state)
    {
        ++value;
        for (const Ref<TenProperties>& model : models)
            for (int p = 0; p < kProperties; ++p)
                model->Set(p, value);
    }
    if (scriptrt::Unbox<int32_t>(views.back()->shown) != value)
        state.SkipWithError("a view missed its update");
    state.SetItemsProcessed(state.iterations() * kModels * kProperties);
}
BENCHMARK(BM_BindingUpdateOfAThousandProperties);

void BM_PlainFieldsOfAThousandProperties(benchmark::State& state)
{
    EnsureEngine();
    static scriptrt::vector<Ref<PlainPair>> pairs;
    if (pairs.empty())
        for (int i = 0; i < kModels * kProperties; ++i)
            pairs.push_back(PlainPair::New());
    int32_t value = 0;
    for (auto _ : state)
    {
        ++value;
        for (const Ref<PlainPair>& pair : pairs)
        {
            pair->model = value;
            pair->view = scriptrt::Box(value);
        }
    }
    benchmark::DoNotOptimize(pairs.back()->view.object());
    state.SetItemsProcessed(state.iterations() * kModels * kProperties);
}
BENCHMARK(BM_PlainFieldsOfAThousandProperties);

// The binding update's work without the framework: the setter stores and boxes as the model's
// does, the ten views of the model are called from a copy of their list, each compares the name,
// and the named one finds the property by name and reads it through its getter.
void BM_SameWorkByHandOfAThousandProperties(benchmark::State& state)
{
    EnsureEngine();
    static scriptrt::vector<Ref<TenProperties>> models;
    static scriptrt::vector<Ref<ByHandView>> views;
    if (models.empty())
    {
        auto properties = ByHandView::Properties::New();
        for (const Ref<System::Reflection::PropertyInfo>& property : *TenProperties::New()->GetType()->GetProperties())
            properties->set_Item(property->get_Name(), property);
        for (int m = 0; m < kModels; ++m)
        {
            models.push_back(TenProperties::New());
            for (int p = 0; p < kProperties; ++p)
            {
                auto view = ByHandView::New();
                view->name = TenProperties::Name(p);
                view->properties = properties;
                views.push_back(view);
            }
        }
    }
    int32_t value = 0;
    for (auto _ : state)
    {
        ++value;
        for (int m = 0; m < kModels; ++m)
        {
            const Ref<TenProperties>& model = models[size_t(m)];
            for (int p = 0; p < kProperties; ++p)
            {
                int32_t* field = &model->p0 + p;
                *field = value;
                Ref<System::Object> boxed = scriptrt::Box(value);
                benchmark::DoNotOptimize(boxed.object());
                ByHandView* copy[kProperties];
                for (int v = 0; v < kProperties; ++v)
                    copy[v] = views[size_t(m * kProperties + v)].get();
                const Ref<System::String> name = TenProperties::Name(p);
                const Ref<System::Object> target(model);
                for (ByHandView* view : copy)
                    view->Changed(name, target);
            }
        }
    }
    if (views.back()->shown == nullptr || scriptrt::Unbox<int32_t>(views.back()->shown) != value)
        state.SkipWithError("a view missed its update");
    state.SetItemsProcessed(state.iterations() * kModels * kProperties);
}
BENCHMARK(BM_SameWorkByHandOfAThousandProperties);

void Register200()
{
    static const bool registered = [] {
        const Ref<System::Object> services[] = {Service0::New(), Service1::New(), Service2::New(),
                                                Service3::New(), Service4::New(), Service5::New()};
        for (int i = 0; i < kRegistrations - 6; ++i)
        {
            Game::ServiceContainer::Register(Filler::New());
            if (i % 32 == 0 && i / 32 < 6)
                Game::ServiceContainer::Register(services[i / 32]);
        }
        return true;
    }();
    (void)registered;
}

void BM_InjectSixAmongTwoHundred(benchmark::State& state)
{
    EnsureEngine();
    Register200();
    auto view = InjectedView::New();
    for (auto _ : state)
    {
        Game::ServiceContainer::Inject(view);
        // Forgetting the waiting members keeps the list at its size from run to run.
        Game::ServiceContainer::S().injections->Clear();
    }
    if (view->s5 == nullptr)
        state.SkipWithError("a member was not filled");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InjectSixAmongTwoHundred);

void BM_PlainLoopFillingSixMembers(benchmark::State& state)
{
    EnsureEngine();
    Register200();
    auto view = InjectedView::New();
    Ref<System::Type> type = view->GetType();
    static scriptrt::vector<Ref<System::Reflection::FieldInfo>> fields;
    if (fields.empty())
        for (const char* name : {"s0", "s1", "s2", "s3", "s4", "s5"})
            fields.push_back(type->GetField(System::String::FromUTF8(name)));
    auto registrations = Game::ServiceContainer::S().registrations;
    for (auto _ : state)
        for (const Ref<System::Reflection::FieldInfo>& field : fields)
        {
            Ref<System::Type> wanted = field->get_FieldType();
            for (const Ref<Game::ServiceRegistration>& registration : *registrations)
                if (wanted->IsAssignableFrom(registration->Type))
                {
                    field->SetValue(view, registration->Instance);
                    break;
                }
        }
    if (view->s5 == nullptr)
        state.SkipWithError("a member was not filled");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoopFillingSixMembers);

scriptrt::vector<Ref<Hearer>>& Hearers()
{
    static scriptrt::vector<Ref<Hearer>> hearers;
    if (hearers.empty())
        for (int i = 0; i < kHandlers; ++i)
            hearers.push_back(Hearer::New());
    return hearers;
}

void BM_PublishToTwentySubscribeAllHandlers(benchmark::State& state)
{
    EnsureEngine();
    static const bool subscribed = [] {
        for (const Ref<Hearer>& hearer : Hearers())
            Game::EventAggregator::SubscribeAll(hearer);
        return true;
    }();
    (void)subscribed;
    auto ping = Filler::New();
    for (auto _ : state)
        Game::EventAggregator::Publish(ping);
    if (Hearers().back()->heard < int64_t(state.iterations()))
        state.SkipWithError("a handler missed the message");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PublishToTwentySubscribeAllHandlers);

void BM_TwentyMethodInfoInvokes(benchmark::State& state)
{
    EnsureEngine();
    Ref<System::Reflection::MethodInfo> method = scriptrt::typeof<Hearer>()->GetMethod("OnPing"_s);
    auto arguments = scriptrt::Array<Ref<System::Object>>::New(1);
    (*arguments)[0] = Filler::New();
    for (auto _ : state)
        for (const Ref<Hearer>& hearer : Hearers())
            method->Invoke(hearer, arguments);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwentyMethodInfoInvokes);
} // namespace
