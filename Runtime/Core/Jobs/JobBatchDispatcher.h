#pragma once
// JobBatchDispatcher: collects many small single jobs, each possibly depending on another
// fence, and hands them to the engine queue's workers in batches: one queue operation and
// one wake-up per batch instead of per job.
//
//     JobBatchDispatcher dispatcher(0, 64);          // hand over every 64 jobs
//     for (Node& node : nodes)
//         dispatcher.ScheduleJobDepends(node.fence, Evaluate, &node, node.parent->fence);
//     dispatcher.KickJobs();                         // the rest (the destructor would too)
//
// A fence is valid as soon as ScheduleJobDepends returns: waiting for a job not yet handed
// over runs it on the waiting thread. Without an engine queue jobs run at once.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobGroup.h"

#include <cstdint>

class JobQueue;

class JobBatchDispatcher
{
public:
    enum : int32_t
    {
        kBatchOnKickOnly = -1,  // hand over only when kicked or destroyed
        kBatchWorkerCount = -2, // the worker count (at least 1)
    };
    enum : uint32_t
    {
        kFlagNoSentinelDependency = 2, // jobs without a dependency get none rather than the sentinel
    };

    explicit JobBatchDispatcher(uint32_t flags = 0, int32_t batchSize = kBatchOnKickOnly);
    // Kicks what is left.
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    // Waits for and clears fence, then collects one job depending on dependsOn (may be
    // empty) and fills fence with it.
    void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn);
    // Hands the collected jobs to the workers.
    void KickJobs();

    int32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetCollectedJobCount() const { return m_JobCount; }

private:
    JobQueue* m_Queue;
    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobGroup* m_DefaultDependency;
    uint32_t m_DefaultDependencyVersion;
    int32_t m_BatchSize;
    int32_t m_JobCount;
};
