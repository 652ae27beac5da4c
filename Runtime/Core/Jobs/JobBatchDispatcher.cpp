#include "Runtime/Core/Jobs/JobBatchDispatcher.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/AtomicOps.h"
#include "Runtime/Core/Threads/AtomicQueue.h"

JobBatchDispatcher::JobBatchDispatcher(uint32_t flags, int32_t batchSize)
    : m_Queue(GetJobQueue())
    , m_FirstGroup(nullptr)
    , m_LastGroup(nullptr)
    , m_DefaultDependency(nullptr)
    , m_DefaultDependencyVersion(0)
    , m_BatchSize(batchSize)
    , m_JobCount(0)
{
    if (m_Queue != nullptr && (flags & kFlagNoSentinelDependency) == 0)
    {
        m_DefaultDependency = m_Queue->GetSentinelGroup();
        m_DefaultDependencyVersion = m_Queue->GetSentinelVersion();
    }
    if (m_BatchSize == kBatchWorkerCount)
    {
        const int32_t workers = m_Queue != nullptr ? m_Queue->GetWorkerCount() : 0;
        m_BatchSize = workers > 0 ? workers : 1;
    }
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData,
                                            const JobFence& dependsOn)
{
    const JobFence dependency = dependsOn; // may be the same object as fence
    if (fence.HasGroup())
        WaitForJobFence(fence);
    if (m_Queue == nullptr)
    {
        WaitForJobFenceKeep(dependency);
        function(userData);
        return;
    }

    JobGroup* group = m_Queue->CreateJobGroup(1, dependency.HasGroup() ? dependency.group : m_DefaultDependency,
                                              dependency.HasGroup() ? dependency.version : m_DefaultDependencyVersion);
    JobInfo* entry = group->lastEntry;
    entry->function.single = function;
    entry->userData = userData;
    entry->index = 0;
    // Counts as queued from now on: the worker that dequeues the node drops the reference.
    __atomic_or_fetch(&group->jobCount, kJobGroupQueueReference, __ATOMIC_SEQ_CST);

    if (m_LastGroup != nullptr)
        m_LastGroup->node->SetNext(group->node);
    else
        m_FirstGroup = group;
    m_LastGroup = group;

    fence.group = group;
    fence.version = static_cast<uint32_t>(group->head.LoadTag()) + 2;
    ++m_JobCount;
    if (m_BatchSize != kBatchOnKickOnly && m_JobCount >= m_BatchSize)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_FirstGroup == nullptr)
        return;
    // One job per group. A job a waiter already ran still went through the pending count's
    // decrement, so each one is counted here.
    const int32_t jobs = m_JobCount;
    AtomicAdd(&m_Queue->m_PendingJobs, jobs);
    m_Queue->m_GroupQueue->EnqueueAll(m_FirstGroup->node, m_LastGroup->node);
    m_Queue->WakeWorkers(jobs);
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_JobCount = 0;
}
