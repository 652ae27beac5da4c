#include "Runtime/Core/Jobs/JobBatches.h"

#include "Runtime/Core/Logging/LogAssert.h"

JobBatchAdded AddToJobBatches(JobBatchState& state, int64_t itemCount, dynamic_array<JobBatchRange>& outRanges,
                              dynamic_array<int32_t>& outElementIndices)
{
    JobBatchAdded added = {static_cast<int64_t>(outRanges.size()), 0};
    const int64_t capacity = state.batchCapacity > 0 ? state.batchCapacity : 1;
    int64_t start = 0;
    int64_t remaining = itemCount;
    if (remaining > 0 && state.batchCount <= 0)
    {
        LogErrorMessage("AddToJobBatches: the batch table is empty; the element's items get no range.");
        remaining = 0;
    }
    while (remaining > 0)
    {
        if (static_cast<uint64_t>(state.itemsInBatch) >= static_cast<uint64_t>(capacity) &&
            state.batchIndex + 1 < state.batchCount)
        {
            ++state.batchIndex;
            state.itemsInBatch = 0;
            state.batches[state.batchIndex].firstRange = static_cast<int64_t>(outRanges.size());
            state.batches[state.batchIndex].rangeCount = 0;
        }
        int64_t take = remaining;
        if (state.itemsInBatch < capacity && take > capacity - state.itemsInBatch)
            take = capacity - state.itemsInBatch; // the last batch of a full table takes the rest

        JobBatchRange range = {start, take};
        outRanges.push_back(range);
        outElementIndices.push_back(static_cast<int32_t>(state.elementIndex));
        ++state.batches[state.batchIndex].rangeCount;
        ++added.rangeCount;
        state.itemsInBatch += take;
        start += take;
        remaining -= take;
    }
    ++state.elementIndex;
    return added;
}

int64_t GetBatchedRangeEnd(const JobBatch* batches, int64_t batchCount)
{
    for (int64_t i = batchCount - 1; i >= 0; --i)
    {
        if (batches[i].rangeCount > 0)
            return batches[i].firstRange + batches[i].rangeCount;
    }
    return 0;
}

int64_t TakeLastBatchedRange(JobBatch* batches, int64_t batchCount, int64_t lowestBatch)
{
    for (int64_t i = batchCount - 1; i > lowestBatch; --i)
    {
        if (batches[i].rangeCount > 0)
        {
            --batches[i].rangeCount;
            return batches[i].firstRange + batches[i].rangeCount;
        }
    }
    return -1;
}
