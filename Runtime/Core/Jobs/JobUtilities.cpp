#include "Runtime/Core/Jobs/JobUtilities.h"

#include "Runtime/Core/Jobs/JobQueue.h"

int32_t ComputeJobCount(int32_t elementCount, int32_t minimumPerJob)
{
    if (elementCount <= 0)
        return 0;
    // Works without an engine queue too: everything then runs on the calling thread.
    const int32_t workers = JobQueue::GetWorkerThreadCount();
    if (workers == 0)
        return 1;
    const int64_t minimum = minimumPerJob > 0 ? minimumPerJob : 1;
    int64_t jobs = (static_cast<int64_t>(elementCount) + minimum - 1) / minimum;
    const int64_t perWorkers = 2 * static_cast<int64_t>(workers) + 2;
    if (jobs > perWorkers)
        jobs = perWorkers;
    if (jobs > kMaxJobsPerSplit)
        jobs = kMaxJobsPerSplit;
    return static_cast<int32_t>(jobs);
}

int32_t SplitIntoBlockRanges(BlockRange* outRanges, int32_t elementCount, int32_t jobCount)
{
    if (elementCount <= 0 || jobCount <= 0)
        return 0;
    const int64_t elements = elementCount;
    const int64_t perJob = (elements + jobCount - 1) / jobCount;
    const int64_t count = (elements + perJob - 1) / perJob;
    for (int64_t i = 0; i < count; ++i)
    {
        const int64_t start = i * perJob;
        outRanges[i].start = start;
        outRanges[i].count = i + 1 < count ? perJob : elements - start;
        outRanges[i].rangeCount = count;
    }
    return static_cast<int32_t>(count);
}

int32_t SplitIntoBlockRangesForJobs(BlockRange* outRanges, int32_t elementCount, int32_t minimumPerJob)
{
    return SplitIntoBlockRanges(outRanges, elementCount, ComputeJobCount(elementCount, minimumPerJob));
}
