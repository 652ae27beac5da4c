#pragma once
// The GI kit's update manager: systems, probe sets, lights and the environment, changed through
// an ordered command queue that the manager's solve thread ("EnlightenSolve") executes, and
// solved in parallel on the host's thread group.
//
//     Enlighten::UpdateManagerProperties properties;
//     properties.m_ThreadGroup = group;                        // host's IThreadGroup, or null
//     auto* manager = new (Geo::AlignedMalloc(sizeof(Enlighten::MultithreadCpuUpdateManager), 16))
//         Enlighten::MultithreadCpuUpdateManager(properties);
//     Enlighten::BaseSystem* system = manager->AllocateSystem(inputWorkspace, visibility);
//     manager->EnqueueAddSystem(system);
//     system->SetSolutionSpace(manager->AllocateSystemSolutionSpace(core, irradiance, directional, 6));
//     manager->Update();                                       // queued after the add
//     manager->FlushCommands();
//     manager->StopWorker();
//     manager->Release();
//
// What the solver computes: AMBIENT LIGHTING ONLY. Each system's output texel receives the
// irradiance of the emissive environment (its order-2 spherical-harmonics projection evaluated
// at the texel's normal) plus the direct, unshadowed contribution of every light, and each probe
// set receives the environment's spherical harmonics. A texel without a normal (a core whose
// m_RadiosityPrecomp block does not hold one OutputTexel per output texel) takes the
// environment's average plus a quarter of each directional light (the mean cosine over the
// sphere); positional lights need the texel's position and skip it. There is NO bounce transport: albedo,
// emission and visibility data are kept and updated but do not change the output, and the
// worker-property scales other than the indirect output scale have no effect.
//
// Output encodings:
// - irradiance (output format 6): 8-bit RGBM, linear colour = rgb / 255 x (alpha / 255) x 5;
// - directionality: rgb = dominant incoming direction x 0.5 + 0.5, alpha = its strength (0-1);
// - probes: 27 floats per probe, channel-major (red 0-8, green 9-17, blue 18-26), coefficients in
//   the order 1, y, z, x, xy, yz, 3z^2 - 1, xz, x^2 - y^2 with the cosine lobe folded in, scaled
//   so that a uniform environment of radiance L gives coefficient 0 = L and all others 0.
// Cube faces of an environment are +X, -X, +Y, -Y, +Z, -Z; texel (row i, column j) of face f has
// its float4 at 4 x (f x n^2 + i x n + j); with u = (2j + 1) / n - 1, v = (2i + 1) / n - 1 the
// directions are +X (1, -v, -u), -X (-1, -v, u), +Y (u, 1, v), -Y (u, -1, -v), +Z (u, -v, 1),
// -Z (-u, -v, -1).
//
// Threads: the manager, its allocations and queries belong to the host's main thread; commands
// run on the solve thread in queueing order; a system's output is written by the thread-group
// workers, then committed on the solve thread (BaseSystem::CommitOutput).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/Geo.h"

namespace Enlighten
{
class BaseSystem;
class BaseProbeSet;
class CpuSystem;
class MultithreadCpuWorker;
class MultithreadCpuUpdateManager;
struct SystemSolutionSpace;

// ---- Thread group (implemented by the host) ---------------------------------------------------

// Work the kit spreads over the thread group: each worker calls ExecuteStep until it answers
// false (no more work for that worker) or the task's stop query says stop.
class TaskWorkerContext
{
public:
    virtual ~TaskWorkerContext() = default;
    virtual bool ExecuteStep(int32_t workerIndex) = 0;
};

class IThreadGroupStop
{
public:
    virtual ~IThreadGroupStop() = default;
    virtual bool ShouldStop() const = 0;
};

// One per worker; the array handed to RunTasks has GetNumThreads() entries.
struct ThreadGroupTask
{
    TaskWorkerContext* m_WorkerContext = nullptr;
    const IThreadGroupStop* m_Stop = nullptr;
    int32_t m_WorkerIndex = 0;
};
static_assert(sizeof(ThreadGroupTask) == 24, "task records are 24 bytes");

// The kit's per-thread work step: true while the worker has more to do.
bool ExecuteTaskStep(TaskWorkerContext* context, int32_t workerIndex);

class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void StartThreads() = 0;
    virtual void StopThreads() = 0;
    virtual int32_t GetNumThreads() const = 0;
    // Runs tasks[i] on worker i and returns when all are done.
    virtual void RunTasks(ThreadGroupTask* tasks) = 0;
};

// ---- Output textures (implemented by the host) ------------------------------------------------

// Texture format codes of an updater; the only one the kit writes is 3 (8-bit RGBA).
enum : int32_t
{
    kTextureFormatRGBA8 = 3,
};

class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    // First byte of the system's rectangle in the destination image (CPU memory).
    virtual void* GetTextureData() = 0;
    virtual int32_t GetRowPitch() const = 0;
    virtual int32_t GetSlicePitch() const = 0;
    virtual bool IsCpuMemory() const = 0;
    // Around the kit's writes (begin and end of a solve's output, before and after each system).
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void BeginSystem() = 0;
    virtual void EndSystem() = 0;
    virtual bool IsFormatCompatible(int32_t format) const = 0;
};

class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetTextureUpdater() = 0;
};

// ---- Solution space ---------------------------------------------------------------------------

enum : int32_t
{
    kIrradianceOutputFormatRGBM = 6,
    kMaxSolutionSpaces = 4,
};
constexpr float kRgbmRange = 5.0f;

// Output textures (owned from here on: released with the space) and the core they are sized by.
// Made by MultithreadCpuUpdateManager::AllocateSystemSolutionSpace, freed with
// ReleaseSystemSolutionSpace (or by the system that holds it).
struct SystemSolutionSpace
{
    const RadSystemCore* m_Core = nullptr;
    IGpuTexture* m_Irradiance = nullptr;
    IGpuTexture* m_Directionality = nullptr;
    int32_t m_OutputFormat = 0;
    // Input changes seen by the system and the last change a solve covered (solve thread).
    std::atomic<uint32_t> m_InputVersion{1};
    std::atomic<uint32_t> m_SolvedVersion{0};
};
void ReleaseSystemSolutionSpace(SystemSolutionSpace* space);
// True when the last solve covered every input change the space's system has seen.
bool IsSolutionSpaceSettled(const SystemSolutionSpace* space);

// ---- Systems and probe sets -------------------------------------------------------------------

class BaseSystem : public Geo::IGeoReleasable
{
public:
    const Geo::GeoGuid& GetId() const { return m_Id; }

    // Called from any thread; takes over the space (the old one at that index is released).
    void SetSolutionSpace(SystemSolutionSpace* space, int32_t index = 0);
    // -1 when the system has none.
    int32_t GetCurrentSolutionSpaceIndex() const;
    SystemSolutionSpace* GetCurrentSolutionSpace() const;
    // Releases the space at index and clears the slot (the current index moves to the lowest
    // slot still holding one, or -1).
    void ReleaseSolutionSpace(int32_t index);

    // Setters the host's set-parameter commands name.
    void SetEnvironment(Geo::GeoGuid environmentId);
    void SetAlbedoData(const SystemAlbedoData* data);
    Geo::GeoGuid GetEnvironment() const { return m_Environment; }

    const InputWorkspace* GetInputWorkspace() const { return m_InputWorkspace; }
    const PrecomputedVisibilityData* GetVisibilityData() const { return m_Visibility; }
    // Linear average albedo and emission of the clusters last handed over (zero before).
    void GetAverageAlbedo(float out[4]) const;
    void GetAverageEmission(float out[4]) const;

    // Solve thread: flags new input so the next update solves the system again.
    void MarkInputChanged();

    // Solve thread, after the workers wrote a solve's output. The kit commits the output object
    // and, when it holds new output, runs the follow-up; hosts that watch the output override it
    // and call CommitSolutionOutput / FinishOutputCommit themselves.
    virtual void CommitOutput();

protected:
    BaseSystem();
    ~BaseSystem() override;
    // True (once) when a solve wrote output since the last commit.
    bool CommitSolutionOutput();
    // Counts committed outputs (GetCommittedOutputCount).
    void FinishOutputCommit();

public:
    uint32_t GetCommittedOutputCount() const { return m_CommittedOutputs.load(); }
    // Kit internals, used by the manager.
    void InitialiseSystem(const Geo::GeoGuid& id, const InputWorkspace* workspace,
                          const PrecomputedVisibilityData* visibility);
    void NotifyOutputWritten() { m_OutputPending.store(true); }

private:
    Geo::GeoGuid m_Id;
    Geo::GeoGuid m_Environment = Geo::GeoGuid::Invalid();
    const InputWorkspace* m_InputWorkspace = nullptr;
    const PrecomputedVisibilityData* m_Visibility = nullptr;
    SystemSolutionSpace* m_Spaces[kMaxSolutionSpaces] = {};
    int32_t m_CurrentSpace = -1;
    float m_AverageAlbedo[4] = {};
    float m_AverageEmission[4] = {};
    mutable std::atomic<bool> m_Lock{false}; // guards the space slots
    std::atomic<bool> m_OutputPending{false};
    std::atomic<uint32_t> m_CommittedOutputs{0};

    void Lock() const;
    void Unlock() const;
};

// The kit's CPU system: what the update manager's system factory makes.
class CpuSystem : public BaseSystem
{
public:
    CpuSystem() = default;
    // Runs the destructor and frees the memory through the kit allocator.
    void Release() override;

protected:
    ~CpuSystem() override = default;
};

struct ProbeSetOutputProperties
{
    bool m_Use8BitOutput = false;    // only float output is supported
    int32_t m_NumShCoefficients = 9; // 1, 4 or 9 per channel
    float* m_Output = nullptr;       // 27 floats per probe record
    int32_t m_OutputCapacity = 0;    // probe records available at m_Output
};

class BaseProbeSet : public Geo::IGeoReleasable
{
public:
    // Runs the destructor and frees through the kit allocator.
    void Release() override;

    const Geo::GeoGuid& GetId() const { return m_Id; }
    int32_t GetNumProbes() const { return m_NumProbes; }
    void SetEnvironment(Geo::GeoGuid environmentId);
    Geo::GeoGuid GetEnvironment() const { return m_Environment; }
    // Reads and clears the flag that a solve wrote new output.
    bool TakeOutputUpdated() { return m_OutputUpdated.exchange(false); }

    // Kit internals.
    BaseProbeSet(const RadProbeSetCore* core, const ProbeSetOutputProperties& output);
    void MarkInputChanged() { m_InputVersion.fetch_add(1); }
    void SolveEnvironment(const float* shCoefficients27);
    bool NeedsSolve() const { return m_InputVersion.load() != m_SolvedVersion.load(); }

private:
    ~BaseProbeSet() override = default;

    Geo::GeoGuid m_Id;
    Geo::GeoGuid m_Environment = Geo::GeoGuid::Invalid();
    int32_t m_NumProbes = 0;
    ProbeSetOutputProperties m_Output;
    std::atomic<uint32_t> m_InputVersion{1};
    std::atomic<uint32_t> m_SolvedVersion{0};
    std::atomic<bool> m_OutputUpdated{false};
};

// ---- Lights -----------------------------------------------------------------------------------

enum LightType : int32_t
{
    kLightDirectional = 0,
    kLightPoint = 1,
    kLightSpot = 2,
};

// Light falloff: the attenuation at 16 normalised distances (distance / range), entry k at
// kFalloffKnots[k]: 1, 0.8, 0.68138516, 0.53452247, 0.44320264, 0.37796447, 0.32732683,
// 0.2857143, 0.25, 0.21821789, 0.18898223, 0.1611646, 0.13363062, 0.10482848, 0.071428575, 0.
// Between knots the attenuation is linear; beyond the range it is 0. The defaults are
// (1 - t^2)^2, so the last entry (at the light) is 1.
struct LightFalloffTable
{
    static const float kFalloffKnots[16];
    float m_Values[16];
    LightFalloffTable();
    // Attenuation at distance / range in [0, 1]; 0 beyond.
    float Evaluate(float normalisedDistance) const;
};

struct DirectionalLight
{
    float m_Colour[4];    // linear, premultiplied by intensity
    float m_Direction[4]; // the direction the light travels (toward the lit surfaces)
};

struct PointLight
{
    float m_Colour[4];
    float m_Direction[4];
    float m_Position[4];
    float m_Radius;
    LightFalloffTable m_Falloff;
};

struct Spotlight
{
    float m_Colour[4];
    float m_Direction[4];
    float m_Position[4];
    float m_Radius;
    LightFalloffTable m_Falloff;
    float m_ConeAngle;  // full cone, radians
    float m_InnerAngle; // full inner cone of undiminished intensity, radians
};

enum : int32_t
{
    kLightFlagEnabled = 1,
    kLightFlagAffectsSystems = 2,
    kLightFlagAffectsProbes = 4,
    kLightFlagsAll = 7,
};

// What an update-light command hands the worker.
struct LightUpdateRecord
{
    Geo::GeoGuid m_Id;
    const void* m_Light = nullptr; // DirectionalLight, PointLight or Spotlight by m_Type
    int32_t m_Type = 0;
    int32_t m_Flags = 0;
    uint8_t m_Visible = 1;
    uint8_t m_Reserved = 0;
};

// ---- Commands ---------------------------------------------------------------------------------

class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(MultithreadCpuWorker* worker) = 0;
};

template<class Object, class Parameter>
struct ParameterSetterOf
{
    typedef void (Object::*Type)(Parameter);
};
// Large parameters are handed over by address.
template<class Object>
struct ParameterSetterOf<Object, SystemAlbedoData>
{
    typedef void (Object::*Type)(const SystemAlbedoData*);
};

// Looks the object up by GUID on the worker and calls the setter; no object, nothing happens.
template<class Object, class Parameter>
class SetParameterCommand : public Command
{
public:
    typedef typename ParameterSetterOf<Object, Parameter>::Type Setter;
    SetParameterCommand(const Geo::GeoGuid& target, const Parameter& parameter, Setter setter)
        : m_Target(target), m_Parameter(parameter), m_Setter(setter)
    {
    }
    void Execute(MultithreadCpuWorker* worker) override;

private:
    Geo::GeoGuid m_Target;
    Parameter m_Parameter;
    Setter m_Setter;
};

template<class Light>
class UpdateLightCommandGeneric : public Command
{
public:
    UpdateLightCommandGeneric(const Light& light, const Geo::GeoGuid& id, int32_t type, int32_t flags,
                              uint8_t visible = 1, uint8_t reserved = 0)
        : m_Light(light), m_Id(id), m_Type(type), m_Flags(flags), m_Visible(visible), m_Reserved(reserved)
    {
    }
    void Execute(MultithreadCpuWorker* worker) override;

private:
    Light m_Light;
    Geo::GeoGuid m_Id;
    int32_t m_Type;
    int32_t m_Flags;
    uint8_t m_Visible;
    uint8_t m_Reserved;
};

// ---- Worker -----------------------------------------------------------------------------------

// Worker-side settings (defaults as listed). m_MaxUpdatesOutstanding bounds the updates queued
// and not yet solved; the busy query answers true when that many are outstanding.
struct UpdateManagerWorkerProperties
{
    int32_t m_MaxUpdatesOutstanding = 1;
    float m_IndirectOutputScale = 1.0f; // scales every output
    float m_BounceScale = 0.9f;
    float m_TemporalCoherenceThreshold = 1.0f;
    float m_ProbeTemporalCoherenceThreshold = 0.0625f;
    float m_EnvironmentScale = 1.0f;
    int32_t m_UpdateCounterLimit = 0;
    uint8_t m_FreezeSystems = 0;
    uint8_t m_FreezeProbeSets = 0;
    uint8_t m_UpdateSystems = 1;
    uint8_t m_UpdateProbeSets = 1;
    uint8_t m_UpdateCubeMaps = 1;
    uint8_t m_Resend = 0; // the host's own mark
};

class MultithreadCpuWorker
{
public:
    // Whether commands go through the queue (true while the solve thread runs); when false the
    // caller executes a command at once.
    bool IsQueuingCommands() const { return m_Queuing.load(); }
    // Copies the command into the command buffer (under its lock), commits it and wakes the
    // solve thread. Command must be copy-constructible.
    template<class T>
    void EnqueueCommand(const T& command)
    {
        void* memory = ReserveCommand(sizeof(T), alignof(T));
        if (memory == nullptr)
            return;
        CommitCommand(new (memory) T(command));
    }

    // Registry lookups (solve thread, or the caller of an unqueued command): the sorted GUID
    // arrays searched from the middle with a shrinking step; null when absent.
    BaseSystem* FindSystem(const Geo::GeoGuid& id) const;
    BaseProbeSet* FindProbeSet(const Geo::GeoGuid& id) const;

    // Adds or replaces a light.
    void UpdateLight(const LightUpdateRecord& record);
    void RemoveLight(const Geo::GeoGuid& id);

    // The search the registries use over a sorted array: the index of id, or -1.
    static int32_t FindSorted(const Geo::GeoGuid* sorted, int32_t count, const Geo::GeoGuid& id);

private:
    friend class MultithreadCpuUpdateManager;
    MultithreadCpuWorker();
    ~MultithreadCpuWorker();
    void* ReserveCommand(size_t size, size_t alignment);
    void CommitCommand(Command* command);

    struct State;
    State* m_State;
    std::atomic<bool> m_Queuing{false};
};

template<class Object, class Parameter>
void SetParameterCommand<Object, Parameter>::Execute(MultithreadCpuWorker* worker)
{
    Object* object = nullptr;
    if constexpr (std::is_base_of_v<BaseProbeSet, Object>)
        object = worker->FindProbeSet(m_Target);
    else
        object = worker->FindSystem(m_Target);
    if (object == nullptr)
        return;
    if constexpr (std::is_same_v<Parameter, SystemAlbedoData>)
    {
        Parameter copy = m_Parameter;
        (object->*m_Setter)(&copy);
    }
    else
        (object->*m_Setter)(m_Parameter);
}

template<class Light>
void UpdateLightCommandGeneric<Light>::Execute(MultithreadCpuWorker* worker)
{
    LightUpdateRecord record;
    record.m_Id = m_Id;
    record.m_Light = &m_Light;
    record.m_Type = m_Type;
    record.m_Flags = m_Flags;
    record.m_Visible = m_Visible;
    record.m_Reserved = m_Reserved;
    worker->UpdateLight(record);
}

// ---- Update manager ---------------------------------------------------------------------------

struct UpdateManagerProperties
{
    int32_t m_IrradianceOutputFormat = kIrradianceOutputFormatRGBM;
    int32_t m_CubemapOutputFormat = kIrradianceOutputFormatRGBM;
    int32_t m_OutputFormatByteOrder = 1;
    int32_t m_SolveType = 1;
    int32_t m_MaxSystemsPerTask = 4;       // systems a worker solves per step
    IThreadGroup* m_ThreadGroup = nullptr; // null: the solve thread solves alone
    int32_t m_WorkerThreadAffinity = -1;
    int32_t m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    void* m_StatsProfile = nullptr;
    void* m_Limiter = nullptr;
    void* m_ThreadCreationCommand = nullptr;
};

class MultithreadCpuUpdateManager : public Geo::IGeoReleasable
{
public:
    // Starts the solve thread and, through it, the thread group.
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    // Runs the destructor and frees through the kit allocator.
    void Release() override;
    // Stops the worker when still running, releases every system, probe set and environment and
    // then the thread group (StopThreads, Release).
    ~MultithreadCpuUpdateManager() override;

    // Queues one update: the commands queued before it run first, then every system and probe set
    // with new input is solved (as far as the update counter allows) and its output committed.
    virtual void Update();
    virtual bool IsMultithreaded() const { return true; }
    virtual const void* GetProfile() const { return m_Profile; }
    // The system factory; hosts return their own CpuSystem subclass (kit allocator).
    virtual CpuSystem* CreateCpuSystem();

    // Returns when every command queued so far has run (at once when the worker is stopped).
    void FlushCommands();
    // Runs what is queued, then stops the solve thread; commands then execute on the caller.
    void StopWorker();
    bool IsBusy() const;
    MultithreadCpuWorker* GetWorker() { return m_Worker; }

    void EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    // -1: unlimited; n >= 0: every object takes at most n more solves.
    void EnqueueSetUpdateCounter(int32_t updates);

    // A system for the workspace (GUID = the workspace's); null for a null workspace.
    BaseSystem* AllocateSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility);
    // The textures belong to the kit from here on, also when the call fails (they are released).
    // Null, with "SetGpuTexture: incompatible texture format" for a texture whose updater refuses
    // the format the output needs, or without message for a null core or output format other than 6.
    SystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance,
                                                     IGpuTexture* directionality, int32_t irradianceOutputFormat);
    // Null for a null core, 8-bit output, a coefficient count other than 1, 4 or 9, a null output
    // or a capacity short of the core's probe count.
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, const ProbeSetOutputProperties& output);

    // False for a null object (the manager takes over an accepted one; a later add with the same
    // GUID replaces and releases it).
    bool EnqueueAddSystem(BaseSystem* system);
    void EnqueueRemoveSystem(const Geo::GeoGuid& id);
    void EnqueueReleaseSolutionSpace(const Geo::GeoGuid& systemId, int32_t index);
    bool EnqueueAddProbeSet(BaseProbeSet* probeSet);
    void EnqueueRemoveProbeSet(const Geo::GeoGuid& id);
    void EnqueueRemoveLight(const Geo::GeoGuid& id);
    // data: 6 faces of faceSize^2 float4 texels (linear RGBA); copied when the command runs, so the
    // caller keeps it unchanged until then.
    void EnqueueUpdateEnvironment(const Geo::GeoGuid& id, int32_t faceSize, const float* data);
    void EnqueueRemoveEnvironment(const Geo::GeoGuid& id);
    // Every system, probe set and cube map solves again.
    void EnqueueSetAllObjectsDirty();

    // Whether the worker holds the system now (main thread).
    bool FindSystemById(const Geo::GeoGuid& id) const;
    // Updates solved so far (for tests and statistics).
    uint32_t GetCompletedUpdateCount() const;

private:
    struct Solver;
    MultithreadCpuWorker* m_Worker;
    Solver* m_Solver;
    UpdateManagerProperties m_Properties;
    const void* m_Profile = nullptr;
};
} // namespace Enlighten
