#include "Runtime/Core/Jobs/JobBatches.h"

#include "Runtime/Core/Logging/Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Expected
{
    int64_t start;
    int64_t count;
    int32_t element;
};
}

TEST(JobBatches, ElementsAreCutSoNoBatchExceedsItsCapacity)
{
    JobBatch batches[5] = {};
    JobBatchState state(batches, 5, 10);
    dynamic_array<JobBatchRange> ranges(kMemTempJobAlloc);
    dynamic_array<int32_t> elements(kMemTempJobAlloc);

    const int64_t sizes[] = {4, 8, 25, 0, 3};
    const JobBatchAdded added[] = {{0, 1}, {1, 2}, {3, 3}, {6, 0}, {6, 1}};
    for (int i = 0; i < 5; ++i)
    {
        const JobBatchAdded result = AddToJobBatches(state, sizes[i], ranges, elements);
        EXPECT_EQ(result.firstRange, added[i].firstRange) << "element " << i;
        EXPECT_EQ(result.rangeCount, added[i].rangeCount) << "element " << i;
    }

    const std::vector<Expected> expected = {{0, 4, 0},  {0, 6, 1},  {6, 2, 1}, {0, 8, 2},
                                            {8, 10, 2}, {18, 7, 2}, {0, 3, 4}};
    ASSERT_EQ(ranges.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(ranges[i].start, expected[i].start) << "range " << i;
        EXPECT_EQ(ranges[i].count, expected[i].count) << "range " << i;
        EXPECT_EQ(elements[i], expected[i].element) << "range " << i;
    }
    const JobBatch table[] = {{0, 2}, {2, 2}, {4, 1}, {5, 2}, {0, 0}};
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_EQ(batches[b].firstRange, table[b].firstRange) << "batch " << b;
        EXPECT_EQ(batches[b].rangeCount, table[b].rangeCount) << "batch " << b;
    }
    EXPECT_EQ(state.batchIndex, 3);
    EXPECT_EQ(state.itemsInBatch, 10);
    EXPECT_EQ(state.elementIndex, 5);
    EXPECT_EQ(GetBatchedRangeEnd(batches, 5), 7);
}

TEST(JobBatches, TakingRangesFromTheLastBatches)
{
    JobBatch batches[4] = {{0, 2}, {2, 0}, {2, 1}, {3, 0}};
    EXPECT_EQ(TakeLastBatchedRange(batches, 4, 0), 2); // batch 2's only range
    EXPECT_EQ(batches[2].rangeCount, 0);
    EXPECT_EQ(TakeLastBatchedRange(batches, 4, 0), -1) << "batch 0 is not above the lowest";
    EXPECT_EQ(TakeLastBatchedRange(batches, 4, -1), 1);
    EXPECT_EQ(batches[0].rangeCount, 1);
    EXPECT_EQ(GetBatchedRangeEnd(batches, 4), 1);

    JobBatch empty[3] = {};
    EXPECT_EQ(GetBatchedRangeEnd(empty, 3), 0);
    EXPECT_EQ(TakeLastBatchedRange(empty, 3, -1), -1);
}

TEST(JobBatches, AFullTableLetsTheLastBatchTakeTheRest)
{
    JobBatch batches[1] = {};
    JobBatchState state(batches, 1, 2);
    dynamic_array<JobBatchRange> ranges(kMemTempJobAlloc);
    dynamic_array<int32_t> elements(kMemTempJobAlloc);
    AddToJobBatches(state, 5, ranges, elements);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].count, 2);
    EXPECT_EQ(ranges[1].start, 2);
    EXPECT_EQ(ranges[1].count, 3);
    EXPECT_EQ(batches[0].rangeCount, 2);
}

TEST(JobBatches, AnEmptyTableIsRefusedWithAnError)
{
    LogCapture capture;
    JobBatchState state(nullptr, 0, 4);
    dynamic_array<JobBatchRange> ranges(kMemTempJobAlloc);
    dynamic_array<int32_t> elements(kMemTempJobAlloc);
    const JobBatchAdded added = AddToJobBatches(state, 3, ranges, elements);
    EXPECT_EQ(added.rangeCount, 0);
    EXPECT_TRUE(ranges.empty());
    ASSERT_EQ(capture.callbacks.size(), 1u);
    EXPECT_EQ(capture.callbacks[0].type, kLogTypeError);
}
