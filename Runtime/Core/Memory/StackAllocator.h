#pragma once
// StackAllocator: one thread's temporary memory (label 1), a pointer bump in a fixed buffer.
// Blocks are freed in roughly reverse order: a block freed out of order keeps its room
// until every block above it is gone. Requests that do not fit go to the overflow label.
// Used only by its own thread; takes no lock.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class MemoryManager;

class StackAllocator : public BaseAllocator
{
public:
    // The buffer of `size` bytes is taken from `manager` with label 10.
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
    bool InBuffer(const void* p) const;
    MemLabelIdentifier GetOverflowLabel() const { return m_OverflowLabel; }
    // Header size of a block inside the buffer (no overflow lookup).
    static size_t BlockSize(const void* p);

private:
    char* TopEnd() const;

    char* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
    size_t m_ConfiguredSize;
    MemLabelIdentifier m_OverflowLabel;
    char* m_Top = nullptr;
    MemoryManager& m_Manager;
};
