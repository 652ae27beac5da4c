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
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_Buffer) + m_BufferSize;
        if (top > end || end - top < need)
            return nullptr; // also when there is no buffer: both ends are 0
        char* block = reinterpret_cast<char*>(top + headerRoom);
        Header* header = HeaderOf(block);
        header->previous = m_Top;
        header->sizeFreed = static_cast<uint32_t>(size << 1);
        m_Top = block;
        AddAllocation(size, sizeof(Header), 0);
        return block;
    }
    bool TryFreeInBuffer(void* p)
    {
        if (!InBuffer(p))
            return false;
        Header* header = HeaderOf(p);
        if (header->sizeFreed & 1)
            return true;
        RemoveAllocation(header->sizeFreed >> 1, sizeof(Header), 0);
        header->sizeFreed |= 1;
        if (p == m_Top)
        {
            char* top = header->previous;
            while (top && (HeaderOf(top)->sizeFreed & 1))
                top = HeaderOf(top)->previous;
            m_Top = top;
        }
        return true;
    }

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

    char* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
    size_t m_ConfiguredSize;
    MemLabelIdentifier m_OverflowLabel;
    char* m_Top = nullptr;
    MemoryManager& m_Manager;
};
