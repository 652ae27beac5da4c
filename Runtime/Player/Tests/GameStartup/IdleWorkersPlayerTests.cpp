// The job system's workers in a headless player with the game's image, on the project's own data:
// over the boot scene's frames they have next to nothing to do, and must sleep rather than look
// for work. The process's own thread statistics tell the workers' processor time from the main
// thread's.
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/Startup/StartupScenario.h"

namespace
{
const double kFrameSeconds = 1.0 / 60.0;

// The name the player's job queue gives its workers (PlayerStartup).
const char kWorkerName[] = "Worker Thread";

struct ThreadTimes
{
    long long mainTicks = 0;
    long long workerTicks = 0;
    int workers = 0;
};

std::string ReadLine(const std::string& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "r"))
    {
        char buffer[1024];
        if (std::fgets(buffer, sizeof(buffer), file) != nullptr)
            text = buffer;
        std::fclose(file);
    }
    return text;
}

// User plus system time of one thread, in clock ticks: fields 14 and 15 of its stat line, counted
// after the name, which may hold spaces and parentheses of its own.
long long ThreadTicks(const std::string& stat)
{
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    long long utime = 0;
    long long stime = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime,
                    &stime) != 2)
        return -1;
    return utime + stime;
}

ThreadTimes ReadThreadTimes()
{
    ThreadTimes times;
    const std::string mainId = std::to_string(getpid());
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return times;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        const long long ticks = ThreadTicks(ReadLine(task + "/stat"));
        if (entry->d_name == mainId)
            times.mainTicks = ticks;
        else if (ReadLine(task + "/comm") == std::string(kWorkerName) + "\n")
        {
            times.workerTicks += ticks;
            ++times.workers;
        }
    }
    closedir(tasks);
    return times;
}

// The boot scene queues next to no jobs; the quick battle queues the physics step every fixed
// step, which the main thread runs itself while it waits, and little else: in neither may the
// workers look for work they do not get.
struct IdleCase
{
    const char* name;
    std::vector<const char*> arguments;
};

class JobQueuePlayer : public testing::TestWithParam<IdleCase>
{
};

TEST_P(JobQueuePlayer, IdleWorkersSleepThroughThreeHundredFrames)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        LaunchOnVirtualClock(folder, GetParam().arguments);
        RunVirtualFrames(300, kFrameSeconds);
        const ThreadTimes times = ReadThreadTimes();
        // The statistic counts in ticks of 10 ms: the main thread's start-up and frames are many.
        SCENARIO_CHECK(s, times.workers > 0);
        SCENARIO_CHECK(s, times.mainTicks > 0);
        if (times.workerTicks * 20 >= times.mainTicks)
            std::fprintf(stderr, "%d workers used %lld ticks, the main thread %lld\n", times.workers, times.workerTicks,
                         times.mainTicks);
        SCENARIO_CHECK(s, times.workerTicks * 20 < times.mainTicks);
        s.Finish();
    });
}

INSTANTIATE_TEST_SUITE_P(Scenes, JobQueuePlayer,
                         testing::Values(IdleCase{"BootScene", {}}, IdleCase{"QuickBattle",
                                                                             {"-QuickBattle", "OpenSea", "-BattleSeed",
                                                                              "7", "-BattleRounds", "3"}}),
                         [](const testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.name); });
} // namespace
