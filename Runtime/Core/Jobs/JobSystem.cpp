#include "Runtime/Core/Jobs/JobSystem.h"

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/SystemInfo.h"

#include <new>
#include <sched.h>

namespace
{
JobQueue* s_JobQueue = nullptr;

const uint64_t kWorkerTemporaryAllocatorSize = 262144;
const int32_t kMaxWorkers = 128;

// The dependency as a queue sees it: an empty fence stands for the queue's sentinel.
void DependencyOf(const JobQueue* queue, const JobFence& dependsOn, JobGroup*& outGroup, uint32_t& outVersion)
{
    if (dependsOn.group != nullptr)
    {
        outGroup = dependsOn.group;
        outVersion = dependsOn.version;
    }
    else
    {
        outGroup = queue->GetSentinelGroup();
        outVersion = queue->GetSentinelVersion();
    }
}
}

int32_t ComputeJobWorkerCount(int32_t requested, int32_t processorCount)
{
    int32_t count = requested == -1 ? processorCount - 1 : requested;
    if (count < 0)
        count = 0;
    if (count > kMaxWorkers)
        count = kMaxWorkers;
    return count < 1 ? 1 : count;
}

void CreateJobQueue(const char* queueName, const char* workerName, int32_t workerCount)
{
    CreateJobPools();
    if (GetJobQueue() != nullptr)
    {
        LogErrorMessage("CreateJobQueue: the engine's job queue exists already; the new one is not created.");
        return;
    }
    const int32_t count = ComputeJobWorkerCount(workerCount, GetCpuCount());
    void* memory =
        LabeledMalloc(sizeof(JobQueue), alignof(JobQueue), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    JobQueue* queue = new (memory) JobQueue(count, kWorkerTemporaryAllocatorSize, -1, 0, queueName, workerName);
    __atomic_store_n(&s_JobQueue, queue, __ATOMIC_RELEASE);
}

void DestroyJobQueue()
{
    // Jobs still running during the shut-down may use the queue: clear the global after.
    if (JobQueue* queue = GetJobQueue())
    {
        queue->~JobQueue();
        __atomic_store_n(&s_JobQueue, nullptr, __ATOMIC_RELEASE);
        LabeledFree(queue, kMemThread);
    }
    DestroyJobPools();
}

JobQueue* GetJobQueue()
{
    return __atomic_load_n(&s_JobQueue, __ATOMIC_ACQUIRE);
}

void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int32_t flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn, int32_t flags)
{
    const JobFence dependency = dependsOn; // may be the same object as fence
    if (fence.HasGroup())
        WaitForJobFence(fence);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        WaitForJobFenceKeep(dependency);
        function(userData);
        return;
    }
    JobGroup* group;
    uint32_t version;
    DependencyOf(queue, dependency, group, version);
    fence = queue->ScheduleSingleJob(function, userData, group, version, flags & ~2);
}

void ScheduleDifferentJobsConcurrent(JobFence& fence, const JobDescription* jobs, int32_t count, int32_t flags)
{
    if (count <= 0)
        return;
    if (fence.HasGroup())
        WaitForJobFence(fence);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        for (int32_t i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    JobGroup* group =
        queue->CreateJobGroup(static_cast<uint32_t>(count), queue->GetSentinelGroup(), queue->GetSentinelVersion());
    JobQueue::SetJobList(group, jobs);
    fence = queue->ScheduleGroup(group, flags & ~2);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc combine,
                        int32_t flags)
{
    ScheduleJobForEachDepends(fence, function, userData, count, JobFence(), combine, flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int32_t count,
                               const JobFence& dependsOn, JobFunc combine, int32_t flags)
{
    const JobFence dependency = dependsOn;
    if (fence.HasGroup())
        WaitForJobFence(fence);
    if (count <= 0)
        return; // an empty fence; not even the combine function runs
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        WaitForJobFenceKeep(dependency);
        for (int32_t i = 0; i < count; ++i)
            function(userData, static_cast<uint32_t>(i));
        if (combine != nullptr)
            combine(userData);
        return;
    }
    JobGroup* group;
    uint32_t version;
    DependencyOf(queue, dependency, group, version);
    JobGroup* forEach = queue->CreateJobGroup(static_cast<uint32_t>(count), group, version);
    JobQueue::SetJobForEach(forEach, function, userData, combine);
    fence = queue->ScheduleGroup(forEach, flags & ~2);
}

void WaitForJobFence(JobFence& fence)
{
    WaitForJobFenceKeep(fence);
    fence.Clear();
}

void WaitForJobFenceKeep(const JobFence& fence)
{
    if (!fence.HasGroup())
        return;
    if (JobQueue* queue = GetJobQueue())
    {
        queue->WaitForJobGroup(fence.group, fence.version);
        return;
    }
    // A fence of another queue while the engine has none: nothing to help with here.
    while (!IsFenceDone(fence))
        sched_yield();
}

bool IsFenceDone(const JobFence& fence)
{
    if (!fence.HasGroup())
        return true;
    const uint32_t state = static_cast<uint32_t>(fence.group->head.LoadTag());
    return state != fence.version - 2 && state != fence.version - 1;
}

bool ExecuteOneJobQueueJob()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr && queue->ExecuteOneJob();
}

bool ExecuteMainThreadJob()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr && queue->ExecuteMainThreadJob();
}
