#pragma once
// Batch deletion: objects are unregistered on the main thread (they can no longer be found by
// instance identifier) and handed in batches of at most 256 to the "BatchDeleteObjects" thread,
// which runs their destructors and frees their memory off the main thread.
//
//     BatchDelete batch;
//     BeginBatch(batch, expectedCount);
//     for (Object* object : doomed)
//         AddToBatch(object, batch);        // a full batch is committed and a new one begun
//     CommitBatch(batch);                   // unregisters, then hands the batches to the thread
//
// A full batch is unregistered at once but handed over only with the last one: an object's
// clean-up may reach another object of the same deletion (a transform tells its parent's game
// object it lost a child), so none of them is freed before all are unregistered.
//
//     BatchDeleteByInstanceIDs(ids, count); // the same by identifier; gone ones leave null slots
//     BatchUnloadByInstanceIDs(ids, count); // the same, but an asset keeps its identifier for a reload
//
// The engine start-up creates the thread and the shut-down stops it; with no thread running a
// committed batch is deleted on the calling thread. Main thread only (the deletion thread is the
// only other party).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;

struct BatchDelete
{
    static constexpr uint32_t kMaxBatchSize = 256;

    uint32_t reservedCount = 0; // slots of this batch: min(expected, 256)
    uint32_t filledCount = 0;
    Object* objects[kMaxBatchSize];
    dynamic_array<Object*> unregistered{kMemGarbageCollector}; // of full batches, not yet handed over
};

void CreateBatchDeleteObjects();
// Writes the end mark, waits for the thread to delete what it was given and end, frees it.
void StopBatchDeleteObjects();
bool IsBatchDeleteObjectsRunning();
// Waits until the thread has deleted every batch committed so far (tests, shut-down steps).
void FlushBatchDeleteObjects();

void BeginBatch(BatchDelete& batch, uint32_t expectedCount);
// A persistent object is first dropped from the persistent manager (mode 1).
void AddToBatch(Object* object, BatchDelete& batch);
void CommitBatch(BatchDelete& batch);
void BatchDeleteByInstanceIDs(const int32_t* instanceIDs, uint32_t count);
// For unused assets: their identifiers stay mapped to their files (mode 2), so whatever still
// refers to one by identifier loads it again.
void BatchUnloadByInstanceIDs(const int32_t* instanceIDs, uint32_t count);

// Called on the main thread with every batch as it is committed, before its objects are
// unregistered (slotCount includes the null slots). Null removes it.
typedef void BatchCommitObserver(Object* const* objects, uint32_t slotCount);
void SetBatchCommitObserver(BatchCommitObserver* observer);
