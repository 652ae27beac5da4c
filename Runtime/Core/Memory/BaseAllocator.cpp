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
