#pragma once
// StackAllocator: one thread's temporary memory (kMemTempAlloc), a pointer bump in a fixed buffer.
// Blocks are freed in roughly reverse order: a block freed out of order keeps its room
// until every block above it is gone. Requests that do not fit go to the overflow label.
// Used only by its own thread; takes no lock.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class MemoryManager;

class StackAllocator : public BaseAllocator
{
public:
    // The buffer of `size` bytes is taken from `manager` with kMemThread.
    StackAllocator(size_t size, MemLabelIdentifier overflowLabel, const char* name, MemoryManager& manager);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    void FrameMaintenance(bool cleanup) override;

    bool IsEmpty() const { return m_Top == nullptr; }
    bool InBuffer(const void* p) const
    {
        // One unsigned compare; false for every pointer while there is no buffer.
        return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(m_Buffer) < m_BufferSize;
    }
    MemLabelIdentifier GetOverflowLabel() const { return m_OverflowLabel; }
    // Header size of a block inside the buffer (no overflow lookup).
    static size_t BlockSize(const void* p) { return HeaderOf(p)->sizeFreed >> 1; }

    // The fast paths, inlined by the memory manager. TryAllocateInBuffer is the bump of
    // Allocate and returns null when the request does not fit the buffer (Allocate then
    // overflows). TryFreeInBuffer frees a block inside the buffer, as TryDeallocate does, and
    // returns false for any other pointer.
    void* TryAllocateInBuffer(size_t size, size_t alignment)
    {
        if (size > kMaxBlockSize)
            return nullptr;
        const uintptr_t top = AlignUp(reinterpret_cast<uintptr_t>(TopEnd()), alignment);
        const size_t headerRoom = AlignUp(sizeof(Header), alignment);
        const size_t need = AlignUp(size + headerRoom, alignment);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_BufferEnd);
        if (top > end || end - top < need)
            return nullptr; // also when there is no buffer: both ends are 0
        char* block = reinterpret_cast<char*>(top + headerRoom);
        Header* header = HeaderOf(block);
        header->previous = m_Top;
        header->sizeFreed = static_cast<uint32_t>(size << 1);
        m_Top = block;
        // Allocations and frees count into separate totals: an alternating allocate and
        // free then never wait on each other's store of one counter. The live figures are
        // the differences; the overhead (16 bytes a block) follows from the count.
        m_TotalRequestedBytes += size;
        ++m_Allocations;
        const uint64_t live = m_TotalRequestedBytes - m_FreedBytes;
        if (live > m_PeakRequestedBytes)
            m_PeakRequestedBytes = live;
        return block;
    }
    bool TryFreeInBuffer(void* p)
    {
        if (!InBuffer(p))
            return false;
        char* const top = m_Top;
        // Above the top: popped with the blocks over it, so freed already.
        if (!top || p > top)
            return true;
        Header* header = HeaderOf(p);
        const uint32_t sizeFreed = header->sizeFreed;
        if (sizeFreed & 1)
            return true;
        m_FreedBytes += sizeFreed >> 1;
        ++m_Frees;
        if (p != top)
        {
            header->sizeFreed = sizeFreed | 1;
            return true;
        }
        // The top goes, and every freed block right beneath it.
        char* below = header->previous;
        while (below && (HeaderOf(below)->sizeFreed & 1))
            below = HeaderOf(below)->previous;
        m_Top = below;
        return true;
    }
    size_t GetAllocatedMemorySize() const override { return m_TotalRequestedBytes - m_FreedBytes; }
    int GetNumberOfAllocations() const override { return static_cast<int>(m_Allocations - m_Frees); }
    size_t GetAllocatorOverhead() const override { return size_t(GetNumberOfAllocations()) * sizeof(Header); }

private:
    // 16 bytes right before every block.
    struct Header
    {
        char* previous;     // the block below this one, null for the first
        uint32_t sizeFreed; // size << 1 | freed
        uint32_t unused;
    };
    static constexpr size_t kMaxBlockSize = 0x7FFFFFFF;

    static Header* HeaderOf(const void* p)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(Header));
    }
    static uintptr_t AlignUp(uintptr_t x, size_t a) { return (x + a - 1) & ~uintptr_t(a - 1); }
    char* TopEnd() const { return m_Top ? m_Top + BlockSize(m_Top) : m_Buffer; }
    void SetBuffer(char* buffer, size_t size);

    char* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
    char* m_BufferEnd = nullptr; // m_Buffer + m_BufferSize
    // Running totals: m_TotalRequestedBytes holds the bytes ever allocated (in-place
    // reallocation adds the new size and frees the old).
    uint64_t m_FreedBytes = 0;
    uint64_t m_Allocations = 0;
    uint64_t m_Frees = 0;
    size_t m_ConfiguredSize;
    MemLabelIdentifier m_OverflowLabel;
    char* m_Top = nullptr;
    MemoryManager& m_Manager;
};
