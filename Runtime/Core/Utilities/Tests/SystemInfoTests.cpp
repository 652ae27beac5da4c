#include "Runtime/Core/Utilities/SystemInfo.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

TEST(SystemInfo, CpuCountIsTheProcessorsThisProcessMayUse)
{
    const int count = GetCpuCount();
    EXPECT_GE(count, 1);
    EXPECT_LE(count, sysconf(_SC_NPROCESSORS_CONF));

    // Limited to one processor (as taskset or a container would), the count follows.
    int limited = -1;
    std::thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) != 0)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
            {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                if (sched_setaffinity(0, sizeof(one), &one) == 0)
                    limited = GetCpuCount();
                break;
            }
    }).join();
    EXPECT_EQ(limited, 1);
}
