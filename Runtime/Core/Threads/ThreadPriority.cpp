#include "Runtime/Core/Threads/ThreadPriority.h"

#include <sched.h>

namespace
{
int SystemGetParameters(pthread_t thread, int* outPolicy, int* outPriority)
{
    sched_param parameters{};
    const int result = pthread_getschedparam(thread, outPolicy, &parameters);
    if (result == 0)
        *outPriority = parameters.sched_priority;
    return result;
}

int SystemSetParameters(pthread_t thread, int policy, int priority)
{
    sched_param parameters{};
    parameters.sched_priority = priority;
    return pthread_setschedparam(thread, policy, &parameters);
}

const ThreadSchedulerCalls kSystemCalls = {
    SystemGetParameters,
    SystemSetParameters,
    sched_get_priority_min,
    sched_get_priority_max,
};

const ThreadSchedulerCalls* s_Calls = &kSystemCalls;
}

int ComputeThreadPriority(int level, int policyMinimum, int policyMaximum, int creationPriority)
{
    switch (level)
    {
        case kThreadPriorityLow: return policyMinimum;
        case kThreadPriorityBelowNormal: return policyMinimum + (creationPriority - policyMinimum) / 2;
        case kThreadPriorityNormal: return creationPriority;
        case kThreadPriorityHigh: return policyMaximum;
        default: return policyMinimum;
    }
}

void SetThreadSchedulerCalls(const ThreadSchedulerCalls* calls)
{
    __atomic_store_n(&s_Calls, calls != nullptr ? calls : &kSystemCalls, __ATOMIC_RELEASE);
}

const ThreadSchedulerCalls& GetThreadSchedulerCalls()
{
    return *__atomic_load_n(&s_Calls, __ATOMIC_ACQUIRE);
}
