#pragma once
// MemoryFileData: the reference-counted byte stores behind memory files. Three kinds:
//
//   SingleBlockMemoryFileData   one contiguous buffer, possibly memory the caller owns
//                               (never grown: writes are cut at its capacity)
//   MultiBlocksMemoryFileData   fixed-size blocks (8192 bytes in this engine); growing files
//                               append without moving earlier bytes, unwritten blocks read as 0
//   RingBufferMemoryFileData    one writer thread streams bytes to one reader thread through
//                               recycled 32 KiB blocks; positions are absolute stream offsets
//
//     MemoryFileData* data = NewMemoryFileData<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192);
//     data->Write(0, size, bytes);
//     ...
//     data->Release(kMemFile);   // the last release frees the data and its buffers
//
// Every buffer of a data is allocated and freed with the data's own label. Single- and
// multi-block data take their own recursive mutex in every operation.

#include <atomic>
#include <cstdint>
#include <new>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemLabelIdentifier label) : m_Label(label) {}
    MemLabelIdentifier GetLabel() const { return m_Label; }

    // All bytes in one piece (null for an empty data); the data stays locked until Unlock.
    // False when the kind cannot give one.
    virtual bool Lock(void** outData) = 0;
    virtual void Unlock(void* data) = 0;
    // Bytes copied / stored.
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetLength(uint64_t length) = 0;
    virtual uint64_t GetSize() = 0;
    // A new data of the same kind with a copy of the bytes (reference count 1); null when the
    // kind cannot be copied.
    virtual MemoryFileData* Clone() = 0;

protected:
    MemLabelIdentifier m_Label;
};

// Allocates a data object with `objectLabel`; the data's buffers use `label`.
template<class T, class... Args>
T* NewMemoryFileData(MemLabelIdentifier objectLabel, Args&&... args)
{
    void* memory = LabeledNew(sizeof(T), objectLabel, alignof(T), __FILE__, __LINE__);
    return new (memory) T(static_cast<Args&&>(args)...);
}

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With a source and a size: the caller's memory without a copy (owned from then on when
    // takeOwnership, else never grown nor freed). Without a source: `size` bytes reserved,
    // size 0.
    SingleBlockMemoryFileData(MemLabelIdentifier label, void* source, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool Lock(void** outData) override;
    void Unlock(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    // Memory not owned is never grown: a write is cut at its capacity.
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetLength(uint64_t length) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    bool OwnsMemory() const { return m_Owned; }
    uint64_t GetCapacity() const { return m_Capacity; }

private:
    bool Reserve(uint64_t capacity);

    Mutex m_Mutex;
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Capacity = 0;
    bool m_Owned = true;
};

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint32_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemLabelIdentifier label, uint32_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    // One block is given as it is; a larger file is joined into a new buffer until Unlock.
    bool Lock(void** outData) override;
    void Unlock(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    // Frees the blocks past the new length; blocks added later read as zeros until written.
    void SetLength(uint64_t length) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    uint32_t GetBlockSize() const { return m_BlockSize; }

private:
    bool EnsureBlockList(uint64_t count);
    // Zeros the bytes from the current size up to upTo that a block already holds.
    void ClearPastEnd(uint64_t upTo);

    Mutex m_Mutex;
    uint32_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size = 0;
};

class RingBufferMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint32_t kBlockSize = 32768;

    explicit RingBufferMemoryFileData(MemLabelIdentifier label);
    // Wakes both sides before freeing the blocks; nobody may still be inside an operation.
    ~RingBufferMemoryFileData() override;

    bool Lock(void** outData) override { return false; }
    void Unlock(void*) override {}
    // Blocks until `size` bytes are readable (or the reader is non-blocking, or writing has
    // ended and the data is used up). 0 for a position already released.
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    // The position is ignored: bytes are appended. A bounded writer waits for free blocks
    // (or returns a short count when non-blocking). 0 after EndWriting.
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetLength(uint64_t) override {}
    // The end of what the reader can read now.
    uint64_t GetSize() override;
    MemoryFileData* Clone() override { return nullptr; }

    void SetUnlimitedBlocks(bool unlimited);
    // Never lowers the limit.
    void RaiseBlockLimit(uint32_t count);
    // False: both sides stop waiting (every waiter returns). True: both wait again, unless
    // their side has been closed.
    void SetBlocking(bool blocking);
    // Recycles the queued blocks that end at or before the position.
    void ReleaseBefore(uint64_t position);
    // The last partial block becomes readable; later writes store nothing.
    void EndWriting();

    uint64_t GetBase();

private:
    uint8_t* AcquireFreeBlock();
    void QueueBlock(uint8_t* block, uint64_t bytes);

    std::atomic<uint32_t> m_BlocksAllocated{0};
    uint32_t m_BlockLimit = 4;
    std::atomic<bool> m_Unlimited{true};
    uint8_t* m_CurrentBlock = nullptr; // writer only
    uint32_t m_CurrentFill = 0;        // writer only
    uint64_t m_Base = 0;
    uint64_t m_Queued = 0;
    dynamic_array<uint8_t*> m_Queue;
    dynamic_array<uint8_t*> m_FreeBlocks;
    Mutex m_QueueMutex;
    Mutex m_FreeMutex;
    std::atomic<bool> m_WritingFinished{false};
    std::atomic<bool> m_WriterNonBlocking{false};
    std::atomic<bool> m_WriterClosed{false};
    std::atomic<bool> m_ReaderNonBlocking{false};
    std::atomic<bool> m_ReaderClosed{false};
    Semaphore m_SpaceSemaphore;
    Semaphore m_DataSemaphore;
};
