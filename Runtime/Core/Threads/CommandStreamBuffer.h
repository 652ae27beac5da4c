#pragma once
// CommandStreamBuffer: a byte stream from one writer thread to one reader thread (a ring,
// mode 0), a read view over finished bytes (mode 1), or a growable buffer for one thread
// (mode 2). Each side works on private positions and publishes them explicitly, so writing
// a command touches no shared cache line; a side out of room or data spins, then blocks.
//
//     CommandStreamBuffer stream(CommandStreamBuffer::kModeRing, 1 << 20);
//     // writer thread:                          // reader thread:
//     stream.WriteValueType<uint32_t>(kDraw);     uint32_t command = stream.ReadValueType<uint32_t>();
//     stream.WriteValueType(mesh);                Mesh* mesh = stream.ReadValueType<Mesh*>();
//     stream.WriteSubmitData();                   stream.ReadReleaseData();
//
// The reader must reserve exactly the sizes and alignments the writer reserved, in the same
// order, so both wrap at the same points. Nothing is visible to the reader before the
// writer submits, and no room returns to the writer before the reader releases: submit
// before the unsubmitted bytes could fill the ring. Blocks larger than
// GetMaxDirectWriteSize go through WriteStreamingData / ReadStreamingData.

#include "Runtime/Core/Threads/Prefetch.h"

#include <cstddef>
#include <cstdint>

class Semaphore;

class CommandStreamBuffer
{
public:
    enum Mode : int32_t
    {
        kModeRing = 0,     // a writer thread and a reader thread
        kModeExternal = 1, // memory not owned: the default, and read views
        kModeGrowable = 2, // one thread; grows on demand
    };

    typedef void (*WaitHook)(bool blocking); // true just before a side blocks, false after
    typedef bool (*IdleCallback)();          // the reader's: true when it did useful work

    CommandStreamBuffer();
    CommandStreamBuffer(int32_t mode, uint32_t size);
    // A read view over size finished bytes at memory.
    CommandStreamBuffer(const void* memory, uint32_t size);
    ~CommandStreamBuffer();
    CommandStreamBuffer(const CommandStreamBuffer&) = delete;
    CommandStreamBuffer& operator=(const CommandStreamBuffer&) = delete;

    // Allocates size bytes (kMemUtility, alignment 64) unless size is 0; mode 0 also creates
    // the two semaphores.
    void Create(int32_t mode, uint32_t size);
    // Frees what Create made and returns to the defaults.
    void Destroy();
    // Rewinds both sides to the start, for reusing a growable buffer.
    void Reset();

    // Mode 2: the bytes written so far; otherwise the buffer size.
    uint32_t GetBufferSize() const { return m_Mode == kModeGrowable ? m_Write.position : m_BufferSize; }
    // The bytes allocated (for mode 2, what it has grown to).
    uint32_t GetCapacity() const { return m_BufferSize; }
    uint32_t GetMaxDirectWriteSize() const { return m_BufferSize / 2; }
    void* GetBuffer() const { return m_Buffer; }
    int32_t GetMode() const { return m_Mode; }

    // Where a reservation of size bytes at the given alignment (a power of two; 4 or less means
    // 4) starts from `position`, which moves past it (sizes round up to the unit). Both sides
    // place their reservations with it, and so does a writer laying out a run of them at once.
    static uint32_t PlaceReservation(uint32_t& position, uint32_t size, uint32_t alignment)
    {
        uint32_t start = position;
        uint32_t unit = 4;
        if (alignment > 4)
        {
            start = (start + alignment - 1) & ~(alignment - 1);
            unit = alignment;
        }
        position = start + ((size + unit - 1) & ~(unit - 1));
        return start;
    }

    // --- writing ------------------------------------------------------------------------
    // Reserves size bytes at the given alignment and returns where to write them.
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment)
    {
        uint32_t end = m_Write.position;
        uint32_t start = PlaceReservation(end, size, alignment);
        if (end > m_Write.end)
            HandleWriteOverflow(start, end);
        m_Write.position = end;
        return m_Buffer + start;
    }
    // For a writer that lays out a run of reservations at once: the bytes from the write position
    // that lie in the room already known (no wrap, wait or growth). Reservations of at most that
    // much in total can be taken with ReserveKnownRoom and land on the offsets
    // GetWriteDataPointer would give.
    uint32_t GetKnownRoomSize() const { return m_Write.position <= m_Write.end ? m_Write.end - m_Write.position : 0; }
    bool HasRoomFor(uint32_t maxSize) const { return maxSize <= GetKnownRoomSize(); }
    void* ReserveKnownRoom(uint32_t size, uint32_t alignment)
    {
        return m_Buffer + PlaceReservation(m_Write.position, size, alignment);
    }
    // Asks for the line `distance` ahead of the write position for writing, within the known
    // room: the reader last had it, and a store that has to fetch it stalls the writer.
    void PrefetchWrite(uint32_t distance) const
    {
        if (distance < GetKnownRoomSize())
            PrefetchForWrite(m_Buffer + m_Write.position + distance);
    }
    template<class T>
    void WriteValueType(const T& value, uint32_t alignment = alignof(T))
    {
        *static_cast<T*>(GetWriteDataPointer(sizeof(T), alignment)) = value;
    }
    template<class T>
    T* GetWriteDataArray(uint32_t count, uint32_t alignment = alignof(T))
    {
        return static_cast<T*>(GetWriteDataPointer(sizeof(T) * count, alignment));
    }
    // The bytes written since the last WriteSubmitData, for a writer that publishes in batches.
    uint32_t GetUnsubmittedSize() const { return m_Write.base + m_Write.position - m_Write.shared; }
    // Publishes everything written so far and wakes a waiting reader.
    void WriteSubmitData();
    // A block of any size, in chunks of chunkSize bytes, submitting after each.
    void WriteStreamingData(const void* data, uint32_t size, uint32_t alignment = 4, uint32_t chunkSize = 4096);

    // --- reading ------------------------------------------------------------------------
    const void* GetReadDataPointer(uint32_t size, uint32_t alignment)
    {
        uint32_t end = m_Read.position;
        uint32_t start = PlaceReservation(end, size, alignment);
        if (end > m_Read.end)
            HandleReadOverflow(start, end);
        m_Read.position = end;
        return m_Buffer + start;
    }
    // For a reader that decodes a run of reservations at once (the mirror of HasRoomFor): the
    // bytes from the read position that are data already known, none of which can wrap or wait.
    // Reservations taken from them with PlaceReservation on the read offset land where
    // GetReadDataPointer would find them; ReadKnownData moves the read position past them.
    uint32_t GetKnownDataSize() const { return m_Read.position <= m_Read.end ? m_Read.end - m_Read.position : 0; }
    uint32_t GetReadOffset() const { return m_Read.position; }
    const void* ReadKnownData(uint32_t size, uint32_t alignment)
    {
        return m_Buffer + PlaceReservation(m_Read.position, size, alignment);
    }
    // Asks the cache for the published bytes `distance` ahead of the read position: a reader
    // far behind its writer otherwise waits for every line it reaches.
    void PrefetchRead(uint32_t distance) const
    {
        if (m_Read.position <= m_Read.end && distance < m_Read.end - m_Read.position)
            PrefetchForRead(m_Buffer + m_Read.position + distance);
    }
    template<class T>
    T ReadValueType(uint32_t alignment = alignof(T))
    {
        return *static_cast<const T*>(GetReadDataPointer(sizeof(T), alignment));
    }
    template<class T>
    const T* GetReadDataArray(uint32_t count, uint32_t alignment = alignof(T))
    {
        return static_cast<const T*>(GetReadDataPointer(sizeof(T) * count, alignment));
    }
    // Returns the room read so far to the writer and wakes it when it waits.
    void ReadReleaseData();
    // Reads a block written by WriteStreamingData with the same size, alignment and chunk
    // size; a null destination skips it.
    void ReadStreamingData(void* destination, uint32_t size, uint32_t alignment = 4, uint32_t chunkSize = 4096);

    // --- slow paths, hooks and statistics ------------------------------------------------
    void HandleWriteOverflow(uint32_t& start, uint32_t& end);
    void HandleReadOverflow(uint32_t& start, uint32_t& end);

    void SetWriterWaitHook(WaitHook hook) { m_WriterWaitHook = hook; }
    void SetReaderWaitHook(WaitHook hook) { m_ReaderWaitHook = hook; }
    void SetReaderIdleCallback(IdleCallback callback) { m_ReaderIdleCallback = callback; }
    // Total seconds each side has spent blocked.
    double GetReaderWaitTime() const { return m_ReaderWait.time; }
    double GetWriterWaitTime() const { return m_WriterWait.time; }

private:
    struct alignas(64) SidePositions
    {
        uint32_t position; // offset of the next reservation
        uint32_t end;      // offset up to which room (writer) or data (reader) is known
        uint32_t base;     // cumulative offset of the buffer's start; grows by the size per wrap
        uint32_t shared;   // cumulative offset last published (writer) or released (reader)
    };

    void SetDefaults();
    uint32_t WritableEnd(uint32_t publishedRead) const;
    uint32_t ReadableEnd(uint32_t publishedWrite) const;
    void Block(volatile int32_t* waitingFlag, Semaphore* own, volatile int32_t* otherFlag, Semaphore* other,
               const volatile uint32_t* watched, uint32_t lastSeen, WaitHook hook, double* waitTime);
    static void Wake(volatile int32_t* waitingFlag, Semaphore* semaphore);

    // Read by both sides, written only outside the streaming itself.
    int32_t m_Mode;
    uint8_t* m_Buffer;
    uint32_t m_BufferSize;
    uint32_t m_GrowthMinimum;
    uint32_t m_SpinLimit;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    WaitHook m_ReaderWaitHook;
    WaitHook m_WriterWaitHook;
    IdleCallback m_ReaderIdleCallback;

    // Each side's waiting flag and total, on a line of its own: a side about to block writes
    // them, and the line above is read for every reservation.
    struct alignas(64) WaitState
    {
        volatile int32_t waiting;
        double time;
    };
    WaitState m_ReaderWait;
    WaitState m_WriterWait;

    alignas(64) volatile uint32_t m_PublishedReadPosition;  // written by the reader
    alignas(64) volatile uint32_t m_PublishedWritePosition; // written by the writer
    SidePositions m_Read;                                   // the reader's own line
    SidePositions m_Write;                                  // the writer's own line
};
