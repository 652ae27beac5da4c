#pragma once
// The records the job system recycles: a job entry (JobInfo) and a job group (JobGroup).
// Both come from process-wide pools (JobQueue.cpp) and are freed only when the pools are.
//
// A group's head pairs a list with a tag that is the group's state. For a group scheduled
// with fence version f: tag f - 2 pending (list = its jobs), f - 1 running (list = the
// entries waiting for it), f done (list empty). A recycled group starts its next use at
// the tag its last use ended on, so the fences of earlier uses stay done.

#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/AtomicTaggedPair.h"

#include <cstddef>
#include <cstdint>

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, uint32_t index);

struct JobGroup;

enum : uint32_t
{
    kJobIndexForEach = 0x80000000u,       // JobInfo::index: call with (user data, index)
    kJobGroupQueueReference = 0x80000000u // JobGroup::jobCount: the group's node is in a queue
};

// One job. Travels as an AtomicNode through the job stack, the entry pool, a group's job
// list and waiter lists; the payload words of the node are not used. One cache line each:
// the scheduling thread writes an entry and a worker reads it, and neither should pull in a
// neighbour's line with it.
struct alignas(64) JobInfo : AtomicNode
{
    union
    {
        JobFunc single;
        JobForEachFunc forEach;
    } function;
    void* userData;
    uint32_t index; // bit 31: a for-each job; the rest is its index
    JobGroup* group;

    JobInfo* NextInfo() const { return static_cast<JobInfo*>(Next()); }

    // A cleared entry in fresh memory; its node words are stored atomically (AtomicNode.h).
    static JobInfo* Create(void* memory)
    {
        if (memory == nullptr)
            return nullptr;
        JobInfo* entry = new (memory) JobInfo; // trivial: writes nothing
        entry->Clear();
        entry->function.single = nullptr;
        entry->userData = nullptr;
        entry->index = 0;
        entry->group = nullptr;
        return entry;
    }
};

// The first cache line holds everything scheduling, starting, running and completing a
// group touch; the second what only for-each groups and dependants need.
struct alignas(64) JobGroup
{
    AtomicTaggedPair head;   // {list, tag}: see above
    uint32_t jobCount;       // bits 0-30 unfinished jobs, combine counting one; bit 31 queue reference
    int32_t kind;            // 0 handed to the workers, 1 pushed straight onto the job stack, 4 main thread
    JobInfo* lastEntry;      // last job of the list, while pending
    JobFunc combineFunction; // optional: runs once after every job
    AtomicNode* node;        // the pool / queue node that carries this group in payload word 0
    JobGroup* dependency;    // null or a queue's sentinel: no dependency
    JobInfo* spareEntry;     // while pooled: an entry kept with the record (saves two pool trips)

    void* combineData;
    uint32_t dependencyVersion; // the dependency's fence version
    uint64_t ringPosition;      // the slot of the queue's group ring its last push took

    // A thread holding a stale fence may read the kind while the record is reused.
    int32_t GetKind() const { return __atomic_load_n(&kind, __ATOMIC_RELAXED); }
    void SetKind(int32_t value) { __atomic_store_n(&kind, value, __ATOMIC_RELAXED); }
    uint32_t LoadJobCount() const { return __atomic_load_n(&jobCount, __ATOMIC_SEQ_CST); }
};

static_assert(sizeof(JobInfo) == 64, "a job entry is one cache line");
static_assert(offsetof(JobGroup, combineData) == 64, "the hot fields of a group fill its first cache line");
