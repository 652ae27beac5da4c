#pragma once
// LogBuffer: scratch text for the logging module on the log memory label. Each thread keeps
// one cached buffer; a nested user (a console redirect that logs again) gets its own block.
//
//     LogBuffer buffer;
//     if (char* text = buffer.Reserve(length + 1)) ...

#include <cstddef>

class LogBuffer
{
public:
    LogBuffer();
    ~LogBuffer();
    LogBuffer(const LogBuffer&) = delete;
    LogBuffer& operator=(const LogBuffer&) = delete;

    // At least size bytes, contents not kept; null when memory is exhausted.
    char* Reserve(size_t size);

    // Frees the calling thread's cached buffer unless it is in use.
    static void ReleaseThreadCache();

private:
    char* m_Data;
    size_t m_Capacity;
    bool m_UsesThreadCache;
};
