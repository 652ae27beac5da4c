#include "Runtime/Core/Logging/LogBuffer.h"

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

namespace
{
struct ThreadCache
{
    char* data = nullptr;
    size_t capacity = 0;
    bool inUse = false;

    // At thread exit. Left empty, so a log from a later static destructor allocates afresh.
    ~ThreadCache()
    {
        if (data != nullptr)
            LabeledFree(data, kMemLog);
        data = nullptr;
        capacity = 0;
    }
};

thread_local ThreadCache t_Cache;

// May fail quietly: an out-of-memory report from here would come straight back to logging.
char* Grow(char* data, size_t size)
{
    if (data != nullptr)
        LabeledFree(data, kMemLog);
    return static_cast<char*>(LabeledMalloc(size, 16, kMemLog, kAllocateOptionReturnNullIfOutOfMemory, "", 0));
}
}

LogBuffer::LogBuffer() : m_Data(nullptr), m_Capacity(0), m_UsesThreadCache(!t_Cache.inUse)
{
    if (m_UsesThreadCache)
    {
        t_Cache.inUse = true;
        m_Data = t_Cache.data;
        m_Capacity = t_Cache.capacity;
    }
}

LogBuffer::~LogBuffer()
{
    if (m_UsesThreadCache)
    {
        t_Cache.data = m_Data;
        t_Cache.capacity = m_Capacity;
        t_Cache.inUse = false;
    }
    else if (m_Data != nullptr)
    {
        LabeledFree(m_Data, kMemLog);
    }
}

char* LogBuffer::Reserve(size_t size)
{
    if (size <= m_Capacity)
        return m_Data;
    size_t capacity = m_Capacity < 256 ? 256 : m_Capacity;
    while (capacity < size)
        capacity = capacity > SIZE_MAX / 2 ? size : capacity * 2;
    m_Data = Grow(m_Data, capacity);
    m_Capacity = m_Data != nullptr ? capacity : 0;
    return m_Data;
}

void LogBuffer::ReleaseThreadCache()
{
    if (t_Cache.inUse || t_Cache.data == nullptr)
        return;
    LabeledFree(t_Cache.data, kMemLog);
    t_Cache.data = nullptr;
    t_Cache.capacity = 0;
}
