#pragma once
// The Director: DirectorPlayer binds the output of a root playable into a PlayableGraph; the one
// DirectorManager keeps the registered graphs, advances their clocks and, in seven update phases
// of the player loop, runs the prepare traversal of each binding (in worker jobs when no script
// takes part) and then the players' batch callbacks.
//
//     class Player : public DirectorPlayer { ... };   // GetBatchCallbacks, OnTopologyChanged
//     player.Play(GetHandle(root).record, nullptr);
//     DirectorManager& director = GetDirectorManager();
//     director.SetFrameTimes({deltaTime, unscaledDeltaTime, fixedDeltaTime, timeScale});
//     director.UpdatePerFrameTimes();
//     director.ProcessFrame(2);

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Director/Playable.h"

#include <cstdint>
#include <vector>

class AtomicStack;
class DirectorPlayer;
struct PlayableGraph;

struct PlayerBatchRecord
{
    PlayableGraph* graph;
    DirectorPlayer* player;
    int32_t port;
    Playable* playable;
};

using PlayerBatchCallback = void (*)(const std::vector<PlayerBatchRecord>& records);

struct PlayerBatchCallbackRequest
{
    PlayerBatchCallback callback;
    int32_t phase;
};

enum
{
    kDirectorPhaseCount = 7
};

enum DirectorTimeUpdateMode : uint32_t
{
    kDirectorTimeScaled = 0,
    kDirectorTimeGame = 1,
    kDirectorTimeUnscaled = 2,
    kDirectorTimeManual = 3,
};

struct PlayableGraph
{
    uint32_t timeUpdateMode = kDirectorTimeGame;
    std::vector<DirectorPlayer*> players;
    std::vector<Playable*> rootPlayables;
    std::vector<uint64_t> topologyHashes;
    std::vector<int32_t> outputPorts;
    FrameData frameData;
    bool evaluateInJobs = true;
    uint32_t frameFlags = 0; // bit 0: the topology of some binding changed this frame
    ScriptObject* userData = nullptr;
    uint32_t updatePhase = 2;
    bool started = false;
    bool deleteWhenUnregistered = false;
    uint32_t userDataHandle = 0;

    // Binds the playable's output; logs and changes nothing for a null playable or player.
    void Bind(Playable* playable, DirectorPlayer* player, int32_t port, ScriptObject* userDataObject);
};

// The behaviour that plays a graph (class 320, abstract: the Animator is one). It stores nothing
// of its own; its subclasses say which managers they join.
class DirectorPlayer : public Behaviour
{
    QUELLIN_OBJECT_CLASS(DirectorPlayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    DirectorPlayer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DirectorPlayer() override;

    static constexpr int32_t kClassID = 320;

    virtual void GetBatchCallbacks(std::vector<PlayerBatchCallbackRequest>& list);
    virtual void OnTopologyChanged(const FrameData&, Playable*, int32_t) {}
    virtual void OnGraphHook() {}
    virtual uint32_t GetTimeUpdateMode() const { return kDirectorTimeGame; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void Play(PlayableHandleRecord* record, ScriptObject* userData);
    virtual void Stop();
    virtual void ApplyUpdatePhase();

    // Unregisters the graphs only this player plays, then stops (before destruction).
    void CleanupBeforeDestroy() override;

    PlayableGraph* GetGraph() const { return m_Graph; }

    // Runs the process traversal of every record: the plain player's phase-2 batch work.
    static void ProcessFrameBatch(const std::vector<PlayerBatchRecord>& records);

private:
    void ReleaseGraphs();

    PlayableGraph* m_Graph = nullptr;
};

template<class TransferFunction>
void DirectorPlayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void RegisterClass_DirectorPlayer();

struct DirectorFrameTimes
{
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.0f;
    float timeScale = 1.0f;
};

class DirectorManager
{
public:
    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    struct EvaluationEntry
    {
        PlayableGraph* graph;
        DirectorPlayer* player;
        int32_t port;
        Playable* playable;
        uint64_t topologyHash;
    };
    struct BatchEntry
    {
        PlayerBatchCallback callback;
        std::vector<PlayerBatchRecord> records;
    };

    // Registers now, or at the start of the next pass when a pass is running.
    void RegisterGraph(PlayableGraph* graph);
    void UnregisterGraph(PlayableGraph* graph);
    // Unregistered (and freed when marked) at the start of the next pass.
    void QueueGraphRemoval(PlayableGraph* graph);

    void UpdateTime(PlayableGraph* graph, double deltaTime);
    void SetFrameTimes(const DirectorFrameTimes& times) { m_Times = times; }
    // The first director place of a frame: the pool refill, then every per-frame graph's clock.
    void UpdatePerFrameTimes();
    // Every fixed step while the world plays.
    void UpdateFixedTimes();
    void ProcessFrame(int32_t phase);
    // Drains the pending removals and destructions and forgets the callback lookups.
    void ExitPlayMode();

    bool IsProcessing() const { return m_Processing; }
    const std::vector<EvaluationEntry>& GetJobEntries(int32_t phase) const { return m_JobEntries[phase]; }
    const std::vector<EvaluationEntry>& GetMainThreadEntries(int32_t phase) const { return m_MainEntries[phase]; }
    const std::vector<BatchEntry>& GetBatchEntries(int32_t phase) const { return m_Batches[phase]; }
    const std::vector<PlayableGraph*>& GetPerFrameGraphs() const { return m_PerFrameGraphs; }
    const std::vector<PlayableGraph*>& GetFixedStepGraphs() const { return m_FixedStepGraphs; }

private:
    void DrainQueues();
    void Register(PlayableGraph* graph);
    static void EvaluateEntry(EvaluationEntry& entry);
    static void EvaluateJob(void* data, uint32_t index);
    static void UpdatePerFrameJob(void* data, uint32_t index);
    static void UpdateFixedJob(void* data, uint32_t index);

    std::vector<EvaluationEntry> m_JobEntries[kDirectorPhaseCount];
    std::vector<EvaluationEntry> m_MainEntries[kDirectorPhaseCount];
    std::vector<BatchEntry> m_Batches[kDirectorPhaseCount];
    std::vector<PlayableGraph*> m_PerFrameGraphs;
    std::vector<PlayableGraph*> m_FixedStepGraphs;
    bool m_Processing = false;
    DirectorFrameTimes m_Times;
    AtomicStack* m_PendingRemovals;
    AtomicStack* m_PendingRegistrations;
};

// The process's manager, created on first use.
DirectorManager& GetDirectorManager();
