#pragma once
// The allocators of the animation core. Every record of the core is created by a function that
// takes the allocator to use and destroyed by the matching function with the same allocator; a
// record never remembers where it came from.
//
//     torvik::memory::ChainedAllocator chain(4096); // a baked constant, freed all at once
//     chain.Reserve(constantSize);                  // the whole constant in one block
//     void* part = chain.Allocate(64, 16);
//
// None of them takes a lock: each belongs to one owner and is used from one thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

namespace torvik
{
namespace memory
{
class Allocator
{
public:
    // Null when the request cannot be served. alignment is a power of two.
    virtual void* Allocate(uint64_t size, uint64_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;

    template<class T>
    void DeallocateIfSet(T* pointer)
    {
        if (pointer != nullptr)
            Deallocate(const_cast<void*>(static_cast<const void*>(pointer)));
    }

protected:
    // Owners destroy their concrete allocator themselves; nobody deletes through the interface.
    ~Allocator() = default;
};

// Records made and freed one by one under the owner's memory label.
class TorvikAllocator : public Allocator
{
public:
    explicit TorvikAllocator(MemLabelIdentifier memoryLabel) : label(memoryLabel) {}
    void* Allocate(uint64_t size, uint64_t alignment) override;
    void Deallocate(void* pointer) override;

    MemLabelIdentifier label;
};

// Bump allocation over a chain of blocks, released only as a whole when the allocator goes away.
class ChainedAllocator : public Allocator
{
public:
    struct Block
    {
        Block* next;
        uint8_t* dataStart;
        uint64_t capacity;
    };
    static constexpr uint64_t kBlockHeaderSize = 24;

    explicit ChainedAllocator(uint64_t leastBlockSize = 4096) : blockSize(leastBlockSize) {}
    ~ChainedAllocator();
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(uint64_t size, uint64_t alignment) override;
    // Freeing single parts means nothing here: the chain goes all at once.
    void Deallocate(void* pointer) override {}
    // Appends one block of exactly size usable bytes for the records that follow; 0 does nothing.
    void Reserve(uint64_t size);
    // Frees every block; the allocator is empty again.
    void Release();

    Block* head = nullptr;
    Block* tail = nullptr;
    uint8_t* cursor = nullptr;
    uint64_t blockSize;

private:
    void Append(Block* block, uint64_t capacity, uint64_t alignment);
};

// Carves a record and its arrays out of one caller-owned buffer whose size was computed first.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* buffer, uint64_t bufferSize)
        : cursor(static_cast<uint8_t*>(buffer)), base(static_cast<uint8_t*>(buffer)), size(bufferSize)
    {
    }
    void* Allocate(uint64_t bytes, uint64_t alignment) override;
    void Deallocate(void* pointer) override {}

    uint8_t* cursor;
    uint8_t* base;
    uint64_t size;
};

inline uintptr_t AlignUp(uintptr_t value, uint64_t alignment)
{
    return (value + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}
} // namespace memory
} // namespace torvik
