#include "Runtime/GI/EnlightenRuntimeManager.h"

#include <algorithm>
#include <new>
#include <string>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/SystemInfo.h"
#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/Textures/Texture2D.h"

const Geo::GeoGuid EnlightenRuntimeManager::kEnvironmentGuid = {0, 8};

// ==== Kit objects ================================================================================

Enlighten::CpuSystem* HLRTManager::CreateCpuSystem()
{
    void* memory = Geo::AlignedMalloc(sizeof(AtlasedSystem), 16, "AtlasedSystem");
    return memory != nullptr ? new (memory) AtlasedSystem() : nullptr;
}

AtlasedSystem::~AtlasedSystem()
{
    // Kit systems are destroyed on the kit's thread: the count is changed atomically.
    if (atlas != nullptr)
        atlas->systemRefCount.fetch_sub(2);
}

void AtlasedSystem::CommitOutput()
{
    if (!CommitSolutionOutput())
        return;
    FinishOutputCommit();
    if (atlas != nullptr)
    {
        atlas->dirty[0].store(1);
        atlas->dirty[1].store(1);
    }
}

// ==== Manager ====================================================================================

namespace
{
EnlightenRuntimeManager* s_Manager = nullptr;

// Hands the kit's memory to the engine's memory manager under the GI label.
class GIKitAllocator : public Geo::MemoryAllocator
{
public:
    void* AlignedMalloc(size_t size, size_t alignment, const char*) override
    {
        return LabeledMalloc(size, std::max<size_t>(alignment, 16), kMemGI, 0, __FILE__, __LINE__);
    }
    void AlignedFree(void* block) override
    {
        if (block != nullptr)
            LabeledFree(block, kMemGI);
    }
};
GIKitAllocator* s_Allocator = nullptr;

const GISettings* GetGISettingsOrNull()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetGISettings() : nullptr;
}

bool IsRealtimeGIEnabled()
{
    const GISettings* gi = GetGISettingsOrNull();
    return gi != nullptr && gi->m_EnableRealtimeLightmaps;
}

// The scene's probe-set index list: probe-set hash -> first probe index.
std::map<Hash128, int32_t> CopyProbeSetIndexList(const LightProbes* probes)
{
    std::map<Hash128, int32_t> list;
    if (probes == nullptr)
        return list;
    for (const ProbeSetCopyRecord& record : probes->GetSortedProbeSets())
        list[record.id] = record.value[0];
    return list;
}

void CleanupOnPlayerQuit()
{
    CleanupEnlightenModule();
}
} // namespace

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_Manager;
}

void InitializeEnlightenModule()
{
    if (s_Manager != nullptr)
        return;
    void* allocatorMemory = LabeledMalloc(sizeof(GIKitAllocator), 16, kMemGI, 0, __FILE__, __LINE__);
    s_Allocator = new (allocatorMemory) GIKitAllocator();
    Geo::SetMemoryAllocator(s_Allocator);
    Geo::SetMessageHandler(&LogGIKitMessage);
    void* memory = LabeledMalloc(sizeof(EnlightenRuntimeManager), 16, kMemGI, 0, __FILE__, __LINE__);
    s_Manager = new (memory) EnlightenRuntimeManager();
    SetGIManagerInterface(s_Manager);
    GetGlobalCallbacks().playerQuit.Register(&CleanupOnPlayerQuit);
    PlayerLoopCallbacks[kPlayerLoopGISlot] = &EnlightenRuntimeManager::Update;
}

void CleanupEnlightenModule()
{
    GetGlobalCallbacks().playerQuit.Unregister(&CleanupOnPlayerQuit);
    if (PlayerLoopCallbacks[kPlayerLoopGISlot] == &EnlightenRuntimeManager::Update)
        PlayerLoopCallbacks[kPlayerLoopGISlot] = nullptr;
    if (s_Manager == nullptr)
        return;
    SetGIManagerInterface(nullptr);
    s_Manager->~EnlightenRuntimeManager();
    LabeledFree(s_Manager, kMemGI);
    s_Manager = nullptr;
    Geo::SetMemoryAllocator(nullptr);
    Geo::SetMessageHandler(nullptr);
    s_Allocator->~GIKitAllocator();
    LabeledFree(s_Allocator, kMemGI);
    s_Allocator = nullptr;
}

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_PendingMaterialSystems(kMemGI)
    , m_PendingAlbedoUpdates(kMemGI)
    , m_LastCollectedLights(kMemGI)
    , m_ProbeOutput(kMemDynamicArray)
{
    m_CpuCount = std::max(1, GetCpuCount());
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    if (LightProbes* probes = GetSceneLightProbes())
        if (probes->GetRealtimeCoefficients() == m_ProbeOutput.data())
            probes->SetRealtimeCoefficients(nullptr, 0);
    // The kit goes first: its systems, destroyed with it, drop their references on the atlas
    // records that the clear frees.
    ReleaseUpdateManager();
    Clear();
    if (m_EnvironmentBuffer != nullptr)
        LabeledFree(m_EnvironmentBuffer, kMemGI);
    if (m_FalloffTable != nullptr)
    {
        m_FalloffTable->~LightFalloffTable();
        LabeledFree(m_FalloffTable, kMemGI);
    }
}

void EnlightenRuntimeManager::ReleaseUpdateManager()
{
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->FlushCommands();
    m_UpdateManager->StopWorker();
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
}

void EnlightenRuntimeManager::FlushCommands()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
}

int32_t EnlightenRuntimeManager::CalculateWorkerThreadCount(int32_t cpuCount, int32_t cpuUsagePercent)
{
    const float usage = std::clamp(float(cpuUsagePercent) / 100.0f, 0.0f, 1.0f);
    const int32_t count = int32_t(usage * float(cpuCount));
    return std::max(1, std::min(count, cpuCount));
}

int32_t EnlightenRuntimeManager::CalculateWorkerThreadCount() const
{
    const LightmapSettings* settings = GetLightmapSettings();
    return CalculateWorkerThreadCount(m_CpuCount, settings != nullptr ? settings->GetRuntimeCPUUsage() : 25);
}

std::string EnlightenRuntimeManager::GetGIDataFolder(const char* scenePath)
{
    const std::string path = scenePath != nullptr ? scenePath : "";
    return AppendPathName(AppendPathName(DeleteLastPathNameComponent(path), "GI"),
                          DeletePathNameExtension(GetLastPathNameComponent(path)));
}

// ---- IEnlighten -----------------------------------------------------------------------------------

bool EnlightenRuntimeManager::UpdateRendererMaterials(int32_t rendererInstanceID)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    if (mapping.FindRendererInfo(rendererInstanceID) == nullptr)
        return false;
    m_PendingMaterialSystems.push_back(mapping.GetInputSystemHashOfRenderer(rendererInstanceID));
    return true;
}

void EnlightenRuntimeManager::LoadSceneGIData(int32_t sceneHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    QuellinScene* scene = scenes != nullptr ? scenes->GetSceneByHandle(sceneHandle) : nullptr;
    if (scene == nullptr)
        return;
    std::string path = scene->GetPath();
    if (scene->GetBuildIndex() >= 0)
        if (BuildSettings* build = GetBuildSettingsPtr())
            if (scene->GetBuildIndex() < build->GetSceneCount())
                path = build->m_Scenes[size_t(scene->GetBuildIndex())].c_str();
    // A built scene's path is relative to the player's data folder, never to whatever folder the
    // process happens to run in.
    std::string folder = GetGIDataFolder(path.c_str());
    FileSystem* fileSystem = GetFileSystem();
    if (!folder.empty() && fileSystem != nullptr && !fileSystem->IsAbsolutePath(folder.c_str()))
        folder = AppendPathName(Application::GetDataPath(), folder);
    SyncGIData(folder.c_str());
}

void EnlightenRuntimeManager::UpdateAllMaterials()
{
    for (const auto& entry : m_Systems)
        m_PendingMaterialSystems.push_back(entry.first);
}

bool EnlightenRuntimeManager::IsGIOutputComplete()
{
    for (const auto& [guid, system] : m_Systems)
    {
        if (system == nullptr)
            continue;
        const Enlighten::SystemSolutionSpace* space = system->GetCurrentSolutionSpace();
        if (space != nullptr && !Enlighten::IsSolutionSpaceSettled(space))
            return false;
        if (const AtlasTextureRecord* record = system->atlas)
            for (int i = 0; i < 3; ++i)
                if (record->textures[i] != 0 && record->dirty[i].load() != 0)
                    return false;
    }
    return true;
}

// ---- Update manager -------------------------------------------------------------------------------

void EnlightenRuntimeManager::RecreateUpdateManager()
{
    const std::map<Hash128, int32_t> none;
    SynchronizeSystems(SortedHashSet(), false);
    SynchronizeProbeSets(SortedHashSet(), false, none);
    ReleaseUpdateManager();
    ClearLights();
    m_EnvironmentHash = Hash128();

    m_WorkerThreadCount = CalculateWorkerThreadCount();
    Enlighten::UpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat = 6;
    properties.m_CubemapOutputFormat = 6;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_SolveType = 1;
    properties.m_MaxSystemsPerTask = 4;
    properties.m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerThreadCount);
    properties.m_WorkerThreadAffinity = -1;
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = false;
    void* memory = Geo::AlignedMalloc(sizeof(HLRTManager), 16, "HLRTManager (properties)");
    if (memory == nullptr)
    {
        if (properties.m_ThreadGroup != nullptr)
            properties.m_ThreadGroup->Release();
        LogErrorMessage("Failed to create the real-time GI update manager.");
        return;
    }
    m_UpdateManager = new (memory) HLRTManager(properties);
    ++m_Counts.managerCreations;
    UpdateWorkerProperties(true);
    std::map<Hash128, int32_t> indexList = CopyProbeSetIndexList(GetSceneLightProbes());
    AddLoadedData(indexList);
}

void EnlightenRuntimeManager::UpdateWorkerProperties(bool force)
{
    const GISettings* gi = GetGISettingsOrNull();
    const float bounce = gi != nullptr ? gi->m_BounceScale : 1.0f;
    const float indirect = gi != nullptr ? gi->m_IndirectOutputScale : 1.0f;
    const float coherence = gi != nullptr ? gi->m_TemporalCoherenceThreshold : 1.0f;
    Enlighten::UpdateManagerWorkerProperties& p = m_WorkerProperties;
    if (!force && p.m_IndirectOutputScale == indirect && p.m_BounceScale == bounce &&
        p.m_TemporalCoherenceThreshold == coherence && p.m_Resend == 0 && p.m_MaxUpdatesOutstanding == 2)
        return;
    if (m_UpdateManager == nullptr)
        return;
    p.m_IndirectOutputScale = indirect;
    p.m_BounceScale = bounce;
    p.m_TemporalCoherenceThreshold = coherence;
    p.m_ProbeTemporalCoherenceThreshold = 0.2f;
    p.m_Resend = 0;
    p.m_MaxUpdatesOutstanding = 2;
    m_UpdateManager->EnqueueSetWorkerProperties(p);
    m_UpdateManager->EnqueueSetUpdateCounter(-1);
}

// ---- Scene data -----------------------------------------------------------------------------------

void EnlightenRuntimeManager::SyncGIData(const char* folder)
{
    FlushCommands();
    LightmapSettings* settings = GetLightmapSettings();
    SortedHashSet wantedSystems, wantedProbeSets;
    if (settings != nullptr)
    {
        const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        for (const EnlightenSystemInformation& system : mapping.m_Systems)
            wantedSystems.push_back(system.radiositySystemHash);
        for (const Hash128& probeSet : mapping.m_Probesets)
            wantedProbeSets.push_back(probeSet);
    }
    LightProbes* probes = GetSceneLightProbes();
    if (probes != nullptr)
        probes->RebuildSortedProbeSets();

    const char* from = folder != nullptr ? folder : "";
    for (const Hash128& key : wantedSystems)
        if (m_DataStore.FindSystem(key) == nullptr && !LoadSystemData(from, key))
            LogErrorMessage(
                FormatString("Failed loading Enlighten system data for hash: 0x%s", GIHashToString(key).c_str()));
    for (const Hash128& key : wantedProbeSets)
        if (m_DataStore.FindProbeSet(key) == nullptr)
            LoadProbeSetData(from, key);

    const int32_t probeCount = probes != nullptr ? probes->GetProbeCount() : 0;
    if (size_t(probeCount) * 27 != m_ProbeOutput.size() || !wantedProbeSets.Equals(m_DataStore.loadedProbeSets))
    {
        // Live probe sets write into the array: they leave the kit before it moves and are
        // added again below with the new addresses.
        SynchronizeProbeSets(SortedHashSet(), false, {});
        FlushCommands();
        m_ProbeOutput.resize_uninitialized(size_t(probeCount) * 27);
        std::fill(m_ProbeOutput.begin(), m_ProbeOutput.end(), 0.0f);
    }
    const std::map<Hash128, int32_t> indexList = CopyProbeSetIndexList(probes);
    // The kit and its threads are started only once some scene has real-time GI data.
    if (m_UpdateManager == nullptr && (!wantedSystems.empty() || !wantedProbeSets.empty()))
        RecreateUpdateManager();
    SynchronizeSystems(wantedSystems, true);
    SynchronizeProbeSets(wantedProbeSets, true, indexList);

    // Keys loaded by this call join the loaded sets; whatever is loaded and not wanted goes.
    for (const Hash128& key : m_DataStore.currentLoadSystems)
        m_DataStore.loadedSystems.push_back(key);
    m_DataStore.currentLoadSystems.clear();
    for (const Hash128& key : m_DataStore.currentLoadProbeSets)
        m_DataStore.loadedProbeSets.push_back(key);
    m_DataStore.currentLoadProbeSets.clear();
    dynamic_array<Hash128> stale(kMemTempAlloc);
    for (const Hash128& key : m_DataStore.loadedSystems)
        if (!wantedSystems.Contains(key))
            stale.push_back(key);
    if (!stale.empty())
        FlushCommands();
    for (const Hash128& key : stale)
        UnloadSystemData(key);
    stale.clear();
    for (const Hash128& key : m_DataStore.loadedProbeSets)
        if (!wantedProbeSets.Contains(key))
            stale.push_back(key);
    if (!stale.empty())
        FlushCommands();
    for (const Hash128& key : stale)
        UnloadProbeSetData(key);

    AddLoadedData(indexList);
    if (probes != nullptr)
        probes->SetRealtimeCoefficients(m_ProbeOutput.empty() ? nullptr : m_ProbeOutput.data(), probeCount);
    if (IsRealtimeGIEnabled())
    {
        UpdateAllMaterials();
        m_EnvironmentHash.u64[0] = ~0ull;
        m_EnvironmentHash.u64[1] = ~0ull;
    }
    PublishOutputTextures();
}

void EnlightenRuntimeManager::AddLoadedData(const std::map<Hash128, int32_t>& probeIndexList)
{
    if (m_UpdateManager == nullptr)
        return;
    SortedHashSet systems, probeSets;
    for (const Hash128& key : m_DataStore.loadedSystems)
        systems.push_back(key);
    for (const Hash128& key : m_DataStore.loadedProbeSets)
        probeSets.push_back(key);
    SynchronizeSystems(systems, false);
    SynchronizeProbeSets(probeSets, false, probeIndexList);
}

// ---- Frame ----------------------------------------------------------------------------------------

void EnlightenRuntimeManager::Update()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateFrame();
}

void EnlightenRuntimeManager::UpdateFrame()
{
    if (!IsRealtimeGIEnabled() || m_UpdateManager == nullptr)
        return;
    if (CalculateWorkerThreadCount() != m_WorkerThreadCount)
        RecreateUpdateManager();
    if (m_UpdateManager == nullptr || m_UpdateManager->IsBusy())
        return;

    for (const Hash128& guid : m_PendingMaterialSystems)
        if (RenderSystemAlbedo(guid))
            m_PendingAlbedoUpdates.push_back(guid);
    m_PendingMaterialSystems.clear();

    UpdateAmbientEnvironment();
    UpdateLights();
    UpdateWorkerProperties(false);

    for (const Hash128& guid : m_PendingAlbedoUpdates)
        if (!IssueAlbedoUpdate(guid))
            LogErrorMessage("Failed to issue albedo update.");
    m_PendingAlbedoUpdates.clear();

    m_UpdateManager->Update();

    bool probesUpdated = false;
    UploadAndReleaseAtlasTextures();
    for (const auto& entry : m_ProbeSets)
        if (entry.second != nullptr && entry.second->TakeOutputUpdated())
            probesUpdated = true;
    if (probesUpdated)
        GetGlobalCallbacks().lightProbesChanged.Invoke();
}

void EnlightenRuntimeManager::Clear()
{
    // Data the kit no longer holds first, then everything live.
    dynamic_array<Hash128> stale(kMemTempAlloc);
    for (const Hash128& key : m_DataStore.loadedSystems)
    {
        const Hash128* guid = m_AddedSystems.FindValue(key);
        if (guid == nullptr || m_UpdateManager == nullptr || !m_UpdateManager->FindSystemById(ToGeoGuid(*guid)))
            stale.push_back(key);
    }
    FlushCommands();
    for (const Hash128& key : stale)
        UnloadSystemData(key);
    const std::map<Hash128, int32_t> none;
    SynchronizeSystems(SortedHashSet(), true);
    SynchronizeProbeSets(SortedHashSet(), true, none);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Update();
        m_UpdateManager->FlushCommands();
    }
    m_DataStore.Clear();
    m_PendingMaterialSystems.clear();
    m_PendingAlbedoUpdates.clear();
    ReleaseAllAtlasTextures();
    ClearLights();
    m_EnvironmentHash = Hash128();
}
