#include "Runtime/Director/DirectorManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Director/PlayableTraversal.h"
#include "Runtime/Serialize/SerializeTransfer.h"

#include <algorithm>

namespace
{
template<class T, class Pred>
void SwapRemoveIf(std::vector<T>& items, Pred pred)
{
    for (size_t i = 0; i < items.size();)
        if (pred(items[i]))
        {
            items[i] = items.back();
            items.pop_back();
        }
        else
            ++i;
}

bool SwapRemove(std::vector<PlayableGraph*>& graphs, PlayableGraph* graph)
{
    auto found = std::find(graphs.begin(), graphs.end(), graph);
    if (found == graphs.end())
        return false;
    *found = graphs.back();
    graphs.pop_back();
    return true;
}

void PushRequest(AtomicStack* stack, void* payload)
{
    AtomicNode* node = AtomicNode::Create(LabeledMalloc(sizeof(AtomicNode), 16, kMemDirector, 0, __FILE__, __LINE__));
    node->SetData(0, payload);
    stack->Push(node);
}

// The queued payloads, oldest first.
std::vector<void*> PopRequests(AtomicStack* stack)
{
    std::vector<void*> payloads;
    for (AtomicNode* node = stack->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        payloads.push_back(node->GetData(0));
        LabeledFree(node, kMemDirector);
        node = next;
    }
    std::reverse(payloads.begin(), payloads.end());
    return payloads;
}

void FreeGraph(PlayableGraph* graph)
{
    delete graph;
}

void ExitPlayModeCallback()
{
    GetDirectorManager().ExitPlayMode();
}
} // namespace

// PlayableGraph ------------------------------------------------------------------------------

void PlayableGraph::Bind(Playable* playable, DirectorPlayer* player, int32_t port, ScriptObject* userDataObject)
{
    if (playable == nullptr)
    {
        LogErrorMessage("The playable you are trying to bind is null.");
        return;
    }
    if (player == nullptr)
    {
        LogErrorMessage("The player you are trying to bind is null.");
        return;
    }
    players.push_back(player);
    if (port < 0)
        port = playable->GetOutputCount() - 1;
    outputPorts.push_back(port);
    rootPlayables.push_back(playable);
    frameData.updateId = 0;
    const PlayableScriptHooks& hooks = GetPlayableScriptHooks();
    userDataHandle =
        userDataObject != nullptr && hooks.createStrongHandle ? hooks.createStrongHandle(userDataObject) : 0;
    PlayableTraversal walk = PlayableTraversal::Prepare();
    walk.Run(frameData, playable, player, port);
    evaluateInJobs = walk.allCanRunInJob;
    topologyHashes.push_back(walk.topologyHash);
}

// DirectorPlayer -----------------------------------------------------------------------------

IMPLEMENT_ABSTRACT_OBJECT_CLASS(DirectorPlayer, 320, "")
IMPLEMENT_OBJECT_SERIALIZE(DirectorPlayer)

DirectorPlayer::DirectorPlayer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

DirectorPlayer::~DirectorPlayer()
{
    // A player freed without the destruction steps (or after them: then nothing is left).
    ReleaseGraphs();
}

void DirectorPlayer::GetBatchCallbacks(std::vector<PlayerBatchCallbackRequest>& list)
{
    list.push_back({&DirectorPlayer::ProcessFrameBatch, 2});
}

void DirectorPlayer::SetTime(double time)
{
    if (m_Graph != nullptr)
        m_Graph->frameData.time = time;
}

double DirectorPlayer::GetTime() const
{
    return m_Graph != nullptr ? m_Graph->frameData.time : 0.0;
}

void DirectorPlayer::ApplyUpdatePhase()
{
    if (m_Graph != nullptr && !m_Graph->started)
        m_Graph->updatePhase = 2;
}

void DirectorPlayer::Play(PlayableHandleRecord* record, ScriptObject* userData)
{
    Stop();
    m_Graph = new PlayableGraph;
    m_Graph->timeUpdateMode = GetTimeUpdateMode();
    ApplyUpdatePhase();
    m_Graph->Bind(record != nullptr ? record->playable : nullptr, this, -1, userData);
    if (!m_Graph->started)
    {
        const PlayableScriptHooks& hooks = GetPlayableScriptHooks();
        if (m_Graph->userDataHandle != 0 && hooks.getHandleTarget != nullptr)
            m_Graph->userData = hooks.getHandleTarget(m_Graph->userDataHandle);
        if (m_Graph->timeUpdateMode != kDirectorTimeManual)
            GetDirectorManager().RegisterGraph(m_Graph);
        m_Graph->started = true;
    }
}

void DirectorPlayer::Stop()
{
    if (m_Graph == nullptr)
        return;
    PlayableGraph* graph = m_Graph;
    m_Graph = nullptr;
    graph->deleteWhenUnregistered = true;
    const PlayableScriptHooks& hooks = GetPlayableScriptHooks();
    if (graph->userDataHandle != 0 && hooks.freeHandle != nullptr)
        hooks.freeHandle(graph->userDataHandle);
    graph->userDataHandle = 0;
    graph->userData = nullptr;
    if (graph->started)
    {
        graph->started = false;
        // A manual graph was never registered: nothing will drain it, so free it here.
        if (graph->timeUpdateMode == kDirectorTimeManual)
            FreeGraph(graph);
        else
            GetDirectorManager().QueueGraphRemoval(graph);
    }
    else
        FreeGraph(graph);
}

void DirectorPlayer::CleanupBeforeDestroy()
{
    ReleaseGraphs();
    Super::CleanupBeforeDestroy();
}

void DirectorPlayer::ReleaseGraphs()
{
    DirectorManager& manager = GetDirectorManager();
    std::vector<PlayableGraph*> own;
    for (PlayableGraph* graph : manager.GetPerFrameGraphs())
        if (graph->players.size() == 1 && graph->players[0] == this)
            own.push_back(graph);
    for (PlayableGraph* graph : manager.GetFixedStepGraphs())
        if (graph->players.size() == 1 && graph->players[0] == this)
            own.push_back(graph);
    for (PlayableGraph* graph : own)
        manager.UnregisterGraph(graph);
    Stop();
}

void DirectorPlayer::ProcessFrameBatch(const std::vector<PlayerBatchRecord>& records)
{
    for (const PlayerBatchRecord& record : records)
    {
        PlayableTraversal walk = PlayableTraversal::Process();
        walk.Run(record.graph->frameData, record.playable, record.player, record.port);
    }
}

ScriptObject* PlayableUserDataOf(DirectorPlayer* player)
{
    return player != nullptr && player->GetGraph() != nullptr ? player->GetGraph()->userData : nullptr;
}

// DirectorManager ----------------------------------------------------------------------------

DirectorManager::DirectorManager() : m_PendingRemovals(CreateAtomicStack()), m_PendingRegistrations(CreateAtomicStack())
{
    FillPlayableHandlePool();
    GetGlobalCallbacks().exitPlayMode.Register(&ExitPlayModeCallback);
}

DirectorManager::~DirectorManager()
{
    GetGlobalCallbacks().exitPlayMode.Unregister(&ExitPlayModeCallback);
    for (void* graph : PopRequests(m_PendingRemovals))
    {
        UnregisterGraph(static_cast<PlayableGraph*>(graph));
        if (static_cast<PlayableGraph*>(graph)->deleteWhenUnregistered)
            FreeGraph(static_cast<PlayableGraph*>(graph));
    }
    PopRequests(m_PendingRegistrations);
    Playables::DrainPendingDestructions();
    FreePlayableConnectionPools();
    FreePlayableHandlePool();
    DestroyAtomicStack(m_PendingRemovals);
    DestroyAtomicStack(m_PendingRegistrations);
}

void DirectorManager::RegisterGraph(PlayableGraph* graph)
{
    if (m_Processing)
        PushRequest(m_PendingRegistrations, graph);
    else
        Register(graph);
}

void DirectorManager::Register(PlayableGraph* graph)
{
    if (graph->updatePhase == 0)
        m_FixedStepGraphs.push_back(graph);
    else
        m_PerFrameGraphs.push_back(graph);
    const uint32_t phase = std::min<uint32_t>(graph->updatePhase, kDirectorPhaseCount - 1);
    for (size_t i = 0; i < graph->players.size(); ++i)
    {
        EvaluationEntry entry{graph, graph->players[i], graph->outputPorts[i], graph->rootPlayables[i],
                              graph->topologyHashes[i]};
        (graph->evaluateInJobs ? m_JobEntries : m_MainEntries)[phase].push_back(entry);
        std::vector<PlayerBatchCallbackRequest> requests;
        graph->players[i]->GetBatchCallbacks(requests);
        for (const PlayerBatchCallbackRequest& request : requests)
        {
            if (request.phase < 0 || request.phase >= kDirectorPhaseCount)
                continue;
            std::vector<BatchEntry>& list = m_Batches[request.phase];
            auto found = std::find_if(list.rbegin(), list.rend(),
                                      [&](const BatchEntry& batch) { return batch.callback == request.callback; });
            BatchEntry* batch = found != list.rend() ? &*found : &list.emplace_back(BatchEntry{request.callback, {}});
            batch->records.push_back({graph, graph->players[i], graph->outputPorts[i], graph->rootPlayables[i]});
        }
    }
}

void DirectorManager::UnregisterGraph(PlayableGraph* graph)
{
    const bool perFrame = SwapRemove(m_PerFrameGraphs, graph);
    const bool fixed = SwapRemove(m_FixedStepGraphs, graph);
    if (!perFrame && !fixed)
        return;
    const uint32_t phase = std::min<uint32_t>(graph->updatePhase, kDirectorPhaseCount - 1);
    auto ofGraph = [graph](const EvaluationEntry& entry) { return entry.graph == graph; };
    SwapRemoveIf(m_JobEntries[phase], ofGraph);
    SwapRemoveIf(m_MainEntries[phase], ofGraph);
    for (std::vector<BatchEntry>& list : m_Batches)
        for (BatchEntry& batch : list)
            SwapRemoveIf(batch.records, [graph](const PlayerBatchRecord& record) { return record.graph == graph; });
}

void DirectorManager::QueueGraphRemoval(PlayableGraph* graph)
{
    PushRequest(m_PendingRemovals, graph);
}

void DirectorManager::UpdateTime(PlayableGraph* graph, double deltaTime)
{
    graph->frameFlags = 0;
    graph->frameData.timeScale = m_Times.timeScale;
    graph->frameData.updateId += 1;
    graph->frameData.previousTime = graph->frameData.time;
    graph->frameData.time += deltaTime;
}

void DirectorManager::UpdatePerFrameJob(void* data, uint32_t index)
{
    DirectorManager* manager = static_cast<DirectorManager*>(data);
    PlayableGraph* graph = manager->m_PerFrameGraphs[index];
    double delta = 0.0;
    if (graph->timeUpdateMode == kDirectorTimeScaled || graph->timeUpdateMode == kDirectorTimeGame)
        delta = manager->m_Times.deltaTime;
    else if (graph->timeUpdateMode == kDirectorTimeUnscaled)
        delta = manager->m_Times.unscaledDeltaTime;
    manager->UpdateTime(graph, delta);
}

void DirectorManager::UpdateFixedJob(void* data, uint32_t index)
{
    DirectorManager* manager = static_cast<DirectorManager*>(data);
    manager->UpdateTime(manager->m_FixedStepGraphs[index], manager->m_Times.fixedDeltaTime);
}

void DirectorManager::UpdatePerFrameTimes()
{
    RefillPlayableConnectionPools();
    JobFence fence;
    ScheduleJobForEach(fence, &UpdatePerFrameJob, this, static_cast<int32_t>(m_PerFrameGraphs.size()), nullptr);
    WaitForJobFence(fence);
}

void DirectorManager::UpdateFixedTimes()
{
    JobFence fence;
    ScheduleJobForEach(fence, &UpdateFixedJob, this, static_cast<int32_t>(m_FixedStepGraphs.size()), nullptr);
    WaitForJobFence(fence);
}

void DirectorManager::DrainQueues()
{
    for (void* graph : PopRequests(m_PendingRegistrations))
        Register(static_cast<PlayableGraph*>(graph));
    for (void* payload : PopRequests(m_PendingRemovals))
    {
        PlayableGraph* graph = static_cast<PlayableGraph*>(payload);
        UnregisterGraph(graph);
        if (graph->deleteWhenUnregistered)
            FreeGraph(graph);
    }
    Playables::DrainPendingDestructions();
}

void DirectorManager::EvaluateEntry(EvaluationEntry& entry)
{
    PlayableTraversal walk = PlayableTraversal::Prepare();
    walk.Run(entry.graph->frameData, entry.playable, entry.player, entry.port);
    if (walk.topologyHash != entry.topologyHash)
    {
        entry.graph->frameFlags |= 1u;
        entry.player->OnTopologyChanged(entry.graph->frameData, entry.playable, entry.port);
        entry.topologyHash = walk.topologyHash;
    }
}

void DirectorManager::EvaluateJob(void* data, uint32_t index)
{
    EvaluateEntry((*static_cast<std::vector<EvaluationEntry>*>(data))[index]);
}

void DirectorManager::ProcessFrame(int32_t phase)
{
    if (phase < 0 || phase >= kDirectorPhaseCount)
        return;
    DrainQueues();
    m_Processing = true;
    JobFence fence;
    std::vector<EvaluationEntry>& jobs = m_JobEntries[phase];
    ScheduleJobForEach(fence, &EvaluateJob, &jobs, static_cast<int32_t>(jobs.size()), nullptr);
    for (EvaluationEntry& entry : m_MainEntries[phase])
        EvaluateEntry(entry);
    WaitForJobFence(fence);
    for (const BatchEntry& batch : m_Batches[phase])
        batch.callback(batch.records);
    m_Processing = false;
}

void DirectorManager::ExitPlayMode()
{
    for (void* payload : PopRequests(m_PendingRemovals))
    {
        PlayableGraph* graph = static_cast<PlayableGraph*>(payload);
        UnregisterGraph(graph);
        if (graph->deleteWhenUnregistered)
            FreeGraph(graph);
    }
    Playables::DrainPendingDestructions();
    ClearPlayableCallbackCache();
}

DirectorManager& GetDirectorManager()
{
    static DirectorManager manager;
    return manager;
}
