#include "Runtime/Serialize/FileCacherRead.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

FileCacherRead::FileCacherRead(const char* path, size_t cacheSize, FileReadService* service)
    : m_CacheSize(cacheSize), m_FileSize(0), m_Path(path ? path : ""),
      m_Service(service ? *service : GetFileReadService())
{
    if (!m_Service.GetFileSize(m_Path.c_str(), m_FileSize))
        m_FileSize = 0;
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
        m_Service.WaitDone(slot.command);
        LabeledFree(slot.buffer, kMemFile);
    }
    m_Service.CloseFile(m_Path.c_str());
}

void FileCacherRead::StartRead(Slot& slot, int32_t block)
{
    const size_t offset = static_cast<size_t>(block) * m_CacheSize;
    if (offset >= m_FileSize)
        return;
    slot.command.path = m_Path;
    slot.command.buffer = slot.buffer;
    slot.command.size = m_FileSize - offset < m_CacheSize ? m_FileSize - offset : m_CacheSize;
    slot.command.offset = offset;
    slot.block = block;
    m_Service.Request(slot.command);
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
    if (chosen < 0)
    {
        for (int i = 0; i < 2; ++i)
            if (!InFlight(m_Slots[i]) && m_Slots[i].locked == 0)
                chosen = i;
        if (chosen < 0)
        {
            m_Service.WaitDone(m_Slots[0].command);
            chosen = 0;
        }
        StartRead(m_Slots[chosen], block);
    }
    // Read ahead into the other slot.
    Slot& other = m_Slots[1 - chosen];
    if (!InFlight(other) && other.locked == 0 && other.block != block + 1)
        StartRead(other, block + 1);

    Slot& slot = m_Slots[chosen];
    m_Service.WaitDone(slot.command);
    slot.locked = 1;
    *outStart = slot.buffer;
    *outEnd = slot.buffer + slot.command.bytesRead;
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
    if (position > m_FileSize || m_FileSize - position < size)
        LogMessage("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogModeError, 0);
    m_DirectCommand.path = m_Path;
    m_DirectCommand.buffer = destination;
    m_DirectCommand.size = size;
    m_DirectCommand.offset = position;
    m_Service.Request(m_DirectCommand);
    m_Service.WaitDone(m_DirectCommand);
    // Bytes the file did not have are zeros, not leftovers.
    if (m_DirectCommand.bytesRead < size)
        std::memset(static_cast<uint8_t*>(destination) + m_DirectCommand.bytesRead, 0, size - m_DirectCommand.bytesRead);
}
