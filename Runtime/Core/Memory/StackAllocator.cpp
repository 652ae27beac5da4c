#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
struct Header
{
    char* previous;      // the block below this one, null for the first
    uint32_t sizeFreed;  // size << 1 | freed
    uint32_t unused;
};
static_assert(sizeof(Header) == 16, "stack block header");
constexpr size_t kMaxBlockSize = 0x7FFFFFFF;

inline Header* HeaderOf(const void* p)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(Header));
}
inline size_t SizeOf(const void* p) { return HeaderOf(p)->sizeFreed >> 1; }
inline bool IsFreed(const void* p) { return HeaderOf(p)->sizeFreed & 1; }
inline uintptr_t AlignUp(uintptr_t x, size_t a) { return (x + a - 1) & ~uintptr_t(a - 1); }
inline size_t RoundTo16(size_t a) { return (a + 15) & ~size_t(15); }
}

StackAllocator::StackAllocator(size_t size, MemLabelIdentifier overflowLabel, const char* name, MemoryManager& manager)
    : BaseAllocator(name), m_ConfiguredSize(size), m_OverflowLabel(overflowLabel), m_Manager(manager)
{
    m_Buffer = static_cast<char*>(m_Manager.Allocate(size, 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    m_BufferSize = m_Buffer ? size : 0;
    m_TotalReservedBytes = m_BufferSize;
}

StackAllocator::~StackAllocator()
{
    m_Manager.Deallocate(m_Buffer, kMemThread);
}

size_t StackAllocator::BlockSize(const void* p)
{
    return SizeOf(p);
}

bool StackAllocator::InBuffer(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    return m_Buffer && c >= m_Buffer && c < m_Buffer + m_BufferSize;
}

char* StackAllocator::TopEnd() const
{
    return m_Top ? m_Top + SizeOf(m_Top) : m_Buffer;
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    if (m_Buffer && size <= kMaxBlockSize)
    {
        const uintptr_t top = AlignUp(reinterpret_cast<uintptr_t>(TopEnd()), alignment);
        const size_t headerRoom = AlignUp(sizeof(Header), alignment);
        const size_t need = AlignUp(size + headerRoom, alignment);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_Buffer + m_BufferSize);
        if (top <= end && end - top >= need)
        {
            char* block = reinterpret_cast<char*>(top + headerRoom);
            Header* header = HeaderOf(block);
            header->previous = m_Top;
            header->sizeFreed = static_cast<uint32_t>(size << 1);
            m_Top = block;
            AddAllocation(size, sizeof(Header), 0);
            return block;
        }
    }
    return m_Manager.Allocate(size, RoundTo16(alignment), m_OverflowLabel, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    if (!InBuffer(p))
    {
        m_Manager.Deallocate(p, m_OverflowLabel);
        return true;
    }
    if (IsFreed(p))
        return true;
    RemoveAllocation(SizeOf(p), sizeof(Header), 0);
    HeaderOf(p)->sizeFreed |= 1;
    if (p == m_Top)
        while (m_Top && IsFreed(m_Top))
            m_Top = HeaderOf(m_Top)->previous;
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
        return m_Manager.Reallocate(p, size, RoundTo16(alignment), m_OverflowLabel, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);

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
        m_TotalRequestedBytes -= oldSize;
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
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
    char* buffer = static_cast<char*>(m_Manager.Reallocate(m_Buffer, m_ConfiguredSize, 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    if (buffer)
    {
        m_Buffer = buffer;
        m_BufferSize = m_ConfiguredSize;
        m_TotalReservedBytes = m_BufferSize;
    }
}
