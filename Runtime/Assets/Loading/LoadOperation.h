#pragma once
// LoadOperation: reads a list of objects from their serialized files on the preload thread and
// hands them to the main thread a few at a time through two single-producer queues, so loading
// never blocks a frame for longer than the integration budget. Textures whose asynchronous
// upload is still running wait in the upload queue until their fence has passed, and hold back
// the rest of the operation (not the frame). Scene loads derive from it.
//
//     LoadResourceOperation* load = new LoadResourceOperation();
//     resources->CollectDependencies(asset, load->GetInstanceIDs());
//     GetPreloadManager().AddToQueue(load);
//     ... // frames pass: progress 0 -> 0.9 while reading, 1.0 when reading ends
//     if (load->IsDone()) ...
//     load->Release();
//
// Progress is written on the preload thread and read anywhere.

#include <cstddef>
#include <cstdint>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/LockFreeObjectQueue.h"

class Object;
struct RTTI;

// The texture module's asynchronous uploads, as the loader sees them; installed by that module
// (null, or a null entry: no object ever has a pending upload).
struct AsyncUploadHooks
{
    // For an object just read, on the preload thread: its pending upload (record and fence);
    // false when it has none.
    bool (*queryPendingUpload)(Object* object, void** outRecord, uint64_t* outFence);
    // Main thread: true once the upload behind the record and fence (as the query gave them)
    // has finished.
    bool (*hasFencePassed)(void* record, uint64_t fence);
};

class LoadOperation : public PreloadManagerOperation
{
public:
    struct UploadEntry
    {
        void* record;
        uint64_t fence; // the low 32 bits are significant
        int32_t instanceID;
    };

    LoadOperation();
    ~LoadOperation() override;

    // The objects Perform loads, in order; filled by the creator before queueing.
    dynamic_array<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }
    void SetName(const char* name) { m_Name = EngineString(name); }

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    EngineString GetDebugName() override { return m_Name; }

    // The persistent manager's per-object callback while Perform reads (preload thread).
    static void OnObjectLoaded(Object* object, void* operation);

    static void SetAsyncUploadHooks(const AsyncUploadHooks* hooks);

protected:
    dynamic_array<int32_t> m_InstanceIDs;
    LockFreeObjectQueue m_ObjectQueue;
    LockFreeObjectQueue m_UploadQueue;
    EngineString m_Name;
    // Reading progress written by the persistent manager, then published to the progress field.
    float m_ReadProgress = 0.0f;

    // Preload thread: makes the registry's growth for this many more objects cheap on the main
    // thread (see the .cpp).
    static void PrepareRegistryGrowth(size_t objectCount);

private:
    class SliceTimer;

    // One frame's integration within the slice's time; true when both queues are empty.
    bool IntegrateSlice(SliceTimer& slice);
    bool DeferRegistryRebuild();

    // The registry's bucket count when a frame last ended before a rebuild of it; 0: never.
    size_t m_DeferredAtBuckets = 0;
    // Classes whose objects are handed over as soon as they are read (found at Perform).
    const RTTI* m_EarlyTypes[3] = {nullptr, nullptr, nullptr};
};

// The asynchronous resource load of the script API.
class LoadResourceOperation : public LoadOperation
{
};
