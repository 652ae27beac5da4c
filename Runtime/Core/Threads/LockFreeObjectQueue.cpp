#include "Runtime/Core/Threads/LockFreeObjectQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
int32_t RoundUpToPowerOfTwo(int32_t value)
{
    int32_t result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}
}

LockFreeObjectQueue::LockFreeObjectQueue(int32_t entrySize, int32_t initialChunkSize, MemLabelIdentifier label,
                                         int32_t maximumBytes)
    : m_MaximumBytes(maximumBytes)
    , m_InitialChunkSize(initialChunkSize)
    , m_EntrySize(std::max<int32_t>(entrySize, 1))
    , m_Label(label)
    , m_Capacity(0)
    , m_BytesInUse(0)
    , m_Head(nullptr)
    , m_Tail(nullptr)
    , m_Retired(nullptr)
{
    Chunk* first = CreateChunk(m_InitialChunkSize);
    m_Head.store(first, std::memory_order_release);
    m_Tail = first;
}

LockFreeObjectQueue::~LockFreeObjectQueue()
{
    FreeChunks();
}

LockFreeObjectQueue::Chunk* LockFreeObjectQueue::CreateChunk(int32_t requestedBytes)
{
    // A chunk must hold at least one entry, or the producer would pad it for ever.
    const int32_t capacity = RoundUpToPowerOfTwo(std::max(requestedBytes, m_EntrySize));
    char* buffer = static_cast<char*>(
        LabeledMalloc(static_cast<size_t>(capacity), 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    Chunk* chunk = new Chunk;
    chunk->buffer = buffer;
    chunk->ownsBuffer = true;
    chunk->label = m_Label;
    chunk->capacity = capacity;
    chunk->read.store(0, std::memory_order_relaxed);
    chunk->write.store(0, std::memory_order_relaxed);
    chunk->next.store(nullptr, std::memory_order_relaxed);
    chunk->retiredNext = nullptr;
    m_Capacity.fetch_add(capacity, std::memory_order_acq_rel);
    return chunk;
}

void LockFreeObjectQueue::FreeChunk(Chunk* chunk)
{
    if (chunk->ownsBuffer)
        LabeledFree(chunk->buffer, chunk->label);
    delete chunk;
}

void LockFreeObjectQueue::RetireChunk(Chunk* chunk)
{
    Chunk* top = m_Retired.load(std::memory_order_relaxed);
    do
    {
        chunk->retiredNext = top;
    } while (!m_Retired.compare_exchange_weak(top, chunk, std::memory_order_release, std::memory_order_relaxed));
}

void LockFreeObjectQueue::FreeRetiredChunks()
{
    Chunk* chunk = m_Retired.exchange(nullptr, std::memory_order_acquire);
    while (chunk != nullptr)
    {
        Chunk* next = chunk->retiredNext;
        FreeChunk(chunk);
        chunk = next;
    }
}

bool LockFreeObjectQueue::Push(const void* entry)
{
    if (m_Retired.load(std::memory_order_relaxed) != nullptr)
        FreeRetiredChunks();
    if (m_Tail == nullptr)
    {
        Chunk* first = CreateChunk(m_InitialChunkSize);
        m_Tail = first;
        m_Head.store(first, std::memory_order_release);
    }
    const int32_t n = m_EntrySize;
    for (;;)
    {
        Chunk* tail = m_Tail;
        int32_t allowed = n;
        if (m_MaximumBytes >= 0)
            allowed = std::min(allowed, m_MaximumBytes - m_BytesInUse.load(std::memory_order_acquire));
        const uint32_t write = tail->write.load(std::memory_order_relaxed);
        const uint32_t read = tail->read.load(std::memory_order_acquire);
        const int32_t position = static_cast<int32_t>(write & uint32_t(tail->capacity - 1));
        const int32_t used = static_cast<int32_t>(write - read);
        const int32_t space = std::min(tail->capacity - position, tail->capacity - used);
        const int32_t take = std::min(space, allowed);
        if (take <= 0)
            return false;

        const bool wroteEntry = take == n;
        if (wroteEntry)
            std::memcpy(tail->buffer + position, entry, static_cast<size_t>(n));
        // The bytes (or the padding) become visible to the consumer with the counter.
        tail->write.store(write + uint32_t(take), std::memory_order_release);
        m_BytesInUse.fetch_add(take, std::memory_order_acq_rel);

        const bool full =
            static_cast<int32_t>(write + uint32_t(take) - tail->read.load(std::memory_order_acquire)) == tail->capacity;
        if (full && (m_MaximumBytes < 0 || m_BytesInUse.load(std::memory_order_acquire) < m_MaximumBytes))
        {
            Chunk* next = CreateChunk(m_Capacity.load(std::memory_order_acquire));
            tail->next.store(next, std::memory_order_release);
            m_Tail = next;
        }
        if (wroteEntry)
            return true;
    }
}

int32_t LockFreeObjectQueue::PrepareRead()
{
    for (;;)
    {
        Chunk* head = m_Head.load(std::memory_order_acquire);
        if (head == nullptr)
            return 0;
        const uint32_t read = head->read.load(std::memory_order_relaxed);
        uint32_t write = head->write.load(std::memory_order_acquire);
        if (write == read)
        {
            Chunk* next = head->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return 0;
            // The producer writes no more into a chunk once it has a successor; look once more.
            write = head->write.load(std::memory_order_acquire);
            if (write != read)
                continue;
            m_Capacity.fetch_sub(head->capacity, std::memory_order_acq_rel);
            m_Head.store(next, std::memory_order_release);
            RetireChunk(head);
            continue;
        }
        const int32_t position = static_cast<int32_t>(read & uint32_t(head->capacity - 1));
        const int32_t readable = std::min(head->capacity - position, static_cast<int32_t>(write - read));
        if (readable < m_EntrySize)
        {
            // Padding: the producer found no room for a whole entry here.
            head->read.store(read + uint32_t(readable), std::memory_order_release);
            m_BytesInUse.fetch_sub(readable, std::memory_order_acq_rel);
            continue;
        }
        return readable;
    }
}

const void* LockFreeObjectQueue::Front()
{
    if (PrepareRead() == 0)
        return nullptr;
    Chunk* head = m_Head.load(std::memory_order_acquire);
    const uint32_t read = head->read.load(std::memory_order_relaxed);
    return head->buffer + (read & uint32_t(head->capacity - 1));
}

void LockFreeObjectQueue::Pop()
{
    if (PrepareRead() == 0)
        return;
    Chunk* head = m_Head.load(std::memory_order_acquire);
    const uint32_t read = head->read.load(std::memory_order_relaxed);
    head->read.store(read + uint32_t(m_EntrySize), std::memory_order_release);
    m_BytesInUse.fetch_sub(m_EntrySize, std::memory_order_acq_rel);
}

void LockFreeObjectQueue::FreeChunks()
{
    FreeRetiredChunks();
    Chunk* chunk = m_Head.load(std::memory_order_acquire);
    while (chunk != nullptr)
    {
        Chunk* next = chunk->next.load(std::memory_order_acquire);
        FreeChunk(chunk);
        chunk = next;
    }
    m_Head.store(nullptr, std::memory_order_release);
    m_Tail = nullptr;
    m_Capacity.store(0, std::memory_order_release);
    m_BytesInUse.store(0, std::memory_order_release);
}
