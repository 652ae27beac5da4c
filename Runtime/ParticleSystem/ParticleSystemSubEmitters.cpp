// ParticleSystem's sub-emitter path and its messages: the update's sub-emitter records and event
// queue, the recorder, the delivery of the queued events to their systems after the update, and
// the collision and trigger messages to scripts.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"

namespace
{
const uint32_t kMaxSubEmitterEvents = 1024;

Vector3f ParticleVector(const dynamic_array<float>* arrays, size_t i)
{
    return Vector3f(arrays[0][i], arrays[1][i], arrays[2][i]);
}
} // namespace

void ParticleSystemState::CopyFromSystem(const ParticleSystem& system, int32_t inheritProperties)
{
    emission = system.m_EmissionModule;
    startLifetime = system.m_InitialModule->startLifetime.scalar;
    startDelay = system.EvaluateStartDelay();
    duration = system.m_MainSettings->looping ? FLT_MAX : system.m_MainSettings->lengthInSec;
    properties = inheritProperties;
}

void ParticleSystem::ReleaseSubEmitterFrameData()
{
    ParticleSystemRuntimeState& state = *m_State;
    state.subEmitterStates = nullptr;
    state.subEmitterCounts[0] = state.subEmitterCounts[1] = state.subEmitterCounts[2] = 0;
    state.subEmitterEvents = nullptr;
    state.subEmitterEventCount = 0;
    state.subEmitterEventCapacity = 0;
    m_SubEmitterStates.clear();
    m_SubEmitterSystems.clear();
    m_SubEmitterIDs.clear();
    m_SubEmitterEvents.clear();
}

void ParticleSystem::GatherSubEmitterStates()
{
    ReleaseSubEmitterFrameData();
    ParticleSystemRuntimeState& state = *m_State;
    const int room = m_SubModule->GetSubEmitterCount();
    if (room == 0)
        return;
    m_SubEmitterSystems.resize_initialized(static_cast<size_t>(room), nullptr);
    dynamic_array<int32_t> properties(kMemTempAlloc);
    properties.resize_initialized(static_cast<size_t>(room), 0);
    int32_t counts[3] = {0, 0, 0};
    const int total =
        m_SubModule->GetSubEmitters(m_SubEmitterSystems.data(), properties.data(), counts[0], counts[1], counts[2]);
    m_SubEmitterSystems.resize_uninitialized(static_cast<size_t>(total));
    if (total == 0)
        return;
    m_SubEmitterStates.resize_initialized(static_cast<size_t>(total));
    m_SubEmitterIDs.resize_uninitialized(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
    {
        m_SubEmitterStates[i].CopyFromSystem(*m_SubEmitterSystems[i], properties[i]);
        m_SubEmitterIDs[i] = m_SubEmitterSystems[i]->GetInstanceID();
    }
    state.subEmitterStates = m_SubEmitterStates.data();
    for (int k = 0; k < 3; ++k)
        state.subEmitterCounts[k] = counts[k];
}

uint32_t ParticleSystem::EstimateSubEmitterEvents(float deltaTime, int32_t flags) const
{
    const size_t subEmitters = m_SubEmitterStates.size();
    if (subEmitters == 0)
        return 0;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    const ParticleSystemRuntimeState& state = *m_State;
    const float scaled = std::max(settings.simulationSpeed, 0.0f) * deltaTime;
    const float step = GetStepTime((flags & kUpdateFixedTimeStep) != 0, scaled);
    if (!(step >= 1e-4f))
        return 0;
    // The frame's emission simulated on a copy of the counters: the particles alive in each
    // sub-step may each record an event for every sub-emitter.
    ParticleSystemEmissionState emission = state.emissionState;
    uint64_t running = GetParticleCount();
    uint64_t sum = 0;
    auto estimate = [&]() { return static_cast<uint64_t>(subEmitters) * (sum + running + 5); };
    const bool emitting = state.playState == kParticleSystemPlaying && !state.stopEmitting && m_EmissionModule.enabled;
    if (emitting)
        running += m_EmissionModule.CalculateEmissionOverDistance(emission, state.emitterVelocity, state.time, scaled,
                                                                  settings.lengthInSec);
    float accumulated = state.accumulatedTime + scaled;
    float time = state.time;
    // The update itself takes longer sub-steps when much time has piled up: past as many steps
    // as that could take, the full queue is the estimate.
    const int kMaxSteps = 4096;
    int steps = 0;
    while (accumulated >= step && estimate() < kMaxSubEmitterEvents)
    {
        if (++steps > kMaxSteps)
            return kMaxSubEmitterEvents;
        const float t0 = time;
        time += step;
        if (settings.looping && time > settings.lengthInSec)
            time -= settings.lengthInSec;
        if (emitting)
        {
            uint32_t spread = 0;
            running += m_EmissionModule.CalculateEmission(emission, spread, t0, time, settings.lengthInSec);
        }
        sum += running;
        accumulated -= step;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(estimate(), kMaxSubEmitterEvents));
}

void ParticleSystem::GetParticleWorldPositionAndVelocity(Vector3f& position, Vector3f& velocity,
                                                         const ParticleSystemMainSettings& settings,
                                                         const ParticleSystemRuntimeState& state,
                                                         const ParticleSystemParticles& particles, size_t index)
{
    position = ParticleVector(particles.position, index);
    velocity = ParticleVector(particles.velocity, index) + ParticleVector(particles.animatedVelocity, index);
    if (settings.moveWithTransform != kSimulationSpaceWorld)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
}

void ParticleSystem::RecordSubEmitterEvent(ParticleSystemEmissionState& emission, const ParticleSystemState& snapshot,
                                           const ParticleSystemMainSettings& settings,
                                           ParticleSystemRuntimeState& state, const ParticleSystemParticles& particles,
                                           int32_t kind, int32_t index, size_t particleIndex, float t1, float t2,
                                           float t3)
{
    if (state.subEmitterEvents == nullptr)
        return;
    int32_t global = index;
    if (kind >= kSubEmitterCollision)
        global += state.subEmitterCounts[kSubEmitterBirth];
    if (kind >= kSubEmitterDeath)
        global += state.subEmitterCounts[kSubEmitterCollision];

    uint32_t count = 0;
    uint32_t spreadCount = 0;
    if (kind == kSubEmitterBirth)
    {
        const float elapsed = std::max(t1 - t2, 0.0f);
        Vector3f position, velocity;
        GetParticleWorldPositionAndVelocity(position, velocity, settings, state, particles, particleIndex);
        const uint32_t overDistance = snapshot.emission.CalculateEmissionOverDistance(emission, velocity, t1, t2, t3);
        uint32_t spread = 0;
        const uint32_t overTime = snapshot.emission.CalculateEmission(emission, spread, elapsed, t1, t3);
        count = overTime + overDistance;
        if (count == 0)
            return;
        spreadCount = overDistance + spread;
    }
    else
    {
        // The first burst of the sub-emitter, its count drawn between its two limits.
        if (snapshot.emission.GetUsedBurstCount() == 0)
            return;
        const int64_t low = snapshot.emission.burstMinCount[0];
        const int64_t high = snapshot.emission.burstMaxCount[0];
        const uint64_t u = emission.random.Get();
        int64_t drawn;
        if (high >= low)
            drawn = low + static_cast<int64_t>(u % static_cast<uint64_t>(high - low + 1));
        else if (high + 1 < low)
            drawn = low - static_cast<int64_t>(u % static_cast<uint64_t>(low - high - 1));
        else
            drawn = low;
        if (drawn <= 0)
            return;
        count = static_cast<uint32_t>(std::min<int64_t>(drawn, INT32_MAX));
    }
    if (state.subEmitterEventCount >= state.subEmitterEventCapacity)
        return;

    SubEmitterEvent& event = state.subEmitterEvents[state.subEmitterEventCount++];
    event.emission = emission;
    GetParticleWorldPositionAndVelocity(event.position, event.velocity, settings, state, particles, particleIndex);
    const int32_t bits = snapshot.properties;
    event.color = (bits & kSubEmitterInheritColor) ? particles.color[particleIndex] : ColorRGBA32(255, 255, 255, 255);
    if (bits & kSubEmitterInheritSize)
    {
        const float x = particles.size[0][particleIndex];
        event.size = particles.uses3DSize
                         ? Vector3f(x, particles.size[1][particleIndex], particles.size[2][particleIndex])
                         : Vector3f(x, x, x);
    }
    else
    {
        event.size = Vector3f(1, 1, 1);
    }
    event.rotation = Vector3f(0, 0, 0);
    event.axisOfRotation = Vector3f(0, 0, 0);
    if (bits & kSubEmitterInheritRotation)
    {
        const float z = particles.rotation[2][particleIndex];
        event.rotation = particles.uses3DRotation
                             ? Vector3f(particles.rotation[0][particleIndex], particles.rotation[1][particleIndex], z)
                             : Vector3f(z, z, z);
        if (particles.usesAxisOfRotation)
            event.axisOfRotation = ParticleVector(particles.axisOfRotation, particleIndex);
    }
    event.subEmitterIndex = global;
    event.particleCount = static_cast<int32_t>(count);
    event.spreadCount = static_cast<int32_t>(spreadCount);
    event.spreadInterval = t2;
    event.time = t1;
    event.remainingTime = 0.0f;
}

void ParticleSystem::EmitQueuedSubEmitterEvents()
{
    const ParticleSystemRuntimeState& state = *m_State;
    for (uint32_t i = 0; i < state.subEmitterEventCount; ++i)
    {
        const SubEmitterEvent& event = state.subEmitterEvents[i];
        if (event.subEmitterIndex < 0 || static_cast<size_t>(event.subEmitterIndex) >= m_SubEmitterSystems.size())
            continue;
        // A sub-emitter destroyed since the preparation (by a script during the frame) is skipped.
        ParticleSystem* target = m_SubEmitterSystems[event.subEmitterIndex];
        if (Object::IDToPointer(m_SubEmitterIDs[event.subEmitterIndex]) != target)
            continue;
        target->EmitFromSubEmitterEvent(event);
    }
}

void ParticleSystem::PlayAsSubEmitter()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    if (m_State->playState != kParticleSystemPlaying)
    {
        m_State->playState = kParticleSystemPlaying;
        m_State->stopEmitting = true;
    }
    AddToManager();
}

void ParticleSystem::EmitFromSubEmitterEvent(const SubEmitterEvent& event)
{
    if (event.particleCount <= 0)
        return;
    ParticleSystemRuntimeState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_MainSettings;
    ComputeEmitterMatrices();

    // The emission frame: along the parent particle's motion, turned by this emitter's own
    // rotation, at the parent particle's place; in this system's space.
    const float speed = Magnitude(event.velocity);
    const Vector3f d = speed > 1e-5f ? event.velocity / speed : Vector3f(0, 0, 0);
    Quaternionf look(0, 0, 0, 1);
    if (speed > 1e-5f)
        LookRotationToQuaternion(d, Vector3f(0, std::fabs(d.z), 1.0f - std::fabs(d.z)), &look);
    Quaternionf own(0, 0, 0, 1);
    GameObject* go = GetGameObjectPtr();
    if (Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
        own = transform->GetLocalRotation();
    Matrix4x4f frame;
    frame.SetTRS(event.position, look * own, Vector3f(1, 1, 1));
    Vector3f velocity = event.velocity;
    const bool worldSpace = settings.moveWithTransform == kSimulationSpaceWorld;
    if (!worldSpace)
    {
        Matrix4x4f local;
        MultiplyMatrices4x4(state.worldToLocal, frame, local);
        frame = local;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    float time = event.time;
    if (settings.looping && settings.lengthInSec > 0.0f)
        time = std::fmod(time, settings.lengthInSec);

    // The event's particles start with what they inherit, its counters and its frame.
    m_InitialModule->SetCachedState(event.color, event.size, event.rotation, event.axisOfRotation);
    const ParticleSystemEmissionState ownEmission = state.emissionState;
    const Vector3f ownEmitterVelocity = state.emitterVelocity;
    state.emissionState.inverseEmissionAmount = event.emission.inverseEmissionAmount;
    state.emissionState.emissionRemainder = event.emission.emissionRemainder;
    state.emitterVelocity = velocity;
    m_EmitMatrixOverride = &frame;
    UpdateOptionalArrays();
    // The shape's mesh is held until the emitting system's finish clears it.
    if (m_ShapeModule.enabled)
        m_ShapeModule.ResolveMeshSource(state.worldToLocal);
    const size_t start = GetParticleCount();
    size_t emitted = 0;
    const size_t aligned = AllocateNewParticles(static_cast<uint32_t>(event.particleCount), emitted);
    if (emitted != 0)
        StartParticles(aligned, emitted, static_cast<uint32_t>(event.spreadCount), time, event.spreadInterval, 0.0f,
                       true);
    m_EmitMatrixOverride = nullptr;
    state.emissionState = ownEmission;
    state.emitterVelocity = ownEmitterVelocity;
    m_InitialModule->ResetCachedState();
    if (emitted == 0)
        return;

    // Particles that died in their start; the others, still behind the gap, are simulated for
    // the parent's sub-steps that followed the event.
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
    p.ResizeArrays(aligned + alive);
    if (aligned == 0)
    {
        PlayAsSubEmitter();
        state.stopEmitting = true;
        state.stopTime = GetParticleCurrentTime();
    }
    const float F = GetParticleFixedDeltaTime();
    if (F > 1e-4f)
        for (float remaining = event.remainingTime; F <= remaining && p.GetParticleCount() > aligned; remaining -= F)
            SimulateStep(aligned, F);
    p.CloseGap(aligned, start, p.GetParticleCount() - aligned);
}

void ParticleSystem::DispatchParticleMessages()
{
    GameObject* own = GetGameObjectPtr();
    ParticleSystemParticles& p = *m_Particles;
    const uint32_t restrictions = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
    const int32_t ownID = GetInstanceID();
    if (m_CollisionModule->enabled && m_CollisionModule->collisionMessages && own != nullptr)
    {
        // The events are sorted by receiver: one exchange for each run. The list is copied, as
        // the scripts may change the particles.
        dynamic_array<int32_t> receivers(kMemTempAlloc);
        for (size_t i = 0; i < p.collisionEvents.size(); ++i)
            if (i == 0 || p.collisionEvents[i].receiverInstanceID != p.collisionEvents[i - 1].receiverInstanceID)
                receivers.push_back(p.collisionEvents[i].receiverInstanceID);
        for (int32_t id : receivers)
        {
            Object* object = Object::IDToPointer(id);
            if (object == nullptr || !object->IsDerivedFrom<Component>())
                continue;
            GameObject* receiver = static_cast<Component*>(object)->GetGameObjectPtr();
            if (receiver == nullptr)
                continue;
            MessageData toOwn;
            toOwn.SetObject(TypeOf<GameObject>(), receiver);
            own->SendMessageAny(kOnParticleCollision, toOwn);
            // A script may have destroyed this system or the receiver meanwhile.
            if (Object::IDToPointer(ownID) != this || Object::IDToPointer(id) != object)
                break;
            MessageData toReceiver;
            toReceiver.SetObject(TypeOf<GameObject>(), own);
            receiver->SendMessageAny(kOnParticleCollision, toReceiver);
            if (Object::IDToPointer(ownID) != this)
                break;
        }
    }
    if (Object::IDToPointer(ownID) == this && m_TriggerModule->enabled && own != nullptr)
    {
        MessageData none;
        own->SendMessageAny(kOnParticleTrigger, none);
        if (Object::IDToPointer(ownID) == this)
        {
            float* life = p.lifePercent.data();
            for (size_t i = 0; i < p.GetParticleCount(); ++i)
                life[i] = std::min(life[i], ParticleSystemParticles::kMaxLifePercent);
            p.triggerInsideList.clear();
            p.triggerOutsideList.clear();
            p.triggerEnterList.clear();
            p.triggerExitList.clear();
        }
    }
    SetExecutionRestrictions(restrictions);
}
