// Small battle-scene behaviours, per-frame costs. The fall step of 100 falling aircraft (each
// effect's velocity, position, spin and look rotation), against the same vector arithmetic and
// LookRotation products written to 100 transforms in a plain loop. One blend step of the
// atmosphere transition (material, light and fog), against the same Color.Lerp, Mathf.SmoothStep
// and setter calls made directly.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/BattleUnits/Aircraft.h"
#include "Game/Cameras/Effects/AtmosphereTransition.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Light.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/RenderSettings.h"
#include "ScriptAPI/Transform.h"

namespace
{
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Mathf;
using QuellinEngine::Quaternion;
using QuellinEngine::RenderSettings;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int kAircraft = 100;
constexpr float kFrame = 1.0f / 60.0f;

struct Scene
{
    static inline Ref<scriptrt::Array<Ref<Game::AircraftFallEffect>>> falls;
    static inline Ref<scriptrt::Array<Ref<Transform>>> plain;
    static inline Ref<Game::AtmosphereTransition> transition;
    static inline Ref<QuellinEngine::Material> material;
    static inline Ref<QuellinEngine::Light> light;
    static inline Ref<System::String> colourProperty;
};

void EnsureEngine()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        return true;
    }();
    (void)started;
}

// Each plane starts high with some speed, so the look rotation always has a direction.
Vector3 StartVelocity(int i)
{
    return Vector3{40.0f + float(i % 7), 0.0f, 10.0f + float(i % 5)};
}

void EnsureAircraft()
{
    EnsureEngine();
    if (Scene::falls != nullptr)
        return;
    Scene::falls = scriptrt::Array<Ref<Game::AircraftFallEffect>>::New(kAircraft);
    Scene::plain = scriptrt::Array<Ref<Transform>>::New(kAircraft);
    for (int i = 0; i < kAircraft; ++i)
    {
        Ref<GameObject> plane = GameObject::New("Plane"_s);
        plane->get_transform()->set_position(Vector3{float(i) * 10.0f, 1.0e6f, 0});
        Ref<Game::Aircraft> aircraft = plane->AddComponent<Game::Aircraft>();
        Ref<Game::AircraftFallEffect> fall = plane->AddComponent<Game::AircraftFallEffect>();
        aircraft->Stop(false);
        fall->velocity = StartVelocity(i);
        (*Scene::falls)[i] = fall;
        Ref<GameObject> twin = GameObject::New("Twin"_s);
        twin->get_transform()->set_position(Vector3{float(i) * 10.0f, 1.0e6f, 0});
        (*Scene::plain)[i] = twin->get_transform();
    }
}

void BM_FallStepOf100Aircraft(benchmark::State& state)
{
    EnsureAircraft();
    for (auto _ : state)
    {
        for (const Ref<Game::AircraftFallEffect>& fall : *Scene::falls)
            fall->FallStep(kFrame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAircraft);
}
BENCHMARK(BM_FallStepOf100Aircraft);

void BM_PlainFallArithmeticOn100Transforms(benchmark::State& state)
{
    EnsureAircraft();
    Vector3 velocity[kAircraft];
    float spin[kAircraft] = {};
    float roll[kAircraft] = {};
    for (int i = 0; i < kAircraft; ++i)
        velocity[i] = StartVelocity(i);
    const Vector3 up{0, 1, 0};
    for (auto _ : state)
    {
        for (int i = 0; i < kAircraft; ++i)
        {
            velocity[i] = velocity[i] - (up * 10.0f + velocity[i] * 0.05f) * kFrame;
            const Ref<Transform>& t = (*Scene::plain)[i];
            t->set_position(t->get_position() + velocity[i] * kFrame);
            spin[i] = Mathf::Clamp(spin[i] + kFrame * 100.0f, -360.0f, 360.0f);
            roll[i] += kFrame * spin[i];
            t->set_rotation(Quaternion::LookRotation(velocity[i], up) * Quaternion::Euler(0, 0, roll[i]));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAircraft);
}
BENCHMARK(BM_PlainFallArithmeticOn100Transforms);

void EnsureAtmosphere()
{
    EnsureEngine();
    if (Scene::transition != nullptr)
        return;
    Scene::colourProperty = "_Color"_s;
    Scene::material = QuellinEngine::Material::New(""_s);
    Scene::light = GameObject::New("Sun"_s)->AddComponent<QuellinEngine::Light>();
    Scene::transition = GameObject::New("Volume"_s)->AddComponent<Game::AtmosphereTransition>();
    Scene::transition->material = Scene::material;
    Scene::transition->light = Scene::light;
    // Both sides write the property whether or not the bench's shader declares it.
    Scene::transition->materialUsable = true;
    RenderSettings::set_fog(true);
}

void BM_AtmosphereBlendStep(benchmark::State& state)
{
    EnsureAtmosphere();
    bool toDark = true;
    for (auto _ : state)
    {
        Scene::transition->BlendStep(toDark, 0.5f);
        toDark = !toDark;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AtmosphereBlendStep);

void BM_PlainLerpSmoothStepAndSetters(benchmark::State& state)
{
    EnsureAtmosphere();
    const Ref<Game::AtmosphereTransition>& a = Scene::transition;
    bool toDark = true;
    for (auto _ : state)
    {
        const float t = 0.5f;
        Scene::material->SetColor(Scene::colourProperty,
                                  Color::Lerp(Scene::material->GetColor(Scene::colourProperty),
                                              toDark ? a->darkMaterialColour : a->normalMaterialColour, t));
        Scene::light->set_color(
            Color::Lerp(Scene::light->get_color(), toDark ? a->darkLightColour : a->normalLightColour, t));
        const float intensity = Scene::light->get_intensity();
        Scene::light->set_intensity(Mathf::SmoothStep(intensity, toDark ? a->darkIntensity : a->normalIntensity, t));
        RenderSettings::set_fogColor(
            Color::Lerp(RenderSettings::get_fogColor(), toDark ? a->darkFogColour : a->normalFogColour, t));
        RenderSettings::set_fogDensity(
            Mathf::SmoothStep(RenderSettings::get_fogDensity(), toDark ? a->darkFogDensity : a->normalFogDensity, t));
        toDark = !toDark;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLerpSmoothStepAndSetters);
} // namespace
