#pragma once
// SubstanceSystem: turns procedural materials into texture pixels with the procedural-texture kit.
// It owns the traffic between the main thread and its one generation worker: two command lists
// towards the worker (front, filled by the main thread, and back, executed by the worker), one
// list back to the main thread, the link requests, the outputs waiting for upload, the animated
// materials, the kit handles' memory budgets and the kit's allocations (label 77).
//
//     CreateSubstanceSystem();                        // start-up, before any procedural material
//     GetSubstanceSystem()->Update(false);            // the player-loop slot, each frame
//     GetSubstanceSystem()->WaitForAllSubstances();   // Resources.Load, reloads
//     DestroySubstanceSystem();                       // shut-down
//
// Every caller outside this module tests GetSubstanceSystem() for null first. Linking
// (PackSubstances) and generation (GenerateMaterial) run on the worker only.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kits/ProceduralTextures/ProceduralTextures.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Shaders/Procedural/SubstanceTypes.h"

class ProceduralMaterial;
struct ProceduralMaterialData;
class Image;

// The linked data of one link pass and the engine handle on it, shared by the pass's materials.
struct LinkedSubstanceData
{
    void* m_LinkedData = nullptr;
    size_t m_LinkedSize = 0;
    SubstanceHandle* m_Handle = nullptr;
    std::atomic<int32_t> m_RefCount{1};
    bool m_OwnedByPackage = false;
    int32_t m_CacheSizeIndex = 4;

    void AddRef() { m_RefCount.fetch_add(1); }
    // Drops one reference; the last frees the handle, the linked data (unless the package owns
    // it) and the record.
    void Release();
    static LinkedSubstanceData* Create();
};

class SubstanceSystem
{
public:
    // Processor-usage modes: 1 one processor, 2 half of them, any other value all.
    explicit SubstanceSystem(int32_t processorUsage = 0);
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // ---- Main thread --------------------------------------------------------------------------
    void Update(bool skipAnimation);
    void WaitForAllSubstances();
    bool IsProcessing() const;
    void QueueSubstance(ProceduralMaterial& material, bool reset);
    // True when a link request for the material was queued already.
    bool QueueLink(ProceduralMaterial& material);
    void ReleaseHandle(SubstanceHandle* handle);
    void ServeTextureRead();

    // ---- Either thread ------------------------------------------------------------------------
    void PostToMainThread(const SubstanceCommand& command, bool locked);
    void LockMainList();
    void UnlockMainList();
    void ProcessCommands(SubstanceCommandList& list);
    void UpdateMemoryBudget(LinkedSubstanceData& linked, bool active);
    void SetCurrentPackage(LinkedSubstanceData* linked);
    void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* block);
    // An uploaded output's pixels: kept (up to kSpareOutputBytes) for the next allocation of the
    // same size, else freed. The same outputs are generated again and again (animated materials,
    // instances, reloads): their blocks go round instead of back to the system and in again.
    void RecycleOutput(void* pixels, size_t bytes);
    size_t GetSpareOutputBytes();
    static constexpr size_t kSpareOutputBytes = 16u << 20;
    void ReleaseImageInputs(SubstanceHandle* handle);
    void AddAnimated(int32_t materialID);
    void RemoveAnimated(int32_t materialID);
    void RemoveHandleMember(SubstanceHandle* handle, int32_t materialID);
    void ForgetHandle(SubstanceHandle* handle);
    void ForgetCurrentPackage(LinkedSubstanceData* linked);
    // The hardware-resources block for a mode, processor count and budget (tests read it).
    static void BuildResourcesBlock(int32_t processorUsage, int32_t processorCount, uint64_t budget,
                                    uint8_t block[kSubstanceResourcesSize]);

    // ---- Worker: linking and generation ------------------------------------------------------
    void LinkQueued();
    void PackSubstances(std::vector<ProceduralMaterialData*>& batch);
    int32_t ShuffleOutputs(SubstanceLinkerHandle* linker, ProceduralMaterialData& snapshot);
    static void OnLinkerUIDCollision(void* userData, uint32_t kind, uint32_t previousId, uint32_t newId);
    void GenerateMaterial(ProceduralMaterialData* snapshot);
    bool ComputeMaterial(ProceduralMaterialData& snapshot);
    void ApplyInputs(ProceduralMaterialData& snapshot, bool& changed, int32_t pass, std::set<uint32_t>& requested);
    void SelectOutputs(ProceduralMaterialData& snapshot, bool& changed, int32_t pass, std::set<uint32_t>& requested,
                       const std::set<uint32_t>& readFromCache);
    bool ReadCache(ProceduralMaterialData& snapshot, std::set<uint32_t>& read);
    bool ReadCacheFile(const std::string& folder, const SubstanceTextureOutput& output, bool checkOnly);
    void WriteCache(ProceduralMaterialData& snapshot, const std::set<uint32_t>& read);
    bool WriteCacheFile(const std::string& folder, const SubstanceTextureOutput& output, const SubstanceOutput& data);
    static std::string GetCacheFolder(const ProceduralMaterialData& snapshot);
    static std::string GetCacheFileName(const SubstanceTextureOutput& output);

    // ---- State, for the module and its tests --------------------------------------------------
    SubstanceContext* GetContext() const { return m_Context; }
    int32_t GetPendingCommands() const { return m_PendingCommands.load(); }
    // Load operations (of assets or scenes) begun since the system was made; counted on the
    // preload thread, read anywhere.
    void CountLoad() { m_LoadCount.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetLoadCount() const { return m_LoadCount.load(std::memory_order_relaxed); }
    int32_t GetOutputsPending() const { return m_OutputsPending.load(); }
    int32_t GetFencesPending() const { return m_FencesPending.load(); }
    bool IsWorkerBusy() const { return m_WorkerBusy.load() != 0; }
    bool IsGenerationEnabled() const { return m_GenerationEnabled.load() >= 1; }
    const SubstanceCommandList& GetFrontList() const { return m_FrontList; }
    SubstanceCommandList& GetMainList() { return m_MainList; }
    const std::vector<int32_t>& GetAnimated() const { return m_Animated; }
    size_t GetDeliveryCount() const { return m_Deliveries.size(); }
    std::set<int32_t> GetHandleMembers(SubstanceHandle* handle);
    int32_t GetProcessorUsage() const { return m_ProcessorUsage; }
    void SetProcessorUsage(int32_t mode) { m_ProcessorUsage = mode; }
    // Processor count the budgets use (the machine's unless set).
    void SetProcessorCount(int32_t count) { m_ProcessorCount = count; }
    // Called with each resources block handed to a handle (tests).
    void SetResourcesObserver(void (*observer)(void*, const uint8_t*), void* user)
    {
        m_ResourcesObserver = observer;
        m_ResourcesObserverUser = user;
    }
    // Waits until the worker has executed what it was handed (tests that step by hand).
    void WaitForWorkerIdle() const;

    // Kit callbacks.
    static void* KitAllocate(void* user, size_t size, size_t alignment);
    static void KitRelease(void* user, void* block);
    static void KitOutput(void* user, SubstanceHandle* handle, const SubstanceOutputData* output);

private:
    static void* WorkerLoop(void* user);
    void AppendFront(const SubstanceCommand& command);
    void PostErrorLocked(int32_t materialID, int32_t error, const char* text);
    void FreeComputedOutputs();
    void DestroySnapshotList(SubstanceCommandList& list);

    SubstanceContext* m_Context = nullptr;
    std::map<uint32_t, SubstanceTextureOutput> m_OutputRecords;
    Semaphore m_WorkerWake;
    Semaphore m_WaiterWake;
    std::atomic<int32_t> m_PendingCommands{0};
    std::atomic<int32_t> m_LoadCount{0};
    std::atomic<int32_t> m_WorkerBusy{0};
    SubstanceCommandList m_FrontList;
    SubstanceCommandList m_BackList;
    SubstanceCommandList m_MainList;
    std::atomic<int32_t> m_MainListLock{0};
    std::atomic<int32_t> m_MainListWaiter{0};
    std::atomic<int32_t> m_LinkRequests{0};
    std::vector<ProceduralMaterialData*> m_ToLink;
    ProceduralMaterialData* m_CurrentSnapshot = nullptr;
    std::map<int32_t, SubstanceOutput> m_ComputedOutputs;
    std::map<int32_t, std::vector<std::pair<int32_t, SubstanceOutput>>> m_Deliveries;
    std::atomic<int32_t> m_OutputsPending{0};
    std::atomic<int32_t> m_FencesPending{0};
    std::atomic<int32_t> m_GenerationEnabled{0};
    struct TextureRead
    {
        int32_t materialID = 0;
        int32_t textureID = 0;
        Image* image = nullptr;
        std::atomic<int32_t> pending{0};
    } m_TextureRead;
    std::vector<int32_t> m_Animated;
    std::atomic<LinkedSubstanceData*> m_CurrentLinkedData{nullptr};
    int32_t m_ProcessorUsage = 0;
    bool m_Busy = false;
    std::map<SubstanceHandle*, std::set<int32_t>> m_HandleMembers;
    Mutex m_HandleMembersLock;
    std::vector<std::pair<size_t, void*>> m_SpareOutputs;
    size_t m_SpareBytes = 0;
    Mutex m_SpareLock;

    int32_t m_ProcessorCount = 0;
    void (*m_ResourcesObserver)(void*, const uint8_t*) = nullptr;
    void* m_ResourcesObserverUser = nullptr;
    Thread m_Worker;
    std::atomic<bool> m_Quit{false};
    // Told each time the worker has executed a list, so a wait steps on at once instead of
    // sleeping out its millisecond.
    std::mutex m_ProgressMutex;
    std::condition_variable m_Progress;
    uint64_t m_ProgressCount = 0;
};

// The system, or null when none exists.
SubstanceSystem* GetSubstanceSystem();
// Made once at start-up; a second call keeps the first.
SubstanceSystem* CreateSubstanceSystem(int32_t processorUsage = 0);
void DestroySubstanceSystem();
