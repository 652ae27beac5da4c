#pragma once
// Facts about the machine the engine runs on.
//
//     const int workers = std::clamp(GetCpuCount() - 1, 1, 128);

// Logical processors this process may run on (its affinity mask, so a process limited to
// some processors by taskset or a container sees only those). At least 1.
int GetCpuCount();
