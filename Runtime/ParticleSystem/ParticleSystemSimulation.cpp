// ParticleSystem's update: the preparation, the sub-steps, emission, start, lifetimes and bounds.

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
Vector3f Absolute(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

float LargestComponent(const Vector3f& v)
{
    return std::max(v.x, std::max(v.y, v.z));
}

// The rigid body a world-space emitter rides on: a 3D body on the object or a parent, else a 2D
// one; false when there is none or it is kinematic.
bool FindRigidbodyVelocity(GameObject& go, Vector3f& velocity, Vector3f& position)
{
    const TypeManager& types = TypeManager::Get();
    const RTTI* types3D = types.ClassIDToRTTI(54);
    const RTTI* types2D = types.ClassIDToRTTI(50);
    for (int pass = 0; pass < 2; ++pass)
    {
        const RTTI* type = pass == 0 ? types3D : types2D;
        if (type == nullptr)
            continue;
        for (GameObject* at = &go; at != nullptr;)
        {
            if (Component* body = at->QueryComponentByType(type))
            {
                if (pass == 0)
                {
                    IPhysics* physics = GetPhysicsModuleInterface();
                    Rigidbody& rigidbody = reinterpret_cast<Rigidbody&>(*body);
                    if (physics == nullptr || physics->GetRigidbodyIsKinematic(rigidbody))
                        return false;
                    velocity = physics->GetRigidbodyVelocity(rigidbody);
                }
                else
                {
                    IPhysics2D* physics = GetPhysics2DInterface();
                    Rigidbody2D& rigidbody = reinterpret_cast<Rigidbody2D&>(*body);
                    if (physics == nullptr || physics->GetRigidbodyFullKinematicContacts(rigidbody))
                        return false;
                    velocity = physics->GetRigidbodyVelocity(rigidbody);
                    velocity.z = 0.0f;
                }
                Transform* transform = at->QueryComponent<Transform>();
                position = transform != nullptr ? transform->GetLocalToWorldMatrix().GetPosition() : Vector3f(0, 0, 0);
                return true;
            }
            Transform* transform = at->QueryComponent<Transform>();
            Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
            at = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        }
    }
    return false;
}
} // namespace

float ParticleSystem::GetStepTime(bool useFixed, float scaledTime)
{
    if (useFixed)
        return GetParticleFixedDeltaTime();
    const float maximum = GetParticleMaximumDeltaTime();
    // A largest step of 0 (or not a number) would divide by zero: no split.
    if (maximum > 0.0f && scaledTime > maximum)
        return scaledTime / std::ceil(scaledTime / maximum);
    return scaledTime;
}

bool ParticleSystem::CanUseProceduralMode() const
{
    // Closed forms exist only for motion that depends on a particle's age alone, in the emitter's
    // own space: nothing that reads the scene, other particles, the speed or a per-frame draw.
    if (m_MainSettings->moveWithTransform != kSimulationSpaceLocal)
        return false;
    if (m_EmissionModule.rateOverDistance.scalar != 0.0f)
        return false;
    if (m_ExternalForcesModule->enabled || m_ClampVelocityModule->enabled || m_RotationBySpeedModule->enabled ||
        m_CollisionModule->enabled || m_TriggerModule->enabled || m_SubModule->enabled || m_NoiseModule->enabled ||
        m_TrailModule->enabled)
        return false;
    if (m_InitialModule->gravityModifier.minMaxState != kMinMaxStateConstant)
        return false;
    const RotationModule& rotation = *m_RotationModule;
    if (rotation.enabled && (!rotation.curve.IsOptimizable() ||
                             (rotation.separateAxes && !(rotation.x.IsOptimizable() && rotation.y.IsOptimizable()))))
        return false;
    const VelocityModule& velocity = *m_VelocityModule;
    if (velocity.enabled && !(velocity.x.IsOptimizable() && velocity.y.IsOptimizable() && velocity.z.IsOptimizable()))
        return false;
    const ForceModule& force = *m_ForceModule;
    if (force.enabled &&
        (force.randomizePerFrame || !(force.x.IsOptimizable() && force.y.IsOptimizable() && force.z.IsOptimizable())))
        return false;
    return true;
}

void ParticleSystem::UpdateOptionalArrays()
{
    ParticleSystemParticles& p = *m_Particles;
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->GetRenderMode() == ParticleSystemRenderer::kRenderMesh)
        p.AddAxisOfRotation();
    const bool rotation3D = m_InitialModule->rotation3D || (m_ShapeModule.enabled && m_ShapeModule.alignToDirection) ||
                            (m_RotationModule->enabled && m_RotationModule->separateAxes) ||
                            (m_RotationBySpeedModule->enabled && m_RotationBySpeedModule->separateAxes);
    if (rotation3D)
        p.Add3DRotation();
    if (m_RotationModule->enabled || m_RotationBySpeedModule->enabled)
        p.AddRotationalSpeed();
    const bool size3D = m_InitialModule->size3D || (m_SizeModule->enabled && m_SizeModule->separateAxes) ||
                        (m_SizeBySpeedModule->enabled && m_SizeBySpeedModule->separateAxes);
    if (size3D)
        p.Add3DSize();
    const MinMaxCurve& inherit = m_InheritVelocityModule->curve;
    if (m_InheritVelocityModule->enabled && m_InheritVelocityModule->mode == 0 &&
        (inherit.minMaxState == kMinMaxStateCurve || inherit.minMaxState == kMinMaxStateRandomBetweenTwoCurves))
        p.AddEmitterVelocity();
    if (m_TrailModule->enabled)
        p.AddTrails();
    else
        p.ClearTrails();
    if (m_LightsModule->enabled)
        p.AddLightBits();
    if (!size3D && !m_State->keep3DSize)
        p.Clear3DSize();
    if (!rotation3D && !m_State->keep3DRotation)
        p.Clear3DRotation();
}

void ParticleSystem::PrepareUpdate(float deltaTime, int32_t flags)
{
    ParticleSystemRuntimeState& state = *m_State;
    state.previousEmitterPosition = state.emitterPosition;
    ComputeEmitterMatrices();
    state.useRigidbodyVelocity = false;
    GameObject* go = GetGameObjectPtr();
    if (m_MainSettings->moveWithTransform == kSimulationSpaceWorld && go != nullptr)
    {
        Vector3f velocity, position;
        if (FindRigidbodyVelocity(*go, velocity, position))
        {
            state.useRigidbodyVelocity = true;
            state.rigidbodyVelocity = velocity;
            state.previousRigidbodyPosition = state.firstFrame ? position : state.rigidbodyPosition;
            state.rigidbodyPosition = position;
        }
    }
    if (m_InheritVelocityModule->enabled && m_InheritVelocityModule->mode == 0)
        m_Particles->AddEmitterVelocity();
    // The wind sources are read here, on the main thread; the update reads the copies.
    if (m_ExternalForcesModule->enabled)
        ExternalForcesModule::Prepare(state);
    // The shape's mesh held for the update (its job samples it).
    if (m_ShapeModule.enabled)
        m_ShapeModule.ResolveMeshSource(state.worldToLocal);
    // This update's sub-emitters and the room for their events.
    ReleaseSubEmitterFrameData();
    if (m_SubModule->enabled)
    {
        GatherSubEmitterStates();
        if (state.subEmitterCounts[kSubEmitterBirth] != 0)
            m_Particles->SetEmitAccumulatorCount(std::min(state.subEmitterCounts[kSubEmitterBirth], 2));
        if (const uint32_t capacity = EstimateSubEmitterEvents(deltaTime, flags))
        {
            m_SubEmitterEvents.resize_uninitialized(capacity);
            state.subEmitterEvents = m_SubEmitterEvents.data();
            state.subEmitterEventCapacity = capacity;
        }
    }
    if (m_CollisionModule->enabled)
        m_CollisionModule->Prepare(*m_MainSettings, state);
    if (m_LightsModule->enabled)
        m_LightsModule->Prepare(state);
}

void ParticleSystem::Update(int32_t flags, int64_t budget, float deltaTime)
{
    ParticleSystemRuntimeState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    state.collisionCastBudget = (budget + 3) & ~int64_t(3);
    if (state.firstFrame)
    {
        state.previousEmitterPosition = state.emitterPosition;
        if (state.time == 0.0f && state.cullTime == 0.0)
            state.delayRemaining = EvaluateStartDelay();
        state.firstFrame = false;
    }
    if (deltaTime > 1e-4f && state.playState == kParticleSystemPlaying)
    {
        if (settings.moveWithTransform == kSimulationSpaceWorld)
        {
            Vector3f moved = state.emitterPosition - state.previousEmitterPosition;
            if (state.useRigidbodyVelocity)
                state.emitterVelocity =
                    (moved - (state.rigidbodyPosition - state.previousRigidbodyPosition)) / deltaTime +
                    state.rigidbodyVelocity;
            else
                state.emitterVelocity = moved / deltaTime;
        }
        else
        {
            state.emitterVelocity = Vector3f(0, 0, 0);
        }
    }
    m_Particles->collisionEvents.clear();
    UpdateOptionalArrays();
    if (m_CollisionModule->enabled)
        m_CollisionModule->Update(settings, state);

    const float scaled = std::max(settings.simulationSpeed, 0.0f) * deltaTime;
    const float step = GetStepTime((flags & kUpdateFixedTimeStep) != 0, scaled);
    if (!(step >= 1e-5f))
        return;
    if (state.playState == kParticleSystemPlaying)
    {
        state.accumulatedTime += scaled;
        if (!state.stopEmitting && m_EmissionModule.enabled && m_EmissionModule.rateOverDistance.scalar > 0.0f)
        {
            float t = state.accumulatedTime + state.time;
            t = settings.looping ? std::fmod(t, settings.lengthInSec) : std::min(t, settings.lengthInSec);
            const uint32_t count = m_EmissionModule.CalculateEmissionOverDistance(
                state.emissionState, state.emitterVelocity, t, scaled, settings.lengthInSec);
            EmitParticles(count, count, t, scaled, 0.0f);
        }
        UpdateIncremental(flags, step);
        if ((flags & kUpdateProcedural) != 0)
            UpdateProcedural();
    }
    UpdateBounds();
}

void ParticleSystem::UpdateIncremental(int32_t flags, float step)
{
    const bool procedural = (flags & kUpdateProcedural) != 0;
    ParticleSystemRuntimeState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    if (state.accumulatedTime < step)
        return;
    const float p0 = state.time;
    float h = 0.0f;
    while (state.accumulatedTime >= step)
    {
        if (state.accumulatedTime > 10.0f)
            h = h > 1.0f ? h : std::min(settings.lengthInSec, 1.0f);
        else if (state.accumulatedTime > 5.0f)
            h = h > 0.2f ? h : std::min(settings.lengthInSec, 0.2f);
        else
            h = step;
        const float t0 = state.time;
        if (state.delayRemaining == 0.0f)
            state.AdvanceTime(settings, h);
        const float t1 = state.time;
        if (t1 >= settings.lengthInSec && !settings.looping)
            Stop(true);
        if (procedural)
        {
            for (ParticleEmissionRecord& record : m_EmissionRecords)
                record.age += h;
        }
        else
        {
            SimulateStep(0, h);
        }
        if (!state.stopEmitting)
        {
            float left = h;
            if (p0 == 0.0f)
                ConsumeStartDelay(left);
            if (left > 0.0f && m_EmissionModule.enabled)
            {
                uint32_t spread = 0;
                const uint32_t count =
                    m_EmissionModule.CalculateEmission(state.emissionState, spread, t0, t1, settings.lengthInSec);
                if (procedural)
                    AddEmissionRecord(count, spread, t1, left);
                else
                    EmitParticles(count, spread, t1, left, std::max(state.accumulatedTime / h - 1.0f, 0.0f));
            }
        }
        state.accumulatedTime -= h;
        // The external forces test their spheres against the bounds the particles have now.
        if (!procedural && state.accumulatedTime >= step && m_ExternalForcesModule->enabled)
            UpdateBounds();
    }
}

void ParticleSystem::AddEmissionRecord(uint32_t count, uint32_t spreadCount, float t1, float left)
{
    int64_t total = 0;
    for (const ParticleEmissionRecord& record : m_EmissionRecords)
        total += record.count;
    const int64_t budget = std::max<int64_t>(m_InitialModule->maxNumParticles, 0);
    const int64_t clamped = std::min<int64_t>(count, std::max<int64_t>(budget - total, 0));
    if (clamped == 0)
        return;
    const ParticleSystemEmissionState& emission = m_State->emissionState;
    ParticleEmissionRecord record;
    record.time = t1;
    record.age = 0.0f;
    record.accumulator = emission.emissionRemainder;
    record.spacing = emission.inverseEmissionAmount * left;
    record.count = clamped;
    record.spreadCount = static_cast<int32_t>(spreadCount);
    record.spreadSecond = 0;
    m_EmissionRecords.push_back(record);
}

void ParticleSystem::UpdateProcedural()
{
    if (m_EmissionRecords.empty())
        return;
    ParticleSystemParticles& p = *m_Particles;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    ParticleSystemRuntimeState& state = *m_State;
    Vector3f g = m_InitialModule->GetGravity() * m_InitialModule->gravityModifier.scalar;
    if (settings.moveWithTransform != kSimulationSpaceWorld)
        g = state.worldToLocal.MultiplyVector3(g);
    size_t candidates = 0;
    for (const ParticleEmissionRecord& record : m_EmissionRecords)
        candidates += static_cast<size_t>((record.count + 3) & ~int64_t(3));
    if (p.GetCapacity() < candidates)
        p.Reserve((candidates + 31) & ~size_t(31));
    p.ResizeArrays(candidates);
    // Record by record: the particles it still has, from the running count on.
    size_t count = 0;
    dynamic_array<float> normalisedTimes(kMemTempAlloc);
    normalisedTimes.reserve(candidates);
    for (size_t r = 0; r < m_EmissionRecords.size();)
    {
        const size_t begin = count;
        m_InitialModule->UpdateProcedural(settings, p, GetEmitMatrix(), state.emitterVelocity, m_EmissionRecords[r],
                                          count);
        if (count == begin)
        {
            // Every particle of the record has died: it is dropped (the last one takes its place).
            m_EmissionRecords[r] = m_EmissionRecords.back();
            m_EmissionRecords.pop_back();
            continue;
        }
        for (size_t i = begin; i < count; ++i)
            normalisedTimes.push_back(m_EmissionRecords[r].time / settings.lengthInSec);
        ++r;
    }
    // The shape module writes whole groups of four: the storage keeps its padding.
    p.ResizeArrays(count);
    if (m_ShapeModule.enabled)
    {
        const Vector3f& given = m_InitialModule->cachedAxisOfRotation;
        m_ShapeModule.Start(state, p, GetEmitMatrix(), 0, !(Dot(given, given) > 1e-5f));
    }
    if (m_LightsModule->enabled)
        m_LightsModule->Start(p, 0, count);
    // Closed form of the start speed and gravity at each particle's age in seconds.
    const MinMaxCurve& speed = m_InitialModule->startSpeed;
    for (size_t i = 0; i < count; ++i)
    {
        const float age = p.lifePercent[i] * 0.01f / p.lifetimeReciprocal[i];
        const float s = speed.Evaluate(normalisedTimes[i], RandomFromParticleSeed(p.randomSeed[i], 0x96AA4DE3u));
        for (int c = 0; c < 3; ++c)
        {
            const float d = p.velocity[c][i];
            p.position[c][i] += 0.5f * g[c] * age * age + s * d * age;
            p.velocity[c][i] = s * d + g[c] * age;
        }
    }
    for (size_t i = p.GetParticleCount(); i-- > 0;)
        if (p.lifePercent[i] > 100.0f)
            KillParticle(i);
    const float r = m_InitialModule->randomizeRotationDirection;
    const float randomizeDirection[4] = {r, r, r, r};
    if (m_RotationModule->enabled)
        m_RotationModule->UpdateProcedural(state, p, randomizeDirection);
    if (m_VelocityModule->enabled)
        m_VelocityModule->UpdateProcedural(settings, state, p);
    if (m_ForceModule->enabled)
        m_ForceModule->UpdateProcedural(settings, state, p);
}

void ParticleSystem::SimulateStep(size_t fromIndex, float h)
{
    const float dt[4] = {h, h, h, h};
    UpdateModulesIncremental(fromIndex, GetParticleCount(), dt);
    UpdateLifetimes(fromIndex, h);
    UpdateModulesPostSimulation(fromIndex, dt);
}

void ParticleSystem::UpdateModulesIncremental(size_t fromIndex, size_t endIndex, const float dt[4])
{
    if (fromIndex >= endIndex)
        return;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    ParticleSystemRuntimeState& state = *m_State;
    ParticleSystemParticles& p = *m_Particles;
    m_InitialModule->Update(settings, state, p, fromIndex, endIndex, dt,
                            m_RotationModule->enabled || m_RotationBySpeedModule->enabled);
    const float r = m_InitialModule->randomizeRotationDirection;
    const float randomizeDirection[4] = {r, r, r, r};
    if (m_RotationModule->enabled)
        m_RotationModule->Update(settings, state, p, randomizeDirection, fromIndex, endIndex);
    if (m_VelocityModule->enabled)
        m_VelocityModule->Update(settings, state, p, fromIndex, endIndex);
    if (m_NoiseModule->enabled)
        m_NoiseModule->Update(settings, p, fromIndex, endIndex, dt, state.time);
    if (m_InheritVelocityModule->enabled)
        m_InheritVelocityModule->Update(settings, state, p, fromIndex, endIndex);
    if (m_ForceModule->enabled)
        m_ForceModule->Update(settings, state, p, fromIndex, endIndex, dt);
    if (m_ExternalForcesModule->enabled)
        m_ExternalForcesModule->Update(settings, state, p, fromIndex, endIndex, dt);
    if (m_ClampVelocityModule->enabled)
        m_ClampVelocityModule->Update(settings, state, p, fromIndex, endIndex, dt);
    if (m_RotationBySpeedModule->enabled)
        m_RotationBySpeedModule->Update(settings, state, p, randomizeDirection, fromIndex, endIndex);
}

void ParticleSystem::UpdateModulesPostSimulation(size_t fromIndex, const float dt[4])
{
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    ParticleSystemRuntimeState& state = *m_State;
    ParticleSystemParticles& particles = *m_Particles;
    if (m_SubModule->enabled)
        SubModule::Update(settings, state, particles, fromIndex, particles.GetParticleCount(), dt);
    if (m_CollisionModule->enabled)
        m_CollisionModule->UpdatePostSimulation(settings, state, particles, fromIndex, dt);
    if (m_TriggerModule->enabled)
        m_TriggerModule->UpdatePostSimulation(settings, state, particles, fromIndex, dt);
    UpdateLightsAndTrails(fromIndex, dt);
}

void ParticleSystem::UpdateLifetimes(size_t fromIndex, float h)
{
    ParticleSystemParticles& p = *m_Particles;
    const size_t count = p.GetParticleCount();
    const float scale = h * 100.0f;
    float* life = p.lifePercent.data();
    const float* reciprocal = p.lifetimeReciprocal.data();
    for (size_t i = fromIndex; i < count; ++i)
        life[i] = std::min(life[i] + scale * reciprocal[i], ParticleSystemParticles::kMaxLifePercent);
    // The particles move by their velocity and what the modules added for this step (new
    // particles are moved by their share of the step when they start).
    for (int c = 0; c < 3; ++c)
    {
        float* position = p.position[c].data();
        const float* velocity = p.velocity[c].data();
        const float* animated = p.animatedVelocity[c].data();
        for (size_t i = fromIndex; i < count; ++i)
            position[i] += (velocity[i] + animated[i]) * h;
    }
    if (p.usesRotationalSpeed)
    {
        for (int c = p.uses3DRotation ? 0 : 2; c < 3; ++c)
        {
            float* rotation = p.rotation[c].data();
            const float* speed = p.rotationalSpeed[c].data();
            for (size_t i = fromIndex; i < count; ++i)
                rotation[i] += speed[i] * h;
        }
    }
    const bool keepForTrails = m_TrailModule->enabled && !m_TrailModule->dieWithParticles && p.usesTrails;
    // Blocks of four; the highest dead index of a block goes first and the block is looked at
    // again with the particles that moved in.
    for (size_t block = fromIndex; block < p.GetParticleCount();)
    {
        bool killed = false;
        const size_t end = std::min(block + 4, p.GetParticleCount());
        const float* ages = p.lifePercent.data();
        for (size_t i = end; i-- > block;)
        {
            if (!(ages[i] > 100.0f))
                continue;
            if (keepForTrails)
            {
                for (int c = 0; c < 3; ++c)
                    p.velocity[c][i] = p.animatedVelocity[c][i] = 0.0f;
                if (i < p.trailData.trailCapacity && p.trailData.trailPointCount[i] != 0)
                    continue;
            }
            KillParticle(i);
            killed = true;
            break;
        }
        if (!killed)
            block += 4;
    }
}

void ParticleSystem::RecordDeathEvents(size_t index)
{
    ParticleSystemRuntimeState& state = *m_State;
    const int32_t deaths = state.subEmitterCounts[kSubEmitterDeath];
    if (deaths == 0)
        return;
    const ParticleSystemState* entries = state.GetSubEmitterStates(kSubEmitterDeath);
    for (int32_t i = 0; i < deaths; ++i)
    {
        ParticleSystemEmissionState emission;
        emission.random.SetSeed(state.emissionState.random.x);
        RecordSubEmitterEvent(emission, entries[i], *m_MainSettings, state, *m_Particles, kSubEmitterDeath, i, index,
                              1e-4f, 1e-4f, 1.0f);
    }
}

void ParticleSystem::KillParticle(size_t index)
{
    ParticleSystemParticles& p = *m_Particles;
    // Death sub-emitters fire where the particle is before it is removed.
    RecordDeathEvents(index);
    const size_t last = p.GetParticleCount() - 1;
    if (index != last)
        p.CopyParticle(index, last);
    p.ResizeArrays(last);
}

size_t ParticleSystem::AllocateNewParticles(uint32_t count, size_t& emitted)
{
    ParticleSystemParticles& p = *m_Particles;
    const uint64_t current = p.GetParticleCount();
    const uint64_t budget = static_cast<uint64_t>(std::max(m_InitialModule->maxNumParticles, 0));
    const uint64_t limit = std::min(budget, current + count);
    emitted = limit > current ? static_cast<size_t>(limit - current) : 0;
    const size_t aligned = static_cast<size_t>((current + 3) & ~uint64_t(3));
    if (emitted == 0)
        return aligned;
    const size_t padded = aligned + ((emitted + 3) & ~size_t(3));
    if (p.GetCapacity() < padded)
        p.Reserve((padded + 31) & ~size_t(31));
    p.ResizeArrays(padded);
    return aligned;
}

void ParticleSystem::EmitParticles(uint32_t count, uint32_t spreadCount, float t1, float left, float backlog)
{
    if (count == 0)
        return;
    const size_t start = GetParticleCount();
    size_t emitted = 0;
    const size_t aligned = AllocateNewParticles(count, emitted);
    if (emitted == 0)
        return;
    StartParticles(aligned, emitted, spreadCount, t1, left, backlog,
                   m_MainSettings->moveWithTransform == kSimulationSpaceWorld);
    // Particles that died during their first part of the step: the last new one takes each place
    // (their death sub-emitters fire like any other's).
    ParticleSystemParticles& p = *m_Particles;
    size_t alive = emitted;
    for (size_t k = alive; k-- > 0;)
    {
        const size_t i = aligned + k;
        if (!(p.lifePercent[i] > 100.0f))
            continue;
        RecordDeathEvents(i);
        if (k != alive - 1)
            p.CopyParticle(i, aligned + alive - 1);
        --alive;
    }
    p.CloseGap(aligned, start, alive);
}

void ParticleSystem::StartParticles(size_t fromIndex, size_t emitted, uint32_t spreadCount, float t1, float left,
                                    float backlog, bool worldSpaceBatch)
{
    ParticleSystemParticles& p = *m_Particles;
    ParticleSystemRuntimeState& state = *m_State;
    m_InitialModule->Start(*m_MainSettings, p, GetEmitMatrix(), fromIndex, t1);
    if (m_ShapeModule.enabled)
    {
        // An axis given with the emission (the initial module's cached one) is kept.
        const Vector3f& given = m_InitialModule->cachedAxisOfRotation;
        m_ShapeModule.Start(state, p, GetEmitMatrix(), fromIndex, !(Dot(given, given) > 1e-5f));
    }
    const size_t end = fromIndex + emitted;
    if (m_LightsModule->enabled)
        m_LightsModule->Start(p, fromIndex, emitted);
    StartSpeedAndInheritVelocity(fromIndex, end, t1, worldSpaceBatch);
    const float spacing = state.emissionState.inverseEmissionAmount;
    const float accumulator = state.emissionState.emissionRemainder;
    const Vector3f emitterVelocity = state.emitterVelocity;
    float* life = p.lifePercent.data();
    const float* reciprocal = p.lifetimeReciprocal.data();
    float* position[3] = {p.position[0].data(), p.position[1].data(), p.position[2].data()};
    const float* velocity[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    const float* animated[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(),
                                p.animatedVelocity[2].data()};
    for (size_t block = fromIndex; block < end; block += 4)
    {
        // Past the spread particles every share is 0 (bursts): one range with the same step of 0
        // for every lane updates exactly as its blocks of four would.
        const bool restAtZero = block - fromIndex >= spreadCount;
        const size_t blockEnd = restAtZero ? end : std::min(block + 4, end);
        float w[4] = {0, 0, 0, 0}, dt[4] = {0, 0, 0, 0};
        for (size_t i = block; i < blockEnd && !restAtZero; ++i)
        {
            const size_t n = i - fromIndex;
            const float share = n < spreadCount ? spacing * (accumulator + static_cast<float>(n)) : 0.0f;
            w[i - block] = std::min(std::max(share, 0.0f), 1.0f);
            dt[i - block] = left * w[i - block];
        }
        UpdateModulesIncremental(block, blockEnd, dt);
        if (restAtZero)
        {
            // The rest of a burst: a step of 0 for every particle; only the emitter's movement
            // over the backlog shifts them, and with no backlog nothing changes.
            const float behind = left * backlog;
            if (behind != 0.0f)
                for (int c = 0; c < 3; ++c)
                {
                    float* at = position[c];
                    const float shift = emitterVelocity[c] * behind;
                    for (size_t i = block; i < blockEnd; ++i)
                        at[i] -= shift;
                }
            if (m_SubModule->enabled)
                SubModule::Update(*m_MainSettings, state, p, block, blockEnd, dt);
            break;
        }
        for (size_t i = block; i < blockEnd; ++i)
        {
            const size_t lane = restAtZero ? 0 : i - block;
            const float d = dt[lane];
            const float behind = left * (backlog + w[lane]);
            life[i] += d * 100.0f * reciprocal[i];
            for (int c = 0; c < 3; ++c)
                position[c][i] += (velocity[c][i] + animated[c][i]) * d - emitterVelocity[c] * behind;
            if (p.usesRotationalSpeed)
                for (int c = p.uses3DRotation ? 0 : 2; c < 3; ++c)
                    p.rotation[c].data()[i] += p.rotationalSpeed[c].data()[i] * d;
        }
        if (m_SubModule->enabled)
            SubModule::Update(*m_MainSettings, state, p, block, blockEnd, dt);
        if (restAtZero)
            break;
    }
}

void ParticleSystem::StartSpeedAndInheritVelocity(size_t fromIndex, size_t endIndex, float t1, bool worldSpaceBatch)
{
    ParticleSystemParticles& p = *m_Particles;
    const float t = t1 / m_MainSettings->lengthInSec;
    const MinMaxCurve& speed = m_InitialModule->startSpeed;
    const uint32_t* seeds = p.randomSeed.data();
    float* velocity[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    if (speed.minMaxState == kMinMaxStateConstant)
    {
        // One factor for all: each axis is one straight run.
        const float s = speed.scalar;
        for (int c = 0; c < 3; ++c)
        {
            float* v = velocity[c];
            for (size_t i = fromIndex; i < endIndex; ++i)
                v[i] *= s;
        }
    }
    else
    {
        for (size_t i = fromIndex; i < endIndex; ++i)
        {
            const float s = speed.Evaluate(t, RandomFromParticleSeed(seeds[i], 0x96AA4DE3u));
            for (int c = 0; c < 3; ++c)
                velocity[c][i] *= s;
        }
    }
    const InheritVelocityModule& inherit = *m_InheritVelocityModule;
    if (!inherit.enabled || inherit.mode != 0 || !worldSpaceBatch)
        return;
    const Vector3f v = m_State->emitterVelocity;
    const bool constant = inherit.curve.minMaxState == kMinMaxStateConstant ||
                          inherit.curve.minMaxState == kMinMaxStateRandomBetweenTwoConstants;
    for (size_t i = fromIndex; i < endIndex; ++i)
    {
        if (constant)
        {
            const float k = inherit.curve.Evaluate(t, RandomFromParticleSeed(p.randomSeed[i], 0x0033E627u));
            for (int c = 0; c < 3; ++c)
                p.velocity[c][i] += v[c] * k;
        }
        else if (p.usesEmitterVelocity)
        {
            for (int c = 0; c < 3; ++c)
                p.emitterVelocity[c][i] = v[c];
        }
    }
}

void ParticleSystem::UpdateBounds()
{
    ParticleSystemParticles& p = *m_Particles;
    ParticleSystemRuntimeState& state = *m_State;
    p.PadToMultipleOf4();
    const size_t count = p.GetParticleCount();
    Vector3f low, high;
    const bool procedural = state.proceduralCapable && !state.proceduralInvalid;
    if (procedural)
    {
        CalculateProceduralBounds(low, high);
        for (int c = 0; c < (p.uses3DSize ? 3 : 1); ++c)
            for (size_t i = 0; i < count; ++i)
                state.maxSizeSeen = std::max(state.maxSizeSeen, p.size[c][i]);
    }
    else if (count == 0)
    {
        low = high =
            m_MainSettings->moveWithTransform == kSimulationSpaceWorld ? state.emitterPosition : Vector3f(0, 0, 0);
    }
    else
    {
        for (int c = 0; c < 3; ++c)
        {
            const float* position = p.position[c].data();
            float lo = position[0], hi = position[0];
            for (size_t i = 1; i < count; ++i)
            {
                lo = std::min(lo, position[i]);
                hi = std::max(hi, position[i]);
            }
            low[c] = lo;
            high[c] = hi;
        }
        ParticleSystemRenderer* renderer = GetRenderer();
        if (renderer != nullptr && renderer->GetRenderMode() == ParticleSystemRenderer::kRenderStretch)
        {
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f at(p.position[0][i], p.position[1][i], p.position[2][i]);
                const Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i],
                                 p.velocity[1][i] + p.animatedVelocity[1][i],
                                 p.velocity[2][i] + p.animatedVelocity[2][i]);
                const float speedSquared = Dot(v, v);
                const float sizeTerm =
                    speedSquared > 1e-5f ? renderer->GetLengthScale() * p.size[0][i] / std::sqrt(speedSquared) : 0.0f;
                const Vector3f tail = at - v * (renderer->GetVelocityScale() + sizeTerm);
                low = Min(low, tail);
                high = Max(high, tail);
            }
        }
        if (p.usesTrails)
        {
            const ParticleTrailData& t = p.trailData;
            for (size_t i = 0; i < count && i < t.trailCapacity; ++i)
            {
                if (t.trailPointCount[i] == 0)
                    continue;
                const ParticleTrailPoint& oldest = t.trailHistory[i * t.trailHistoryLength + t.trailOldest[i]];
                const Vector3f point(oldest.x, oldest.y, oldest.z);
                low = Min(low, point);
                high = Max(high, point);
            }
        }
        float largest = state.maxSizeSeen;
        for (int c = 0; c < (p.uses3DSize ? 3 : 1); ++c)
        {
            const float* size = p.size[c].data();
            for (size_t i = 0; i < count; ++i)
                largest = std::max(largest, size[i]);
        }
        state.maxSizeSeen = largest;
    }
    // Margin: the largest start size, times the size modules' largest factors.
    float margin = m_InitialModule->startSize.FindMinMaxValue().y;
    if (m_InitialModule->size3D)
        margin = std::max(
            {margin, m_InitialModule->startSizeY.FindMinMaxValue().y, m_InitialModule->startSizeZ.FindMinMaxValue().y});
    margin *= 0.71f;
    if (m_SizeModule->enabled)
        margin *= m_SizeModule->curve.FindMinMaxValue().y;
    if (m_SizeBySpeedModule->enabled)
        margin *= m_SizeBySpeedModule->curve.FindMinMaxValue().y;
    margin = std::max(margin, state.maxSizeSeen);
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->GetRenderMode() == ParticleSystemRenderer::kRenderMesh &&
        renderer->GetLargestMeshExtent() != 0.0f)
        margin *= renderer->GetLargestMeshExtent();
    if (m_MainSettings->moveWithTransform == kSimulationSpaceWorld)
        margin *= LargestComponent(Absolute(state.simulationScale));
    if (renderer != nullptr)
        margin += LargestComponent(Absolute(renderer->GetPivot()));
    const Vector3f pad(margin, margin, margin);
    state.worldBoundsMin = low - pad;
    state.worldBoundsMax = high + pad;
}

void ParticleSystem::CalculateProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax) const
{
    const ParticleSystemRuntimeState& state = *m_State;
    const float L = m_InitialModule->startLifetime.FindMinMaxValue().y;
    const Vector2f speeds = m_InitialModule->startSpeed.FindMinMaxValue();
    float travel[2] = {L * speeds.x, L * speeds.y};
    // The start: from the origin along +z over the travel range.
    boundsMin = Vector3f(0, 0, std::min({0.0f, travel[0], travel[1]}));
    boundsMax = Vector3f(0, 0, std::max({0.0f, travel[0], travel[1]}));
    if (m_ShapeModule.enabled)
        m_ShapeModule.CalculateProceduralBounds(boundsMin, boundsMax, state.emitterScale, travel);
    Vector3f fall = m_InitialModule->GetGravity() * (0.5f * m_InitialModule->gravityModifier.scalar * L * L);
    if (m_MainSettings->moveWithTransform != kSimulationSpaceWorld)
        fall = state.worldToLocal.MultiplyVector3(fall);
    for (int c = 0; c < 3; ++c)
    {
        if (fall[c] > 0.0f)
            boundsMax[c] += fall[c];
        else
            boundsMin[c] += fall[c];
    }
    Vector3f moduleMin, moduleMax;
    if (m_VelocityModule->enabled)
    {
        m_VelocityModule->CalculateProceduralBounds(moduleMin, moduleMax, state.worldToLocal, L);
        boundsMin += moduleMin;
        boundsMax += moduleMax;
    }
    if (m_ForceModule->enabled)
    {
        m_ForceModule->CalculateProceduralBounds(moduleMin, moduleMax, state.worldToLocal, L);
        boundsMin += moduleMin;
        boundsMax += moduleMax;
    }
    const ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->GetRenderMode() == ParticleSystemRenderer::kRenderStretch)
    {
        const float fastest = speeds.y;
        float size = m_InitialModule->size3D ? m_InitialModule->startSizeY.FindMinMaxValue().y
                                             : m_InitialModule->startSize.FindMinMaxValue().y;
        float reach = renderer->GetVelocityScale() * fastest;
        if (fastest > 1e-5f)
            reach += renderer->GetLengthScale() * size;
        const Vector3f pad(0.5f * reach, 0.5f * reach, 0.5f * reach);
        boundsMin -= pad;
        boundsMax += pad;
    }
}

uint32_t ParticleSystem::EstimateMaxParticles() const
{
    const float lifetime = m_InitialModule->startLifetime.FindMinMaxValue().x;
    const float rates =
        m_EmissionModule.rateOverTime.FindMinMaxValue().x + m_EmissionModule.rateOverDistance.FindMinMaxValue().x;
    double estimate = std::ceil(static_cast<double>(lifetime) * static_cast<double>(rates));
    const float longest = m_InitialModule->startLifetime.FindMinMaxValue().y;
    double bursts = 0.0;
    const int used = m_EmissionModule.GetUsedBurstCount();
    for (int i = 0; i < used; ++i)
    {
        double run = 0.0;
        for (int j = i; j < used; ++j)
            if (j == i || (m_EmissionModule.burstTime[j] >= m_EmissionModule.burstTime[i] &&
                           m_EmissionModule.burstTime[j] - m_EmissionModule.burstTime[i] <= longest))
                run += std::max(m_EmissionModule.burstMaxCount[j], 0);
        bursts = std::max(bursts, run);
    }
    estimate += bursts;
    if (!(estimate > 0.0))
        return 0;
    return estimate >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(estimate);
}

namespace
{
// The systems on the way down from the prewarming system: two systems naming each other (or a
// longer ring) would otherwise be followed without end.
struct SubEmitterPath
{
    const ParticleSystem* system;
    const SubEmitterPath* parent;

    bool Contains(const Object* object) const
    {
        for (const SubEmitterPath* at = this; at != nullptr; at = at->parent)
            if (at->system == object)
                return true;
        return false;
    }
};
} // namespace

float ParticleSystem::GetMaxSubEmitterLifetime(float time) const
{
    struct Walk
    {
        static float Longest(const ParticleSystem& system, float time, const SubEmitterPath& path)
        {
            float longest = 0.0f;
            for (const SubEmitterData& entry : system.m_SubModule->subEmitters)
            {
                Object* object = entry.emitter.Resolve();
                if (object == nullptr || !object->IsDerivedFrom<ParticleSystem>() || path.Contains(object))
                    continue;
                const ParticleSystem& sub = *static_cast<ParticleSystem*>(object);
                const float sum = time + sub.m_InitialModule->startLifetime.FindMinMaxValue().y;
                const SubEmitterPath next = {&sub, &path};
                longest = std::max({longest, sum, Longest(sub, sum, next)});
            }
            return longest;
        }
    };
    const SubEmitterPath root = {this, nullptr};
    return Walk::Longest(*this, time, root);
}

bool ParticleSystem::ComputePrewarmTime(float inputTime, float& simulateTime)
{
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    ParticleSystemRuntimeState& state = *m_State;
    const float F = GetParticleFixedDeltaTime();
    const float D = settings.lengthInSec;
    const float L = m_InitialModule->startLifetime.FindMinMaxValue().y;
    if (!settings.looping && L + D < inputTime)
        return false;
    const float S = m_SubModule->enabled ? GetMaxSubEmitterLifetime(L) : 0.0f;
    const float longest = std::max(S, L);
    // Without a positive fixed step the walk below would not advance.
    if (!(F > 0.0f))
        return false;
    const float phase = std::fmod(inputTime, F);
    float r = inputTime - longest - phase;
    simulateTime = (phase + longest) / std::max(settings.simulationSpeed, 0.001f);
    const float before = r;
    if (r < 0.0f)
        r += D * std::ceil(-r / D);
    state.time = std::fmod(r, D);
    const float end = std::fabs(before) + r;
    if (!(r + F > r) || !(end + F > end))
    {
        LogErrorMessage(
            FormatString("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' "
                         "is likely a too large value. (instance %d)",
                         GetInstanceID()));
        return false;
    }
    ParticleSystemEmissionState scratch;
    scratch.Restart(static_cast<uint32_t>(settings.randomSeed));
    if (m_EmissionModule.enabled)
    {
        for (float at = r; at + 1e-4f < end; at += F)
        {
            const float from = std::fmod(at, D), to = std::fmod(at + F, D);
            m_EmissionModule.CalculateEmissionOverDistance(scratch, Vector3f(0, 0, 0), from, F, D);
            uint32_t spread = 0;
            m_EmissionModule.CalculateEmission(scratch, spread, from, to, D);
        }
    }
    const float accumulator = scratch.emissionRemainder;
    state.emissionState.emissionRemainder = (before < 0.0f ? 1.0f - accumulator : accumulator) + 1e-4f;
    return true;
}

void ParticleSystem::FinishUpdate()
{
    const int32_t ownID = GetInstanceID();
    DispatchParticleMessages();
    // A script called by the messages may have destroyed this system's object (the destruction
    // waits for the end of the messages, but not for the rest of this finish).
    if (Object::IDToPointer(ownID) != this)
        return;
    if (m_State->subEmitterEventCount != 0)
        EmitQueuedSubEmitterEvents();
    if (m_SubModule->enabled)
        for (size_t i = 0; i < m_SubEmitterSystems.size(); ++i)
            if (Object::IDToPointer(m_SubEmitterIDs[i]) == m_SubEmitterSystems[i])
                m_SubEmitterSystems[i]->m_ShapeModule.Clear();
    if (m_TrailModule->enabled)
        m_TrailModule->UpdateVertexCount(*m_Particles);
    ReleaseSubEmitterFrameData();
    CollisionModule::Clear(*m_State);
    LightsModule::Clear(*m_State);
    ExternalForcesModule::Clear(*m_State);
    m_ShapeModule.Clear();
    if (m_LightsModule->enabled)
    {
        m_LightsModule->FinishNodes();
        RegisterLightCallback();
    }
    if (ParticleSystemRenderer* renderer = GetRenderer())
    {
        Vector3f center, extents;
        GetWorldBounds(center, extents);
        SetParticleRendererBounds(*renderer, Matrix4x4f::identity, center, extents);
    }
    if (m_State->scalingModeChanged)
    {
        m_State->scalingModeChanged = false;
        GameObject* go = GetGameObjectPtr();
        if (Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
            transform->SendTransformChanged(Transform::kScaleChanged);
    }
}

void ParticleSystem::UpdateNow(int32_t flags, float seconds)
{
    PrepareUpdate(seconds, flags);
    Update(flags, static_cast<int64_t>(GetParticleCount()), seconds);
    FinishUpdate();
}
