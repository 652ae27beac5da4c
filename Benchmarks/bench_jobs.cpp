// The job system's cost per job: empty single jobs scheduled and waited for one by one in
// batches and one at a time, empty for-each jobs in one group, and a parallel loop over 1,000,000 items
// against the plain loop on one thread. Arguments: the worker count of the engine queue.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Jobs/JobUtilities.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
const int kJobsPerIteration = 1000;
const int kItems = 1000000;

class EngineQueue
{
public:
    explicit EngineQueue(int workers)
    {
        Thread::SetMainThreadID();
        CreateJobQueue("Quellin Job System", "Worker Thread", workers);
    }
    ~EngineQueue() { DestroyJobQueue(); }
};

void EmptyJob(void*)
{
}

void EmptyForEachJob(void*, uint32_t)
{
}

// Single jobs of one function, each its own group and fence, all scheduled, then one wait per
// fence; items are jobs.
void ScheduleAllThenWait(benchmark::State& state, void (*job)(void*), int jobsPerIteration)
{
    EngineQueue queue(static_cast<int>(state.range(0)));
    std::vector<JobFence> fences(jobsPerIteration);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            ScheduleJob(fence, job, nullptr);
        for (JobFence& fence : fences)
            WaitForJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * jobsPerIteration);
}

void BM_EmptySingleJobs(benchmark::State& state)
{
    ScheduleAllThenWait(state, EmptyJob, kJobsPerIteration);
}
BENCHMARK(BM_EmptySingleJobs)->Arg(1)->Arg(4)->ArgNames({"workers"})->UseRealTime();

// Single jobs of about 20 microseconds of work each, 64 scheduled at once and then waited for:
// how far the workers share a burst of separate jobs (five threads at most, with the waiting
// one). Items are jobs.
void BusyJob(void*)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

void BM_BusySingleJobsBurst(benchmark::State& state)
{
    ScheduleAllThenWait(state, BusyJob, 64);
}
BENCHMARK(BM_BusySingleJobsBurst)->Arg(1)->Arg(4)->ArgNames({"workers"})->UseRealTime();

// Single jobs of uneven length (5 to 300 microseconds, the same lengths on every run), 64
// scheduled at once and then waited for in order: how far the workers share a burst whose jobs
// do not take alike. Items are jobs.
void SpinFor(void* microseconds)
{
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::microseconds(*static_cast<const int*>(microseconds));
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

void BM_UnevenSingleJobsBurst(benchmark::State& state)
{
    EngineQueue queue(static_cast<int>(state.range(0)));
    const int kJobs = 64;
    std::vector<int> lengths(kJobs);
    uint32_t seed = 12345;
    for (int& length : lengths)
    {
        seed = seed * 1664525u + 1013904223u;
        length = 5 + static_cast<int>((seed >> 8) % 296);
    }
    std::vector<JobFence> fences(kJobs);
    for (auto _ : state)
    {
        for (int i = 0; i < kJobs; ++i)
            ScheduleJob(fences[i], SpinFor, &lengths[i]);
        for (JobFence& fence : fences)
            WaitForJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_UnevenSingleJobsBurst)->Arg(1)->Arg(4)->ArgNames({"workers"})->UseRealTime();

// One job at a time: scheduled, then waited for before the next one. The latency of a single
// hand-over to a worker and back (the waiting thread starts the job itself when no worker took
// it first).
void BM_EmptyJobScheduleThenWait(benchmark::State& state)
{
    EngineQueue queue(static_cast<int>(state.range(0)));
    JobFence fence;
    for (auto _ : state)
    {
        ScheduleJob(fence, EmptyJob, nullptr);
        WaitForJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyJobScheduleThenWait)->Arg(1)->Arg(4)->ArgNames({"workers"})->UseRealTime();

// The same jobs pushed straight onto the job stack (kind 1).
void BM_EmptySingleJobsImmediate(benchmark::State& state)
{
    EngineQueue queue(static_cast<int>(state.range(0)));
    std::vector<JobFence> fences(kJobsPerIteration);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            ScheduleJob(fence, EmptyJob, nullptr, JobQueue::kKindImmediate);
        for (JobFence& fence : fences)
            WaitForJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kJobsPerIteration);
}
BENCHMARK(BM_EmptySingleJobsImmediate)->Arg(1)->Arg(4)->ArgNames({"workers"})->UseRealTime();

// One group of for-each jobs and one wait.
void BM_EmptyForEachJobs(benchmark::State& state)
{
    EngineQueue queue(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, EmptyForEachJob, nullptr, kJobsPerIteration, nullptr);
        WaitForJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kJobsPerIteration);
}
BENCHMARK(BM_EmptyForEachJobs)->Arg(1)->Arg(4)->ArgNames({"workers"})->UseRealTime();

// Four threads schedule at once into one queue of four workers (the threads meet at the job
// stack, the group queue and the pools): batches of single jobs, then one wait per fence.
void BM_EmptySingleJobsFromThreads(benchmark::State& state)
{
    // Thread 0 makes the queue before the threads start measuring together and removes it
    // after they have all stopped (the benchmark's start and stop are barriers).
    static EngineQueue* queue = nullptr;
    if (state.thread_index() == 0)
        queue = new EngineQueue(4);
    std::vector<JobFence> fences(kJobsPerIteration / 10);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            ScheduleJob(fence, EmptyJob, nullptr);
        for (JobFence& fence : fences)
            WaitForJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fences.size()));
    if (state.thread_index() == 0)
    {
        delete queue;
        queue = nullptr;
    }
}
BENCHMARK(BM_EmptySingleJobsFromThreads)->Threads(4)->UseRealTime();

// Workers with nothing queued must sleep, not spin: the process's CPU time over half a second
// of an idle queue of four workers, as a share of one core (after a burst of work, so the
// workers have just been busy).
void BM_IdleQueueCpu(benchmark::State& state)
{
    EngineQueue queue(4);
    double percent = 0;
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, EmptyForEachJob, nullptr, kJobsPerIteration, nullptr);
        WaitForJobFence(fence);
        const auto cpuBefore = std::clock();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        percent = 100.0 * cpu / wall;
    }
    state.counters["idle_cpu_percent"] = percent;
}
BENCHMARK(BM_IdleQueueCpu)->Iterations(1)->UseRealTime();

// --- a parallel loop against the plain one ----------------------------------------------

inline float Work(float x)
{
    return std::sqrt(x * x + 1.0f) * 0.5f;
}

struct LoopData
{
    float* values;
    BlockRange ranges[kMaxJobsPerSplit];
};

void LoopBlock(void* data, uint32_t index)
{
    LoopData* loop = static_cast<LoopData*>(data);
    const BlockRange& range = loop->ranges[index];
    float* values = loop->values;
    for (int64_t i = range.start; i < range.start + range.count; ++i)
        values[i] = Work(values[i]);
}

void BM_ParallelFor(benchmark::State& state)
{
    EngineQueue queue(static_cast<int>(state.range(0)));
    std::vector<float> values(kItems, 1.0f);
    LoopData loop;
    loop.values = values.data();
    for (auto _ : state)
    {
        const int32_t jobs = SplitIntoBlockRangesForJobs(loop.ranges, kItems, 4096);
        JobFence fence;
        ScheduleJobForEach(fence, LoopBlock, &loop, jobs, nullptr);
        WaitForJobFence(fence);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ParallelFor)->Arg(1)->Arg(4)->ArgNames({"workers"})->UseRealTime();

void BM_PlainLoop(benchmark::State& state)
{
    std::vector<float> values(kItems, 1.0f);
    for (auto _ : state)
    {
        float* data = values.data();
        for (int i = 0; i < kItems; ++i)
            data[i] = Work(data[i]);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PlainLoop)->UseRealTime();
}
