#pragma once
// JobFenceList: several fences combined into one. The list lives in job temporary memory
// (kMemTempJobAlloc) and, between Prepare and ScheduleCombine, sits in the fence that will receive
// the combined fence: do not wait for that fence in between.
//
//     JobFence all;
//     JobFenceList::Prepare(all, 3);
//     JobFenceList::ScheduleJobForEachDepends(all, Solve, &islands, islandCount, contacts, nullptr);
//     JobFenceList::ScheduleJobForEachDepends(all, Sleep, &bodies, bodyCount, JobFence(), nullptr);
//     JobFenceList::ScheduleCombine(all);    // all now names one job that waits for both
//     ...
//     WaitForJobFence(all);

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobGroup.h"

#include <cstdint>

class JobFenceList
{
public:
    // Waits for and clears fence; for a capacity above 0 puts a new list in it.
    static void Prepare(JobFence& fence, int32_t capacity);
    // Schedules through ScheduleJobForEachDepends into a fresh fence and adds that to the
    // list held by listFence. Without a list, or with a full one, the error is logged and
    // the work is waited for at once, so the combined fence still covers it.
    static void ScheduleJobForEachDepends(JobFence& listFence, JobForEachFunc function, void* userData, int32_t count,
                                          const JobFence& dependsOn, JobFunc combine, int32_t flags = 0);
    // Replaces the list held by fence with the fence of one job that waits for every
    // listed fence and frees the list. A list without fences leaves the fence empty.
    static void ScheduleCombine(JobFence& fence, int32_t flags = 0);

    // The list fence holds, or null.
    static JobFenceList* FromFence(const JobFence& fence);

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetCount() const { return m_Count; }
    const JobFence& GetFence(int32_t index) const { return Fences()[index]; }

private:
    JobFenceList() = default;
    static void WaitAndFree(void* list);
    JobFence* Fences() { return reinterpret_cast<JobFence*>(this + 1); }
    const JobFence* Fences() const { return reinterpret_cast<const JobFence*>(this + 1); }

    int32_t m_Capacity;
    int32_t m_Count;
    void* m_Spare;
};

static_assert(sizeof(JobFenceList) == 16, "the fences follow a 16-byte header");
