#include "Runtime/Core/Memory/PageAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdio>

namespace
{
constexpr long long kMaxPageMemory = 268435456; // what the page limit stands for: 256 MiB

// Byte counts as people read them ("511 B", "0.5 KB", "256.0 MB", "0.50 GB").
void FormatBytes(long long value, char* out, size_t capacity)
{
    if (value < 0)
        std::snprintf(out, capacity, "Unknown");
    else if (value <= 511)
        std::snprintf(out, capacity, "%lld B", value);
    else if (value < 524288)
        std::snprintf(out, capacity, "%01.1f KB", value / 1024.0);
    else if (value <= 536870911)
        std::snprintf(out, capacity, "%01.1f MB", (value / 1024) / 1024.0);
    else
        std::snprintf(out, capacity, "%01.2f GB", (value / 1048576) / 1024.0);
}
}

PageAllocator::PageAllocator(MemLabelIdentifier label, const char* name) : m_Label(label), m_Name(name)
{
}

PageAllocator::~PageAllocator()
{
    const int count = GetPageCount();
    for (int i = 0; i < count; ++i)
        LabeledFree(m_Pages[i], m_Label);
    m_PageCount.store(0);
}

void* PageAllocator::Allocate(size_t size)
{
    const int index = m_PageCount.fetch_add(1);
    if (index >= kMaxPages)
    {
        char limit[32];
        FormatBytes(kMaxPageMemory, limit, sizeof(limit));
        char message[256];
        std::snprintf(message, sizeof(message), "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name,
                      limit);
        LogMessage(message, 0, "", __LINE__, kLogModeError, 0);
        return nullptr;
    }
    void* page = LabeledMalloc(size, 128, m_Label, kAllocateOptionNone, "", __LINE__);
    m_Pages[index] = page;
    return page;
}

int PageAllocator::GetPageCount() const
{
    const int count = m_PageCount.load();
    return count < kMaxPages ? count : kMaxPages;
}
