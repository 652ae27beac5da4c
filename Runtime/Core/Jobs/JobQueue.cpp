// Sections: [pools and records] [construction and shut-down] [groups and scheduling]
// [starting, dependencies and completion] [waiting] [workers]
#include "Runtime/Core/Jobs/JobQueue.h"

#include "Runtime/Core/Jobs/JobGroupRing.h"
#include "Runtime/Core/Jobs/JobLowLevel.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/AtomicOps.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"

#include <new>
#include <pthread.h>
#include <sched.h>

// ---------------------------------------------------------------------------------------
// [pools and records]
// ---------------------------------------------------------------------------------------

namespace
{
const uint32_t kCountMask = ~kJobGroupQueueReference;
const uint32_t kDropQueueReference = kJobGroupQueueReference | 1u;
// How long an idle worker keeps looking for work (with spin-wait hints between the looks)
// before it goes to sleep on the idle signal: each worker learns it from its last looks. A
// look that found work doubles the next one's length, up to the longest: bursts of jobs that
// follow each other within microseconds (a worker put to sleep between them starts the next
// one late, on a busy machine twice as late). A look that ended in sleep halves it, down to
// the shortest: a game's frame queues a few small groups milliseconds apart, and a worker
// that looked 50 microseconds after each of them would use a sizeable part of the main
// thread's time doing nothing. It never gives the processor up in between: on a busy machine
// every such call is a trip through the kernel, and a queue without work must cost no
// processor time.
const uint64_t kIdleSpinShortestNanoseconds = 2000;
const uint64_t kIdleSpinLongestNanoseconds = 50000;
const int kIdlePausesPerRound = 16;
// Rounds of watching a running group (each a few spin-wait hints, some microseconds in all)
// before the main thread blocks on it.
const uint32_t kMainWaitSpinRounds = 128;
const int kMainWaitPausesPerRound = 4;
const size_t kNodeBytes = 64;
// Groups in flight before the ring hands over to the (slower) node queue.
const uint32_t kGroupRingCapacity = 1024;
// Groups a worker takes from the ring at once at most, when many are queued: the pop position
// then changes hands between the workers once per run rather than once per group.
const uint32_t kWorkerPopRun = 16;

// The queue whose worker the calling thread is, and its counters.
__thread const JobQueue* t_WorkerOf;
__thread volatile uint32_t* t_WorkerStarted;
// Its address tells the threads apart (the scheduling thread that owns a queue's counter).
__thread char t_ThreadToken;

// Adds to a counter only the calling thread writes: no locked instruction.
void AddOwnCount(volatile int32_t* counter, int32_t n)
{
    __atomic_store_n(counter, __atomic_load_n(counter, __ATOMIC_RELAXED) + n, __ATOMIC_RELAXED);
}

AtomicStack* s_GroupPool = nullptr; // nodes whose payload word 0 is their group
AtomicStack* s_EntryPool = nullptr; // JobInfo records

AtomicStack* GroupPool()
{
    return __atomic_load_n(&s_GroupPool, __ATOMIC_ACQUIRE);
}

AtomicStack* EntryPool()
{
    return __atomic_load_n(&s_EntryPool, __ATOMIC_ACQUIRE);
}

void FreeGroupRecord(AtomicNode* node)
{
    JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
    if (group->spareEntry != nullptr)
        LabeledFree(group->spareEntry, kMemThread);
    group->~JobGroup();
    LabeledFree(group, kMemThread);
    LabeledFree(node, kMemThread);
}

void FreeEntryRecord(AtomicNode* entry)
{
    LabeledFree(entry, kMemThread);
}

// Records the calling thread has finished with, handed to the shared pools in batches: a
// worker that completes the groups and runs the jobs another thread creates would otherwise
// pull a pool's line over for every record. The thread reuses its own first (still warm in
// its cache); taking from a pool pops its line, which then mostly stays with the thread that
// schedules.
const int kLocalBatch = 32;
struct LocalList
{
    AtomicNode* first;
    AtomicNode* last;
    int count;
};
struct LocalRecords
{
    LocalList groups;
    LocalList entries;
    // Group records taken from the pool all at once (one locked instruction for the lot,
    // not one per record), used after the thread's own.
    AtomicNode* takenGroups;
    bool flushAtExit;
};
__thread LocalRecords t_LocalRecords;

// Hands a list to its pool, or frees the records when the pools are gone.
void FlushLocalList(LocalList& local, AtomicStack* pool, void (*freeRecord)(AtomicNode*))
{
    if (local.first == nullptr)
        return;
    if (pool != nullptr)
    {
        pool->PushAll(local.first, local.last);
    }
    else
    {
        for (AtomicNode* node = local.first; node != nullptr;)
        {
            AtomicNode* next = node->Next();
            freeRecord(node);
            node = next;
        }
    }
    local.first = local.last = nullptr;
    local.count = 0;
}

void FlushLocalRecords()
{
    if (AtomicNode* taken = t_LocalRecords.takenGroups)
    {
        LocalList chain = {taken, taken, 1};
        while (AtomicNode* next = chain.last->Next())
            chain.last = next;
        t_LocalRecords.takenGroups = nullptr;
        FlushLocalList(chain, GroupPool(), &FreeGroupRecord);
    }
    FlushLocalList(t_LocalRecords.groups, GroupPool(), &FreeGroupRecord);
    FlushLocalList(t_LocalRecords.entries, EntryPool(), &FreeEntryRecord);
}

void ReleaseAllClaims();

struct LocalRecordsFlusher
{
    ~LocalRecordsFlusher()
    {
        ReleaseAllClaims();
        FlushLocalRecords();
    }
};

void FlushLocalRecordsAtExit()
{
    if (__builtin_expect(!t_LocalRecords.flushAtExit, 0))
    {
        static thread_local LocalRecordsFlusher flusher;
        (void)flusher;
        t_LocalRecords.flushAtExit = true;
    }
}

void ReturnToLocalList(LocalList& local, AtomicNode* node, AtomicStack* pool, void (*freeRecord)(AtomicNode*))
{
    FlushLocalRecordsAtExit();
    node->SetNext(local.first);
    if (local.first == nullptr)
        local.last = node;
    local.first = node;
    if (++local.count >= kLocalBatch)
        FlushLocalList(local, pool, freeRecord);
}

AtomicNode* TakeFromLocalList(LocalList& local)
{
    AtomicNode* node = local.first;
    if (node != nullptr)
    {
        local.first = node->Next();
        if (local.first == nullptr)
            local.last = nullptr;
        --local.count;
    }
    return node;
}

AtomicNode* TakeFromLocalList(LocalList& local, AtomicStack* pool)
{
    if (AtomicNode* node = TakeFromLocalList(local))
        return node;
    return pool->Pop();
}

// Taking a group record asks ahead for the lines of later records (TakeGroupNode): for their
// nodes kNodesAhead takes ahead, through a link each pooled node keeps to the node that many
// places further down its list (following the list one node per take would leave only one
// take to fetch each node's line); for their groups and entries kRecordsAhead takes ahead,
// through nodes fetched by then.
const int kNodesAhead = 5;
const int kRecordsAhead = 3;

void ReturnGroupRecord(const JobGroup* group)
{
    // While pooled the node's payload words name the group, the node kNodesAhead places
    // further down (where the list is that long) and the group's spare entry. The node is
    // only written here: a store that misses the cache does not hold this thread up.
    AtomicNode* node = group->node;
    AtomicNode* further = t_LocalRecords.groups.first; // the list this node heads next
    for (int i = 1; i < kNodesAhead && further != nullptr; ++i)
        further = further->Next();
    node->SetData(1, further);
    node->SetData(2, group->spareEntry);
    ReturnToLocalList(t_LocalRecords.groups, node, GroupPool(), &FreeGroupRecord);
}

AtomicNode* TakeGroupNode()
{
    AtomicNode* node;
    if (t_LocalRecords.groups.first != nullptr)
    {
        node = TakeFromLocalList(t_LocalRecords.groups);
    }
    else
    {
        // The whole pool at once: other threads that find it empty meanwhile create records
        // of their own, which come back to the pool in their turn.
        node = t_LocalRecords.takenGroups;
        if (node == nullptr)
        {
            node = GroupPool()->PopAll();
            if (node != nullptr)
                FlushLocalRecordsAtExit();
        }
        if (node != nullptr)
            t_LocalRecords.takenGroups = node->Next();
    }
    // Records mostly come back from the threads that completed them, their lines in those
    // threads' caches, some hundred nanoseconds away: ask for them a few takes ahead of their
    // use. Stale links only fetch lines for nothing (records are never freed while the pools
    // exist).
    if (node != nullptr)
    {
        if (const void* further = node->GetData(1))
            PrefetchForWrite(further);
        AtomicNode* ahead = node->Next();
        for (int i = 1; i < kRecordsAhead && ahead != nullptr; ++i)
            ahead = ahead->Next();
        if (ahead != nullptr)
        {
            if (const char* group = static_cast<const char*>(ahead->GetData(0)))
            {
                PrefetchForWrite(group);
                PrefetchForWrite(group + 64); // the ring position is written on every push
            }
            if (const void* entry = ahead->GetData(2))
                PrefetchForWrite(entry);
        }
    }
    return node;
}

// {null, tag} -> {first, tag} on the head of a record between two uses. Nobody else writes
// that head then (stale fences and dependencies see the tag of a finished use and leave it
// alone; a ring slot never names a recycled record), and only the pointer half changes.
void SetIdleGroupList(AtomicTaggedPair& head, JobInfo* first)
{
    StorePairPointer(head, first);
}

// Drops the reference a group's queue slot holds (bit 31 of its count); the last one out
// recycles the record.
void DropQueueReference(JobGroup* group)
{
    // A completed group (no job left, done tag published) changes only through its
    // reference: the holder clears it without a locked instruction.
    if (__atomic_load_n(&group->jobCount, __ATOMIC_ACQUIRE) == kJobGroupQueueReference &&
        (group->head.LoadTag() & 1) == 0)
    {
        __atomic_store_n(&group->jobCount, 0u, __ATOMIC_RELAXED);
        ReturnGroupRecord(group);
        return;
    }
    const uint32_t remaining = __atomic_add_fetch(&group->jobCount, kJobGroupQueueReference, __ATOMIC_SEQ_CST);
    if (remaining != 0)
        return;
    // The completing thread publishes the done tag after the count reached zero.
    while (group->head.LoadTag() & 1)
        YieldProcessor();
    ReturnGroupRecord(group);
}

// Groups this thread claimed out of their ring slots while waiting for them. Each keeps its
// slot's reference until a pop passes the slot (the ring names the group until then); the
// reference is dropped here, so the record is recycled on this thread, still warm, and the
// popping thread never reads it. The entries belong to one ring at a time, on which the
// list holds a reference while it is not empty.
const int kClaimCapacity = 64;
// Claimed slots passed at once: one change of the shared pop position for all of them.
const uint32_t kPassRun = 16;
struct ClaimedGroup
{
    JobGroup* group;
    uint64_t position;
};
struct ClaimedGroups
{
    JobGroupRing* ring;
    int first; // the oldest
    int count;
    ClaimedGroup entries[kClaimCapacity];
};
__thread ClaimedGroups t_Claims;
// Claims this thread gave back to the pops: a job that claims groups of its own while it runs
// may give back the claim of the group it belongs to, whose reference then is not this
// thread's any more.
__thread uint32_t t_ClaimsHandedBack;

// Lets go of the oldest claim: its reference is dropped when its slot was passed, else the
// group goes back to the pops, which drop it as for any group they find started.
void ReleaseOldestClaim(bool passed)
{
    const ClaimedGroup& claim = t_Claims.entries[t_Claims.first];
    if (passed || !t_Claims.ring->Unclaim(claim.group, claim.position))
        DropQueueReference(claim.group);
    else
        ++t_ClaimsHandedBack;
    t_Claims.first = (t_Claims.first + 1) % kClaimCapacity;
    if (--t_Claims.count == 0)
    {
        t_Claims.first = 0;
        JobGroupRing::Destroy(t_Claims.ring);
        t_Claims.ring = nullptr;
    }
}

void ReleaseAllClaims()
{
    while (t_Claims.count > 0)
        ReleaseOldestClaim(false);
}

void RecordClaim(JobGroupRing* ring, JobGroup* group, uint64_t position)
{
    if (t_Claims.ring != ring)
    {
        ReleaseAllClaims();
        ring->AddReference();
        t_Claims.ring = ring;
        FlushLocalRecordsAtExit();
    }
    else if (t_Claims.count == kClaimCapacity)
    {
        ReleaseOldestClaim(false); // leaves capacity - 1: the ring stays referenced
    }
    ClaimedGroup& claim = t_Claims.entries[(t_Claims.first + t_Claims.count) % kClaimCapacity];
    claim.group = group;
    claim.position = position;
    ++t_Claims.count;
}

void ReturnJobInfo(JobInfo* entry)
{
    ReturnToLocalList(t_LocalRecords.entries, entry, EntryPool(), &FreeEntryRecord);
}

// A stack alone on its cache line: the pools and the job stack are the most contended
// words of the system, and must not share a line with each other or the queues.
AtomicStack* CreatePaddedAtomicStack()
{
    const size_t kCacheLine = 64;
    static_assert(sizeof(AtomicStack) <= kCacheLine, "one line");
    void* memory = LabeledMalloc(kCacheLine, kCacheLine, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) AtomicStack() : nullptr;
}

void CreatePool(AtomicStack** pool)
{
    if (__atomic_load_n(pool, __ATOMIC_ACQUIRE) != nullptr)
        return;
    AtomicStack* stack = CreatePaddedAtomicStack();
    AtomicStack* expected = nullptr;
    if (!__atomic_compare_exchange_n(pool, &expected, stack, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        DestroyAtomicStack(stack);
}

JobInfo* AllocateJobInfo(JobGroup* group)
{
    JobInfo* entry = static_cast<JobInfo*>(TakeFromLocalList(t_LocalRecords.entries, EntryPool()));
    if (entry == nullptr)
        entry = JobInfo::Create(
            LabeledMalloc(sizeof(JobInfo), alignof(JobInfo), kMemThread, kAllocateOptionNone, __FILE__, __LINE__));
    entry->group = group;
    return entry;
}

// The function of a waiter entry: wakes the thread blocked on the semaphore.
void SignalWaitingThread(void* semaphore)
{
    static_cast<Semaphore*>(semaphore)->Signal();
}

bool IsWaiterEntry(const JobInfo* entry)
{
    return entry->function.single == &SignalWaitingThread;
}

// Each thread that blocks on a fence gets its own semaphore, created on first use and freed
// when the thread exits.
pthread_key_t s_WaitSemaphoreKey;
pthread_once_t s_WaitSemaphoreKeyOnce = PTHREAD_ONCE_INIT;

void DestroyWaitSemaphore(void* semaphore)
{
    static_cast<Semaphore*>(semaphore)->~Semaphore();
    LabeledFree(semaphore, kMemThread);
}

void CreateWaitSemaphoreKey()
{
    pthread_key_create(&s_WaitSemaphoreKey, &DestroyWaitSemaphore);
}

Semaphore* GetWaitSemaphore()
{
    pthread_once(&s_WaitSemaphoreKeyOnce, &CreateWaitSemaphoreKey);
    Semaphore* semaphore = static_cast<Semaphore*>(pthread_getspecific(s_WaitSemaphoreKey));
    if (semaphore == nullptr)
    {
        semaphore = new (LabeledMalloc(sizeof(Semaphore), alignof(Semaphore), kMemThread, kAllocateOptionNone, __FILE__,
                                       __LINE__)) Semaphore();
        pthread_setspecific(s_WaitSemaphoreKey, semaphore);
    }
    return semaphore;
}

// The clock of the workers' patience: the processor's time-stamp counter where there is one
// (cheaper to read than the system clock).
uint64_t ReadTicks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    return GetMonotonicTicks();
#endif
}

// How long a worker leaves one of the newest queued groups (JobGroupRing::TryPop) for the
// thread that queued it, from the moment the worker first finds it at the front: a thread
// that schedules a job and then waits for it claims the group itself within that time, and
// its record never travels to another core and back; a group nobody claims is started by a
// worker once that time is up, and older groups are taken at once. Measured once against the
// system clock.
const uint64_t kWorkerPatienceNanoseconds = 1000;
uint64_t s_WorkerPatienceTicks = 0;

void MeasureWorkerPatience()
{
    if (__atomic_load_n(&s_WorkerPatienceTicks, __ATOMIC_RELAXED) != 0)
        return;
    uint64_t ticks = kWorkerPatienceNanoseconds;
#if defined(__x86_64__) || defined(__i386__)
    const uint64_t kWindowNanoseconds = 20000;
    const uint64_t clockStart = GetMonotonicTicks();
    const uint64_t start = ReadTicks();
    uint64_t elapsed;
    do
    {
        elapsed = TicksToNanoseconds(GetMonotonicTicks() - clockStart);
    } while (elapsed < kWindowNanoseconds);
    const uint64_t counted = ReadTicks() - start;
    ticks = counted * kWorkerPatienceNanoseconds / elapsed;
    if (ticks == 0)
        ticks = 1;
#endif
    __atomic_store_n(&s_WorkerPatienceTicks, ticks, __ATOMIC_RELAXED);
}

// The newest group a worker left at the front of its queue's ring, and since when.
struct WorkerPatience
{
    bool waiting;
    uint64_t position;
    uint64_t since;
};
__thread WorkerPatience t_Patience;

// Busy-waiting that still lets a preempted worker run on a machine with few processors.
void SpinOnce(uint32_t& rounds)
{
    if (++rounds < 64)
        YieldProcessor();
    else
        sched_yield();
}
}

void CreateJobPools()
{
    CreatePool(&s_GroupPool);
    CreatePool(&s_EntryPool);
}

void DestroyJobPools()
{
    // Threads that have ended handed their records over already; the calling thread does
    // so now. A thread still running keeps its batch and frees it when it ends.
    ReleaseAllClaims();
    FlushLocalRecords();
    if (AtomicStack* groups = __atomic_exchange_n(&s_GroupPool, nullptr, __ATOMIC_ACQ_REL))
    {
        while (AtomicNode* node = groups->Pop())
            FreeGroupRecord(node);
        DestroyAtomicStack(groups);
    }
    if (AtomicStack* entries = __atomic_exchange_n(&s_EntryPool, nullptr, __ATOMIC_ACQ_REL))
    {
        while (AtomicNode* entry = entries->Pop())
            LabeledFree(entry, kMemThread);
        DestroyAtomicStack(entries);
    }
}

// ---------------------------------------------------------------------------------------
// [construction and shut-down]
// ---------------------------------------------------------------------------------------

JobQueue::JobQueue(int32_t workerCount, uint64_t temporaryAllocatorSize, int32_t firstProcessor, uint32_t flags,
                   const char* queueName, const char* workerName)
    : m_JobStack(nullptr)
    , m_GroupRing(nullptr)
    , m_GroupQueue(nullptr)
    , m_MainThreadQueue(nullptr)
    , m_SentinelGroup(nullptr)
    , m_SentinelVersion(0)
    , m_WorkerCount(workerCount > 0 ? workerCount : 0)
    , m_Workers(nullptr)
    , m_WorkerCounters(nullptr)
    , m_PendingCounterOwner(nullptr)
    , m_IdleSignal(static_cast<uint64_t>(workerCount > 0 ? workerCount : 0))
    , m_PendingJobs(0)
    , m_OwnerPendingJobs(0)
    , m_SleepingWorkers(0)
    , m_ActiveWorkers(0)
    , m_ShutdownMode(kShutdownRunning)
    , m_QueueName(queueName)
    , m_WorkerName(workerName)
{
    CreateJobPools();
    MeasureWorkerPatience();
    m_JobStack = CreatePaddedAtomicStack();
    m_GroupRing = JobGroupRing::Create(kGroupRingCapacity);
    m_GroupQueue = CreateAtomicQueue();
    m_MainThreadQueue = CreateAtomicQueue();

    m_SentinelGroup = CreateJobGroup(0, nullptr, 0);
    m_SentinelVersion = static_cast<uint32_t>(m_SentinelGroup->head.LoadTag()) + 2;

    if (m_WorkerCount == 0)
        return;
    m_Workers = static_cast<Thread*>(LabeledMalloc(sizeof(Thread) * m_WorkerCount, alignof(Thread), kMemThread,
                                                   kAllocateOptionNone, __FILE__, __LINE__));
    m_WorkerCounters =
        static_cast<WorkerCounters*>(LabeledMalloc(sizeof(WorkerCounters) * m_WorkerCount, alignof(WorkerCounters),
                                                   kMemThread, kAllocateOptionNone, __FILE__, __LINE__));
    for (int32_t i = 0; i < m_WorkerCount; ++i)
    {
        new (&m_Workers[i]) Thread();
        m_WorkerCounters[i].started = 0;
        m_WorkerCounters[i].index = i;
        m_WorkerCounters[i].queue = this;
    }
    for (int32_t i = 0; i < m_WorkerCount; ++i)
    {
        Thread& worker = m_Workers[i];
        worker.SetName(workerName);
        worker.SetTemporaryAllocatorSize(temporaryAllocatorSize);
        const int32_t mask = firstProcessor >= 0 ? static_cast<int32_t>(1u << ((firstProcessor + i) % 32)) : -1;
        worker.Run(&JobQueue::WorkerLoop, &m_WorkerCounters[i], 0, mask);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kShutdownImmediate);
}

void JobQueue::Shutdown(int32_t mode)
{
    if (mode != kShutdownWhenIdle)
        mode = kShutdownImmediate;
    if (!AtomicCompareExchange(&m_ShutdownMode, mode, kShutdownRunning))
        return;

    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_IdleSignal.Signal(1);
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].~Thread();
    if (m_Workers != nullptr)
        LabeledFree(m_Workers, kMemThread);
    m_Workers = nullptr;
    // The workers' starts move to the shared count, which stays exact for the statistics.
    for (int32_t i = 0; i < m_WorkerCount && m_WorkerCounters != nullptr; ++i)
        AtomicSub(&m_PendingJobs, static_cast<int32_t>(m_WorkerCounters[i].started));
    if (m_WorkerCounters != nullptr)
        LabeledFree(m_WorkerCounters, kMemThread);
    m_WorkerCounters = nullptr;

    // Main-thread groups, and whatever the workers left behind when told to stop at once:
    // run here, so no fence waits forever and every record returns to its pool.
    while (ExecuteMainThreadJob() || ExecuteOneJob())
    {
    }

    ReturnGroupRecord(m_SentinelGroup);
    m_SentinelGroup = nullptr;
    JobGroupRing::Destroy(m_GroupRing);
    DestroyAtomicQueue(m_GroupQueue);
    DestroyAtomicStack(m_JobStack);
    DestroyAtomicQueue(m_MainThreadQueue);
    m_GroupRing = nullptr;
    m_GroupQueue = nullptr;
    m_JobStack = nullptr;
    m_MainThreadQueue = nullptr;
}

void JobQueue::SetWorkerThreadPriority(int32_t level)
{
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(level);
}

const Thread& JobQueue::GetWorker(int32_t index) const
{
    return m_Workers[index];
}

int32_t JobQueue::GetPendingJobs() const
{
    uint32_t pending = static_cast<uint32_t>(__atomic_load_n(&m_PendingJobs, __ATOMIC_SEQ_CST));
    pending += static_cast<uint32_t>(__atomic_load_n(&m_OwnerPendingJobs, __ATOMIC_SEQ_CST));
    for (int32_t i = 0; i < m_WorkerCount && m_WorkerCounters != nullptr; ++i)
        pending -= __atomic_load_n(&m_WorkerCounters[i].started, __ATOMIC_SEQ_CST);
    return static_cast<int32_t>(pending);
}

void JobQueue::CountStartedJob()
{
    if (t_WorkerOf == this)
    {
        // Only this worker writes its counter: no locked instruction needed.
        volatile uint32_t* started = t_WorkerStarted;
        __atomic_store_n(started, __atomic_load_n(started, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED);
    }
    else if (OwnsPendingCounter())
    {
        AddOwnCount(&m_OwnerPendingJobs, -1);
    }
    else
    {
        AtomicDecrement(&m_PendingJobs);
    }
}

void JobQueue::CountScheduledJobs(int32_t jobCount)
{
    if (OwnsPendingCounter())
        AddOwnCount(&m_OwnerPendingJobs, jobCount);
    else
        AtomicAdd(&m_PendingJobs, jobCount);
}

bool JobQueue::OwnsPendingCounter()
{
    // The first thread other than a worker to count here takes the line for good: mostly the
    // one thread that schedules, and then it counts what it schedules and what it runs itself
    // without a locked instruction.
    const void* owner = __atomic_load_n(&m_PendingCounterOwner, __ATOMIC_RELAXED);
    if (owner == &t_ThreadToken)
        return true;
    if (owner != nullptr || t_WorkerOf == this)
        return false;
    const void* expected = nullptr;
    return __atomic_compare_exchange_n(&m_PendingCounterOwner, &expected, &t_ThreadToken, false, __ATOMIC_RELAXED,
                                       __ATOMIC_RELAXED);
}

int32_t JobQueue::GetWorkerThreadCount()
{
    const JobQueue* queue = GetJobQueue();
    return queue != nullptr ? queue->m_WorkerCount : 0;
}

// ---------------------------------------------------------------------------------------
// [groups and scheduling]
// ---------------------------------------------------------------------------------------

JobGroup* JobQueue::CreateJobGroup(uint32_t jobCount, JobGroup* dependency, uint32_t dependencyVersion)
{
    return NewGroup(jobCount, dependency, dependencyVersion, nullptr);
}

JobGroup* JobQueue::NewGroup(uint32_t jobCount, JobGroup* dependency, uint32_t dependencyVersion, uint64_t* outTag)
{
    ReleaseClaims(false);
    AtomicNode* node = TakeGroupNode();
    JobGroup* group;
    if (node != nullptr)
    {
        group = static_cast<JobGroup*>(node->GetData(0)); // its tag carries over
    }
    else
    {
        // A consumer that lost a race in a queue may read a fresh node's words at once:
        // Create stores them atomically.
        // A line of its own: nodes travel between threads apart from their neighbours.
        node = AtomicNode::Create(
            LabeledMalloc(kNodeBytes, kNodeBytes, kMemThread, kAllocateOptionNone, __FILE__, __LINE__));
        group = new (LabeledMalloc(sizeof(JobGroup), alignof(JobGroup), kMemThread, kAllocateOptionNone, __FILE__,
                                   __LINE__)) JobGroup();
    }
    // A consumer that lost a race in a queue may still read these words: atomic stores.
    node->SetData(0, group);
    node->SetData(1, nullptr);
    node->SetData(2, nullptr);
    node->SetNext(nullptr);

    group->node = node;
    group->combineFunction = nullptr;
    group->dependency = dependency;
    // The second line of the record is read only for a real dependency or a combine
    // function (SetJobForEach): a plain group leaves it alone.
    if (dependency != m_SentinelGroup && dependency != nullptr)
        group->dependencyVersion = dependencyVersion;
    group->SetKind(kKindWorkers);
    if (jobCount == 0)
    {
        group->lastEntry = nullptr;
        __atomic_store_n(&group->jobCount, 0u, __ATOMIC_RELAXED);
        return group;
    }

    JobInfo* first = group->spareEntry;
    if (first != nullptr)
    {
        group->spareEntry = nullptr;
        first->group = group;
    }
    else
    {
        first = AllocateJobInfo(group);
    }
    JobInfo* last = first;
    for (uint32_t i = 1; i < jobCount; ++i)
    {
        JobInfo* entry = AllocateJobInfo(group);
        last->SetNext(entry);
        last = entry;
    }
    last->SetNext(nullptr);
    group->lastEntry = last;
    __atomic_store_n(&group->jobCount, jobCount, __ATOMIC_RELAXED);

    // The tag is read before the store: a read of the whole pair right after a store to half
    // of it waits for that store to leave the processor.
    if (outTag != nullptr)
        *outTag = group->head.LoadTag();
    SetIdleGroupList(group->head, first);
    return group;
}

void JobQueue::SetJobFunction(JobGroup* group, JobFunc function, void* userData)
{
    for (JobInfo* entry = static_cast<JobInfo*>(group->head.LoadPointer()); entry != nullptr; entry = entry->NextInfo())
    {
        entry->function.single = function;
        entry->userData = userData;
        entry->index = 0;
    }
}

void JobQueue::SetJobList(JobGroup* group, const JobDescription* jobs)
{
    uint32_t i = 0;
    for (JobInfo* entry = static_cast<JobInfo*>(group->head.LoadPointer()); entry != nullptr;
         entry = entry->NextInfo(), ++i)
    {
        entry->function.single = jobs[i].function;
        entry->userData = jobs[i].userData;
        entry->index = 0;
    }
}

void JobQueue::SetJobForEach(JobGroup* group, JobForEachFunc function, void* userData, JobFunc combine)
{
    uint32_t i = 0;
    for (JobInfo* entry = static_cast<JobInfo*>(group->head.LoadPointer()); entry != nullptr;
         entry = entry->NextInfo(), ++i)
    {
        entry->function.forEach = function;
        entry->userData = userData;
        entry->index = i | kJobIndexForEach;
    }
    if (combine != nullptr)
    {
        group->combineFunction = combine;
        group->combineData = userData;
        __atomic_add_fetch(&group->jobCount, 1u, __ATOMIC_RELAXED);
    }
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, int32_t kind)
{
    uint64_t tag;
    JobInfo* first = static_cast<JobInfo*>(group->head.Load(tag));
    if (first == nullptr)
    {
        // Nothing to run, not even a combine function; nobody knows the record: recycle it.
        ReturnGroupRecord(group);
        return JobFence();
    }
    return ScheduleFilledGroup(group, first, tag, kind);
}

JobFence JobQueue::ScheduleFilledGroup(JobGroup* group, JobInfo* first, uint64_t tag, int32_t kind)
{
    JobFence fence;
    fence.group = group;
    fence.version = static_cast<uint32_t>(tag) + 2;
    group->SetKind(kind);

    if (kind == kKindMainThread)
    {
        // Running at once, its jobs travelling in the node: whoever depends on it or waits
        // for it attaches to it as to any running group, and no other thread can take its
        // jobs off the main thread.
        __atomic_or_fetch(&group->jobCount, kJobGroupQueueReference, __ATOMIC_SEQ_CST);
        void* expected = first;
        uint64_t expectedTag = tag;
        group->head.CompareExchange(expected, expectedTag, nullptr, tag + 1);
        AtomicNode* node = group->node;
        node->SetData(1, first);
        m_MainThreadQueue->Enqueue(node);
        return fence;
    }

    const int32_t jobs =
        static_cast<int32_t>(group->LoadJobCount() & kCountMask) - (group->combineFunction != nullptr ? 1 : 0);
    CountScheduledJobs(jobs);

    bool publishedLocked = true; // the job stack and the ring publish with a compare-and-swap
    if (kind == kKindImmediate)
    {
        JobInfo* last = group->lastEntry;
        JobGroup* dependency = group->dependency;
        const uint32_t dependencyVersion = group->dependencyVersion;
        void* expected = first;
        uint64_t expectedTag = tag;
        group->head.CompareExchange(expected, expectedTag, nullptr, tag + 1);
        if (IsRealDependency(dependency))
            AttachToDependency(first, last, dependency, dependencyVersion);
        else
            m_JobStack->PushAll(first, last);
    }
    else
    {
        // Nobody else changes the count before the group is queued (the queueing publishes
        // it): no locked instruction needed.
        __atomic_store_n(&group->jobCount, group->LoadJobCount() | kJobGroupQueueReference, __ATOMIC_RELAXED);
        publishedLocked = EnqueueGroup(group);
    }
    if (kind != kKindWaitedFor)
        WakeWorkers(jobs, publishedLocked);
    return fence;
}

JobFence JobQueue::ScheduleSingleJob(JobFunc function, void* userData, JobGroup* dependency, uint32_t dependencyVersion,
                                     int32_t kind)
{
    uint64_t tag;
    JobGroup* group = NewGroup(1, dependency, dependencyVersion, &tag);
    JobInfo* entry = group->lastEntry; // the only one
    entry->function.single = function;
    entry->userData = userData;
    entry->index = 0;
    return ScheduleFilledGroup(group, entry, tag, kind);
}

void JobQueue::WakeWorkers(int32_t jobCount, bool publishedLocked)
{
    if (jobCount <= 0 || m_WorkerCount == 0)
        return;
    // The work is published; a worker going to sleep counts itself (a locked instruction)
    // before it looks for work one last time. So either it sees this work, or this load sees
    // it asleep. Work published by a locked instruction needs no further barrier.
    if (!publishedLocked)
        __atomic_thread_fence(__ATOMIC_SEQ_CST);
    // One worker at a time: each worker that finds work while more is queued wakes the next
    // (WakeOneIfQueued), so a group that the scheduling thread and one worker finish between
    // them wakes no more, and the scheduling thread makes one system call at most.
    if (__atomic_load_n(&m_SleepingWorkers, __ATOMIC_SEQ_CST) > 0)
        m_IdleSignal.SignalOne();
}

void JobQueue::WakeOneIfQueued()
{
    // Only for more parallelism, never for progress (a worker never sleeps while work is
    // queued, and scheduling wakes one): a stale count here costs nothing but a late helper.
    // Read first: a busy queue has no sleeping worker, and the queues' lines stay untouched.
    if (__atomic_load_n(&m_SleepingWorkers, __ATOMIC_RELAXED) > 0 && HasQueuedWork())
        m_IdleSignal.SignalOne();
}

// ---------------------------------------------------------------------------------------
// [starting, dependencies and completion]
// ---------------------------------------------------------------------------------------

int JobQueue::StartGroup(JobGroup* group, JobInfo* first, uint64_t tag, uint32_t countDecrement, bool holdsReference)
{
    void* expected = first;
    uint64_t expectedTag = tag;
    if (group->head.CompareExchange(expected, expectedTag, nullptr, tag + 1))
    {
        JobInfo* last = group->lastEntry;
        JobGroup* dependency = group->dependency;
        if (IsRealDependency(dependency))
        {
            AttachToDependency(first, last, dependency, group->dependencyVersion);
        }
        else
        {
            JobInfo* rest = first->NextInfo();
            if (rest != nullptr)
            {
                m_JobStack->PushAll(rest, last);
                // The rest is for other threads: one more is woken (and it wakes the next while
                // jobs are left). The thread that waits for a group left to it runs a single
                // job left over itself sooner than a worker woken for it would start.
                if (group->GetKind() != kKindWaitedFor || t_WorkerOf == this || rest != last)
                    WakeOneIfQueued();
            }
            RunJob(first, countDecrement, holdsReference || (countDecrement & kJobGroupQueueReference) != 0);
            return rest != nullptr ? -1 : 1;
        }
    }
    if (countDecrement & kJobGroupQueueReference)
        ReleaseQueueReference(group);
    return 0;
}

bool JobQueue::EnqueueGroup(JobGroup* group)
{
    // The ring keeps the group's node out of the hand-over; the node queue takes the groups
    // the ring has no room for, so order holds only among the groups of each.
    if (m_GroupRing != nullptr && m_GroupRing->TryPush(group, &group->ringPosition))
        return true;
    m_GroupQueue->Enqueue(group->node);
    return false;
}

bool JobQueue::StartGroupFromQueue(bool patient)
{
    bool passedClaimed = false;
    JobGroup* group = nullptr;
    if (m_GroupRing != nullptr && patient)
    {
        // The group this worker left last time is taken once its patience is up.
        uint64_t takeNewestAt = ~0ull;
        if (t_Patience.waiting &&
            ReadTicks() - t_Patience.since >= __atomic_load_n(&s_WorkerPatienceTicks, __ATOMIC_RELAXED))
            takeNewestAt = t_Patience.position;
        uint64_t left = ~0ull;
        // A run of groups when many are queued, shared as if every worker and the thread
        // that schedules (which starts the groups it waits for) were taking: a burst of long
        // groups still spreads over all of them.
        JobGroup* run[kWorkerPopRun];
        const uint32_t takers = static_cast<uint32_t>(m_WorkerCount) + 1;
        const uint32_t count = m_GroupRing->TryPopRun(run, kWorkerPopRun, takers, &passedClaimed, &left, takeNewestAt);
        if (left == ~0ull)
        {
            t_Patience.waiting = false;
        }
        else if (!t_Patience.waiting || t_Patience.position != left)
        {
            t_Patience.waiting = true;
            t_Patience.position = left;
            t_Patience.since = ReadTicks();
        }
        if (count != 0)
        {
            WakeOneIfQueued();
            for (uint32_t i = 0; i < count; ++i)
            {
                if (i + 1 < count)
                    PrefetchForWrite(run[i + 1]);
                StartPoppedGroup(run[i]);
            }
            return true;
        }
    }
    else if (m_GroupRing != nullptr)
    {
        group = m_GroupRing->TryPop(&passedClaimed);
    }
    if (group == nullptr)
    {
        AtomicNode* node = m_GroupQueue->Dequeue();
        if (node == nullptr)
            return passedClaimed;
        group = static_cast<JobGroup*>(node->GetData(0));
        group->node = node; // the queue hands back another node than the one enqueued
        // A batch of groups handed over at once woke one worker: the worker that takes one of
        // them wakes the next while more are queued.
        if (t_WorkerOf == this)
            WakeOneIfQueued();
    }
    StartPoppedGroup(group);
    return true;
}

void JobQueue::StartPoppedGroup(JobGroup* group)
{
    uint64_t tag;
    JobInfo* first = static_cast<JobInfo*>(group->head.Load(tag));
    if (first != nullptr && (tag & 1) == 0)
    {
        // The job's line arrives while the group is started, and the node's (written when
        // the record is recycled) while the job runs.
        __builtin_prefetch(first);
        PrefetchForWrite(group->node);
        StartGroup(group, first, tag, kDropQueueReference);
    }
    else
        ReleaseQueueReference(group);
}

void JobQueue::ReleaseClaims(bool passFront)
{
    while (t_Claims.count > 0)
    {
        if (t_Claims.ring->IsPassed(t_Claims.entries[t_Claims.first].position))
        {
            ReleaseOldestClaim(true);
            continue;
        }
        // When asked, claimed slots at the front of this queue's ring are passed here rather
        // than left for a worker: the records come back at once, and the ring keeps its room
        // when the workers fall behind.
        if (!passFront || t_Claims.ring != m_GroupRing)
            break;
        // This thread's oldest claims, mostly in the order of their slots: those at the front
        // are passed without locked instructions.
        uint64_t own[kPassRun];
        uint32_t ownCount = 0;
        for (int i = 0; i < t_Claims.count && ownCount < kPassRun; ++i)
        {
            const uint64_t position = t_Claims.entries[(t_Claims.first + i) % kClaimCapacity].position;
            if (ownCount > 0 && position <= own[ownCount - 1])
                break;
            own[ownCount++] = position;
        }
        JobGroup* unclaimed[kPassRun];
        uint32_t unclaimedCount = 0;
        if (m_GroupRing->PassClaimed(unclaimed, kPassRun, &unclaimedCount, own, ownCount) == 0)
            break;
        for (uint32_t i = 0; i < unclaimedCount; ++i)
            StartPoppedGroup(unclaimed[i]);
    }
}

void JobQueue::ReleaseQueueReference(JobGroup* group)
{
    DropQueueReference(group);
}

bool JobQueue::ClaimQueuedGroup(JobGroup* group)
{
    if (m_GroupRing == nullptr)
        return false;
    // A position from an earlier use, or from another queue's ring, names a slot that no
    // longer holds this group: the claim then fails.
    const uint64_t position = __atomic_load_n(&group->ringPosition, __ATOMIC_RELAXED);
    if (!m_GroupRing->TryClaim(group, position))
        return false;
    // A thread keeps few claims: when its list is full, the front of the ring is passed to
    // make room (else the oldest claim goes back to the workers).
    if (t_Claims.count == kClaimCapacity)
        ReleaseClaims(true);
    RecordClaim(m_GroupRing, group, position);
    // Then what a pop does: start the group when nobody has yet (a later use of the record
    // than the caller's is started all the same: its slot was taken).
    uint64_t tag;
    JobInfo* first = static_cast<JobInfo*>(group->head.Load(tag));
    if (first != nullptr && (tag & 1) == 0)
        StartGroup(group, first, tag, 1, true); // the claim holds the queue reference
    return true;
}

void JobQueue::AttachToDependency(JobInfo* first, JobInfo* last, JobGroup* dependency, uint32_t version)
{
    for (;;)
    {
        if (!IsRealDependency(dependency))
            break;
        uint64_t tag;
        void* list = dependency->head.Load(tag);
        if (static_cast<uint32_t>(tag) == version - 2 && list != nullptr)
        {
            // Pending: start it from here. Its jobs become the chain to place next, ours
            // wait for it.
            void* expected = list;
            uint64_t expectedTag = tag;
            if (dependency->head.CompareExchange(expected, expectedTag, nullptr, tag + 1))
            {
                if (!dependency->head.ReplaceIfTag(first, reinterpret_cast<void**>(&last->_next), tag + 1))
                    m_JobStack->PushAll(first, last);
                first = static_cast<JobInfo*>(list);
                last = dependency->lastEntry;
                version = dependency->dependencyVersion;
                dependency = dependency->dependency;
                continue;
            }
            ++tag; // someone else started it: treat it as running
        }
        if (static_cast<uint32_t>(tag) == version - 1)
        {
            // Running: wait in its list. Failing means it completed meanwhile.
            if (dependency->head.ReplaceIfTag(first, reinterpret_cast<void**>(&last->_next), tag))
                return;
        }
        break;
    }
    m_JobStack->PushAll(first, last);
}

void JobQueue::WaitForDependency(JobGroup* dependency, uint32_t version)
{
    bool isMainThread = false;
    bool askedMainThread = false;
    uint32_t rounds = 0;
    for (;;)
    {
        uint64_t tag;
        void* list = dependency->head.Load(tag);
        const uint32_t state = static_cast<uint32_t>(tag);
        if (state == version - 2)
        {
            // Pending without jobs: another queue's sentinel, which is never scheduled.
            if (list == nullptr)
                return;
            if (StartGroup(dependency, static_cast<JobInfo*>(list), tag, 1) == 1)
                return;
            continue;
        }
        if (state != version - 1)
            return;
        if (JobInfo* job = static_cast<JobInfo*>(m_JobStack->Pop()))
        {
            ExecuteJob(job, 1);
            rounds = 0;
            continue;
        }
        if (!askedMainThread)
        {
            isMainThread = Thread::CurrentThreadIsMainThread();
            askedMainThread = true;
        }
        if (isMainThread && ExecuteMainThreadJob())
            continue;
        SpinOnce(rounds);
    }
}

bool JobQueue::ExecuteJob(JobInfo* entry, uint32_t countDecrement)
{
    return RunJob(entry, countDecrement, (countDecrement & kJobGroupQueueReference) != 0);
}

bool JobQueue::RunJob(JobInfo* entry, uint32_t countDecrement, bool holdsReference)
{
    JobGroup* group = entry->group;
    if (group->GetKind() != kKindMainThread)
        CountStartedJob();
    if (IsRealDependency(group->dependency))
        WaitForDependency(group->dependency, group->dependencyVersion);

    const uint32_t claimsHandedBack = t_ClaimsHandedBack;
    if (entry->index & kJobIndexForEach)
        entry->function.forEach(entry->userData, entry->index & ~kJobIndexForEach);
    else
        entry->function.single(entry->userData);

    // Read before the count drops: once it does, the other jobs may complete the group and
    // its record may be reused for a new scheduling with a combine function of its own.
    const JobFunc combine = group->combineFunction;
    void* const combineData = combine != nullptr ? group->combineData : nullptr;
    // The last job while no other thread holds the queue reference: nobody else changes the
    // count any more, so it drops without a locked instruction. (The count seen acquires what
    // the other jobs did; a stale, larger one only takes the locked way.)
    if (t_ClaimsHandedBack != claimsHandedBack && (countDecrement & kJobGroupQueueReference) == 0)
        holdsReference = false;
    uint32_t remaining = __atomic_load_n(&group->jobCount, __ATOMIC_ACQUIRE);
    if (combine == nullptr && (remaining & kCountMask) == 1 &&
        (holdsReference || (remaining & kJobGroupQueueReference) == 0))
    {
        remaining -= countDecrement;
        __atomic_store_n(&group->jobCount, remaining, __ATOMIC_RELAXED);
    }
    else
    {
        remaining = __atomic_sub_fetch(&group->jobCount, countDecrement, __ATOMIC_SEQ_CST);
    }
    if ((remaining & kCountMask) == 1 && combine != nullptr)
    {
        // Only the combine function is left, and this thread finished the last job.
        combine(combineData);
        remaining = __atomic_sub_fetch(&group->jobCount, 1u, __ATOMIC_SEQ_CST);
    }

    if ((remaining & kCountMask) != 0)
    {
        ReturnJobInfo(entry);
        return false;
    }
    // The entry travels with the record to its next use, whoever recycles it: that thread
    // reads the spare only after the completion below is published.
    if (group->spareEntry == nullptr)
        group->spareEntry = entry;
    else
        ReturnJobInfo(entry);
    CompleteGroup(group);
    if (remaining == 0)
        ReturnGroupRecord(group); // the record is this thread's to recycle
    return true;
}

void JobQueue::CompleteGroup(JobGroup* group)
{
    // Running -> done, taking the list of everything that waited for the group (read first,
    // so that one compare-and-swap mostly does).
    uint64_t tag;
    void* list = group->head.Load(tag);
    while (!group->head.CompareExchange(list, tag, nullptr, tag + 1))
    {
    }

    JobInfo* readyFirst = nullptr;
    JobInfo* readyLast = nullptr;
    int32_t readyCount = 0;
    for (JobInfo* entry = static_cast<JobInfo*>(list); entry != nullptr;)
    {
        JobInfo* next = entry->NextInfo();
        entry->SetNext(nullptr);
        if (IsWaiterEntry(entry))
        {
            // The waiting thread no longer touches its entry: it goes back to the pool here.
            SignalWaitingThread(entry->userData);
            ReturnJobInfo(entry);
        }
        else
        {
            if (readyLast != nullptr)
                readyLast->SetNext(entry);
            else
                readyFirst = entry;
            readyLast = entry;
            ++readyCount;
        }
        entry = next;
    }
    if (readyFirst != nullptr)
    {
        m_JobStack->PushAll(readyFirst, readyLast);
        WakeWorkers(readyCount, true);
    }
}

// ---------------------------------------------------------------------------------------
// [waiting]
// ---------------------------------------------------------------------------------------

void JobQueue::WaitForJobGroup(JobGroup* group, uint32_t fenceVersion)
{
    if (group == nullptr)
        return;
    const bool isMainThread = Thread::CurrentThreadIsMainThread();
    uint32_t rounds = 0;
    for (;;)
    {
        uint64_t tag;
        void* list = group->head.Load(tag);
        const uint32_t state = static_cast<uint32_t>(tag);
        if (state == fenceVersion - 2)
        {
            if (list != nullptr && group->GetKind() != kKindMainThread)
            {
                // Still in its ring slot: taken from there, no worker reads the record.
                if (ClaimQueuedGroup(group))
                    continue;
                if (StartGroup(group, static_cast<JobInfo*>(list), tag, 1) == 1)
                    return;
                continue;
            }
        }
        else if (state != fenceVersion - 1)
        {
            return; // done, or a later use of the record
        }

        if (isMainThread && group->GetKind() == kKindMainThread && ExecuteMainThreadJob())
            continue;
        if (JobInfo* job = static_cast<JobInfo*>(m_JobStack->Pop()))
        {
            ExecuteJob(job, 1);
            rounds = 0;
            continue;
        }
        if (!isMainThread)
        {
            // Only the main thread ever blocks: a worker waiting here may be the one that
            // has to run what is being waited for.
            SpinOnce(rounds);
            continue;
        }
        // What the main thread waits for may depend on a main-thread group: run those
        // before blocking.
        if (ExecuteMainThreadJob())
            continue;
        // Short jobs finish sooner than a thread blocks and is woken: watch the group a
        // little first.
        if (rounds < kMainWaitSpinRounds)
        {
            ++rounds;
            for (int i = 0; i < kMainWaitPausesPerRound; ++i)
                YieldProcessor();
            continue;
        }
        rounds = 0;

        Semaphore* semaphore = GetWaitSemaphore();
        JobInfo* waiter = AllocateJobInfo(group);
        waiter->function.single = &SignalWaitingThread;
        waiter->userData = semaphore;
        waiter->index = 0;
        if (state == fenceVersion - 1 &&
            group->head.ReplaceIfTag(waiter, reinterpret_cast<void**>(&waiter->_next), tag))
            semaphore->WaitForSignal();
        else
            ReturnJobInfo(waiter); // completed meanwhile
    }
}

bool JobQueue::ExecuteOneJob()
{
    if (JobInfo* job = static_cast<JobInfo*>(m_JobStack->Pop()))
    {
        ExecuteJob(job, 1);
        return true;
    }
    return StartGroupFromQueue();
}

bool JobQueue::ExecuteMainThreadJob()
{
    AtomicNode* node = m_MainThreadQueue->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
    JobInfo* entry = static_cast<JobInfo*>(node->GetData(1));
    group->node = node;
    // The last job also drops the queue reference.
    while (entry != nullptr)
    {
        JobInfo* next = entry->NextInfo();
        ExecuteJob(entry, next != nullptr ? 1u : kDropQueueReference);
        entry = next;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// [workers]
// ---------------------------------------------------------------------------------------

void* JobQueue::WorkerLoop(void* start)
{
    WorkerCounters* counters = static_cast<WorkerCounters*>(start);
    counters->queue->RunWorker(counters->index);
    return nullptr;
}

bool JobQueue::HasQueuedWork() const
{
    return !m_JobStack->IsEmpty() || (m_GroupRing != nullptr && !m_GroupRing->IsEmpty()) || !m_GroupQueue->IsEmpty();
}

void JobQueue::RunWorker(int32_t index)
{
    t_WorkerOf = this;
    t_WorkerStarted = &m_WorkerCounters[index].started;
    AtomicIncrement(&m_ActiveWorkers);
    const uint64_t ticksPerMicrosecond = __atomic_load_n(&s_WorkerPatienceTicks, __ATOMIC_RELAXED);
    const uint64_t shortestSpinTicks = ticksPerMicrosecond * kIdleSpinShortestNanoseconds / kWorkerPatienceNanoseconds;
    const uint64_t longestSpinTicks = ticksPerMicrosecond * kIdleSpinLongestNanoseconds / kWorkerPatienceNanoseconds;
    uint64_t spinTicks = shortestSpinTicks;
    bool idle = false;
    uint64_t idleSince = 0;
    for (;;)
    {
        const int32_t mode = AtomicLoad(&m_ShutdownMode);
        if (mode == kShutdownImmediate)
            break;
        // Ready jobs first, then new groups.
        bool found = false;
        if (JobInfo* job = static_cast<JobInfo*>(m_JobStack->Pop()))
        {
            WakeOneIfQueued();
            ExecuteJob(job, 1);
            found = true;
        }
        else
        {
            found = StartGroupFromQueue(true);
        }
        if (found)
        {
            if (idle && spinTicks < longestSpinTicks)
                spinTicks = spinTicks * 2 < longestSpinTicks ? spinTicks * 2 : longestSpinTicks;
            idle = false;
            continue;
        }
        if (mode == kShutdownWhenIdle)
            break;
        if (!idle)
        {
            idle = true;
            idleSince = ReadTicks();
        }
        if (ReadTicks() - idleSince < spinTicks)
        {
            // Work often follows within microseconds: look again a little later, without
            // writing anything another thread reads.
            for (int i = 0; i < kIdlePausesPerRound; ++i)
                YieldProcessor();
            continue;
        }
        idle = false;
        // Counted as sleeping first, then one last look: a thread that queues work after
        // this count sees it and signals; work queued before it is found here.
        AtomicIncrement(&m_SleepingWorkers);
        if (HasQueuedWork() || AtomicLoad(&m_ShutdownMode) != kShutdownRunning)
        {
            AtomicDecrement(&m_SleepingWorkers);
            continue;
        }
        if (spinTicks > shortestSpinTicks)
            spinTicks = spinTicks / 2 > shortestSpinTicks ? spinTicks / 2 : shortestSpinTicks;
        AtomicDecrement(&m_ActiveWorkers);
        m_IdleSignal.Wait();
        AtomicIncrement(&m_ActiveWorkers);
        AtomicDecrement(&m_SleepingWorkers);
    }
    AtomicDecrement(&m_ActiveWorkers);
    t_WorkerOf = nullptr;
    t_WorkerStarted = nullptr;
}
