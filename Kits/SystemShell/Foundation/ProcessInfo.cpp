#include "Kits/SystemShell/Foundation/ProcessInfo.h"

#include "Kits/SystemShell/Foundation/FileOperations.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <sched.h>
#include <unistd.h>

namespace plat
{
namespace
{
struct State
{
    std::mutex lock;
    bool recorded = false;
    std::vector<std::string> arguments;
    std::string launchDirectory;
};

State& GetState()
{
    static State state;
    return state;
}

std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

std::vector<std::string> ReadOwnCommandLine()
{
    std::vector<std::string> result;
    std::string bytes;
    if (ReadWholeFile("/proc/self/cmdline", bytes, 1 << 20, nullptr) != ReadResult::Ok)
        return result;
    size_t start = 0;
    while (start < bytes.size())
    {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        result.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    return result;
}

// Callers hold the lock.
void EnsureRecorded(State& state)
{
    if (state.recorded)
        return;
    state.arguments = ReadOwnCommandLine();
    state.launchDirectory = CurrentDirectory();
    state.recorded = true;
}
} // namespace

void ProcessInfo::setArguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    setArguments(std::move(arguments));
}

void ProcessInfo::setArguments(std::vector<std::string> arguments)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.arguments = std::move(arguments);
    state.launchDirectory = CurrentDirectory();
    state.recorded = true;
}

void ProcessInfo::resetArguments()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.recorded = false;
    state.arguments.clear();
}

std::vector<std::string> ProcessInfo::arguments()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    EnsureRecorded(state);
    return state.arguments;
}

bool ProcessInfo::hasArgument(std::string_view name)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    EnsureRecorded(state);
    for (size_t i = 1; i < state.arguments.size(); ++i)
    {
        const std::string& argument = state.arguments[i];
        if (argument.size() == name.size() + 1 && argument[0] == '-' && std::string_view(argument).substr(1) == name)
            return true;
    }
    return false;
}

std::string ProcessInfo::argumentValue(std::string_view name)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    EnsureRecorded(state);
    for (size_t i = 1; i + 1 < state.arguments.size(); ++i)
    {
        const std::string& argument = state.arguments[i];
        if (argument.size() == name.size() + 1 && argument[0] == '-' && std::string_view(argument).substr(1) == name)
            return state.arguments[i + 1];
    }
    return std::string();
}

std::string ProcessInfo::launchDirectory()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    EnsureRecorded(state);
    return state.launchDirectory;
}

std::string ProcessInfo::executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

std::string ProcessInfo::processName()
{
    std::string name = LastPathComponent(executablePath());
    if (!name.empty())
        return name;
    const std::vector<std::string> all = arguments();
    return all.empty() ? std::string() : LastPathComponent(all[0]);
}

std::string ProcessInfo::environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

int ProcessInfo::processorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? static_cast<int>(count) : 1;
}

int ProcessInfo::activeProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}
} // namespace plat
