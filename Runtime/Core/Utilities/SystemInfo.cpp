#include "Runtime/Core/Utilities/SystemInfo.h"

#include <sched.h>
#include <unistd.h>

int GetCpuCount()
{
    // Ask with a growing set: machines with more than CPU_SETSIZE processors refuse a
    // set that is too small.
    for (int capacity = CPU_SETSIZE; capacity <= 64 * CPU_SETSIZE; capacity *= 2)
    {
        cpu_set_t* set = CPU_ALLOC(capacity);
        if (set == nullptr)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(capacity);
        CPU_ZERO_S(bytes, set);
        const int result = sched_getaffinity(0, bytes, set);
        const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (result == 0)
            return count > 0 ? count : 1;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}
