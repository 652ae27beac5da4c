#include "Runtime/Core/Files/FileSystem/MemoryFileData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace
{
uint8_t* AllocateBytes(uint64_t size, MemLabelIdentifier label)
{
    if (size > SIZE_MAX / 2)
        return nullptr;
    return static_cast<uint8_t*>(LabeledMalloc(static_cast<size_t>(size), 16, label,
                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

// Freed blocks of the default size and label, kept for the next multi-block data. Files written
// and dropped in turn (a download staged, an archive built in memory) would otherwise hand their
// blocks back with the pools they emptied, and every page of the next file would fault in anew.
// At most kMaxKept blocks are kept. The engine's clean-up frees them and closes the reserve (it
// runs before the allocators are torn down); from then on freed blocks go straight back.
class BlockReserve
{
public:
    static constexpr size_t kMaxKept = 2048; // 16 MiB of 8 KiB blocks

    static bool Serves(MemLabelIdentifier label, uint32_t blockSize)
    {
        return label == kMemFile && blockSize == MultiBlocksMemoryFileData::kDefaultBlockSize;
    }

    // A kept block (its bytes are left as they were), or null.
    uint8_t* Take()
    {
        MutexLockGuard guard(m_Mutex);
        ForgetBlocksOfTornDownAllocators();
        return m_Count ? m_Blocks[--m_Count] : nullptr;
    }
    // False when the block is not kept: the caller frees it.
    bool Give(uint8_t* block)
    {
        MutexLockGuard guard(m_Mutex);
        ForgetBlocksOfTornDownAllocators();
        if (m_Closed || m_Count == kMaxKept)
            return false;
        if (m_Count == 0)
            m_FilledWhileReady = GetMemoryManager().IsReady();
        m_Blocks[m_Count++] = block;
        return true;
    }
    void Close()
    {
        MutexLockGuard guard(m_Mutex);
        m_Closed = true;
        ForgetBlocksOfTornDownAllocators();
        while (m_Count)
            LabeledFree(m_Blocks[--m_Count], kMemFile);
    }

private:
    // Blocks kept while the allocators ran belong to allocators that are gone once the manager
    // stopped without the clean-up: they cannot be used nor freed.
    void ForgetBlocksOfTornDownAllocators()
    {
        if (m_Count && m_FilledWhileReady && !GetMemoryManager().IsReady())
            m_Count = 0;
    }

    Mutex m_Mutex;
    uint8_t* m_Blocks[kMaxKept];
    size_t m_Count = 0;
    bool m_FilledWhileReady = false;
    bool m_Closed = false;
};

BlockReserve& Reserve()
{
    // Never destroyed: data freed by other statics' destructors at exit may still give blocks back.
    static BlockReserve* reserve = new BlockReserve;
    return *reserve;
}

void CloseBlockReserve(void*)
{
    Reserve().Close();
}

StaticInitCleanupRegistrar s_BlockReserveRegistrar(nullptr, CloseBlockReserve, 0, nullptr);

uint8_t* AllocateBlock(MemLabelIdentifier label, uint32_t blockSize)
{
    if (BlockReserve::Serves(label, blockSize))
        if (uint8_t* kept = Reserve().Take())
            return kept;
    return AllocateBytes(blockSize, label);
}

void FreeBlock(uint8_t* block, MemLabelIdentifier label, uint32_t blockSize)
{
    if (block && !(BlockReserve::Serves(label, blockSize) && Reserve().Give(block)))
        LabeledFree(block, label);
}

// position + size without wrapping; false when it would.
bool EndOf(uint64_t position, uint64_t size, uint64_t& outEnd)
{
    if (size > UINT64_MAX - position)
        return false;
    outEnd = position + size;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------
// SingleBlockMemoryFileData
// ---------------------------------------------------------------------------------------

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelIdentifier label, void* source, uint64_t size,
                                                     bool takeOwnership)
    : MemoryFileData(label)
{
    if (source && size)
    {
        m_Data = static_cast<uint8_t*>(source);
        m_Size = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (size)
    {
        Reserve(size);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Data)
        LabeledFree(m_Data, m_Label);
}

bool SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    uint8_t* grown = AllocateBytes(capacity, m_Label);
    if (!grown)
        return false;
    if (m_Size)
        std::memcpy(grown, m_Data, static_cast<size_t>(m_Size));
    if (m_Owned && m_Data)
        LabeledFree(m_Data, m_Label);
    m_Data = grown;
    m_Capacity = capacity;
    m_Owned = true;
    return true;
}

bool SingleBlockMemoryFileData::Lock(void** outData)
{
    m_Mutex.Lock();
    *outData = m_Size ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    MutexLockGuard guard(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t count = std::min(size, m_Size - position);
    if (count)
        std::memcpy(destination, m_Data + position, static_cast<size_t>(count));
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    MutexLockGuard guard(m_Mutex);
    uint64_t end;
    if (size == 0 || !EndOf(position, size, end))
        return 0;
    if (!m_Owned)
    {
        // The caller's buffer has the size it has.
        if (position >= m_Capacity)
            return 0;
        end = std::min(end, m_Capacity);
    }
    else if (end > m_Capacity && !Reserve(std::max(m_Capacity * 2, end)))
    {
        return 0;
    }
    if (position > m_Size)
        std::memset(m_Data + m_Size, 0, static_cast<size_t>(position - m_Size));
    std::memcpy(m_Data + position, source, static_cast<size_t>(end - position));
    m_Size = std::max(m_Size, end);
    return end - position;
}

void SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    MutexLockGuard guard(m_Mutex);
    if (length > m_Capacity && !Reserve(length))
        return;
    if (length > m_Size)
        std::memset(m_Data + m_Size, 0, static_cast<size_t>(length - m_Size));
    m_Size = length;
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    MutexLockGuard guard(m_Mutex);
    return m_Size;
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    MutexLockGuard guard(m_Mutex);
    SingleBlockMemoryFileData* copy =
        NewMemoryFileData<SingleBlockMemoryFileData>(kMemFile, kMemFile, nullptr, m_Size, false);
    if (m_Size)
        copy->Write(0, m_Size, m_Data);
    return copy;
}

// ---------------------------------------------------------------------------------------
// MultiBlocksMemoryFileData
// ---------------------------------------------------------------------------------------

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelIdentifier label, uint32_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize ? blockSize : kDefaultBlockSize), m_Blocks(label)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        FreeBlock(block, m_Label, m_BlockSize);
}

bool MultiBlocksMemoryFileData::EnsureBlockList(uint64_t count)
{
    if (count <= m_Blocks.size())
        return true;
    // The list itself must stay a sane size: 8 bytes per block of the file.
    if (count > (uint64_t(1) << 40) / m_BlockSize + 1)
        return false;
    m_Blocks.resize_initialized(static_cast<size_t>(count), nullptr);
    return true;
}

bool MultiBlocksMemoryFileData::Lock(void** outData)
{
    m_Mutex.Lock();
    *outData = nullptr;
    if (m_Size == 0)
        return true;
    if (m_Size <= m_BlockSize && !m_Blocks.empty() && m_Blocks[0])
    {
        *outData = m_Blocks[0];
        return true;
    }
    uint8_t* joined = AllocateBytes(m_Size, m_Label);
    if (!joined)
    {
        m_Mutex.Unlock();
        return false;
    }
    Read(0, m_Size, joined);
    *outData = joined;
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* data)
{
    if (data && (m_Blocks.empty() || data != m_Blocks[0]))
        LabeledFree(data, m_Label);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    MutexLockGuard guard(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t count = std::min(size, m_Size - position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t at = position + done;
        const uint64_t index = at / m_BlockSize;
        const uint64_t offset = at % m_BlockSize;
        const uint64_t piece = std::min<uint64_t>(count - done, m_BlockSize - offset);
        const uint8_t* block = index < m_Blocks.size() ? m_Blocks[static_cast<size_t>(index)] : nullptr;
        if (block)
            std::memcpy(out + done, block + offset, static_cast<size_t>(piece));
        else
            std::memset(out + done, 0, static_cast<size_t>(piece));
        done += piece;
    }
    return count;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    MutexLockGuard guard(m_Mutex);
    uint64_t end;
    if (size == 0 || !EndOf(position, size, end) || !EnsureBlockList(end / m_BlockSize + 1))
        return 0;
    if (position > m_Size)
        ClearPastEnd(position);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t at = position + done;
        const size_t index = static_cast<size_t>(at / m_BlockSize);
        const uint64_t offset = at % m_BlockSize;
        const uint64_t piece = std::min<uint64_t>(size - done, m_BlockSize - offset);
        if (!m_Blocks[index])
        {
            m_Blocks[index] = AllocateBlock(m_Label, m_BlockSize);
            if (!m_Blocks[index])
                break;
            // Bytes before the write, and after it up to the data's end, read as zeros; bytes
            // past the end are cleared when the data grows over them (ClearPastEnd).
            std::memset(m_Blocks[index], 0, static_cast<size_t>(offset));
            const uint64_t blockStart = at - offset;
            if (blockStart + offset + piece < m_Size)
            {
                const uint64_t upTo = std::min<uint64_t>(m_BlockSize, m_Size - blockStart);
                std::memset(m_Blocks[index] + offset + piece, 0, static_cast<size_t>(upTo - offset - piece));
            }
        }
        std::memcpy(m_Blocks[index] + offset, in + done, static_cast<size_t>(piece));
        done += piece;
    }
    m_Size = std::max(m_Size, position + done);
    return done;
}

void MultiBlocksMemoryFileData::ClearPastEnd(uint64_t upTo)
{
    // Only the block holding the end can hold bytes past it: later blocks do not exist.
    const uint64_t index = m_Size / m_BlockSize;
    const uint64_t offset = m_Size % m_BlockSize;
    if (index >= m_Blocks.size() || !m_Blocks[static_cast<size_t>(index)])
        return;
    const uint64_t end = std::min<uint64_t>(m_BlockSize, upTo - (m_Size - offset));
    if (end > offset)
        std::memset(m_Blocks[static_cast<size_t>(index)] + offset, 0, static_cast<size_t>(end - offset));
}

void MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    MutexLockGuard guard(m_Mutex);
    if (length > m_Size)
        ClearPastEnd(length);
    const uint64_t kept = (length + m_BlockSize - 1) / m_BlockSize;
    for (size_t i = static_cast<size_t>(std::min<uint64_t>(kept, m_Blocks.size())); i < m_Blocks.size(); ++i)
    {
        FreeBlock(m_Blocks[i], m_Label, m_BlockSize);
        m_Blocks[i] = nullptr;
    }
    if (kept < m_Blocks.size())
        m_Blocks.resize_uninitialized(static_cast<size_t>(kept));
    else if (!EnsureBlockList(kept))
        return;
    m_Size = length;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    MutexLockGuard guard(m_Mutex);
    return m_Size;
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    MutexLockGuard guard(m_Mutex);
    MultiBlocksMemoryFileData* copy = NewMemoryFileData<MultiBlocksMemoryFileData>(kMemFile, kMemFile, m_BlockSize);
    copy->m_Blocks.resize_initialized(m_Blocks.size(), nullptr);
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (!m_Blocks[i])
            continue;
        copy->m_Blocks[i] = AllocateBlock(kMemFile, m_BlockSize);
        if (copy->m_Blocks[i])
            std::memcpy(copy->m_Blocks[i], m_Blocks[i], m_BlockSize);
    }
    copy->m_Size = m_Size;
    return copy;
}

// ---------------------------------------------------------------------------------------
// RingBufferMemoryFileData
// ---------------------------------------------------------------------------------------

RingBufferMemoryFileData::RingBufferMemoryFileData(MemLabelIdentifier label)
    : MemoryFileData(label), m_Queue(label), m_FreeBlocks(label)
{
    m_Queue.reserve(4);
    m_FreeBlocks.reserve(4);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    m_WriterClosed = true;
    m_ReaderClosed = true;
    m_WriterNonBlocking = true;
    m_ReaderNonBlocking = true;
    m_SpaceSemaphore.Signal();
    m_DataSemaphore.Signal();
    if (m_CurrentBlock)
        LabeledFree(m_CurrentBlock, m_Label);
    for (uint8_t* block : m_Queue)
        LabeledFree(block, m_Label);
    for (uint8_t* block : m_FreeBlocks)
        LabeledFree(block, m_Label);
}

void RingBufferMemoryFileData::SetUnlimitedBlocks(bool unlimited)
{
    m_Unlimited = unlimited;
}

void RingBufferMemoryFileData::RaiseBlockLimit(uint32_t count)
{
    MutexLockGuard guard(m_FreeMutex);
    m_BlockLimit = std::max(m_BlockLimit, count);
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    if (!blocking)
    {
        m_WriterNonBlocking = true;
        m_ReaderNonBlocking = true;
        m_SpaceSemaphore.Signal();
        m_DataSemaphore.Signal();
        return;
    }
    m_SpaceSemaphore.Reset();
    m_DataSemaphore.Reset();
    m_WriterNonBlocking = m_WriterClosed.load();
    m_ReaderNonBlocking = m_ReaderClosed.load();
}

uint8_t* RingBufferMemoryFileData::AcquireFreeBlock()
{
    for (;;)
    {
        {
            MutexLockGuard guard(m_FreeMutex);
            if (!m_FreeBlocks.empty())
            {
                uint8_t* block = m_FreeBlocks.back();
                m_FreeBlocks.pop_back();
                return block;
            }
            if (m_Unlimited || m_BlocksAllocated < m_BlockLimit)
            {
                uint8_t* block = AllocateBytes(kBlockSize, m_Label);
                if (block)
                    ++m_BlocksAllocated;
                return block;
            }
        }
        if (m_WriterNonBlocking)
            return nullptr;
        m_SpaceSemaphore.WaitForSignal();
    }
}

void RingBufferMemoryFileData::QueueBlock(uint8_t* block, uint64_t bytes)
{
    {
        MutexLockGuard guard(m_QueueMutex);
        m_Queue.push_back(block);
        m_Queued += bytes;
    }
    if (!m_ReaderNonBlocking)
        m_DataSemaphore.Signal();
}

uint64_t RingBufferMemoryFileData::Write(uint64_t, uint64_t size, const void* source)
{
    if (size == 0 || m_WritingFinished)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        if (!m_CurrentBlock)
        {
            m_CurrentBlock = AcquireFreeBlock();
            m_CurrentFill = 0;
            if (!m_CurrentBlock)
                break;
        }
        const uint64_t piece = std::min<uint64_t>(size - done, kBlockSize - m_CurrentFill);
        std::memcpy(m_CurrentBlock + m_CurrentFill, in + done, static_cast<size_t>(piece));
        m_CurrentFill += static_cast<uint32_t>(piece);
        done += piece;
        if (m_CurrentFill == kBlockSize)
        {
            QueueBlock(m_CurrentBlock, kBlockSize);
            m_CurrentBlock = nullptr;
            m_CurrentFill = 0;
        }
    }
    return done;
}

uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    if (size == 0)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < size)
    {
        const uint8_t* block = nullptr;
        uint64_t available = 0;
        uint64_t offset = 0;
        {
            MutexLockGuard guard(m_QueueMutex);
            const uint64_t at = position + done;
            if (at < m_Base)
                return done;
            const uint64_t end = m_Base + m_Queued;
            const uint64_t index = (at - m_Base) / kBlockSize;
            offset = (at - m_Base) % kBlockSize;
            if (at < end && index < m_Queue.size())
            {
                block = m_Queue[static_cast<size_t>(index)];
                available = std::min<uint64_t>(end - at, kBlockSize - offset);
            }
        }
        if (block)
        {
            // A queued block stays until this side releases it: copy outside the lock.
            const uint64_t piece = std::min(size - done, available);
            std::memcpy(out + done, block + offset, static_cast<size_t>(piece));
            done += piece;
            continue;
        }
        if (m_ReaderNonBlocking)
            return done;
        if (m_WritingFinished)
        {
            // Everything written is queued: nothing more will come.
            MutexLockGuard guard(m_QueueMutex);
            if (position + done >= m_Base + m_Queued)
                return done;
            continue;
        }
        m_DataSemaphore.WaitForSignal();
    }
    return done;
}

uint64_t RingBufferMemoryFileData::GetSize()
{
    MutexLockGuard guard(m_QueueMutex);
    return m_Base + m_Queued;
}

uint64_t RingBufferMemoryFileData::GetBase()
{
    MutexLockGuard guard(m_QueueMutex);
    return m_Base;
}

void RingBufferMemoryFileData::ReleaseBefore(uint64_t position)
{
    dynamic_array<uint8_t*> released(kMemTempAlloc);
    {
        MutexLockGuard guard(m_QueueMutex);
        if (position < m_Base + kBlockSize)
            return;
        size_t count = 0;
        while (count < m_Queue.size() && m_Base + kBlockSize <= position && m_Queued >= kBlockSize)
        {
            released.push_back(m_Queue[count]);
            ++count;
            m_Base += kBlockSize;
            m_Queued -= kBlockSize;
        }
        if (count)
            m_Queue.erase(m_Queue.begin(), m_Queue.begin() + count);
    }
    if (released.empty())
        return;
    {
        MutexLockGuard guard(m_FreeMutex);
        for (uint8_t* block : released)
            m_FreeBlocks.push_back(block);
    }
    if (!m_WriterNonBlocking)
        m_SpaceSemaphore.Signal();
}

void RingBufferMemoryFileData::EndWriting()
{
    if (m_CurrentBlock && m_CurrentFill)
    {
        QueueBlock(m_CurrentBlock, m_CurrentFill);
        m_CurrentBlock = nullptr;
        m_CurrentFill = 0;
    }
    m_WritingFinished = true;
    if (!m_ReaderNonBlocking)
        m_DataSemaphore.Signal();
}
