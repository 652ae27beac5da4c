#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(ParticleSystem, 198, "", false, &ParticleSystem::InitializeClass, nullptr,
                            &ParticleSystem::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

namespace
{
// The separately allocated records: the particles label, 16-byte aligned.
template<class T>
T* NewParticleObject()
{
    void* memory = LabeledNew(sizeof(T), kMemParticles, 16, __FILE__, __LINE__);
    return new (memory) T();
}

template<class T>
void DeleteParticleObject(T*& object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabeledDelete(object, kMemParticles);
    object = nullptr;
}

ParticleSystem* SystemOf(Transform& transform)
{
    GameObject* go = transform.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

void OnTransformChangedMessage(Component* receiver, int32_t, MessageData& data)
{
    static_cast<ParticleSystem*>(receiver)->OnTransformChanged(data.GetInt());
}

// The shape module's mesh changed or goes: a job of the system may be sampling the triangles,
// so the jobs finish before the cache is touched.
void SyncBeforeMeshNotice()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(false);
}

void OnDidModifyMeshMessage(Component* receiver, int32_t, MessageData&)
{
    SyncBeforeMeshNotice();
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().UpdateMeshCache();
}

void OnDidModifyMeshDeleteMessage(Component* receiver, int32_t, MessageData&)
{
    SyncBeforeMeshNotice();
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().InvalidateMeshCache();
}
} // namespace

ParticleSystem::ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , lastCollisionQuality(0)
    , collisionPeriod(0)
    , collisionCountdown(0)
    , collisionBudget(0)
    , frameDeltaTime(1.0f)
    , m_EmissionRecords(kMemParticles)
    , m_SubEmitterStates(kMemParticles)
    , m_SubEmitterSystems(kMemParticles)
    , m_SubEmitterIDs(kMemParticles)
    , m_SubEmitterEvents(kMemParticles)
    , m_EmitMatrixOverride(nullptr)
    , m_ManagerIndex(-1)
{
    m_State = NewParticleObject<ParticleSystemRuntimeState>();
    m_MainSettings = NewParticleObject<ParticleSystemMainSettings>();
    m_InitialModule = NewParticleObject<InitialModule>();
    m_SizeModule = NewParticleObject<SizeModule>();
    m_RotationModule = NewParticleObject<RotationModule>();
    m_ColorModule = NewParticleObject<ColorModule>();
    m_UVModule = NewParticleObject<UVModule>();
    m_VelocityModule = NewParticleObject<VelocityModule>();
    m_InheritVelocityModule = NewParticleObject<InheritVelocityModule>();
    m_ForceModule = NewParticleObject<ForceModule>();
    m_ExternalForcesModule = NewParticleObject<ExternalForcesModule>();
    m_ClampVelocityModule = NewParticleObject<ClampVelocityModule>();
    m_NoiseModule = NewParticleObject<NoiseModule>();
    m_SizeBySpeedModule = NewParticleObject<SizeBySpeedModule>();
    m_RotationBySpeedModule = NewParticleObject<RotationBySpeedModule>();
    m_ColorBySpeedModule = NewParticleObject<ColorBySpeedModule>();
    m_CollisionModule = NewParticleObject<CollisionModule>();
    m_TriggerModule = NewParticleObject<TriggerModule>();
    m_SubModule = NewParticleObject<SubModule>();
    m_LightsModule = NewParticleObject<LightsModule>();
    m_TrailModule = NewParticleObject<TrailModule>();
    m_Particles = NewParticleObject<ParticleSystemParticles>();
}

ParticleSystem::~ParticleSystem()
{
    Cleanup();
}

void ParticleSystem::Cleanup()
{
    RemoveFromManager();
    m_ShapeModule.Clear();
    m_ShapeModule.Cleanup();
    // An update whose finish never ran (a frame without time) leaves its wind sources.
    ExternalForcesModule::Clear(*m_State);
    LightsModule::Clear(*m_State);
    DeleteParticleObject(m_State);
    DeleteParticleObject(m_MainSettings);
    DeleteParticleObject(m_VelocityModule);
    DeleteParticleObject(m_InheritVelocityModule);
    DeleteParticleObject(m_ForceModule);
    DeleteParticleObject(m_ExternalForcesModule);
    DeleteParticleObject(m_ClampVelocityModule);
    DeleteParticleObject(m_CollisionModule);
    DeleteParticleObject(m_NoiseModule);
    DeleteParticleObject(m_TriggerModule);
    DeleteParticleObject(m_SubModule);
    DeleteParticleObject(m_LightsModule);
    if (m_Particles == nullptr)
        return;
    // A rendering job that still holds the render group frees it when it ends.
    ParticleRenderGroup group = {m_Particles,          m_InitialModule, m_SizeModule,        m_RotationModule,
                                 m_ColorModule,        m_UVModule,      m_SizeBySpeedModule, m_RotationBySpeedModule,
                                 m_ColorBySpeedModule, m_TrailModule};
    m_Particles = nullptr;
    m_InitialModule = nullptr;
    m_SizeModule = nullptr;
    m_RotationModule = nullptr;
    m_ColorModule = nullptr;
    m_UVModule = nullptr;
    m_SizeBySpeedModule = nullptr;
    m_RotationBySpeedModule = nullptr;
    m_ColorBySpeedModule = nullptr;
    m_TrailModule = nullptr;
    ReleaseParticleRenderGroup(group);
}

ParticleRenderGroup ParticleSystem::AcquireRenderGroup()
{
    m_Particles->refCount.fetch_add(1, std::memory_order_acq_rel);
    return {m_Particles,          m_InitialModule, m_SizeModule,        m_RotationModule,
            m_ColorModule,        m_UVModule,      m_SizeBySpeedModule, m_RotationBySpeedModule,
            m_ColorBySpeedModule, m_TrailModule};
}

void ReleaseParticleRenderGroup(ParticleRenderGroup& group)
{
    if (group.particles == nullptr)
        return;
    if (group.particles->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
    {
        group = ParticleRenderGroup();
        return;
    }
    DeleteParticleObject(group.color);
    DeleteParticleObject(group.colorBySpeed);
    DeleteParticleObject(group.initial);
    DeleteParticleObject(group.rotation);
    DeleteParticleObject(group.rotationBySpeed);
    DeleteParticleObject(group.size);
    DeleteParticleObject(group.sizeBySpeed);
    DeleteParticleObject(group.uv);
    DeleteParticleObject(group.trail);
    DeleteParticleObject(group.particles);
    group = ParticleRenderGroup();
}

void ParticleSystem::InitializeClass()
{
    RegisterAllowNameConversion("ParticleSystem", "speed", "simulationSpeed");
    CreateParticleSystemManager();
    GetMessageHandler().RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnTransformChanged,
                                                &OnTransformChangedMessage, nullptr);
    GetMessageHandler().RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnDidModifyMesh, &OnDidModifyMeshMessage,
                                                nullptr);
    GetMessageHandler().RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnDidModifyMeshDelete,
                                                &OnDidModifyMeshDeleteMessage, nullptr);
    InstallParticleSystemFrameCallbacks();
    RegisterParticleSystemAnimationBinding();
}

void ParticleSystem::CleanupClass()
{
    RemoveParticleSystemFrameCallbacks();
    DestroyParticleSystemManager();
    CleanupParticleSystemAnimationBinding();
}

void ParticleSystem::ResetToDefaults()
{
    Super::ResetToDefaults();
    EnsureRenderer();
    m_MainSettings->Reset();
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        m_MainSettings->randomSeed = static_cast<int32_t>(manager->NextSeed());
    m_InitialModule->Reset();
    m_ShapeModule.Reset();
    m_EmissionModule.Reset();
    m_SizeModule->Reset();
    m_RotationModule->Reset();
    m_ColorModule->Reset();
    m_UVModule->Reset();
    m_VelocityModule->Reset();
    m_InheritVelocityModule->Reset();
    m_ForceModule->Reset();
    m_ExternalForcesModule->Reset();
    m_ClampVelocityModule->Reset();
    m_NoiseModule->Reset();
    m_SizeBySpeedModule->Reset();
    m_RotationBySpeedModule->Reset();
    m_ColorBySpeedModule->Reset();
    m_CollisionModule->Reset();
    m_TriggerModule->Reset();
    m_SubModule->Reset();
    m_LightsModule->Reset();
    m_TrailModule->Reset();
}

void ParticleSystem::EnsureRenderer()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || GetRenderer() != nullptr)
        return;
    EngineString error;
    AddComponentChecked(*go, kParticleSystemRendererClassID, nullptr, &error);
    if (!error.empty())
        LogErrorMessage(FormatString("%s", error.c_str()));
}

ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? FindParticleSystemRenderer(*go) : nullptr;
}

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(ParticleSystemMainSettings::kParticleSystemVersion);
    const int32_t scalingModeBefore = m_MainSettings->scalingMode;
    m_MainSettings->Transfer(transfer);
    m_MainSettings->CheckConsistency();
    transfer.Transfer(*m_InitialModule, "InitialModule");
    m_InitialModule->CheckConsistency();
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    m_ShapeModule.CheckConsistency();
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    m_EmissionModule.CheckConsistency();
    transfer.Transfer(*m_SizeModule, "SizeModule");
    transfer.Transfer(*m_RotationModule, "RotationModule");
    transfer.Transfer(*m_ColorModule, "ColorModule");
    transfer.Transfer(*m_UVModule, "UVModule");
    m_UVModule->CheckConsistency();
    transfer.Transfer(*m_VelocityModule, "VelocityModule");
    transfer.Transfer(*m_InheritVelocityModule, "InheritVelocityModule");
    m_InheritVelocityModule->CheckConsistency();
    transfer.Transfer(*m_ForceModule, "ForceModule");
    transfer.Transfer(*m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocityModule, "ClampVelocityModule");
    m_ClampVelocityModule->CheckConsistency();
    transfer.Transfer(*m_NoiseModule, "NoiseModule");
    m_NoiseModule->CheckConsistency();
    transfer.Transfer(*m_SizeBySpeedModule, "SizeBySpeedModule");
    m_SizeBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_RotationBySpeedModule, "RotationBySpeedModule");
    m_RotationBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_ColorBySpeedModule, "ColorBySpeedModule");
    m_ColorBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_CollisionModule, "CollisionModule");
    m_CollisionModule->CheckConsistency();
    transfer.Transfer(*m_TriggerModule, "TriggerModule");
    m_TriggerModule->CheckConsistency();
    transfer.Transfer(*m_SubModule, "SubModule");
    transfer.Transfer(*m_LightsModule, "LightsModule");
    m_LightsModule->CheckConsistency();
    transfer.Transfer(*m_TrailModule, "TrailModule");
    m_TrailModule->CheckConsistency();
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        m_State->proceduralCapable = CanUseProceduralMode();
        m_State->proceduralInvalid = true;
        if (m_MainSettings->scalingMode != scalingModeBefore)
            m_State->scalingModeChanged = true;
        // Version 1 kept the inherited share in the initial module.
        if (transfer.IsVersionSmallerOrEqual(1) && m_InitialModule->inheritVelocity > 0.0f)
        {
            m_InheritVelocityModule->enabled = true;
            m_InheritVelocityModule->curve.SetConstantScalar(m_InitialModule->inheritVelocity);
        }
    }
}

void ParticleSystem::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (mode == 16) // a binding's refresh: nothing to restart
        return;
    const uint32_t seed = static_cast<uint32_t>(m_MainSettings->randomSeed);
    m_InitialModule->InitSeed(seed);
    m_ShapeModule.InitSeed(this, seed);
    m_CollisionModule->InitSeed(seed);
    m_LightsModule->InitSeed(seed);
    m_ForceModule->InitSeed(seed);
    m_NoiseModule->InitScrollOffset();
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || mode == 0)
        return;
    ComputeEmitterMatrices();
    m_State->maxSizeSeen = 0.0f;
    m_State->proceduralInvalid = false;
    m_State->keep3DRotation = false;
    m_State->keep3DSize = false;
    if (IsWorldPlaying() && m_MainSettings->playOnAwake)
        Play(true);
    if (GetParticleCount() != 0 || IsPlayingWhenVisible(GetParticleCurrentTime()))
        AddToManager();
}

void ParticleSystem::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(true);
    Stop(false);
    RemoveFromManager();
}

void ParticleSystem::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(true);
    RemoveFromManager();
}

float ParticleSystem::EvaluateStartDelay() const
{
    return m_MainSettings->startDelay.Evaluate(
        0.0f, RandomFromParticleSeed(static_cast<uint32_t>(m_MainSettings->randomSeed), 0));
}

void ParticleSystem::ResetModuleSeeds()
{
    const uint32_t seed = static_cast<uint32_t>(m_MainSettings->randomSeed);
    m_InitialModule->ResetSeed(seed);
    m_ShapeModule.ResetSeed(seed);
    m_CollisionModule->ResetSeed(seed);
    m_LightsModule->ResetSeed(seed);
    m_ForceModule->ResetSeed(seed);
    m_NoiseModule->ResetScrollOffset();
    for (const SubEmitterData& entry : m_SubModule->subEmitters)
    {
        Object* object = entry.emitter.Resolve();
        if (object == nullptr || object == this || !object->IsDerivedFrom<ParticleSystem>())
            continue;
        ParticleSystem& sub = *static_cast<ParticleSystem*>(object);
        const uint32_t subSeed = static_cast<uint32_t>(sub.m_MainSettings->randomSeed);
        sub.m_InitialModule->ResetSeed(subSeed);
        sub.m_ShapeModule.ResetSeed(subSeed);
        sub.m_CollisionModule->ResetSeed(subSeed);
        sub.m_LightsModule->ResetSeed(subSeed);
        sub.m_ForceModule->ResetSeed(subSeed);
        sub.m_NoiseModule->ResetScrollOffset();
    }
}

void ParticleSystem::Play(bool allowPrewarm)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    ParticleSystemRuntimeState& state = *m_State;
    if (state.needRestart)
    {
        if (m_MainSettings->autoRandomSeed)
            m_MainSettings->randomSeed = static_cast<int32_t>(GetParticleSystemManager().NextSeed());
        state.playState = kParticleSystemPlaying;
        if (m_MainSettings->prewarm)
        {
            if (allowPrewarm && m_MainSettings->looping)
                Simulate(kSimulateFixedTimeStep | kSimulateRestart, 0.0f);
        }
        else
        {
            state.delayRemaining = EvaluateStartDelay();
        }
        state.time = 0.0f;
        state.loopCount = 0;
        state.proceduralInvalid = false;
        state.keep3DRotation = false;
        state.keep3DSize = false;
        state.proceduralCapable = CanUseProceduralMode();
        state.accumulatedTime = 0.0f;
        state.emissionState.Restart(static_cast<uint32_t>(m_MainSettings->randomSeed));
        ResetModuleSeeds();
    }
    state.playState = kParticleSystemPlaying;
    state.stopEmitting = false;
    state.firstFrame = true;
    state.needRestart = false;
    if (state.culled && state.proceduralCapable && !state.proceduralInvalid)
    {
        // Still culled: the renderer gets the bounds the system can reach, so that the camera
        // sees it again when they come into view.
        ComputeEmitterMatrices();
        UpdateBounds();
        if (ParticleSystemRenderer* renderer = GetRenderer())
        {
            Vector3f center, extents;
            GetWorldBounds(center, extents);
            SetParticleRendererBounds(*renderer, Matrix4x4f::identity, center, extents);
        }
        Cull();
        return;
    }
    AddToManager();
}

void ParticleSystem::Stop(bool keepAlive)
{
    m_State->needRestart = true;
    m_State->stopEmitting = true;
    m_State->stopTime = GetParticleCurrentTime();
    // A procedural update keeps its particles as emission records until it rebuilds them.
    if (!keepAlive || (GetParticleCount() == 0 && m_EmissionRecords.empty()))
        Clear();
}

void ParticleSystem::ClearParticles()
{
    ParticleSystemParticles& p = *m_Particles;
    p.ResizeArrays(0);
    p.triggerInsideList.clear();
    p.triggerOutsideList.clear();
    p.triggerEnterList.clear();
    p.triggerExitList.clear();
    p.triggerBits.ClearAll();
    m_EmissionRecords.clear();
    m_State->cullTime = 0.0;
    m_State->stopTime = 0.0;
}

void ParticleSystem::Clear()
{
    ClearParticles();
    if (m_State->stopEmitting)
        m_State->playState = kParticleSystemStopped;
    UpdateBounds();
}

void ParticleSystem::Pause()
{
    m_State->playState = kParticleSystemPaused;
    m_State->needRestart = false;
    RemoveFromManager();
}

void ParticleSystem::ConsumeStartDelay(float& time)
{
    float& delay = m_State->delayRemaining;
    if (delay > 0.0f)
    {
        const float left = std::max(time - delay, 0.0f);
        delay = std::max(delay - time, 0.0f);
        time = left;
    }
}

void ParticleSystem::Simulate(int32_t flags, float seconds)
{
    ParticleSystemRuntimeState& state = *m_State;
    const int32_t updateFlags = (flags & kSimulateFixedTimeStep) != 0 ? kUpdateFixedTimeStep : 0;
    if ((flags & kSimulateRestart) == 0)
    {
        state.playState = kParticleSystemPlaying;
        UpdateNow(updateFlags, seconds);
        state.playState = kParticleSystemPaused;
        state.needRestart = false;
        RemoveFromManager();
        return;
    }
    ResetModuleSeeds();
    state.needRestart = true;
    state.stopEmitting = true;
    state.stopTime = GetParticleCurrentTime();
    Clear();
    Play(false);
    const bool simple = seconds == 0.0f || !m_MainSettings->looping;
    float input = 0.0f;
    if (simple)
    {
        input = seconds;
        if (state.time == 0.0f)
            ConsumeStartDelay(input);
    }
    float simulateTime = 0.0f;
    if (!ComputePrewarmTime(input, simulateTime))
    {
        state.needRestart = true;
        state.stopEmitting = true;
        state.stopTime = GetParticleCurrentTime();
        Clear();
        return;
    }
    const bool procedural = state.proceduralCapable && !state.proceduralInvalid;
    UpdateNow(kUpdateFixedTimeStep | (procedural ? kUpdateProcedural : 0), simulateTime);
    if (!simple)
        UpdateNow(kUpdateFixedTimeStep, seconds);
    state.playState = kParticleSystemPaused;
    state.needRestart = false;
    RemoveFromManager();
}

bool ParticleSystem::CanSimulateAt(double now) const
{
    const ParticleSystemRuntimeState& state = *m_State;
    const float lifetime = m_InitialModule->startLifetime.scalar;
    if (!m_MainSettings->looping && (now - state.cullTime + state.time) > m_MainSettings->lengthInSec + lifetime)
        return false;
    if (state.stopEmitting && (now - state.stopTime) > lifetime)
        return false;
    return true;
}

bool ParticleSystem::IsStopped() const
{
    if (m_State->culled && !CanSimulateAt(GetParticleCurrentTime()))
        return true;
    return m_State->playState == kParticleSystemStopped;
}

bool ParticleSystem::IsAlive() const
{
    if (m_State->culled && !CanSimulateAt(GetParticleCurrentTime()))
        return false;
    return m_State->playState != kParticleSystemStopped || GetParticleCount() != 0;
}

bool ParticleSystem::IsPlayingWhenVisible(double now) const
{
    return m_State->playState == kParticleSystemPlaying && (!m_State->culled || CanSimulateAt(now));
}

void ParticleSystem::Cull()
{
    if (!IsWorldPlaying())
        return;
    m_State->culled = true;
    m_State->cullTime = GetParticleCurrentTime();
    RemoveFromManager();
}

void ParticleSystem::BecameInvisible()
{
    ParticleSystemRuntimeState& state = *m_State;
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer == nullptr || !IsParticleRendererInScene(*renderer) || state.culled || !state.proceduralCapable ||
        state.proceduralInvalid)
        return;
    Cull();
}

void ParticleSystem::BecameVisible()
{
    ParticleSystemRuntimeState& state = *m_State;
    if (!state.culled)
        return;
    state.culled = false;
    const double now = GetParticleCurrentTime();
    if (!IsPlayingWhenVisible(now) || !IsWorldPlaying())
        return;
    if (!CanSimulateAt(now))
    {
        state.needRestart = true;
        state.stopEmitting = true;
        state.stopTime = now;
        Clear();
        return;
    }
    const bool stopEmitting = state.stopEmitting;
    const double stopTime = state.stopTime;
    const float length = m_MainSettings->lengthInSec;
    auto reduce = [&](double seconds) {
        return static_cast<float>(m_MainSettings->looping ? std::fmod(seconds, static_cast<double>(length)) : seconds);
    };
    auto simulate = [&](float seconds) {
        state.playState = kParticleSystemPlaying;
        UpdateNow(kUpdateFixedTimeStep, seconds);
        state.playState = kParticleSystemPaused;
    };
    if (stopTime > state.cullTime)
    {
        state.stopEmitting = false;
        simulate(reduce(stopTime - state.cullTime));
        state.stopEmitting = true;
        simulate(reduce(now - stopTime));
    }
    else
    {
        simulate(reduce(now - state.cullTime));
    }
    state.needRestart = false;
    Play(true);
    state.stopEmitting = stopEmitting;
    state.stopTime = stopTime;
}

ParticleSystem* ParticleSystem::GetRootSystem()
{
    ParticleSystem* root = this;
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        ParticleSystem* system = SystemOf(*parent);
        if (system == nullptr)
            break;
        root = system;
    }
    return root;
}

void ParticleSystem::SetPlayOnAwakeInHierarchy(bool playOnAwake)
{
    m_MainSettings->playOnAwake = playOnAwake;
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (ParticleSystem* child = SystemOf(transform->GetChild(i)))
            child->SetPlayOnAwakeInHierarchy(playOnAwake);
}

void ParticleSystem::OnTransformChanged(int32_t flags)
{
    GetParticleSystemManager().SyncJobs(false);
    if ((flags & 0x40) != 0 && (flags & 0x10) == 0)
    {
        ParticleSystem* root = GetRootSystem();
        root->SetPlayOnAwakeInHierarchy(root->m_MainSettings->playOnAwake);
    }
    GameObject* go = GetGameObjectPtr();
    ParticleSystemRenderer* renderer = GetRenderer();
    if (go == nullptr || !go->IsActiveInHierarchy() || renderer == nullptr)
        return;
    // The bounds of the last update carried by the transform's motion since; the update's own
    // matrices stay as they are (the next update measures the emitter's motion from them).
    Matrix4x4f now;
    Vector3f emitterScale, simulationScale;
    ComputeLocalToWorld(now, emitterScale, simulationScale);
    Matrix4x4f moved;
    MultiplyMatrices4x4(now, m_State->worldToLocal, moved);
    Vector3f center, extents;
    GetWorldBounds(center, extents);
    SetParticleRendererBounds(*renderer, moved, center, extents);
}

void ParticleSystem::AddToManager()
{
    if (m_ManagerIndex != -1)
        return;
    ParticleSystemManager& manager = GetParticleSystemManager();
    if (manager.systems.size() == manager.systems.capacity())
        manager.systems.reserve(std::max<size_t>(1, manager.systems.capacity() * 2));
    m_ManagerIndex = static_cast<int32_t>(manager.systems.size());
    manager.systems.push_back(this);
    const uint64_t wanted = std::min<uint64_t>(
        {EstimateMaxParticles(), 50000u, static_cast<uint64_t>(std::max(m_InitialModule->maxNumParticles, 0))});
    m_Particles->Reserve(static_cast<size_t>((wanted + 31) & ~uint64_t(31)));
}

void ParticleSystem::RemoveFromManager()
{
    if (m_ManagerIndex == -1)
        return;
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager != nullptr)
    {
        dynamic_array<ParticleSystem*>& systems = manager->systems;
        ParticleSystem* last = systems.back();
        systems[m_ManagerIndex] = last;
        last->m_ManagerIndex = m_ManagerIndex;
        systems.pop_back();
    }
    m_ManagerIndex = -1;
}

bool ParticleSystem::ComputeLocalToWorld(Matrix4x4f& localToWorld, Vector3f& emitterScale,
                                         Vector3f& simulationScale) const
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return false;
    switch (m_MainSettings->scalingMode)
    {
        case kScalingModeHierarchy:
            localToWorld = transform->GetLocalToWorldMatrix();
            emitterScale = Vector3f(1, 1, 1);
            simulationScale = transform->GetWorldScaleLossy();
            break;
        case kScalingModeLocal:
        {
            const Vector3f scale = transform->GetLocalScale();
            Matrix4x4f scaling;
            scaling.SetScale(scale);
            const Matrix4x4f noScale = transform->GetLocalToWorldMatrixNoScale();
            MultiplyMatrices4x4(noScale, scaling, localToWorld);
            emitterScale = Vector3f(1, 1, 1);
            simulationScale = scale;
            break;
        }
        default:
            localToWorld = transform->GetLocalToWorldMatrixNoScale();
            emitterScale = transform->GetWorldScaleLossy();
            simulationScale = Vector3f(1, 1, 1);
            break;
    }
    return true;
}

void ParticleSystem::ComputeEmitterMatrices()
{
    ParticleSystemRuntimeState& state = *m_State;
    if (!ComputeLocalToWorld(state.localToWorld, state.emitterScale, state.simulationScale))
        return;
    state.emitterMatrix = state.localToWorld;
    if (m_MainSettings->moveWithTransform == kSimulationSpaceCustom)
    {
        Object* object = m_MainSettings->moveWithCustomTransform.Resolve();
        if (object != nullptr && object->IsDerivedFrom<Transform>())
        {
            const Matrix4x4f customWorldToLocal = static_cast<Transform*>(object)->GetWorldToLocalMatrix();
            MultiplyMatrices4x4(customWorldToLocal, state.localToWorld, state.emitterMatrix);
        }
    }
    if (!Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal))
        state.worldToLocal = Matrix4x4f::identity;
    state.emitterPosition = state.localToWorld.GetPosition();
}

const Matrix4x4f& ParticleSystem::GetEmitMatrix() const
{
    if (m_EmitMatrixOverride != nullptr)
        return *m_EmitMatrixOverride;
    return m_MainSettings->moveWithTransform == kSimulationSpaceLocal ? Matrix4x4f::identity : m_State->emitterMatrix;
}

void ParticleSystem::GetWorldBounds(Vector3f& center, Vector3f& extents) const
{
    const ParticleSystemRuntimeState& state = *m_State;
    center = (state.worldBoundsMin + state.worldBoundsMax) * 0.5f;
    extents = (state.worldBoundsMax - state.worldBoundsMin) * 0.5f;
    if (m_MainSettings->moveWithTransform == kSimulationSpaceWorld)
        return;
    const Matrix4x4f& m = state.localToWorld;
    const Vector3f c = m.MultiplyPoint3(center);
    Vector3f e;
    for (int r = 0; r < 3; ++r)
        e[r] = std::fabs(m.Get(r, 0)) * extents.x + std::fabs(m.Get(r, 1)) * extents.y +
               std::fabs(m.Get(r, 2)) * extents.z;
    center = c;
    extents = e;
}
