#pragma once
// The job system: short functions (jobs) run on worker threads, gathered in groups, with
// a JobFence per scheduling. The engine's queue "Quellin Job System" exists from graphics
// start-up to engine clean-up; these free functions schedule into it.
//
//     static void Cull(void* data);                           // one job
//     static void Skin(void* data, uint32_t index);           // a for-each job
//     static void Gather(void* data);                         // its combine function
//
//     CreateJobQueue("Quellin Job System", "Worker Thread", -1);    // processors - 1 workers
//
//     JobFence culling, skinning;
//     ScheduleJob(culling, Cull, &scene);
//     // 64 jobs Skin(&meshes, 0..63) once culling is done, then Gather(&meshes) once:
//     ScheduleJobForEachDepends(skinning, Skin, &meshes, 64, culling, Gather);
//     ...
//     WaitForJobFence(skinning);      // helps by running jobs; clears the fence
//
//     DestroyJobQueue();
//
// A thread that waits runs queued jobs until its fence is done; only the main thread ever
// blocks (on its own semaphore, woken by the completion). Every schedule function first
// waits for and clears a fence that still holds a group. flags is the schedule kind
// (JobQueue::Kind): 0 hand the group to a worker, 1 push its jobs straight onto the job
// stack, 4 run it on the main thread (ExecuteMainThreadJob); bit 1 is ignored.
//
// Without an engine queue, work runs at once on the calling thread and the fence stays
// empty.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"

#include <cstdint>

// Worker count for a request (-1: the processor count less one), clamped to 0..128, then
// raised to at least 1.
int32_t ComputeJobWorkerCount(int32_t requested, int32_t processorCount);
// Creates the record pools and the engine's queue, each worker with a 256 KiB temporary
// allocator. Called with ("Quellin Job System", "Worker Thread", -1).
void CreateJobQueue(const char* queueName, const char* workerName, int32_t workerCount);
// Shuts the engine's queue down (mode 1), then frees both pools: every other queue must
// be shut down first.
void DestroyJobQueue();
// The engine's queue, or null before CreateJobQueue and after DestroyJobQueue.
JobQueue* GetJobQueue();

// The schedule kind for work of `items` items: work of fewer than `itemsWorthAWorker` takes less
// than waking a sleeping worker would (its system call, the worker's look for more work after it),
// so it is left to the thread that waits for it, unless a worker is awake anyway. Frames of small
// scenes would otherwise wake a worker for every little sort and cull.
inline int32_t ScheduleKindForWork(uint64_t items, uint64_t itemsWorthAWorker)
{
    return items < itemsWorthAWorker ? JobQueue::kKindWaitedFor : JobQueue::kKindWorkers;
}

void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int32_t flags = 0);
void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn,
                        int32_t flags = 0);
// One group of different jobs. A count of 0 schedules nothing and leaves the fence as it is.
void ScheduleDifferentJobsConcurrent(JobFence& fence, const JobDescription* jobs, int32_t count, int32_t flags = 0);
// count jobs function(userData, 0..count-1), then combine(userData) once after all of them
// (combine may be null). A count of 0 runs nothing, not even combine, and gives an empty fence.
void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc combine,
                        int32_t flags = 0);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int32_t count,
                               const JobFence& dependsOn, JobFunc combine, int32_t flags = 0);

// Waits until done, then clears the fence.
void WaitForJobFence(JobFence& fence);
// Waits until done; the fence keeps its value.
void WaitForJobFenceKeep(const JobFence& fence);
bool IsFenceDone(const JobFence& fence);

// Runs one job from the engine queue's job stack, or else starts one queued group; false
// when there was nothing (or no engine queue).
bool ExecuteOneJobQueueJob();
// Runs one main-thread group of the engine's queue; true when one ran. The player loop
// calls it once per frame. Main thread only.
bool ExecuteMainThreadJob();
