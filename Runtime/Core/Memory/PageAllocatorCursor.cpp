#include "Runtime/Core/Memory/PageAllocatorCursor.h"

#include "Runtime/Core/Memory/PageAllocator.h"

PageAllocatorCursor::PageAllocatorCursor(PageAllocator& allocator) : m_Allocator(&allocator)
{
    NewPage(kMinPageSize);
}

void PageAllocatorCursor::Reset(PageAllocator& allocator)
{
    m_Allocator = &allocator;
    NewPage(kMinPageSize);
}

void PageAllocatorCursor::NewPage(size_t size)
{
    m_Page = static_cast<char*>(m_Allocator->Allocate(size));
    m_Used = 0;
    m_Capacity = m_Page && size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0;
}

void* PageAllocatorCursor::Allocate(size_t size)
{
    const size_t rounded = (size + 7) & ~size_t(7);
    if (rounded < size)
        return nullptr;
    if (!m_Page || m_Used + rounded > m_Capacity)
    {
        NewPage(rounded > kMinPageSize ? rounded : size_t(kMinPageSize));
        if (!m_Page || rounded > m_Capacity)
            return nullptr;
    }
    void* p = m_Page + m_Used;
    m_Used += static_cast<uint32_t>(rounded);
    return p;
}
