#pragma once
// JobQueue: worker threads that run job groups, and the lock-free machinery every thread
// uses to schedule, help and wait. The engine's own queue is reached through the free
// functions of JobSystem.h; owners of further queues use the members below directly:
//
//     JobQueue* queue = new JobQueue(GetCpuCount(), 32768, -1, 0, "Background Workers", "BackgroundWorker");
//     JobFence fence = queue->ScheduleSingleJob(Decompress, &request, queue->GetSentinelGroup(),
//                                               queue->GetSentinelVersion(), JobQueue::kKindWorkers);
//     ...
//     queue->WaitForJobGroup(fence.group, fence.version);
//     queue->Shutdown(JobQueue::kShutdownImmediate);
//     delete queue;
//
// All queues share the process-wide pools of group and job records (created by the first
// queue or CreateJobQueue, freed by DestroyJobQueue): shut every queue down before that.
// Scheduling and completing allocate nothing once the pools are warm. A thread keeps the
// group and job records it finishes with in small batches of its own, reuses them first and
// hands a batch to its pool when it is full and when the thread ends; when it has none of its
// own, it takes every group record the pool holds at once.
//
// Idle workers look for work for a few microseconds, then sleep on the idle signal;
// scheduling signals it only while a worker sleeps, so a busy queue makes no system calls.
// Scheduling wakes one sleeping worker; a worker that finds work while more is queued wakes
// the next, so only as many wake as the work keeps busy.

#include "Runtime/Core/Jobs/BoundedSemaphore.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobGroup.h"

#include <cstdint>

class AtomicQueue;
class AtomicStack;
class JobGroupRing;
class Thread;

// One job of ScheduleDifferentJobsConcurrent.
struct JobDescription
{
    JobFunc function;
    void* userData;
};

class JobQueue
{
public:
    enum ShutdownMode : int32_t
    {
        kShutdownRunning = 0,
        kShutdownImmediate = 1, // workers leave at their next check, even with work left
        kShutdownWhenIdle = 2,  // workers leave once they find no job and no queued group
    };

    enum Kind : int32_t
    {
        kKindWorkers = 0,    // queued for a worker to start
        kKindImmediate = 1,  // jobs pushed straight onto the job stack
        kKindMainThread = 4, // run by ExecuteMainThreadJob on the main thread
        // Queued like kind 0, but no sleeping worker is woken for it: for a group the scheduling
        // thread waits for at once, helping the queue (it then starts the group itself, unless a
        // worker that is awake takes it first). A wake-up there would only cost both threads a
        // trip through the kernel. When the group has more than two jobs, starting it wakes one
        // worker for the rest.
        kKindWaitedFor = 8,
    };

    // workerCount threads named workerName (not copied), each with a temporary allocator of
    // temporaryAllocatorSize bytes; with firstProcessor >= 0 worker i is bound to processor
    // (firstProcessor + i) mod 32. flags has no effect.
    JobQueue(int32_t workerCount, uint64_t temporaryAllocatorSize, int32_t firstProcessor, uint32_t flags,
             const char* queueName, const char* workerName);
    // Shutdown(kShutdownImmediate).
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Stops and joins the workers; only the first call acts. Work still queued after the
    // workers left (mode 1) is run on the calling thread, so no fence is left waiting.
    void Shutdown(int32_t mode);
    // A thread priority level (Threads/ThreadPriority.h) for every worker.
    void SetWorkerThreadPriority(int32_t level);

    // --- groups -----------------------------------------------------------------------
    // A pending group of jobCount jobs (not yet filled), depending on the given group and
    // version (null or the sentinel: none).
    JobGroup* CreateJobGroup(uint32_t jobCount, JobGroup* dependency, uint32_t dependencyVersion);
    // Fill a pending group: the same function for every job, one entry per description, or
    // for-each jobs with indices 0..n-1 followed by an optional combine function.
    static void SetJobFunction(JobGroup* group, JobFunc function, void* userData);
    static void SetJobList(JobGroup* group, const JobDescription* jobs);
    static void SetJobForEach(JobGroup* group, JobForEachFunc function, void* userData, JobFunc combine);
    // Schedules a filled group with a kind; a group without jobs is not scheduled and
    // gives an empty fence.
    JobFence ScheduleGroup(JobGroup* group, int32_t kind);
    // A one-job group created and scheduled.
    JobFence ScheduleSingleJob(JobFunc function, void* userData, JobGroup* dependency, uint32_t dependencyVersion,
                               int32_t kind);

    // Returns once the group's use with this fence version is done. Runs queued jobs
    // meanwhile; only the main thread ever blocks, other threads keep helping or spinning.
    void WaitForJobGroup(JobGroup* group, uint32_t fenceVersion);

    // Runs one entry: its dependency is made done first, then the job, then the combine
    // function when it was the last job. countDecrement is 1, or 0x80000001 to drop the
    // queue reference as well. True when it completed its group.
    bool ExecuteJob(JobInfo* entry, uint32_t countDecrement);
    // Runs one job from the job stack, or else starts one group from the group queue.
    bool ExecuteOneJob();
    // Runs one group from the main-thread queue; true when one ran. Main thread only.
    bool ExecuteMainThreadJob();

    // --- state ------------------------------------------------------------------------
    JobGroup* GetSentinelGroup() const { return m_SentinelGroup; }
    uint32_t GetSentinelVersion() const { return m_SentinelVersion; }
    bool IsRealDependency(const JobGroup* group) const { return group != nullptr && group != m_SentinelGroup; }
    int32_t GetWorkerCount() const { return m_WorkerCount; }
    const Thread& GetWorker(int32_t index) const;
    const char* GetName() const { return m_QueueName; }
    const char* GetWorkerName() const { return m_WorkerName; }
    // Jobs scheduled for the workers and not yet started (main-thread groups are not
    // counted). Summed from several counters: exact whenever nothing is being scheduled or
    // started meanwhile.
    int32_t GetPendingJobs() const;
    int32_t GetActiveWorkers() const { return __atomic_load_n(&m_ActiveWorkers, __ATOMIC_SEQ_CST); }
    // Workers blocked on the idle signal, or about to block.
    int32_t GetSleepingWorkers() const { return __atomic_load_n(&m_SleepingWorkers, __ATOMIC_SEQ_CST); }

    // The engine queue's worker count; 0 without an engine queue (work then runs on the
    // calling thread).
    static int32_t GetWorkerThreadCount();

private:
    friend class JobBatchDispatcher;

    // One per worker, each on its own cache line: the jobs the worker started, counted
    // by it alone so that starting a job does not pull a shared counter away from the
    // scheduling thread.
    struct alignas(64) WorkerCounters
    {
        volatile uint32_t started;
        int32_t index;
        JobQueue* queue;
    };

    // CreateJobGroup; when outTag is given, the head's tag (the group's state) is stored there.
    JobGroup* NewGroup(uint32_t jobCount, JobGroup* dependency, uint32_t dependencyVersion, uint64_t* outTag);
    // ScheduleGroup for a group with jobs, given its first entry and its head's tag.
    JobFence ScheduleFilledGroup(JobGroup* group, JobInfo* first, uint64_t tag, int32_t kind);
    static void* WorkerLoop(void* start);
    void RunWorker(int32_t index);
    // A job of this queue started: counted on the calling worker's line, or for any other
    // thread on the shared pending count.
    void CountStartedJob();
    // Jobs scheduled for the workers, counted on the owner's line or the shared one.
    void CountScheduledJobs(int32_t jobCount);
    // True when the calling thread (not a worker) owns m_OwnerPendingJobs; the first to ask
    // becomes the owner.
    bool OwnsPendingCounter();
    // True when the job stack, the group ring or the group queue holds something.
    bool HasQueuedWork() const;
    // Starts a pending group: 1 when its only job ran here, -1 when the first ran here and
    // the rest were pushed, 0 otherwise (started elsewhere, or waiting for a dependency).
    // holdsReference: the calling thread holds the group's queue reference and keeps it.
    int StartGroup(JobGroup* group, JobInfo* first, uint64_t tag, uint32_t countDecrement, bool holdsReference = false);
    // ExecuteJob; holdsReference: the calling thread holds the group's queue reference (it
    // drops it with this job when countDecrement says so, else later).
    bool RunJob(JobInfo* entry, uint32_t countDecrement, bool holdsReference);
    // patient (workers): the newest groups of the ring are left a moment to the threads
    // that queued them (see kWorkerPatienceNanoseconds in JobQueue.cpp), and when many are
    // queued a short run of them is taken and started one after the other.
    bool StartGroupFromQueue(bool patient = false);
    // True when the group went into the ring (published by a locked instruction).
    bool EnqueueGroup(JobGroup* group);
    void ReleaseQueueReference(JobGroup* group);
    // Takes a pending group out of its ring slot for the calling thread (see JobGroupRing)
    // and starts it; false when a pop took the slot first or the group is not in the ring.
    bool ClaimQueuedGroup(JobGroup* group);
    // What a pop of the group ring or queue does with the group it found.
    void StartPoppedGroup(JobGroup* group);
    // Drops the references of the calling thread's claimed groups whose slots were passed;
    // with passFront, first passes the claimed slots at the front of this queue's ring.
    void ReleaseClaims(bool passFront);
    void AttachToDependency(JobInfo* first, JobInfo* last, JobGroup* dependency, uint32_t version);
    void WaitForDependency(JobGroup* dependency, uint32_t version);
    void CompleteGroup(JobGroup* group);
    void PushReadyJobs(JobInfo* first, JobInfo* last, int32_t count);
    void HelpOrWait(bool isMainThread, uint32_t& idleRounds);
    // Wakes one sleeping worker when jobCount > 0 (the woken one wakes the next, see
    // WakeOneIfQueued). publishedLocked: the work was published by a locked instruction.
    void WakeWorkers(int32_t jobCount, bool publishedLocked = false);
    // Wakes one sleeping worker when work is still queued: called by a thread that has just
    // taken work, before it runs it.
    void WakeOneIfQueued();

    AtomicStack* m_JobStack;        // jobs ready to run
    JobGroupRing* m_GroupRing;      // kind-0 groups for a worker to start
    AtomicQueue* m_GroupQueue;      // the same, when the ring is full (and batches of groups)
    AtomicQueue* m_MainThreadQueue; // kind-4 groups
    JobGroup* m_SentinelGroup;      // never scheduled; stands for "no dependency"
    uint32_t m_SentinelVersion;
    int32_t m_WorkerCount;
    Thread* m_Workers;
    WorkerCounters* m_WorkerCounters;
    // The thread owning m_OwnerPendingJobs (its t_ThreadToken), set once: read on every count.
    const void* m_PendingCounterOwner;
    BoundedSemaphore m_IdleSignal;
    // Written by scheduling threads (and by other threads than the workers starting jobs).
    alignas(64) volatile int32_t m_PendingJobs; // scheduled, less what non-workers started
    // The same for one scheduling thread alone, which writes it without locked instructions.
    alignas(64) volatile int32_t m_OwnerPendingJobs;
    // Read by every scheduling thread, written only when a worker goes to sleep or wakes.
    alignas(64) volatile int32_t m_SleepingWorkers;
    volatile int32_t m_ActiveWorkers; // workers not blocked on the idle signal
    volatile int32_t m_ShutdownMode;
    const char* m_QueueName;
    const char* m_WorkerName;
};

// The process-wide pools of group and job records. The first queue (or CreateJobQueue)
// creates them; DestroyJobPools frees every pooled record and must run only once no queue
// is left.
void CreateJobPools();
void DestroyJobPools();
