#include "Runtime/GI/HLRTThreadGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <dirent.h>
#include <chrono>
#include <fstream>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Console lines printed while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        Lines().clear();
        SetPrintfRedirect(&Record);
    }
    ~ConsoleCapture() { SetPrintfRedirect(nullptr); }
    size_t Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(Lock());
        size_t n = 0;
        for (const std::string& line : Lines())
            n += line.find(text) != std::string::npos;
        return n;
    }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static bool Record(LogType, const char* format, va_list args)
    {
        char text[512];
        std::vsnprintf(text, sizeof(text), format, args);
        std::lock_guard<std::mutex> lock(Lock());
        Lines().push_back(text);
        return false;
    }
};

// Counts the steps of each worker; answers `more` for the first `steps` calls of each.
struct CountingContext : Enlighten::TaskWorkerContext
{
    std::atomic<int> calls[8] = {};
    int steps = 1;
    bool ExecuteStep(int32_t worker) override { return ++calls[worker] < steps; }
};

struct AlwaysStop : Enlighten::IThreadGroupStop
{
    bool ShouldStop() const override { return true; }
};

// Threads of this process whose system name is `name`.
int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        count += line == name;
    }
    closedir(tasks);
    return count;
}

// The thread names itself when it starts: wait for it a little.
int CountThreadsNamedSoon(const std::string& name, int expected)
{
    int count = CountThreadsNamed(name);
    for (int i = 0; i < 200 && count != expected; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = CountThreadsNamed(name);
    }
    return count;
}

void RunAll(HLRTThreadGroup& group, CountingContext& context, const Enlighten::IThreadGroupStop* stop)
{
    std::vector<Enlighten::ThreadGroupTask> tasks(static_cast<size_t>(group.GetNumThreads()));
    for (int32_t i = 0; i < group.GetNumThreads(); ++i)
        tasks[i] = {&context, stop, i};
    group.RunTasks(tasks.data());
}
} // namespace

TEST(HLRTThreadGroup, OneWorkerStartsOneNamedThreadAndPrintsItsLineOnce)
{
    ConsoleCapture console;
    HLRTThreadGroup* group = HLRTThreadGroup::Create(1);
    EXPECT_EQ(group->GetLiveThreadCount(), 0); // nothing before the kit starts it
    group->StartThreads();
    EXPECT_EQ(group->GetNumThreads(), 1);
    EXPECT_EQ(group->GetLiveThreadCount(), 1);
    EXPECT_EQ(CountThreadsNamedSoon("EnlightenWorker", 1), 1);
    EXPECT_EQ(console.Count("Setting up 1 worker threads for Enlighten.\n"), 1u);
    EXPECT_STREQ(HLRTThreadGroup::kThreadName, "EnlightenWorker");
    group->Release();
    EXPECT_EQ(CountThreadsNamed("EnlightenWorker"), 0);
    EXPECT_EQ(console.Count("Setting up"), 1u);
}

TEST(HLRTThreadGroup, TasksRunEachWorkerUntilItsStepSaysDoneOrTheStopObjectSaysStop)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    group->StartThreads();
    struct Case
    {
        int steps;
        bool stop;
        int expectedCalls;
    };
    for (const Case& c : {Case{1, false, 1}, Case{5, false, 5}, Case{5, true, 1}})
    {
        CountingContext context;
        context.steps = c.steps;
        AlwaysStop stop;
        RunAll(*group, context, c.stop ? &stop : nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(context.calls[i].load(), c.expectedCalls) << c.steps << " " << c.stop << " worker " << i;
    }
    // The same workers take the next set of tasks.
    CountingContext again;
    RunAll(*group, again, nullptr);
    EXPECT_EQ(again.calls[2].load(), 1);
    group->StopThreads();
    EXPECT_EQ(group->GetLiveThreadCount(), 0);
    group->Release();
}

TEST(HLRTThreadGroup, StartingTwiceLeavesOneSetOfThreadsAndNeverStartedOnlyFreesItsArrays)
{
    ConsoleCapture console;
    HLRTThreadGroup* group = HLRTThreadGroup::Create(2);
    group->StartThreads();
    group->StartThreads();
    EXPECT_EQ(group->GetLiveThreadCount(), 2);
    EXPECT_EQ(console.Count("Setting up 2 worker threads"), 2u);
    CountingContext context;
    RunAll(*group, context, nullptr);
    EXPECT_EQ(context.calls[0].load() + context.calls[1].load(), 2);
    group->Release();

    HLRTThreadGroup* idle = HLRTThreadGroup::Create(0); // at least one
    EXPECT_EQ(idle->GetNumThreads(), 1);
    idle->Release();
}
