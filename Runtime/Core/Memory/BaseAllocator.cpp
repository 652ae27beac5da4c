#include "Runtime/Core/Memory/BaseAllocator.h"

#include <atomic>

namespace
{
std::atomic<int32_t> s_AllocatorCounter{0};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorIdentifier(s_AllocatorCounter.fetch_add(1) + 1)
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

void BaseAllocator::AddAllocation(size_t requested, size_t overhead, size_t reserved)
{
    m_TotalRequestedBytes += requested;
    m_BookKeepingMemoryUsage += overhead;
    m_TotalReservedBytes += reserved;
    ++m_NumAllocations;
    if (m_TotalRequestedBytes > m_PeakRequestedBytes)
        m_PeakRequestedBytes = m_TotalRequestedBytes;
}

void BaseAllocator::RemoveAllocation(size_t requested, size_t overhead, size_t reserved)
{
    m_TotalRequestedBytes -= requested;
    m_BookKeepingMemoryUsage -= overhead;
    m_TotalReservedBytes -= reserved;
    --m_NumAllocations;
}
