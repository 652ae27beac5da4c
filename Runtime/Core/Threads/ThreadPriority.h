#pragma once
// Thread priority levels, the scheduling priority each one stands for, and the scheduler
// calls that apply them. Levels are relative to the thread's policy range and to the
// priority the thread had right after creation:
//
//     level 0: the policy's minimum          level 2: the creation priority (no change)
//     level 1: halfway from the minimum      level 4: the policy's maximum
//              to the creation priority      anything else: the minimum
//
// Linux's default policy has a single priority (minimum = maximum = 0), so levels change
// nothing there; tests inject a scheduler with a real range through SetThreadSchedulerCalls.

#include <pthread.h>

enum : int
{
    kThreadPriorityLow = 0,
    kThreadPriorityBelowNormal = 1,
    kThreadPriorityNormal = 2,
    kThreadPriorityHigh = 4,
};

// The scheduling priority a level stands for. Level 1 is
// minimum + (creation - minimum) / 2, the division truncating toward zero.
int ComputeThreadPriority(int level, int policyMinimum, int policyMaximum, int creationPriority);

// The system calls behind priorities. Each returns 0 on success or an error number.
struct ThreadSchedulerCalls
{
    int (*getParameters)(pthread_t thread, int* outPolicy, int* outPriority);
    int (*setParameters)(pthread_t thread, int policy, int priority);
    int (*priorityMinimum)(int policy);
    int (*priorityMaximum)(int policy);
};

// Replaces the scheduler calls (for tests); null restores the system's. Only while no
// thread is being started or reprioritised.
void SetThreadSchedulerCalls(const ThreadSchedulerCalls* calls);
const ThreadSchedulerCalls& GetThreadSchedulerCalls();
