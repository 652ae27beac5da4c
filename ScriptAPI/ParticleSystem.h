#pragma once
// QuellinEngine.ParticleSystem: the script face of a particle system: pausing it (with its child
// systems), asking whether it is alive, its emission module view, and a few older properties.
//
//     Ref<ParticleSystem> smoke = go->GetComponent<ParticleSystem>();
//     smoke->Pause(true);                               // and every particle system below it
//     if (!smoke->IsAlive(true)) pool->Recycle(go);      // nothing of it emits or lives any more
//     ParticleSystem::EmissionModule emission = smoke->get_emission();
//     emission.set_enabled(false);
#include "ScriptAPI/AnimationCurve.h"
#include "ScriptAPI/Component.h"
#include "scriptrt/Delegate.h"

namespace QuellinEngine
{
class ParticleSystem;
class Transform;

// Called for each system of a walk; true stops the walk.
SCRIPT_DELEGATE(ParticleIteratorCallback, "QuellinEngine", bool(scriptrt::Ref<QuellinEngine::ParticleSystem>));

class ParticleSystem : public Component
{
    SCRIPT_CLASS(ParticleSystem, Component);

public:
    // A value that is a constant, a curve, a random blend of two curves or of two constants.
    struct MinMaxCurve
    {
        SCRIPT_STRUCT(MinMaxCurve);
        int32_t m_Mode;
        float m_Scalar;
        Ref<AnimationCurve> m_MinCurve;
        Ref<AnimationCurve> m_MaxCurve;
        float m_MinConstant;
        float m_MaxConstant;

        // A constant.
        void ctor(float constant)
        {
            m_Mode = 0;
            m_Scalar = 0.0f;
            m_MinCurve = nullptr;
            m_MaxCurve = nullptr;
            m_MinConstant = 0.0f;
            m_MaxConstant = constant;
        }
        static MinMaxCurve op_Implicit(float constant)
        {
            MinMaxCurve curve;
            curve.ctor(constant);
            return curve;
        }
    };

    // The emission module of one system; a value made by scripts themselves has no system.
    struct EmissionModule
    {
        SCRIPT_STRUCT(EmissionModule);
        Ref<ParticleSystem> m_ParticleSystem;

        void ctor(Ref<ParticleSystem> system) { m_ParticleSystem = system; }
        void set_enabled(bool value) { SetEnabled(m_ParticleSystem, value); }
        void set_rateOverTime(MinMaxCurve value) { SetRateOverTime(m_ParticleSystem, &value); }
        float get_rateOverTimeMultiplier() { return GetRateOverTimeMultiplier(m_ParticleSystem); }

        static void SetEnabled(Ref<ParticleSystem> system, bool value);
        static void SetRateOverTime(Ref<ParticleSystem> system, MinMaxCurve* curve);
        static float GetRateOverTimeMultiplier(Ref<ParticleSystem> system);
    };

    struct Statics
    {
        Ref<ParticleIteratorCallback> s_PauseCallback;
        Ref<ParticleIteratorCallback> s_IsAliveCallback;
    };
    static Statics& S();

    void set_startDelay(float value);
    void set_startSize(float value);
    float get_startLifetime();
    float get_duration();
    bool get_loop();
    bool get_isStopped();
    // Particles alive now (the system's jobs finished first).
    int32_t get_particleCount();
    EmissionModule get_emission();
    void set_enableEmission(bool value);
    float get_emissionRate();
    void set_emissionRate(float value);

    void Pause(bool withChildren);
    // The seeds that systems with "autoRandomSeed" draw from now on (every play of such a system
    // draws the next) follow from `seed` instead of the start-up clock: a seeded run shows the same
    // effects every time. Touches no other random numbers.
    static void SeedAutoRandomSeeds(uint32_t seed);
    bool IsAlive() { return IsAlive(true); }
    bool IsAlive(bool withChildren);

    static bool Internal_Pause(Ref<ParticleSystem> system);
    static bool Internal_IsAlive(Ref<ParticleSystem> system);

private:
    bool IterateParticleSystems(bool recurse, Ref<ParticleIteratorCallback> callback);
    static bool IterateParticleSystemsRecursive(Ref<Transform> transform, Ref<ParticleIteratorCallback> callback);
};
} // namespace QuellinEngine
