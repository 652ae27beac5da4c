#pragma once
// BatchAllocator: lays out several arrays (and arrays inside them) in one block, allocates
// it once and patches every registered pointer.
//
//     struct Header { Node* nodes; int* indices; };
//     Header* header;
//     BatchAllocator batch;
//     int h = batch.Add(&header, -1, sizeof(Header), 1, 16);
//     batch.Add(reinterpret_cast<void*>(offsetof(Header, nodes)), h, sizeof(Node), count, 16);
//     batch.Add(reinterpret_cast<void*>(offsetof(Header, indices)), h, sizeof(int), count, 4);
//     batch.Commit(kMemDefault);          // header, header->nodes, header->indices are set
//     ...
//     LabeledFree(header, kMemDefault);   // one free for the whole batch
//
// A member with parent -1 patches the pointer at an absolute address; with a parent index,
// `place` is an offset inside that member's memory.

#include "Runtime/Core/Memory/MemoryLabels.h"

class BatchAllocator
{
public:
    enum
    {
        kMaxMembers = 32
    };

    BatchAllocator();

    // Returns the member's index, or -1 (with an error) when the batch is full or the size
    // overflows; Commit then fails.
    int Add(void* place, int parent, size_t elementSize, size_t count, size_t alignment);
    // One block with all members, or null. Pointers are patched only on success.
    void* Commit(MemLabelIdentifier label);

    uint64_t GetTotalSize() const { return m_TotalSize; }
    size_t GetAlignment() const { return m_Alignment; }

private:
    struct Member
    {
        int parent;
        size_t offset;
        size_t size;
        uintptr_t place;
    };

    uint64_t m_TotalSize = 0;
    int m_Count = 0;
    size_t m_Alignment = 4;
    bool m_Failed = false;
    Member m_Members[kMaxMembers];
};
