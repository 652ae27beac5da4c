#include "Runtime/Animation/Torvik/Memory.h"

#include <algorithm>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace torvik
{
namespace memory
{
void* TorvikAllocator::Allocate(uint64_t size, uint64_t alignment)
{
    return GetMemoryManager().Allocate(size, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
}

void TorvikAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        GetMemoryManager().Deallocate(pointer, label);
}

ChainedAllocator::~ChainedAllocator()
{
    Release();
}

void ChainedAllocator::Release()
{
    for (Block* block = head; block != nullptr;)
    {
        Block* next = block->next;
        GetMemoryManager().Deallocate(block, kMemAnimation);
        block = next;
    }
    head = nullptr;
    tail = nullptr;
    cursor = nullptr;
}

void ChainedAllocator::Append(Block* block, uint64_t capacity, uint64_t alignment)
{
    block->next = nullptr;
    block->capacity = capacity;
    block->dataStart =
        reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(block) + kBlockHeaderSize, alignment));
    if (tail != nullptr)
        tail->next = block;
    else
        head = block;
    tail = block;
    cursor = block->dataStart;
}

void* ChainedAllocator::Allocate(uint64_t size, uint64_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (tail != nullptr)
    {
        uint8_t* p = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(cursor), alignment));
        if (p + size <= tail->dataStart + tail->capacity)
        {
            cursor = p + size;
            return p;
        }
    }
    // A new block large enough for this request at its alignment, however large either is. The
    // block itself gets the alignment too: a block only 16-aligned could push the aligned data
    // start up to alignment - 16 bytes past the header room and cut the capacity short.
    const uint64_t capacity = std::max(blockSize, size);
    const uint64_t blockAlignment = std::max<uint64_t>(alignment, 16);
    const uint64_t request = AlignUp(capacity, blockAlignment) + AlignUp(kBlockHeaderSize, blockAlignment);
    void* memory = GetMemoryManager().Allocate(request, blockAlignment, kMemAnimation,
                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Append(static_cast<Block*>(memory), capacity, alignment);
    uint8_t* p = cursor;
    cursor = p + size;
    return p;
}

void ChainedAllocator::Reserve(uint64_t size)
{
    if (size == 0)
        return;
    void* memory = GetMemoryManager().Allocate(AlignUp(size, 16) + 32, 16, kMemAnimation,
                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    Append(static_cast<Block*>(memory), size, 16);
}

void* InPlaceAllocator::Allocate(uint64_t bytes, uint64_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    uint8_t* p = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(cursor), alignment));
    if (p + bytes > base + size || p < cursor)
        return nullptr;
    cursor = p + bytes;
    return p;
}
} // namespace memory
} // namespace torvik
