#include "Runtime/Serialize/FileCacherRead.h"

#include <cstring>

#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

FileCacherRead::FileCacherRead(const char* path, size_t cacheSize)
    : m_CacheSize(cacheSize), m_FileSize(0), m_Path(path ? path : ""), m_BlockReadCount(0)
{
    if (GetFileSystem() != nullptr && !m_Path.empty() && FileExists(m_Path))
        m_FileSize = static_cast<size_t>(::GetFileLength(m_Path));
    SetFixedShape(m_CacheSize, m_FileSize);
    for (Slot& slot : m_Slots)
    {
        slot.buffer = static_cast<uint8_t*>(LabeledMalloc(m_CacheSize, 16, kMemFile, 0, __FILE__, __LINE__));
        slot.capacity = m_CacheSize;
        slot.block = -1;
    }
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
    {
        if (InFlight(slot))
            AsyncReadWaitDone(&slot.command);
        LabeledFree(slot.buffer, kMemFile);
    }
    // The reader keeps recently read files open; this one is done with.
    if (GetAsyncReadManager() != nullptr && !m_Path.empty())
        AsyncReadCloseFile(m_Path);
}

int32_t FileCacherRead::RunBlocks() const
{
    // A few blocks in order before reading more than one: readers that jump about (objects
    // loaded on demand) keep reading single blocks, as small files do.
    constexpr int32_t kBlocksInOrderFirst = 3;
    const int32_t most = static_cast<int32_t>(m_CacheSize < kMaxRunBytes ? kMaxRunBytes / m_CacheSize : 1);
    const int32_t run = m_SequentialBlocks - kBlocksInOrderFirst + 2;
    return run < 1 ? 1 : run > most ? most : run;
}

void FileCacherRead::StartRead(Slot& slot, int32_t block, int32_t blockCount)
{
    const size_t offset = static_cast<size_t>(block) * m_CacheSize;
    if (offset >= m_FileSize)
        return;
    const size_t left = m_FileSize - offset;
    size_t bytes = static_cast<size_t>(blockCount) * m_CacheSize;
    if (bytes >= left)
    {
        bytes = left;
        blockCount = static_cast<int32_t>((left + m_CacheSize - 1) / m_CacheSize);
    }
    if (bytes > slot.capacity)
    {
        // The slot is neither locked nor being read into: its buffer may be replaced. It grows at
        // once to the largest run the file can need, not a block at a time.
        const size_t most = m_CacheSize < kMaxRunBytes ? kMaxRunBytes / m_CacheSize * m_CacheSize : m_CacheSize;
        const size_t capacity = bytes > most ? bytes : (most < m_FileSize ? most : m_FileSize);
        LabeledFree(slot.buffer, kMemFile);
        slot.buffer = static_cast<uint8_t*>(LabeledMalloc(capacity, 16, kMemFile, 0, __FILE__, __LINE__));
        slot.capacity = capacity;
    }
    slot.command.fileName = m_Path;
    slot.command.buffer = slot.buffer;
    slot.size = bytes;
    slot.command.size = bytes;
    slot.command.offset = offset;
    slot.command.kind = kAsyncReadCommandRead;
    slot.block = block;
    slot.blockCount = blockCount;
    slot.unchecked = true;
    slot.failed = false;
    ++m_BlockReadCount;
    AsyncReadRequest(&slot.command);
}

void FileCacherRead::FinishRead(Slot& slot)
{
    AsyncReadWaitDone(&slot.command);
    if (!slot.unchecked)
        return;
    slot.unchecked = false;
    if (slot.command.GetStatus() != kAsyncReadDone)
    {
        // Reads are all or nothing: the blocks are zeros rather than what a slot held before.
        std::memset(slot.buffer, 0, slot.size);
        slot.failed = true;
        if (slot.blockCount > 1)
        {
            // The block asked for is read again on its own, and only that read reports; reads go
            // block by block again, as a file that changed under the reader would fail every run.
            m_SequentialBlocks = 0;
            return;
        }
        ++m_FailedReadCount;
        LogErrorMessage("Failed to read file " + QuoteForMessage(m_Path, kMessageQuoteLimit, '\''));
    }
}

void FileCacherRead::LockCacheBlock(int32_t block, const uint8_t** outStart, const uint8_t** outEnd)
{
    // Nothing lies at or past the end: an empty block, never a slot's old contents.
    if (block < 0 || static_cast<size_t>(block) * m_CacheSize >= m_FileSize)
    {
        *outStart = *outEnd = nullptr;
        return;
    }
    if (HeldRunHolds(block))
    {
        // Objects next to each other lock the blocks of one run in turn: its read is done and
        // looked at and the read-ahead is under way (or cannot start), so there is nothing to do
        // but count.
        LockHeldOrCacheBlock(block, outStart, outEnd);
        return;
    }
    // The blocks of the held run were locked without coming here: a reader that went on from
    // the run into the block after it has gone through them in order.
    const bool afterHeldRun = HeldRunHolds(block - 1);
    ClearHeldRun();
    if (block == m_LastBlock + 1)
        ++m_SequentialBlocks;
    else if (afterHeldRun && block > m_LastBlock)
        m_SequentialBlocks += block - m_LastBlock;
    else if (block != m_LastBlock)
        m_SequentialBlocks = 0;
    m_LastBlock = block;

    int chosen = -1;
    for (int i = 0; i < 2; ++i)
        if (m_Slots[i].Holds(block))
            chosen = i;
    // A block whose read failed is read again rather than served as zeros that pass for data.
    if (chosen >= 0 && m_Slots[chosen].failed && m_Slots[chosen].locked == 0 && !InFlight(m_Slots[chosen]))
        StartRead(m_Slots[chosen], block, 1);
    if (chosen < 0)
    {
        for (int i = 0; i < 2; ++i)
            if (!InFlight(m_Slots[i]) && m_Slots[i].locked == 0)
                chosen = i;
        if (chosen < 0)
        {
            FinishRead(m_Slots[0]);
            chosen = 0;
        }
        StartRead(m_Slots[chosen], block, RunBlocks());
    }
    // Read ahead into the other slot, from the block after the chosen slot's last.
    Slot& slot = m_Slots[chosen];
    Slot& other = m_Slots[1 - chosen];
    const int32_t next = slot.block + slot.blockCount;
    if (!InFlight(other) && other.locked == 0 && !other.Holds(next))
        StartRead(other, next, RunBlocks());

    FinishRead(slot);
    if (slot.failed && slot.blockCount > 1)
    {
        if (slot.locked == 0)
        {
            StartRead(slot, block, 1);
            FinishRead(slot);
        }
        else
        {
            // Another of its blocks is in use: the run stays, and this block is reported as zeros.
            ++m_FailedReadCount;
            LogErrorMessage("Failed to read file " + QuoteForMessage(m_Path, kMessageQuoteLimit, '\''));
        }
    }
    ++slot.locked;
    const size_t offset = static_cast<size_t>(block - slot.block) * m_CacheSize;
    *outStart = slot.buffer + offset;
    *outEnd = slot.buffer + (slot.size - offset < m_CacheSize ? slot.size : offset + m_CacheSize);
    // Locking this block or another of its run again needs nothing more while the run's read is
    // good and the read-ahead is under way, held, or cannot start: until a block outside the run
    // is locked or the other slot is freed.
    const int32_t after = slot.block + slot.blockCount;
    if (!slot.unchecked && !slot.failed &&
        (other.Holds(after) || other.locked != 0 || static_cast<size_t>(after) * m_CacheSize >= m_FileSize ||
         InFlight(other)))
        SetHeldRun(slot.block, slot.blockCount, block, &slot.locked, slot.buffer, slot.buffer + slot.size, m_CacheSize);
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    if (HeldRunHolds(block))
    {
        UnlockHeldOrCacheBlock(block);
        return;
    }
    for (Slot& slot : m_Slots)
        if (slot.Holds(block) && slot.locked > 0)
        {
            // A slot freed may now take the read-ahead the held block's lock skipped.
            if (--slot.locked == 0)
                ClearHeldRun();
            return;
        }
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    size_t available = 0;
    if (position > m_FileSize || m_FileSize - position < size)
        LogErrorMessage("m_FileSize - position < size");
    if (position < m_FileSize)
        available = m_FileSize - position < size ? m_FileSize - position : size;
    size_t got = 0;
    if (available > 0)
    {
        // Only the bytes the file has are asked for: a read is all or nothing.
        m_DirectCommand.fileName = m_Path;
        m_DirectCommand.buffer = destination;
        m_DirectCommand.size = available;
        m_DirectCommand.offset = position;
        m_DirectCommand.kind = kAsyncReadCommandRead;
        AsyncReadRequest(&m_DirectCommand);
        AsyncReadWaitDone(&m_DirectCommand);
        if (m_DirectCommand.GetStatus() == kAsyncReadDone)
            got = available;
    }
    // Bytes the file did not have are zeros, not leftovers.
    if (got < available)
        ++m_FailedReadCount;
    if (got < size)
        std::memset(static_cast<uint8_t*>(destination) + got, 0, size - got);
}
