#pragma once
// Helpers for the memory tests: a private memory manager that is started on the calling
// (main) thread and torn down with it, and an allocator that always fails.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <memory>
#include <string>
#include <vector>

namespace MemoryTest
{
// A manager of its own; `started` runs the main-thread start-up (optionally with extra
// command-line switches, e.g. {"-debugallocator", "0"}).
inline std::unique_ptr<MemoryManager> MakeManager(bool started = true, std::vector<const char*> switches = {})
{
    Thread::SetMainThreadID();
    std::vector<const char*> argv = {"memory-tests"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    SetupCommandLine(static_cast<int>(argv.size()), argv.data());
    std::unique_ptr<MemoryManager> manager(new MemoryManager());
    if (started)
        manager->InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
    const char* plain[] = {"memory-tests"};
    SetupCommandLine(1, plain);
    return manager;
}

class FailingAllocator : public BaseAllocator
{
public:
    FailingAllocator() : BaseAllocator("FAILING") {}
    void* Allocate(size_t, size_t) override
    {
        ++attempts;
        return nullptr;
    }
    void* Reallocate(void*, size_t, size_t) override
    {
        ++attempts;
        return nullptr;
    }
    void Deallocate(void*) override {}
    bool Contains(const void*) const override { return false; }
    size_t GetPtrSize(const void*) const override { return 0; }
    int attempts = 0;
};

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
}
