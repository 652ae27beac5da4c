#include "Runtime/Core/Memory/BatchAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

BatchAllocator::BatchAllocator() = default;

int BatchAllocator::Add(void* place, int parent, size_t elementSize, size_t count, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)))
        alignment = 1;
    size_t bytes;
    uint64_t offset;
    if (m_Count == kMaxMembers || (parent >= m_Count) || __builtin_mul_overflow(elementSize, count, &bytes) ||
        __builtin_add_overflow(m_TotalSize, uint64_t(alignment - 1), &offset))
    {
        LogMessage("BatchAllocator: too many members or a size that overflows.", 0, "", __LINE__, kLogModeError, 0);
        m_Failed = true;
        return -1;
    }
    offset &= ~uint64_t(alignment - 1);
    if (__builtin_add_overflow(offset, uint64_t(bytes), &m_TotalSize))
    {
        LogMessage("BatchAllocator: too many members or a size that overflows.", 0, "", __LINE__, kLogModeError, 0);
        m_Failed = true;
        return -1;
    }
    m_Alignment = ((m_Alignment - 1) | (alignment - 1)) + 1;
    m_Members[m_Count] = {parent, static_cast<size_t>(offset), bytes, reinterpret_cast<uintptr_t>(place)};
    return m_Count++;
}

void* BatchAllocator::Commit(MemLabelIdentifier label)
{
    if (m_Failed)
        return nullptr;
    char* block = static_cast<char*>(
        LabeledMalloc(static_cast<size_t>(m_TotalSize), m_Alignment, label, kAllocateOptionNone, "", __LINE__));
    if (!block)
        return nullptr;
    for (int i = 0; i < m_Count; ++i)
    {
        const Member& member = m_Members[i];
        char* where = member.parent < 0 ? reinterpret_cast<char*>(member.place)
                                        : block + m_Members[member.parent].offset + member.place;
        void* address = block + member.offset;
        *reinterpret_cast<void**>(where) = address;
    }
    return block;
}
