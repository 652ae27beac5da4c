#include "Runtime/BaseClasses/BatchDelete.h"

#include <atomic>
#include <new>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Core/Threads/CommandStreamBuffer.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
constexpr uint32_t kStreamSize = 1024 * 1024;
constexpr int32_t kDeletionThreadPriority = 1;

struct DeletionThread
{
    Thread thread;
    CommandStreamBuffer stream;
    std::atomic<uint64_t> committed{0};
    std::atomic<uint64_t> deleted{0};
};

DeletionThread* s_Deletion = nullptr;
BatchCommitObserver* s_Observer = nullptr;

void* DeletionLoop(void* userData)
{
    DeletionThread& deletion = *static_cast<DeletionThread*>(userData);
    CommandStreamBuffer& stream = deletion.stream;
    for (;;)
    {
        const uint32_t count = stream.ReadValueType<uint32_t>();
        if (count == 0)
        {
            stream.ReadReleaseData();
            break;
        }
        Object* const* objects = stream.GetReadDataArray<Object*>(count, 8);
        for (uint32_t i = 0; i < count; ++i)
            Object::DeleteUnregistered(objects[i]);
        stream.ReadReleaseData();
        deletion.deleted.fetch_add(1, std::memory_order_release);
    }
    return nullptr;
}

// Tells the observer, then unregisters the batch's objects and keeps them for the hand-over.
void UnregisterBatch(BatchDelete& batch)
{
    const uint32_t slots = batch.reservedCount;
    for (uint32_t i = batch.filledCount; i < slots; ++i)
        batch.objects[i] = nullptr;
    if (s_Observer != nullptr)
        s_Observer(batch.objects, slots);

    // The batch is written to the stream only once its objects are unregistered: destroy events
    // may start another batch, whose submission must not publish this one half done.
    LockObjectCreation();
    for (uint32_t i = 0; i < slots; ++i)
    {
        Object* object = batch.objects[i];
        if (object == nullptr)
            continue;
        // Unregistering clears the identifier: a second slot of one object must not free it twice.
        if (object->GetInstanceID() == 0)
        {
            batch.objects[i] = nullptr;
            continue;
        }
        Object::UnregisterAndNotifyDestroy(object);
    }
    UnlockObjectCreation();
    for (uint32_t i = 0; i < slots; ++i)
        if (batch.objects[i] != nullptr)
            batch.unregistered.push_back(batch.objects[i]);
    batch.reservedCount = 0;
    batch.filledCount = 0;
}

// Frees the unregistered objects, on the deletion thread when it runs, in pieces of a batch's size.
void HandOver(BatchDelete& batch)
{
    const uint32_t total = uint32_t(batch.unregistered.size());
    if (s_Deletion == nullptr)
    {
        for (uint32_t i = 0; i < total; ++i)
            Object::DeleteUnregistered(batch.unregistered[i]);
    }
    else
    {
        CommandStreamBuffer& stream = s_Deletion->stream;
        for (uint32_t done = 0; done < total;)
        {
            const uint32_t count =
                total - done < BatchDelete::kMaxBatchSize ? total - done : BatchDelete::kMaxBatchSize;
            stream.WriteValueType<uint32_t>(count);
            Object** target = stream.GetWriteDataArray<Object*>(count, 8);
            for (uint32_t i = 0; i < count; ++i)
                target[i] = batch.unregistered[done + i];
            s_Deletion->committed.fetch_add(1, std::memory_order_relaxed);
            stream.WriteSubmitData();
            done += count;
        }
    }
    batch.unregistered.clear();
}
} // namespace

void CreateBatchDeleteObjects()
{
    if (s_Deletion != nullptr)
        return;
    void* memory =
        LabeledNew(sizeof(DeletionThread), kMemGarbageCollector, alignof(DeletionThread), __FILE__, __LINE__);
    DeletionThread* deletion = new (memory) DeletionThread();
    deletion->stream.Create(CommandStreamBuffer::kModeRing, kStreamSize);
    deletion->thread.SetName("BatchDeleteObjects");
    deletion->thread.SetPriority(kDeletionThreadPriority);
    deletion->thread.Run(&DeletionLoop, deletion);
    s_Deletion = deletion;
}

void StopBatchDeleteObjects()
{
    if (s_Deletion == nullptr)
        return;
    DeletionThread* deletion = s_Deletion;
    deletion->stream.WriteValueType<uint32_t>(0);
    deletion->stream.WriteSubmitData();
    deletion->thread.WaitForExit(false);
    s_Deletion = nullptr;
    deletion->~DeletionThread();
    LabeledDelete(deletion, kMemGarbageCollector);
}

bool IsBatchDeleteObjectsRunning()
{
    return s_Deletion != nullptr;
}

void FlushBatchDeleteObjects()
{
    if (s_Deletion == nullptr)
        return;
    const uint64_t target = s_Deletion->committed.load(std::memory_order_relaxed);
    while (s_Deletion->deleted.load(std::memory_order_acquire) < target)
        Thread::Sleep(0.0001);
}

void SetBatchCommitObserver(BatchCommitObserver* observer)
{
    s_Observer = observer;
}

void BeginBatch(BatchDelete& batch, uint32_t expectedCount)
{
    batch.reservedCount = expectedCount < BatchDelete::kMaxBatchSize ? expectedCount : BatchDelete::kMaxBatchSize;
    batch.filledCount = 0;
}

void AddToBatch(Object* object, BatchDelete& batch)
{
    if (object != nullptr && object->IsPersistent())
        GetPersistentManager().ForgetObject(object->GetInstanceID(), PersistentManager::kForgetDropFromFile);
    if (batch.filledCount >= batch.reservedCount)
    {
        UnregisterBatch(batch);
        BeginBatch(batch, BatchDelete::kMaxBatchSize);
    }
    batch.objects[batch.filledCount++] = object;
}

void CommitBatch(BatchDelete& batch)
{
    UnregisterBatch(batch);
    HandOver(batch);
}

namespace
{
void DeleteByInstanceIDs(const int32_t* instanceIDs, uint32_t count, int32_t forgetMode)
{
    if (instanceIDs == nullptr)
        return;
    BatchDelete batch;
    uint32_t done = 0;
    while (done < count)
    {
        const uint32_t remaining = count - done;
        BeginBatch(batch, remaining);
        const uint32_t size = batch.reservedCount;
        for (uint32_t i = 0; i < size; ++i)
        {
            Object* object = Object::IDToPointer(instanceIDs[done + i]);
            if (object != nullptr && object->IsPersistent())
                GetPersistentManager().ForgetObject(object->GetInstanceID(), forgetMode);
            batch.objects[batch.filledCount++] = object;
        }
        UnregisterBatch(batch);
        done += size;
    }
    HandOver(batch);
}
} // namespace

void BatchDeleteByInstanceIDs(const int32_t* instanceIDs, uint32_t count)
{
    DeleteByInstanceIDs(instanceIDs, count, PersistentManager::kForgetDropFromFile);
}

void BatchUnloadByInstanceIDs(const int32_t* instanceIDs, uint32_t count)
{
    DeleteByInstanceIDs(instanceIDs, count, PersistentManager::kForgetUnloaded);
}
