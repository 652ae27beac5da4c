#include "Runtime/Core/Threads/CommandStreamBuffer.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/AtomicOps.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
const uint32_t kDefaultGrowthMinimum = 8192;
const uint32_t kDefaultSpinLimit = 10000;
const uint32_t kStreamingChunkMarker = 1234;

uint32_t LoadPosition(const volatile uint32_t* position)
{
    return __atomic_load_n(position, __ATOMIC_SEQ_CST);
}

Semaphore* NewSemaphore()
{
    void* memory =
        LabeledMalloc(sizeof(Semaphore), alignof(Semaphore), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) Semaphore();
}

void DeleteSemaphore(Semaphore* semaphore)
{
    if (semaphore == nullptr)
        return;
    semaphore->~Semaphore();
    LabeledFree(semaphore, kMemThread);
}

void ReportOversizedReservation(const char* side, uint32_t size, uint32_t ringSize)
{
    char message[192];
    std::snprintf(message, sizeof(message),
                  "CommandStreamBuffer: a %s of %u bytes can never fit in a ring of %u bytes; send it with "
                  "WriteStreamingData.",
                  side, size, ringSize);
    LogErrorMessage(message);
}
}

CommandStreamBuffer::CommandStreamBuffer()
{
    SetDefaults();
}

CommandStreamBuffer::CommandStreamBuffer(int32_t mode, uint32_t size)
{
    SetDefaults();
    Create(mode, size);
}

CommandStreamBuffer::CommandStreamBuffer(const void* memory, uint32_t size)
{
    SetDefaults();
    m_Mode = kModeExternal;
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(memory));
    m_BufferSize = size;
    m_Read.end = size;
    m_PublishedWritePosition = size;
}

CommandStreamBuffer::~CommandStreamBuffer()
{
    Destroy();
}

void CommandStreamBuffer::SetDefaults()
{
    m_Mode = kModeExternal;
    m_Buffer = nullptr;
    m_BufferSize = 0;
    m_GrowthMinimum = kDefaultGrowthMinimum;
    m_SpinLimit = kDefaultSpinLimit;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_WriterWait.waiting = 0;
    m_ReaderWait.waiting = 0;
    m_ReaderWait.time = 0.0;
    m_WriterWait.time = 0.0;
    m_ReaderWaitHook = nullptr;
    m_WriterWaitHook = nullptr;
    m_ReaderIdleCallback = nullptr;
    m_PublishedReadPosition = 0;
    m_PublishedWritePosition = 0;
    m_Read = SidePositions{0, 0, 0, 0};
    m_Write = SidePositions{0, 0, 0, 0};
}

void CommandStreamBuffer::Create(int32_t mode, uint32_t size)
{
    m_Mode = mode;
    if (size != 0)
        m_Buffer = static_cast<uint8_t*>(LabeledMalloc(size, 64, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__));
    m_BufferSize = size;
    m_PublishedReadPosition = 0;
    m_PublishedWritePosition = 0;
    m_Read = SidePositions{0, 0, 0, 0};
    m_Write = SidePositions{0, size, 0, 0};
    if (mode == kModeRing)
    {
        m_WriterSemaphore = NewSemaphore();
        m_ReaderSemaphore = NewSemaphore();
    }
}

void CommandStreamBuffer::Destroy()
{
    if (m_Buffer != nullptr && m_Mode != kModeExternal)
        LabeledFree(m_Buffer, kMemUtility);
    DeleteSemaphore(m_WriterSemaphore);
    DeleteSemaphore(m_ReaderSemaphore);
    SetDefaults();
}

void CommandStreamBuffer::Reset()
{
    m_Read.position = 0;
    m_Read.end = 0;
    m_Read.base = 0;
    m_Read.shared = 0;
    m_Write.position = 0;
    m_Write.base = 0;
    m_Write.shared = 0;
    m_Write.end = m_BufferSize;
}

// --- publishing and waking ----------------------------------------------------------------

void CommandStreamBuffer::Wake(volatile int32_t* waitingFlag, Semaphore* semaphore)
{
    // Whoever lowers the flag owes the single signal.
    if (AtomicLoad(waitingFlag) == 1 && AtomicCompareExchange(waitingFlag, 0, 1))
        semaphore->Signal();
}

// Publishing and blocking pair up as a store followed by a load on each side (position, then
// the other side's waiting flag; flag, then the position). All four are sequentially
// consistent, so one side always sees the other's store: no wake-up is lost, and no fence is
// needed. The position store also releases the bytes behind it to the other side's load.
void CommandStreamBuffer::WriteSubmitData()
{
    m_Write.shared = m_Write.base + m_Write.position;
    __atomic_store_n(&m_PublishedWritePosition, m_Write.shared, __ATOMIC_SEQ_CST);
    Wake(&m_ReaderWait.waiting, m_ReaderSemaphore);
}

void CommandStreamBuffer::ReadReleaseData()
{
    m_Read.shared = m_Read.base + m_Read.position;
    __atomic_store_n(&m_PublishedReadPosition, m_Read.shared, __ATOMIC_SEQ_CST);
    Wake(&m_WriterWait.waiting, m_WriterSemaphore);
}

// Cumulative positions wrap at 32 bits: their differences are taken as signed values.
uint32_t CommandStreamBuffer::WritableEnd(uint32_t publishedRead) const
{
    const int32_t free = static_cast<int32_t>(m_BufferSize + publishedRead - m_Write.base);
    if (free <= 0)
        return 0;
    return static_cast<uint32_t>(free) < m_BufferSize ? static_cast<uint32_t>(free) : m_BufferSize;
}

uint32_t CommandStreamBuffer::ReadableEnd(uint32_t publishedWrite) const
{
    const int32_t available = static_cast<int32_t>(publishedWrite - m_Read.base);
    if (available <= 0)
        return 0;
    return static_cast<uint32_t>(available) < m_BufferSize ? static_cast<uint32_t>(available) : m_BufferSize;
}

void CommandStreamBuffer::Block(volatile int32_t* waitingFlag, Semaphore* own, volatile int32_t* otherFlag,
                                Semaphore* other, const volatile uint32_t* watched, uint32_t lastSeen, WaitHook hook,
                                double* waitTime)
{
    // The flag goes up before the last look: a publish after this point either is seen
    // here or finds the flag and signals.
    AtomicIncrement(waitingFlag);
    if (LoadPosition(watched) != lastSeen)
        Wake(waitingFlag, own); // cancels the wait below
    // The other side may be blocked too, waiting for what this side published earlier.
    Wake(otherFlag, other);
    if (hook != nullptr)
        hook(true);
    const uint64_t start = GetMonotonicTicks();
    own->WaitForSignal();
    const uint64_t elapsed = GetMonotonicTicks() - start;
    *waitTime += static_cast<float>(static_cast<double>(TicksToNanoseconds(elapsed)) * 1e-9);
    if (hook != nullptr)
        hook(false);
}

// --- overflow ------------------------------------------------------------------------------

void CommandStreamBuffer::HandleWriteOverflow(uint32_t& start, uint32_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        const uint32_t wanted = end - start;
        uint32_t newSize = m_BufferSize + (wanted > m_GrowthMinimum ? wanted : m_GrowthMinimum);
        if (newSize < end)
            newSize = end; // an aligned start can lie past the old end
        m_Buffer = static_cast<uint8_t*>(
            LabeledRealloc(m_Buffer, newSize, 16, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__));
        m_BufferSize = newSize;
        m_Write.end = newSize;
        return;
    }

    if (end > m_BufferSize)
    {
        // Wrap: the bytes from the old start to the end of the ring stay unused.
        end -= start;
        start = 0;
        m_Write.position = 0;
        m_Write.base += m_BufferSize;
        if (end > m_BufferSize)
            ReportOversizedReservation("write", end, m_BufferSize);
    }

    uint32_t seen = LoadPosition(&m_PublishedReadPosition);
    m_Write.end = WritableEnd(seen);
    // Out of room: whatever a writer publishing in batches still holds goes out before it waits,
    // since the reader may be waiting for it to free the room.
    if (end > m_Write.end && m_Write.shared != m_Write.base + m_Write.position)
        WriteSubmitData();
    uint32_t spins = 0;
    while (end > m_Write.end)
    {
        if (spins < m_SpinLimit)
            ++spins;
        else
            Block(&m_WriterWait.waiting, m_WriterSemaphore, &m_ReaderWait.waiting, m_ReaderSemaphore,
                  &m_PublishedReadPosition, seen, m_WriterWaitHook, &m_WriterWait.time);
        seen = LoadPosition(&m_PublishedReadPosition);
        m_Write.end = WritableEnd(seen);
    }
}

void CommandStreamBuffer::HandleReadOverflow(uint32_t& start, uint32_t& end)
{
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_Read.position = 0;
        m_Read.base += m_BufferSize;
        if (end > m_BufferSize)
            ReportOversizedReservation("read", end, m_BufferSize);
    }

    uint32_t seen = LoadPosition(&m_PublishedWritePosition);
    m_Read.end = ReadableEnd(seen);
    uint32_t spins = 0;
    while (end > m_Read.end)
    {
        if (m_ReaderIdleCallback != nullptr)
        {
            if (m_ReaderIdleCallback())
            {
                spins = 0;
                seen = LoadPosition(&m_PublishedWritePosition);
                m_Read.end = ReadableEnd(seen);
                continue;
            }
            YieldProcessor();
        }
        if (spins < m_SpinLimit)
            ++spins;
        else
            Block(&m_ReaderWait.waiting, m_ReaderSemaphore, &m_WriterWait.waiting, m_WriterSemaphore,
                  &m_PublishedWritePosition, seen, m_ReaderWaitHook, &m_ReaderWait.time);
        seen = LoadPosition(&m_PublishedWritePosition);
        m_Read.end = ReadableEnd(seen);
    }
}

// --- streaming -----------------------------------------------------------------------------

void CommandStreamBuffer::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (chunkSize == 0)
        chunkSize = size; // one chunk
    WriteValueType<uint32_t>(size);
    const uint8_t* source = static_cast<const uint8_t*>(data);
    uint32_t remaining = size;
    while (remaining > 0)
    {
        const uint32_t length = remaining < chunkSize ? remaining : chunkSize;
        std::memcpy(GetWriteDataPointer(length, alignment), source, length);
        WriteValueType<uint32_t>(kStreamingChunkMarker);
        WriteSubmitData();
        source += length;
        remaining -= length;
    }
    WriteSubmitData();
}

void CommandStreamBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (chunkSize == 0)
        chunkSize = size;
    GetReadDataPointer(sizeof(uint32_t), 4); // the size word; the caller knows the size
    uint8_t* target = static_cast<uint8_t*>(destination);
    uint32_t remaining = size;
    while (remaining > 0)
    {
        const uint32_t length = remaining < chunkSize ? remaining : chunkSize;
        const void* chunk = GetReadDataPointer(length, alignment);
        if (target != nullptr)
        {
            std::memcpy(target, chunk, length);
            target += length;
        }
        GetReadDataPointer(sizeof(uint32_t), 4); // the chunk marker
        ReadReleaseData();
        remaining -= length;
    }
}
