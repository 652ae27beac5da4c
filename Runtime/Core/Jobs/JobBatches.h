#pragma once
// Spreading elements of different sizes (items each) over a fixed number of job batches of
// at most a given number of items, and rebalancing them afterwards.
//
//     JobBatch batches[8] = {};
//     JobBatchState state(batches, 8, (totalItems + 7) / 8);
//     dynamic_array<JobBatchRange> ranges(kMemTempJobAlloc);
//     dynamic_array<int32_t> elements(kMemTempJobAlloc);
//     for (Renderer& r : renderers)
//         AddToJobBatches(state, r.vertexCount, ranges, elements);
//     // job b handles ranges[batches[b].firstRange ..+ batches[b].rangeCount]; range i is
//     // items ranges[i].start ..+ ranges[i].count of element elements[i].
//
// An element larger than the room left is cut into several ranges over several batches.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

struct JobBatch
{
    int64_t firstRange; // index of the batch's first range
    int64_t rangeCount;
};

struct JobBatchRange
{
    int64_t start; // first item within the element
    int64_t count;
};

struct JobBatchState
{
    JobBatchState(JobBatch* batchTable, int64_t batchTableSize, int64_t capacity)
        : batches(batchTable), batchCount(batchTableSize), batchCapacity(capacity)
    {
    }

    int64_t batchIndex = -1;   // -1 and an item count of -1: the first item opens batch 0
    int64_t itemsInBatch = -1; // compared as unsigned
    int64_t elementIndex = 0;  // the index the next element gets
    JobBatch* batches;
    int64_t batchCount;    // the table's size; the last batch takes any overflow
    int64_t batchCapacity; // items per batch (below 1 counts as 1)
};

// The ranges one AddToJobBatches call appended.
struct JobBatchAdded
{
    int64_t firstRange;
    int64_t rangeCount;
};

// Adds one element of itemCount items: its ranges go to outRanges, its index (once per
// range) to outElementIndices, and the element index advances (also for 0 items).
JobBatchAdded AddToJobBatches(JobBatchState& state, int64_t itemCount, dynamic_array<JobBatchRange>& outRanges,
                              dynamic_array<int32_t>& outElementIndices);
// One past the last range of the last batch that has ranges; 0 when none has.
int64_t GetBatchedRangeEnd(const JobBatch* batches, int64_t batchCount);
// Removes the last range of the last non-empty batch with an index above lowestBatch and
// returns that range's index; -1 when there is none.
int64_t TakeLastBatchedRange(JobBatch* batches, int64_t batchCount, int64_t lowestBatch);
