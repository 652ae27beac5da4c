#pragma once
// EnlightenRuntimeManager: the real-time global-illumination module. It owns the GI kit's update
// manager (HLRTManager), feeds it the scene's systems, probe sets, lights and environment, and
// turns the kit's output into engine textures (real-time lightmaps, published to the lightmap
// settings) and light-probe coefficients (handed to the scene's light probes).
//
//     InitializeEnlightenModule();                    // engine start-up: installs the module
//     IEnlighten* gi = GetGIManagerInterface();       // everyone else; null without the module
//     if (gi != nullptr) gi->SyncGIData(folder);      // scene loads and unloads
//     EnlightenRuntimeManager::Update();              // the player loop's GI slot, once a frame
//
// The work is spread over several files: this one holds the manager's state, the data
// synchronisation and the frame cycle (EnlightenRuntimeManager.cpp); systems and probe sets
// (EnlightenSystems.cpp); lights and the environment (EnlightenLights.cpp); output textures
// (EnlightenOutputTextures.cpp); albedo and emission input (FastAlbedoUpdates.cpp).
//
// Main thread only; the kit solves on its own threads from the commands queued here, and the
// manager flushes the kit's command queue before it frees or resizes anything the kit reads.

#include <atomic>
#include <cstdint>
#include <map>

#include "Kits/GI/EnlightenUpdateManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/GI/EnlightenLightHashes.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/SortedHashSet.h"

class Light;
class Texture2D;
struct AtlasTextureRecord;
struct EnlightenSystemAtlasInformation;
struct EnlightenSystemInformation;

inline Geo::GeoGuid ToGeoGuid(const Hash128& hash)
{
    return Geo::GeoGuid{hash.u64[0], hash.u64[1]};
}
inline Hash128 ToHash128(const Geo::GeoGuid& guid)
{
    Hash128 h;
    h.u64[0] = guid.A;
    h.u64[1] = guid.B;
    return h;
}

// The engine's update manager: the kit's, with a system factory that makes AtlasedSystems.
class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties)
        : Enlighten::MultithreadCpuUpdateManager(properties)
    {
    }
    Enlighten::CpuSystem* CreateCpuSystem() override;
};

// The kit's CPU system plus the atlas texture record its output goes to.
class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem() = default;
    // Commits the kit's output and marks the atlas's two output textures for upload.
    void CommitOutput() override;

    AtlasTextureRecord* atlas = nullptr;

protected:
    // Drops the two references the system's output requests took on its atlas record.
    ~AtlasedSystem() override;
};

// One atlas: its three textures (0 irradiance, 1 directionality, 2 the precomputed RGB texture
// of its systems), their upload flags, and the references its live systems hold.
struct AtlasTextureRecord
{
    int32_t textures[3] = {0, 0, 0};
    std::atomic<uint8_t> dirty[3] = {0, 0, 0};
    std::atomic<int32_t> systemRefCount{0};
};

class EnlightenRuntimeManager : public IEnlighten
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;
    void ClearLights();

    // ---- IEnlighten -----------------------------------------------------------------------------
    bool UpdateRendererEmissiveColor(int32_t rendererInstanceID, const ColorRGBAf& colour) override;
    bool UpdateRendererMaterials(int32_t rendererInstanceID) override;
    void LoadSceneGIData(int32_t sceneHandle) override;
    void SyncGIData(const char* folder) override;
    void UpdateAllMaterials() override;
    bool IsGIOutputComplete() override;

    // The player loop's GI slot: steps the installed manager, if any.
    static void Update();
    // One frame: materials, environment, lights, worker properties, albedo, one kit update,
    // texture upload and release.
    void UpdateFrame();

    // The directory of `scenePath`, then "GI", then the scene file's name without extension.
    static std::string GetGIDataFolder(const char* scenePath);
    // m_RuntimeCPUUsage percent of the processors (25 without lightmap settings), 1 to cpuCount.
    static int32_t CalculateWorkerThreadCount(int32_t cpuCount, int32_t cpuUsagePercent);
    int32_t CalculateWorkerThreadCount() const;

    // ---- Systems and probe sets (EnlightenSystems.cpp) -----------------------------------------
    bool LoadSystemData(const char* folder, const Hash128& key);
    bool LoadProbeSetData(const char* folder, const Hash128& key);
    void UnloadSystemData(const Hash128& key);
    void UnloadProbeSetData(const Hash128& key);
    void SynchronizeSystems(const SortedHashSet& wanted, bool unload);
    void SynchronizeProbeSets(const SortedHashSet& wanted, bool unload,
                              const std::map<Hash128, int32_t>& probeIndexList);
    void AddLoadedData(const std::map<Hash128, int32_t>& probeIndexList);

    // ---- Lights and environment (EnlightenLights.cpp) -----------------------------------------
    void UpdateLights();
    void SendLight(const GILightEntry& entry, Light& light);
    void UpdateAmbientEnvironment();
    // Fills `buffer` (6 faces of resolution^2 float4) from the render settings' ambient lighting.
    static bool RenderEnvironment(int32_t resolution, float* buffer);

    // ---- Output textures (EnlightenOutputTextures.cpp) ----------------------------------------
    // Where in the atlas texture's CPU pixels the system's output `index` (0 or 1) starts; null
    // when the system or its atlas is not in the scene mapping.
    uint8_t* GetSystemOutputRegion(const Hash128& systemGuid, AtlasedSystem& system, int32_t index);
    int32_t GetAtlasRowPitch(const Hash128& systemGuid) const;
    static void ReleaseAtlasTextures(AtlasTextureRecord& record);
    void PublishOutputTextures();
    Texture2D* GetLiveSystemTexture(const Hash128& radiosityHash, int32_t index) const;
    void UploadAndReleaseAtlasTextures();
    void ReleaseAllAtlasTextures();

    // ---- Albedo and emission (FastAlbedoUpdates.cpp) ------------------------------------------
    bool RenderSystemAlbedo(const Hash128& systemGuid);
    bool IssueAlbedoUpdate(const Hash128& systemGuid);
    bool SetRendererEmissiveColor(const Hash128& materialGuid, RadiosityData& data, const ColorRGBAf& colour);

    // ---- State (read by the tests) --------------------------------------------------------------
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    GIDataStore& GetDataStore() { return m_DataStore; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    void SetCpuCount(int32_t count) { m_CpuCount = count; }
    const dynamic_array<float>& GetProbeOutput() const { return m_ProbeOutput; }
    const SortedHashPairSet& GetAddedSystems() const { return m_AddedSystems; }
    const SortedHashPairSet& GetAddedProbeSets() const { return m_AddedProbeSets; }
    const std::map<Hash128, AtlasedSystem*>& GetSystems() const { return m_Systems; }
    const std::map<Hash128, AtlasTextureRecord*>& GetAtlasTextures() const { return m_AtlasTextures; }
    const dynamic_array<Hash128>& GetPendingMaterialSystems() const { return m_PendingMaterialSystems; }
    const dynamic_array<Hash128>& GetPendingAlbedoUpdates() const { return m_PendingAlbedoUpdates; }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }
    GILightSet& GetLights() { return m_Lights; }
    // Commands this manager queued to the kit (adds, removes, light and environment updates).
    struct CommandCounts
    {
        uint32_t systemAdds = 0, systemRemoves = 0, probeSetAdds = 0, probeSetRemoves = 0;
        uint32_t lightUpdates = 0, lightRemoves = 0, environmentUpdates = 0, environmentRemoves = 0;
        uint32_t albedoUpdates = 0, managerCreations = 0;
    };
    const CommandCounts& GetCommandCounts() const { return m_Counts; }
    static const Geo::GeoGuid kEnvironmentGuid;

private:
    void RecreateUpdateManager();
    void UpdateWorkerProperties(bool force);
    void Clear();
    void FlushCommands();
    void ReleaseUpdateManager();

    dynamic_array<Hash128> m_PendingMaterialSystems;
    dynamic_array<Hash128> m_PendingAlbedoUpdates;
    GIDataStore m_DataStore;
    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    std::map<Hash128, Hash128> m_SystemDataKeys;
    std::map<Hash128, AtlasedSystem*> m_Systems;
    std::map<Hash128, AtlasTextureRecord*> m_AtlasTextures;
    GILightSet m_Lights;
    // The lights as collected last frame, in collection order: the same list again means the
    // same sorted set, so a static scene skips sorting and set hashing.
    dynamic_array<GILightEntry> m_LastCollectedLights;
    std::map<Hash128, Enlighten::BaseProbeSet*> m_ProbeSets;
    dynamic_array<float> m_ProbeOutput; // 27 floats per scene light probe
    SortedHashPairSet m_AddedSystems;
    SortedHashPairSet m_AddedProbeSets;
    Hash128 m_EnvironmentHash;
    int32_t m_EnvironmentResolution = 8;
    float* m_EnvironmentBuffer = nullptr;
    size_t m_EnvironmentBufferSize = 0;
    int32_t m_CpuCount = 1;
    Enlighten::LightFalloffTable* m_FalloffTable = nullptr;
    CommandCounts m_Counts;
};

// The installed manager, or null.
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
// Module start-up and shut-down: kit allocator and message handler, manager, interface slot,
// shut-down callback and the player loop's GI slot (position 73).
void InitializeEnlightenModule();
void CleanupEnlightenModule();
constexpr int kPlayerLoopGISlot = 73;
