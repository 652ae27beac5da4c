#pragma once
// Helpers for the memory tests: a private memory manager that is started on the calling
// (main) thread and torn down with it, an allocator that always fails, and a pointer in front
// of which nothing can be read.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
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

// The first byte of a page whose predecessor is unmapped (or, with `unmapFirst` false,
// mapped without access): reading anything in front of the pointer faults, so an ownership
// test that peeks at a header there crashes instead of answering.
class PointerAfterUnreadablePage
{
public:
    explicit PointerAfterUnreadablePage(bool unmapFirst = true) : m_Page(static_cast<size_t>(getpagesize()))
    {
        void* pages = mmap(nullptr, 2 * m_Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            return;
        m_Pages = static_cast<char*>(pages);
        m_Unmapped = unmapFirst;
        if (unmapFirst)
            munmap(m_Pages, m_Page);
        else
            mprotect(m_Pages, m_Page, PROT_NONE);
    }
    ~PointerAfterUnreadablePage()
    {
        if (m_Pages)
            munmap(m_Unmapped ? m_Pages + m_Page : m_Pages, m_Unmapped ? m_Page : 2 * m_Page);
    }
    PointerAfterUnreadablePage(const PointerAfterUnreadablePage&) = delete;
    PointerAfterUnreadablePage& operator=(const PointerAfterUnreadablePage&) = delete;

    // Null when the pages could not be mapped.
    void* Get() const { return m_Pages ? m_Pages + m_Page : nullptr; }

private:
    size_t m_Page;
    char* m_Pages = nullptr;
    bool m_Unmapped = true;
};

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
}
