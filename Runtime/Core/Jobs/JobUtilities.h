#pragma once
// Splitting a range of elements into jobs for the engine's queue.
//
//     BlockRange ranges[16];
//     const int32_t count = SplitIntoBlockRangesForJobs(ranges, particleCount, 256);
//     ScheduleJobForEach(fence, UpdateBlock, ranges, count, nullptr);
//     // UpdateBlock(void* data, uint32_t i): elements ranges[i].start .. + ranges[i].count
//
// At most 16 jobs, and at most two per worker plus two.

#include <cstdint>

struct BlockRange
{
    int64_t start;
    int64_t count;
    int64_t rangeCount; // the number of ranges of the split
};

enum
{
    kMaxJobsPerSplit = 16
};

// Jobs for elementCount elements of at least minimumPerJob each: 0 for no elements, 1
// without worker threads, else min(2 * workers + 2, ceil(elements / minimum), 16).
int32_t ComputeJobCount(int32_t elementCount, int32_t minimumPerJob);
// Equal ranges (the last takes the rest) for jobCount jobs; returns how many there are
// (0 for no elements or no jobs). outRanges has room for jobCount ranges.
int32_t SplitIntoBlockRanges(BlockRange* outRanges, int32_t elementCount, int32_t jobCount);
// SplitIntoBlockRanges with ComputeJobCount; outRanges has room for 16 ranges.
int32_t SplitIntoBlockRangesForJobs(BlockRange* outRanges, int32_t elementCount, int32_t minimumPerJob);
