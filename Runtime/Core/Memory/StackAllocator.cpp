#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
inline size_t SizeOf(const void* p)
{
    return StackAllocator::BlockSize(p);
}
inline uintptr_t AlignUp(uintptr_t x, size_t a)
{
    return (x + a - 1) & ~uintptr_t(a - 1);
}
inline size_t RoundTo16(size_t a)
{
    return (a + 15) & ~size_t(15);
}
}

StackAllocator::StackAllocator(size_t size, MemLabelIdentifier overflowLabel, const char* name, MemoryManager& manager)
    : BaseAllocator(name), m_ConfiguredSize(size), m_OverflowLabel(overflowLabel), m_Manager(manager)
{
    char* buffer = static_cast<char*>(m_Manager.Allocate(size, 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    SetBuffer(buffer, buffer ? size : 0);
}

void StackAllocator::SetBuffer(char* buffer, size_t size)
{
    m_Buffer = buffer;
    m_BufferSize = size;
    m_BufferEnd = buffer + size;
    m_TotalReservedBytes = size;
}

StackAllocator::~StackAllocator()
{
    m_Manager.Deallocate(m_Buffer, kMemThread);
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    if (void* block = TryAllocateInBuffer(size, alignment))
        return block;
    return m_Manager.Allocate(size, RoundTo16(alignment), m_OverflowLabel, kAllocateOptionReturnNullIfOutOfMemory, "",
                              __LINE__);
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    if (!TryFreeInBuffer(p))
        m_Manager.Deallocate(p, m_OverflowLabel);
    return true;
}

void StackAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

void* StackAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (!InBuffer(p))
        return m_Manager.Reallocate(p, size, RoundTo16(alignment), m_OverflowLabel,
                                    kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);

    const size_t oldSize = SizeOf(p);
    const bool aligned = (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
    const uintptr_t roundedTop = AlignUp(reinterpret_cast<uintptr_t>(TopEnd()), alignment);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Buffer + m_BufferSize);
    const size_t room = roundedTop <= end ? end - roundedTop : 0;
    if ((oldSize >= size || p == m_Top) && aligned && size <= kMaxBlockSize && oldSize + room > size)
    {
        Header* header = HeaderOf(p);
        header->sizeFreed = static_cast<uint32_t>(size << 1) | (header->sizeFreed & 1);
        m_TotalRequestedBytes += size;
        m_FreedBytes += oldSize;
        if (GetAllocatedMemorySize() > m_PeakRequestedBytes)
            m_PeakRequestedBytes = GetAllocatedMemorySize();
        return p;
    }
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return fresh;
}

bool StackAllocator::Contains(const void* p) const
{
    if (p && (p == m_Top || (m_Top && InBuffer(p))))
        return true;
    BaseAllocator* overflow = m_Manager.GetAllocator(m_OverflowLabel);
    return overflow && overflow->Contains(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    return SizeOf(p);
}

void StackAllocator::FrameMaintenance(bool cleanup)
{
    if (m_Top || m_BufferSize == m_ConfiguredSize)
        return;
    char* buffer = static_cast<char*>(
        m_Manager.Reallocate(m_Buffer, m_ConfiguredSize, 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    if (buffer)
        SetBuffer(buffer, m_ConfiguredSize);
}
