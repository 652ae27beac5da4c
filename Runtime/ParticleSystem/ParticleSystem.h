#pragma once
// ParticleSystem: the component that emits and simulates the particles of one game object. It
// owns the main settings, the twenty-one modules, the particle storage and the runtime state;
// plays, stops, pauses, clears and prewarms; and joins the manager's list of systems that the
// frame update simulates in jobs (ParticleSystemManager).
//
//     ParticleSystem* ps = go->QueryComponent<ParticleSystem>();
//     ps->GetMainSettings().looping = false;
//     ps->Play(true);                                // with prewarm when it is set
//     ps->UpdateNow(0, 1.0f / 60.0f);                // one update on this thread
//     size_t alive = ps->GetParticleCount();
//     ps->Stop(true);                                // emission off, live particles go on
//
// Main thread only, except the update itself, which the manager runs in a job.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleModules/ClampVelocityModule.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/EmissionModule.h"
#include "Runtime/ParticleModules/ExternalForcesModule.h"
#include "Runtime/ParticleModules/ForceModule.h"
#include "Runtime/ParticleModules/InheritVelocityModule.h"
#include "Runtime/ParticleModules/InitialModule.h"
#include "Runtime/ParticleModules/LightsModule.h"
#include "Runtime/ParticleModules/NoiseModule.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleModules/ParticleSystemState.h"
#include "Runtime/ParticleModules/RotationBySpeedModule.h"
#include "Runtime/ParticleModules/RotationModule.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/SizeModule.h"
#include "Runtime/ParticleModules/SubModule.h"
#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleModules/TriggerModule.h"
#include "Runtime/ParticleModules/UVModule.h"
#include "Runtime/ParticleModules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

class ActiveLights;
class ParticleSystemRenderer;
struct CameraDepthRecord;
struct LightCullingParameters;
struct ParticleRenderValues;

// What a rendering job reads of a system: the storage and the nine modules of the render values,
// kept alive by one reference of the storage's count while the job runs, even past the system.
struct ParticleRenderGroup
{
    ParticleSystemParticles* particles = nullptr;
    InitialModule* initial = nullptr;
    SizeModule* size = nullptr;
    RotationModule* rotation = nullptr;
    ColorModule* color = nullptr;
    UVModule* uv = nullptr;
    SizeBySpeedModule* sizeBySpeed = nullptr;
    RotationBySpeedModule* rotationBySpeed = nullptr;
    ColorBySpeedModule* colorBySpeed = nullptr;
    TrailModule* trail = nullptr;
};
// Drops the job's reference; the last one frees the modules and the storage.
void ReleaseParticleRenderGroup(ParticleRenderGroup& group);

class ParticleSystem : public Component
{
    QUELLIN_OBJECT_CLASS(ParticleSystem, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Update flags.
    enum
    {
        kUpdateFixedTimeStep = 1, // sub-steps of the fixed delta time
        kUpdateProcedural = 2,
    };
    // Simulate flags.
    enum
    {
        kSimulateFixedTimeStep = 1,
        kSimulateRestart = 2,
    };

    ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    static void InitializeClass();
    static void CleanupClass();

    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void CleanupBeforeDestroy() override;

    // Playback.
    void Play(bool allowPrewarm);
    void Stop(bool keepAlive);
    void Pause();
    void Clear();
    void Simulate(int32_t flags, float seconds);
    bool IsStopped() const;
    bool IsAlive() const;
    bool IsPaused() const { return m_State->playState == kParticleSystemPaused; }
    bool IsPlaying() const { return m_State->playState == kParticleSystemPlaying; }
    bool CanSimulateAt(double now) const;
    bool IsPlayingWhenVisible(double now) const;

    // The highest system up the hierarchy through parents that have one (this one when the
    // parent has none).
    ParticleSystem* GetRootSystem();
    void SetPlayOnAwakeInHierarchy(bool playOnAwake);

    // Centre and extents of the particles in world space.
    void GetWorldBounds(Vector3f& center, Vector3f& extents) const;

    // The transform moved: the bounds follow it until the next update.
    void OnTransformChanged(int32_t flags);

    // Visibility from the renderer.
    void BecameVisible();
    void BecameInvisible();

    // The three phases of one update, and all three on this thread.
    void PrepareUpdate(float deltaTime, int32_t flags);
    void Update(int32_t flags, int64_t collisionBudget, float deltaTime);
    void FinishUpdate();
    void UpdateNow(int32_t flags, float seconds);

    // The particles one loop keeps alive at most (rate × lifetime plus the largest run of bursts
    // within one lifetime), computed in floating point and clamped before conversion.
    uint32_t EstimateMaxParticles() const;
    // The time a prewarm must simulate for an input time; false when it cannot (not looping and
    // the time lies past duration plus lifetime, or the float steps no longer advance).
    bool ComputePrewarmTime(float inputTime, float& simulateTime);
    // max(S, L) of prewarm: the lifetimes of this system and its sub-emitters (a system already
    // on the path is not followed again).
    float GetMaxSubEmitterLifetime(float time) const;
    bool CanUseProceduralMode() const;
    // The optional particle arrays the enabled modules and the renderer need this update.
    void UpdateOptionalArrays();
    // The step of an update: the fixed delta time, or the scaled time split by the largest step.
    static float GetStepTime(bool useFixed, float scaledTime);

    // Script-facing accessors.
    bool GetLoop() const { return m_MainSettings->looping; }
    void SetLooping(bool looping) { m_MainSettings->looping = looping; }
    float GetDuration() const { return m_MainSettings->lengthInSec; }
    float GetStartLifetime() const { return m_InitialModule->startLifetime.scalar; }
    float GetStartDelay() const { return m_MainSettings->startDelay.scalar; }
    void SetStartDelay(float value) { m_MainSettings->startDelay.SetScalar(value); }
    void SetStartSize(float value) { m_InitialModule->startSize.SetScalar(value); }
    float GetSimulationSpeed() const { return m_MainSettings->simulationSpeed; }
    void SetSimulationSpeed(float value) { m_MainSettings->simulationSpeed = value; }

    size_t GetParticleCount() const { return m_Particles->GetParticleCount(); }
    ParticleSystemParticles& GetParticles() { return *m_Particles; }
    ParticleSystemMainSettings& GetMainSettings() { return *m_MainSettings; }
    const ParticleSystemMainSettings& GetMainSettings() const { return *m_MainSettings; }
    ParticleSystemRuntimeState& GetState() { return *m_State; }
    const ParticleSystemRuntimeState& GetState() const { return *m_State; }
    InitialModule& GetInitialModule() { return *m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    const EmissionModule& GetEmissionModule() const { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    InheritVelocityModule& GetInheritVelocityModule() { return *m_InheritVelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    NoiseModule& GetNoiseModule() { return *m_NoiseModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    TriggerModule& GetTriggerModule() { return *m_TriggerModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    LightsModule& GetLightsModule() { return *m_LightsModule; }
    TrailModule& GetTrailModule() { return *m_TrailModule; }

    // Simulation pieces (the update, and the tests that check them one by one).
    void UpdateIncremental(int32_t flags, float step);
    void SimulateStep(size_t fromIndex, float h);
    void UpdateModulesIncremental(size_t fromIndex, size_t endIndex, const float dt[4]);
    void UpdateModulesPostSimulation(size_t fromIndex, const float dt[4]);
    void EmitParticles(uint32_t count, uint32_t spreadCount, float t1, float left, float backlog);
    // Room for count new particles from the first multiple of 4 at or above the count (bounded
    // by the budget): returns that start and sets emitted.
    size_t AllocateNewParticles(uint32_t count, size_t& emitted);
    void StartParticles(size_t fromIndex, size_t emitted, uint32_t spreadCount, float t1, float left, float backlog,
                        bool worldSpaceBatch);
    void StartSpeedAndInheritVelocity(size_t fromIndex, size_t endIndex, float t1, bool worldSpaceBatch);
    void UpdateLifetimes(size_t fromIndex, float h);
    void KillParticle(size_t index);
    void UpdateBounds();
    // The procedural path: the step's emission kept as a record (its count clamped so that all
    // records stay within the particle budget; none when that leaves 0), and the particles
    // rebuilt from all records in closed form.
    void AddEmissionRecord(uint32_t count, uint32_t spreadCount, float t1, float left);
    void UpdateProcedural();
    const dynamic_array<ParticleEmissionRecord>& GetEmissionRecords() const { return m_EmissionRecords; }
    // The box every particle of a procedural system stays in: the start speeds along the shape
    // over the longest lifetime, gravity, the velocity and force modules' reach.
    void CalculateProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax) const;
    void ResetModuleSeeds();

    // Sub-emitters. The preparation gathers the usable sub-emitter systems into this update's
    // records and sizes the event queue; the update's passes record events; the finish hands
    // them to their systems.
    void GatherSubEmitterStates();
    // The room the event queue needs for an update of deltaTime (at most 1024; 0 when the step
    // is below 1e-4 or there are no sub-emitters).
    uint32_t EstimateSubEmitterEvents(float deltaTime, int32_t flags) const;
    void EmitQueuedSubEmitterEvents();
    // Emits one event's particles into this system (a sub-emitter).
    void EmitFromSubEmitterEvent(const SubEmitterEvent& event);
    // A sub-emitter without particles is played with its own emission off.
    void PlayAsSubEmitter();
    // The sub-emitter systems of this update, in the records' order.
    const dynamic_array<ParticleSystem*>& GetSubEmitterSystems() const { return m_SubEmitterSystems; }
    // Appends at most one event for the particle to the update's queue: kind 0 birth (counts from
    // the snapshot's rates over t1 of the particle's age, t2 of step, t3 of duration), 1 collision
    // and 2 death (the snapshot's first burst); dropped when the queue is full.
    static void RecordSubEmitterEvent(ParticleSystemEmissionState& emission, const ParticleSystemState& snapshot,
                                      const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                                      const ParticleSystemParticles& particles, int32_t kind, int32_t index,
                                      size_t particleIndex, float t1, float t2, float t3);
    // The particle's position and total velocity in world space.
    static void GetParticleWorldPositionAndVelocity(Vector3f& position, Vector3f& velocity,
                                                    const ParticleSystemMainSettings& settings,
                                                    const ParticleSystemRuntimeState& state,
                                                    const ParticleSystemParticles& particles, size_t index);
    // After an update: "OnParticleCollision" once per receiver of the collision events (to this
    // system's game object and to the receiver's), "OnParticleTrigger" to this system's game
    // object, then the ages clamped and the trigger lists emptied.
    void DispatchParticleMessages();

    // One more reference for a rendering job (ReleaseParticleRenderGroup drops it).
    ParticleRenderGroup AcquireRenderGroup();
    // The drawn colour, size and sheet frame of every particle: the stored values through the
    // enabled colour, size and texture-sheet modules, in that order.
    static void EvaluateRenderValues(const ParticleRenderGroup& modules, const ParticleSystemParticles& particles,
                                     ParticleRenderValues& renderValues);

    // The last post-simulation passes: the lights module's and the trail module's, each when
    // enabled; with the trail module off, every trail history is emptied instead.
    void UpdateLightsAndTrails(size_t fromIndex, const float dt[4]);
    // The light-gathering callback: added once, when a system with lights finishes an update,
    // and removed when the manager goes.
    static void RegisterLightCallback();
    static void UnregisterLightCallback();
    // For one camera and light type: the lights of every system with the lights module on whose
    // renderer the camera sees.
    static void GatherParticleLights(const CameraDepthRecord& depth, const LightCullingParameters& parameters,
                                     ActiveLights& active, int64_t& counter, int32_t lightType);

    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void AddToManager();
    void RemoveFromManager();

    // Collision cadence (the manager's budget distribution).
    int32_t lastCollisionQuality;
    int32_t collisionPeriod;
    int32_t collisionCountdown;
    int32_t collisionBudget;
    float frameDeltaTime;

private:
    friend class ParticleSystemManager;
    friend struct ParticleSystemState;
    void ReleaseSubEmitterFrameData();
    // The death sub-emitters' events of the particle at index (before it is removed).
    void RecordDeathEvents(size_t index);
    void Cleanup();
    void EnsureRenderer();
    void ComputeEmitterMatrices();
    bool ComputeLocalToWorld(Matrix4x4f& localToWorld, Vector3f& emitterScale, Vector3f& simulationScale) const;
    void ClearParticles();
    void ConsumeStartDelay(float& time);
    void Cull();
    float EvaluateStartDelay() const;
    // Lengths of the emission matrix used for the start of particles.
    const Matrix4x4f& GetEmitMatrix() const;
    ParticleSystemRenderer* GetRenderer() const;

    ParticleSystemParticles* m_Particles;
    ParticleSystemMainSettings* m_MainSettings;
    ParticleSystemRuntimeState* m_State;
    InitialModule* m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule;
    RotationModule* m_RotationModule;
    ColorModule* m_ColorModule;
    UVModule* m_UVModule;
    VelocityModule* m_VelocityModule;
    InheritVelocityModule* m_InheritVelocityModule;
    ForceModule* m_ForceModule;
    ExternalForcesModule* m_ExternalForcesModule;
    ClampVelocityModule* m_ClampVelocityModule;
    NoiseModule* m_NoiseModule;
    SizeBySpeedModule* m_SizeBySpeedModule;
    RotationBySpeedModule* m_RotationBySpeedModule;
    ColorBySpeedModule* m_ColorBySpeedModule;
    CollisionModule* m_CollisionModule;
    TrailModule* m_TrailModule;
    TriggerModule* m_TriggerModule;
    SubModule* m_SubModule;
    LightsModule* m_LightsModule;
    dynamic_array<ParticleEmissionRecord> m_EmissionRecords;
    // This update's sub-emitters (with their identifiers, checked again before delivery) and
    // their event queue, from the preparation to the finish.
    dynamic_array<ParticleSystemState> m_SubEmitterStates;
    dynamic_array<ParticleSystem*> m_SubEmitterSystems;
    dynamic_array<int32_t> m_SubEmitterIDs;
    dynamic_array<SubEmitterEvent> m_SubEmitterEvents;
    // The emission frame of a sub-emitter event while its particles start (null otherwise).
    const Matrix4x4f* m_EmitMatrixOverride;
    int32_t m_ManagerIndex;
};
void RegisterClass_ParticleSystem();
