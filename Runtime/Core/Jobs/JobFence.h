#pragma once
// JobFence: the handle of one scheduling of a job group. It is all a caller keeps of
// scheduled work; wait for it or ask whether it is done (JobSystem.h).
//
//     JobFence fence;                       // empty: always done
//     ScheduleJob(fence, Work, &data);
//     ...
//     WaitForJobFence(fence);               // runs jobs while it waits; clears the fence
//
// Group records are recycled, so a fence stays meaningful only through its version: a
// fence of an earlier use of the same group reports done.

#include <cstdint>

struct JobGroup;

struct JobFence
{
    JobGroup* group = nullptr;
    uint32_t version = 0;

    // Forgets the fence without waiting.
    void Clear()
    {
        group = nullptr;
        version = 0;
    }
    bool HasGroup() const { return group != nullptr; }
};
