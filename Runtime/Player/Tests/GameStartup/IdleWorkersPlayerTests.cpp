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
    long long mainNanoseconds = 0;
    long long workerNanoseconds = 0;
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

// Processor time of one thread in nanoseconds: the first field of its schedstat line. The stat
// line's user and system times count in ticks of 10 ms, too coarse for a main thread that runs the
// boot scene's frames in a tenth of a second, so they serve only where schedstat is missing.
long long ThreadNanoseconds(const std::string& task)
{
    long long nanoseconds = -1;
    if (std::sscanf(ReadLine(task + "/schedstat").c_str(), "%lld", &nanoseconds) == 1)
        return nanoseconds;
    const std::string stat = ReadLine(task + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    long long utime = 0;
    long long stime = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime,
                    &stime) != 2)
        return -1;
    return (utime + stime) * (1000000000LL / sysconf(_SC_CLK_TCK));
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
        const long long nanoseconds = ThreadNanoseconds(task);
        if (entry->d_name == mainId)
            times.mainNanoseconds = nanoseconds;
        else if (ReadLine(task + "/comm") == std::string(kWorkerName) + "\n")
        {
            times.workerNanoseconds += nanoseconds;
            ++times.workers;
        }
    }
    closedir(tasks);
    return times;
}

// The boot scene's frames queue only the camera's render jobs (the culls, the sorts and the
// shadow work of its one light), each too small to be worth waking a worker for: the main thread
// does them when it waits, so the workers stay asleep (their time measured a two-hundredth of the
// main thread's, even on a machine loaded eight times over; it was close to the main thread's own
// when every sort and cull woke one). The quick battle's frames also queue the physics step every
// fixed step and every ship's wake and smoke, the workers' real work, so there they stay under the
// main thread's time. Workers that looked for work they never got used several times the main
// thread's time; in neither case may they.
struct IdleCase
{
    const char* name;
    std::vector<const char*> arguments;
    int mainTimeShare; // the workers' time times this stays under the main thread's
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
        // Counted from here: the start-up (the workers' own start, the loading jobs) is work of
        // its own, and on a loaded machine starting thirty threads alone costs some milliseconds.
        RunVirtualFrames(10, kFrameSeconds);
        const ThreadTimes before = ReadThreadTimes();
        RunVirtualFrames(300, kFrameSeconds);
        ThreadTimes times = ReadThreadTimes();
        SCENARIO_CHECK(s, times.workers > 0);
        times.mainNanoseconds -= before.mainNanoseconds;
        times.workerNanoseconds -= before.workerNanoseconds;
        SCENARIO_CHECK(s, times.mainNanoseconds > 0);
        const long long share = GetParam().mainTimeShare;
        if (times.workerNanoseconds * share >= times.mainNanoseconds)
            std::fprintf(stderr, "%d workers used %lld us, the main thread %lld us\n", times.workers,
                         times.workerNanoseconds / 1000, times.mainNanoseconds / 1000);
        SCENARIO_CHECK(s, times.workerNanoseconds * share < times.mainNanoseconds);
        s.Finish();
    });
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, JobQueuePlayer,
    testing::Values(IdleCase{"BootScene", {}, 10},
                    IdleCase{"QuickBattle", {"-QuickBattle", "OpenSea", "-BattleSeed", "7", "-BattleRounds", "3"}, 1}),
    [](const testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.name); });
} // namespace
