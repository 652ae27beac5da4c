#pragma once
// LockFreeObjectQueue: a single-producer, single-consumer queue of fixed-size entries, kept in
// a linked list of ring-buffer chunks. The producer never waits: when the tail chunk is full a
// new chunk is appended whose capacity equals everything already in the queue (the total
// doubles), so a long stream costs a logarithmic number of allocations. An entry never
// straddles the end of a buffer; the bytes left at the end are skipped as padding by both sides.
//
//     LockFreeObjectQueue queue(sizeof(int32_t), 4096, kMemSerialization);
//     // producer thread:                       // consumer thread:
//     queue.Push(&instanceID);                  while (const void* entry = queue.Front())
//                                               {
//                                                   Use(*static_cast<const int32_t*>(entry));
//                                                   queue.Pop();
//                                               }
//
// Entry bytes are written before the write counter moves, so the consumer never sees a partial
// entry. The consumer never frees memory: a drained chunk goes on a retired list, and the
// producer frees that list at its next Push (a consumer on the main thread must not spend a
// frame's time in the allocator or the kernel). FreeChunks and the destructor free what is left
// and need both sides idle.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

class LockFreeObjectQueue
{
public:
    // maximumBytes -1: no limit. The first chunk holds initialChunkSize rounded up to a power of two.
    LockFreeObjectQueue(int32_t entrySize, int32_t initialChunkSize, MemLabelIdentifier label,
                        int32_t maximumBytes = -1);
    ~LockFreeObjectQueue();
    LockFreeObjectQueue(const LockFreeObjectQueue&) = delete;
    LockFreeObjectQueue& operator=(const LockFreeObjectQueue&) = delete;

    // Producer side. False only when the maximum would be exceeded.
    bool Push(const void* entry);

    // Consumer side. The next entry, or null when the queue is empty; padding and drained chunks
    // are passed (and retired) on the way.
    const void* Front();
    // Drops the entry Front returned.
    void Pop();

    // Either side: bytes written and not yet consumed, padding included.
    bool IsEmpty() const { return m_BytesInUse.load(std::memory_order_acquire) == 0; }
    int32_t GetBytesInUse() const { return m_BytesInUse.load(std::memory_order_acquire); }
    // Sum of the capacities of the chunks in the queue; a retired chunk no longer counts.
    int32_t GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }
    int32_t GetEntrySize() const { return m_EntrySize; }

    // Frees every chunk, retired ones included (neither side may be running); a later Push
    // starts a new first chunk.
    void FreeChunks();

private:
    struct Chunk
    {
        char* buffer;
        bool ownsBuffer;
        MemLabelIdentifier label;
        int32_t capacity; // a power of two
        // Only ever increased (wrapping); the position is the counter masked with capacity - 1.
        std::atomic<uint32_t> read;
        std::atomic<uint32_t> write;
        std::atomic<Chunk*> next;
        // Link of the retired list, apart from `next`: the consumer sets it before publishing
        // the chunk there, the producer reads it after taking the list.
        Chunk* retiredNext;
    };

    Chunk* CreateChunk(int32_t requestedBytes);
    void FreeChunk(Chunk* chunk);
    // Consumer: hands a drained chunk to the producer for freeing.
    void RetireChunk(Chunk* chunk);
    // Producer (or either side when both are idle): frees every retired chunk.
    void FreeRetiredChunks();
    // Consumer: skips padding and retires drained chunks; the readable bytes of the head chunk.
    int32_t PrepareRead();

    int32_t m_MaximumBytes;
    int32_t m_InitialChunkSize;
    int32_t m_EntrySize;
    MemLabelIdentifier m_Label;
    std::atomic<int32_t> m_Capacity;
    std::atomic<int32_t> m_BytesInUse;
    std::atomic<Chunk*> m_Head;    // consumer's
    Chunk* m_Tail;                 // producer's
    std::atomic<Chunk*> m_Retired; // drained chunks, pushed by the consumer, freed by the producer
};
