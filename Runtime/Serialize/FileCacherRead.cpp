#include "Runtime/Serialize/FileCacherRead.h"

#include <cstring>

#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

FileCacherRead::FileCacherRead(const char* path, size_t cacheSize)
    : m_CacheSize(cacheSize), m_FileSize(0), m_Path(path ? path : ""), m_BlockReadCount(0)
{
    if (GetFileSystem() != nullptr && !m_Path.empty() && FileExists(m_Path))
        m_FileSize = static_cast<size_t>(::GetFileLength(m_Path));
    for (Slot& slot : m_Slots)
    {
        slot.buffer = static_cast<uint8_t*>(LabeledMalloc(m_CacheSize, 16, kMemFile, 0, __FILE__, __LINE__));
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

void FileCacherRead::StartRead(Slot& slot, int32_t block)
{
    const size_t offset = static_cast<size_t>(block) * m_CacheSize;
    if (offset >= m_FileSize)
        return;
    slot.command.fileName = m_Path;
    slot.command.buffer = slot.buffer;
    slot.size = m_FileSize - offset < m_CacheSize ? m_FileSize - offset : m_CacheSize;
    slot.command.size = slot.size;
    slot.command.offset = offset;
    slot.command.kind = kAsyncReadCommandRead;
    slot.block = block;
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
        // Reads are all or nothing: the block is zeros rather than what a slot held before.
        std::memset(slot.buffer, 0, slot.size);
        slot.failed = true;
        ++m_FailedReadCount;
        LogErrorMessage("Failed to read file '" + m_Path + "'");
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
    int chosen = -1;
    for (int i = 0; i < 2; ++i)
        if (m_Slots[i].block == block)
            chosen = i;
    // A block whose read failed is read again rather than served as zeros that pass for data.
    if (chosen >= 0 && m_Slots[chosen].failed && m_Slots[chosen].locked == 0 && !InFlight(m_Slots[chosen]))
        StartRead(m_Slots[chosen], block);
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
        StartRead(m_Slots[chosen], block);
    }
    // Read ahead into the other slot.
    Slot& other = m_Slots[1 - chosen];
    if (!InFlight(other) && other.locked == 0 && other.block != block + 1)
        StartRead(other, block + 1);

    Slot& slot = m_Slots[chosen];
    FinishRead(slot);
    slot.locked = 1;
    *outStart = slot.buffer;
    *outEnd = slot.buffer + slot.size;
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block && slot.locked)
        {
            slot.locked = 0;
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
