#include "ScriptAPI/ParticleSystem.h"

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
ParticleSystem::Statics& ParticleSystem::S()
{
    static Statics statics;
    return statics;
}

void ParticleSystem::set_startDelay(float value)
{
    SCRIPT_ICALL("QuellinEngine.ParticleSystem::set_startDelay(System.Single)", void(ParticleSystem*, float))
    (this, value);
}
void ParticleSystem::set_startSize(float value)
{
    SCRIPT_ICALL("QuellinEngine.ParticleSystem::set_startSize(System.Single)", void(ParticleSystem*, float))
    (this, value);
}
float ParticleSystem::get_startLifetime()
{
    return SCRIPT_ICALL("QuellinEngine.ParticleSystem::get_startLifetime()", float(ParticleSystem*))(this);
}
float ParticleSystem::get_duration()
{
    return SCRIPT_ICALL("QuellinEngine.ParticleSystem::get_duration()", float(ParticleSystem*))(this);
}
bool ParticleSystem::get_loop()
{
    return SCRIPT_ICALL("QuellinEngine.ParticleSystem::get_loop()", bool(ParticleSystem*))(this);
}
bool ParticleSystem::get_isStopped()
{
    return SCRIPT_ICALL("QuellinEngine.ParticleSystem::get_isStopped()", bool(ParticleSystem*))(this);
}
int32_t ParticleSystem::get_particleCount()
{
    return SCRIPT_ICALL("QuellinEngine.ParticleSystem::get_particleCount()", int32_t(ParticleSystem*))(this);
}

ParticleSystem::EmissionModule ParticleSystem::get_emission()
{
    EmissionModule module;
    module.ctor(Ref<ParticleSystem>(this));
    return module;
}
void ParticleSystem::set_enableEmission(bool value)
{
    EmissionModule::SetEnabled(Ref<ParticleSystem>(this), value);
}
float ParticleSystem::get_emissionRate()
{
    return EmissionModule::GetRateOverTimeMultiplier(Ref<ParticleSystem>(this));
}
void ParticleSystem::set_emissionRate(float value)
{
    MinMaxCurve curve = MinMaxCurve::op_Implicit(value);
    EmissionModule::SetRateOverTime(Ref<ParticleSystem>(this), &curve);
}

void ParticleSystem::EmissionModule::SetEnabled(Ref<ParticleSystem> system, bool value)
{
    SCRIPT_ICALL("QuellinEngine.ParticleSystem/EmissionModule::SetEnabled(QuellinEngine.ParticleSystem,System.Boolean)",
                 void(ParticleSystem*, bool))
    (system.get(), value);
}
void ParticleSystem::EmissionModule::SetRateOverTime(Ref<ParticleSystem> system, MinMaxCurve* curve)
{
    SCRIPT_ICALL("QuellinEngine.ParticleSystem/EmissionModule::SetRateOverTime(QuellinEngine.ParticleSystem,"
                 "QuellinEngine.ParticleSystem/MinMaxCurve&)",
                 void(ParticleSystem*, MinMaxCurve*))
    (system.get(), curve);
}
float ParticleSystem::EmissionModule::GetRateOverTimeMultiplier(Ref<ParticleSystem> system)
{
    return SCRIPT_ICALL("QuellinEngine.ParticleSystem/EmissionModule::GetRateOverTimeMultiplier(QuellinEngine."
                        "ParticleSystem)",
                        float(ParticleSystem*))(system.get());
}

bool ParticleSystem::Internal_Pause(Ref<ParticleSystem> system)
{
    SCRIPT_ICALL("QuellinEngine.ParticleSystem::Internal_Pause(QuellinEngine.ParticleSystem)", void(ParticleSystem*))
    (system.get());
    return false;
}
void ParticleSystem::SeedAutoRandomSeeds(uint32_t seed)
{
    SCRIPT_ICALL("QuellinEngine.ParticleSystem::SeedAutoRandomSeeds(System.UInt32)", void(uint32_t))(seed);
}

bool ParticleSystem::Internal_IsAlive(Ref<ParticleSystem> system)
{
    return SCRIPT_ICALL("QuellinEngine.ParticleSystem::Internal_IsAlive(QuellinEngine.ParticleSystem)",
                        bool(ParticleSystem*))(system.get());
}

void ParticleSystem::Pause(bool withChildren)
{
    Statics& statics = S();
    if (statics.s_PauseCallback == nullptr)
        statics.s_PauseCallback = scriptrt::Lambda([](Ref<ParticleSystem> system) { return Internal_Pause(system); });
    IterateParticleSystems(withChildren, statics.s_PauseCallback);
}

bool ParticleSystem::IsAlive(bool withChildren)
{
    Statics& statics = S();
    if (statics.s_IsAliveCallback == nullptr)
        statics.s_IsAliveCallback =
            scriptrt::Lambda([](Ref<ParticleSystem> system) { return Internal_IsAlive(system); });
    return IterateParticleSystems(withChildren, statics.s_IsAliveCallback);
}

bool ParticleSystem::IterateParticleSystems(bool recurse, Ref<ParticleIteratorCallback> callback)
{
    bool result = callback->Invoke(Ref<ParticleSystem>(this));
    if (recurse)
        result = IterateParticleSystemsRecursive(get_transform(), callback) || result;
    return result;
}

bool ParticleSystem::IterateParticleSystemsRecursive(Ref<Transform> transform, Ref<ParticleIteratorCallback> callback)
{
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Transform> child = transform->GetChild(i);
        Ref<ParticleSystem> system = child->get_gameObject()->GetComponent<ParticleSystem>();
        if (!Object::op_Implicit(system))
            continue;
        if (callback->Invoke(system))
            return true;
        if (IterateParticleSystemsRecursive(child, callback))
            return true;
    }
    return false;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::ParticleSystem::MinMaxCurve, "QuellinEngine", SCRIPT_FIELD(m_Mode),
               SCRIPT_FIELD(m_Scalar), SCRIPT_FIELD(m_MinCurve), SCRIPT_FIELD(m_MaxCurve), SCRIPT_FIELD(m_MinConstant),
               SCRIPT_FIELD(m_MaxConstant), SCRIPT_METHOD(ctor), SCRIPT_METHOD(op_Implicit),
               SCRIPT_NESTED_IN(QuellinEngine::ParticleSystem));
SCRIPT_REFLECT(QuellinEngine::ParticleSystem::EmissionModule, "QuellinEngine", SCRIPT_FIELD(m_ParticleSystem),
               SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(enabled), SCRIPT_PROPERTY(rateOverTime),
               SCRIPT_PROPERTY(rateOverTimeMultiplier), SCRIPT_METHOD(SetEnabled), SCRIPT_METHOD(SetRateOverTime),
               SCRIPT_METHOD(GetRateOverTimeMultiplier), SCRIPT_NESTED_IN(QuellinEngine::ParticleSystem));
SCRIPT_REFLECT(QuellinEngine::ParticleSystem, "QuellinEngine", SCRIPT_PRIVATE_STATIC_FIELD(s_PauseCallback),
               SCRIPT_PRIVATE_STATIC_FIELD(s_IsAliveCallback), SCRIPT_PROPERTY(startDelay), SCRIPT_PROPERTY(startSize),
               SCRIPT_PROPERTY(startLifetime), SCRIPT_PROPERTY(duration), SCRIPT_PROPERTY(loop),
               SCRIPT_PROPERTY(isStopped), SCRIPT_PROPERTY(particleCount), SCRIPT_PROPERTY(emission),
               SCRIPT_PROPERTY(enableEmission), SCRIPT_PROPERTY(emissionRate), SCRIPT_METHOD(Pause),
               SCRIPT_METHOD_SIG(IsAlive, bool()), SCRIPT_METHOD_SIG(IsAlive, bool(bool)),
               SCRIPT_METHOD(Internal_Pause), SCRIPT_METHOD(Internal_IsAlive), SCRIPT_METHOD(SeedAutoRandomSeeds),
               SCRIPT_PRIVATE_METHOD(IterateParticleSystems), SCRIPT_PRIVATE_METHOD(IterateParticleSystemsRecursive));
